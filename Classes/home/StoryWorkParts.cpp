/*
 * Small builders for the story screens: most pass their work on to ScreenKit with this group's
 * font or colour filled in, while picture and menuOf create their nodes here.
 */
#include "home/StoryWorkParts.h"

#include "Label.h"
#include "Log.h"
#include "Menu.h"
#include "Sprite.h"
#include "core/Util.h"
#include "kit/ScreenKit.h"

eng::Label* StoryWorkParts::label(const std::string& text, float size, const eng::Color3B& color) {
    return ScreenKit::label(text, size, color, kFont);
}

// The position goes to the menu, and the item keeps its own position inside it.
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
    return ScreenKit::backSlide(target, seconds);
}

void StoryWorkParts::colourBetweenBrackets(eng::Label* label) { ScreenKit::colourBracketed(label, eng::Color3B(0, 0, 255)); }

void StoryWorkParts::disableButtons(eng::Node* root) { ScreenKit::disableButtons(root); }
