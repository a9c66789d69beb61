// Sound switches and background music against the recording audio backend; sprite sheets, picture
// replacement and the press bounce against the engine's caches and frame loop.
#include <filesystem>
#include <fstream>

#include "Action.h"
#include "ActionManager.h"
#include "ActionInterval.h"
#include "AudioRecording.h"
#include "Director.h"
#include "GameTestSupport.h"
#include "Image.h"
#include "MenuItem.h"
#include "Node.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "TextureCache.h"

using game_test::WritablePathTest;

namespace {

// Two fixtures check the sound and picture helpers through their effects on the engine. The music
// tests record audio backend calls and compare their names in order, while the current file name
// and the switches live in the stored settings and survive a reload. The sheet tests write small
// pictures and plists to a temporary resource folder, load them through the engine's shared caches
// and inspect the resulting sprites, buttons and scenes. Those caches outlive a single test, so
// the fixture empties them at the end.
class MusicTest : public WritablePathTest {
protected:
    std::vector<std::string> calls() { return audio->callNames(); }
    eng::ScopedAudioRecorder audio;
};

TEST_F(MusicTest, SwitchesDefaultOnAndPersist) {
    EXPECT_TRUE(Util::isBGM());
    EXPECT_TRUE(Util::isSE());
    Util::setBGM(false);
    Util::setSE(false);
    eng::UserDefault::getInstance()->reload();
    EXPECT_FALSE(Util::isBGM());
    EXPECT_FALSE(Util::isSE());
    EXPECT_TRUE(calls().empty());   // a switch alone starts or stops nothing
}

// The stored current name decides: an equal name returns without touching the backend, and a
// different one stops the old music before playing the new.
TEST_F(MusicTest, TheSameFileTwiceDoesNotRestartTheMusic) {
    Util::setBackgroundMusic("home.mp3");
    ASSERT_EQ(calls(), (std::vector<std::string>{"stopBackgroundMusic", "playBackgroundMusic"}));
    // The stop comes first even though nothing was playing yet, and it does not ask the backend to
    // release its data.
    EXPECT_FALSE(audio->calls()[0].releaseData);
    EXPECT_EQ(audio->calls()[1].file, "home.mp3");
    EXPECT_TRUE(audio->calls()[1].loop);
    // Forget the calls so far, so that an empty list below proves the second request did nothing.
    audio->clear();
    Util::setBackgroundMusic("home.mp3");
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(Util::getCurrentBGM(), "home.mp3");

    Util::setBackgroundMusic("hensai.mp3");
    EXPECT_EQ(calls(), (std::vector<std::string>{"stopBackgroundMusic", "playBackgroundMusic"}));
    EXPECT_EQ(audio->calls()[1].file, "hensai.mp3");
}

TEST_F(MusicTest, AnEmptyNameStopsTheMusic) {
    Util::setBackgroundMusic("home.mp3");
    audio->clear();
    // An empty name counts as a change from "home.mp3": it stops the music, stores the empty name
    // and plays nothing.
    Util::setBackgroundMusic("");
    EXPECT_EQ(calls(), (std::vector<std::string>{"stopBackgroundMusic"}));
    EXPECT_EQ(Util::getCurrentBGM(), "");
}

// The switch suppresses only the play call. Because the name is stored anyway, asking for the same
// file after switching music back on would count as no change.
TEST_F(MusicTest, WithMusicOffTheNameIsStillRecorded) {
    Util::setBGM(false);
    Util::setBackgroundMusic("home.mp3");
    EXPECT_EQ(calls(), (std::vector<std::string>{"stopBackgroundMusic"}));
    EXPECT_EQ(Util::getCurrentBGM(), "home.mp3");
}

// The switch is read when music is requested, so turning it off does not reach music that is
// already playing.
TEST_F(MusicTest, SwitchingMusicOffLeavesPlayingMusicPlaying) {
    Util::setBackgroundMusic("home.mp3");
    Util::setBGM(false);
    EXPECT_TRUE(eng::Audio::isBackgroundMusicPlaying());
}

TEST_F(MusicTest, TheCurrentNameSurvivesARestart) {
    Util::setBackgroundMusic("home.mp3");
    // The reload stands in for a restart: the name is read back from storage although nothing is
    // playing in the new run.
    eng::UserDefault::getInstance()->reload();
    audio->clear();
    EXPECT_EQ(Util::getCurrentBGM(), "home.mp3");
    Util::setBackgroundMusic("home.mp3");   // not restarted until the name is cleared
    EXPECT_TRUE(calls().empty());
    Util::setBackgroundMusic("");
    Util::setBackgroundMusic("home.mp3");
    // The first stop belongs to the empty name, the second stop and the play to the new start of
    // "home.mp3".
    EXPECT_EQ(calls(), (std::vector<std::string>{"stopBackgroundMusic", "stopBackgroundMusic", "playBackgroundMusic"}));
}

// ---- Sheets and pictures ------------------------------------------------------------------------

class SheetTest : public WritablePathTest {
protected:
    // The base fixture is set up first. The files go into the "HD" folder, which is registered as
    // a resolution folder, so the tests can load them by bare name such as "one.plist".
    void SetUp() override {
        WritablePathTest::SetUp();
        auto* files = eng::FileUtils::getInstance();
        files->setResourceRoot(root.path());
        files->setSearchResolutionsOrder({"HD"});
        std::filesystem::create_directories(root.file("HD"));
        picture("HD/one.png", 64, 32);
        picture("HD/two.png", 32, 32);
        picture("HD/photo.png", 40, 20);
        // Two frames side by side on the 64 x 32 picture: a.png fills x 0 to 20 and b.png starts
        // at x 20. The different origins and sizes let a test tell which frame a sprite shows.
        sheet("one", {{"a.png", "{{0,0},{20,10}}"}, {"b.png", "{{20,0},{12,12}}"}});
        sheet("two", {{"c.png", "{{0,0},{8,8}}"}, {"budge.png", "{{8,0},{8,4}}"}});
    }
    // The caches are shared by the whole process. Frames and textures left here would be found by
    // the next test even though its own files differ.
    void TearDown() override {
        eng::SpriteFrameCache::getInstance()->removeSpriteFrames();
        eng::TextureCache::getInstance()->removeAllTextures();
        WritablePathTest::TearDown();
    }
    // The helper returns void because the ASSERT macros leave the function with a plain return. A
    // failure in here ends the helper and is recorded, but does not by itself stop the caller.
    void picture(const std::string& relative, int w, int h) {
        eng::Image image;
        ASSERT_TRUE(image.initWithSize(w, h, 10, 20, 30, 255));
        ASSERT_TRUE(image.saveToFile(root.file(relative)));
    }
    void sheet(const std::string& name, const std::vector<std::pair<std::string, std::string>>& frames) {
        std::ofstream out(root.file("HD/" + name + ".plist"));
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>";
        // The size is cut out of the rectangle text. For "{{20,0},{12,12}}" the "},{" is found at
        // 6, so the cut starts at 8 and takes 16 - 6 - 3 = 7 characters: "{12,12}". The text must
        // have no spaces, or the search finds nothing.
        for (const auto& [frame, rect] : frames) {
            // "{{x,y},{w,h}}": the picture is as large as its rectangle.
            const std::string size = rect.substr(rect.find("},{") + 2, rect.size() - rect.find("},{") - 3);
            out << "<key>" << frame << "</key><dict><key>frame</key><string>" << rect
                << "</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                   "<key>sourceSize</key><string>" << size << "</string></dict>";
        }
        // The texture name ties the plist to the picture of the same base name, which has to lie
        // in the same folder.
        out << "</dict><key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key>"
               "<string>"
            << name << ".png</string></dict></dict></plist>\n";
    }
    // Gives null for a frame that is not in the cache, which the tests use to see whether a sheet
    // is loaded.
    static eng::SpriteFrame* frame(const char* name) {
        return eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }

    // Members are destroyed in reverse order, so the pool goes before the folder holding the
    // files.
    testing_support::TempDir root;
    eng::AutoreleasePool pool;
};

TEST_F(SheetTest, LoadAndUnloadTheListedSheets) {
    Util::loadSpriteFrame({"one.plist", "two.plist"});
    ASSERT_NE(frame("a.png"), nullptr);
    ASSERT_NE(frame("c.png"), nullptr);
    // A picture that belongs to no sheet, loaded to show that unloading a sheet empties more of
    // the texture cache than that sheet's own texture.
    eng::TextureCache::getInstance()->addImage("photo.png");
    ASSERT_GE(eng::TextureCache::getInstance()->getTextureCount(), 1u);

    Util::unloadSpriteFrame({"one.plist"});
    EXPECT_EQ(frame("a.png"), nullptr);
    EXPECT_EQ(frame("b.png"), nullptr);
    EXPECT_NE(frame("c.png"), nullptr);   // a sheet not listed keeps its frames
    EXPECT_EQ(eng::TextureCache::getInstance()->getTextureCount(), 0u);   // the whole texture cache goes
}

// A sheet that cannot be found is logged and skipped, and the next one in the list still loads.
// Unloading it is harmless to the frames of other sheets.
TEST_F(SheetTest, AMissingSheetIsLeftToTheEngine) {
    Util::loadSpriteFrame({"none.plist", "two.plist"});
    EXPECT_NE(frame("c.png"), nullptr);
    EXPECT_TRUE(logs.contains("none.plist"));
    Util::unloadSpriteFrame({"none.plist"});
    EXPECT_NE(frame("c.png"), nullptr);
}

TEST_F(SheetTest, ReplaceFromTheCache) {
    Util::loadSpriteFrame({"one.plist"});
    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName("a.png");
    ASSERT_NE(sprite, nullptr);
    Util::replaceSpriteImageFromCache(sprite, "b.png");
    EXPECT_EQ(sprite->getTexture(), frame("b.png")->getTexture());
    // Both frames share one texture, so the rectangle has to move along with it: x 20 and width 12
    // are b.png's values, and the content size follows.
    EXPECT_EQ(sprite->getTextureRect().origin.x, 20);
    EXPECT_EQ(sprite->getTextureRect().size.width, 12);
    EXPECT_EQ(sprite->getContentSize().width, 12);

    // An unknown name leaves the sprite as it was, still showing b.png. A null sprite is accepted
    // and ignored.
    Util::replaceSpriteImageFromCache(sprite, "unknown.png");
    EXPECT_EQ(sprite->getTextureRect().size.width, 12);
    EXPECT_EQ(sprite->getResourceName(), "b.png");
    Util::replaceSpriteImageFromCache(nullptr, "b.png");
}

TEST_F(SheetTest, ReplaceFromAPictureFile) {
    Util::loadSpriteFrame({"one.plist"});
    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName("a.png");
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(eng::Vec2(5, 6));
    Util::replaceSpriteImage(sprite, "photo.png");
    // A picture file brings its own texture, and the rectangle becomes the whole picture, 40 x 20,
    // instead of the old frame's 20 x 10. The position is kept.
    EXPECT_EQ(sprite->getTexture(), eng::TextureCache::getInstance()->getTextureForKey("photo.png"));
    EXPECT_EQ(sprite->getTextureRect().size.width, 40);
    EXPECT_EQ(sprite->getTextureRect().size.height, 20);
    EXPECT_EQ(sprite->getPosition().x, 5);

    // A file that cannot be loaded keeps the previous picture.
    Util::replaceSpriteImage(sprite, "missing.png");
    EXPECT_EQ(sprite->getTextureRect().size.width, 40);
    Util::replaceSpriteImage(nullptr, "photo.png");
}

TEST_F(SheetTest, ThePressBounceLastsThreeTenthsAndEndsAtFullSize) {
    eng::Director* director = eng::Director::getInstance();
    director->reset();
    eng::Scene* scene = eng::Scene::create();
    director->runWithScene(scene);
    eng::Node* button = eng::Node::create();
    scene->addChild(button);
    // A frame of zero length lets the director run once before the timing starts, without using up
    // any of the bounce.
    director->mainLoop(0);

    eng::ActionInterval* bounce = Util::buttonScaleAction();
    EXPECT_FLOAT_EQ(bounce->getDuration(), 0.3f);
    EXPECT_NE(Util::buttonScaleAction(), bounce);   // a new action each time
    button->runAction(bounce);
    // Six frames of 1/60 s are 0.1 s, one third of the bounce: scale 1.03 after the first third,
    // 0.97 after the second and exactly 1 after the last.
    for (int i = 0; i < 6; ++i) director->mainLoop(1.0f / 60);
    EXPECT_NEAR(button->getScale(), 1.03f, 1e-4);
    for (int i = 0; i < 6; ++i) director->mainLoop(1.0f / 60);
    EXPECT_NEAR(button->getScale(), 0.97f, 1e-4);
    for (int i = 0; i < 6; ++i) director->mainLoop(1.0f / 60);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    // The action reaches its end in the 18th frame. One more frame is allowed before it must be
    // gone from the manager.
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(button), 0u);
    director->reset();
}

// Every frame helper answers a missing frame the same way: logged, an empty sprite of zero size.
TEST_F(SheetTest, FrameHelpersGiveTheFrameOrALoggedEmptySprite) {
    Util::loadSpriteFrame({"one.plist"});
    eng::Sprite* plain = Util::createFrameSprite("a.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getContentSize().width, 20);
    EXPECT_EQ(plain->getColor(), eng::Color3B::WHITE);
    // The second argument darkens the sprite to 100 per channel, the same tint the pressed picture
    // of a frame button gets below.
    EXPECT_EQ(Util::createFrameSprite("a.png", true)->getColor(), eng::Color3B(100, 100, 100));
    eng::Node* nine = Util::createFrameNineSlice("b.png");
    ASSERT_NE(dynamic_cast<eng::Scale9Sprite*>(nine), nullptr);
    EXPECT_EQ(nine->getContentSize().width, 12);
    int pressedCalls = 0;
    eng::MenuItemSprite* button = Util::createFrameButton("a.png", [&](eng::Ref*) { ++pressedCalls; });
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(static_cast<eng::Sprite*>(button->getNormalImage())->getResourceName(), "a.png");
    EXPECT_EQ(button->getNormalImage()->getColor(), eng::Color3B::WHITE);
    EXPECT_EQ(button->getSelectedImage()->getColor(), eng::Color3B(100, 100, 100));
    EXPECT_EQ(button->getContentSize().width, 20);
    button->activate();
    EXPECT_EQ(pressedCalls, 1);

    // Two ways to miss: a name no sheet contains, and a real frame whose sheet has not been
    // loaded. Both must give usable objects, so that callers can go on without a null check.
    for (const char* name : {"nowhere.png", "c.png"}) {   // c.png: its sheet is not loaded
        logs.clear();
        // The dark tint is requested as well, so colouring an empty sprite is covered.
        eng::Sprite* missing = Util::createFrameSprite(name, true);
        ASSERT_NE(missing, nullptr) << name;
        EXPECT_EQ(missing->getContentSize(), eng::Size(0, 0)) << name;
        EXPECT_TRUE(logs.contains(name)) << name;
        eng::Node* missingNine = Util::createFrameNineSlice(name);
        ASSERT_NE(missingNine, nullptr) << name;
        EXPECT_EQ(missingNine->getContentSize(), eng::Size(0, 0)) << name;
        // A null callback is accepted, and both button pictures exist even when the frame does
        // not.
        eng::MenuItemSprite* missingButton = Util::createFrameButton(name, nullptr);
        ASSERT_NE(missingButton, nullptr) << name;
        EXPECT_NE(missingButton->getNormalImage(), nullptr) << name;
        EXPECT_NE(missingButton->getSelectedImage(), nullptr) << name;
    }
}

// The badge's position is the picture's corner less a quarter of the badge's own size: 20 - 8/4 =
// 18 and 10 - 4/4 = 9.
TEST_F(SheetTest, TheBadgeSitsAQuarterInsideTheTopRightCorner) {
    Util::loadSpriteFrame({"one.plist", "two.plist"});
    eng::Sprite* picture = Util::createFrameSprite("a.png");   // 20 x 10
    Util::addBadge(picture);
    ASSERT_EQ(picture->getChildrenCount(), 1u);
    auto* badge = dynamic_cast<eng::Sprite*>(picture->getChildren().front());
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->getResourceName(), "budge.png");   // 8 x 4
    EXPECT_EQ(badge->getPosition(), eng::Vec2(18, 9));
    Util::addBadge(nullptr);   // skipped
}

TEST(LevelArt, EveryHouseLevelHasItsArtNumber) {
    const int expected[] = {2, 3, 3, 2, 2, 2, 4, 4, 4, 1, 1, 2};   // levels 0 .. 11
    for (int level = 0; level <= 11; ++level) EXPECT_EQ(Util::getLevelArtNumber(level), expected[level]) << level;
    // A level below the table gets the same number as level 0, so a negative level does not read
    // outside it.
    EXPECT_EQ(Util::getLevelArtNumber(-1), 2);
}

// The null check lets a failed screen creation pass straight through: no scene comes back and the
// given name is logged. Otherwise the layer becomes a child of the new scene.
TEST_F(SheetTest, AScreenThatCouldNotBeBuiltGivesNoScene) {
    EXPECT_EQ(Util::createSceneWith(nullptr, "BrokenScreen"), nullptr);
    EXPECT_TRUE(logs.contains("BrokenScreen"));
    eng::Node* layer = eng::Node::create();
    eng::Scene* scene = Util::createSceneWith(layer, "GoodScreen");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(layer->getParent(), scene);
}

} // namespace
