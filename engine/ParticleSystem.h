#pragma once
// A particle effect read from a particle file (a property list: "duration", "particleLifespan",
// "particleLifespanVariance", ... as particle editors write them).
//
// Timing, which the game depends on:
//   - it emits from the moment it runs (time counts only while it is running and not paused) until
//     its duration has passed, or until stopSystem(); a duration of -1 emits until stopped;
//   - the last particles live up to particleLifespan + particleLifespanVariance after emission ends;
//     then the effect is finished, and with auto-remove set it removes itself from its parent (with
//     cleanup) at that frame.
// Simulation: while emitting, "emissionRate" particles a second (default maxParticles / lifespan) are
// born at the emitter (spread by "sourcePositionVariancex/y"), at most "maxParticles" alive, each with a
// life, a speed and a direction ("angle" in degrees, 90 is up; "...Variance" spreads each value either
// way), pulled by "gravityx/y" (points a second squared), changing size from "startParticleSize" to
// "finishParticleSize" and colour from "startColor*" to "finishColor*" (0..1, with "...Variance").
// Particles live in the emitter's own space and are drawn as soft round dots with the file's blend
// function ("blendFuncSource/Destination"). The random numbers come from the effect's own generator,
// seeded with the seed (setDefaultSeed for new effects, setSeed for one), so a run is the same every time.
// Its content size is (0, 0) unless set; position, scale and tag are those of any node.
#include <cstdint>
#include <string>
#include <vector>

#include "Node.h"
#include "Renderer.h"

namespace eng {

class ParticleSystem : public Node {
public:
    static constexpr float DURATION_INFINITY = -1.0f;

    struct Particle {
        Vec2 position;   // in the emitter's space
        Vec2 velocity;   // points a second
        float life = 0;         // seconds left
        float totalLife = 0;
        float startSize = 0, finishSize = 0;
        Color4F startColor, finishColor;
    };

    // Null (and logged with the name) when the file is missing or holds no duration.
    static ParticleSystem* create(const std::string& plistFile);
    bool initWithFile(const std::string& plistFile);

    void setAutoRemoveOnFinish(bool autoRemove) { _autoRemoveOnFinish = autoRemove; }
    bool isAutoRemoveOnFinish() const { return _autoRemoveOnFinish; }

    void stopSystem();    // ends the emission now; live particles still fade out
    void resetSystem();   // starts emitting again from time 0, with no particle alive
    bool isActive() const { return _active; }   // still emitting
    bool isFinished() const { return _finished; }

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    float getParticleLifespan() const { return _lifespan; }
    float getElapsed() const { return static_cast<float>(_elapsed); }
    const std::string& getFileName() const { return _fileName; }

    // The live particles, and the most there may be.
    const std::vector<Particle>& getParticles() const { return _particles; }
    int getParticleCount() const { return static_cast<int>(_particles.size()); }
    int getTotalParticles() const { return _maxParticles; }
    float getEmissionRate() const { return _rate; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    // The seed of effects made from now on (tests); setSeed restarts this effect's generator.
    static void setDefaultSeed(uint32_t seed);
    void setSeed(uint32_t seed) { _random = seed ? seed : 1; }

    void update(float delta) override;
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    std::string getDescription() const override { return "ParticleSystem"; }

private:
    float random01();                    // 0 <= x < 1
    float spread(float value, float variance) { return value + variance * (random01() * 2 - 1); }
    void emitOne();
    void simulate(float delta);

    std::string _fileName;
    float _duration = 0;
    float _lifespan = 0;        // the longest a particle lives
    double _elapsed = 0;        // since the emission started
    double _sinceStop = 0;      // since the emission ended
    bool _active = true;
    bool _finished = false;
    bool _autoRemoveOnFinish = false;

    // what the file describes
    int _maxParticles = 0;
    float _rate = 0;
    float _life = 0, _lifeVar = 0;
    float _angle = 90, _angleVar = 0;
    float _speed = 0, _speedVar = 0;
    Vec2 _gravity;
    Vec2 _sourceVar;
    float _startSize = 0, _startSizeVar = 0, _finishSize = -1, _finishSizeVar = 0;
    Color4F _startColor, _startColorVar, _finishColor, _finishColorVar;
    BlendFunc _blendFunc = BlendFunc::ADDITIVE;

    std::vector<Particle> _particles;
    double _emitCarry = 0;      // a part of a particle not yet emitted
    uint32_t _random = 1;
};

// The name the game uses for the drawn variant.
using ParticleSystemQuad = ParticleSystem;

} // namespace eng
