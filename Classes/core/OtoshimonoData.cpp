/*
 * Plain storage for one dropped-item record. The setters change one field each and check nothing,
 * and none of them derives one field from another, so kind, type, item and tag agree only if the
 * loader sets them so. The message is moved in and copied out.
 */
#include "core/OtoshimonoData.h"

#include <utility>

OtoshimonoData::OtoshimonoData() = default;
OtoshimonoData::~OtoshimonoData() = default;

int OtoshimonoData::getNo() const { return _no; }
void OtoshimonoData::setNo(int value) { _no = value; }
int OtoshimonoData::getArea() const { return _area; }
void OtoshimonoData::setArea(int value) { _area = value; }
int OtoshimonoData::getKind() const { return _kind; }
void OtoshimonoData::setKind(int value) { _kind = value; }
std::string OtoshimonoData::getMessage() const { return _message; }
void OtoshimonoData::setMessage(std::string value) { _message = std::move(value); }
int OtoshimonoData::getType() const { return _type; }
void OtoshimonoData::setType(int value) { _type = value; }
int OtoshimonoData::getItem() const { return _item; }
void OtoshimonoData::setItem(int value) { _item = value; }
int OtoshimonoData::getTag() const { return _tag; }
void OtoshimonoData::setTag(int value) { _tag = value; }
