/*
 * Drives the engine's singletons from a test. The constructor resets them and sets up screen,
 * files and settings; touches and keys then go to the director's event dispatcher, and frames pass
 * only through step, which run, advance and the drags call themselves. Finger 0 is remembered in
 * _held and _heldAt so that release and cancel know where it is. The singletons are shared by the
 * whole process, so two harnesses must not be alive at once.
 */
#include "Harness.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "Director.h"
#include "DrawProbe.h"
#include "EditBox.h"
#include "EventDispatcher.h"
#include "Finger.h"
#include "FileUtils.h"
#include "HttpClient.h"
#include "HttpPump.h"
#include "Label.h"
#include "MainThread.h"
#include "ParticleSystem.h"
#include "SceneDump.h"
#include "Ref.h"
#include "Scale9Sprite.h"
#include "Scene.h"
#include "Sprite.h"
#include "SpriteFrameCache.h"
#include "TextureCache.h"
#include "UserDefault.h"
#include "WebView.h"

using eng::Director;
using eng::Node;
using eng::Rect;
using eng::Vec2;

namespace testing_support {

namespace {

// Runs at both ends of a harness's life, so a test starts clean even after one that did not use a
// harness. Scenes are dropped before the caches their sprites draw from, and the pool is drained
// last to free what the earlier steps left autoreleased.
void resetEngine() {
    // No reply of an earlier test reaches a later one; cookies and time-outs go back to the defaults.
    eng::HttpClient::destroyInstance();
    Director::getInstance()->reset();
    eng::SpriteFrameCache::getInstance()->removeSpriteFrames();
    eng::TextureCache::getInstance()->removeAllTextures();
    eng::AutoreleasePool::drainCurrent();
}

// Collects in draw order: children with negative z, the node itself, then the rest. With children
// at z -1, 0 and 2, the text at -1 comes first, then the node's own, then those at 0 and 2. This
// needs the children sorted by z, since the first loop stops at the first one that is not
// negative.
void collectTexts(const Node* node, std::vector<std::string>& out) {
    size_t i = 0;
    const auto& children = node->getChildren();
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) collectTexts(children[i], out);
    if (auto* label = dynamic_cast<const eng::Label*>(node)) out.push_back(label->getString());
    for (; i < children.size(); ++i) collectTexts(children[i], out);
}

} // namespace

Harness::Harness(float frameWidthPixels, float frameHeightPixels) {
    resetEngine();
    eng::FileUtils* files = eng::FileUtils::getInstance();
    files->reset();
    files->setResourceRoot(DEBTGAME_RESOURCES_DIR);
    files->setWritablePath(_dir.path());
    // Must follow setWritablePath, or the settings would be read from another folder.
    eng::UserDefault::getInstance()->reload();

    Director* director = Director::getInstance();
    director->setFrameSize(frameWidthPixels, frameHeightPixels);
    // The two height limits are independent: 480 gives SD and a 480 design height, 960 gives HD
    // but still 480, and 1136 gives HD and 568.
    const bool hd = frameHeightPixels > 480;
    director->setContentScaleFactor(hd ? 2.0f : 1.0f);
    files->setSearchResolutionsOrder({hd ? "HD" : "SD", "moc", "sound/bgm", "sound/se", "particle"});
    if (frameHeightPixels > 960)
        director->setDesignResolutionSize(320, 568, eng::ResolutionPolicy::EXACT_FIT);
    else
        director->setDesignResolutionSize(320, 480, eng::ResolutionPolicy::EXACT_FIT);
    director->setAnimationInterval(1.0 / 60.0);
}

Harness::~Harness() {
    resetEngine();
    // Empty the settings store in memory: read it again from this folder without its file.
    eng::FileUtils* files = eng::FileUtils::getInstance();
    const std::string settings = eng::UserDefault::getInstance()->getFilePath();
    if (files->isFileExist(settings)) files->removeFile(settings);
    eng::UserDefault::getInstance()->reload();
    // Comes last because the settings path above still depends on the writable folder. The folder
    // itself goes afterwards, when the member _dir is destroyed.
    files->reset();
}

void Harness::run(eng::Scene* scene) {
    Director* director = Director::getInstance();
    // A scene can be on the stack before it is running, so both are checked before choosing
    // runWithScene.
    if (!director->getRunningScene() && director->getSceneCount() == 0)
        director->runWithScene(scene);
    else
        director->replaceScene(scene);
    step();
}

eng::Scene* Harness::scene() const { return Director::getInstance()->getRunningScene(); }

void Harness::step(int frames) {
    for (int i = 0; i < frames; ++i) {
        Director::getInstance()->mainLoop(kFrameSeconds);
        _elapsed += kFrameSeconds;
    }
}

void Harness::advance(double seconds) {
    if (seconds <= 0) return;
    // Rounds to the nearest frame: 0.05 s is 3 frames, while 0.001 s rounds to 0 and is raised to
    // 1.
    long frames = std::lround(seconds * 60.0);
    step(frames < 1 ? 1 : static_cast<int>(frames));
}

// ---- touches ----

bool Harness::refused(const std::string& why) {
    // Marks the test as failed but lets it continue; callers return this false as their own
    // result.
    ADD_FAILURE() << "a touch a person cannot make: " << why;
    return false;
}

bool Harness::pointAllowed(const Vec2& point) {
    const std::string why = eng::finger::checkPoint(point);
    return why.empty() || refused(why);
}

void Harness::touchDown(const Vec2& point, int id) {
    if (!pointAllowed(point)) return;
    Director::getInstance()->getEventDispatcher()->touchBegan(id, point);
    // Only finger 0 is remembered, so release and cancel do not act on other ids.
    if (id == 0) { _held = true; _heldAt = point; }
}

void Harness::touchMove(const Vec2& point, int id) {
    if (!pointAllowed(point)) return;
    Director::getInstance()->getEventDispatcher()->touchMoved(id, point);
    if (id == 0) _heldAt = point;
}

void Harness::touchUp(const Vec2& point, int id) {
    if (!pointAllowed(point)) return;
    Director::getInstance()->getEventDispatcher()->touchEnded(id, point);
    if (id == 0) _held = false;
}

void Harness::touchCancel(const Vec2& point, int id) {
    // Unlike the other touch calls, this one does not check the point.
    Director::getInstance()->getEventDispatcher()->touchCancelled(id, point);
    if (id == 0) _held = false;
}

void Harness::tap(const Vec2& point) {
    // Checked here as well, so that a bad point is reported once and not by both touchDown and
    // touchUp.
    if (!pointAllowed(point)) return;
    touchDown(point);
    touchUp(point);
}

void Harness::press(const Vec2& point) { touchDown(point); }

void Harness::release() {
    if (_held) touchUp(_heldAt);
}

void Harness::cancel() {
    if (_held) touchCancel(_heldAt);
}

void Harness::cancelAt(const Vec2& point) {
    if (!pointAllowed(point)) return;
    touchDown(point);
    touchCancel(point);
}

void Harness::drag(const Vec2& from, const Vec2& to, int moves) {
    // The screen is a rectangle: a straight drag between two points on it stays on it.
    if (!pointAllowed(from) || !pointAllowed(to)) return;
    if (moves < 1) moves = 1;
    touchDown(from);
    for (int i = 1; i <= moves; ++i) {
        // A fraction of the way from 1/moves to 1: five moves from x 100 to 200 visit 120, 140,
        // 160, 180 and 200. The last move is already at the end point, where the finger is then
        // lifted.
        float t = static_cast<float>(i) / static_cast<float>(moves);
        touchMove(from + (to - from) * t);
        step();
    }
    touchUp(to);
}

Vec2 Harness::centreOf(const Node* node) {
    if (!node) return Vec2();
    const eng::Size& size = node->getContentSize();
    // The conversion to world space takes in the position, scale and rotation of the node and its
    // ancestors.
    return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

bool Harness::tapWhere(const Node* node) {
    if (!node) return false;
    Rect part;
    const Rect box = eng::finger::worldBox(node);
    // Only the part of the box on the screen counts: a box from x -40 to 60 is tapped at x 30, not
    // at its own centre 10.
    if (!eng::intersectRects(box, eng::finger::screenArea(), part))
        return refused(eng::finger::describe(node) + ": its box " + eng::finger::rectText(box) +
                       " lies outside the screen " + eng::finger::rectText(eng::finger::screenArea()));
    tap(Vec2(part.getMidX(), part.getMidY()));
    return true;
}

bool Harness::tap(const Node* node) {
    if (!node) return false;
    std::string why;
    return eng::finger::tap(node, 0, why) || refused(why);
}

bool Harness::press(const Node* node) {
    if (!node) return false;
    std::string why;
    Vec2 at;
    // putDown sends the touch itself and reports where it landed, so the held finger has to be
    // recorded here instead of in touchDown.
    if (!eng::finger::putDown(node, 0, at, why)) return refused(why);
    _held = true;
    _heldAt = at;
    return true;
}

bool Harness::cancelAt(const Node* node) {
    // A refused press has already been reported and leaves no finger to cancel.
    if (!press(node)) return false;
    cancel();
    return true;
}

bool Harness::dragFrom(const Node* node, const Vec2& by, int moves) {
    if (!node) return false;
    Rect part;
    // An estimate of where press will land, needed to check the end point first. A drag that would
    // leave the screen is then refused before any finger is down.
    const Vec2 from = eng::finger::shownPart(node, part) ? Vec2(part.getMidX(), part.getMidY()) : centreOf(node);
    if (!pointAllowed(from + by) || !press(node)) return false;
    if (moves < 1) moves = 1;
    // The moves start from the point press really used. Each is computed from this start, so
    // rounding errors do not add up.
    const Vec2 start = _heldAt;
    for (int i = 1; i <= moves; ++i) {
        touchMove(start + by * (static_cast<float>(i) / static_cast<float>(moves)));
        step();
    }
    touchUp(start + by);
    return true;
}

std::vector<std::string> Harness::screenProblems(const eng::ScreenCheckOptions& options) {
    return eng::checkScreen(options);
}

::testing::AssertionResult Harness::screenIsUsable(const eng::ScreenCheckOptions& options) {
    const std::vector<std::string> problems = screenProblems(options);
    if (problems.empty()) return ::testing::AssertionSuccess();
    ::testing::AssertionResult result = ::testing::AssertionFailure();
    result << problems.size() << " problem(s) on the screen:";
    for (const std::string& problem : problems) result << "\n  " << problem;
    return result;
}

void Harness::pressBack() {
    Director::getInstance()->getEventDispatcher()->keyPressAndRelease(eng::EventKeyboard::KeyCode::KEY_BACK);
}

bool Harness::type(const std::string& utf8) { return eng::EditBox::typeText(utf8); }
bool Harness::backspace() { return eng::EditBox::deleteBackward(); }
bool Harness::pressReturn() { return eng::EditBox::pressReturn(); }

// ---- lookups ----

Node* Harness::find(std::initializer_list<int> tagPath) const {
    return find(scene(), std::vector<int>(tagPath));
}

// Returns null when a tag on the path has no match, which findAs and labelText pass on without a
// crash.
Node* Harness::find(const Node* root, const std::vector<int>& tagPath) {
    return eng::findByTagPath(root, tagPath);
}

std::string Harness::labelText(const Node* node) {
    if (auto* label = dynamic_cast<const eng::Label*>(node)) return label->getString();
    if (auto* box = dynamic_cast<const eng::EditBox*>(node)) return box->getText();
    return std::string();
}

std::vector<std::string> Harness::allLabelTexts(const Node* root) {
    std::vector<std::string> texts;
    if (root) collectTexts(root, texts);
    return texts;
}

std::string Harness::dump() const { return dump(scene()); }

std::string Harness::dump(const Node* root) { return eng::dumpTree(root); }

bool Harness::pumpHttp(double timeoutSeconds) {
    using Clock = std::chrono::steady_clock;
    // One deadline covers all rounds: if the first takes 4 of 10 seconds, the next may wait 6. A
    // steady clock keeps changes of the system time out of it.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(timeoutSeconds));
    for (;;) {
        double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        // Every reply delivered; then what the handlers posted besides requests.
        if (!testing_support::pumpHttp(left > 0 ? left : 0)) return false;
        // A reply handler may post more work, so the loop goes round again until nothing is
        // pending or the deadline passes.
        if (eng::mainthread::pendingCount() == 0) return true;
        if (Clock::now() >= deadline) return false;
    }
}

} // namespace testing_support
