#pragma once
// Drives the engine the way the phone did, for tests: a director with a chosen frame size and a
// fresh writable folder, frames of 1/60 s, fingers and the back key, lookups by tag path, label
// texts and a text dump of the running scene.
//
// Start (constructor): every engine singleton is reset, then
//   - frame size as given in pixels; a frame higher than 960 pixels gets the design size 320 x 568,
//     any other 320 x 480 (exact fit); content scale 2 and the folder "HD" above 480 pixels high,
//     else 1 and "SD"; the search order "HD" (or "SD"), "moc", "sound/bgm", "sound/se", "particle"
//     under the packaged resources of the build;
//   - the writable path is a fresh temporary folder and the settings store is read from it (empty).
// Teardown (destructor): the HTTP client (undelivered replies are dropped), scenes, timers, actions, listeners, the texture and sprite-frame caches,
// the settings store (emptied in memory) and the file utilities go back to their defaults, and the
// folder is removed.
//
// Touches are given in design points (origin bottom left) or at a node; one finger, id 0, unless a
// call says otherwise. A touch call does not step a frame, except drag, which steps one frame after
// every move. Touches are those a person can make (engine/Finger.h): a point must lie on the visible
// screen, and a touch on a node lands at the centre of its part on the screen, only when the node is
// shown there, not hidden under another picture, and the touch is taken by the node (or its menu, an
// ancestor or a descendant). A touch that breaks the rule is not made: the test fails with the reason
// (and the call returns false).
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Geometry.h"
#include "ScreenCheck.h"
#include "TempDir.h"

namespace eng {
class Node;
class Scene;
} // namespace eng

namespace testing_support {

constexpr float kFrameSeconds = 1.0f / 60.0f;

class Harness {
public:
    explicit Harness(float frameWidthPixels = 640, float frameHeightPixels = 960);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    const std::string& writablePath() const { return _dir.path(); }

    // ---- scenes and time ----
    // runWithScene when no scene runs yet, else replaceScene; then one frame, so the scene is running.
    void run(eng::Scene* scene);
    eng::Scene* scene() const;   // the running scene
    void step(int frames = 1);   // frames of 1/60 s
    // The number of whole frames closest to seconds x 60 (at least one for a positive time).
    void advance(double seconds);
    double elapsed() const { return _elapsed; }   // seconds stepped since the start

    // ---- touches (design points) ----
    void touchDown(const eng::Vec2& point, int id = 0);
    void touchMove(const eng::Vec2& point, int id = 0);
    void touchUp(const eng::Vec2& point, int id = 0);
    void touchCancel(const eng::Vec2& point, int id = 0);
    void tap(const eng::Vec2& point);                        // down and up
    void press(const eng::Vec2& point);                      // down; the finger stays
    void release();                                          // up where the held finger is
    void cancel();                                           // the held finger is cancelled
    void cancelAt(const eng::Vec2& point);                   // down, then cancelled
    void drag(const eng::Vec2& from, const eng::Vec2& to, int moves = 5);
    // The same at a node (false, and nothing happens, for a null node or a touch the rule refuses).
    bool tap(const eng::Node* node);
    bool press(const eng::Node* node);
    bool cancelAt(const eng::Node* node);
    bool dragFrom(const eng::Node* node, const eng::Vec2& by, int moves = 5);
    static eng::Vec2 centreOf(const eng::Node* node);        // in world (design) points
    // A finger where the node lies on the screen (the centre of its box's part on the screen; clip
    // areas, visibility and what is drawn above do not matter), whatever takes the touch there: how a
    // test shows that a blocker, a popup or a clip keeps the node from a person's touch. False (the
    // test fails) when nothing of the box is on the screen, and for a null node.
    bool tapWhere(const eng::Node* node);

    // ---- the screen check (engine/ScreenCheck.h) ----
    // The problems a person would meet on the running screen; empty when there are none.
    static std::vector<std::string> screenProblems(const eng::ScreenCheckOptions& options = {});
    // The same as an assertion: EXPECT_TRUE(h.screenIsUsable()) prints every problem.
    static ::testing::AssertionResult screenIsUsable(const eng::ScreenCheckOptions& options = {});

    // ---- keys ----
    void pressBack();   // the back key, pressed and released

    // ---- edit boxes: what the keyboard types into the focused one ----
    bool type(const std::string& utf8);
    bool backspace();
    bool pressReturn();

    // ---- lookups ----
    // Follows the tags from the running scene (or from root): {10, 3, 2} is the child tagged 2 of the
    // child tagged 3 of the scene's child tagged 10. Null when a step is missing.
    eng::Node* find(std::initializer_list<int> tagPath) const;
    static eng::Node* find(const eng::Node* root, const std::vector<int>& tagPath);
    template <typename T>
    T* findAs(std::initializer_list<int> tagPath) const { return dynamic_cast<T*>(find(tagPath)); }
    // The text of a label (also of an edit box: its text); "" for null or another node.
    static std::string labelText(const eng::Node* node);
    std::string labelText(std::initializer_list<int> tagPath) const { return labelText(find(tagPath)); }
    // Every label text below root (root included), in draw order.
    static std::vector<std::string> allLabelTexts(const eng::Node* root);

    // ---- dump ----
    // One line a node, children indented by two spaces:
    //   Type tag=3 z=1 pos=(160,240) size=(100,50) visible=1 opacity=255 text="..." file="..."
    std::string dump() const;
    static std::string dump(const eng::Node* root);

    // ---- main-thread work (HTTP replies, platform callbacks) ----
    // Runs the posted work until the HTTP client has delivered every reply (also to requests sent by
    // the handlers) and nothing else is pending; false when the wall-clock time-out passes first.
    bool pumpHttp(double timeoutSeconds = 10.0);

private:
    bool refused(const std::string& why);
    bool pointAllowed(const eng::Vec2& point);
    TempDir _dir;
    double _elapsed = 0;
    bool _held = false;
    eng::Vec2 _heldAt;
};

} // namespace testing_support
