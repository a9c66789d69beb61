// What a particle effect does with the numbers of its file: emission rate and cap, motion under
// gravity, size and colour over a particle's life, the same run for the same seed, and what it draws.
#include "Director.h"
#include "Harness.h"
#include "ParticleSystem.h"
#include "Scene.h"
#include "SoftwareRenderer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

using eng::ParticleSystem;
using eng::Vec2;
using testing_support::Harness;

namespace {

using Keys = std::map<std::string, double>;
constexpr double kLeftOut = -12345;   // a key the file does not hold

class ParticleSimulationTest : public ::testing::Test {
protected:
    // A particle file of the given numbers (on top of one steady stream straight up, no spread).
    ParticleSystem* effect(const Keys& changes, uint32_t seed = 7) {
        Keys keys = {{"duration", -1},     {"maxParticles", 100}, {"emissionRate", 30},   {"particleLifespan", 1},
                     {"angle", 90},        {"speed", 100},        {"startParticleSize", 10}, {"finishParticleSize", 2},
                     {"startColorRed", 1}, {"startColorGreen", 0}, {"startColorBlue", 0}, {"startColorAlpha", 1},
                     {"finishColorRed", 0}, {"finishColorGreen", 0}, {"finishColorBlue", 1}, {"finishColorAlpha", 1},
                     {"blendFuncSource", 770}, {"blendFuncDestination", 771}};
        for (const auto& [key, value] : changes) keys[key] = value;
        const std::string path = h.writablePath() + "/fx" + std::to_string(++files) + ".plist";
        std::ofstream out(path);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
        for (const auto& [key, value] : keys)
            if (value != kLeftOut) out << "<key>" << key << "</key><real>" << value << "</real>";
        out << "</dict></plist>\n";
        out.close();
        ParticleSystem::setDefaultSeed(seed);
        ParticleSystem* fx = ParticleSystem::create(path);
        EXPECT_NE(nullptr, fx);
        return fx;
    }
    void SetUp() override {
        scene = eng::Scene::create();
        h.run(scene);
    }
    Harness h;
    eng::Scene* scene = nullptr;
    int files = 0;
};

TEST_F(ParticleSimulationTest, EmitsAtItsRateUpToItsCapAndNothingOnceStopped) {
    struct Case {
        const char* what;
        Keys keys;
        int frames;
        int alive;
    };
    const Case cases[] = {
        {"30 a second for half a second", {}, 30, 15},
        {"the cap holds", {{"maxParticles", 10}}, 60, 10},
        {"a negative rate emits nothing", {{"emissionRate", -1e9}}, 30, 0},
        {"the dead make room", {{"particleLifespan", 0.25}}, 120, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleSystem* fx = effect(c.keys);
        scene->addChild(fx);
        h.step(c.frames);
        EXPECT_NEAR(c.alive, fx->getParticleCount(), 1);
        EXPECT_LE(fx->getParticleCount(), fx->getTotalParticles());
        fx->removeFromParent();
    }
    // Without "emissionRate" the stream keeps the cap filled over a lifespan: 20 a second.
    ParticleSystem* fx = effect({{"maxParticles", 20}, {"emissionRate", kLeftOut}});
    ASSERT_NE(nullptr, fx);
    EXPECT_FLOAT_EQ(20, fx->getEmissionRate());
    scene->addChild(fx);
    h.step(30);
    EXPECT_NEAR(10, fx->getParticleCount(), 1);
    fx->stopSystem();
    const int before = fx->getParticleCount();
    h.step(40);   // none born; those older than a second died
    EXPECT_NEAR(7, fx->getParticleCount(), 1);
    EXPECT_LT(fx->getParticleCount(), before);
    h.step(60);
    EXPECT_EQ(0, fx->getParticleCount());
}

TEST_F(ParticleSimulationTest, AParticleFliesUpAndFallsBackUnderGravityWhileItsSizeAndColourChange) {
    ParticleSystem* fx = effect({{"emissionRate", 1}, {"particleLifespan", 2}, {"gravityy", -100}, {"duration", 1.01}});
    scene->addChild(fx);
    h.step(60);   // the one particle is born at the end of the first second
    ASSERT_EQ(1, fx->getParticleCount());
    const ParticleSystem::Particle first = fx->getParticles()[0];
    EXPECT_NEAR(0, first.position.x, 1e-3);
    h.step(60);   // one second of flight: 100 t - 50 t^2 = 50 points up, falling at 0
    const ParticleSystem::Particle p = fx->getParticles().at(0);
    EXPECT_NEAR(50, p.position.y - first.position.y, 2.5);
    EXPECT_NEAR(0, p.velocity.y, 2);
    EXPECT_NEAR(0, p.position.x, 1e-3);
    EXPECT_FLOAT_EQ(10, p.startSize);
    EXPECT_FLOAT_EQ(2, p.finishSize);
    EXPECT_FLOAT_EQ(1, p.startColor.r);
    EXPECT_FLOAT_EQ(1, p.finishColor.b);
    h.step(61);
    EXPECT_EQ(0, fx->getParticleCount());
}

TEST_F(ParticleSimulationTest, TheSameSeedGivesTheSameRunAndAnotherSeedAnother) {
    const Keys spread = {{"angleVariance", 180}, {"speedVariance", 50}, {"sourcePositionVariancex", 40}};
    auto positions = [&](uint32_t seed) {
        ParticleSystem* fx = effect(spread, seed);
        scene->addChild(fx);
        h.step(20);
        std::vector<std::pair<float, float>> out;
        for (const auto& p : fx->getParticles()) out.push_back({p.position.x, p.position.y});
        fx->removeFromParent();
        return out;
    };
    const auto a = positions(11), b = positions(11), c = positions(12);
    ASSERT_EQ(10u, a.size());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Spread: not all on one line.
    bool apart = false;
    for (const auto& p : a) apart |= std::abs(p.first - a[0].first) > 1;
    EXPECT_TRUE(apart);
}

TEST_F(ParticleSimulationTest, ResetStartsOverWithNoParticleAndAFinishedEffectHoldsNone) {
    ParticleSystem* fx = effect({{"duration", 0.5}, {"particleLifespan", 0.25}});
    scene->addChild(fx);
    h.step(20);
    EXPECT_GT(fx->getParticleCount(), 0);
    fx->resetSystem();
    EXPECT_EQ(0, fx->getParticleCount());
    h.step(30 + 15 + 1);
    EXPECT_TRUE(fx->isFinished());
    EXPECT_EQ(0, fx->getParticleCount());
}

TEST_F(ParticleSimulationTest, DrawsEveryLiveParticleInTheWindowAtItsPlaceAndColour) {
    // A steady red stream straight up from the middle of a 320 x 480 window, drawn at 2 pixels a point.
    ParticleSystem* fx = effect({{"finishColorRed", 1}, {"finishColorBlue", 0}, {"finishParticleSize", 10}});
    fx->setPosition(Vec2(160, 100));
    scene->addChild(fx);
    h.step(30);
    eng::NullRenderer counter;
    scene->visit(counter, eng::AffineTransform::IDENTITY);
    EXPECT_EQ(static_cast<uint64_t>(fx->getParticleCount()), counter.getQuadCount());

    eng::SoftwareRenderer renderer;
    renderer.beginFrame(eng::Size(640, 960), eng::Size(320, 480));
    scene->visit(renderer, eng::AffineTransform::IDENTITY);
    renderer.endFrame();
    // The youngest particles sit just above the emitter, the oldest half a second (50 points) up.
    for (float up : {2.0f, 25.0f, 48.0f}) {
        const uint32_t pixel = renderer.getPixel(320, static_cast<int>(960 - (100 + up) * 2));
        EXPECT_GT(pixel >> 24, 150u) << "red at " << up << " points up";
        EXPECT_LT((pixel >> 8) & 0xFF, 60u) << up;
    }
    EXPECT_EQ(0x000000FFu, renderer.getPixel(320, 960 - 200 * 2));   // above the oldest: nothing
    EXPECT_EQ(0x000000FFu, renderer.getPixel(100, 960 - 120 * 2));   // beside the stream
    // Transparent effect: nothing drawn.
    fx->setOpacity(0);
    eng::NullRenderer none;
    scene->visit(none, eng::AffineTransform::IDENTITY);
    EXPECT_EQ(0u, none.getQuadCount());
}

TEST_F(ParticleSimulationTest, ThePackagedEffectsEmitVisibleParticles) {
    for (const char* file : {"rain.plist", "fever.plist", "jackpot1.plist", "kyaba.plist", "baken.plist"}) {
        SCOPED_TRACE(file);
        ParticleSystem* fx = ParticleSystem::create(file);
        ASSERT_NE(nullptr, fx);
        scene->addChild(fx);
        h.step(30);
        EXPECT_GT(fx->getParticleCount(), 5);
        ASSERT_FALSE(fx->getParticles().empty());
        EXPECT_GT(fx->getParticles()[0].startSize, 2);
        EXPECT_GT(fx->getParticles()[0].startColor.a, 0.2f);
        fx->removeFromParent();
    }
    // Rain falls; a fountain rises.
    ParticleSystem* rain = ParticleSystem::create("rain.plist");
    ParticleSystem* fountain = ParticleSystem::create("jackpot1.plist");
    scene->addChild(rain);
    scene->addChild(fountain);
    h.step(10);
    EXPECT_LT(rain->getParticles().at(0).velocity.y, 0);
    EXPECT_GT(fountain->getParticles().at(0).velocity.y, 0);
}

} // namespace
