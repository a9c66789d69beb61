/*
 * Gives the start-up tests a fresh simulated device whose settings point at a local server, and
 * ways to find what a screen shows. start() builds the harness and then sets the configuration, so
 * it has to run before a screen is opened; SetUp does so once and a test may repeat it for another
 * frame size. Server, recorders and log are members of the fixture and stay the same across such a
 * repeat. Requests finish in pump(), after which a test reads the recorded paths and bodies. The
 * lookups return null when nothing matches, so a test checks them before use.
 */
#pragma once
// Shared fixture of the start-up and menu screens: the harness on a 640 x 1136 device, a loopback
// game server (also serving the cross-promotion list) that the settings point at, recording
// platform services and audio, and lookups of menu items by picture or by text.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "AppConfig.h"
#include "start/AppDelegate.h"
#include "core/AppPlatform.h"
#include "AudioRecording.h"
#include "Director.h"
#include "EditBox.h"
#include "Harness.h"
#include "HttpClient.h"
#include "HttpPump.h"
#include "Label.h"
#include "Log.h"
#include "LoopbackServer.h"
#include "MainThread.h"
#include "MenuItem.h"
#include "Recording.h"
#include "Scene.h"
#include "Sprite.h"
#include "TextureKey.h"
#include "UserDefault.h"
#include "core/Util.h"

namespace app_test {

using eng::Node;

// The first child of the running scene of type T (the screen's layer), null when none.
template <typename T>
T* screenOf(const eng::Scene* scene) {
    if (!scene) return nullptr;
    for (Node* child : scene->getChildren())
        if (auto* t = dynamic_cast<T*>(child)) return t;
    return nullptr;
}

// Goes depth first and puts an item before those beneath it, which fixes what "first" means in the
// two lookups below. The node itself counts too and must not be null.
inline void collectItems(Node* node, std::vector<eng::MenuItemSprite*>& out) {
    if (auto* item = dynamic_cast<eng::MenuItemSprite*>(node)) out.push_back(item);
    for (Node* child : node->getChildren()) collectItems(child, out);
}

// The first menu item below root whose normal picture shows the sprite frame.
inline eng::MenuItemSprite* itemWithFrame(Node* root, const std::string& frame) {
    if (!root) return nullptr;
    std::vector<eng::MenuItemSprite*> items;
    collectItems(root, items);
    for (auto* item : items) {
        // The normal picture need not be a sprite; the cast then gives null and the item is passed
        // over.
        auto* sprite = dynamic_cast<eng::Sprite*>(item->getNormalImage());
        if (sprite && sprite->getResourceName() == frame) return item;
    }
    return nullptr;
}

// The first menu item below root whose normal picture carries a label of the text.
inline eng::MenuItemSprite* itemWithText(Node* root, const std::string& text) {
    if (!root) return nullptr;
    std::vector<eng::MenuItemSprite*> items;
    collectItems(root, items);
    for (auto* item : items) {
        Node* image = item->getNormalImage();
        if (!image) continue;
        // Looks only at the picture's direct children; a label nested deeper is not found.
        for (Node* child : image->getChildren()) {
            auto* label = dynamic_cast<eng::Label*>(child);
            if (label && label->getString() == text) return item;
        }
    }
    return nullptr;
}

// Compares whole texts, so a part of a label's text does not count as a hit.
inline bool hasLabel(const Node* root, const std::string& text) {
    for (const std::string& t : testing_support::Harness::allLabelTexts(root))
        if (t == text) return true;
    return false;
}

inline std::string settingString(const char* key) { return eng::UserDefault::getInstance()->getStringForKey(key); }
// def comes back when the key was never stored; passing true lets a test tell a stored false from
// a missing value.
inline bool settingBool(const char* key, bool def = false) {
    return eng::UserDefault::getInstance()->getBoolForKey(key, def);
}

// Reads the save through a connection of its own and returns each value as text, SQL NULL as
// "NULL". A failed open or a faulty statement gives no rows, just like a query without a match.
inline std::vector<std::vector<std::string>> selectRows(const std::string& path, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                std::vector<std::string> row;
                for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                    const unsigned char* t = sqlite3_column_text(stmt, i);
                    row.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
                }
                rows.push_back(row);
            }
        }
        // Does nothing for the null statement left by a failed prepare.
        sqlite3_finalize(stmt);
    }
    // SQLite hands out a handle even when opening fails, so it is closed on both paths.
    sqlite3_close(db);
    return rows;
}

class AppScreenTest : public ::testing::Test {
protected:
    // Read as four 32-bit words, beginning with 0x00112233, by the test that checks the key.
    static constexpr const char* kTextureKey = "00112233445566778899aabbccddeeff";

    void SetUp() override { start(640, 1136); }

    // A device of that frame size; the tests that choose it call start() again.
    void start(float width, float height) {
        // The old harness has to go first: make_unique alone would build the new one while the old
        // still exists.
        h.reset();
        h = std::make_unique<testing_support::Harness>(width, height);
        ASSERT_TRUE(server.ok());
        platform::AppConfig config;
        config.set("DEBTGAME_GAME_SERVER", server.baseUrl());
        config.set("DEBTGAME_PROMO_SERVER", server.baseUrl() + "/promo");
        config.set("DEBTGAME_PROMO_KEY", "promo-key");
        config.set("DEBTGAME_SUPPORT_SITE", "https://support.test");
        config.set("DEBTGAME_SUPPORT_MAIL", "help@support.test");
        config.set("DEBTGAME_PUSH_APP_ID", "APPID0123456789A");
        config.set("DEBTGAME_PUSH_KEY", "KEY0123456789abcdef0123456789abc");
        config.set("DEBTGAME_PUSH_SENDER_ID", "123456789012");
        config.set("DEBTGAME_TEXTURE_KEY", kTextureKey);
        platform::AppConfig::setCurrent(config);
        // Drops a key left by an earlier start, so that a key found later was set under this
        // configuration.
        eng::TextureKey::reset();
        rec.java().setResult("getUUID", std::string("device-abc"));
        rec.java().setResult("getAppVer", std::string("1.2.3"));
    }

    void TearDown() override {
        // Requests still under way are finished while the harness exists. Work left in the main
        // thread's queue runs after it has gone, and only then do the callbacks and the
        // configuration go back to their defaults.
        EXPECT_TRUE(testing_support::pumpHttp());
        h.reset();
        eng::mainthread::runPending();
        AppPlatform::disconnectNativeCallbacks();
        platform::AppConfig::setCurrent(platform::AppConfig());
        eng::TextureKey::reset();
    }

    testing_support::Harness& harness() { return *h; }
    std::string savePath() const { return h->writablePath() + "app.db"; }

    // The save tables and one player row, as after a registration.
    void makePlayer(int uno = 42, const std::string& name = "阿明") {
        // Tables come first, then the row, then the level that changes it. The pump lets requests
        // set off by this finish, so that clearing leaves a count of zero.
        Util::create_user_tables();
        Util::initUserStatus(uno, "device-abc", name);
        Util::setLevel(5);
        pump();
        server.clearRequests();
    }
    // An ASSERT leaves only the function it stands in, so after a failed pump the calling test
    // carries on.
    void pump() { ASSERT_TRUE(testing_support::pumpHttp()); }

    size_t requestsTo(const std::string& path) const {
        size_t n = 0;
        for (const auto& r : server.requests()) n += r.path == path ? 1 : 0;
        return n;
    }
    std::vector<std::string> bodiesTo(const std::string& path) const {
        std::vector<std::string> bodies;
        for (const auto& r : server.requests())
            if (r.path == path) bodies.push_back(r.body);
        return bodies;
    }

    testing_support::LoopbackServer server;
    platform::ScopedRecordingPlatform rec;
    eng::ScopedAudioRecorder audio;
    eng::LogCapture logs;
    std::unique_ptr<testing_support::Harness> h;
};

} // namespace app_test
