# The master database: Resources/data.sql is turned into ${DEBTGAME_RESOURCES_OUT}/data.db by a small
# host tool; it is rebuilt only when the SQL text (or the tool) changes.
add_executable(masterdb ${CMAKE_CURRENT_LIST_DIR}/generator/masterdb.cpp)
target_link_libraries(masterdb PRIVATE SQLite::SQLite3 debtgame_warnings)

set(_masterdata_sql ${CMAKE_CURRENT_LIST_DIR}/data.sql)
set(_masterdata_db ${DEBTGAME_RESOURCES_OUT}/data.db)
add_custom_command(
  OUTPUT ${_masterdata_db}
  COMMAND masterdb ${_masterdata_sql} ${_masterdata_db}
  DEPENDS masterdb ${_masterdata_sql}
  COMMENT "Building the master database data.db"
  VERBATIM)
add_custom_target(masterdata DEPENDS ${_masterdata_db})
add_dependencies(resources masterdata)
