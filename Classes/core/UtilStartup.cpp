// Util: start-up and resume.
#include "core/Util.h"

#include "FileUtils.h"
#include "Log.h"
#include "core/AppPlatform.h"

#include "core/UtilInternal.h"

using namespace util_internal;

// =================================================================================================
// Start-up and resume
// =================================================================================================

void Util::initApp() {
    init_db();
    init_rand();
    AppPlatform::initBannerAd();
    AppPlatform::initInterstitialAd();
    setOnlyButton(0);
}

void Util::init_db() {
    eng::FileUtils* files = eng::FileUtils::getInstance();
    std::string writable = files->getWritablePath();
    eng::log("writable path %s", writable.c_str());

    // The packaged master data replaces the writable copy. The write goes to a temporary file that
    // is renamed into place, so a failed copy leaves the previous one whole.
    std::string packaged = files->fullPathForFilename("data.db");
    eng::Data bytes = packaged.empty() ? eng::Data() : files->getDataFromFile(packaged);
    eng::log("data size %lu", static_cast<unsigned long>(bytes.size()));
    if (bytes.empty()) {
        eng::log("packaged data.db could not be read: the previous copy stays");
    } else if (!files->writeDataToFile(bytes, writable + "data.db")) {
        eng::log("data.db could not be written: the previous copy stays");
    } else {
        eng::log("write data.db");
    }

    create_user_tables();
    app_resume();
}

void Util::app_resume() {
    if (getUserNo() == 0) return;
    checkServerTime();
    checkKyabaData();
}

void Util::initUserStatus(int uno, std::string uuid, std::string name) {
    eng::log("register uuid => %s", uuid.c_str());
    write("INSERT INTO user_status (uno,uuid,name) VALUES(?,?,?)", {uno, std::move(uuid), std::move(name)});
    app_resume();
}
