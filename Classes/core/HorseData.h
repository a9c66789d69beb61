#pragma once
// A race horse (horse_data); Rate and Waku are set by the loaders and the betting screen.
// Records start with one reference and are not autoreleased: whoever creates or receives one releases it.
#include <string>

#include "Ref.h"

class HorseData : public eng::Ref {
public:
    HorseData();
    ~HorseData() override;

    virtual int getNo() const;
    virtual void setNo(int value);
    virtual std::string getName() const;
    virtual void setName(std::string value);
    virtual int getLevel() const;
    virtual void setLevel(int value);
    virtual int getRace() const;
    virtual void setRace(int value);
    virtual float getRate() const;
    virtual void setRate(float value);
    virtual int getWaku() const;
    virtual void setWaku(int value);

private:
    int _no = 0;
    std::string _name;
    int _level = 0;
    int _race = 0;
    float _rate = 0.0f;
    int _waku = 0;
};
