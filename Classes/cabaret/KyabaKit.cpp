/*
 * Makes the labels, sprites, menus and panel movements of the cabaret screens, mostly by handing
 * the work to ScreenKit and Util. Labels and pictures that cannot be made are replaced by empty
 * ones, so callers measure and place the result without a null check. The movements run as actions
 * on the node passed in and call back when they end. No state is kept between calls.
 */
#include "cabaret/KyabaKit.h"

#include <cstdio>

#include "ActionEase.h"
#include "ActionInstant.h"
#include "ActionInterval.h"
#include "FileUtils.h"
#include "HttpRequest.h"
#include "HttpResponse.h"
#include "Log.h"
#include "Menu.h"
#include "Scale9Sprite.h"
#include "Sprite.h"
#include "core/Util.h"
#include "kit/ScreenKit.h"

eng::Label* KyabaKit::label(const std::string& text, float size, const eng::Color4B& color, eng::TextHAlignment align) {
    if (eng::Label* l = ScreenKit::label(text, size, color, kFont, align)) return l;
    eng::Label* l = eng::Label::create();
    l->setTextColor(color);
    return l;
}

eng::Sprite* KyabaKit::picture(const std::string& fileName) {
    eng::Sprite* sprite =
        eng::FileUtils::getInstance()->isFileExist(fileName) ? eng::Sprite::create(fileName) : nullptr;
    if (sprite) return sprite;
    eng::log("cabaret: no picture %s: left out", fileName.c_str());
    return eng::Sprite::create();
}

eng::Node* KyabaKit::pictureNineSlice(const std::string& fileName) {
    eng::Scale9Sprite* sprite =
        eng::FileUtils::getInstance()->isFileExist(fileName) ? eng::Scale9Sprite::create(fileName) : nullptr;
    if (sprite) return sprite;
    eng::log("cabaret: no picture %s: left out", fileName.c_str());
    return eng::Sprite::create();
}

eng::Menu* KyabaKit::menu(std::initializer_list<std::pair<eng::MenuItem*, int>> items) {
    eng::Menu* m = eng::Menu::create();
    for (const auto& item : items) {
        // Null items are skipped, so a caller may pass a button that could not be made.
        if (item.first) m->addChild(item.first, 0, item.second);
    }
    return m;
}

std::vector<eng::MenuItem*> KyabaKit::buttons(eng::Node* root) {
    std::vector<eng::MenuItem*> found;
    if (!root) return found;
    // Held in a std::function so that the lambda can call itself. A node is noted before its
    // children.
    std::function<void(eng::Node*)> walk = [&](eng::Node* node) {
        if (auto* item = dynamic_cast<eng::MenuItem*>(node)) found.push_back(item);
        for (eng::Node* child : node->getChildren()) walk(child);
    };
    walk(root);
    return found;
}

void KyabaKit::disableButtons(eng::Node* root) { ScreenKit::disableButtons(root); }

eng::ActionInterval* KyabaKit::slide(const eng::Vec2& to) {
    return ScreenKit::backSlide(to);
}

void KyabaKit::slideOut(eng::Node* panel, const std::function<void()>& done) {
    // The callback is not run for a null panel, so a caller that depends on it must check first.
    if (!panel) return;
    eng::Node* parent = panel->getParent();
    float top = parent ? parent->getContentSize().height : 0;
    // With a parent 480 high and a panel 200 high the target is y 580, which puts a centred
    // panel's lower edge at 580 - 100 = 480, right at the top.
    eng::Vec2 to(panel->getPositionX(), top + panel->getContentSize().height);
    panel->runAction(eng::Sequence::create(slide(to), eng::CallFunc::create([done] {
                                               if (done) done();
                                           })));
}

eng::Sprite* KyabaKit::tutorialArrow(float hidden) {
    eng::Sprite* arrow = Util::createFrameSprite("arrow_up.png");
    ScreenKit::showLaterAndBlink(arrow, hidden);
    return arrow;
}

void KyabaKit::bounce(eng::Node* item, const std::function<void()>& done) {
    if (!item) return;
    item->runAction(eng::Sequence::create(Util::buttonScaleAction(), eng::CallFunc::create([done] {
                                              if (done) done();
                                          })));
}

std::string KyabaKit::format(const char* pattern, int value) { return ScreenKit::format(pattern, value); }

std::string KyabaKit::format(const char* pattern, const std::string& value) {
    // Big enough for a pattern with one "%s": the text replaces those two characters, and the
    // extra byte holds the terminator.
    std::vector<char> buffer(std::string(pattern).size() + value.size() + 1);
    std::snprintf(buffer.data(), buffer.size(), pattern, value.c_str());
    return buffer.data();
}

void KyabaKit::fitInBox(eng::Label* label, float width) {
    if (!label || width <= 0) return;
    // Drops any earlier box first, so the width measured below is that of the text on one line.
    label->setDimensions(0, 0);
    float size = label->getSystemFontSize();
    // Shrinks in half-point steps and stops at size 1, so the loop ends even for a text that never
    // fits.
    while (size > 1 && label->getContentSize().width > width) {
        size -= 0.5f;
        label->setSystemFontSize(size);
    }
    label->setDimensions(width, label->getContentSize().height);
}

void KyabaKit::logReply(eng::HttpResponse* response) {
    eng::log("http request completed");
    // A null response or request is logged with empty fields, so reply handlers can call this
    // before their own checks.
    eng::HttpRequest* request = response ? response->getHttpRequest() : nullptr;
    eng::log("url     :%s", request ? request->getUrl().c_str() : "");
    eng::log("tag     :%s", request ? request->getTag().c_str() : "");
}
