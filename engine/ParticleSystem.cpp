#include "ParticleSystem.h"

#include <algorithm>
#include <new>

#include "FileUtils.h"
#include "Log.h"
#include "Scheduler.h"

namespace eng {

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    return createWith(new (std::nothrow) ParticleSystem(), &ParticleSystem::initWithFile, plistFile);
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    if (!Node::init()) return false;
    FileUtils* files = FileUtils::getInstance();
    std::string path = files->fullPathForFilename(plistFile);
    if (path.empty()) {
        log("ParticleSystem: particle file \"%s\" not found", plistFile.c_str());
        return false;
    }
    ValueMap map = files->getValueMapFromFile(path);
    auto duration = map.find("duration");
    if (duration == map.end()) {
        log("ParticleSystem: particle file \"%s\" has no duration", plistFile.c_str());
        return false;
    }
    _fileName = plistFile;
    _duration = static_cast<float>(duration->second.asDouble());
    float life = 0, variance = 0;
    auto it = map.find("particleLifespan");
    if (it != map.end()) life = static_cast<float>(it->second.asDouble());
    it = map.find("particleLifespanVariance");
    if (it != map.end()) variance = static_cast<float>(it->second.asDouble());
    _lifespan = std::max(0.0f, life + std::max(0.0f, variance));
    setAnchorPoint(Vec2(0.5f, 0.5f));
    resetSystem();
    scheduleUpdate();
    return true;
}

void ParticleSystem::stopSystem() {
    if (!_active) return;
    _active = false;
    _sinceStop = 0;
}

void ParticleSystem::resetSystem() {
    _active = true;
    _finished = false;
    _elapsed = 0;
    _sinceStop = 0;
}

void ParticleSystem::update(float delta) {
    if (_finished) return;
    if (_active) {
        _elapsed += delta;
        if (_duration >= 0 && _elapsed + kTimeEpsilon >= _duration) {
            _active = false;
            _sinceStop = _elapsed - _duration;   // the rest of the frame already counts toward the fade
        }
    } else {
        _sinceStop += delta;
    }
    if (!_active && _sinceStop + kTimeEpsilon >= _lifespan) {
        _finished = true;
        if (_autoRemoveOnFinish && getParent()) removeFromParentAndCleanup(true);
    }
}

} // namespace eng
