/*
 * Plain storage for one horse record: setters take text by value and move it into the field,
 * getters return copies, and numbers are stored without a range check, so the callers must pass
 * values that make sense.
 */
#include "core/HorseData.h"

#include <utility>

HorseData::HorseData() = default;
HorseData::~HorseData() = default;

int HorseData::getNo() const { return _no; }
void HorseData::setNo(int value) { _no = value; }
std::string HorseData::getName() const { return _name; }
void HorseData::setName(std::string value) { _name = std::move(value); }
int HorseData::getLevel() const { return _level; }
void HorseData::setLevel(int value) { _level = value; }
int HorseData::getRace() const { return _race; }
void HorseData::setRace(int value) { _race = value; }
float HorseData::getRate() const { return _rate; }
void HorseData::setRate(float value) { _rate = value; }
int HorseData::getWaku() const { return _waku; }
void HorseData::setWaku(int value) { _waku = value; }
