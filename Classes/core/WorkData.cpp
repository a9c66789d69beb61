/*
 * Keeps a job's values in private fields that the getters and setters pass through unchecked;
 * until a setter runs the numbers are 0 and the name is empty.
 */
#include "core/WorkData.h"

#include <utility>

WorkData::WorkData() = default;
WorkData::~WorkData() = default;

int WorkData::getNo() const { return _no; }
void WorkData::setNo(int value) { _no = value; }
std::string WorkData::getName() const { return _name; }
void WorkData::setName(std::string value) { _name = std::move(value); }
int WorkData::getLevel() const { return _level; }
void WorkData::setLevel(int value) { _level = value; }
int WorkData::getMoney() const { return _money; }
void WorkData::setMoney(int value) { _money = value; }
int WorkData::getMin() const { return _min; }
void WorkData::setMin(int value) { _min = value; }
