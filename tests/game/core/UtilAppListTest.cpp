// The cross-promotion list: the request, installed-app checks, device tags, the stored list, the
// download reward, and the replies that change nothing; the push switch and the share cooldown.
#include <set>

#include "core/AppPlatform.h"
#include "JavaBridge.h"
#include "Platform.h"
#include "GameServerTestSupport.h"
#include "core/UtilKeys.h"

using game_test::ServerTest;

namespace {

// The server's canned reply and the check on the request both use this path, so the two cannot
// drift apart.
constexpr const char* kListPath = "/promo/getlist.php";

// Builds one list entry as JSON; app("A", "com.example.a") has the storeId "store-A". Nothing is
// escaped, so texts with quotes need JSON written by hand.
std::string app(const std::string& appId, const std::string& package, const std::string& scheme = "scheme") {
    return R"({"appId":")" + appId + R"(","urlscheme":")" + scheme + R"(","packagename":")" + package +
           R"(","storeId":"store-)" + appId + R"("})";
}

// Each test sets installed and the stored files, calls reply(), then looks at the tags, the stored
// list, the reward flag and the log. asked and the push tags build up over several replies until a
// test clears them.
class AppListTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // The host answers the installation check from the set below.
        java.add(AppPlatform::kActivityClass, "checkIntalledApp_Java", "(Ljava/lang/String;)Z",
                 [this](const platform::JavaArgs& args) -> platform::JavaValue {
                     std::string package = std::get<std::string>(args.at(0));
                     // Noted before the answer, so a test can tell a package that was checked and
                     // not found from one that was never checked.
                     asked.push_back(package);
                     return installed.count(package) > 0;
                 });
        platform::Platform::setJavaBridge(&java);
    }
    void TearDown() override {
        // The bridge points at a member of this fixture, so it must be unset before the fixture is
        // destroyed.
        platform::Platform::setJavaBridge(nullptr);
        ServerTest::TearDown();
    }

    // Runs one whole exchange: the canned answer has to be in place before the request starts, and
    // pump() lets the reply be handled before the caller checks results.
    void reply(const std::string& body, int status = 200) {
        server.post(kListPath, body, status);
        Util::checkInstalledApp();
        pump();
    }
    std::vector<std::string> storedList() {
        std::vector<std::string> names;
        auto map = eng::FileUtils::getInstance()->getValueMapFromFile(dir.file("applist.svd"));
        for (const auto& v : map["listArray"].asValueVector()) names.push_back(v.asString());
        return names;
    }
    void writeStoredList(const std::vector<std::string>& names) {
        eng::ValueVector list(names.begin(), names.end());
        ASSERT_TRUE(eng::FileUtils::getInstance()->writeValueMapToFile({{"listArray", eng::Value(list)}},
                                                                         dir.file("applist.svd")));
    }
    // All four values are stored as text. The limit is a local time in the form localTimeText()
    // writes, or other text where a test wants it unreadable.
    void writeRewardInfo(const std::string& appId, const std::string& limit) {
        eng::ValueMap info = {{"appId", eng::Value(appId)}, {"reward", eng::Value("wing")},
                              {"value", eng::Value("3")}, {"limit", eng::Value(limit)}};
        ASSERT_TRUE(eng::FileUtils::getInstance()->writeValueMapToFile(info, dir.file("rewardInfo.svd")));
    }
    // Local time text of now plus an offset.
    std::string localTimeText(int offsetSeconds) {
        struct tm t = {};
        eng::clock::localTime(eng::clock::now() + offsetSeconds, &t);
        char text[80];
        // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 give "2024-03".
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec);
        return text;
    }
    bool isReward() { return eng::UserDefault::getInstance()->getBoolForKey(keys::kIsReward, false); }
    std::map<std::string, std::string> tags() { return rec.push().tags(); }

    platform::JavaMethodRegistry java;
    std::set<std::string> installed;
    std::vector<std::string> asked;
};

TEST_F(AppListTest, RequestBodyTagAndNoCookies) {
    reply("-1");
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.lastRequest().method, "POST");
    EXPECT_EQ(server.lastRequest().path, kListPath);
    EXPECT_EQ(server.lastRequest().body, "&k=12345678abc");
    EXPECT_FALSE(eng::HttpClient::getInstance()->isCookieEnabled());
    EXPECT_TRUE(logs.contains("tag     :getlist"));
    EXPECT_TRUE(logs.contains("status  :200"));
}

TEST_F(AppListTest, TheKeyIsPercentEncodedInTheBody) {
    // Changes one key in a copy of the current configuration, so the other settings stay as they
    // were.
    platform::AppConfig config = platform::AppConfig::current();
    config.set("DEBTGAME_PROMO_KEY", "a b&c=d");
    platform::AppConfig::setCurrent(config);
    reply("-1");
    // Left as it is, the "&" in the key would end the field and start another; encoded, the whole
    // key stays the value of k.
    EXPECT_EQ(server.lastRequest().body, "&k=a%20b%26c%3Dd");
}

TEST_F(AppListTest, FirstRunTagsAndListsEveryInstalledApp) {
    installed = {"com.example.a", "com.example.b"};
    reply("[" + app("A", "com.example.a") + "," + app("B", "com.example.b") + "," + app("C", "com.example.c") + "]");
    EXPECT_EQ(tags().at("zolappTagA"), "1");
    EXPECT_EQ(tags().at("zolappTagB"), "1");
    // Uses count() because at() would throw for the tag that must be missing.
    EXPECT_EQ(tags().count("zolappTagC"), 0u);
    EXPECT_EQ(storedList(), (std::vector<std::string>{"com.example.a", "com.example.b"}));
    EXPECT_FALSE(isReward());
    EXPECT_TRUE(logs.contains("applist.svd NG"));
    EXPECT_TRUE(logs.contains("data array size => 3"));
    EXPECT_TRUE(logs.contains("A,scheme,com.example.a,store-A"));
    // The log names the scheme, not the package. All three entries share the default "scheme", and
    // this line comes from C, the one not installed.
    EXPECT_TRUE(logs.contains("scheme is not installed."));
}

TEST_F(AppListTest, AnAdvertisedAppFoundBeforeItsDeadlineGrantsTheReward) {
    installed = {"com.example.a"};
    // 86400 seconds puts the limit one day ahead.
    writeRewardInfo("A", localTimeText(86400));
    reply("[" + app("A", "com.example.a") + "]");
    EXPECT_TRUE(isReward());

    // The same reply again: known now, so no check, no tag and no new reward; the one granted stays
    // until the status bar takes it.
    rec.push().clear();
    asked.clear();
    reply("[" + app("A", "com.example.a") + "]");
    // A package in the stored list is taken as known and the host is not asked again, which is why
    // a second reply can grant nothing new.
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(tags().empty());
    EXPECT_TRUE(isReward());
    EXPECT_TRUE(logs.contains("applist.svd OK"));
    EXPECT_TRUE(logs.contains("install list => com.example.a"));
}

TEST_F(AppListTest, NoRewardAfterTheDeadlineOrForAnotherApp) {
    struct Case {
        const char* appId;
        int limitOffset;
    };
    // In turn: the right app one second too late, another app in good time, and reward information
    // with an empty app id.
    for (const Case& c : {Case{"A", -1}, Case{"B", 86400}, Case{"", 86400}}) {
        SCOPED_TRACE(c.appId);
        // The stored list of the round before would make com.example.a a known app. No reward
        // could then follow whatever the limit or id, and the case would pass without testing
        // either.
        if (eng::FileUtils::getInstance()->isFileExist(dir.file("applist.svd")))
            eng::FileUtils::getInstance()->removeFile(dir.file("applist.svd"));
        installed = {"com.example.a"};
        writeRewardInfo(c.appId, localTimeText(c.limitOffset));
        reply("[" + app("A", "com.example.a") + "]");
        EXPECT_FALSE(isReward());
    }
}

TEST_F(AppListTest, ARewardLimitThatIsNoTimeGrantsNothing) {
    installed = {"com.example.a"};
    writeRewardInfo("A", "next week");
    reply("[" + app("A", "com.example.a") + "]");
    EXPECT_FALSE(isReward());
}

TEST_F(AppListTest, AReplyWithoutRewardLeavesAGrantedRewardInPlace) {
    eng::UserDefault::getInstance()->setBoolForKey(keys::kIsReward, true);
    installed = {"com.example.b"};
    reply("[" + app("B", "com.example.b") + "]");
    EXPECT_TRUE(isReward());
    reply("[]");
    EXPECT_TRUE(isReward());
}

TEST_F(AppListTest, EntriesWithoutPackageOrAppIdAreNotListed) {
    // The host would say yes to the empty package as well, so its absence from asked shows that
    // the entry is passed over before the check.
    installed = {"com.example.noid", ""};
    reply("[" + app("X", "") + "," + app("", "com.example.noid", "noid") + "]");
    EXPECT_EQ(asked, (std::vector<std::string>{"com.example.noid"}));   // the empty package is never checked
    EXPECT_TRUE(tags().empty());
    EXPECT_TRUE(storedList().empty());
    // An entry without an app id is still checked and logged under its scheme; it just gets no tag
    // and no place in the list.
    EXPECT_TRUE(logs.contains("noid is installed."));
}

TEST_F(AppListTest, AppsNoLongerListedDropOutAndAnEmptyListEmptiesIt) {
    // installed is empty here, so com.example.a stays only because it is already stored and still
    // in the reply. The other name drops out because the reply lacks it.
    writeStoredList({"com.example.a", "com.example.gone"});
    reply("[" + app("A", "com.example.a") + "]");
    EXPECT_EQ(storedList(), (std::vector<std::string>{"com.example.a"}));
    reply("[]");
    EXPECT_TRUE(eng::FileUtils::getInstance()->isFileExist(dir.file("applist.svd")));
    EXPECT_TRUE(storedList().empty());
}

TEST_F(AppListTest, AnyTextSurvivesTheStoredFiles) {
    // Holds characters special to XML, the mark that ends a CDATA section, and text outside ASCII.
    // The JSON below spells the same name, with its quotes escaped.
    const std::string odd = "com.<a>&\"b\"'c'.中文]]>";
    installed = {odd};
    writeRewardInfo("id&<x>", localTimeText(3600));
    reply(R"([{"appId":"id&<x>","urlscheme":"s","packagename":"com.<a>&\"b\"'c'.中文]]>","storeId":"1"}])");
    EXPECT_EQ(storedList(), (std::vector<std::string>{odd}));
    EXPECT_TRUE(isReward());
    asked.clear();
    reply(R"([{"appId":"id&<x>","urlscheme":"s","packagename":"com.<a>&\"b\"'c'.中文]]>","storeId":"1"}])");
    EXPECT_TRUE(asked.empty());   // read back as known
}

TEST_F(AppListTest, RepliesThatChangeNothing) {
    struct Case {
        std::string body;
        int status;
        const char* log;   // "" when nothing beyond the request lines is logged
    };
    // In the last case a good entry stands before a bad one. The whole list is refused, so the
    // good entry is not even checked.
    const std::vector<Case> cases = {
        {"-1", 200, ""},
        {"[" + app("A", "com.example.a") + "]", 500, ""},
        {"not json", 200, "parse error!!"},
        {R"({"appId":"A"})", 200, "app list reply is not a list: ignored"},
        {R"([{"appId":"A","urlscheme":"s","packagename":"com.example.a"}])", 200, "malformed entry"},
        {R"([{"appId":"A","urlscheme":"s","packagename":7,"storeId":"1"}])", 200, "malformed entry"},
        {"[" + app("A", "com.example.a") + ",3]", 200, "malformed entry"},
    };
    // Everything a reward needs is in place, so a reply acted on by mistake would show up as a
    // check, a tag, a reward or a changed list.
    installed = {"com.example.a"};
    writeStoredList({"com.example.old"});
    writeRewardInfo("A", localTimeText(3600));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        logs.clear();
        reply(c.body, c.status);
        EXPECT_EQ(storedList(), (std::vector<std::string>{"com.example.old"}));
        EXPECT_FALSE(isReward());
        EXPECT_TRUE(tags().empty());
        EXPECT_TRUE(asked.empty());
        if (*c.log) {
            EXPECT_TRUE(logs.contains(c.log));
        }
        // This line belongs to a list that was accepted, so it must be missing even where no other
        // message is expected.
        EXPECT_FALSE(logs.contains("data array size"));
    }
}

TEST_F(AppListTest, DeepOrHugeRepliesAreRefusedBeforeTheyAreFollowed) {
    installed = {"com.example.a"};
    writeStoredList({"com.example.old"});
    // One text opens 150000 arrays and closes none; the other is balanced, 30000 deep. Depth alone
    // has to be enough for a refusal.
    const std::string opened(150000, '[');
    const std::string nested = std::string(30000, '[') + std::string(30000, ']');
    for (const std::string* body : {&opened, &nested}) {
        logs.clear();
        reply(*body);
        EXPECT_TRUE(logs.contains("app list reply refused: "));
        EXPECT_TRUE(logs.contains("parse error!!"));
        EXPECT_EQ(storedList(), (std::vector<std::string>{"com.example.old"}));
        EXPECT_TRUE(asked.empty());
    }
    // The log is cleared for each text, so this looks at the balanced one, which came last.
    EXPECT_TRUE(logs.contains("nested deeper than"));
    // Nested as the list is, it is read.
    reply("[" + app("A", "com.example.a") + "]");
    EXPECT_EQ(storedList(), (std::vector<std::string>{"com.example.a"}));
}

TEST_F(AppListTest, PastTimeCheck) {
    EXPECT_EQ(Util::pastTimeCheck(""), 0);
    // Seconds since the given time: positive for the past, negative for the future, and 0 for text
    // that is no time. The margin of 1 allows for a second passing between the two readings of the
    // clock.
    EXPECT_NEAR(Util::pastTimeCheck(localTimeText(-10)), 10, 1);
    EXPECT_NEAR(Util::pastTimeCheck(localTimeText(10)), -10, 1);
    EXPECT_EQ(Util::pastTimeCheck("soon"), 0);
    // The text is written and read in the same zone, so the zone cancels out and an hour ago is
    // still 3600.
    eng::clock::setTimeZone("Asia/Taipei");
    EXPECT_NEAR(Util::pastTimeCheck(localTimeText(-3600)), 3600, 1);
}

TEST_F(AppListTest, PushSwitch) {
    EXPECT_TRUE(Util::isPushNotification());
    Util::setPushNotification(false);
    EXPECT_EQ(tags().at("PushNotification"), "OFF");
    EXPECT_FALSE(Util::isPushNotification());
    Util::setPushNotification(true);
    EXPECT_EQ(tags().at("PushNotification"), "ON");
    EXPECT_TRUE(Util::isPushNotification());
}

TEST_F(AppListTest, ShareCooldown) {
    EXPECT_EQ(Util::getSnsPostRemainTime(), 0);
    Util::setSnsPostTime();
    clock.advanceSeconds(600);
    // The cooldown is an hour: 3600 less the 600 seconds gone leaves 3000.
    EXPECT_EQ(Util::getSnsPostRemainTime(), 3000);
    clock.advanceSeconds(3600);
    // 4200 seconds have passed by now, and the result runs on below zero instead of stopping
    // there, so any value of 0 or less means the wait is over.
    EXPECT_EQ(Util::getSnsPostRemainTime(), -600);
}

} // namespace
