/*
 * Holds the values of one record in private fields; the getters and setters pass them through
 * unchanged and without a range check, so the order of the two level bounds is up to the caller.
 */
#include "core/VisitorData.h"

#include <utility>

VisitorData::VisitorData() = default;
VisitorData::~VisitorData() = default;

int VisitorData::getNo() const { return _no; }
void VisitorData::setNo(int value) { _no = value; }
int VisitorData::getTarget() const { return _target; }
void VisitorData::setTarget(int value) { _target = value; }
float VisitorData::getRate() const { return _rate; }
void VisitorData::setRate(float value) { _rate = value; }
int VisitorData::getMinLevel() const { return _minLevel; }
void VisitorData::setMinLevel(int value) { _minLevel = value; }
int VisitorData::getMaxLevel() const { return _maxLevel; }
void VisitorData::setMaxLevel(int value) { _maxLevel = value; }
std::string VisitorData::getAsk() const { return _ask; }
// Taken by value and moved into the field, so a temporary string is stored without copying its
// text again.
void VisitorData::setAsk(std::string value) { _ask = std::move(value); }
std::string VisitorData::getAnswer() const { return _answer; }
void VisitorData::setAnswer(std::string value) { _answer = std::move(value); }
