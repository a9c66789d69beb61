/*
 * Loads a particle effect from a property list, moves its particles each frame and draws each live
 * one as a tinted quad. Loading fills the settings, seeds the generator, resets the run state and
 * schedules the per-frame update. Each update advances the emission clock, ages the living
 * particles, emits new ones and then checks whether the effect is over. Drawing changes no
 * particle: size and colour are worked out from the life each has left.
 */
#include "ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "FileUtils.h"
#include "Image.h"
#include "Log.h"
#include "Scheduler.h"
#include "Texture2D.h"

namespace eng {

namespace {

// Must stay non-zero: xorshift maps 0 to 0, so a zero seed would yield the same number forever.
// Both seed setters turn 0 into 1 for this reason.
uint32_t defaultSeed = 0x2545F491u;

// A round dot, opaque in the middle and fading to the rim, shared by every effect.
const Texture2D* dotTexture() {
    // Built once, on the first call; a null result is kept as well, so a failed build is not tried
    // again.
    static Texture2D* dot = [] {
        constexpr int kSize = 32;
        Image image;
        if (!image.initWithSize(kSize, kSize)) return static_cast<Texture2D*>(nullptr);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const float dx = (x + 0.5f) / kSize * 2 - 1, dy = (y + 0.5f) / kSize * 2 - 1;
                const float d = std::sqrt(dx * dx + dy * dy);
                // With d = 0 at the centre and 1 at the rim, the dot is opaque up to d = 0.6 and
                // then fades: d = 0.8 gives 0.5. The corners lie beyond 1 and clamp to 0.
                const float a = std::clamp((1 - d) * 2.5f, 0.0f, 1.0f);
                image.setPixel(x, y, 255, 255, 255, static_cast<uint8_t>(a * 255));
            }
        }
        Texture2D* texture = Texture2D::createWithImage(image);
        if (texture) texture->retain();   // lives as long as the process
        return texture;
    }();
    return dot;
}

float number(const ValueMap& map, const char* key, float otherwise) {
    auto it = map.find(key);
    return it == map.end() ? otherwise : static_cast<float>(it->second.asDouble());
}

// Each channel falls back on its own, so a file may give only some of the four.
Color4F colour(const ValueMap& map, const std::string& prefix, const Color4F& otherwise) {
    return Color4F(number(map, (prefix + "Red").c_str(), otherwise.r), number(map, (prefix + "Green").c_str(), otherwise.g),
                   number(map, (prefix + "Blue").c_str(), otherwise.b), number(map, (prefix + "Alpha").c_str(), otherwise.a));
}

// Rounds to nearest: 0.5 becomes 128.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

} // namespace

void ParticleSystem::setDefaultSeed(uint32_t seed) { defaultSeed = seed ? seed : 1; }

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
    _life = std::max(0.0f, number(map, "particleLifespan", 0));
    _lifeVar = std::max(0.0f, number(map, "particleLifespanVariance", 0));
    // The longest life emitOne can hand out; update waits this long after emission ends before
    // finishing.
    _lifespan = _life + _lifeVar;
    // A file asking for absurd numbers is held to what a screen can show.
    _maxParticles = std::clamp(static_cast<int>(number(map, "maxParticles", 0)), 0, 2000);
    // By default a full set is born over one mean life: 100 particles living 2 seconds give 50 a
    // second.
    _rate = number(map, "emissionRate", _life > 0 ? _maxParticles / _life : 0);
    // A tiny life can push the division to infinity; such a rate emits nothing.
    if (!std::isfinite(_rate) || _rate < 0) _rate = 0;
    _rate = std::min(_rate, 10000.0f);
    _angle = number(map, "angle", 90);
    _angleVar = number(map, "angleVariance", 0);
    _speed = number(map, "speed", 0);
    _speedVar = number(map, "speedVariance", 0);
    _gravity = Vec2(number(map, "gravityx", 0), number(map, "gravityy", 0));
    _sourceVar = Vec2(number(map, "sourcePositionVariancex", 0), number(map, "sourcePositionVariancey", 0));
    _startSize = number(map, "startParticleSize", 0);
    _startSizeVar = number(map, "startParticleSizeVariance", 0);
    _finishSize = number(map, "finishParticleSize", -1);   // -1: keeps its start size
    _finishSizeVar = number(map, "finishParticleSizeVariance", 0);
    _startColor = colour(map, "startColor", Color4F(1, 1, 1, 1));
    _startColorVar = colour(map, "startColorVariance", Color4F(0, 0, 0, 0));
    _finishColor = colour(map, "finishColor", _startColor);
    _finishColorVar = colour(map, "finishColorVariance", Color4F(0, 0, 0, 0));
    _blendFunc.src = static_cast<uint32_t>(number(map, "blendFuncSource", static_cast<float>(blend::SRC_ALPHA)));
    _blendFunc.dst = static_cast<uint32_t>(number(map, "blendFuncDestination", static_cast<float>(blend::ONE)));
    _random = defaultSeed;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    resetSystem();
    scheduleUpdate();
    return true;
}

float ParticleSystem::random01() {
    // xorshift32: small, and the same sequence on every platform
    _random ^= _random << 13;
    _random ^= _random >> 17;
    _random ^= _random << 5;
    // The top 24 bits fit a float exactly, so the result cannot round up to 1.
    return static_cast<float>(_random >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::stopSystem() {
    // A repeated call must not restart the fade-out clock.
    if (!_active) return;
    _active = false;
    _sinceStop = 0;
}

// The generator is not reseeded, so a second run continues the random sequence; call setSeed to
// replay the first.
void ParticleSystem::resetSystem() {
    _active = true;
    _finished = false;
    _elapsed = 0;
    _sinceStop = 0;
    _emitCarry = 0;
    _particles.clear();
}

void ParticleSystem::emitOne() {
    Particle p;
    p.totalLife = p.life = std::max(0.0f, spread(_life, _lifeVar));
    if (p.life <= 0) return;
    p.position = Vec2(spread(0, _sourceVar.x), spread(0, _sourceVar.y));
    const float angle = spread(_angle, _angleVar) * 3.14159265f / 180.0f;
    const float speed = spread(_speed, _speedVar);
    p.velocity = Vec2(std::cos(angle) * speed, std::sin(angle) * speed);
    p.startSize = std::max(0.0f, spread(_startSize, _startSizeVar));
    // A negative finish size keeps the size drawn at birth, and the finish variance is then
    // ignored.
    p.finishSize = _finishSize < 0 ? p.startSize : std::max(0.0f, spread(_finishSize, _finishSizeVar));
    auto vary = [this](const Color4F& c, const Color4F& v) {
        return Color4F(std::clamp(spread(c.r, v.r), 0.0f, 1.0f), std::clamp(spread(c.g, v.g), 0.0f, 1.0f),
                       std::clamp(spread(c.b, v.b), 0.0f, 1.0f), std::clamp(spread(c.a, v.a), 0.0f, 1.0f));
    };
    p.startColor = vary(_startColor, _startColorVar);
    p.finishColor = vary(_finishColor, _finishColorVar);
    _particles.push_back(p);
}

void ParticleSystem::simulate(float delta) {
    for (Particle& p : _particles) {
        p.life -= delta;
        // Velocity changes before position, so the move uses the new speed: from rest, gravity
        // -100 over 0.1 s gives velocity -10 and a move of -1.
        p.velocity = Vec2(p.velocity.x + _gravity.x * delta, p.velocity.y + _gravity.y * delta);
        p.position = Vec2(p.position.x + p.velocity.x * delta, p.position.y + p.velocity.y * delta);
    }
    _particles.erase(std::remove_if(_particles.begin(), _particles.end(), [](const Particle& p) { return p.life <= 0; }),
                     _particles.end());
}

void ParticleSystem::update(float delta) {
    if (_finished) return;
    // Remembered because the frame that ends the emission still owes its last particles.
    const bool wasActive = _active;
    double emitting = 0;   // how much of this frame the emitter emitted
    if (_active) {
        _elapsed += delta;
        emitting = delta;
        // With duration 1, going from 0.9 by 0.25 gives 1.15: 0.15 counts toward the fade and 0.10
        // still emits. A negative duration never gets here.
        if (_duration >= 0 && _elapsed + kTimeEpsilon >= _duration) {
            _active = false;
            _sinceStop = _elapsed - _duration;   // the rest of the frame already counts toward the fade
            emitting = std::max(0.0, delta - _sinceStop);
        }
    } else {
        _sinceStop += delta;
    }
    // Runs before emission, so newborn particles are not aged by the frame they are born in.
    simulate(delta);
    if (wasActive && _rate > 0) {
        // Fractions carry over: at 50 a second and 1/60 s frames, the first frame reaches 0.83 and
        // emits none, the second reaches 1.67 and emits one.
        _emitCarry += emitting * _rate;
        while (_emitCarry >= 1) {
            _emitCarry -= 1;
            // At the cap the birth is dropped, not postponed, so no burst follows when room
            // appears.
            if (static_cast<int>(_particles.size()) < _maxParticles) emitOne();
        }
    }
    if (!_active && _sinceStop + kTimeEpsilon >= _lifespan) {
        _finished = true;
        _particles.clear();
        // Kept last, since removal gives up the parent's reference to this node.
        if (_autoRemoveOnFinish && getParent()) removeFromParentAndCleanup(true);
    }
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    if (_particles.empty()) return;
    const Texture2D* dot = dotTexture();
    const float opacity = getDisplayedOpacity() / 255.0f;
    for (const Particle& p : _particles) {
        const float t = p.totalLife > 0 ? 1 - p.life / p.totalLife : 1;   // 0 at birth, 1 at death
        const float size = p.startSize + (p.finishSize - p.startSize) * t;
        if (size <= 0) continue;
        auto lerp = [t](float a, float b) { return a + (b - a) * t; };
        // The node's opacity scales only the alpha.
        const Color4B c(toByte(lerp(p.startColor.r, p.finishColor.r)), toByte(lerp(p.startColor.g, p.finishColor.g)),
                        toByte(lerp(p.startColor.b, p.finishColor.b)),
                        toByte(lerp(p.startColor.a, p.finishColor.a) * opacity));
        if (c.a == 0) continue;
        QuadCommand quad =
            Renderer::makeQuad(Rect(p.position.x - size / 2, p.position.y - size / 2, size, size), nodeToWorld, c, this);
        quad.texture = dot;
        quad.blendFunc = _blendFunc;
        renderer.drawQuad(quad);
    }
}

} // namespace eng
