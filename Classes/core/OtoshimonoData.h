#pragma once
// A dropped item (otoshimono_data).
// Records start with one reference and are not autoreleased: whoever creates or receives one releases it.
#include <string>

#include "Ref.h"

class OtoshimonoData : public eng::Ref {
public:
    OtoshimonoData();
    ~OtoshimonoData() override;

    virtual int getNo() const;
    virtual void setNo(int value);
    virtual int getArea() const;
    virtual void setArea(int value);
    virtual int getKind() const;
    virtual void setKind(int value);
    virtual std::string getMessage() const;
    virtual void setMessage(std::string value);
    virtual int getType() const;
    virtual void setType(int value);
    virtual int getItem() const;
    virtual void setItem(int value);
    virtual int getTag() const;
    virtual void setTag(int value);

private:
    int _no = 0;
    int _area = 0;
    int _kind = 0;
    std::string _message;
    int _type = 0;
    int _item = 0;
    int _tag = 0;
};
