// Yesterday's cabaret results: the once-a-day refresh rule, the two queries, the replies that store
// rows and those that store nothing, and the guard against overlapping refreshes.
#include "GameServerTestSupport.h"
#include "core/UtilInternal.h"

using game_test::ServerTest;
using game_test::utcSeconds;

namespace {

constexpr const char* kNo1Path = "/api/kyaba_getYesterdayNo1.php";
constexpr const char* kInfoPath = "/api/kyaba_getYesterdayInfo.php";

// The server writes numbers as JSON strings, and the handlers insist on that: a bare number in the
// date or in girl_no makes them refuse the reply.
constexpr const char* kGoodNo1 =
    R"({"date":"20150301","no1_data":[{"level":"2","girl_no":"14","money":"52000"}]})";
constexpr const char* kGoodInfo =
    R"({"date":"20150301","yesterday_info":[{"level":"1","girl_no":"3"},{"level":"2","girl_no":"14"}]})";

class KyabaYesterdayTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        clock.setSeconds(utcSeconds(2015, 3, 2, 9));   // today 20150302, yesterday 20150301
        // The player's number matters here, because the gift query sends it as uno=7.
        insertPlayer(7);
    }
    void serve(const std::string& no1, const std::string& info) {
        server.post(kNo1Path, no1);
        server.post(kInfoPath, info);
    }
    // checkKyabaData only starts the requests. The replies are handled in pump, so the tables may
    // be read only after it.
    void refresh() {
        Util::checkKyabaData();
        pump();
    }
    std::vector<std::vector<std::string>> ranking() {
        return rows("SELECT kyaba_no,level,ranking,money,date FROM yesterday_kyaba_ranking");
    }
    std::vector<std::vector<std::string>> gifts() { return rows("SELECT kyaba_no,level,date FROM yesterday_kyaba"); }
};

TEST_F(KyabaYesterdayTest, CurrentDataSendsNothing) {
    // The arguments are level, hostess, money, date and ranking, which is not the column order
    // that ranking() reads. The date is yesterday's, and that is what makes the data current.
    Util::setKyabaYesterdayNo1(2, 14, 52000, 20150301, 1);
    Util::setKyabaYesterdayMitsugiInfo(20150301, 1, 3);
    refresh();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(ranking().size(), 1u);
    EXPECT_EQ(gifts().size(), 1u);
}

TEST_F(KyabaYesterdayTest, OldOrMissingDataIsDeletedAndFetchedAgain) {
    // The first round starts with empty tables, the second with rows dated 20150228, one day too
    // old. Both must lead to the same two requests.
    for (bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty" : "old");
        server.clearRequests();
        if (!empty) {
            Util::setKyabaYesterdayNo1(2, 9, 100, 20150228, 1);
            Util::setKyabaYesterdayMitsugiInfo(20150228, 1, 9);
        }
        serve("-999", "-999");   // nothing comes back: the tables stay empty
        refresh();
        EXPECT_TRUE(ranking().empty());
        EXPECT_TRUE(gifts().empty());
        ASSERT_EQ(server.requestCount(), 2u);
        auto requests = server.requests();
        // The No.1 query goes out first and with an empty body, because its result is the same for
        // everyone. The gift query follows and names the player.
        EXPECT_EQ(requests[0].path, kNo1Path);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].body, "");
        EXPECT_EQ(requests[1].path, kInfoPath);
        EXPECT_EQ(requests[1].body, "uno=7");
    }
    EXPECT_TRUE(eng::HttpClient::getInstance()->isCookieEnabled());
    EXPECT_TRUE(logs.contains("check kyagaNo1 Data from server"));
    EXPECT_TRUE(logs.contains("check kyaga Mitsugi Data from server"));
}

TEST_F(KyabaYesterdayTest, GoodRepliesFillBothTables) {
    serve(kGoodNo1, kGoodInfo);
    refresh();
    // The reply holds no ranking. The 1 in the third column is added when the row is stored.
    EXPECT_EQ(ranking(), (std::vector<std::vector<std::string>>{{"14", "2", "1", "52000", "20150301"}}));
    EXPECT_EQ(Util::getKyabaYesterdayNo1(2), 14);
    EXPECT_EQ(Util::getKyabaYesterdayNo1(3), 0);
    EXPECT_EQ(Util::getDateKyabaYesterdayNo1(), 20150301);
    EXPECT_EQ(Util::getKyabaYesterdayMitsugiInfo(), (std::vector<int>{3, 14}));
    EXPECT_TRUE(logs.contains("http request completed"));
    EXPECT_TRUE(logs.contains("tag     :get yesterday no1"));
    EXPECT_TRUE(logs.contains(std::string("url     :") + server.url(kNo1Path)));
    EXPECT_TRUE(logs.contains(std::string("ret message => >>") + kGoodNo1 + "<<"));

    // Now current: the next call sends nothing.
    server.clearRequests();
    refresh();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(KyabaYesterdayTest, NumbersAreReadLikeTheServerWritesThem) {
    // Numbers are read from the start of the text: a leading blank and a sign are accepted and
    // trailing letters are dropped, so "14th" gives 14 and "+2" gives 2. Text without leading
    // digits, such as "lots", is refused. An empty list is a valid reply with nothing to store.
    serve(R"({"date":" 20150301","no1_data":[{"level":"+2","girl_no":"14th","money":"-5"}]})",
          R"({"date":"20150301x","yesterday_info":[]})");
    refresh();
    EXPECT_EQ(ranking(), (std::vector<std::vector<std::string>>{{"14", "2", "1", "-5", "20150301"}}));
    EXPECT_TRUE(gifts().empty());
}

TEST_F(KyabaYesterdayTest, MaintenanceFailureAndNonJsonStoreNothing) {
    struct Case {
        const char* reply;
        int status;
        const char* log;
    };
    // The second case carries a perfectly good body with status 500, so the status has to be
    // judged before the content.
    const Case cases[] = {
        {"-999", 200, "send kyaba score ret=> server maintenance"},
        {kGoodNo1, 500, "send kyaba score ret=> server error"},
        {"<html>busy</html>", 200, "parse error!!"},
        {"", 200, "parse error!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // The log is emptied for each case so that the count of 2 below means one line from each
        // of the two handlers.
        logs.clear();
        server.post(kNo1Path, c.reply, c.status);
        server.post(kInfoPath, c.reply, c.status);
        refresh();
        EXPECT_TRUE(ranking().empty());
        EXPECT_TRUE(gifts().empty());
        EXPECT_EQ(logs.count(c.log), 2u);
    }
}

TEST_F(KyabaYesterdayTest, RepliesWithMissingOrMistypedMembersStoreNothing) {
    // One bad member rejects the whole reply. The last entry shows it best: its first list element
    // is good and only the second is not an object, yet no row may remain. The money value
    // 99999999999 is made of digits but does not fit an int.
    const char* no1Replies[] = {
        R"([])",
        R"("20150301")",
        R"({"no1_data":[{"level":"2","girl_no":"14","money":"52000"}]})",
        R"({"date":20150301,"no1_data":[{"level":"2","girl_no":"14","money":"52000"}]})",
        R"({"date":"yesterday","no1_data":[{"level":"2","girl_no":"14","money":"52000"}]})",
        R"({"date":"20150301","no1_data":{"level":"2","girl_no":"14","money":"52000"}})",
        R"({"date":"20150301","no1_data":[{"level":"2","girl_no":"14"}]})",
        R"({"date":"20150301","no1_data":[{"level":"2","girl_no":14,"money":"52000"}]})",
        R"({"date":"20150301","no1_data":[{"level":"2","girl_no":"14","money":"lots"}]})",
        R"({"date":"20150301","no1_data":[{"level":"2","girl_no":"14","money":"99999999999"}]})",
        R"({"date":"20150301","no1_data":[{"level":"1","girl_no":"3","money":"1"},"bad"]})",
    };
    for (const char* reply : no1Replies) {
        SCOPED_TRACE(reply);
        server.post(kNo1Path, reply);
        // The gift reply is spoiled too, by a hostess number without digits, so both tables have
        // to stay empty in every round.
        server.post(kInfoPath, R"({"date":"20150301","yesterday_info":[{"level":"1","girl_no":"x"}]})");
        refresh();
        EXPECT_TRUE(ranking().empty());
        EXPECT_TRUE(gifts().empty());
    }
    EXPECT_TRUE(logs.contains("ignored"));
}

TEST_F(KyabaYesterdayTest, AReplyWithoutTheListStoresNothingAndRefreshesNextTime) {
    serve(R"({"date":"20150301"})", R"({"date":"20150301"})");
    refresh();
    EXPECT_TRUE(ranking().empty());
    EXPECT_EQ(server.requestCount(), 2u);
    // Nothing was stored, so the data still counts as missing and the next call asks again. The
    // server's count runs on from 2 to 4.
    refresh();
    EXPECT_EQ(server.requestCount(), 4u);
}

TEST_F(KyabaYesterdayTest, ASecondRefreshDoesNotStartWhileRepliesAreDue) {
    serve(kGoodNo1, kGoodInfo);
    Util::checkKyabaData();
    // The count stands for requests started and not yet answered, one for each query. While it is
    // above 0, further calls only log and send nothing.
    EXPECT_EQ(Util::getKyabaRepliesDue(), 2);
    Util::checkKyabaData();
    Util::checkKyabaData();
    EXPECT_TRUE(logs.contains("yesterday kyaba data refresh still running"));
    pump();
    EXPECT_EQ(Util::getKyabaRepliesDue(), 0);
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(ranking().size(), 1u);
    EXPECT_EQ(Util::getKyabaYesterdayMitsugiInfo(), (std::vector<int>{3, 14}));
}

TEST_F(KyabaYesterdayTest, FailedRepliesEndTheRefreshToo) {
    server.post(kNo1Path, "", 503);
    server.post(kInfoPath, "", 503);
    refresh();
    // A failed reply has to lower the count as well. If it stayed at 2, the guard would hold back
    // the next refresh and the server would never see requests three and four.
    EXPECT_EQ(Util::getKyabaRepliesDue(), 0);
    refresh();
    EXPECT_EQ(server.requestCount(), 4u);
}

TEST_F(KyabaYesterdayTest, RepliesDroppedWithTheClientDoNotBlockTheNextRefresh) {
    serve(kGoodNo1, kGoodInfo);
    Util::checkKyabaData();
    ASSERT_EQ(Util::getKyabaRepliesDue(), 2);
    // No handler runs for these two requests, so the count can only come back through the
    // destruction of their callbacks. Without that, no refresh could start again.
    eng::HttpClient::destroyInstance();   // both replies are dropped, whether performed or not
    eng::mainthread::runPending();
    EXPECT_EQ(Util::getKyabaRepliesDue(), 0);
    EXPECT_NE(Util::getKyabaYesterdayNo1(2), 14);   // nothing of the dropped replies was stored

    // A request that was in flight when the client went may still reach the server afterwards, so the
    // server's count cannot tell the two refreshes apart; what the second one stored can.
    server.clearRequests();
    refresh();
    EXPECT_GE(requestsTo("/api/kyaba_getYesterdayNo1.php"), 1u);
    EXPECT_GE(requestsTo("/api/kyaba_getYesterdayInfo.php"), 1u);
    EXPECT_EQ(Util::getKyabaYesterdayNo1(2), 14);
    EXPECT_EQ(Util::getKyabaRepliesDue(), 0);
}

TEST_F(KyabaYesterdayTest, HandlersCalledDirectlyDoNotDisturbTheGuard) {
    serve(kGoodNo1, kGoodInfo);
    Util::checkKyabaData();
    // The count belongs to the callbacks wrapped around the two requests, not to the handlers
    // themselves. Calling the handlers by hand therefore leaves it at 2, and only the real replies
    // bring it to 0.
    Util::onYesterdayNo1Response(nullptr, nullptr);
    Util::onYesterdayGiftInfoResponse(nullptr, nullptr);
    EXPECT_EQ(Util::getKyabaRepliesDue(), 2);
    pump();
    EXPECT_EQ(Util::getKyabaRepliesDue(), 0);
}

TEST_F(KyabaYesterdayTest, RepliesWithoutAResponseAreIgnored) {
    Util::onYesterdayNo1Response(nullptr, nullptr);
    Util::onYesterdayGiftInfoResponse(nullptr, nullptr);
    EXPECT_TRUE(ranking().empty());
    // A null response is turned away before the first line of the usual reply log is written.
    EXPECT_FALSE(logs.contains("http request completed"));
}

TEST_F(KyabaYesterdayTest, TableAccessors) {
    Util::setKyabaYesterdayNo1(1, 5, 100, 20150301, 1);
    // Level 1 now has two rows, and the getter must pick hostess 5 because only her row has
    // ranking 1.
    Util::setKyabaYesterdayNo1(1, 6, 200, 20150301, 2);   // not a No.1
    // Hostess number 0 is kept and returned like any other, so an absent gift shows as an empty
    // list, not as a 0 in it.
    Util::setKyabaYesterdayMitsugiInfo(20150301, 1, 0);
    Util::setKyabaYesterdayMitsugiInfo(20150301, 1, 5);
    EXPECT_EQ(Util::getKyabaYesterdayNo1(1), 5);
    EXPECT_EQ(Util::getKyabaYesterdayMitsugiInfo(), (std::vector<int>{0, 5}));
    Util::removeKyabaYesterdayNo1();
    Util::removeKyabaYesterdatMitsugiInfo();
    // An empty table reports date 0, which can never equal yesterday and so leads to a refresh.
    EXPECT_EQ(Util::getDateKyabaYesterdayNo1(), 0);
    EXPECT_TRUE(Util::getKyabaYesterdayMitsugiInfo().empty());
}

// The refresh's guard counts its own requests: a handler (and so its request) held by the client after
// the reply does not keep the refresh "running", and one dropped uncalled gives its count back too.
TEST(RequestsInFlight, CountsUntilTheFirstCallOrUntilTheLastCopyGoesUncalled) {
    util_internal::RequestsInFlight inFlight;
    int calls = 0;
    // follow counts the request at the moment it wraps the callback, before anything is called.
    eng::HttpResponseCallback answered = inFlight.follow([&](eng::HttpClient*, eng::HttpResponse*) { ++calls; });
    // An empty callback is accepted and counted as well. It can then be given back only by being
    // destroyed.
    eng::HttpResponseCallback dropped = inFlight.follow(nullptr);
    EXPECT_EQ(inFlight.count(), 2);

    // The copy shares one count with the original, so whichever is called first gives it back for
    // both.
    eng::HttpResponseCallback heldLonger = answered;   // a copy kept after the reply
    answered(nullptr, nullptr);
    EXPECT_EQ(calls, 1);
    // The count drops with the call itself, although heldLonger still keeps the callback alive.
    EXPECT_EQ(inFlight.count(), 1);
    heldLonger(nullptr, nullptr);   // called again: runs, gives nothing back twice
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(inFlight.count(), 1);

    { eng::HttpResponseCallback last = std::move(dropped); }   // its last copy goes uncalled
    EXPECT_EQ(inFlight.count(), 0);
    // Letting go of the copies of a callback that was already called must not lower the count
    // again, or it would fall below 0.
    answered = nullptr;
    heldLonger = nullptr;
    EXPECT_EQ(inFlight.count(), 0);
}

} // namespace

namespace {

// A reply that nests deep: opened arrays the parse must not follow down the stack.
std::string deepList(const std::string& head, size_t depth, bool closed) {
    // With depth 2 the closed form is the head followed by [[]]}, where the brace ends the object
    // that the head opened. The open form stops after the brackets and is not valid JSON.
    std::string body = head + std::string(depth, '[');
    if (closed) body += std::string(depth, ']') + "}";
    return body;
}

TEST_F(KyabaYesterdayTest, DeepOrHugeRepliesAreRefusedBeforeTheyAreFollowed) {
    struct Case {
        const char* name;
        std::string reply;
        const char* log;
    };
    // Each case trips a different limit. The first has over 4 million brackets and fails on size.
    // The second comes to about 60,000 bytes, 30,000 brackets each way plus the head, which is
    // under 65536, so only the nesting check can stop it.
    const Case cases[] = {
        {"4 M opened lists", deepList(R"({"date":"20261226","no1_data":)", 4 * 1024 * 1024, false), "more than 65536"},
        {"nested deep within the size", deepList(R"({"date":"20150301","no1_data":)", 30000, true), "nested deeper than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        // Both queries get the same text, so each refusal must be logged twice. The member names
        // do not matter, since the reply is refused before they are read.
        serve(c.reply, c.reply);
        refresh();
        EXPECT_TRUE(ranking().empty());
        EXPECT_TRUE(gifts().empty());
        EXPECT_EQ(logs.count(std::string("yesterday data reply refused: ")), 2u);
        EXPECT_EQ(logs.count(c.log), 2u);
        EXPECT_EQ(logs.count("parse error!!"), 2u);
        // The reply is logged, cut short.
        for (const std::string& line : logs.lines()) EXPECT_LT(line.size(), 1024u);
    }
    // The same shape at a usual depth is stored.
    serve(kGoodNo1, kGoodInfo);
    // This also shows that refused replies end their refresh: if the count were still held, no new
    // request would go out and the table would stay empty.
    refresh();
    EXPECT_EQ(ranking().size(), 1u);
}

} // namespace
