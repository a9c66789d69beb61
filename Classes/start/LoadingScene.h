#pragma once
// The loading screen, the first screen on a supported device: it starts the game services, sets the
// texture key, asks once for consent to data sending, registers a new player under a nickname with
// the game server, then loads the shared sprite sheets in six timed steps behind a gauge and hands
// over to the title screen. A registration error stops it with a message on its status line. When the
// start-up check moved a damaged save or settings file aside, a notice says so above the status line.
#include <string>
#include <vector>

#include "Layer.h"
#include "Lifeline.h"

namespace eng {
class HttpClient;
class HttpResponse;
class Scene;
} // namespace eng

class LoadingScene : public eng::Layer {
public:
    static constexpr int kTagConsentLayer = 3;
    static constexpr int kTagPanel = 4;        // the consent panel (in its layer) or the nickname panel
    static constexpr int kTagStatus = 7;
    static constexpr int kTagVersion = 8;
    static constexpr int kTagNicknameBox = 9;
    static constexpr int kTagInputError = 10;
    static constexpr int kTagGaugeFrame = 11;
    static constexpr int kTagGauge = 12;
    static constexpr int kTagDamageNotice = 13;   // the start-up check's notice, when a file was damaged

    static LoadingScene* create();
    // The screen in a new scene; null (logged) when it cannot be built.
    static eng::Scene* createScene();
    ~LoadingScene() override;
    bool init() override;

    void showOptin();
    void inputNickname();
    void checkInput();
    void registUser(const std::string& nickname);
    void startLoadingData();
    void loadData(float dt);

    void loadDataAll(float dt);
    std::vector<std::string> getDirContents(const std::string& name);

    // The refusal message for a trimmed nickname, "" when it may be registered: 1 to 10
    // characters, none of % ; : ' " ? & ! , ) (
    static std::string nicknameError(const std::string& trimmed);

    // The user number a registration reply gives, 0 when it is not a usable number.
    static int parseUserNo(const std::string& body);

    int getLoadStep() const { return loadStep; }

    std::string getDescription() const override { return "LoadingScene"; }

private:
    void setStatus(const std::string& text);
    void onCreateUserResponse(const std::string& nickname, eng::HttpResponse* response);
    void finish();
    void showOptinPopup();
    void onOptinOk();

    int loadStep = 0;
    eng::Lifeline _lifeline;
};
