#pragma once
// One page of a story (ending_data).
// Records start with one reference and are not autoreleased: whoever creates or receives one releases it.
#include <string>

#include "Ref.h"

class StoryData : public eng::Ref {
public:
    StoryData();
    ~StoryData() override;

    virtual int getNo() const;
    virtual void setNo(int value);
    virtual int getLevel() const;
    virtual void setLevel(int value);
    virtual int getPart() const;
    virtual void setPart(int value);
    virtual std::string getImageName() const;
    virtual void setImageName(std::string value);
    virtual std::string getMessage() const;
    virtual void setMessage(std::string value);

private:
    int _no = 0;
    int _level = 0;
    int _part = 0;
    std::string _imageName;
    std::string _message;
};
