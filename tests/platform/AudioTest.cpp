/*
 * Checks audio at two levels: calls made through the static eng::Audio functions, which go to
 * whichever backend is installed, and the state that a SilentAudioBackend keeps when it is driven
 * directly. ScopedAudioRecorder installs a recording backend for the length of a scope, so the
 * facade tests read back its call list, while the state tests install nothing. The installed
 * backend is shared by the whole process, so the test that calls setBackend itself ends by setting
 * nullptr.
 */
#include <gtest/gtest.h>

#include "Audio.h"
#include "AudioRecording.h"
#include "Log.h"

namespace {

TEST(Audio, FacadeForwardsEveryCallInOrderWithItsArguments) {
    eng::ScopedAudioRecorder rec;
    eng::Audio::preloadBackgroundMusic("home.mp3");
    eng::Audio::playBackgroundMusic("home.mp3", true);
    eng::Audio::preloadEffect("infl.mp3");
    unsigned int id = eng::Audio::playEffect("infl.mp3", false, 1.5f, -0.5f, 0.25f);
    eng::Audio::stopEffect(id);
    eng::Audio::stopAllEffects();
    eng::Audio::setBackgroundMusicVolume(0.5f);
    eng::Audio::setEffectsVolume(0.75f);
    eng::Audio::pauseBackgroundMusic();
    eng::Audio::resumeBackgroundMusic();
    eng::Audio::stopBackgroundMusic(true);

    // The names are compared as one list, so a lost, extra or swapped call fails here. The indexed
    // checks below lean on this order: 3 is playEffect, 4 the stopEffect that follows it, 10 the
    // last stop.
    EXPECT_EQ(rec->callNames(), (std::vector<std::string>{
        "preloadBackgroundMusic", "playBackgroundMusic", "preloadEffect", "playEffect", "stopEffect",
        "stopAllEffects", "setBackgroundMusicVolume", "setEffectsVolume", "pauseBackgroundMusic",
        "resumeBackgroundMusic", "stopBackgroundMusic"}));
    const auto& c = rec->calls();
    EXPECT_EQ(c[1].file, "home.mp3");
    EXPECT_TRUE(c[1].loop);
    EXPECT_EQ(c[3].file, "infl.mp3");
    EXPECT_FALSE(c[3].loop);
    EXPECT_FLOAT_EQ(c[3].pitch, 1.5f);
    EXPECT_FLOAT_EQ(c[3].pan, -0.5f);
    EXPECT_FLOAT_EQ(c[3].gain, 0.25f);
    // 0 is what a refused effect returns, so an accepted one must give something else. The
    // recorder notes the id it handed out on the play entry, and the stop entry carries the same
    // one.
    EXPECT_NE(id, 0u);
    EXPECT_EQ(c[3].effectId, id);
    EXPECT_EQ(c[4].effectId, id);
    EXPECT_FLOAT_EQ(c[6].volume, 0.5f);
    EXPECT_FLOAT_EQ(c[7].volume, 0.75f);
    EXPECT_TRUE(c[10].releaseData);
}

TEST(Audio, EffectDefaultsAreOneShotAtNormalPitchCentredFullGain) {
    eng::ScopedAudioRecorder rec;
    eng::Audio::playEffect("coin.mp3");
    // ASSERT and not EXPECT, because the next line indexes the list and needs an entry to be
    // there.
    ASSERT_EQ(rec->calls().size(), 1u);
    const eng::AudioCall& c = rec->calls()[0];
    EXPECT_FALSE(c.loop);
    EXPECT_FLOAT_EQ(c.pitch, 1.0f);
    EXPECT_FLOAT_EQ(c.pan, 0.0f);
    EXPECT_FLOAT_EQ(c.gain, 1.0f);
}

TEST(Audio, MusicStateFollowsPlayPauseResumeStop) {
    eng::SilentAudioBackend a;
    EXPECT_FALSE(a.isBackgroundMusicPlaying());
    a.resumeBackgroundMusic();   // nothing paused: stays stopped
    EXPECT_FALSE(a.isBackgroundMusicPlaying());
    a.playBackgroundMusic("home.mp3", true);
    EXPECT_TRUE(a.isBackgroundMusicPlaying());
    EXPECT_TRUE(a.isBackgroundMusicLooping());
    a.pauseBackgroundMusic();
    EXPECT_FALSE(a.isBackgroundMusicPlaying());
    EXPECT_TRUE(a.isBackgroundMusicPaused());
    a.resumeBackgroundMusic();
    EXPECT_TRUE(a.isBackgroundMusicPlaying());
    a.stopBackgroundMusic(false);   // keeps the track
    EXPECT_FALSE(a.isBackgroundMusicPlaying());
    EXPECT_EQ(a.currentMusic(), "home.mp3");
    a.pauseBackgroundMusic();       // stopped music cannot be paused into playing again
    a.resumeBackgroundMusic();
    EXPECT_FALSE(a.isBackgroundMusicPlaying());
    a.playBackgroundMusic("hensai.mp3", false);
    a.stopBackgroundMusic(true);    // releases it
    EXPECT_EQ(a.currentMusic(), "");
}

TEST(Audio, EmptyFileNamesAreRefusedWithALogLine) {
    eng::LogCapture logs;
    eng::SilentAudioBackend a;
    a.playBackgroundMusic("home.mp3", true);
    a.playBackgroundMusic("", true);
    // The refused play leaves the running track as it was: it neither stops it nor clears its
    // name.
    EXPECT_TRUE(a.isBackgroundMusicPlaying());
    EXPECT_EQ(a.currentMusic(), "home.mp3");
    EXPECT_EQ(a.playEffect("", false, 1, 0, 1), 0u);
    // One line comes from the music call and one from the effect call; the accepted home.mp3 adds
    // none.
    EXPECT_EQ(logs.count("without a file name"), 2u);
}

TEST(Audio, EffectIdsAreDistinctAndLoopingEffectsLastUntilStopped) {
    eng::SilentAudioBackend a;
    // A one-shot gets an id of its own too, yet does not count as looping even right after it
    // starts.
    unsigned int once = a.playEffect("a.mp3", false, 1, 0, 1);
    unsigned int loop1 = a.playEffect("b.mp3", true, 1, 0, 1);
    unsigned int loop2 = a.playEffect("c.mp3", true, 1, 0, 1);
    EXPECT_NE(once, loop1);
    EXPECT_NE(loop1, loop2);
    EXPECT_FALSE(a.isEffectLooping(once));
    EXPECT_TRUE(a.isEffectLooping(loop1));
    a.stopEffect(loop1);
    EXPECT_FALSE(a.isEffectLooping(loop1));
    EXPECT_TRUE(a.isEffectLooping(loop2));
    a.stopEffect(12345);   // unknown id: no effect
    a.stopAllEffects();
    EXPECT_FALSE(a.isEffectLooping(loop2));
}

TEST(Audio, VolumesAreKeptWithinZeroToOne) {
    // Values outside the range go to the nearest end and are not ignored: after 0.5, setting -1
    // reads back as 0 and not as 0.5, and 2 then reads back as 1.
    struct Case { float in, out; } cases[] = {{0.5f, 0.5f}, {-1.0f, 0.0f}, {2.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    eng::SilentAudioBackend a;
    EXPECT_FLOAT_EQ(a.getBackgroundMusicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(a.getEffectsVolume(), 1.0f);
    for (const Case& c : cases) {
        a.setBackgroundMusicVolume(c.in);
        a.setEffectsVolume(c.in);
        EXPECT_FLOAT_EQ(a.getBackgroundMusicVolume(), c.out) << c.in;
        EXPECT_FLOAT_EQ(a.getEffectsVolume(), c.out) << c.in;
    }
}

TEST(Audio, ScopedRecorderRestoresThePreviousBackend) {
    eng::RecordingAudioBackend outer;
    // The backend is installed by pointer and outer is a local, so it has to be taken out again
    // before this test returns.
    eng::Audio::setBackend(&outer);
    {
        eng::ScopedAudioRecorder inner;
        eng::Audio::playEffect("x.mp3");
        EXPECT_EQ(inner->calls().size(), 1u);
    }
    EXPECT_EQ(eng::Audio::installedBackend(), &outer);
    eng::Audio::playEffect("y.mp3");
    // A count of 1 shows that x.mp3 went to inner alone, and that outer receives calls again once
    // the scope has ended.
    ASSERT_EQ(outer.calls().size(), 1u);
    EXPECT_EQ(outer.calls()[0].file, "y.mp3");
    eng::Audio::setBackend(nullptr);
    EXPECT_EQ(eng::Audio::installedBackend(), nullptr);
    EXPECT_FALSE(eng::Audio::isBackgroundMusicPlaying());   // the silent default answers
}

} // namespace
