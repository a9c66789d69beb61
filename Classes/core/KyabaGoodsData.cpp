/*
 * Plain storage for one gift record: each setter changes its own field only, text is moved in and
 * copied out, and level and price are kept without a range check.
 */
#include "core/KyabaGoodsData.h"

#include <utility>

KyabaGoodsData::KyabaGoodsData() = default;
KyabaGoodsData::~KyabaGoodsData() = default;

int KyabaGoodsData::getNo() const { return _no; }
void KyabaGoodsData::setNo(int value) { _no = value; }
std::string KyabaGoodsData::getName() const { return _name; }
void KyabaGoodsData::setName(std::string value) { _name = std::move(value); }
int KyabaGoodsData::getLevel() const { return _level; }
void KyabaGoodsData::setLevel(int value) { _level = value; }
int KyabaGoodsData::getPrice() const { return _price; }
void KyabaGoodsData::setPrice(int value) { _price = value; }
