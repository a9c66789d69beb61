// The master data that ships with the app ("data.db" as packaged) against what the screens rely on: enough
// rows for every house level, race and club, the numbers the screens compute with, and every sheet frame and
// picture that the rows name present in the packaged assets. Thin or inconsistent data fails here instead of
// crashing, hanging or soft-locking a screen in play.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "GameTestSupport.h"
#include "SpriteFrameCache.h"
#include "TextureCache.h"
#include "core/HorseData.h"
#include "core/ItemData.h"
#include "core/KyabaData.h"
#include "core/KyabaGoodsData.h"
#include "core/StoryData.h"
#include "core/VisitorData.h"
#include "core/WorkData.h"

using game_test::selectRows;
using game_test::WritablePathTest;

namespace {

// The sheets the loading screen loads before the title screen (every screen may use their frames), and the
// sheet the hostess floor loads for itself.
const std::vector<std::string> kStartSheets = {"parts1.plist", "oyaji1.plist",   "items1.plist",
                                               "parts2.plist", "ending1.plist",  "parts3.plist",
                                               "parts4.plist", "parts5.plist",   "visitor1.plist"};
const char* const kFloorSheet = "kyaba_goods1.plist";
// The portraits: the player's of each house level and the other speakers of the stories.
const char* const kPortraitSheet = "oyaji1.plist";

std::string format(const char* pattern, int a, int b = 0) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

int toInt(const std::string& text) { return std::stoi(text); }

template <typename T>
void releaseAll(std::vector<T*>& records) {
    for (T* r : records) r->release();
    records.clear();
}

// Owns one record a loader returned.
template <typename T>
struct Held {
    explicit Held(T* r) : record(r) {}
    ~Held() {
        if (record) record->release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* operator->() const { return record; }
    explicit operator bool() const { return record != nullptr; }
    T* record;
};

class MasterDataRules : public WritablePathTest {
protected:
    void SetUp() override {
        WritablePathTest::SetUp();
        eng::FileUtils* files = eng::FileUtils::getInstance();
        files->setResourceRoot(DEBTGAME_RESOURCES_DIR);
        files->setWritablePath(dir.path());
        files->setSearchResolutionsOrder({"HD", "moc", "sound/bgm", "sound/se", "particle"});
        const std::string packaged = std::string(DEBTGAME_RESOURCES_DIR) + "/data.db";
        ASSERT_TRUE(std::filesystem::exists(packaged));
        std::filesystem::copy_file(packaged, dataPath(), std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override {
        eng::SpriteFrameCache::getInstance()->removeSpriteFrames();
        eng::TextureCache::getInstance()->removeAllTextures();
        WritablePathTest::TearDown();
    }

    std::vector<std::vector<std::string>> rows(const std::string& sql) const { return selectRows(dataPath(), sql); }
    int count(const std::string& sql) const {
        auto result = rows(sql);
        return result.empty() ? -1 : toInt(result[0][0]);
    }

    // The frames the given sheets provide, loaded from the packaged assets.
    static void loadSheets(const std::vector<std::string>& sheets) {
        eng::SpriteFrameCache* cache = eng::SpriteFrameCache::getInstance();
        cache->removeSpriteFrames();
        for (const std::string& sheet : sheets) ASSERT_TRUE(cache->addSpriteFramesWithFile(sheet)) << sheet;
    }
    static bool hasFrame(const std::string& name) {
        return eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(name) != nullptr;
    }
    // A loose picture file (not a sheet frame) of the packaged art.
    static bool hasPicture(const std::string& name) {
        const std::string path = eng::FileUtils::getInstance()->fullPathForFilename(name);
        return !path.empty() && path.find("/HD/") != std::string::npos;
    }
    static std::vector<std::string> withFloorSheet() {
        std::vector<std::string> sheets = kStartSheets;
        sheets.push_back(kFloorSheet);
        return sheets;
    }
};

// ---- visitors ----

TEST_F(MasterDataRules, EveryHouseLevelHasSeveralGiftVisitorsAndThereAreLossesAndNeutralOnes) {
    for (int level = 1; level <= 10; ++level) {
        const std::string covers =
            " FROM visitor_data WHERE no <> 0 AND min_level <= " + std::to_string(level) +
            " AND max_level >= " + std::to_string(level);
        // The home screen draws again until it finds a gift for a player without cash, for the first
        // visitor ever and for lucky visitors: a level without gifts would loop for ever.
        EXPECT_GE(count("SELECT count(*)" + covers + " AND rate > 0"), 2) << "level " << level;
    }
    EXPECT_GE(count("SELECT count(*) FROM visitor_data WHERE rate < 0"), 3);
    EXPECT_GE(count("SELECT count(*) FROM visitor_data WHERE rate = 0 AND no <> 4"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM visitor_data WHERE no <= 0"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM visitor_data WHERE min_level > max_level OR min_level < 1 OR max_level > 10"),
              0);
}

TEST_F(MasterDataRules, ThePrankChangesNoCashAndEveryOtherVisitorHasItsTwoFrames) {
    // Number 4 shows "only a kid's prank": a rate other than 0 would change the cash behind that popup.
    auto prank = rows("SELECT rate, min_level, max_level FROM visitor_data WHERE no = 4");
    ASSERT_EQ(prank.size(), 1u);
    EXPECT_EQ(prank[0][0], "0");

    loadSheets({"visitor1.plist"});
    auto visitors = rows("SELECT no, ask, answer FROM visitor_data WHERE no <> 4");
    ASSERT_GE(visitors.size(), 10u);
    for (const auto& v : visitors) {
        const int no = toInt(v[0]);
        EXPECT_TRUE(hasFrame(format("raihousya%d_1.png", no))) << "visitor " << no;
        EXPECT_TRUE(hasFrame(format("raihousya%d_2.png", no))) << "visitor " << no;
        EXPECT_FALSE(v[1].empty()) << "visitor " << no << " says nothing";
        for (const std::string& text : {v[1], v[2]}) {
            // Line breaks are written "/" (the loader turns them into "\n"); a stored break or an escaped
            // "\n" would show as typed.
            EXPECT_EQ(text.find('\n'), std::string::npos) << "visitor " << no;
            EXPECT_EQ(text.find("\\n"), std::string::npos) << "visitor " << no;
        }
    }
}

// ---- stories ----

TEST_F(MasterDataRules, StoryPagesAreNumberedFromOneAndEveryStoryHasPages) {
    auto numbers = rows("SELECT no FROM ending_data ORDER BY no");
    ASSERT_FALSE(numbers.empty());
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(toInt(numbers[i][0]), static_cast<int>(i) + 1);

    std::vector<int> stories = {0, 91, 92, 93};
    for (int level = 1; level <= 10; ++level) stories.push_back(level);
    for (int story : stories) {
        auto pages = Util::getStoryDataArray(story);
        EXPECT_FALSE(pages.empty()) << "story " << story;
        releaseAll(pages);
    }
    EXPECT_EQ(count("SELECT count(*) FROM ending_data WHERE level NOT IN (0,1,2,3,4,5,6,7,8,9,10,91,92,93)"), 0);
}

TEST_F(MasterDataRules, EveryStoryPageNamesAPortraitAndAPictureThatExist) {
    loadSheets({kPortraitSheet});
    auto all = rows("SELECT DISTINCT level FROM ending_data ORDER BY level");
    for (const auto& row : all) {
        const int story = toInt(row[0]);
        auto pages = Util::getStoryDataArray(story);
        for (StoryData* page : pages) {
            const std::string portrait = page->getImageName();
            // "0" is a page without a speaker; anything else is a portrait frame (a story picture's name there
            // would show the picture as a portrait).
            EXPECT_TRUE(portrait == "0" || hasFrame(portrait))
                << "page " << page->getNo() << ": portrait \"" << portrait << "\" is no frame";
            std::string picture;
            if (story == 0) picture = format("opening%d.png", page->getPart());
            else if (story > 90) picture = format("gameover%d.png", story - 90);
            else picture = format("level%d_end_%d.png", story, page->getPart());
            EXPECT_TRUE(hasPicture(picture)) << "page " << page->getNo() << ": no picture " << picture;
            EXPECT_FALSE(page->getMessage().empty()) << "page " << page->getNo();
        }
        releaseAll(pages);
    }
}

// ---- jobs ----

TEST_F(MasterDataRules, EveryHouseLevelOffersOneJobPaidAnEighthOfItsInstalment) {
    for (int level = 1; level <= 10; ++level) {
        EXPECT_EQ(count("SELECT count(*) FROM work_data WHERE no <> 0 AND level = " + std::to_string(level)), 1)
            << "level " << level;
        Held<WorkData> job(Util::getWorkDataByLevel(level));
        ASSERT_TRUE(job) << "level " << level;
        EXPECT_FALSE(job->getName().empty());
        EXPECT_GT(job->getMin(), 0) << "level " << level;
        const int eighth = Util::getReturnMoneyOfMonth(level) / 8;
        EXPECT_EQ(job->getMoney(), eighth - eighth % 100) << "level " << level;
        // The work screen finds the running job again by its number.
        Held<WorkData> again(Util::getWorkData(job->getNo()));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->getLevel(), level);
    }
}

// ---- items ----

TEST_F(MasterDataRules, TheCatalogueHoldsTheShopItemsAndTheRewardsWithPicturesAndIcons) {
    const std::vector<int> expected = {1, 2, 3, 4, 5, 101, 102, 103, 201, 202, 203, 301, 302, 303};
    std::vector<int> stored;
    for (const auto& row : rows("SELECT no FROM item_data ORDER BY no")) stored.push_back(toInt(row[0]));
    EXPECT_EQ(stored, expected);

    loadSheets(kStartSheets);
    for (int no : expected) {
        Held<ItemData> item(Util::getItemData(no));
        ASSERT_TRUE(item) << "item " << no;
        EXPECT_FALSE(item->getName().empty()) << "item " << no;
        EXPECT_FALSE(item->getDetail().empty()) << "item " << no;
        EXPECT_TRUE(hasFrame(format("item%02d.png", no))) << "item " << no;
    }
    // The item bars (home, repayment day, races, slot machine) show these items by their icons.
    for (int no : {1, 2, 3, 4, 101, 102, 103, 201, 202, 203}) {
        EXPECT_TRUE(hasFrame(format("icon_item%02d.png", no))) << "item " << no;
    }
}

// ---- horses ----

TEST_F(MasterDataRules, EachRaceFieldsAtLeastEightDistinctHorsesOfLevelsTwoToTen) {
    EXPECT_EQ(count("SELECT count(*) FROM horse_data WHERE no <= 0"), 0);
    EXPECT_EQ(count("SELECT count(*) - count(DISTINCT no) FROM horse_data"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM horse_data WHERE level < 2 OR level > 10 OR race NOT IN (1, 2, 3)"), 0);
    for (int race = 1; race <= 3; ++race) {
        auto horses = Util::getHorseDataArray(race);
        EXPECT_GE(horses.size(), 8u) << "race " << race;
        std::set<std::string> names;
        for (HorseData* h : horses) {
            EXPECT_FALSE(h->getName().empty());
            names.insert(h->getName());
            Held<HorseData> same(Util::getHorseData(h->getNo()));   // a stored line-up reloads each horse
            ASSERT_TRUE(same);
            EXPECT_EQ(same->getRace(), race);
        }
        EXPECT_EQ(names.size(), horses.size()) << "race " << race << " has two horses of one name";
        releaseAll(horses);
    }
    // One name at least uses "ー", which the vertical name card writes as "|".
    EXPECT_GE(count("SELECT count(*) FROM horse_data WHERE instr(name, 'ー') > 0"), 1);
}

TEST_F(MasterDataRules, TheFirstRaceRunsExactlyEightWithTheTutorialsHorseAloneAsFavourite) {
    auto horses = Util::getHorseDataArray(1);
    ASSERT_EQ(horses.size(), 8u);   // every horse runs: the tutorial's horse is always in the line-up
    std::vector<std::string> topLevel;
    HorseData* favourite = nullptr;
    for (HorseData* h : horses) {
        if (h->getLevel() == 10) topLevel.push_back(h->getName());
        if (!favourite || h->getRate() < favourite->getRate()) favourite = h;
    }
    EXPECT_EQ(topLevel, std::vector<std::string>{"天不應"});
    ASSERT_NE(favourite, nullptr);
    EXPECT_EQ(favourite->getName(), "天不應");
    int lowest = 0;
    for (HorseData* h : horses) lowest += h->getRate() == favourite->getRate() ? 1 : 0;
    EXPECT_EQ(lowest, 1) << "the tutorial's horse must have the lowest odds alone";
    releaseAll(horses);
}

// ---- cabaret ----

TEST_F(MasterDataRules, EachClubHasThreeFullyWrittenHostessesAndNineGifts) {
    EXPECT_EQ(count("SELECT count(*) FROM kyaba_goods_data"), 27);
    for (int club = 1; club <= 3; ++club) {
        auto goods = Util::getKyabaGoodsDataArray(club);
        EXPECT_EQ(goods.size(), 9u) << "club " << club;
        for (KyabaGoodsData* g : goods) {
            EXPECT_FALSE(g->getName().empty());
            EXPECT_GT(g->getPrice(), 0) << "gift " << g->getNo();
        }
        releaseAll(goods);
        auto hostesses = Util::getKyabaDataArray(club);
        EXPECT_EQ(hostesses.size(), 3u) << "club " << club;
        releaseAll(hostesses);
    }
    // Every text column (1 to 12) is filled: profile, welcomes, present comment and the three messages.
    const char* const columns[] = {"name", "blood", "zensyoku", "seikaku", "comment", "welcome1", "welcome2",
                                   "welcome3", "present_comment", "lime", "lime_thanks", "lime_eigyo"};
    for (const char* column : columns) {
        EXPECT_EQ(count(std::string("SELECT count(*) FROM kyaba_data WHERE ifnull(") + column + ", '') = ''"), 0)
            << column;
    }
}

TEST_F(MasterDataRules, EveryHostessGivesHerOwnRewardAndFavoursGiftsOfHerClub) {
    std::set<int> rewards;
    for (int club = 1; club <= 3; ++club) {
        auto goods = Util::getKyabaGoodsDataArray(club);
        std::map<int, int> priceOfFirstNine;
        for (size_t i = 0; i < goods.size() && i < 9; ++i) priceOfFirstNine[goods[i]->getNo()] = goods[i]->getPrice();
        releaseAll(goods);
        auto hostesses = Util::getKyabaDataArray(club);
        for (KyabaData* h : hostesses) {
            const int no = h->getNo();
            rewards.insert(h->getItemNo());
            Held<ItemData> reward(Util::getItemData(h->getItemNo()));
            EXPECT_TRUE(reward) << "hostess " << no;
            const int likes[] = {h->getLike1stNo(), h->getLike2ndNo(), h->getLike3rdNo()};
            for (int like : likes) {
                EXPECT_EQ(priceOfFirstNine.count(like), 1u) << "hostess " << no << " likes gift " << like;
            }
            EXPECT_EQ(std::set<int>(std::begin(likes), std::end(likes)).size(), 3u) << "hostess " << no;
            // The gift tutorial lets a new player (15,000 in cash) give only the second favourite.
            if (club == 1 && priceOfFirstNine.count(likes[1])) {
                EXPECT_LE(priceOfFirstNine[likes[1]], 3000) << "hostess " << no;
            }
        }
        releaseAll(hostesses);
    }
    EXPECT_EQ(rewards, (std::set<int>{101, 102, 103, 201, 202, 203, 301, 302, 303}));
}

TEST_F(MasterDataRules, EveryHostessChatsAndThanksAtEveryThanksLevel) {
    for (const auto& row : rows("SELECT no FROM kyaba_data WHERE no <> 0")) {
        const int no = toInt(row[0]);
        EXPECT_GE(Util::getKyabaTalk(no).size(), 3u) << "hostess " << no;
        for (int thanks = 1; thanks <= 5; ++thanks) {
            EXPECT_FALSE(Util::getKyabaThanks(no, thanks).empty()) << "hostess " << no << " thanks " << thanks;
        }
    }
}

TEST_F(MasterDataRules, EveryHostessAndGiftHasItsFrames) {
    loadSheets(withFloorSheet());
    for (const auto& row : rows("SELECT no FROM kyaba_data WHERE no <> 0")) {
        const int no = toInt(row[0]);
        std::vector<std::string> frames = {format("kyabajo%d.png", no), format("kyabajou%d_1.png", no),
                                           format("kyabajou%d_2.png", no)};
        for (int thanks = 3; thanks <= 5; ++thanks) frames.push_back(format("kyaba%d_cutin%d.png", no, thanks));
        for (const std::string& frame : frames) EXPECT_TRUE(hasFrame(frame)) << frame;
        EXPECT_TRUE(hasFrame(format("item%d.png", toInt(rows("SELECT item_no FROM kyaba_data WHERE no = " +
                                                             std::to_string(no))[0][0]))));
    }
    for (const auto& row : rows("SELECT no FROM kyaba_goods_data WHERE no <> 0")) {
        const std::string frame = format("kyaba_goods_%d.png", toInt(row[0]));
        EXPECT_TRUE(hasFrame(frame)) << frame;
    }
    // The list portraits are shown on the entrance, before the floor's own sheet is loaded, and the icons in
    // the hostess's message popup on any screen with a status bar.
    loadSheets(kStartSheets);
    for (const auto& row : rows("SELECT no FROM kyaba_data WHERE no <> 0")) {
        EXPECT_TRUE(hasFrame(format("kyabajo%d.png", toInt(row[0])))) << "hostess " << row[0];
        EXPECT_TRUE(hasFrame(format("lime_icon%d.png", toInt(row[0])))) << "hostess " << row[0];
    }
}

// ---- one house level at a time: what its screens load ----

class EachHouseLevel : public MasterDataRules, public ::testing::WithParamInterface<int> {};

TEST_P(EachHouseLevel, FindsWhatItsScreensLoad) {
    const int level = GetParam();
    EXPECT_GE(count("SELECT count(*) FROM wife_talks_data WHERE no <> 0 AND level = " + std::to_string(level)), 3);
    EXPECT_FALSE(Util::getWifeTalk(level).empty());
    for (int draw = 0; draw < 8; ++draw) {
        Held<VisitorData> visitor(Util::getVisitorData(level));
        ASSERT_TRUE(visitor);
        EXPECT_LE(visitor->getMinLevel(), level);
        EXPECT_GE(visitor->getMaxLevel(), level);
    }
    Held<WorkData> job(Util::getWorkDataByLevel(level));
    EXPECT_TRUE(job);
    auto ending = Util::getStoryDataArray(level);
    EXPECT_FALSE(ending.empty());
    releaseAll(ending);
    // The clubs open at this level (1 from level 3, 2 from 6, 3 from 8) each list hostesses and sell gifts.
    for (int club = 1; club <= 3; ++club) {
        const int opensAt[] = {0, 3, 6, 8};
        if (level < opensAt[club]) continue;
        auto hostesses = Util::getKyabaDataArray(club);
        EXPECT_FALSE(hostesses.empty()) << "club " << club;
        releaseAll(hostesses);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, EachHouseLevel, ::testing::Range(1, 11));

} // namespace
