#pragma once
// LabelRPG: a TrueType label that types its text out one UTF-8 character per interval, keeping its
// top-left corner half a font size right of and below its parent's origin while the text grows.
#include <string>

#include "Label.h"

class LabelRPG : public eng::Label {
public:
    // The font settings a TrueType label is made from.
    struct TTFConfig {
        std::string fontFilePath;
        float fontSize = 12;
    };

    // A TrueType label with the given horizontal alignment, top vertical alignment and rows wrapped at
    // maxLineWidth (0: no wrapping). It starts empty: text is not shown. Null (logged) when the font
    // file is missing or unusable.
    static LabelRPG* createWithTTF(const TTFConfig& config, const std::string& text,
                                   eng::TextHAlignment hAlignment, int maxLineWidth);
    ~LabelRPG() override;

    // Types text out, one character every interval seconds, replacing any typing under way. Does
    // nothing on a label whose font was not set from a TrueType configuration.
    void setStringWithRunText(const std::string& text, float interval);
    // True while part of the text is still to be typed.
    bool isMessageRemain() const;
    // Stops the typing and shows the whole text.
    void showAllMessage();

    std::string getDescription() const override { return "LabelRPG"; }

protected:
    LabelRPG() = default;

private:
    bool initWithConfig(const TTFConfig& config, eng::TextHAlignment hAlignment, int maxLineWidth);
    void typeStep();

    int revealedBytes = 0;
    std::string fullText;
};
