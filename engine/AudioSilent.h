#pragma once
// The default audio backend: plays nothing, but answers like a real player would. It remembers the
// current track and whether it plays, is paused or stopped, the two volumes (kept within 0..1) and
// the looping effects still running. An empty file name is refused with a log line.
#include <set>
#include <string>

#include "Audio.h"

namespace eng {

class SilentAudioBackend : public AudioBackend {
public:
    void preloadBackgroundMusic(const std::string& file) override;
    void playBackgroundMusic(const std::string& file, bool loop) override;
    void stopBackgroundMusic(bool releaseData) override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    bool isBackgroundMusicPlaying() const override;
    float getBackgroundMusicVolume() const override { return _musicVolume; }
    void setBackgroundMusicVolume(float volume) override;

    void preloadEffect(const std::string& file) override;
    unsigned int playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(unsigned int effectId) override;
    void stopAllEffects() override;
    float getEffectsVolume() const override { return _effectsVolume; }
    void setEffectsVolume(float volume) override;

    // What the silent player holds.
    const std::string& currentMusic() const { return _music; }        // "" when none
    bool isBackgroundMusicPaused() const { return _state == MusicState::Paused; }
    bool isBackgroundMusicLooping() const { return _musicLoop; }
    bool isEffectLooping(unsigned int effectId) const { return _loopingEffects.count(effectId) > 0; }

private:
    enum class MusicState { Stopped, Playing, Paused };
    std::string _music;
    bool _musicLoop = false;
    MusicState _state = MusicState::Stopped;
    float _musicVolume = 1.0f;
    float _effectsVolume = 1.0f;
    unsigned int _nextEffectId = 1;
    std::set<unsigned int> _loopingEffects;   // one-shot effects end at once in silence
};

} // namespace eng
