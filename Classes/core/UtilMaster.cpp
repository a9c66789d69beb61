// Util: the master-data loaders (data.db), each row into a new record.
#include "core/Util.h"

#include <sqlite3.h>

#include <algorithm>

#include "core/HorseData.h"
#include "core/ItemData.h"
#include "core/KyabaData.h"
#include "core/KyabaGoodsData.h"
#include "core/OtoshimonoData.h"
#include "core/StoryData.h"
#include "core/TalkData.h"
#include "core/VisitorData.h"
#include "core/WorkData.h"

#include "core/UtilInternal.h"

using namespace util_internal;

namespace {

// ---- Record builders: one master-data row into a new record, filled in field order. ----------

VisitorData* makeVisitorData(sqlite3_stmt* s) {
    // The record comes from new, and its reference passes to the caller, here and in the builders
    // below. Fields go by column position because the queries select *, so a column inserted into
    // the table shifts the numbers after it.
    auto* r = new VisitorData();
    r->setNo(columnInt(s, 0));
    r->setTarget(columnInt(s, 1));
    // Read as an int before the cast, so a fractional value in the table loses its fraction: 2.5
    // arrives as 2.0.
    r->setRate(static_cast<float>(columnInt(s, 2)));
    // The two limits are crossed against the order of the calls: column 4 is the lower one and
    // column 3 the upper.
    r->setMinLevel(columnInt(s, 4));
    r->setMaxLevel(columnInt(s, 3));
    r->setAsk(columnLines(s, 5));
    r->setAnswer(columnLines(s, 6));
    return r;
}

StoryData* makeStoryData(sqlite3_stmt* s) {
    auto* r = new StoryData();
    r->setNo(columnInt(s, 0));
    r->setLevel(columnInt(s, 1));
    r->setPart(columnInt(s, 2));
    r->setImageName(columnText(s, 3));
    r->setMessage(columnLines(s, 4));
    return r;
}

TalkData* makeTalkData(sqlite3_stmt* s) {
    auto* r = new TalkData();
    r->setNo(columnInt(s, 0));
    r->setLevel(columnInt(s, 1));
    r->setTargetNo(columnInt(s, 2));
    // columnText, not columnLines: a slash in this message reaches the caller unchanged.
    r->setMessage(columnText(s, 3));
    r->setMoney(columnInt(s, 4));
    return r;
}

HorseData* makeHorseData(sqlite3_stmt* s) {
    auto* r = new HorseData();
    r->setNo(columnInt(s, 0));
    r->setName(columnText(s, 1));
    r->setLevel(columnInt(s, 2));
    r->setRace(columnInt(s, 3));
    // Not a column of its own but worked out from the level, so setLevel has to come first: level
    // 5 gives 7.2.
    r->setRate(Util::getKeibaRate(r->getLevel()));
    return r;
}

WorkData* makeWorkData(sqlite3_stmt* s) {
    auto* r = new WorkData();
    r->setNo(columnInt(s, 0));
    r->setName(columnText(s, 1));
    r->setLevel(columnInt(s, 2));
    r->setMoney(columnInt(s, 4));
    r->setMin(columnInt(s, 3));
    return r;
}

KyabaData* makeKyabaData(sqlite3_stmt* s) {
    auto* r = new KyabaData();
    r->setNo(columnInt(s, 0));
    r->setName(columnText(s, 1));
    r->setBlood(columnText(s, 2));
    r->setZensyoku(columnText(s, 3));
    r->setSeikaku(columnText(s, 4));
    r->setComment(columnLines(s, 5));
    // Columns 6, 7 and 8 travel as one list in that order, so a text's place in the list is its
    // column number minus 6.
    r->setWelcomes({columnLines(s, 6), columnLines(s, 7), columnLines(s, 8)});
    r->setPresentComment(columnLines(s, 9));
    r->setLime(columnLines(s, 10));
    r->setLimeThanks(columnLines(s, 11));
    r->setLimeEigyo(columnLines(s, 12));
    r->setLevel(columnInt(s, 13));
    r->setItemNo(columnInt(s, 14));
    r->setMitsugiMoney(columnInt(s, 15));
    r->setLike1stNo(columnInt(s, 16));
    r->setLike2ndNo(columnInt(s, 17));
    r->setLike3rdNo(columnInt(s, 18));
    return r;
}

KyabaGoodsData* makeKyabaGoodsData(sqlite3_stmt* s) {
    auto* r = new KyabaGoodsData();
    r->setNo(columnInt(s, 0));
    r->setName(columnText(s, 1));
    r->setLevel(columnInt(s, 2));
    r->setPrice(columnInt(s, 3));
    return r;
}

ItemData* makeItemData(sqlite3_stmt* s) {
    auto* r = new ItemData();
    r->setNo(columnInt(s, 0));
    r->setName(columnText(s, 1));
    r->setDetail(columnLines(s, 2));
    return r;
}

OtoshimonoData* makeOtoshimonoData(sqlite3_stmt* s) {
    auto* r = new OtoshimonoData();
    r->setNo(columnInt(s, 0));
    r->setArea(columnInt(s, 1));
    r->setKind(columnInt(s, 2));
    r->setMessage(columnLines(s, 3));
    r->setType(columnInt(s, 4));
    r->setItem(columnInt(s, 5));
    return r;
}

} // namespace

// =================================================================================================
// Master-data loaders
// =================================================================================================

VisitorData* Util::getVisitorData(int level) {
    std::vector<VisitorData*> visitors;
    // The level is bound to both question marks and both limits are inclusive: a row with limits 3
    // and 5 matches levels 3, 4 and 5.
    loadRows("SELECT * FROM visitor_data WHERE min_level <= ? AND max_level >= ?", {level, level},
             [&](sqlite3_stmt* s) { visitors.push_back(makeVisitorData(s)); });
    // front() below needs at least one element; null tells the caller that no row covers the
    // level.
    if (visitors.empty()) return nullptr;
    std::mt19937 local(shuffleSeed());
    std::shuffle(visitors.begin(), visitors.end(), local);
    // Starts at 1 because element 0 leaves with the caller, who then owns its reference; the
    // others would leak without this release.
    for (size_t i = 1; i < visitors.size(); ++i) visitors[i]->release();
    return visitors.front();
}

// Collects the texts of exactly this level and returns one of them picked by a shuffle, or an
// empty string when the level has none.
std::string Util::getWifeTalk(int level) {
    std::vector<std::string> talks;
    loadRows("SELECT * FROM wife_talks_data WHERE level = ?", {level},
             [&](sqlite3_stmt* s) { talks.push_back(columnLines(s, 1)); });
    if (talks.empty()) return std::string();
    std::mt19937 local(shuffleSeed());
    std::shuffle(talks.begin(), talks.end(), local);
    return talks.front();
}

// The pages come in the order of their number. The caller owns each record's reference, as with
// the other record arrays here; an unknown level gives an empty vector.
std::vector<StoryData*> Util::getStoryDataArray(int level) {
    std::vector<StoryData*> pages;
    loadRows("SELECT * FROM ending_data WHERE level =? ORDER BY no", {level},
             [&](sqlite3_stmt* s) { pages.push_back(makeStoryData(s)); });
    return pages;
}

std::vector<TalkData*> Util::getTalkData(int target) {
    std::vector<TalkData*> talks;
    // No ORDER BY, so SQL leaves the order of the records open; a caller must not count on one.
    loadRows("SELECT * FROM walk_talk_data WHERE target = ?", {target},
             [&](sqlite3_stmt* s) { talks.push_back(makeTalkData(s)); });
    return talks;
}

std::vector<HorseData*> Util::getHorseDataArray(int race) {
    std::vector<HorseData*> horses;
    loadRows("SELECT * FROM horse_data WHERE race = ? ORDER BY no", {race},
             [&](sqlite3_stmt* s) { horses.push_back(makeHorseData(s)); });
    return horses;
}

HorseData* Util::getHorseData(int no) {
    // Still null after a query without a matching row, so the result needs a test before use. The
    // other getters that look up a single record by number work the same way.
    HorseData* horse = nullptr;
    loadRows("SELECT * FROM horse_data WHERE no = ? ORDER BY no", {no},
             [&](sqlite3_stmt* s) { replaceRecord(horse, makeHorseData(s)); });
    return horse;
}

std::vector<WorkData*> Util::getWorkDataArray() {
    std::vector<WorkData*> works;
    loadRows("SELECT * FROM work_data ORDER BY no", {}, [&](sqlite3_stmt* s) { works.push_back(makeWorkData(s)); });
    return works;
}

WorkData* Util::getWorkData(int no) {
    WorkData* work = nullptr;
    loadRows("SELECT * FROM work_data WHERE no = ?", {no},
             [&](sqlite3_stmt* s) { replaceRecord(work, makeWorkData(s)); });
    return work;
}

WorkData* Util::getWorkDataByLevel(int level) {
    WorkData* work = nullptr;
    // Each matching row goes through replaceRecord in turn, and without ORDER BY their order is
    // open: the result is definite only while a level has a single row.
    loadRows("SELECT * FROM work_data WHERE level = ?", {level},
             [&](sqlite3_stmt* s) { replaceRecord(work, makeWorkData(s)); });
    return work;
}

std::vector<KyabaData*> Util::getKyabaDataArray(int level) {
    std::vector<KyabaData*> girls;
    loadRows("SELECT * FROM kyaba_data WHERE level=? ORDER BY no", {level},
             [&](sqlite3_stmt* s) { girls.push_back(makeKyabaData(s)); });
    return girls;
}

KyabaData* Util::getKyabaData(int no) {
    KyabaData* girl = nullptr;
    loadRows("SELECT * FROM kyaba_data WHERE no=? ORDER BY no", {no},
             [&](sqlite3_stmt* s) { replaceRecord(girl, makeKyabaData(s)); });
    return girl;
}

std::vector<KyabaGoodsData*> Util::getKyabaGoodsDataArray(int level) {
    std::vector<KyabaGoodsData*> goods;
    loadRows("SELECT * FROM kyaba_goods_data WHERE level=? ORDER BY no", {level},
             [&](sqlite3_stmt* s) { goods.push_back(makeKyabaGoodsData(s)); });
    return goods;
}

KyabaGoodsData* Util::getKyabaGoodsData(int no) {
    KyabaGoodsData* goods = nullptr;
    loadRows("SELECT * FROM kyaba_goods_data WHERE no=? ORDER BY no", {no},
             [&](sqlite3_stmt* s) { replaceRecord(goods, makeKyabaGoodsData(s)); });
    return goods;
}

std::vector<std::string> Util::getKyabaTalk(int kyabaNo) {
    std::vector<std::string> talks;
    // Column 0 must be nonzero for a row to pass loadRows; the text itself sits in column 1.
    loadRows("SELECT * FROM kyaba_talk_data WHERE kyabano=?", {kyabaNo},
             [&](sqlite3_stmt* s) { talks.push_back(columnLines(s, 1)); });
    return talks;
}

std::vector<std::string> Util::getKyabaThanks(int kyabaNo, int thanksLevel) {
    std::vector<std::string> thanks;
    // The parameters follow the order of the question marks, hostess first and then level. The
    // text is in column 2 here, not in column 1 as in getKyabaTalk.
    loadRows("SELECT * FROM kyaba_thanks_data WHERE kyabano=? AND thanks_level=?", {kyabaNo, thanksLevel},
             [&](sqlite3_stmt* s) { thanks.push_back(columnLines(s, 2)); });
    return thanks;
}

ItemData* Util::getItemData(int no) {
    ItemData* item = nullptr;
    loadRows("SELECT * FROM item_data WHERE no = ?", {no}, [&](sqlite3_stmt* s) { replaceRecord(item, makeItemData(s)); });
    return item;
}

std::vector<ItemData*> Util::getItemDataArray(int kind) {
    std::vector<ItemData*> items;
    // Kind 1 takes the numbers below 100 and any other kind those above: 99 and 101 fall on
    // different sides, and 100 itself is in neither list.
    const char* sql = (kind == 1) ? "SELECT * FROM item_data WHERE no < 100 ORDER BY no"
                                  : "SELECT * FROM item_data WHERE no > 100 ORDER BY no";
    loadRows(sql, {}, [&](sqlite3_stmt* s) { items.push_back(makeItemData(s)); });
    return items;
}

std::vector<OtoshimonoData*> Util::getOtoshimonoData(int area) {
    std::vector<OtoshimonoData*> drops;
    loadRows("SELECT * FROM otoshimono_data WHERE area = ?", {area},
             [&](sqlite3_stmt* s) { drops.push_back(makeOtoshimonoData(s)); });
    return drops;
}

// The rate falls as the level rises, from 30 at level 2 to 1.3 at level 10. Level 1 and any value
// outside 2 to 10 share the default of 50, so there is no failing input.
float Util::getKeibaRate(int horseLevel) {
    switch (horseLevel) {
    case 2: return 30.0f;
    case 3: return 20.0f;
    case 4: return 10.0f;
    case 5: return 7.2f;
    case 6: return 5.7f;
    case 7: return 3.5f;
    case 8: return 2.3f;
    case 9: return 1.5f;
    case 10: return 1.3f;
    default: return 50.0f;
    }
}
