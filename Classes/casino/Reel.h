#pragma once
// Reel: the record of one cell of a slot-machine reel strip: where the cell stands on its reel
// (0..22; the payline is 11), the symbol it shows (1..8) and whether it is still stepping.
#include "Ref.h"

class Reel : public eng::Ref {
public:
    Reel() = default;
    ~Reel() override = default;

    virtual int getPos() const { return pos; }
    virtual void setPos(int value) { pos = value; }
    virtual int getKind() const { return kind; }
    virtual void setKind(int value) { kind = value; }
    virtual bool getIsReel() const { return isReel; }
    virtual void setIsReel(bool value) { isReel = value; }

private:
    int pos = 0;
    int kind = 0;
    bool isReel = false;
};
