#pragma once
// A gift sold at a club (kyaba_goods_data).
// Records start with one reference and are not autoreleased: whoever creates or receives one releases it.
#include <string>

#include "Ref.h"

class KyabaGoodsData : public eng::Ref {
public:
    KyabaGoodsData();
    ~KyabaGoodsData() override;

    virtual int getNo() const;
    virtual void setNo(int value);
    virtual std::string getName() const;
    virtual void setName(std::string value);
    virtual int getLevel() const;
    virtual void setLevel(int value);
    virtual int getPrice() const;
    virtual void setPrice(int value);

private:
    int _no = 0;
    std::string _name;
    int _level = 0;
    int _price = 0;
};
