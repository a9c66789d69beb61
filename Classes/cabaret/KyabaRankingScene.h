#pragma once
// KyabaRankingScene: the game server's ranking of the players who gave most to one hostess of a club,
// with the player's own place. A pushed sub-screen: the hostess list stores the club and the type under
// "kyaba_ranking_shop_no" and "kyaba_ranking_type"; init reads both and sets them to 0.
//
// Two views on one background (tag 1 on the layer): the club's hostesses (menu 2 on the background, items
// tagged with the hostess number) and one hostess's ranking, asked of the server when it opens. The title
// is tag 4 on the background, the back button is menu 3 (item 1). A ranking reply is drawn only while the
// view that asked for it is still shown; a reply for an earlier view, and one that arrives after the
// screen has gone, is dropped.
#include <string>
#include <vector>

#include "Layer.h"
#include "Lifeline.h"

namespace eng {
class HttpClient;
class HttpResponse;
class Scene;
} // namespace eng

class KyabaRankingScene : public eng::Layer {
public:
    enum Tag { kTagBackground = 1, kTagGirls = 2, kTagBack = 3, kTagTitle = 4 };

    struct Row {
        int uno = 0;
        std::string name;
        std::string rank; // shown as sent
        int money = 0;
    };
    struct Reply {
        int uno = 0;
        int rank = 0;
        int money = 0;
        bool hasRows = false;
        std::vector<Row> rows;
    };

    static eng::Scene* createScene();
    static KyabaRankingScene* create();
    bool init() override;

    void showGirlsList();
    void showRankingList(int kyabaNo);
    // The reply handler of the view shown now.
    void onRankingResponse(eng::HttpClient* client, eng::HttpResponse* response);

    // Checks the whole reply body against the ranking format; false for any other shape.
    static bool parseReply(const std::string& body, Reply* out);
    // A decimal member: an int read from the start of the text (leading blanks and a sign allowed,
    // trailing characters ignored); false when no number starts it or it does not fit 32 bits.
    static bool parseDecimal(const std::string& text, int* out);
    // The font size of a name in a ranking row: 20 up to 5 characters, 14 for 6 to 8, 12 beyond.
    static float nameFontSize(const std::string& name);
    // The view title of a ranking type ("" for an unknown type).
    static std::string titleFor(int rankingType);

    int getShopNo() const { return shopNo; }
    int getRankingType() const { return rankingType; }

    std::string getDescription() const override { return "KyabaRankingScene"; }

protected:
    KyabaRankingScene() = default;

private:
    // Clears the background and puts the dimming layer, the title and a back button on it.
    eng::Node* buildFrame(bool rankingView);
    void showReply(eng::Node* bg, const Reply& reply);

    int shopNo = 0;
    int rankingType = 2;
    int shownView = 0; // counts the views built; a reply belongs to the view it was asked from
    eng::Lifeline lifeline;
};
