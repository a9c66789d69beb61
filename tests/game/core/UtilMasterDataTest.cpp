// Master-data records and loaders, against small fixture databases and against the packaged data.db.
#include <algorithm>
#include <filesystem>
#include <set>

#include "GameTestSupport.h"
#include "core/HorseData.h"
#include "core/ItemData.h"
#include "core/KyabaData.h"
#include "core/KyabaGoodsData.h"
#include "core/OtoshimonoData.h"
#include "core/StoryData.h"
#include "core/TalkData.h"
#include "core/VisitorData.h"
#include "core/WorkData.h"

using game_test::execSql;
using game_test::WritablePathTest;

namespace {

// Releases every record of a list.
template <typename T>
void releaseAll(std::vector<T*>& records) {
    // One release per pointer gives back the caller's single reference. Clearing afterwards keeps
    // the list from holding pointers to records that may already be gone.
    for (T* r : records) r->release();
    records.clear();
}

// Reduces a record list to its getNo() values in list order, so a single comparison checks both
// which rows were loaded and how they were sorted.
template <typename T>
std::vector<int> numbers(const std::vector<T*>& records) {
    std::vector<int> out;
    for (const T* r : records) out.push_back(r->getNo());
    return out;
}

// Column order matters here: the inserts below name no columns, so each value lands by position.
// No table has a key or unique constraint, which lets tests add rows out of order and with number
// 0.
const char* const kFixtureSchema =
    "CREATE TABLE visitor_data(no integer, target integer, rate integer, max_level integer, min_level integer,"
    " ask text, answer text);"
    "CREATE TABLE wife_talks_data(no integer, talk text, level integer);"
    "CREATE TABLE ending_data(no integer, level integer, part integer, image_name text, message text);"
    "CREATE TABLE walk_talk_data(no integer, level integer, target integer, message text, money integer);"
    "CREATE TABLE horse_data(no integer, name text, level integer, race integer);"
    "CREATE TABLE work_data(no integer, name text, level integer, min integer, money integer);"
    "CREATE TABLE kyaba_data(no integer, name text, blood text, zensyoku text, seikaku text, comment text,"
    " w1 text, w2 text, w3 text, present text, lime text, lime_thanks text, lime_eigyo text, level integer,"
    " item_no integer, mitsugi integer, l1 integer, l2 integer, l3 integer);"
    "CREATE TABLE kyaba_goods_data(no integer, name text, level integer, price integer);"
    "CREATE TABLE kyaba_talk_data(no integer, talk text, kyabano integer);"
    "CREATE TABLE kyaba_thanks_data(no integer, unused text, talk text, kyabano integer, thanks_level integer);"
    "CREATE TABLE item_data(no integer, name text, detail text);"
    "CREATE TABLE otoshimono_data(no integer, area integer, kind integer, message text, type integer, item integer);";

// Starts each test with all master tables present but empty, so a test sees just the rows it
// inserts itself.
class MasterDataTest : public WritablePathTest {
protected:
    void SetUp() override {
        // The base set-up runs first because the schema is then written to the path that the base
        // provides.
        WritablePathTest::SetUp();
        execSql(dataPath(), kFixtureSchema);
    }
    // The text may hold several statements separated by semicolons; the tests below use this to
    // insert a whole fixture in one call.
    void data(const std::string& sql) { execSql(dataPath(), sql); }
};

// ---- Records ----------------------------------------------------------------------------------

TEST(MasterRecords, DefaultConstructedRecordsReadEmpty) {
    // Records are reference counted, so they are created with new and ended with release(), not
    // delete.
    auto* kyaba = new KyabaData();
    EXPECT_EQ(kyaba->getNo(), 0);
    EXPECT_EQ(kyaba->getName(), "");
    EXPECT_TRUE(kyaba->getWelcomes().empty());
    EXPECT_TRUE(kyaba->getTalks().empty());
    EXPECT_EQ(kyaba->getLike3rdNo(), 0);
    // A new record already counts its creator as one owner, so the single release() below balances
    // it without a retain().
    EXPECT_EQ(kyaba->getReferenceCount(), 1u);
    kyaba->release();

    auto* horse = new HorseData();
    // The records take no arguments, so these zeros must come from the members' own defaults.
    EXPECT_EQ(horse->getRate(), 0.0f);
    EXPECT_EQ(horse->getWaku(), 0);
    horse->release();

    auto* visitor = new VisitorData();
    EXPECT_EQ(visitor->getRate(), 0.0f);
    EXPECT_EQ(visitor->getAsk(), "");
    visitor->release();

    auto* drop = new OtoshimonoData();
    // The tag also starts at 0. The loader test for dropped items relies on the same default,
    // since no column supplies a tag.
    EXPECT_EQ(drop->getTag(), 0);
    EXPECT_EQ(drop->getMessage(), "");
    drop->release();
}

TEST(MasterRecords, SettersStoreUnchanged) {
    auto* kyaba = new KyabaData();
    // Three lines are stored at once, as the loader does with w1 to w3; the setter takes the whole
    // list.
    kyaba->setWelcomes({"a", "b", "c"});
    std::vector<std::string> copy = kyaba->getWelcomes();
    copy.push_back("d");   // a copy: the record keeps its own list
    EXPECT_EQ(kyaba->getWelcomes().size(), 3u);
    kyaba->setTalks({"x"});
    EXPECT_EQ(kyaba->getTalks(), std::vector<std::string>{"x"});
    // A negative amount comes back as it went in: the record applies no lower limit of its own.
    kyaba->setMitsugiMoney(-5);
    EXPECT_EQ(kyaba->getMitsugiMoney(), -5);
    kyaba->release();
}

// ---- Loaders ----------------------------------------------------------------------------------

TEST_F(MasterDataTest, VisitorFilterAndConversions) {
    // The fourth value is max_level and the fifth min_level, so "5, 3" means levels 3 to 5. The
    // integer rate 5 must come out as the float 5.0.
    data("INSERT INTO visitor_data VALUES(1, 9, 5, 5, 3, 'a/b', 'c//d');"
         "INSERT INTO visitor_data VALUES(0, 1, 7, 10, 1, 'zero', 'zero')");   // never returned
    // Both ends and the middle of the range are tried, which shows that the limits are inclusive.
    for (int level : {3, 4, 5}) {
        VisitorData* v = Util::getVisitorData(level);
        ASSERT_NE(v, nullptr) << level;
        EXPECT_EQ(v->getNo(), 1);
        EXPECT_EQ(v->getTarget(), 9);
        EXPECT_EQ(v->getRate(), 5.0f);
        EXPECT_EQ(v->getMaxLevel(), 5);   // column 3
        EXPECT_EQ(v->getMinLevel(), 3);   // column 4
        // Each slash turns into one line break, so the double slash in 'c//d' gives two breaks and
        // an empty line between the letters.
        EXPECT_EQ(v->getAsk(), "a\nb");
        EXPECT_EQ(v->getAnswer(), "c\n\nd");
        EXPECT_EQ(v->getReferenceCount(), 1u);
        v->release();
    }
    // Row 0 spans levels 1 to 10 and would match 2 and 6. The null result therefore shows that
    // number 0 is filtered out, not merely that the level is out of range.
    EXPECT_EQ(Util::getVisitorData(2), nullptr);
    EXPECT_EQ(Util::getVisitorData(6), nullptr);
}

TEST_F(MasterDataTest, VisitorNegativeRate) {
    // The rate keeps its sign on the way from integer column to float: -10 becomes -10.0 and is
    // not raised to zero. The empty ask and answer texts are valid input too.
    data("INSERT INTO visitor_data VALUES(4, 2, -10, 10, 1, '', '')");
    VisitorData* v = Util::getVisitorData(1);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getRate(), -10.0f);
    v->release();
}

TEST_F(MasterDataTest, RandomPicksReachEveryMatchingRow) {
    // All three visitors cover levels 1 to 5, so level 3 leaves three candidates; both talks share
    // level 2 and leave two.
    data("INSERT INTO visitor_data VALUES(1, 0, 1, 5, 1, '', '');"
         "INSERT INTO visitor_data VALUES(2, 0, 1, 5, 1, '', '');"
         "INSERT INTO visitor_data VALUES(3, 0, 1, 5, 1, '', '');"
         "INSERT INTO wife_talks_data VALUES(1, 'x', 2); INSERT INTO wife_talks_data VALUES(2, 'y', 2);");
    std::set<int> visitors;
    std::set<std::string> talks;
    // Fixed seeds make the outcome repeatable instead of a matter of luck. With even picks among
    // three rows, the chance of missing a given one in 60 tries would be (2/3)^60, about 3 in 100
    // billion.
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        Util::setShuffleSeedForTesting(seed);
        VisitorData* v = Util::getVisitorData(3);
        ASSERT_NE(v, nullptr);
        visitors.insert(v->getNo());
        v->release();
        talks.insert(Util::getWifeTalk(2));
    }
    // Equality of the sets checks both directions: every matching row turned up and no other
    // number did.
    EXPECT_EQ(visitors, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(talks, (std::set<std::string>{"x", "y"}));
}

TEST_F(MasterDataTest, FixedShuffleSeedRepeatsThePickAndLeavesTheGlobalEngine) {
    data("INSERT INTO visitor_data VALUES(1, 0, 1, 5, 1, '', '');"
         "INSERT INTO visitor_data VALUES(2, 0, 1, 5, 1, '', '');"
         "INSERT INTO visitor_data VALUES(3, 0, 1, 5, 1, '', '')");
    // This is a copy of the whole engine state. Comparing std::mt19937 objects compares that
    // state, so even one number drawn from the global engine during the picks would be noticed.
    std::mt19937 before = Util::randomEngine();
    Util::setShuffleSeedForTesting(42u);
    VisitorData* first = Util::getVisitorData(2);
    // The seed is set once, yet the five later picks must equal the first. Each pick therefore
    // starts again from the fixed seed instead of continuing a running sequence.
    for (int i = 0; i < 5; ++i) {
        VisitorData* again = Util::getVisitorData(2);
        EXPECT_EQ(again->getNo(), first->getNo());
        again->release();
    }
    // The first record is kept until the loop is over because each round reads its number.
    first->release();
    EXPECT_EQ(Util::randomEngine(), before);
}

TEST_F(MasterDataTest, SingleMatchingVisitorIsAlwaysReturned) {
    // Minimum and maximum are both 4, the narrowest range possible. With one candidate the shuffle
    // has nothing to choose, so repeated calls must agree without a fixed seed.
    data("INSERT INTO visitor_data VALUES(8, 0, 1, 4, 4, '', '')");
    for (int i = 0; i < 10; ++i) {
        VisitorData* v = Util::getVisitorData(4);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->getNo(), 8);
        v->release();
    }
}

TEST_F(MasterDataTest, WifeTalk) {
    data("INSERT INTO wife_talks_data VALUES(1, '今天/加油', 1);"
         "INSERT INTO wife_talks_data VALUES(0, 'never', 2)");
    EXPECT_EQ(Util::getWifeTalk(1), "今天\n加油");
    // Level 2 has just the row numbered 0, which is skipped, so it reads the same as level 3,
    // which has no row at all. Both give an empty string.
    EXPECT_EQ(Util::getWifeTalk(2), "");
    EXPECT_EQ(Util::getWifeTalk(3), "");
}

TEST_F(MasterDataTest, StoryPagesInOrder) {
    // Row 3 goes in before row 1, so the expected order 1, 3 cannot come from insertion order. Row
    // 2 belongs to another level, and row 0 matches level 5 but is left out for its number.
    data("INSERT INTO ending_data VALUES(3, 5, 2, 'a/b.png', 'x/y');"
         "INSERT INTO ending_data VALUES(1, 5, 1, 'level5_end_1.png', NULL);"
         "INSERT INTO ending_data VALUES(2, 6, 1, 'other.png', '');"
         "INSERT INTO ending_data VALUES(0, 5, 9, 'zero.png', '')");
    auto pages = Util::getStoryDataArray(5);
    EXPECT_EQ(numbers(pages), (std::vector<int>{1, 3}));
    // This has to be an ASSERT: the comparison above lets the test go on after a failure, and the
    // lines below index two elements.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]->getMessage(), "");          // NULL text reads empty
    EXPECT_EQ(pages[1]->getLevel(), 5);
    EXPECT_EQ(pages[1]->getPart(), 2);
    EXPECT_EQ(pages[1]->getImageName(), "a/b.png");  // not converted
    // The message is converted while the image name above is not, since a slash in a file name is
    // a path separator.
    EXPECT_EQ(pages[1]->getMessage(), "x\ny");
    releaseAll(pages);
    // No match gives an empty list, so callers can loop over the result without a special case.
    EXPECT_TRUE(Util::getStoryDataArray(91).empty());
}

TEST_F(MasterDataTest, WalkTalksKeepTheirSlashes) {
    // The level is 2 and the target 7. Looking up 7 finds the row, so the argument is matched
    // against the target column and not the level.
    data("INSERT INTO walk_talk_data VALUES(1, 2, 7, 'a/b', 300)");
    auto talks = Util::getTalkData(7);
    ASSERT_EQ(talks.size(), 1u);
    EXPECT_EQ(talks[0]->getLevel(), 2);
    EXPECT_EQ(talks[0]->getTargetNo(), 7);
    EXPECT_EQ(talks[0]->getMessage(), "a/b");
    EXPECT_EQ(talks[0]->getMoney(), 300);
    releaseAll(talks);
}

TEST_F(MasterDataTest, HorsesGetOddsFromTheirLevel) {
    // The race number is the last column: horses 1 and 2 run in race 1, horse 3 in race 2. The
    // table has no odds column, so the rate has to be worked out from the level.
    data("INSERT INTO horse_data VALUES(2, '閃電/王', 10, 1);"
         "INSERT INTO horse_data VALUES(1, '疾風號', 8, 1);"
         "INSERT INTO horse_data VALUES(3, '其他', 5, 2)");
    auto horses = Util::getHorseDataArray(1);
    ASSERT_EQ(numbers(horses), (std::vector<int>{1, 2}));
    // Horse 1 has level 8, which gives odds of 2.3, and horse 2 has level 10, which gives 1.3.
    // These are the values listed for getKeibaRate() further down, where higher levels pay less.
    EXPECT_EQ(horses[0]->getRate(), 2.3f);
    EXPECT_EQ(horses[1]->getRate(), 1.3f);
    EXPECT_EQ(horses[1]->getName(), "閃電/王");
    EXPECT_EQ(horses[1]->getRace(), 1);
    // No column supplies the waku, so loading leaves it at the default of 0.
    for (auto* h : horses) EXPECT_EQ(h->getWaku(), 0);
    releaseAll(horses);

    // The lookup by number is not limited to a race: horse 3 is found although it was absent from
    // the race 1 list.
    HorseData* horse = Util::getHorseData(3);
    ASSERT_NE(horse, nullptr);
    EXPECT_EQ(horse->getLevel(), 5);
    EXPECT_EQ(horse->getRate(), 7.2f);
    horse->release();
    EXPECT_EQ(Util::getHorseData(99), nullptr);
}

TEST_F(MasterDataTest, WorkColumnsAndLastRowRule) {
    // Numbers 2 and 3 share level 3, so a lookup by level has two candidates. The rows are
    // inserted as 2, 1, 3 to make the sorting of the full list visible.
    data("INSERT INTO work_data VALUES(2, '店員', 3, 30, 2000);"
         "INSERT INTO work_data VALUES(1, '傳單', 1, 10, 500);"
         "INSERT INTO work_data VALUES(3, '代工', 3, 45, 2500)");
    WorkData* work = Util::getWorkData(2);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->getName(), "店員");
    EXPECT_EQ(work->getLevel(), 3);
    EXPECT_EQ(work->getMin(), 30);      // column 3
    EXPECT_EQ(work->getMoney(), 2000);  // column 4
    work->release();

    WorkData* byLevel = Util::getWorkDataByLevel(3);
    ASSERT_NE(byLevel, nullptr);
    EXPECT_EQ(byLevel->getNo(), 3);     // the row the query returns last
    // Two rows matched, yet the returned record holds a single reference, so one release() is
    // enough as with the lookup by number.
    EXPECT_EQ(byLevel->getReferenceCount(), 1u);
    byLevel->release();
    EXPECT_EQ(Util::getWorkDataByLevel(9), nullptr);

    auto all = Util::getWorkDataArray();
    EXPECT_EQ(numbers(all), (std::vector<int>{1, 2, 3}));
    releaseAll(all);
}

TEST_F(MasterDataTest, KyabaReadsAllNineteenColumns) {
    // Nearly every text contains a slash, so the checks can tell converted columns from those kept
    // as they are. Name, zensyoku and seikaku keep the slash; the comment, welcome, present and
    // lime texts turn it into a line break.
    data("INSERT INTO kyaba_data VALUES(7, '小/雪', 'A', '護理/師', '溫/柔', 'c/1', 'w/1', 'w/2', 'w/3', 'p/c', 'l/1',"
         " 'l/t', 'l/e', 2, 101, 30000, 4, 5, 6);"
         "INSERT INTO kyaba_data VALUES(3, '美美', 'O', '', '', '', '', '', '', '', '', '', '', 2, 0, 0, 0, 0, 0);"
         "INSERT INTO kyaba_data VALUES(0, 'zero', '', '', '', '', '', '', '', '', '', '', '', 2, 0, 0, 0, 0, 0)");
    KyabaData* k = Util::getKyabaData(7);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->getName(), "小/雪");
    EXPECT_EQ(k->getBlood(), "A");
    EXPECT_EQ(k->getZensyoku(), "護理/師");
    EXPECT_EQ(k->getSeikaku(), "溫/柔");
    EXPECT_EQ(k->getComment(), "c\n1");
    // Three separate columns are gathered into one list, and w1, w2, w3 must stay in that order.
    EXPECT_EQ(k->getWelcomes(), (std::vector<std::string>{"w\n1", "w\n2", "w\n3"}));
    EXPECT_EQ(k->getPresentComment(), "p\nc");
    EXPECT_EQ(k->getLime(), "l\n1");
    EXPECT_EQ(k->getLimeThanks(), "l\nt");
    EXPECT_EQ(k->getLimeEigyo(), "l\ne");
    EXPECT_EQ(k->getLevel(), 2);
    EXPECT_EQ(k->getItemNo(), 101);
    EXPECT_EQ(k->getMitsugiMoney(), 30000);
    EXPECT_EQ(k->getLike1stNo(), 4);
    EXPECT_EQ(k->getLike2ndNo(), 5);
    EXPECT_EQ(k->getLike3rdNo(), 6);
    // Talks live in kyaba_talk_data and are not loaded with the record. They are fetched
    // separately through getKyabaTalk().
    EXPECT_TRUE(k->getTalks().empty());
    k->release();

    // All three rows have level 2. The result is sorted by number, 3 before 7, and leaves out row
    // 0.
    auto club = Util::getKyabaDataArray(2);
    EXPECT_EQ(numbers(club), (std::vector<int>{3, 7}));
    releaseAll(club);
    // Row 0 does exist in the fixture, so null means the lookup by number refuses it as well.
    EXPECT_EQ(Util::getKyabaData(0), nullptr);
}

TEST_F(MasterDataTest, KyabaGoodsTalksAndThanks) {
    // The thanks table carries an extra text in its second column. The marker 'not read' would
    // show up in the results if the loader took the text from the wrong position.
    data("INSERT INTO kyaba_goods_data VALUES(2, '香檳', 1, 10000);"
         "INSERT INTO kyaba_goods_data VALUES(1, '花束', 1, 3000);"
         "INSERT INTO kyaba_goods_data VALUES(3, '項鍊', 2, 100000);"
         "INSERT INTO kyaba_talk_data VALUES(1, 'a/b', 5); INSERT INTO kyaba_talk_data VALUES(2, 'c', 5);"
         "INSERT INTO kyaba_talk_data VALUES(3, 'other', 6);"
         "INSERT INTO kyaba_thanks_data VALUES(1, 'not read', 't/1', 5, 1);"
         "INSERT INTO kyaba_thanks_data VALUES(2, 'not read', 't2', 5, 2);"
         "INSERT INTO kyaba_thanks_data VALUES(0, 'not read', 'zero', 5, 1)");
    auto goods = Util::getKyabaGoodsDataArray(1);
    EXPECT_EQ(numbers(goods), (std::vector<int>{1, 2}));
    releaseAll(goods);
    KyabaGoodsData* g = Util::getKyabaGoodsData(3);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getName(), "項鍊");
    EXPECT_EQ(g->getLevel(), 2);
    EXPECT_EQ(g->getPrice(), 100000);
    g->release();
    EXPECT_EQ(Util::getKyabaGoodsData(4), nullptr);

    auto talks = Util::getKyabaTalk(5);
    // Sorted before comparing, so the test does not depend on the order in which the talks are
    // returned.
    std::sort(talks.begin(), talks.end());
    EXPECT_EQ(talks, (std::vector<std::string>{"a\nb", "c"}));
    // Rows 1 and 0 both belong to kyabano 5 at level 1, but row 0 is dropped, which leaves one
    // text with its slash converted.
    EXPECT_EQ(Util::getKyabaThanks(5, 1), std::vector<std::string>{"t\n1"});
    EXPECT_TRUE(Util::getKyabaThanks(5, 3).empty());
}

TEST_F(MasterDataTest, ItemListsLeaveOutHundredAndZero) {
    // Number 100 sits exactly between the two groups and must appear in neither list; 0 must not
    // appear either.
    data("INSERT INTO item_data VALUES(5, '加薪/券', 'a/b'); INSERT INTO item_data VALUES(1, '沙漏', '');"
         "INSERT INTO item_data VALUES(100, 'hundred', ''); INSERT INTO item_data VALUES(0, 'zero', '');"
         "INSERT INTO item_data VALUES(301, '戒指', ''); INSERT INTO item_data VALUES(101, '護身符', '')");
    // Pairs the kind passed to the loader with the item numbers expected back, in order.
    struct Case {
        int kind;
        std::vector<int> numbers;
    };
    // Kind 1 selects the items below 100. Each other value tried here, including 0 and -1, selects
    // those above 100, so an unknown kind falls into the second group and does not give an empty
    // list.
    const Case cases[] = {{1, {1, 5}}, {2, {101, 301}}, {0, {101, 301}}, {-1, {101, 301}}};
    for (const auto& c : cases) {
        auto items = Util::getItemDataArray(c.kind);
        EXPECT_EQ(numbers(items), c.numbers) << c.kind;
        releaseAll(items);
    }
    ItemData* item = Util::getItemData(5);
    ASSERT_NE(item, nullptr);
    // The name keeps its slash while the detail text is converted.
    EXPECT_EQ(item->getName(), "加薪/券");
    EXPECT_EQ(item->getDetail(), "a\nb");
    item->release();
    // Two different reasons for null: number 0 is in the table but refused, and number 7 is not
    // there.
    EXPECT_EQ(Util::getItemData(0), nullptr);
    EXPECT_EQ(Util::getItemData(7), nullptr);
}

TEST_F(MasterDataTest, DroppedItems) {
    // The numeric values all differ, so a loader that swapped two columns would fail at least one
    // check below.
    data("INSERT INTO otoshimono_data VALUES(1, 2, 3, 'm/n', 4, 101)");
    auto drops = Util::getOtoshimonoData(2);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0]->getArea(), 2);
    EXPECT_EQ(drops[0]->getKind(), 3);
    EXPECT_EQ(drops[0]->getMessage(), "m\nn");
    EXPECT_EQ(drops[0]->getType(), 4);
    EXPECT_EQ(drops[0]->getItem(), 101);
    // The tag has no column in the table and keeps its default after loading.
    EXPECT_EQ(drops[0]->getTag(), 0);
    releaseAll(drops);
}

// One level and the exact odds expected for it.
struct RateCase {
    int level;
    float odds;
};

TEST(UtilKeibaRate, Table) {
    // Levels 1 to 10 have their own entries. Values outside that range, here 0, 11 and -4, get
    // 50.0, the same odds as level 1.
    const RateCase cases[] = {{0, 50.0f}, {1, 50.0f}, {2, 30.0f}, {3, 20.0f}, {4, 10.0f}, {5, 7.2f}, {6, 5.7f},
                              {7, 3.5f},  {8, 2.3f},  {9, 1.5f},  {10, 1.3f}, {11, 50.0f}, {-4, 50.0f}};
    for (const auto& c : cases) EXPECT_EQ(Util::getKeibaRate(c.level), c.odds) << c.level;
}

TEST_F(WritablePathTest, MissingMasterDatabaseGivesEmptyResults) {
    // Comparing the count before and after shows whether a failed open leaves a file handle
    // behind. The plain WritablePathTest base is needed, since MasterDataTest would create the
    // file.
    int before = game_test::openDescriptorCount();
    EXPECT_EQ(Util::getVisitorData(1), nullptr);
    EXPECT_EQ(Util::getWifeTalk(1), "");
    EXPECT_TRUE(Util::getStoryDataArray(0).empty());
    EXPECT_TRUE(Util::getHorseDataArray(1).empty());
    EXPECT_EQ(Util::getKyabaData(1), nullptr);
    EXPECT_TRUE(Util::getItemDataArray(1).empty());
    EXPECT_TRUE(Util::getKyabaThanks(1, 1).empty());
    EXPECT_EQ(game_test::openDescriptorCount(), before);
    EXPECT_FALSE(std::filesystem::exists(dataPath()));   // reading does not create the file
    // A missing database is treated as a quiet case: the loaders return null, an empty string or
    // an empty list and log nothing.
    EXPECT_TRUE(logs.lines().empty());
}

TEST_F(WritablePathTest, MasterDatabaseWithoutTablesGivesEmptyResults) {
    // Here the file exists and opens, so the failure comes one step later, when the query names a
    // table that is not there.
    execSql(dataPath(), "CREATE TABLE unrelated(x integer)");
    EXPECT_EQ(Util::getWorkData(1), nullptr);
    EXPECT_TRUE(Util::getKyabaTalk(1).empty());
    EXPECT_TRUE(Util::getOtoshimonoData(1).empty());
}

// The master data that ships with the app fits the loaders' column positions.
TEST_F(WritablePathTest, PackagedMasterDataLoads) {
    // The resource folder comes from a macro joined with the file name; it must hold a data.db or
    // the next line ends the test.
    const std::string packaged = std::string(DEBTGAME_RESOURCES_DIR) + "/data.db";
    ASSERT_TRUE(std::filesystem::exists(packaged));
    // The loaders read from dataPath(), so the packaged file is copied there and the original
    // stays untouched. copy_file throws if the target exists, so nothing may create data.db before
    // this line.
    std::filesystem::copy_file(packaged, dataPath());

    // Each level from 1 to 10 needs at least one visitor. The pick is random, so the checks hold
    // for whichever matching row comes back.
    for (int level = 1; level <= 10; ++level) {
        VisitorData* v = Util::getVisitorData(level);
        ASSERT_NE(v, nullptr) << level;
        // With the two limit columns read in the wrong order, a row whose limits differ would fail
        // one of these checks.
        EXPECT_GE(level, v->getMinLevel());
        EXPECT_LE(level, v->getMaxLevel());
        EXPECT_FALSE(v->getAsk().empty());
        v->release();
    }
    EXPECT_FALSE(Util::getWifeTalk(1).empty());
    auto opening = Util::getStoryDataArray(0);
    EXPECT_FALSE(opening.empty());
    // image_name holds the speaker's portrait frame or "0", never the story picture (the part selects it).
    for (auto* page : opening) {
        // find() returns 0 just when the name begins with "opening". A name without that word
        // gives npos, which differs from 0 and passes.
        EXPECT_NE(page->getImageName().find("opening"), 0u) << page->getNo();
        EXPECT_TRUE(page->getImageName() == "0" || page->getImageName().find(".png") != std::string::npos);
    }
    releaseAll(opening);
    auto horses = Util::getHorseDataArray(1);
    EXPECT_GE(horses.size(), 2u);
    releaseAll(horses);
    WorkData* work = Util::getWorkDataByLevel(5);
    ASSERT_NE(work, nullptr);
    EXPECT_GT(work->getMin(), 0);
    EXPECT_GT(work->getMoney(), 0);
    work->release();
    auto girls = Util::getKyabaDataArray(1);
    // An empty list would let the loop below pass without checking anything, so the test stops
    // here in that case.
    ASSERT_FALSE(girls.empty());
    for (auto* g : girls) {
        EXPECT_EQ(g->getWelcomes().size(), 3u);
        EXPECT_FALSE(g->getLime().empty());
        EXPECT_FALSE(Util::getKyabaTalk(g->getNo()).empty());
        EXPECT_FALSE(Util::getKyabaThanks(g->getNo(), 1).empty());
        // Follows the references between tables: the first liked goods number and the reward item
        // number must each lead to an existing row.
        KyabaGoodsData* like = Util::getKyabaGoodsData(g->getLike1stNo());
        ASSERT_NE(like, nullptr);
        like->release();
        ItemData* reward = Util::getItemData(g->getItemNo());
        ASSERT_NE(reward, nullptr);
        reward->release();
    }
    releaseAll(girls);
    auto goods = Util::getKyabaGoodsDataArray(1);
    EXPECT_FALSE(goods.empty());
    releaseAll(goods);
    auto shop = Util::getItemDataArray(1);
    // Fixes the exact contents of the shop list, so adding or renumbering items below 100 in the
    // packaged data means updating this line.
    EXPECT_EQ(numbers(shop), (std::vector<int>{1, 2, 3, 4, 5}));
    releaseAll(shop);
    auto rewards = Util::getItemDataArray(2);
    EXPECT_FALSE(rewards.empty());
    releaseAll(rewards);
    auto talks = Util::getTalkData(1);
    EXPECT_FALSE(talks.empty());
    releaseAll(talks);
    auto drops = Util::getOtoshimonoData(1);
    EXPECT_FALSE(drops.empty());
    releaseAll(drops);
}

} // namespace
