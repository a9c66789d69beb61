#include "AudioRecording.h"

namespace eng {

// Appends an entry and returns a reference to it, so the caller can fill in the remaining
// arguments. The next push_back may move the vector's storage, so use the reference at once and
// don't keep it.
AudioCall& RecordingAudioBackend::record(const std::string& name, const std::string& file) {
    AudioCall call;
    call.name = name;
    call.file = file;
    _calls.push_back(call);
    return _calls.back();
}

void RecordingAudioBackend::preloadBackgroundMusic(const std::string& file) {
    record("preloadBackgroundMusic", file);
    SilentAudioBackend::preloadBackgroundMusic(file);
}

void RecordingAudioBackend::playBackgroundMusic(const std::string& file, bool loop) {
    record("playBackgroundMusic", file).loop = loop;
    SilentAudioBackend::playBackgroundMusic(file, loop);
}

void RecordingAudioBackend::stopBackgroundMusic(bool releaseData) {
    record("stopBackgroundMusic").releaseData = releaseData;
    SilentAudioBackend::stopBackgroundMusic(releaseData);
}

void RecordingAudioBackend::pauseBackgroundMusic() {
    record("pauseBackgroundMusic");
    SilentAudioBackend::pauseBackgroundMusic();
}

void RecordingAudioBackend::resumeBackgroundMusic() {
    record("resumeBackgroundMusic");
    SilentAudioBackend::resumeBackgroundMusic();
}

void RecordingAudioBackend::setBackgroundMusicVolume(float volume) {
    // The argument is kept as passed: a call with 1.5 is recorded as 1.5, whatever volume the
    // player then holds.
    record("setBackgroundMusicVolume").volume = volume;
    SilentAudioBackend::setBackgroundMusicVolume(volume);
}

void RecordingAudioBackend::preloadEffect(const std::string& file) {
    record("preloadEffect", file);
    SilentAudioBackend::preloadEffect(file);
}

unsigned int RecordingAudioBackend::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                               float gain) {
    // Unlike the other operations, this one plays first, because the entry needs the id that the
    // silent player hands out.
    unsigned int id = SilentAudioBackend::playEffect(file, loop, pitch, pan, gain);
    AudioCall& call = record("playEffect", file);
    call.loop = loop;
    call.pitch = pitch;
    call.pan = pan;
    call.gain = gain;
    call.effectId = id;
    return id;
}

void RecordingAudioBackend::stopEffect(unsigned int effectId) {
    record("stopEffect").effectId = effectId;
    SilentAudioBackend::stopEffect(effectId);
}

void RecordingAudioBackend::stopAllEffects() {
    record("stopAllEffects");
    SilentAudioBackend::stopAllEffects();
}

void RecordingAudioBackend::setEffectsVolume(float volume) {
    record("setEffectsVolume").volume = volume;
    SilentAudioBackend::setEffectsVolume(volume);
}

std::vector<AudioCall> RecordingAudioBackend::callsNamed(const std::string& name) const {
    std::vector<AudioCall> out;
    for (const AudioCall& c : _calls)
        if (c.name == name) out.push_back(c);
    return out;
}

std::vector<std::string> RecordingAudioBackend::callNames() const {
    std::vector<std::string> out;
    for (const AudioCall& c : _calls) out.push_back(c.name);
    return out;
}

ScopedAudioRecorder::ScopedAudioRecorder() : _previous(Audio::installedBackend()) {
    Audio::setBackend(&_recorder);
}

// Runs before _recorder is destroyed, so the facade never points at a dead backend. A null
// _previous brings the silent one back. Nested recorders must end in reverse order.
ScopedAudioRecorder::~ScopedAudioRecorder() { Audio::setBackend(_previous); }

} // namespace eng
