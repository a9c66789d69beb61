#pragma once
// Music and sound effects through SDL2_mixer.
//
// File names are looked up like any resource (FileUtils::fullPathForFilename, so in "sound/bgm" and
// "sound/se" too). A file that is missing or cannot be decoded is logged once per name; its calls then
// do nothing (an effect returns id 0). Pitch is not supported by the mixer and is ignored; pan and gain
// are applied per channel. All calls belong on the main thread.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Audio.h"

struct _Mix_Music;
struct Mix_Chunk;

namespace desktop {

class SdlAudio : public eng::AudioBackend {
public:
    SdlAudio() = default;
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the audio device (SDL's audio subsystem must be initialised); false (logged) when it cannot.
    bool open();
    void close();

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

private:
    std::string resolve(const std::string& file);   // "" (logged once) when missing
    bool loadMusic(const std::string& file);
    Mix_Chunk* loadEffect(const std::string& file);

    bool _open = false;
    _Mix_Music* _music = nullptr;
    std::string _musicFile;
    std::map<std::string, Mix_Chunk*> _effects;   // by file name as the game gave it
    std::vector<unsigned int> _channelIds;        // the effect id each channel last played
    std::vector<float> _channelGain;
    std::set<std::string> _reported;              // names already logged as missing
    unsigned int _nextId = 1;
    float _musicVolume = 1.0f;
    float _effectsVolume = 1.0f;
};

} // namespace desktop
