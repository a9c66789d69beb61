#pragma once
// One of the wife's jobs (work_data).
// Records start with one reference and are not autoreleased: whoever creates or receives one releases it.
#include <string>

#include "Ref.h"

class WorkData : public eng::Ref {
public:
    WorkData();
    ~WorkData() override;

    virtual int getNo() const;
    virtual void setNo(int value);
    virtual std::string getName() const;
    virtual void setName(std::string value);
    virtual int getLevel() const;
    virtual void setLevel(int value);
    virtual int getMoney() const;
    virtual void setMoney(int value);
    virtual int getMin() const;
    virtual void setMin(int value);

private:
    int _no = 0;
    std::string _name;
    int _level = 0;
    int _money = 0;
    int _min = 0;
};
