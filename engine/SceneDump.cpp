/*
 * Turns a node tree into text and finds nodes in it by tag. A path string goes through
 * parseTagPath into a list of tags, findByTagPath follows that list down from a root, and
 * nodeCentre gives a world point for the node found. dumpTree collects its text in one stream that
 * dumpNode fills by recursion, a parent before its children. No state is kept between calls.
 */
#include "SceneDump.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "EditBox.h"
#include "Label.h"
#include "Node.h"
#include "ParticleSystem.h"
#include "Scale9Sprite.h"
#include "Sprite.h"
#include "WebView.h"

namespace eng {

namespace {

// Accepts a text that is a decimal int from its first character to its last, and leaves out
// unchanged otherwise. "-3" passes, while "3x" fails because strtol stops before the end.
bool parseInt(const std::string& text, int& out) {
    if (text.empty()) return false;
    // strtol reports overflow through errno but does not clear it on success, so an old error
    // would make a good number fail.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // long can be wider than int, so the range is tested before the cast below could change the
    // value.
    if (errno != 0 || end == text.c_str() || *end != '\0' || value < INT_MIN || value > INT_MAX) return false;
    // strtol accepts leading spaces and a plus sign; a tag is written plainly.
    if (text[0] != '-' && (text[0] < '0' || text[0] > '9')) return false;
    out = static_cast<int>(value);
    return true;
}

// A text kept on its node's line: a line break is written \n, a carriage return \r, a backslash \\.
std::string oneLine(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    for (char c : text) {
        // Escaping the backslash too keeps a typed backslash followed by n distinct from a real
        // line break.
        if (c == '\\') line += "\\\\";
        else if (c == '\n') line += "\\n";
        else if (c == '\r') line += "\\r";
        else line += c;
    }
    return line;
}

void dumpNode(const eng::Node* node, int depth, std::ostringstream& out) {
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << node->getDescription();
    if (node->getTag() != eng::Node::INVALID_TAG) out << " tag=" << node->getTag();
    out << " z=" << node->getLocalZOrder();
    out << " pos=(" << pointNumber(node->getPosition().x) << "," << pointNumber(node->getPosition().y) << ")";
    out << " size=(" << pointNumber(node->getContentSize().width) << "," << pointNumber(node->getContentSize().height)
        << ")";
    out << " visible=" << (node->isVisible() ? 1 : 0);
    // An 8-bit value would be streamed as a character; the cast makes it print as a number.
    out << " opacity=" << static_cast<int>(node->getOpacity());
    // The type tests from here on are independent, so a node that matches several of them gets the
    // parts of them all.
    if (auto* label = dynamic_cast<const eng::Label*>(node)) out << " text=\"" << oneLine(label->getString()) << "\"";
    if (auto* box = dynamic_cast<const eng::EditBox*>(node)) out << " text=\"" << oneLine(box->getText()) << "\"";
    if (auto* sprite = dynamic_cast<const eng::Sprite*>(node)) {
        if (!sprite->getResourceName().empty())
            out << (sprite->isFromSpriteFrame() ? " frame=\"" : " file=\"") << sprite->getResourceName() << "\"";
    }
    if (auto* nine = dynamic_cast<const eng::Scale9Sprite*>(node)) {
        if (!nine->getResourceName().empty()) out << " frame=\"" << nine->getResourceName() << "\"";
    }
    if (auto* particle = dynamic_cast<const eng::ParticleSystem*>(node))
        out << " file=\"" << particle->getFileName() << "\"";
    if (auto* web = dynamic_cast<const eng::WebView*>(node)) out << " url=\"" << web->getURL() << "\"";
    out << "\n";
    for (const eng::Node* child : node->getChildren()) dumpNode(child, depth + 1, out);
}

} // namespace

bool parseTagPath(const std::string& text, std::vector<int>& tags) {
    std::vector<int> parsed;
    size_t start = 0;
    for (;;) {
        // For "10/3" the first turn finds the slash at 2 and takes "10", the second starts at 3
        // and takes "3". A trailing slash leaves an empty last step, which parseInt refuses.
        size_t slash = text.find('/', start);
        std::string step = text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        int tag = 0;
        if (!parseInt(step, tag)) return false;
        parsed.push_back(tag);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // Assigned after the last step has parsed, which is what leaves the caller's list alone on
    // failure.
    tags = parsed;
    return true;
}

eng::Node* findByTagPath(const eng::Node* root, const std::vector<int>& tags) {
    const eng::Node* node = root;
    for (int tag : tags) {
        // Catches a null root as well as a step that found no child in the turn before. An empty
        // tag list skips the loop and gives the root itself.
        if (!node) return nullptr;
        node = node->getChildByTag(tag);
    }
    return const_cast<eng::Node*>(node);
}

void nodeCentre(const eng::Node* node, float& x, float& y) {
    x = y = 0;
    if (!node) return;
    const eng::Size& size = node->getContentSize();
    // The middle is given in the node's own space, (50,25) for a 100 by 50 box, and then carried
    // to world points.
    eng::Vec2 p = node->convertToWorldSpace(eng::Vec2(size.width / 2, size.height / 2));
    x = p.x;
    y = p.y;
}

std::string pointNumber(float v) {
    char buf[32];
    // %g keeps six significant digits and drops trailing zeros: 160.0 gives "160", 1234.567 gives
    // "1234.57".
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

std::string dumpTree(const eng::Node* root) {
    if (!root) return "(no scene)\n";
    std::ostringstream out;
    dumpNode(root, 0, out);
    return out.str();
}

} // namespace eng
