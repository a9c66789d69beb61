#pragma once
// An audio backend for tests: behaves like the silent one and records every call, in order, with
// its arguments. Install it with eng::Audio::setBackend(&recorder) (or ScopedAudioRecorder).
#include <string>
#include <vector>

#include "AudioSilent.h"

namespace eng {

struct AudioCall {
    std::string name;        // the backend operation, e.g. "playBackgroundMusic"
    std::string file;        // "" when the call takes none
    bool loop = false;
    bool releaseData = false;
    float pitch = 0.0f, pan = 0.0f, gain = 0.0f;   // playEffect only
    float volume = 0.0f;                           // the volume setters only
    unsigned int effectId = 0;                     // stopEffect: the id; playEffect: the id returned
};

class RecordingAudioBackend : public SilentAudioBackend {
public:
    void preloadBackgroundMusic(const std::string& file) override;
    void playBackgroundMusic(const std::string& file, bool loop) override;
    void stopBackgroundMusic(bool releaseData) override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    void setBackgroundMusicVolume(float volume) override;
    void preloadEffect(const std::string& file) override;
    unsigned int playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(unsigned int effectId) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;

    const std::vector<AudioCall>& calls() const { return _calls; }
    std::vector<AudioCall> callsNamed(const std::string& name) const;
    std::vector<std::string> callNames() const;   // just the names, in order
    void clear() { _calls.clear(); }

private:
    AudioCall& record(const std::string& name, const std::string& file = std::string());
    std::vector<AudioCall> _calls;
};

// Installs a fresh recorder for its lifetime and puts the previous backend back afterwards.
class ScopedAudioRecorder {
public:
    ScopedAudioRecorder();
    ~ScopedAudioRecorder();
    ScopedAudioRecorder(const ScopedAudioRecorder&) = delete;
    ScopedAudioRecorder& operator=(const ScopedAudioRecorder&) = delete;
    RecordingAudioBackend& recorder() { return _recorder; }
    RecordingAudioBackend* operator->() { return &_recorder; }

private:
    RecordingAudioBackend _recorder;
    AudioBackend* _previous;
};

} // namespace eng
