#pragma once
// WorkScene: the work screen, where the wife's part-time job is offered, started, watched, shortened
// and paid out, and where her forced labour after a failed repayment is shown.
//
// A job runs on the device clock, so the screen trusts no clock before its own server-time check has
// passed on this visit: every build sends "/api/gettime.php", and only a reply within 10 whole minutes
// of the device clock (while the current-scene id is still 8) shows a view: forced labour, the job in
// progress or the job offer. A failed request, or a reply that is not a time, opens the connection
// popup; a clock 11 or more minutes off opens the clock popup; both set the clock-error flag. "-1" is
// silent. A reply after the screen has gone is dropped.
//
// The screen stores no current-scene id of its own: the navigation bar stores 8 before building it.
//
// Tags: background 1 on the screen. On the background: title bar 3 (title 4), wife 19, information
// panel 16, job label 24, gauge frame 5 (bar 6 inside), remaining time 9, finish or return button's
// menu 10, quick-end menu 17, the offer's panel 20 (offer text 22, question 23, start menu 21), the
// open popup's modal layer 7 with its window 8. The item-5 question's modal layer 7 is on the screen
// itself, the gold-wing shortage popup 18 too. Every menu holds its buttons under the tags of
// PopupButton; a single button is kTagYes.
//
// The implementation is split by concern: WorkScene.cpp (building, the time check and the popups),
// WorkSceneJob.cpp (the job in progress, the offer and its start, ending a job) and
// WorkSceneForcedLabour.cpp; WorkSceneInternal.h holds what they share.
#include <string>

#include "EditBox.h"
#include "Layer.h"
#include "Lifeline.h"

namespace eng {
class HttpClient;
class HttpResponse;
class Label;
class Node;
class Scene;
class Touch;
} // namespace eng

class WorkScene : public eng::Layer, public eng::EditBoxDelegate {
public:
    enum Tag {
        kTagBackground = 1,
        kTagTitleBar = 3,
        kTagTitle = 4,
        kTagGaugeFrame = 5,
        kTagGaugeBar = 6,
        kTagModal = 7,
        kTagWindow = 8,
        kTagTimeLabel = 9,
        kTagFinishMenu = 10,
        kTagPanel = 16,
        kTagQuickEndMenu = 17,
        kTagBuyWing = 18,
        kTagWife = 19,
        kTagOfferPanel = 20,
        kTagStartMenu = 21,
        kTagOfferText = 22,
        kTagQuestion = 23,
        kTagJobLabel = 24,
        kTagPopupMenu = 30,
        kTagPopupText = 31,
        kTagPopupTitle = 32,
        kTagPrice = 33,
        kTagPriceNeed = 34,
        kTagPriceIcon = 35,
    };
    enum PopupButton { kTagYes = 1, kTagNo = 2 };

    // Full length of forced labour, the scale of its gauge.
    static constexpr int kForceWorkSeconds = 300;

    static eng::Scene* createScene();
    static WorkScene* create();
    ~WorkScene() override;
    bool init() override;

    // No edit box is ever made here: the handlers do nothing.
    void editBoxEditingDidBegin(eng::EditBox*) override {}
    void editBoxEditingDidEnd(eng::EditBox*) override {}
    void editBoxTextChanged(eng::EditBox*, const std::string&) override {}
    void editBoxReturn(eng::EditBox*) override {}

    // ---- the frame and its time check ----
    void checkServerTime();
    void onTimeCheckReply(eng::HttpClient* client, eng::HttpResponse* response);
    // The screen's one-button popup (modal layer 7 on the background, window 8).
    void showPopup(std::string title, std::string message);
    // "1小時0分5秒": hours when there are any, minutes when there are hours or minutes, always seconds.
    static std::string getRemainString(int sec);
    // The wife's pay for a job at house level L: (instalment of L / 8), rounded down to hundreds.
    static int getWorkPay(int level);
    // Gold wings for ending a job early with `remainSec` left: one per started 300 s, at least one.
    static int getQuickEndPrice(int remainSec);
    // Parses the server's time "%04d-%02d-%02d %02d:%02d:%02d" (blanks around it allowed); false for
    // anything else, fields out of range included.
    static bool parseServerTime(const std::string& text, struct tm* out);

    // ---- the three views ----
    void showForceWork();
    void updateForceWorkTime(float dt);
    void showWork();
    void updateWorkTime(float dt);
    void showWorkTimeSetting();

    // ---- ending a job ----
    void showConfirmQuickEnd();
    void showConfirmItemUse();
    void showWorkEnd();
    void showBuyWing();

    bool isTimeNotVerified() const { return timeNotVerified; }
    const std::string& getErrorMessage() const { return errorMessage; }
    bool isDoublePay() const { return doublePay; }

    std::string getDescription() const override { return "WorkScene"; }

    // The texts of the failed checks.
    static const char* const kConnectionError;
    static const char* const kClockError;

protected:
    WorkScene() = default;

private:
    // The nodes the two timers refresh: false when one of them is missing.
    struct Gauge {
        eng::Node* background = nullptr;
        eng::Node* frame = nullptr;
        eng::Node* bar = nullptr;
        eng::Label* label = nullptr;
    };
    bool findGauge(Gauge* gauge) const;
    struct InfoPanel {
        eng::Node* panel = nullptr;
        eng::Node* frame = nullptr;
        eng::Node* bar = nullptr;
    };
    InfoPanel addInfoPanel(eng::Node* background, const std::string& heading, int headingTag);
    static void showEndedGauge(eng::Node* frame, eng::Node* bar);
    void refuseTime(const char* log, const std::string& message);
    void onWifeTap(eng::Touch* touch);
    void onStart();
    void onFinish();
    void showTutorial(const char* step);
    eng::Node* addPopup(eng::Node* host, float widthFactor, float heightFactor, const eng::Size& area);
    void closePopup(eng::Node* window, bool thenPayOut);
    void addTapMark(eng::Node* background, int jobLevel);

    bool timeNotVerified = true;
    std::string errorMessage;
    bool doublePay = false;

    eng::Lifeline _lifeline;
};
