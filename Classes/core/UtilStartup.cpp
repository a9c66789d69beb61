// Util: start-up and resume.
#include "core/Util.h"

#include <algorithm>

#include "Clock.h"
#include "FileUtils.h"
#include "Log.h"
#include "core/AppPlatform.h"
#include "core/SaveCheck.h"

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

    // A save or settings file that cannot be read is moved aside before anything uses it.
    const bool dataDamaged = SaveCheck::checkAtStart(eng::clock::now());

    // The packaged master data replaces the writable copy. The write goes to a temporary file that
    // is renamed into place, so a failed copy leaves the previous one whole.
    std::string packaged = files->fullPathForFilename("data.db");
    eng::Data bytes = packaged.empty() ? eng::Data() : files->getDataFromFile(packaged);
    eng::log("data size %lu", static_cast<unsigned long>(bytes.size()));
    if (bytes.empty()) {
        eng::log("packaged data.db could not be read: the previous copy stays");
        if (dataDamaged) eng::log("the master data copy stays damaged until the package can be read");
    } else if (!files->writeDataToFile(bytes, writable + "data.db")) {
        eng::log("data.db could not be written: the previous copy stays");
    } else {
        eng::log("write data.db");
        if (dataDamaged) eng::log("damaged master data copy replaced from the package");
    }

    // A save another program holds is left alone: the loading screen says so and goes no further.
    if (SaveCheck::saveBusy()) return;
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

void Util::registerPlayer(int uno, std::string uuid, std::string name, int level, int money, int syakin,
                          int goldWing) {
    eng::log("register uuid => %s", uuid.c_str());
    write("INSERT INTO user_status (uno,uuid,name,level,money,syakin,gold_wing) VALUES(?,?,?,?,?,?,?)",
          {uno, std::move(uuid), std::move(name), level, std::max(0, money), std::max(0, syakin),
           std::max(0, goldWing)});
    app_resume();
}
