/*
 * Reveals a text by a repeating timer that moves a byte offset through the full string and shows
 * the prefix up to it. Starting, stepping and skipping share that offset and the stored text, and
 * "still typing" just means the offset is below the text's size.
 */
#include "kit/LabelRPG.h"

#include <new>

#include "Scheduler.h"

namespace {

constexpr const char* kTextTimer = "textTimer";

// Bytes of the UTF-8 character that starts with lead.
int utf8Length(unsigned char lead) {
    // The result is at least 1, so typing advances on malformed bytes too.
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

} // namespace

LabelRPG* LabelRPG::createWithTTF(const TTFConfig& config, const std::string&, eng::TextHAlignment hAlignment,
                                  int maxLineWidth) {
    return eng::createWith(new (std::nothrow) LabelRPG(), &LabelRPG::initWithConfig, config, hAlignment,
                           maxLineWidth);
}

LabelRPG::~LabelRPG() = default;

bool LabelRPG::initWithConfig(const TTFConfig& config, eng::TextHAlignment hAlignment, int maxLineWidth) {
    const float width = maxLineWidth > 0 ? static_cast<float>(maxLineWidth) : 0.0f;
    return initWithTTF("", config.fontFilePath, config.fontSize, eng::Size(width, 0), hAlignment,
                       eng::TextVAlignment::TOP);
}

void LabelRPG::setStringWithRunText(const std::string& text, float interval) {
    if (!isTTF()) {
        return;
    }
    // The step reads only these two members, so resetting them restarts the typing.
    revealedBytes = 0;
    fullText = text;
    schedule([this](float) { typeStep(); }, interval, eng::Scheduler::REPEAT_FOREVER, 0.0f, kTextTimer);
}

void LabelRPG::typeStep() {
    const int total = static_cast<int>(fullText.size());
    if (revealedBytes >= total) {
        unschedule(kTextTimer);
        return;
    }
    // The offset moves by whole characters: "a馬" (1 + 3 bytes) goes 0, 1, 4.
    revealedBytes += utf8Length(static_cast<unsigned char>(fullText[revealedBytes]));
    setString(revealedBytes < total ? fullText.substr(0, revealedBytes) : fullText);

    const float s = getSystemFontSize();
    const eng::Size size = getContentSize();
    // Size 100x24 at font size 20 gives (60, -22): left edge 10, top edge -10.
    setPosition(eng::Vec2(s / 2 + size.width / 2, -size.height / 2 - s / 2));
}

bool LabelRPG::isMessageRemain() const { return revealedBytes < static_cast<int>(fullText.size()); }

void LabelRPG::showAllMessage() {
    unschedule(kTextTimer);
    setString(fullText);
    // Past the end, so isMessageRemain turns false.
    revealedBytes = static_cast<int>(fullText.size()) + 1;
}
