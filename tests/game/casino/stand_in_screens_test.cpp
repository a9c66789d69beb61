// The slot machine and a race as a player sees them in the window: drawn by the software renderer
// from the generated stand-in pictures, the reels show symbols that differ, the buttons their
// captions, the runners figures of their own colours. Set STAND_IN_SHOTS to a folder to keep the
// screenshots.
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "CasinoTestSupport.h"
#include "Director.h"
#include "SoftwareRenderer.h"
#include "Sprite.h"
#include "SpriteFrame.h"
#include "keiba_fixture.h"

namespace {

struct Shot {
    eng::SoftwareRenderer renderer;
    eng::Size design, frame;

    explicit Shot(eng::Scene* scene, const char* name) {
        eng::Director* director = eng::Director::getInstance();
        design = director->getWinSize();
        frame = director->getFrameSize();
        renderer.beginFrame(frame, design);
        scene->visit(renderer, eng::AffineTransform::IDENTITY);
        renderer.endFrame();
        if (const char* folder = std::getenv("STAND_IN_SHOTS"))
            renderer.saveToFile(std::string(folder) + "/" + name + "-" + std::to_string(static_cast<int>(frame.height)) + ".png");
    }
    // The screen pixel under a point of a node (node space).
    uint32_t at(const eng::Node* node, const eng::Vec2& local) const {
        const eng::Vec2 world = node->convertToWorldSpace(local);
        return renderer.getPixel(static_cast<int>(world.x * frame.width / design.width),
                                 static_cast<int>(frame.height - world.y * frame.height / design.height));
    }
    // The pixel of the sprite's own picture at the same point (what the generator drew).
    static uint32_t picture(const eng::Sprite* sprite, const eng::Vec2& local) {
        const eng::SpriteFrame* f = sprite->getSpriteFrame();
        const eng::Rect px = f->getRectInPixels();
        const float s = px.size.width / sprite->getContentSize().width;
        return f->getTexture()->getImage().getPixel(static_cast<int>(px.origin.x + local.x * s),
                                                    static_cast<int>(px.origin.y + px.size.height - local.y * s));
    }
    // Caption strokes: near-white pixels in the middle of a button.
    int whiteIn(const eng::Node* button) const {
        const eng::Size size = button->getContentSize();
        int white = 0;
        for (float x = size.width * 0.2f; x < size.width * 0.8f; x += 0.5f)
            for (float y = size.height * 0.25f; y < size.height * 0.75f; y += 0.5f)
                white += (at(button, eng::Vec2(x, y)) >> 8) >= 0xEBEBEBu;
        return white;
    }
};

void spritesNamed(eng::Node* node, const std::string& prefix, std::vector<eng::Sprite*>& found) {
    if (!node || !node->isVisible()) return;
    auto* sprite = dynamic_cast<eng::Sprite*>(node);
    if (sprite && sprite->getResourceName().compare(0, prefix.size(), prefix) == 0) found.push_back(sprite);
    for (eng::Node* child : node->getChildren()) spritesNamed(child, prefix, found);
}

std::vector<eng::Sprite*> spritesNamed(eng::Node* root, const std::string& prefix) {
    std::vector<eng::Sprite*> found;
    spritesNamed(root, prefix, found);
    return found;
}

// A 5 x 5 grid of the sprite's pixels on the screen, or nothing when any differs from its picture
// (the sprite is covered or clipped there).
std::vector<uint32_t> seenAsDrawn(const Shot& shot, const eng::Sprite* sprite) {
    std::vector<uint32_t> grid;
    const eng::Size size = sprite->getContentSize();
    for (int i = 1; i <= 5; ++i) {
        for (int j = 1; j <= 5; ++j) {
            const eng::Vec2 p(size.width * i / 6, size.height * j / 6);
            if (shot.at(sprite, p) != Shot::picture(sprite, p)) return {};
            grid.push_back(shot.at(sprite, p));
        }
    }
    return grid;
}

class SlotLooksTest : public CasinoTest {
protected:
    void SetUp() override {
        CasinoTest::SetUp();
        Util::setUserDefaultInt(keys::kTutorial9, 1);
        Util::setUserDefaultInt(keys::kTutorial34, 1);
        setCash(100000);
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, SlotLooksTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(SlotLooksTest, TheReelsShowSymbolsThatDifferAndTheButtonsTheirCaptions) {
    SlotPlayScene* slot = openMachine(500);
    ASSERT_NE(nullptr, slot);
    harness.step(10);
    const Shot shot(harness.scene(), "slot");
    // Each reel symbol seen through the machine's window is the generator's picture of that symbol.
    std::set<std::string> kinds;
    std::set<std::vector<uint32_t>> looks;
    for (eng::Sprite* cell : spritesNamed(harness.scene(), "slot_reel")) {
        const std::vector<uint32_t> seen = seenAsDrawn(shot, cell);
        if (seen.empty()) continue;   // behind the panel
        kinds.insert(cell->getResourceName());
        looks.insert(seen);
        EXPECT_GE(std::set<uint32_t>(seen.begin(), seen.end()).size(), 2u) << cell->getResourceName() << " is a flat box";
    }
    EXPECT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds.size(), looks.size()) << "two symbols look alike";
    for (const char* button : {"slot_buttonB.png", "slot_buttonA.png"}) {
        eng::MenuItemSprite* item = buttonOf(harness.scene(), button);
        ASSERT_NE(nullptr, item) << button;
        EXPECT_GT(shot.whiteIn(item), 20) << button << ": no caption";
    }
}

// The contrast ratio of two colours (relative luminance, as for text on a page): 1 for the same
// colour, 21 for black on white.
double contrast(uint32_t rgba, const eng::Color3B& text) {
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    auto luminance = [&](double r, double g, double b) { return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b); };
    const double a = luminance(rgba >> 24, (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF);
    const double t = luminance(text.r, text.g, text.b);
    return (std::max(a, t) + 0.05) / (std::min(a, t) + 0.05);
}

// The colour most of a label's box shows on the screen apart from its text: what the text stands on.
uint32_t groundOf(const Shot& shot, const eng::Label* label) {
    const eng::Size size = label->getContentSize();
    const eng::Color4B text = label->getTextColor();
    std::map<uint32_t, int> counts;
    for (float x = 0.5f; x < size.width; x += 1.0f) {
        for (float y = 0.5f; y < size.height; y += 1.0f) {
            const uint32_t p = shot.at(label, eng::Vec2(x, y));
            const int d = std::abs(int(p >> 24) - text.r) + std::abs(int((p >> 16) & 0xFF) - text.g) +
                          std::abs(int((p >> 8) & 0xFF) - text.b);
            if (d > 90) ++counts[p & 0xF0F0F000u];   // not the text itself; nearby shades counted together
        }
    }
    uint32_t ground = 0;
    int most = -1;
    for (const auto& entry : counts)
        if (entry.second > most) ground = entry.first, most = entry.second;
    return ground | 0x08080800u;
}

void labelsBelow(eng::Node* node, std::vector<eng::Label*>& found) {
    if (!node || !node->isVisible()) return;
    if (auto* label = dynamic_cast<eng::Label*>(node)) {
        if (!label->getString().empty()) found.push_back(label);
    }
    for (eng::Node* child : node->getChildren()) labelsBelow(child, found);
}

TEST_P(SlotLooksTest, EveryTextOfEachMachineStandsOutFromWhatIsBehindIt) {
    for (int machine : {50, 500, 2000, 5000, 20000}) {
        SlotPlayScene* slot = openMachine(machine);
        ASSERT_NE(nullptr, slot);
        harness.step(10);
        const Shot shot(harness.scene(), ("slot" + std::to_string(machine)).c_str());
        std::vector<eng::Label*> labels;
        for (eng::Node* child : slot->getChildren()) {
            // the status bar and the item bar are the kit's and the shop's
            if (child->getTag() != SlotPlayScene::kTagHeader && child->getTag() != SlotPlayScene::kTagItemBar)
                labelsBelow(child, labels);
        }
        EXPECT_GE(labels.size(), 9u);
        for (const eng::Label* label : labels) {
            const eng::Color4B c = label->getTextColor();
            EXPECT_GE(contrast(groundOf(shot, label), eng::Color3B(c.r, c.g, c.b)), 3.0)
                << machine << " \"" << label->getString() << "\"";
        }
    }
}

class StakeChoiceLooksTest : public CasinoTest {};
INSTANTIATE_TEST_SUITE_P(BothHeights, StakeChoiceLooksTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(StakeChoiceLooksTest, EachMachineIsDrawnWholeInItsOwnLookAndTheReturnButtonShows) {
    Util::setUserDefaultInt(keys::kTutorial8, 1);
    bars_test::runSql(harness.writablePath() + "/app.db", "UPDATE user_status SET clear_count=4");
    harness.run(SlotScene::createScene());
    harness.step(10);
    const Shot shot(harness.scene(), "stake");
    std::set<std::vector<uint32_t>> looks;
    for (const auto& machine : SlotScene::kMachines) {
        eng::MenuItemSprite* item = buttonOf(harness.scene(), machine.frame);
        ASSERT_NE(nullptr, item) << machine.frame;
        auto* picture = static_cast<eng::Sprite*>(item->getNormalImage());
        const eng::Size size = picture->getContentSize();
        std::vector<uint32_t> grid;
        for (int i = 0; i < 9; ++i) {
            for (int j = 0; j < 9; ++j) {
                const eng::Vec2 p(size.width * (i + 0.5f) / 9, size.height * (j + 0.5f) / 9);
                EXPECT_EQ(shot.at(picture, p), Shot::picture(picture, p)) << machine.stake << " covered at " << i << "," << j;
                grid.push_back(Shot::picture(picture, p));
            }
        }
        looks.insert(grid);
    }
    EXPECT_EQ(looks.size(), 5u) << "two machines look alike";
    eng::MenuItemSprite* back = buttonOf(harness.scene(), "button_return.png");
    ASSERT_NE(nullptr, back);
    EXPECT_GT(shot.whiteIn(back), 20) << "the return button is hidden";
}

class RaceLooksTest : public keiba_test::KeibaRaceTestBase {
protected:
    void SetUp() override {
        KeibaRaceTestBase::SetUp();
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("keiba1.plist"));
    }
};
INSTANTIATE_TEST_SUITE_P(BothHeights, RaceLooksTest, ::testing::Values(960.0f, 1136.0f));

TEST_P(RaceLooksTest, TheRunnersAreHorsesOfTheirOwnColoursWithTheirNumbers) {
    ASSERT_NE(nullptr, startRace(1));
    harness.advance(7.6);   // the runners have left the gates
    const Shot shot(harness.scene(), "race");
    EXPECT_FALSE(spritesNamed(harness.scene(), "keibauma").empty());
    // Every runner is drawn as the generator's horse; a runner's picture differs from the others'.
    std::set<uint32_t> silks;
    int drawn = 0;
    for (eng::Sprite* runner : spritesNamed(harness.scene(), "keibauma")) {
        const eng::Size size = runner->getContentSize();
        // the rider's silks above the horse's back (where the generator puts them), and clear ground around
        const float s = runner->getSpriteFrame()->getRectInPixels().size.width / size.width;
        const float h = size.height * s, room = h - (std::min(std::max(h / 6, 16.0f), 32.0f) + 4);
        const eng::Vec2 rider(size.width * 0.45f, (h - room * 0.275f) / s);
        if (shot.at(runner, rider) == Shot::picture(runner, rider)) ++drawn;
        silks.insert(Shot::picture(runner, rider));
        EXPECT_EQ(0u, Shot::picture(runner, eng::Vec2(1, size.height - 1)) & 0xFF) << runner->getResourceName();
    }
    EXPECT_GE(drawn, 4);
    EXPECT_GE(silks.size(), 6u) << "runners look alike";
}

} // namespace
