#pragma once
// An item of the catalogue (item_data).
// Records start with one reference and are not autoreleased: whoever creates or receives one releases it.
#include <string>

#include "Ref.h"

class ItemData : public eng::Ref {
public:
    ItemData();
    ~ItemData() override;

    virtual int getNo() const;
    virtual void setNo(int value);
    virtual std::string getName() const;
    virtual void setName(std::string value);
    virtual std::string getDetail() const;
    virtual void setDetail(std::string value);

private:
    int _no = 0;
    std::string _name;
    std::string _detail;
};
