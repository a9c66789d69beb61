/*
 * Checks the game server through its HTTP routes, its operator commands and its parsers. The route
 * tests start a server on the fixture's database file, send raw form bodies and compare the reply
 * with what the store then holds. Operator commands work on that same file, before the server
 * starts or while it runs, so the file is the state they share. The remaining tests call the
 * command line, form and number parsers directly, or start servers of their own to see a start
 * fail.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "Log.h"
#include "ServerCli.h"
#include "ServerTestSupport.h"

using gameserver::CommandLine;
using gameserver::ServerOptions;
using server_test::HttpResult;
using server_test::kPromoKey;
using server_test::ServerFixture;

namespace {

// Adds operator commands to the server fixture. A command that cannot be parsed is recorded as a
// failure and is not run; the false result lets the caller's ASSERT_TRUE end the test there.
class GameServerTest : public ServerFixture {
protected:
    // Runs an operator command line against the fixture's file; true on exit code 0.
    bool operatorCommand(std::vector<std::string> args) {
        // The fixture's file goes in front, so callers pass just the command and its values.
        args.insert(args.begin(), {"--db", dbPath()});
        CommandLine command;
        std::string error;
        if (!gameserver::parseCommandLine(args, "", &command, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        std::ostringstream out, err;
        int code = gameserver::runOperatorCommand(command, out, err);
        EXPECT_EQ(code, 0) << err.str();
        return code == 0;
    }
};

TEST_F(GameServerTest, UserNumbersAreDistinctAndSurviveARestart) {
    ASSERT_TRUE(startServer());
    HttpResult a = post("/api/create_user.php", "uuid=install-a&name=阿明&o=Android");
    HttpResult b = post("/api/create_user.php", "uuid=install-b&name=Bee&o=Android");
    ASSERT_EQ(a.status, 200);
    ASSERT_EQ(b.status, 200);
    // std::stoi throws on a body without a number, for example an error text, which fails the test
    // as well. It also accepts trailing text, so "12abc" would read as 12; the comparison with
    // std::to_string below rules that out.
    int ua = std::stoi(a.body), ub = std::stoi(b.body);
    EXPECT_GT(ua, 0);
    EXPECT_GT(ub, 0);
    EXPECT_NE(ua, ub);
    EXPECT_EQ(a.body, std::to_string(ua));   // the bare number, as the game reads it

    // The same install registering again (a retry after a lost reply) keeps its number.
    EXPECT_EQ(post("/api/create_user.php", "uuid=install-a&name=阿明2&o=Android").body, a.body);

    ASSERT_TRUE(startServer());   // a new process on the same file
    HttpResult c = post("/api/create_user.php", "uuid=install-c&name=Cee&o=Android");
    ASSERT_EQ(c.status, 200);
    int uc = std::stoi(c.body);
    EXPECT_NE(uc, ua);
    EXPECT_NE(uc, ub);
    EXPECT_EQ(post("/api/create_user.php", "uuid=install-b&name=Bee&o=Android").body, b.body);
    // Registering install-a again kept its number but replaced the name, and that survived the
    // restart.
    EXPECT_EQ(server->store().userName(ua), "阿明2");
    // Five registrations came from three installs, so the repeated ones added no player.
    EXPECT_EQ(server->store().userCount(), 3);
}

// An unknown player is refused in the body, with "0" under status 200, not by an HTTP error. A
// caller therefore has to read the body to know whether the renaming worked.
TEST_F(GameServerTest, RenameNeedsAKnownPlayer) {
    ASSERT_TRUE(startServer());
    std::string uno = post("/api/create_user.php", "uuid=u1&name=Old&o=Android").body;
    EXPECT_EQ(post("/api/change_user.php", "uu=" + uno + "&name=New").body, "1");
    EXPECT_EQ(server->store().userName(std::stoi(uno)), "New");
    HttpResult unknown = post("/api/change_user.php", "uu=987654&name=Nobody");
    EXPECT_EQ(unknown.status, 200);
    EXPECT_EQ(unknown.body, "0");
}

TEST_F(GameServerTest, NamesThatAreNoPlainTextAreRefusedAtRegistrationAndRenaming) {
    ASSERT_TRUE(startServer());
    const std::string uno = post("/api/create_user.php", "uuid=u1&name=Old&o=Android").body;
    // These escapes are well formed, so the refusal must come from the decoded bytes. An overlong
    // form spends more bytes than its character needs: %C0%AF is a two-byte spelling of the slash.
    // A surrogate such as %ED%A0%80, U+D800, is not a character by itself.
    const char* const names[] = {
        "%1B%5B31mred",   // an escape sequence
        "a%07b",          // a bell
        "a%0Ab",          // a line break
        "a%C2%85b",       // a C1 control
        "a%FFb",          // not UTF-8
        "a%C0%AFb",       // an overlong form
        "a%ED%A0%80b",    // a surrogate
    };
    // Both routes that take a name must refuse it, so that renaming is no way around the check at
    // registration.
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(post("/api/create_user.php", std::string("uuid=u2&name=") + name + "&o=Android").status, 400);
        EXPECT_EQ(post("/api/change_user.php", "uu=" + uno + "&name=" + name).status, 400);
    }
    // The same rule holds for the uuid and the o field: an escape character in the first and a
    // zero byte in the second are refused.
    EXPECT_EQ(post("/api/create_user.php", "uuid=u%1B3&name=a&o=Android").status, 400);
    EXPECT_EQ(post("/api/create_user.php", "uuid=u3&name=a&o=An%00droid").status, 400);
    // Just u1 is stored, under its old name, so a refused request leaves nothing behind.
    EXPECT_EQ(server->store().userCount(), 1);
    EXPECT_EQ(server->store().userName(std::stoi(uno)), "Old");
}

TEST_F(GameServerTest, BodiesArePercentDecodedAndPlusStaysLiteral) {
    ASSERT_TRUE(startServer());
    // "名" escaped, a literal plus and an escaped equals sign; an equals sign after the first is literal.
    std::string uno = post("/api/create_user.php", "uuid=u%2D1&name=%E5%90%8D+x%3D=y&o=Android").body;
    ASSERT_GT(std::stoi(uno), 0);
    // The value starts after the first equals sign: "+x" stays as it is, %3D becomes "=", and the
    // literal "=y" follows, which gives "+x==y".
    EXPECT_EQ(server->store().userName(std::stoi(uno)), "名+x==y");
    // The app-list query starts with "&": the empty piece is no field.
    EXPECT_EQ(post("/getlist.php", std::string("&k=") + kPromoKey).body, "[]");
}

TEST_F(GameServerTest, MalformedBodiesAreRefusedAndTheServerGoesOn) {
    ASSERT_TRUE(startServer());
    struct Case {
        const char* path;
        const char* body;
    };
    // One table covers several routes because they share the same answer for a bad body: status
    // 400 and a text that begins with "bad request". Numbers must be whole, so "12x" and " 12" are
    // refused instead of being read as 12.
    const Case cases[] = {
        {"/api/create_user.php", "name=a&o=Android"},                  // no uuid
        {"/api/create_user.php", "uuid=&name=a&o=Android"},            // empty uuid
        {"/api/create_user.php", "uuid=x&o=Android"},                  // no name
        {"/api/create_user.php", "uuid=x&name=a&uuid=y"},              // a field twice
        {"/api/change_user.php", "uu=abc&name=a"},                     // not a number
        {"/api/change_user.php", "uu=12x&name=a"},
        {"/api/change_user.php", "uu= 12&name=a"},
        {"/api/change_user.php", "uu=12"},                             // no name
        {"/api/getowabi.php", ""},
        {"/api/getowabi.php", "uno="},
        {"/api/getowabi.php", "uno=99999999999"},                     // beyond an int
        {"/api/getowabi.php", "uno=%zz"},                              // bad escape
        {"/api/getowabi.php", "uno=1%"},
        {"/api/getowabi.php", "uno"},                                  // no "="
        {"/api/getowabi.php", "=5"},                                   // no name
        {"/api/getowabi.php", "uno=1%00"},                             // a zero byte
        {"/api/retowabi.php", "uno=1"},                                // no ono
        {"/api/retowabi.php", "uno=1&ono=-"},
        {"/api/kyaba_getYesterdayInfo.php", "uid=3"},
        {"/api/kyaba_getYesterdayNo1.php", "&&x"},
        {"/getlist.php", "&q=1"},                                      // no key
    };
    for (const Case& c : cases) {
        HttpResult r = post(c.path, c.body);
        EXPECT_EQ(r.status, 400) << c.path << " " << c.body;
        EXPECT_EQ(r.body.rfind("bad request", 0), 0u) << c.path << " " << c.body << " -> " << r.body;
    }
    // The registration bodies above carried usable pieces, but none of them left a player.
    EXPECT_EQ(server->store().userCount(), 0);
    // A valid request after the bad ones shows that the server still answers.
    EXPECT_EQ(get("/api/gettime.php").status, 200);
}

TEST_F(GameServerTest, UnknownPathsAndWrongMethods) {
    ASSERT_TRUE(startServer());
    // A path the server does not know gives 404; a known path with the wrong method gives 405.
    EXPECT_EQ(post("/api/nothing.php", "").status, 404);
    EXPECT_EQ(post("/api/gettime.php", "").status, 405);
    EXPECT_EQ(get("/api/create_user.php").status, 405);
    EXPECT_EQ(get("/api/gettime.php.bak").status, 404);   // paths match exactly
}

TEST_F(GameServerTest, TimeIsTheServersUtcTime) {
    setClock(1425211200 + 59, "Asia/Taipei");   // 2015-03-01 12:00:59 UTC, 20:00:59 in Taipei
    ASSERT_TRUE(startServer());
    HttpResult r = get("/api/gettime.php");
    EXPECT_EQ(r.status, 200);
    // The answer is 12:00:59 and not 20:00:59, so the zone set above plays no part in it.
    EXPECT_EQ(r.body, "2015-03-01 12:00:59");
}

// Follows two gifts through their life: added by an operator, listed for the players they are
// meant for, acknowledged by one player, then gone for that player alone.
TEST_F(GameServerTest, ApologyGiftsUntilAcknowledged) {
    ASSERT_TRUE(startServer());
    int me = std::stoi(post("/api/create_user.php", "uuid=me&name=Me&o=Android").body);
    int other = std::stoi(post("/api/create_user.php", "uuid=other&name=Other&o=Android").body);
    EXPECT_EQ(post("/api/getowabi.php", "uno=" + std::to_string(me)).body, "[]");

    // Without --uno the gift is for both players. Its message holds a line break and quotes, so
    // the replies below also show how JSON text is escaped.
    ASSERT_TRUE(operatorCommand({"--add-owabi", "維護補償", "感謝您的耐心\n\"等待\"", "5"}));
    // Added while the server runs; the next query already finds it, without a restart.
    ASSERT_TRUE(operatorCommand({"--add-owabi", "Only other", "x", "30", "--uno", std::to_string(other)}));

    HttpResult mine = post("/api/getowabi.php", "uno=" + std::to_string(me));
    EXPECT_EQ(mine.status, 200);
    // The numbers are sent as JSON strings, "5" and not 5, and the whole body is compared, so a
    // change of field order or type fails here.
    EXPECT_EQ(mine.body, "[{\"owabi_no\":\"1\",\"title\":\"維護補償\",\"message\":\"感謝您的耐心\\n\\\"等待\\\"\","
                         "\"addpoint\":\"5\"}]");
    EXPECT_EQ(post("/api/getowabi.php", "uno=" + std::to_string(other)).body,
              "[{\"owabi_no\":\"1\",\"title\":\"維護補償\",\"message\":\"感謝您的耐心\\n\\\"等待\\\"\","
              "\"addpoint\":\"5\"},{\"owabi_no\":\"2\",\"title\":\"Only other\",\"message\":\"x\","
              "\"addpoint\":\"30\"}]");

    EXPECT_EQ(post("/api/retowabi.php", "uno=" + std::to_string(me) + "&ono=1").body, "1");
    EXPECT_EQ(post("/api/retowabi.php", "uno=" + std::to_string(me) + "&ono=1").body, "1");   // again: no harm
    EXPECT_EQ(post("/api/getowabi.php", "uno=" + std::to_string(me)).body, "[]");
    // Another player's gift cannot be acknowledged by me, and mine did not go for the other.
    EXPECT_EQ(post("/api/retowabi.php", "uno=" + std::to_string(me) + "&ono=2").body, "0");
    // A number that belongs to no gift gets the same "0" as a gift meant for someone else.
    EXPECT_EQ(post("/api/retowabi.php", "uno=" + std::to_string(me) + "&ono=77").body, "0");
    // The acknowledgement is kept per player: gift 1 is gone for me but still listed for the other
    // one.
    EXPECT_NE(post("/api/getowabi.php", "uno=" + std::to_string(other)).body.find("\"owabi_no\":\"1\""),
              std::string::npos);
}

TEST_F(GameServerTest, YesterdaysCabaretResultsForTheLocalYesterday) {
    // 2015-03-02 01:30 UTC: 09:30 on the 2nd in Taipei, 17:30 on the 1st in Los Angeles.
    struct Case {
        const char* zone;
        const char* yesterday;
    };
    // One instant has two different yesterdays: 2 March in Taipei gives 1 March, and 1 March in
    // Los Angeles gives 28 February, as 2015 is no leap year.
    const Case cases[] = {{"Asia/Taipei", "20150301"}, {"America/Los_Angeles", "20150228"}};
    // Club 2 is added before club 1, yet the reply lists level 1 first, so the order comes from
    // the level and not from the adding.
    ASSERT_TRUE(operatorCommand({"--add-no1", "2", "14", "52000", "--date", "20150301"}));
    ASSERT_TRUE(operatorCommand({"--add-no1", "1", "3", "9000", "--date", "20150301"}));
    ASSERT_TRUE(operatorCommand({"--add-no1", "1", "4", "12000", "--date", "20150301"}));   // replaces club 1
    ASSERT_TRUE(operatorCommand({"--add-no1", "3", "20", "100", "--date", "20150228"}));
    ASSERT_TRUE(operatorCommand({"--add-yesterday-info", "7", "2", "14", "--date", "20150301"}));
    ASSERT_TRUE(operatorCommand({"--add-yesterday-info", "7", "1", "3", "--date", "20150301"}));
    // A row for player 8 on the same date; the query for player 7 must not return it.
    ASSERT_TRUE(operatorCommand({"--add-yesterday-info", "8", "1", "4", "--date", "20150301"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        setClock(1425259800, c.zone);
        // The server is started again for each zone, after the clock is set, on the file that the
        // commands above filled.
        ASSERT_TRUE(startServer());
        std::string date = c.yesterday;
        std::string no1 = post("/api/kyaba_getYesterdayNo1.php", "").body;
        std::string info = post("/api/kyaba_getYesterdayInfo.php", "uno=7").body;
        if (date == "20150301") {
            EXPECT_EQ(no1, "{\"date\":\"20150301\",\"no1_data\":[{\"level\":\"1\",\"girl_no\":\"4\",\"money\":"
                           "\"12000\"},{\"level\":\"2\",\"girl_no\":\"14\",\"money\":\"52000\"}]}");
            EXPECT_EQ(info, "{\"date\":\"20150301\",\"yesterday_info\":[{\"level\":\"1\",\"girl_no\":\"3\"},"
                            "{\"level\":\"2\",\"girl_no\":\"14\"}]}");
        } else {
            EXPECT_EQ(no1, "{\"date\":\"20150228\",\"no1_data\":[{\"level\":\"3\",\"girl_no\":\"20\",\"money\":"
                           "\"100\"}]}");
            // A date without rows still answers with the object, its date and an empty list, not
            // with a bare "[]".
            EXPECT_EQ(info, "{\"date\":\"20150228\",\"yesterday_info\":[]}");
        }
    }
}

// A wrong key and an empty key both get "-1", and the configured key must not appear in the log.
TEST_F(GameServerTest, AppListNeedsTheAccessKey) {
    ASSERT_TRUE(operatorCommand({"--add-promo-app", "A1", "appone", "com.example.one", "111"}));
    ASSERT_TRUE(operatorCommand({"--add-promo-app", "B2", "apptwo", "com.example.two", "222"}));
    // Capturing begins before the start, so the lines logged while starting are checked too.
    eng::LogCapture logs;
    ASSERT_TRUE(startServer());
    EXPECT_EQ(post("/getlist.php", std::string("&k=") + kPromoKey).body,
              "[{\"appId\":\"A1\",\"urlscheme\":\"appone\",\"packagename\":\"com.example.one\",\"storeId\":\"111\"},"
              "{\"appId\":\"B2\",\"urlscheme\":\"apptwo\",\"packagename\":\"com.example.two\",\"storeId\":\"222\"}]");
    EXPECT_EQ(post("/getlist.php", "&k=20151231zzx").body, "-1");
    EXPECT_EQ(post("/getlist.php", "&k=").body, "-1");
    for (const std::string& line : logs.lines()) EXPECT_EQ(line.find(kPromoKey), std::string::npos) << line;

    // A server without a key refuses every query.
    ServerOptions options;
    options.promoKey.clear();
    // Replaces the fixture's server with one that is not started; handle is called directly, so no
    // port is needed. The empty key in the query must not count as equal to the cleared one.
    server = std::make_unique<gameserver::GameServer>(options);
    EXPECT_EQ(server->handle(gameserver::Method::Post, "/getlist.php", "&k=").body, "-1");
}

TEST_F(GameServerTest, MaintenanceFromTheStartOrSwitchedByAnOperator) {
    struct Case {
        bool post;
        const char* path;
        const char* body;
        // Whether the route answers "-999" during maintenance. The routes marked false keep their
        // normal answer.
        bool answersMaintenance;
    };
    const Case cases[] = {
        {true, "/api/create_user.php", "uuid=m&name=M&o=Android", true},
        {true, "/api/change_user.php", "uu=1&name=M", true},
        {true, "/api/getowabi.php", "uno=1", true},
        {true, "/api/kyaba_getYesterdayNo1.php", "", true},
        {true, "/api/kyaba_getYesterdayInfo.php", "uno=1", true},
        {true, "/api/retowabi.php", "uno=1&ono=1", false},   // an acknowledgement is always taken
        {false, "/api/gettime.php", "", false},
        {true, "/getlist.php", "&k=20151231zzq", false},
    };
    // Sends each request and compares the reply with the expected state. Status 200 is required in
    // both states, so maintenance shows in the body alone. The registration can be repeated
    // because it uses the same uuid each time.
    auto check = [&](bool maintenance) {
        for (const Case& c : cases) {
            HttpResult r = c.post ? post(c.path, c.body) : get(c.path);
            EXPECT_EQ(r.status, 200) << c.path;
            if (maintenance && c.answersMaintenance)
                EXPECT_EQ(r.body, "-999") << c.path;
            else
                EXPECT_NE(r.body, "-999") << c.path;
        }
    };
    ServerOptions options;
    options.maintenance = true;
    ASSERT_TRUE(startServer(options));
    {
        SCOPED_TRACE("--maintenance");
        check(true);
    }
    // Registration was among the requests just sent, so maintenance kept it from storing a player.
    EXPECT_EQ(server->store().userCount(), 0);

    // Started without the option, the server is back to normal on the same file: the option holds
    // for one start and is not written into the database.
    ASSERT_TRUE(startServer());
    {
        SCOPED_TRACE("normal");
        check(false);
    }
    // Unlike the option, this command goes through the database file, and the running server must
    // notice it at the next request.
    ASSERT_TRUE(operatorCommand({"--set-maintenance", "on"}));   // while the server runs
    {
        SCOPED_TRACE("switched on");
        check(true);
    }
    ASSERT_TRUE(operatorCommand({"--set-maintenance", "off"}));
    {
        SCOPED_TRACE("switched off");
        check(false);
    }
}

// Shows what parsing fills in for serving, for an operator command and for help. The second
// argument is the promo key used when the command line gives none.
TEST(GameServerCommandLine, ServeAndOperatorCommands) {
    CommandLine c;
    std::string error;
    ASSERT_TRUE(gameserver::parseCommandLine({"--db", "/tmp/x.db", "--port", "0"}, "envkey", &c, &error)) << error;
    EXPECT_EQ(c.action, CommandLine::Action::Serve);
    EXPECT_EQ(c.options.port, 0);
    EXPECT_EQ(c.options.promoKey, "envkey");
    EXPECT_FALSE(c.options.maintenance);

    ASSERT_TRUE(gameserver::parseCommandLine({"--db", "d", "--promo-key", "cli", "--maintenance", "--port", "8088"},
                                             "envkey", &c, &error));
    // --promo-key wins over the key passed as the second argument.
    EXPECT_EQ(c.options.promoKey, "cli");
    EXPECT_TRUE(c.options.maintenance);
    EXPECT_EQ(c.options.port, 8088);

    ASSERT_TRUE(gameserver::parseCommandLine({"--db", "d", "--add-owabi", "T", "M", "3", "--uno", "12"}, "", &c,
                                             &error));
    EXPECT_EQ(c.action, CommandLine::Action::AddOwabi);
    // values holds just the command's own words in their order; the option --uno goes into its own
    // field.
    EXPECT_EQ(c.values, (std::vector<std::string>{"T", "M", "3"}));
    EXPECT_EQ(c.uno, 12);

    ASSERT_TRUE(gameserver::parseCommandLine({"--db", "d", "--clock-file", "/tmp/c"}, "", &c, &error)) << error;
    EXPECT_EQ(c.options.clockFile, "/tmp/c");

    // Help is the one command here that needs no --db.
    ASSERT_TRUE(gameserver::parseCommandLine({"--help"}, "", &c, &error));
    EXPECT_EQ(c.action, CommandLine::Action::Help);
}

TEST(GameServerCommandLine, BadCommandLinesAreRefused) {
    // Each line breaks one rule and must be refused with a message. A port ends at 65535, so 70000
    // is too high; the date 2015031 has seven digits and 20151301 names month 13. Options for
    // serving, such as --port, do not go with an operator command, and two commands cannot share a
    // line.
    const std::vector<std::vector<std::string>> bad = {
        {},                                                    // no --db
        {"--port", "0"},
        {"--db"},
        {"--db", "d", "--port", "70000"},
        {"--db", "d", "--port", "x"},
        {"--db", "d", "--frobnicate"},
        {"--db", "d", "--add-owabi", "T", "M"},                // too few values
        {"--db", "d", "--add-owabi", "T", "M", "0"},           // no points
        {"--db", "d", "--add-owabi", "T", "M", "5x"},
        {"--db", "d", "--add-owabi", "", "M", "5"},
        {"--db", "d", "--add-owabi", "T", "M", "5", "--uno", "0"},
        {"--db", "d", "--set-maintenance", "maybe"},
        {"--db", "d", "--add-no1", "0", "1", "1"},
        {"--db", "d", "--add-no1", "1", "1", "1", "--date", "2015031"},
        {"--db", "d", "--add-no1", "1", "1", "1", "--date", "20151301"},
        {"--db", "d", "--add-yesterday-info", "1", "x", "1"},
        {"--db", "d", "--add-promo-app", "A", "", "p", "s"},
        {"--db", "d", "--uno", "3"},                           // --uno without a gift
        {"--db", "d", "--set-maintenance", "on", "--port", "5"},
        {"--db", "d", "--set-maintenance", "on", "--clock-file", "c"},   // the clock is for serving
        {"--db", "d", "--clock-file"},
        {"--db", "d", "--set-maintenance", "on", "--add-no1", "1", "1", "1"},
    };
    for (const auto& args : bad) {
        CommandLine c;
        std::string error;
        std::string joined;
        for (const std::string& a : args) joined += a + " ";
        EXPECT_FALSE(gameserver::parseCommandLine(args, "", &c, &error)) << joined;
        EXPECT_FALSE(error.empty()) << joined;
    }
}

// Checks the form parser without a server, then the limits of parseInt. Field names are decoded
// like values, and hex digits may have either case.
TEST(GameServerForm, ParsesTheGamesBodies) {
    struct Case {
        const char* body;
        bool ok;
        // Read just when ok is true; the loop goes on to the next case after a refused body.
        std::vector<std::pair<std::string, std::string>> fields;
    };
    // Empty pieces between separators are skipped, so "a=1&&b=&" has two fields, and "b=" is a
    // field with empty text. A piece without an equals sign or without a name makes the whole body
    // invalid.
    const std::vector<Case> cases = {
        {"", true, {}},
        {"&k=abc", true, {{"k", "abc"}}},
        {"a=1&&b=&", true, {{"a", "1"}, {"b", ""}}},
        {"name=a=b+c", true, {{"name", "a=b+c"}}},
        {"n%61me=%41%42%e5%90%8d", true, {{"name", "AB名"}}},
        {"a=%4", false, {}},
        {"a=%G1", false, {}},
        {"a", false, {}},
        {"=1", false, {}},
        {"a=1&a=2", false, {}},
        {"a=%00", false, {}},
    };
    for (const Case& c : cases) {
        gameserver::Form form;
        std::string error;
        EXPECT_EQ(gameserver::Form::parse(c.body, &form, &error), c.ok) << c.body;
        if (!c.ok) continue;
        // Comparing the size catches extra fields, which the lookups below would not notice.
        EXPECT_EQ(form.size(), c.fields.size()) << c.body;
        for (const auto& f : c.fields) {
            EXPECT_TRUE(form.has(f.first)) << c.body;
            EXPECT_EQ(form.text(f.first), f.second) << c.body;
        }
    }
    int n = 0;
    // The accepted range is that of a 32-bit int, both ends included; one above the upper end is
    // refused instead of wrapping around. A lone minus, a leading plus and a trailing space are
    // refused too.
    EXPECT_TRUE(gameserver::parseInt("-2147483648", &n));
    EXPECT_EQ(n, -2147483648);
    EXPECT_TRUE(gameserver::parseInt("2147483647", &n));
    EXPECT_FALSE(gameserver::parseInt("2147483648", &n));
    EXPECT_FALSE(gameserver::parseInt("-", &n));
    EXPECT_FALSE(gameserver::parseInt("+1", &n));
    EXPECT_FALSE(gameserver::parseInt("1 ", &n));
}

TEST(GameServerStart, RefusesAPortInUseAndAMissingFolder) {
    testing_support::TempDir dir;
    ServerOptions options;
    options.dbPath = dir.file("a.db");
    gameserver::GameServer first(options);
    std::string error;
    ASSERT_TRUE(first.start(&error)) << error;
    // Takes the port that first is really listening on. The second server gets its own database
    // file, so a failure can come from the port and not from a shared file.
    options.port = first.port();
    options.dbPath = dir.file("b.db");
    gameserver::GameServer second(options);
    EXPECT_FALSE(second.start(&error));
    EXPECT_FALSE(error.empty());

    ServerOptions nowhere;
    // The parent folder does not exist, and the start must report that and not create it.
    nowhere.dbPath = dir.file("no/such/folder/c.db");
    gameserver::GameServer third(nowhere);
    EXPECT_FALSE(third.start(&error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

} // namespace
