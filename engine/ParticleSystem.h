#pragma once
// A particle effect read from a particle file (a property list: "duration", "particleLifespan",
// "particleLifespanVariance", ... as particle editors write them).
//
// Headless, no particle is simulated; what the game depends on is the effect's timing:
//   - it emits from the moment it runs (time counts only while it is running and not paused) until
//     its duration has passed, or until stopSystem(); a duration of -1 emits until stopped;
//   - the last particles live up to particleLifespan + particleLifespanVariance after emission ends;
//     then the effect is finished, and with auto-remove set it removes itself from its parent (with
//     cleanup) at that frame.
// Its content size is (0, 0) unless set; position, scale and tag are those of any node.
#include <string>

#include "Node.h"

namespace eng {

class ParticleSystem : public Node {
public:
    static constexpr float DURATION_INFINITY = -1.0f;

    // Null (and logged with the name) when the file is missing or holds no duration.
    static ParticleSystem* create(const std::string& plistFile);
    bool initWithFile(const std::string& plistFile);

    void setAutoRemoveOnFinish(bool autoRemove) { _autoRemoveOnFinish = autoRemove; }
    bool isAutoRemoveOnFinish() const { return _autoRemoveOnFinish; }

    void stopSystem();    // ends the emission now; live particles still fade out
    void resetSystem();   // starts emitting again from time 0
    bool isActive() const { return _active; }   // still emitting
    bool isFinished() const { return _finished; }

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    float getParticleLifespan() const { return _lifespan; }
    float getElapsed() const { return static_cast<float>(_elapsed); }
    const std::string& getFileName() const { return _fileName; }

    void update(float delta) override;
    std::string getDescription() const override { return "ParticleSystem"; }

private:
    std::string _fileName;
    float _duration = 0;
    float _lifespan = 0;        // the longest a particle lives
    double _elapsed = 0;        // since the emission started
    double _sinceStop = 0;      // since the emission ended
    bool _active = true;
    bool _finished = false;
    bool _autoRemoveOnFinish = false;
};

// The name the game uses for the drawn variant; headless they are the same.
using ParticleSystemQuad = ParticleSystem;

} // namespace eng
