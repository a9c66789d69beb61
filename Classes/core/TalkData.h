#pragma once
// A walk talk (walk_talk_data).
// Records start with one reference and are not autoreleased: whoever creates or receives one releases it.
#include <string>

#include "Ref.h"

class TalkData : public eng::Ref {
public:
    TalkData();
    ~TalkData() override;

    virtual int getNo() const;
    virtual void setNo(int value);
    virtual int getLevel() const;
    virtual void setLevel(int value);
    virtual int getTargetNo() const;
    virtual void setTargetNo(int value);
    virtual std::string getMessage() const;
    virtual void setMessage(std::string value);
    virtual int getMoney() const;
    virtual void setMoney(int value);

private:
    int _no = 0;
    int _level = 0;
    int _targetNo = 0;
    std::string _message;
    int _money = 0;
};
