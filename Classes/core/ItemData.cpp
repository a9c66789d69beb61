/*
 * Plain storage for one catalogue item: text is moved in by the setters and copied out by the
 * getters, with no checks.
 */
#include "core/ItemData.h"

#include <utility>

ItemData::ItemData() = default;
ItemData::~ItemData() = default;

int ItemData::getNo() const { return _no; }
void ItemData::setNo(int value) { _no = value; }
std::string ItemData::getName() const { return _name; }
void ItemData::setName(std::string value) { _name = std::move(value); }
std::string ItemData::getDetail() const { return _detail; }
void ItemData::setDetail(std::string value) { _detail = std::move(value); }
