/*
 * Forwards the static Audio calls to the installed backend, or to a built-in silent one when none
 * is installed. The backend is chosen anew on each call, so a change takes effect with the next
 * call, and no music, volume or effect id is carried over from one backend to another. The silent
 * backend plays nothing but keeps the state a caller can ask for.
 */
#include "Audio.h"

#include <algorithm>

#include "AudioSilent.h"
#include "Log.h"

namespace eng {

namespace {
AudioBackend* g_installed = nullptr;

// Created on first use and kept from then on, so its volumes and music state survive while another
// backend is installed.
SilentAudioBackend& silentBackend() {
    static SilentAudioBackend silent;
    return silent;
}

float clampVolume(float volume) {
    // Written as a negated test because comparisons with NaN are false: NaN and -0.2 both give 0,
    // and 1.5 gives 1 below.
    if (!(volume >= 0.0f)) return 0.0f;   // also NaN
    return std::min(volume, 1.0f);
}
} // namespace

// ---- facade

void Audio::setBackend(AudioBackend* backend) { g_installed = backend; }

AudioBackend& Audio::backend() { return g_installed ? *g_installed : silentBackend(); }

AudioBackend* Audio::installedBackend() { return g_installed; }

void Audio::preloadBackgroundMusic(const std::string& file) { backend().preloadBackgroundMusic(file); }
void Audio::playBackgroundMusic(const std::string& file, bool loop) { backend().playBackgroundMusic(file, loop); }
void Audio::stopBackgroundMusic(bool releaseData) { backend().stopBackgroundMusic(releaseData); }
void Audio::pauseBackgroundMusic() { backend().pauseBackgroundMusic(); }
void Audio::resumeBackgroundMusic() { backend().resumeBackgroundMusic(); }
bool Audio::isBackgroundMusicPlaying() { return backend().isBackgroundMusicPlaying(); }
float Audio::getBackgroundMusicVolume() { return backend().getBackgroundMusicVolume(); }
void Audio::setBackgroundMusicVolume(float volume) { backend().setBackgroundMusicVolume(volume); }

void Audio::preloadEffect(const std::string& file) { backend().preloadEffect(file); }
unsigned int Audio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    return backend().playEffect(file, loop, pitch, pan, gain);
}
void Audio::stopEffect(unsigned int effectId) { backend().stopEffect(effectId); }
void Audio::stopAllEffects() { backend().stopAllEffects(); }
float Audio::getEffectsVolume() { return backend().getEffectsVolume(); }
void Audio::setEffectsVolume(float volume) { backend().setEffectsVolume(volume); }

// ---- silent backend

void SilentAudioBackend::preloadBackgroundMusic(const std::string& file) {
    if (file.empty()) log("audio: preload of background music without a file name ignored");
}

void SilentAudioBackend::playBackgroundMusic(const std::string& file, bool loop) {
    // A refused call leaves the music that was playing or paused as it was.
    if (file.empty()) {
        log("audio: background music without a file name not played");
        return;
    }
    _music = file;
    _musicLoop = loop;
    _state = MusicState::Playing;
}

void SilentAudioBackend::stopBackgroundMusic(bool releaseData) {
    // Stopped music cannot be resumed, even if its name is kept, since resume acts only on the
    // paused state.
    _state = MusicState::Stopped;
    if (releaseData) _music.clear();
}

void SilentAudioBackend::pauseBackgroundMusic() {
    if (_state == MusicState::Playing) _state = MusicState::Paused;
}

void SilentAudioBackend::resumeBackgroundMusic() {
    if (_state == MusicState::Paused) _state = MusicState::Playing;
}

bool SilentAudioBackend::isBackgroundMusicPlaying() const { return _state == MusicState::Playing; }

void SilentAudioBackend::setBackgroundMusicVolume(float volume) { _musicVolume = clampVolume(volume); }

void SilentAudioBackend::preloadEffect(const std::string& file) {
    if (file.empty()) log("audio: preload of an effect without a file name ignored");
}

unsigned int SilentAudioBackend::playEffect(const std::string& file, bool loop, float, float, float) {
    if (file.empty()) {
        log("audio: effect without a file name not played");
        return 0;
    }
    unsigned int id = _nextEffectId++;
    // The unsigned counter wraps to 0 after its largest value, so it skips on to 1.
    if (_nextEffectId == 0) _nextEffectId = 1;   // 0 stays the failure value
    // Only looping effects are remembered; a one-shot gets an id, but stopping it changes nothing.
    if (loop) _loopingEffects.insert(id);
    return id;
}

void SilentAudioBackend::stopEffect(unsigned int effectId) { _loopingEffects.erase(effectId); }

void SilentAudioBackend::stopAllEffects() { _loopingEffects.clear(); }

void SilentAudioBackend::setEffectsVolume(float volume) { _effectsVolume = clampVolume(volume); }

} // namespace eng
