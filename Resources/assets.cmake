# Stand-in assets: the generator (a host tool) writes every sheet, picture, particle file and sound of
# assets-manifest.txt into the packaged folder; it runs again only when the manifest or the generator
# changes. The font map is copied beside them.
set(_assets_manifest ${CMAKE_CURRENT_SOURCE_DIR}/assets-manifest.txt)
set(_assets_stamp ${CMAKE_CURRENT_BINARY_DIR}/assets.stamp)

add_executable(assetgen
  ${CMAKE_CURRENT_SOURCE_DIR}/generator/assetgen.cpp
  ${DEBTGAME_ROOT}/engine/Image.cpp
  ${DEBTGAME_ROOT}/engine/Font.cpp
  ${DEBTGAME_ROOT}/engine/Log.cpp)
target_include_directories(assetgen PRIVATE ${DEBTGAME_ROOT}/engine)
target_link_libraries(assetgen PRIVATE PNG::PNG Freetype::Freetype Threads::Threads debtgame_warnings)

find_file(DEBTGAME_ASSET_LABEL_FONT LiberationSans-Bold.ttf
  PATHS /usr/share/fonts/truetype/liberation2 /usr/share/fonts/truetype/liberation /usr/share/fonts
  NO_DEFAULT_PATH)
if(DEBTGAME_ASSET_LABEL_FONT)
  set(_assets_font --font ${DEBTGAME_ASSET_LABEL_FONT})
else()
  message(WARNING "LiberationSans-Bold.ttf not found: stand-in pictures will carry no names")
  set(_assets_font)
endif()

# Chinese captions and name tags: the CJK font draws what the label font lacks.
find_file(DEBTGAME_ASSET_CJK_FONT wqy-microhei.ttc
  PATHS /usr/share/fonts/truetype/wqy /usr/share/fonts NO_DEFAULT_PATH)
if(DEBTGAME_ASSET_CJK_FONT)
  list(APPEND _assets_font --fallback-font ${DEBTGAME_ASSET_CJK_FONT})
else()
  message(WARNING "wqy-microhei.ttc not found: stand-in captions in Chinese stay blank")
endif()

add_custom_command(
  OUTPUT ${_assets_stamp}
  COMMAND assetgen --manifest ${_assets_manifest} --out ${DEBTGAME_RESOURCES_OUT} ${_assets_font}
          --stamp ${_assets_stamp}
  DEPENDS assetgen ${_assets_manifest}
  COMMENT "Generating stand-in assets from assets-manifest.txt"
  VERBATIM)

add_custom_command(
  OUTPUT ${DEBTGAME_RESOURCES_OUT}/fonts.txt
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/fonts.txt
          ${DEBTGAME_RESOURCES_OUT}/fonts.txt
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fonts.txt
  VERBATIM)

add_custom_target(stand_in_assets DEPENDS ${_assets_stamp} ${DEBTGAME_RESOURCES_OUT}/fonts.txt)
add_dependencies(resources stand_in_assets)
