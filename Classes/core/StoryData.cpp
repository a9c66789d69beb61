/*
 * A plain record of one page's values with no checks: text setters take their argument by value
 * and move it in, getters return copies, so a caller's string stays independent of the record.
 */
#include "core/StoryData.h"

#include <utility>

StoryData::StoryData() = default;
StoryData::~StoryData() = default;

int StoryData::getNo() const { return _no; }
void StoryData::setNo(int value) { _no = value; }
int StoryData::getLevel() const { return _level; }
void StoryData::setLevel(int value) { _level = value; }
int StoryData::getPart() const { return _part; }
void StoryData::setPart(int value) { _part = value; }
std::string StoryData::getImageName() const { return _imageName; }
void StoryData::setImageName(std::string value) { _imageName = std::move(value); }
std::string StoryData::getMessage() const { return _message; }
void StoryData::setMessage(std::string value) { _message = std::move(value); }
