/*
 * A plain record of one talk's values with no checks: the message is taken by value and moved in,
 * and read back as a copy that outlives the record's release.
 */
#include "core/TalkData.h"

#include <utility>

TalkData::TalkData() = default;
TalkData::~TalkData() = default;

int TalkData::getNo() const { return _no; }
void TalkData::setNo(int value) { _no = value; }
int TalkData::getLevel() const { return _level; }
void TalkData::setLevel(int value) { _level = value; }
int TalkData::getTargetNo() const { return _targetNo; }
void TalkData::setTargetNo(int value) { _targetNo = value; }
std::string TalkData::getMessage() const { return _message; }
void TalkData::setMessage(std::string value) { _message = std::move(value); }
int TalkData::getMoney() const { return _money; }
void TalkData::setMoney(int value) { _money = value; }
