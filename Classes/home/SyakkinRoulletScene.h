#pragma once
// SyakkinRoulletScene: the debt roulette that starts a new cycle once the whole debt is repaid. A wheel
// of ten debt amounts (in ten-thousands of yuan, by the clear count) turns 36 degrees every 0.05 s from
// the build; a popup asks for STOP, and the press takes the amount under the pointer as the new debt and
// saves the new cycle: house level 5, fresh cash, one more cleared debt, no job, no forced labour, and a
// tenth of the old cash set aside ("goRoomFromClear", "kurikoshi_money") for the next home screen's
// status bar. A second later a popup tells the new debt; its OK leads home.
//
// Tags: background 1, wheel 5, STOP's menu 8 (its button 1) (on the background), message overlay 6 (on
// the layer), its panel 7, the panel's menu 8 (its OK 1).
#include <array>
#include <functional>
#include <string>

#include "Layer.h"

namespace eng {
class Scene;
}

class SyakkinRoulletScene : public eng::LayerColor {
public:
    static eng::Scene* createScene();
    static SyakkinRoulletScene* create();
    bool init() override;

    void routate_roulette();
    void showStartMessage();
    void showEndMessage();
    // The STOP button's action.
    void stopRoulette();

    // The wheel's picture and entries for a clear count.
    static std::string wheelPicture(int clearCount);
    static std::array<int, 10> wheelValues(int clearCount);

    int getCounter() const { return m_roulette_counter; }
    bool isStopped() const { return m_roulette_stopped; }
    const std::array<int, 10>& getValues() const { return m_roulette_values; }

    std::string getDescription() const override { return "SyakkinRoulletScene"; }

    enum Tag { kTagBackground = 1, kTagWheel = 5, kTagOverlay = 6, kTagPanel = 7, kTagButtons = 8 };

protected:
    SyakkinRoulletScene() = default;

private:
    // A message popup; its OK slides the panel out, then lastStep runs.
    void showMessage(const std::string& text, const std::function<void()>& lastStep);

    std::array<int, 10> m_roulette_values{};
    int m_roulette_counter = 0;
    bool m_roulette_stopped = false;
    bool leaving = false;
};
