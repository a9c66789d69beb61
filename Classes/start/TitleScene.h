#pragma once
// The title screen: the title picture and the app version, one query for an apology gift (gold
// wings the operators grant, with a title and a message), and the tap that starts the game: the very
// first tap of the player's life opens the opening story, every later one the home screen.
//
// A gift is credited once per gift number: the numbers credited are remembered in the save
// database, in the same transaction as the gold wings, so a gift that the server offers again (its
// acknowledgement failed, or the app ended before it was sent) is only acknowledged again. A gift
// is held between 0 and the largest int, and its texts are cleaned before they are shown; a gift
// that cannot be saved is neither acknowledged nor shown.
#include <string>

#include "Layer.h"
#include "Lifeline.h"

namespace eng {
class HttpClient;
class HttpResponse;
class Scene;
class Touch;
class Event;
} // namespace eng

class TitleScene : public eng::Layer {
public:
    static constexpr int kTagVersion = 8;
    static constexpr int kTagMessage = 26;

    static TitleScene* create();
    // The screen in a new scene; null (logged) when it cannot be built.
    static eng::Scene* createScene();
    ~TitleScene() override;
    bool init() override;

    void owabi_check();
    void showOwabiPopup(std::string title, std::string message);
    void showTapMessageTimer(float dt);
    void onTitleTouch(eng::Touch* touch, eng::Event* event);
    void onOwabiResponse(eng::HttpClient* client, eng::HttpResponse* response);

    bool isCheckEnded() const { return checkEnded; }
    // The integer key that marks a gift number as credited.
    static std::string creditedKey(int owabiNo);

    std::string getDescription() const override { return "TitleScene"; }

private:
    enum class Credit { Now, Before, Failed };
    static Credit creditGift(int owabiNo, int points);
    void sendOwabiReturn(int uno, int owabiNo);

    bool checkEnded = false;
    bool tapped = false;
    eng::Lifeline _lifeline;
};
