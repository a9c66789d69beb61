#pragma once
// Sound: one background-music track and any number of sound effects.
//
// The game calls the static facade eng::Audio; it forwards every call to the installed backend.
// Until a host installs one, a silent backend answers: it keeps the state a real one would report
// (what is playing, volumes, effect ids) but makes no sound. All calls belong on the main thread.
#include <string>

namespace eng {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual void preloadBackgroundMusic(const std::string& file) = 0;
    virtual void playBackgroundMusic(const std::string& file, bool loop) = 0;
    // releaseData=false keeps the track loaded for a quick restart; true frees it.
    virtual void stopBackgroundMusic(bool releaseData) = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    virtual bool isBackgroundMusicPlaying() const = 0;   // false while paused or stopped
    virtual float getBackgroundMusicVolume() const = 0;
    virtual void setBackgroundMusicVolume(float volume) = 0;   // 0..1

    virtual void preloadEffect(const std::string& file) = 0;
    // Returns the id of the started effect (never 0); 0 when it could not be started.
    virtual unsigned int playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) = 0;
    virtual void stopEffect(unsigned int effectId) = 0;
    virtual void stopAllEffects() = 0;
    virtual float getEffectsVolume() const = 0;
    virtual void setEffectsVolume(float volume) = 0;   // 0..1
};

class Audio {
public:
    // Installs a backend (not owned; it must outlive its installation). nullptr restores the silent one.
    static void setBackend(AudioBackend* backend);
    static AudioBackend& backend();
    static AudioBackend* installedBackend();   // what setBackend installed; nullptr for the silent one

    static void preloadBackgroundMusic(const std::string& file);
    static void playBackgroundMusic(const std::string& file, bool loop = false);
    static void stopBackgroundMusic(bool releaseData = false);
    static void pauseBackgroundMusic();
    static void resumeBackgroundMusic();
    static bool isBackgroundMusicPlaying();
    static float getBackgroundMusicVolume();
    static void setBackgroundMusicVolume(float volume);

    static void preloadEffect(const std::string& file);
    static unsigned int playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                                   float pan = 0.0f, float gain = 1.0f);
    static void stopEffect(unsigned int effectId);
    static void stopAllEffects();
    static float getEffectsVolume();
    static void setEffectsVolume(float volume);
};

} // namespace eng
