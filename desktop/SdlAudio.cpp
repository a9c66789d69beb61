/*
 * Plays one piece of music and up to 16 effects at a time through SDL2_mixer. open must succeed
 * before anything sounds; until then play calls do nothing, while volumes are remembered for
 * later. Playing and preloading share loadMusic and loadEffect, which resolve the name and keep
 * the data: one piece of music, and the effects in a map until close. A started effect gets an id
 * noted under its channel, by which stopEffect finds it again.
 */
#include "SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "FileUtils.h"
#include "Log.h"

namespace desktop {

namespace {
constexpr int kChannels = 16;
// Limits v to 0..1 and scales it to the mixer's range of 0 to 128: 0.5 gives 64, 1.7 gives 128.
int mixVolume(float v) { return static_cast<int>(std::lround(std::min(1.0f, std::max(0.0f, v)) * MIX_MAX_VOLUME)); }
} // namespace

SdlAudio::~SdlAudio() { close(); }

bool SdlAudio::open() {
    if (_open) return true;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        eng::log("sound: cannot open the audio device (%s); playing silently", Mix_GetError());
        return false;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    Mix_AllocateChannels(kChannels);
    // Both lists are indexed by the mixer's channel number, so their size must match the channels
    // allocated. Id 0 marks a channel without an effect.
    _channelIds.assign(kChannels, 0);
    _channelGain.assign(kChannels, 1.0f);
    _open = true;
    Mix_VolumeMusic(mixVolume(_musicVolume));
    return true;
}

void SdlAudio::close() {
    if (!_open) return;
    // Sounds are halted before their data is freed, and the data is freed before the mixer is
    // closed.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (_music) Mix_FreeMusic(_music);
    _music = nullptr;
    _musicFile.clear();
    for (auto& entry : _effects) Mix_FreeChunk(entry.second);
    _effects.clear();
    Mix_CloseAudio();
    Mix_Quit();
    _open = false;
}

// An empty name counts as missing. insert tells whether the name is new, and the loaders use the
// same set for files that cannot be decoded.
std::string SdlAudio::resolve(const std::string& file) {
    auto* files = eng::FileUtils::getInstance();
    std::string path = file.empty() ? std::string() : files->fullPathForFilename(file);
    if (path.empty() || !files->isFileExist(path)) {
        if (_reported.insert(file).second) eng::log("sound: no file \"%s\"", file.c_str());
        return std::string();
    }
    return path;
}

bool SdlAudio::loadMusic(const std::string& file) {
    if (!_open) return false;
    if (_music && _musicFile == file) return true;
    std::string path = resolve(file);
    if (path.empty()) return false;
    // Loaded before the old music is released, so if this fails the current music stays loaded and
    // goes on playing.
    _Mix_Music* music = Mix_LoadMUS(path.c_str());
    if (!music) {
        if (_reported.insert(file).second) eng::log("sound: cannot play \"%s\" (%s)", file.c_str(), Mix_GetError());
        return false;
    }
    if (_music) {
        Mix_HaltMusic();
        Mix_FreeMusic(_music);
    }
    _music = music;
    _musicFile = file;
    return true;
}

// The map owns the returned chunk until close, so callers must not free it. Failures are not
// stored and are tried again at the next call.
Mix_Chunk* SdlAudio::loadEffect(const std::string& file) {
    if (!_open) return nullptr;
    auto it = _effects.find(file);
    if (it != _effects.end()) return it->second;
    std::string path = resolve(file);
    if (path.empty()) return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        if (_reported.insert(file).second) eng::log("sound: cannot play \"%s\" (%s)", file.c_str(), Mix_GetError());
        return nullptr;
    }
    _effects[file] = chunk;
    return chunk;
}

void SdlAudio::preloadBackgroundMusic(const std::string& file) {
    if (!_open) return;
    if (Mix_PlayingMusic() && _musicFile != file) return;   // keep what plays; it loads when played
    loadMusic(file);
}

void SdlAudio::playBackgroundMusic(const std::string& file, bool loop) {
    if (!loadMusic(file)) return;
    // Here 1 means a single play; Mix_PlayChannel in playEffect counts the repeats after the first
    // play, hence its 0.
    if (Mix_PlayMusic(_music, loop ? -1 : 1) != 0) eng::log("sound: cannot play \"%s\" (%s)", file.c_str(), Mix_GetError());
}

void SdlAudio::stopBackgroundMusic(bool releaseData) {
    if (!_open) return;
    Mix_HaltMusic();
    // Kept data lets the same file play again without loading.
    if (releaseData && _music) {
        Mix_FreeMusic(_music);
        _music = nullptr;
        _musicFile.clear();
    }
}

void SdlAudio::pauseBackgroundMusic() {
    if (_open) Mix_PauseMusic();
}

void SdlAudio::resumeBackgroundMusic() {
    if (_open) Mix_ResumeMusic();
}

// The mixer counts paused music as playing, so the pause is tested separately.
bool SdlAudio::isBackgroundMusicPlaying() const { return _open && Mix_PlayingMusic() && !Mix_PausedMusic(); }

void SdlAudio::setBackgroundMusicVolume(float volume) {
    _musicVolume = std::min(1.0f, std::max(0.0f, volume));
    if (_open) Mix_VolumeMusic(mixVolume(_musicVolume));
}

void SdlAudio::preloadEffect(const std::string& file) { loadEffect(file); }

unsigned int SdlAudio::playEffect(const std::string& file, bool loop, float, float pan, float gain) {
    Mix_Chunk* chunk = loadEffect(file);
    if (!chunk) return 0;
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= static_cast<int>(_channelIds.size())) {
        if (channel >= 0) Mix_HaltChannel(channel);
        return 0;   // every channel busy
    }
    // Ids count up and skip 0 on wrapping, since 0 means that nothing was started.
    unsigned int id = _nextId++;
    if (_nextId == 0) _nextId = 1;
    _channelIds[channel] = id;
    _channelGain[channel] = std::min(1.0f, std::max(0.0f, gain));
    // A channel keeps its volume from the sound before, so it is set at every play. Effects volume
    // 0.5 with gain 0.5 gives 32 of 128.
    Mix_Volume(channel, mixVolume(_effectsVolume * _channelGain[channel]));
    pan = std::min(1.0f, std::max(-1.0f, pan));
    // Panning only lowers the far side: pan 0 gives 255 on both, pan 0.5 gives 128 left and 255
    // right, pan -1 silences the right.
    Uint8 left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f - pan)));
    Uint8 right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f + pan)));
    Mix_SetPanning(channel, left, right);
    return id;
}

// Once a channel has been reused its old id matches nothing, so a late stop cannot cut off the
// newer sound.
void SdlAudio::stopEffect(unsigned int effectId) {
    if (!_open || effectId == 0) return;
    for (size_t c = 0; c < _channelIds.size(); ++c) {
        if (_channelIds[c] == effectId) {
            Mix_HaltChannel(static_cast<int>(c));
            _channelIds[c] = 0;
        }
    }
}

void SdlAudio::stopAllEffects() {
    if (!_open) return;
    Mix_HaltChannel(-1);
    std::fill(_channelIds.begin(), _channelIds.end(), 0u);
}

void SdlAudio::setEffectsVolume(float volume) {
    _effectsVolume = std::min(1.0f, std::max(0.0f, volume));
    if (!_open) return;
    // The stored gain keeps the effects' relative loudness: gain 0.5 under a new volume of 0.8
    // gives 51 of 128.
    for (size_t c = 0; c < _channelGain.size(); ++c)
        Mix_Volume(static_cast<int>(c), mixVolume(_effectsVolume * _channelGain[c]));
}

} // namespace desktop
