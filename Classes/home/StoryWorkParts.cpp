#include "home/StoryWorkParts.h"

#include "ActionEase.h"
#include "ActionInterval.h"
#include "Animation.h"
#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "Sprite.h"
#include "core/Util.h"

eng::Label* StoryWorkParts::label(const std::string& text, float size, const eng::Color3B& color) {
    eng::Label* label = eng::Label::createWithSystemFont(text, kFont, size);
    if (label) label->setTextColor(eng::Color4B(color.r, color.g, color.b, 255));
    return label;
}

eng::Menu* StoryWorkParts::menuOf(eng::MenuItem* item, const eng::Vec2& position) {
    eng::Menu* menu = eng::Menu::create({item});
    if (menu) menu->setPosition(position);
    return menu;
}

eng::Sprite* StoryWorkParts::picture(const std::string& file, const eng::Size& standInSize) {
    if (eng::Sprite* sprite = eng::Sprite::create(file)) return sprite;
    eng::log("picture \"%s\" is missing: an empty stand-in takes its place", file.c_str());
    eng::Sprite* standIn = eng::Sprite::create();
    if (standIn) {
        standIn->setContentSize(standInSize);
        standIn->setOpacity(0);
    }
    return standIn;
}

eng::ActionInterval* StoryWorkParts::dropTo(const eng::Vec2& target, float seconds) {
    return eng::EaseBackInOut::create(eng::MoveTo::create(seconds, target));
}

eng::Action* StoryWorkParts::twoPictureLoop(const std::string& first, const std::string& second, float perFrame,
                                            bool files) {
    eng::Animation* animation = eng::Animation::create();
    for (const std::string* name : {&first, &second}) {
        if (!(files ? animation->addSpriteFrameWithFile(*name) : animation->addSpriteFrameWithName(*name)))
            return nullptr;
    }
    animation->setDelayPerUnit(perFrame);
    animation->setRestoreOriginalFrame(true);
    eng::Animate* animate = eng::Animate::create(animation);
    return animate ? eng::RepeatForever::create(animate) : nullptr;
}

void StoryWorkParts::colourBetweenBrackets(eng::Label* label) {
    if (!label) return;
    const std::vector<std::string> characters = Util::getOneChara(label->getString());
    int open = -1, close = -1;
    for (int i = 0; i < static_cast<int>(characters.size()); ++i) {
        if (characters[i] == "[") open = i;
        if (characters[i] == "]") close = i;
    }
    if (open < 0 || close < 0) return;
    for (int i = open + 1; i < close; ++i) label->setLetterColor(i, eng::Color3B(0, 0, 255));
}

void StoryWorkParts::disableButtons(eng::Node* root) {
    if (!root) return;
    if (auto* item = dynamic_cast<eng::MenuItem*>(root)) item->setEnabled(false);
    for (eng::Node* child : root->getChildren()) disableButtons(child);
}
