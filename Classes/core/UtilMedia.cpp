// Util: sound switches and music, sprite sheets, pictures and the press bounce.
#include "core/Util.h"

#include "ActionInterval.h"
#include "Audio.h"
#include "Log.h"
#include "MenuItem.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "TextureCache.h"
#include "UserDefault.h"
#include "core/UtilKeys.h"

#include "core/UtilInternal.h"

using namespace util_internal;

// =================================================================================================
// Sound switches and background music
// =================================================================================================

bool Util::isBGM() { return settings()->getBoolForKey(keys::kBgm, true); }
bool Util::isSE() { return settings()->getBoolForKey(keys::kSe, true); }
void Util::playSE(const std::string& file) {
    if (isSE()) eng::Audio::playEffect(file);
}
// Stores the switch and nothing more: music already playing goes on, and setBackgroundMusic reads
// the switch the next time the file changes.
void Util::setBGM(bool on) { storeBool(keys::kBgm, on); }
void Util::setSE(bool on) { storeBool(keys::kSe, on); }
std::string Util::getCurrentBGM() { return settings()->getStringForKey(keys::kCurrentBgm, ""); }

void Util::setBackgroundMusic(std::string file) {
    // A request for the file on record leaves the music as it is, so moving between screens that
    // share a track doesn't restart it. An empty name stops the music.
    if (getCurrentBGM() != file) {
        eng::Audio::stopBackgroundMusic(false);
        if (!file.empty() && isBGM()) eng::Audio::playBackgroundMusic(file, true);
    }
    // Recorded even when the switch is off, so the record tells which file was asked for last, not
    // that it is playing.
    storeString(keys::kCurrentBgm, file);
}

void Util::clearDataForChangeScene() { setCurrentUseItemNo(0); }

// =================================================================================================
// Sprite sheets, pictures and the press bounce
// =================================================================================================

namespace {
// Shows a frame's picture on the sprite; its size stays that of the frame's rectangle.
void showFrame(eng::Sprite* sprite, const eng::SpriteFrame* frame) {
    sprite->setTexture(frame->getTexture());
    sprite->setTextureRect(frame->getRect(), frame->isRotated(), frame->getRect().size);
}
} // namespace

void Util::loadSpriteFrame(std::vector<std::string> sheets) {
    for (const std::string& sheet : sheets) eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
}

void Util::unloadSpriteFrame(std::vector<std::string> sheets) {
    // Clears the whole texture cache, not just the textures of these sheets, and does so for an
    // empty list too; the frames go sheet by sheet.
    eng::TextureCache::getInstance()->removeAllTextures();
    for (const std::string& sheet : sheets) eng::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(sheet);
}

eng::Sprite* Util::createFrameSprite(const std::string& frameName, bool pressed) {
    // The engine logs a frame it cannot find.
    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName(frameName);
    // An empty sprite takes the place of a missing frame, so that callers such as addBadge have
    // something to work on.
    if (!sprite) sprite = eng::Sprite::create();
    // Each colour channel drops to 100 of 255, about 39 per cent: the pressed look needs no second
    // picture.
    if (sprite && pressed) sprite->setColor(eng::Color3B(100, 100, 100));
    return sprite;
}

eng::Sprite* Util::findFrameSprite(const std::string& frameName, bool pressed) {
    // Asked first because createFrameSprite hides a missing frame behind an empty sprite; here the
    // caller gets null and can leave the picture out.
    if (!eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName)) {
        eng::log("picture %s is not loaded: left out", frameName.c_str());
        return nullptr;
    }
    return createFrameSprite(frameName, pressed);
}

eng::Node* Util::createFrameNineSlice(const std::string& frameName) {
    if (eng::Scale9Sprite* picture = eng::Scale9Sprite::createWithSpriteFrameName(frameName)) return picture;
    return eng::Sprite::create();   // the engine has logged the missing frame
}

eng::MenuItemSprite* Util::createFrameButton(const std::string& frameName,
                                             const std::function<void(eng::Ref*)>& callback) {
    return eng::MenuItemSprite::create(createFrameSprite(frameName), createFrameSprite(frameName, true), callback);
}

void Util::addBadge(eng::Node* picture) {
    if (!picture) return;
    eng::Sprite* badge = createFrameSprite("budge.png");
    const eng::Size& button = picture->getContentSize();
    const eng::Size& size = badge->getContentSize();
    // Sets the badge a quarter of its size in from the far corner: a 200 by 80 picture with a 40
    // by 40 badge gives (190, 70).
    badge->setPosition(button.width - size.width / 4, button.height - size.height / 4);
    picture->addChild(badge);
}

// The numbers don't rise with the level: 1 and 2 give 3, while 9 and 10 give 1. A level out of
// range gets 2, like 3 to 5.
int Util::getLevelArtNumber(int level) {
    switch (level) {
    case 1: case 2: return 3;
    case 3: case 4: case 5: return 2;
    case 6: case 7: case 8: return 4;
    case 9: case 10: return 1;
    default: return 2;
    }
}

void Util::replaceSpriteImage(eng::Sprite* sprite, std::string file) {
    if (!sprite) return;
    eng::Sprite* picture = eng::Sprite::create(file);   // autoreleased: not kept
    eng::SpriteFrame* frame = picture ? picture->getSpriteFrame() : nullptr;
    // A file that can't be loaded leaves the sprite's present picture in place.
    if (!frame) return;
    showFrame(sprite, frame);
}

void Util::replaceSpriteImageFromCache(eng::Sprite* sprite, std::string frameName) {
    if (!sprite) return;
    eng::SpriteFrame* frame = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) return;
    showFrame(sprite, frame);
}

eng::Scene* Util::createSceneWith(eng::Node* layer, const char* screenName) {
    if (!layer) {
        eng::log("%s could not be built: it is not shown", screenName ? screenName : "a screen");
        return nullptr;
    }
    eng::Scene* scene = eng::Scene::create();
    if (scene) scene->addChild(layer);
    return scene;
}

eng::ActionInterval* Util::buttonScaleAction() {
    // The scales are absolute, not factors of the present one: 0.3 seconds in all, ending at 1.0
    // even for a node that began at another scale.
    return eng::Sequence::create(eng::ScaleTo::create(0.1f, 1.03f), eng::ScaleTo::create(0.1f, 0.97f),
                                 eng::ScaleTo::create(0.1f, 1.0f));
}
