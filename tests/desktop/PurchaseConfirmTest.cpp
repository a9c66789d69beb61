// The window's confirmation of a simulated purchase: what it answers for each input, its queue, and
// that it is drawn over the frame.
#include "PurchaseConfirm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DesktopJava.h"
#include "Director.h"
#include "Harness.h"
#include "Layer.h"
#include "NativeCallbacks.h"
#include "Scene.h"
#include "SoftwareRenderer.h"

using desktop::PurchaseConfirm;
using eng::Vec2;

namespace {

// Checks the purchase dialog by feeding it touches and back keys directly and recording the
// callbacks it causes. SetUp registers handlers that append to answers and shows a plain white
// scene, so darkening by the dialog can be read from a pixel. Requests queue up: answering one
// brings the next forward, while the callbacks are compared after a step of the harness.
class PurchaseConfirmTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::NativeCallbacks::add(platform::kActivityClass, "onSuccess", [this](const platform::JavaArgs& a) {
            answers.push_back("onSuccess:" + (a.empty() ? std::string() : std::get<std::string>(a[0])));
        });
        platform::NativeCallbacks::add(platform::kActivityClass, "onCancel",
                                       [this](const platform::JavaArgs&) { answers.push_back("onCancel"); });
        auto* scene = eng::Scene::create();
        scene->addChild(eng::LayerColor::create(eng::Color4B(255, 255, 255, 255)));
        h.run(scene);
    }
    void TearDown() override {
        // The handlers capture this fixture, so they must be gone before it is destroyed.
        platform::NativeCallbacks::remove(platform::kActivityClass, "onSuccess");
        platform::NativeCallbacks::remove(platform::kActivityClass, "onCancel");
    }
    static Vec2 centre(const eng::Rect& r) { return Vec2(r.getMidX(), r.getMidY()); }

    testing_support::Harness h{640, 1136};
    PurchaseConfirm confirm;
    std::vector<std::string> answers;
};

TEST_F(PurchaseConfirmTest, AnswersByButtonOrBackKeyInTurn) {
    EXPECT_FALSE(confirm.touchEnded(Vec2(10, 10)));   // nothing shown: the game has the touch
    EXPECT_FALSE(confirm.back());
    confirm.ask("coin_100");
    confirm.ask("coin_500");
    confirm.ask("coin_900");
    ASSERT_TRUE(confirm.isShown());
    EXPECT_EQ("coin_100", confirm.productShown());
    EXPECT_TRUE(confirm.touchEnded(Vec2(5, 5)));      // outside the buttons: taken, no answer
    EXPECT_TRUE(confirm.touchEnded(centre(confirm.buyButton())));
    EXPECT_EQ("coin_500", confirm.productShown());
    EXPECT_TRUE(confirm.touchEnded(centre(confirm.cancelButton())));
    EXPECT_TRUE(confirm.back());
    EXPECT_FALSE(confirm.isShown());
    EXPECT_EQ("", confirm.productShown());
    h.step();   // the answers arrive on the main thread, like the Java part's
    // Buy answers the first request, the cancel button the second and the back key the third, so
    // the order also proves the queue.
    EXPECT_EQ((std::vector<std::string>{"onSuccess:coin_100", "onCancel", "onCancel"}), answers);
}

TEST_F(PurchaseConfirmTest, DrawnOverTheFrameWhileShown) {
    eng::SoftwareRenderer r;
    eng::Director::getInstance()->setRenderer(&r);
    h.step();
    EXPECT_EQ(0xFFFFFFFFu, r.getPixel(5, 5));
    confirm.ask("coin_100");
    h.step();
    // Drawn after the step, since the dialog goes over the finished frame.
    confirm.draw(r);
    const uint32_t dimmed = r.getPixel(5, 5);
    // The top byte is red: white has 0xFF there, and the dimmed pixel must fall below 0xA0.
    EXPECT_LT(dimmed >> 24, 0xA0u);   // the game behind it darkened
    const eng::Rect buy = confirm.buyButton();
    // Two pixels make a point, and image rows run downwards while points run upwards. A button
    // origin of (60,200) would give pixel (124,732), four pixels inside the corner.
    const int bx = static_cast<int>(buy.origin.x * 2 + 4), by = 1136 - static_cast<int>(buy.origin.y * 2 + 4);
    EXPECT_EQ(0x289646FFu, r.getPixel(bx, by));   // the "Buy" button's green
    confirm.back();
    h.step();
    confirm.draw(r);
    EXPECT_EQ(0xFFFFFFFFu, r.getPixel(5, 5));
    // The renderer is local to this test, so the Director must let go of its address before it is
    // destroyed.
    eng::Director::getInstance()->setRenderer(nullptr);
}

} // namespace
