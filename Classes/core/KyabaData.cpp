/*
 * Plain storage for one hostess record. Each setter replaces one field and touches no other, so a
 * loader can fill the record in any order, and a field it leaves out keeps its starting value.
 * Text and lists are moved in and copied out, so changing a returned value does not change the
 * record.
 */
#include "core/KyabaData.h"

#include <utility>

KyabaData::KyabaData() = default;
KyabaData::~KyabaData() = default;

int KyabaData::getNo() const { return _no; }
void KyabaData::setNo(int value) { _no = value; }
std::string KyabaData::getName() const { return _name; }
void KyabaData::setName(std::string value) { _name = std::move(value); }
std::string KyabaData::getBlood() const { return _blood; }
void KyabaData::setBlood(std::string value) { _blood = std::move(value); }
std::string KyabaData::getZensyoku() const { return _zensyoku; }
void KyabaData::setZensyoku(std::string value) { _zensyoku = std::move(value); }
std::string KyabaData::getSeikaku() const { return _seikaku; }
void KyabaData::setSeikaku(std::string value) { _seikaku = std::move(value); }
std::string KyabaData::getComment() const { return _comment; }
void KyabaData::setComment(std::string value) { _comment = std::move(value); }
// Copies the whole list on every call. Keep the result in a local variable when walking it by
// iterators: begin() and end() taken from two calls belong to two different vectors.
std::vector<std::string> KyabaData::getWelcomes() const { return _welcomes; }
void KyabaData::setWelcomes(std::vector<std::string> value) { _welcomes = std::move(value); }
std::string KyabaData::getPresentComment() const { return _presentComment; }
void KyabaData::setPresentComment(std::string value) { _presentComment = std::move(value); }
std::string KyabaData::getLime() const { return _lime; }
void KyabaData::setLime(std::string value) { _lime = std::move(value); }
std::string KyabaData::getLimeThanks() const { return _limeThanks; }
void KyabaData::setLimeThanks(std::string value) { _limeThanks = std::move(value); }
std::string KyabaData::getLimeEigyo() const { return _limeEigyo; }
void KyabaData::setLimeEigyo(std::string value) { _limeEigyo = std::move(value); }
int KyabaData::getLevel() const { return _level; }
void KyabaData::setLevel(int value) { _level = value; }
int KyabaData::getItemNo() const { return _itemNo; }
void KyabaData::setItemNo(int value) { _itemNo = value; }
int KyabaData::getMitsugiMoney() const { return _mitsugiMoney; }
void KyabaData::setMitsugiMoney(int value) { _mitsugiMoney = value; }
std::vector<std::string> KyabaData::getTalks() const { return _talks; }
// Replaces the whole list; to add one line, take the copy, append to it and set it again.
void KyabaData::setTalks(std::vector<std::string> value) { _talks = std::move(value); }
int KyabaData::getLike1stNo() const { return _like1stNo; }
// Stored independently of the second and third numbers: nothing here keeps the three different
// from each other or in step.
void KyabaData::setLike1stNo(int value) { _like1stNo = value; }
int KyabaData::getLike2ndNo() const { return _like2ndNo; }
void KyabaData::setLike2ndNo(int value) { _like2ndNo = value; }
int KyabaData::getLike3rdNo() const { return _like3rdNo; }
void KyabaData::setLike3rdNo(int value) { _like3rdNo = value; }
