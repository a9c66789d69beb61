// The big-spender ranking: the keys it takes, the titles, the reply format and its refusals, the player's
// lines and the rows, and replies for a view no longer shown.
#include <map>

#include "CabaretFixture.h"
#include "GameTestSupport.h"
#include "HttpPump.h"

using cabaret_test::CabaretTest;

namespace {

using Reply = KyabaRankingScene::Reply;

const char* const kRankingPath = "/api/kyaba_getRanking.php";

// Each test stores its keys, runs a fresh scene and reads the result back from the node tree, by
// tag path or by label text. A reply to a request is taken in by pumpHttp, so a test decides what
// happens on the screen between the asking and the answer. The parameter of the suite is one of
// two frame heights.
class RankingTest : public CabaretTest {
protected:
    // Both keys have to be in the store before createScene, because the scene takes them and
    // leaves 0 behind. Every opening must therefore store them again, which this helper does. Type
    // 2 gives yesterday's ranking, type 1 the overall one.
    KyabaRankingScene* openRanking(int club, int type = 2) {
        store()->setIntegerForKey(keys::kKyabaRankingShopNo, club);
        store()->setIntegerForKey(keys::kKyabaRankingType, type);
        harness.run(KyabaRankingScene::createScene());
        return running<KyabaRankingScene>();
    }
    eng::Node* hostessItem(int no) {
        return node({KyabaRankingScene::kTagBackground, KyabaRankingScene::kTagGirls, no});
    }
    // Opens the hostess's ranking and lets the reply arrive.
    void openHostess(int no) {
        // The order matters: the tap starts the change of view, 0.35 s later the request is out,
        // pumpHttp takes in the reply and one more frame follows before the tests look. A failed
        // ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(harness.tap(hostessItem(no)));
        harness.advance(0.35);
        ASSERT_TRUE(testing_support::pumpHttp());
        harness.step();
    }
    // Looks at direct children of the background with local z-order 4, which keeps the remaining
    // children out. The result follows the order of the children, and the tests compare that order
    // as well as the texts.
    std::vector<eng::Label*> labelsOfColour(const eng::Color4B& colour) {
        std::vector<eng::Label*> out;
        for (eng::Node* child : bg()->getChildren()) {
            auto* label = dynamic_cast<eng::Label*>(child);
            if (label && label->getLocalZOrder() == 4 && label->getTextColor() == colour) out.push_back(label);
        }
        return out;
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, RankingTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(RankingTest, RepliesAreCheckedWholeBeforeAnythingShows) {
    const std::string row = R"({"uno":"7","name":"阿明","rank":"1","money":"3000"})";
    struct Case {
        const char* what;
        std::string body;
        // The numbers must come as strings that begin with a decimal after optional blanks and a
        // sign: " +7" is read as 7 and "3位" as 3, while "three" has no digit to start with.
        // 2147483648 is one above the largest int32 and refuses the whole reply, and so does one
        // faulty row.
        bool ok;
    } cases[] = {
        {"valid", R"({"uno":"7","rank":"3","money":"12500","ranking_data":[)" + row + "]}", true},
        {"no ranking_data", R"({"uno":"7","rank":"3","money":"12500"})", true},
        {"rank 0", R"({"uno":"7","rank":"0","money":"0","ranking_data":[]})", true},
        {"leading blanks, sign and trailing text", R"({"uno":" +7","rank":"3位","money":"12500 yen"})", true},
        {"maintenance", "-999", false},
        {"HTML", "<html><body>502 Bad Gateway</body></html>", false},
        {"not an object", R"(["7","3","12500"])", false},
        {"a number instead of a string", R"({"uno":"7","rank":3,"money":"12500"})", false},
        {"a bad decimal", R"({"uno":"7","rank":"three","money":"12500"})", false},
        {"int32 overflow", R"({"uno":"7","rank":"3","money":"2147483648"})", false},
        {"a missing member", R"({"uno":"7","money":"12500"})", false},
        {"ranking_data not an array", R"({"uno":"7","rank":"3","money":"1","ranking_data":{}})", false},
        {"a row without a name",
         R"({"uno":"7","rank":"3","money":"1","ranking_data":[{"uno":"7","rank":"1","money":"1"}]})", false},
        {"a row whose rank is a number",
         R"({"uno":"7","rank":"3","money":"1","ranking_data":[{"uno":"7","name":"a","rank":1,"money":"1"}]})", false},
        {"a row that is no object", R"({"uno":"7","rank":"3","money":"1","ranking_data":["x"]})", false},
    };
    for (const Case& c : cases) {
        Reply reply;
        EXPECT_EQ(KyabaRankingScene::parseReply(c.body, &reply), c.ok) << c.what;
    }
    Reply reply;
    // Entries 0 and 3 of the table are parsed again by their index, so a new case belongs at the
    // end of the table.
    ASSERT_TRUE(KyabaRankingScene::parseReply(cases[0].body, &reply));
    EXPECT_EQ(reply.uno, 7);
    EXPECT_EQ(reply.rank, 3);
    EXPECT_EQ(reply.money, 12500);
    ASSERT_EQ(reply.rows.size(), 1u);
    EXPECT_EQ(reply.rows[0].name, "阿明");
    // A row keeps its rank as text, while its money becomes a number like the player's own values.
    EXPECT_EQ(reply.rows[0].rank, "1");
    EXPECT_EQ(reply.rows[0].money, 3000);
    // The same Reply object is filled a second time. This body has no ranking_data, so hasRows
    // must be false even though the parse before it left a row.
    ASSERT_TRUE(KyabaRankingScene::parseReply(cases[3].body, &reply));
    EXPECT_EQ(reply.uno, 7);
    EXPECT_FALSE(reply.hasRows);
}

TEST_P(RankingTest, DeepOrHugeRepliesAreRefusedAndShownNamesAreClean) {
    // The head stops right after the colon of ranking_data, so what is appended becomes that
    // member's value.
    const std::string head = R"({"uno":"7","rank":"3","money":"1","ranking_data":)";
    // The first body is 4 MiB of brackets that are never closed. The second is well-formed JSON
    // nested 30000 deep, which would cost a recursive parser one stack frame for each level, so
    // the refusal has to come without descending that far.
    for (const std::string& body : {head + std::string(4 * 1024 * 1024, '['),
                                    head + std::string(30000, '[') + std::string(30000, ']') + "}"}) {
        Reply reply;
        EXPECT_FALSE(KyabaRankingScene::parseReply(body, &reply)) << body.size();
    }
    // Names and places come from other players: what is shown is well-formed and without escapes.
    const std::string dirty = R"({"uno":"7","rank":"3","money":"1","ranking_data":[{"uno":"8","name":"\u001b[31m阿)"
                              "\xff" R"(明\n","rank":"1\u0007","money":"5"}]})";
    Reply reply;
    ASSERT_TRUE(KyabaRankingScene::parseReply(dirty, &reply));
    ASSERT_EQ(reply.rows.size(), 1u);
    // The colour sequence goes as a whole, with its "[31m" and not just the escape character. The
    // lone byte 0xff, which is not valid UTF-8, and the line break go too, which leaves the two
    // characters of the name.
    EXPECT_EQ(reply.rows[0].name, "阿明");
    EXPECT_EQ(reply.rows[0].rank, "1");
}

TEST_P(RankingTest, NamesShrinkWithTheirLengthInCharacters) {
    // The steps lie between 5 and 6 and between 8 and 9 characters: 20 points, then 14, then 12.
    // Bytes do not count: five Chinese characters take 15 bytes in UTF-8 and still get 20, just as
    // "abcde" does.
    struct Case {
        const char* name;
        float size;
    } cases[] = {{"一二三四五", 20},         {"一二三四五六", 14}, {"一二三四五六七八", 14},
                 {"一二三四五六七八九", 12}, {"abcde", 20},        {"abcdef", 14}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(KyabaRankingScene::nameFontSize(c.name), c.size) << c.name;
}

TEST_P(RankingTest, TheKeysAreTakenOnceAndNameTheTitle) {
    // On the first of January yesterday lies in another month and another year, so the title shows
    // that the date is calculated as a whole and not by taking one from the day.
    clock.setSeconds(game_test::utcSeconds(2016, 1, 1));
    KyabaRankingScene* screen = openRanking(1);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(
        testing_support::Harness::labelText(node({KyabaRankingScene::kTagBackground, KyabaRankingScene::kTagTitle})),
        "2015/12/31(昨天)的主顧排行榜");
    // The fallback of -1 tells a stored 0 from a key that is absent: the scene writes 0 and does
    // not delete the key.
    EXPECT_EQ(store()->getIntegerForKey(keys::kKyabaRankingShopNo, -1), 0);
    EXPECT_EQ(store()->getIntegerForKey(keys::kKyabaRankingType, -1), 0);
    EXPECT_EQ(node({KyabaRankingScene::kTagBackground, KyabaRankingScene::kTagGirls})->getChildrenCount(), 5u);

    EXPECT_EQ(KyabaRankingScene::titleFor(1), "太客ランキング総合");
    // A push without the keys: no hostess and an empty title.
    harness.run(KyabaRankingScene::createScene());
    EXPECT_EQ(
        testing_support::Harness::labelText(node({KyabaRankingScene::kTagBackground, KyabaRankingScene::kTagTitle})),
        "");
    EXPECT_EQ(node({KyabaRankingScene::kTagBackground, KyabaRankingScene::kTagGirls})->getChildrenCount(), 0u);
}

TEST_P(RankingTest, TheReplyShowsThePlayersPlaceAndTheRowsWithHisInRed) {
    // The player is number 7. His row comes last, so his colour must follow from the number and
    // not from the position in the list. The 2000000000 lies just below the int32 limit and gives
    // the longest amount to fit on a line.
    server.post(kRankingPath, R"({"uno":"7","rank":"3","money":"12500","ranking_data":[)"
                              R"({"uno":"4","name":"大戶","rank":"1","money":"90000"},)"
                              R"({"uno":"9","name":"一二三四五六七八九","rank":"2","money":"2000000000"},)"
                              R"({"uno":"7","name":"阿明","rank":"3","money":"12500"}]})");
    openRanking(1);
    openHostess(2);
    // The hostess tapped goes out as gno and the stored ranking type as type.
    EXPECT_EQ(server.lastRequest().body, "uno=7&level=1&gno=2&type=2");
    EXPECT_TRUE(hasText(bg(), "你的排名"));
    EXPECT_TRUE(hasText(bg(), "第3名  12,500元"));
    EXPECT_FALSE(hasText(bg(), "還沒有送禮物"));
    const eng::Color4B red(255, 0, 0, 255);
    std::vector<std::string> redTexts;
    for (eng::Label* l : labelsOfColour(red)) redTexts.push_back(l->getString());
    // The first two texts are the player's own heading and line, the other three are his row in
    // the order rank, name, money. The row turns red because its uno equals the uno of the reply.
    EXPECT_EQ(redTexts, (std::vector<std::string>{"你的排名", "第3名  12,500元", "第3名", "阿明", "12,500元"}));
    std::vector<std::string> white;
    for (eng::Label* l : labelsOfColour(eng::Color4B::WHITE)) {
        white.push_back(l->getString());
        if (l->getString() == "一二三四五六七八九") {
            // At most 12 points, and whole on one line in its box of a third of the background.
            EXPECT_LE(l->getSystemFontSize(), 12);
            EXPECT_EQ(l->getStringNumLines(), 1);
            EXPECT_LE(l->getDimensions().width, bg()->getContentSize().width / 3);
        }
        if (l->getString() == "大戶") {
            EXPECT_FLOAT_EQ(l->getSystemFontSize(), 20);
        }
    }
    EXPECT_EQ(white,
              (std::vector<std::string>{"第1名", "大戶", "90,000元", "第2名", "一二三四五六七八九", "2,000,000,000元"}));
    for (eng::Label* l : labelsOfColour(eng::Color4B::WHITE)) EXPECT_EQ(l->getStringNumLines(), 1) << l->getString();

    // Back to the hostesses, and a player who gave her nothing.
    ASSERT_TRUE(harness.tap(node({KyabaRankingScene::kTagBackground, KyabaRankingScene::kTagBack, 1})));
    ASSERT_NE(hostessItem(1), nullptr);
    // Rank 0 stands for a player who has given nothing, so the place is replaced by a sentence.
    // Without ranking_data there are no rows either, and no white label may be left over from the
    // hostess shown before.
    server.post(kRankingPath, R"({"uno":"7","rank":"0","money":"0"})");
    openHostess(1);
    EXPECT_TRUE(hasText(bg(), "還沒有送禮物"));
    EXPECT_EQ(labelsOfColour(eng::Color4B::WHITE).size(), 0u);
}

TEST_P(RankingTest, TheTextsStandWhereTheScreenPutsThemInBothFrames) {
    // The club's background is taller than the 320 x 480 screen; the texts are placed on the screen.
    server.post(kRankingPath, R"({"uno":"7","rank":"3","money":"12500","ranking_data":[)"
                              R"({"uno":"4","name":"大戶","rank":"1","money":"90000"}]})");
    openRanking(1);
    openHostess(2);
    const eng::Size v = eng::Director::getInstance()->getVisibleSize();
    auto* title = dynamic_cast<eng::Label*>(node({KyabaRankingScene::kTagBackground, KyabaRankingScene::kTagTitle}));
    ASSERT_NE(title, nullptr);
    // The title's upper edge lies 10 points below the top of the screen, and its centre half its
    // own height further down. Measured from the top like this, the same rule holds for both frame
    // heights.
    EXPECT_NEAR(testing_support::Harness::centreOf(title).y, v.height - title->getContentSize().height / 2 - 10, 0.5);
    std::map<std::string, eng::Vec2> at;
    for (eng::Node* child : bg()->getChildren())
        if (auto* label = dynamic_cast<eng::Label*>(child)) at[label->getString()] = testing_support::Harness::centreOf(label);
    // The count is checked first because operator[] on a map would insert a missing text at
    // position (0, 0), and the failure would then read like a wrong place.
    ASSERT_EQ(at.count("你的排名"), 1u);
    EXPECT_NEAR(at["你的排名"].x, v.width / 2, 0.5);
    // With a visible height of 480 the heading is centred at y 400 and the first row at 330.
    EXPECT_NEAR(at["你的排名"].y, v.height - 80, 0.5);
    ASSERT_EQ(at.count("大戶"), 1u);
    EXPECT_NEAR(at["大戶"].y, v.height - 150, 0.5);
    // The back button below the title, apart from it.
    eng::Node* back = node({KyabaRankingScene::kTagBackground, KyabaRankingScene::kTagBack, 1});
    ASSERT_NE(back, nullptr);
    EXPECT_LT(testing_support::Harness::centreOf(back).y + back->getContentSize().height / 2,
              testing_support::Harness::centreOf(title).y - title->getContentSize().height / 2);
}

TEST_P(RankingTest, FailuresShowOnlyTheTitleAndTheBackButton) {
    struct Case {
        const char* what;
        std::string body;
        // The status lets a failed request stand beside replies that arrive well but cannot be
        // used; both must end in the same view.
        int status;
    } cases[] = {{"maintenance", "-999", 200},
                 {"a failed request", "oops", 500},
                 {"an HTML page", "<html><body>error</body></html>", 200},
                 {"a number for a string", R"({"uno":"7","rank":3,"money":"100"})", 200}};
    for (const Case& c : cases) {
        server.post(kRankingPath, c.body, c.status);
        openRanking(1);
        openHostess(1);
        // The dimming layer, the title and the back button.
        EXPECT_EQ(bg()->getChildrenCount(), 3u) << c.what;
        EXPECT_FALSE(hasText(bg(), "你的排名")) << c.what;
    }
}

TEST_P(RankingTest, AReplyForAViewNoLongerShownIsDropped) {
    server.post(
        kRankingPath, [](const testing_support::LoopbackRequest& request, testing_support::LoopbackReply& reply) {
            // The answer depends on the request, since two requests are under way at once later
            // on. The ampersand belongs to the pattern, so that "gno=1" does not also match a
            // number such as 10.
            const bool first = request.body.find("gno=1&") != std::string::npos;
            reply.body = first ? R"({"uno":"7","rank":"1","money":"100"})" : R"({"uno":"7","rank":"2","money":"200"})";
        });
    openRanking(1);
    ASSERT_TRUE(harness.tap(hostessItem(1)));
    harness.advance(0.35); // asked
    ASSERT_TRUE(harness.tap(node({KyabaRankingScene::kTagBackground, KyabaRankingScene::kTagBack, 1})));
    // The reply lands while the hostesses are shown again. It must neither draw the ranking over
    // them nor take them away.
    ASSERT_TRUE(testing_support::pumpHttp());
    harness.step();
    EXPECT_FALSE(hasText(bg(), "你的排名"));
    EXPECT_NE(hostessItem(1), nullptr);

    // Back and on to another hostess before the first reply: only the shown one's reply is drawn.
    ASSERT_TRUE(harness.tap(hostessItem(1)));
    harness.advance(0.35);
    ASSERT_TRUE(harness.tap(node({KyabaRankingScene::kTagBackground, KyabaRankingScene::kTagBack, 1})));
    ASSERT_TRUE(harness.tap(hostessItem(2)));
    harness.advance(0.35);
    // Both replies of this half are now due. The first hostess's view has been left, so her 100元
    // may not appear beside or instead of the 200元 of the second.
    ASSERT_TRUE(testing_support::pumpHttp());
    harness.step();
    // One request from the first half and two from the second: going back does not keep a request
    // from reaching the server, so the stale reply has to be recognised when it comes.
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_TRUE(hasText(bg(), "第2名  200元"));
    EXPECT_FALSE(hasText(bg(), "第1名  100元"));
}

TEST_P(RankingTest, ALateReplyAfterTheScreenHasGoneIsDropped) {
    server.post(kRankingPath, R"({"uno":"7","rank":"1","money":"100"})");
    openRanking(1);
    ASSERT_TRUE(harness.tap(hostessItem(1)));
    harness.advance(0.35);
    // The ranking scene is replaced while its request is still open. The reply then finds no
    // ranking to draw on, and handling it must not touch the scene that has gone.
    harness.run(KyabaScene::createScene());
    harness.step();
    ASSERT_TRUE(testing_support::pumpHttp());
    harness.step();
    EXPECT_NE(running<KyabaScene>(), nullptr);
}

} // namespace
