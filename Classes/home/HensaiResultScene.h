#pragma once
// HensaiResultScene: the repayment result. When built it takes the outcome the home screen left in the
// settings ("hensai_result": 1 paid from cash, 2 borrowed, 3 paid with a gold wing, -1 given up, and for
// a payment "hensai_money", the amount repaid), writes 0 back to "hensai_money" and leaves
// "hensai_result" as it was. It tells the outcome; a tap leads home.
#include "Layer.h"

namespace eng {
class Scene;
}

class HensaiResultScene : public eng::Layer {
public:
    static eng::Scene* createScene();
    static HensaiResultScene* create();
    bool init() override;

    int getResult() const { return result; }
    int getRepaidMoney() const { return repaidMoney; }

    std::string getDescription() const override { return "HensaiResultScene"; }

protected:
    HensaiResultScene() = default;

private:
    void goHome();

    int result = 0;
    int repaidMoney = 0;
    bool leaving = false;
};
