/*
 * Holds one hostess's profile, texts, line lists and numbers behind virtual getters and setters.
 * The record is filled after construction, one setter at a time, and has no flag telling whether
 * the filling is complete, so a reader has to get it from code that has finished loading it. Its
 * lifetime follows the reference count of the base class.
 */
#pragma once
// A cabaret hostess (kyaba_data).
// Records start with one reference and are not autoreleased: whoever creates or receives one releases it.
#include <string>
#include <vector>

#include "Ref.h"

class KyabaData : public eng::Ref {
public:
    // Gives an empty record: numbers 0, texts and lists empty.
    KyabaData();
    ~KyabaData() override;

    virtual int getNo() const;
    virtual void setNo(int value);
    virtual std::string getName() const;
    virtual void setName(std::string value);
    virtual std::string getBlood() const;
    virtual void setBlood(std::string value);
    virtual std::string getZensyoku() const;
    virtual void setZensyoku(std::string value);
    virtual std::string getSeikaku() const;
    virtual void setSeikaku(std::string value);
    virtual std::string getComment() const;
    virtual void setComment(std::string value);
    // Returned by value, so the caller's list stays valid after the record is released.
    virtual std::vector<std::string> getWelcomes() const;
    virtual void setWelcomes(std::vector<std::string> value);
    virtual std::string getPresentComment() const;
    virtual void setPresentComment(std::string value);
    virtual std::string getLime() const;
    virtual void setLime(std::string value);
    virtual std::string getLimeThanks() const;
    virtual void setLimeThanks(std::string value);
    virtual std::string getLimeEigyo() const;
    virtual void setLimeEigyo(std::string value);
    virtual int getLevel() const;
    virtual void setLevel(int value);
    virtual int getItemNo() const;
    virtual void setItemNo(int value);
    virtual int getMitsugiMoney() const;
    virtual void setMitsugiMoney(int value);
    virtual std::vector<std::string> getTalks() const;
    virtual void setTalks(std::vector<std::string> value);
    virtual int getLike1stNo() const;
    virtual void setLike1stNo(int value);
    virtual int getLike2ndNo() const;
    virtual void setLike2ndNo(int value);
    virtual int getLike3rdNo() const;
    virtual void setLike3rdNo(int value);

private:
    // A 0 reads the same whether it was set or never set.
    int _no = 0;
    std::string _name;
    std::string _blood;
    std::string _zensyoku;
    std::string _seikaku;
    std::string _comment;
    // May be empty, so check the size before picking a line from it.
    std::vector<std::string> _welcomes;
    std::string _presentComment;
    std::string _lime;
    std::string _limeThanks;
    std::string _limeEigyo;
    int _level = 0;
    int _itemNo = 0;
    int _mitsugiMoney = 0;
    // Also empty until set; the same check is needed before an index is taken.
    std::vector<std::string> _talks;
    int _like1stNo = 0;
    int _like2ndNo = 0;
    int _like3rdNo = 0;
};
