#pragma once
// A visitor of the home screen (visitor_data); Rate is a percentage.
// Records start with one reference and are not autoreleased: whoever creates or receives one releases it.
#include <string>

#include "Ref.h"

class VisitorData : public eng::Ref {
public:
    VisitorData();
    ~VisitorData() override;

    virtual int getNo() const;
    virtual void setNo(int value);
    virtual int getTarget() const;
    virtual void setTarget(int value);
    virtual float getRate() const;
    virtual void setRate(float value);
    virtual int getMinLevel() const;
    virtual void setMinLevel(int value);
    virtual int getMaxLevel() const;
    virtual void setMaxLevel(int value);
    virtual std::string getAsk() const;
    virtual void setAsk(std::string value);
    virtual std::string getAnswer() const;
    virtual void setAnswer(std::string value);

private:
    int _no = 0;
    int _target = 0;
    float _rate = 0.0f;
    int _minLevel = 0;
    int _maxLevel = 0;
    std::string _ask;
    std::string _answer;
};
