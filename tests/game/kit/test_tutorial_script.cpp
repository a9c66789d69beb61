// The tutorial script: every step's lines in order, its gate and its close, shown and tapped through;
// gates as the gated buttons see them.
#include "test_message_fixture.h"

#include <map>

using message_test::MessageScreenTest;

namespace {

// Checks the tutorial script against a second copy of it kept here: the expected table is walked
// step by step, each step is shown in a message window, tapped through, and what appeared is
// compared with the table. The gate travels through the stored only_button_id value, which showing
// a step may change and Util::isOnlyButton answers from, so it carries over from one step to the
// next within a test. Further tests check the script's shape without a window and how the gated
// buttons answer under chosen gates.
struct ExpectedStep {
    const char* key;
    int gate;   // -1: unchanged
    // One entry for each text the window shows, with \n for a break inside it; a tap moves on to
    // the next entry.
    std::vector<std::string> lines;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid
// in the loops. An empty list of lines marks a step that shows nothing: tutorial13, tutorial23 and
// tutorial36, all three with gate -1.
const std::vector<ExpectedStep>& expectedScript() {
    static const std::vector<ExpectedStep> steps = {
        {"tutorial1", 3, {
          "真頭疼啊。\n負債根本沒有減少〜。",
          "總之，先去賭兩把吧。",
        }},
        {"tutorial2", 7, {
          "今天就去賭馬好了。",
          "去賽馬場看看。",
        }},
        {"tutorial3", 7, {
          "現在只能去這個賽馬場啊。",
        }},
        {"tutorial4", 7, {
          "今天要下注哪一匹",
          "喔！\n天不應的賠率最低。",
          "就是說奪冠機率最高。",
          "那就選[天不應]好了！",
          "選定[天不應]。",
        }},
        {"tutorial5", 7, {
          "然後要買幾張馬卷呢。",
          "這裡1張50元啊。",
          "原來如此〜。\n那麼就先買100張好了。",
        }},
        {"tutorial6", 7, {
          "好了。\n全部搞定。",
          "按[購買]鍵開始比賽！",
        }},
        {"tutorial7", 7, {
          "超屌！\n贏了！",
          "太輕鬆了。",
          "欠債很快就要還清了\n簡單。",
          "但是，請注意並不是每次都是熱門選手奪冠。",
        }},
        {"tutorial8", -1, {
          "今天也去玩會拉霸吧。",
          "先選擇要打哪台機子。",
        }},
        {"tutorial9", -1, {
          "這台機器是一次50元的。",
          "按START按鈕開始。",
          "再按紅色按鈕停止",
        }},
        {"tutorial10", 4, {
          "啊〜。\n賭博真開心。",
          "哎唷。\n到處玩玩鬧鬧\n一天就這麼過去了。",
          "討債人會找上門來，\n還是不要整天玩玩鬧鬧的了〜。",
          "還不上錢就麻煩大了…",
          "…但是我賭贏了也能賺錢\n要怎麼辦喔。",
          "好久沒有\n去小姐姐的店裡坐坐了\n去玩會吧！",
        }},
        {"tutorial11", 4, {
          "現在也去不起比較貴的店\n就去經常去的那家好了。",
          "記得好像是在一樓。",
        }},
        {"tutorial12", 4, {
          "今天要指名哪位小姐好呢。",
        }},
        {"tutorial13", -1, {}},
        {"tutorial14", 4, {
          "果然還是姐姐最好\n善解人意！",
          "給這位小姐送禮物讓她開心\n滿足的話就會給不錯的回禮喔。",
          "有了這個好東西\n賭博也能多贏了。",
          "今天就稍微\n送一點禮物好了。",
        }},
        {"tutorial15", 5, {
          "還想去賭場再賺點錢呢。",
          "想要更多的錢。",
          "讓老婆去打工賺錢好了。",
        }},
        {"tutorial16", -1, {
          "有人來了？",
          "能送錢上門的客人真是不錯～",
          "上門拿錢的客人好討人厭。",
          "也不知道是哪種，開門看看吧。",
        }},
        {"tutorial17", -1, {
          "老婆還在等我呢\n差不多該回家了吧。",
        }},
        {"tutorial18", -1, {
          "買彩卷看看我的運勢如何。",
          "光買彩卷可用不了一天\n可以隨便買喔。",
          "要是中了個一等獎\n那就是人生的大逆轉咯〜。",
        }},
        {"tutorial19", 5, {
          "讓老婆在這裡打工\n勤勞的老婆，幫我賺錢。",
        }},
        {"tutorial20", 0, {
          "等老婆打完工\n還有一段時間呢。",
          "好吧。\n那俺就去賭一會啦。",
          "老婆，要加油喔。",
        }},
        {"tutorial21", 0, {
          "這次能還上的話\n看看要不要搬到好一點的地方。",
          "馬上就可以搬去\n往上一個級別的地方。",
        }},
        {"tutorial22", 0, {
          "這麼說來，之前\n從夜總會的小姐那裡\n拿到了好東西來著。",
          "因為送了不少禮物\n所以就給我當作回禮呢。",
          "好像是要在賽馬場使用\n去試試看吧。",
        }},
        {"tutorial23", -1, {}},
        {"tutorial24", 0, {
          "我最喜歡賽馬場的感覺。",
          "倍率高的應該能賺的更多吧！",
          "可是一張馬卷500元，不能亂下注。",
        }},
        {"tutorial25", 0, {
          "我已經可以看到還清債務的模樣了。",
          "這就是俺的[人生記錄]",
        }},
        {"tutorial26", 0, {
          "這次要送點什麼好呢。",
          "好像送不同的東西，小姐的反應也不同",
          "這位小姐喜歡的好像是這個吧。",
        }},
        {"tutorial27", 0, {
          "哈！",
          "反應很不錯呢。",
          "雖然好像不是最喜歡的東西，反正也挺喜歡的樣子。",
          "也有完全沒反應的時候呢。",
          "只能一件件送了看她的反應了～。",
          "女人還真是可怕…",
          "接下來。",
          "老婆還在等我呢\n差不多該回家了吧。",
        }},
        {"tutorial28", 0, {
          "哎呀。",
          "今天好像還沒有去買刮刮彩。",
          "刮開3個銀色\n部分的刮刮彩呢。",
          "看看今天能拿到幾片金羽毛～。",
        }},
        {"tutorial29", 0, {
          "太棒了！\n今天也獲得了金羽毛！",
          "明天還要繼續刮。",
        }},
        {"tutorial30", 0, {
          "喔！",
          "老婆在努力幹活呢。",
          "我也要給她加油打氣。",
          "點擊老婆可以加速打工時間。",
        }},
        {"tutorial31", 0, {
          "終點前，最後的直道！！",
          "把俺的氣勢傳給賽馬！！",
          "看到上面的氣勢條了嗎。",
          "按下STOP的按鍵停止，由顏色決定氣勢。",
          "氣勢由強到弱分別是[紅色][黃色][黃綠色]",
          "選中[紅色]就能到第一名！",
          "[黃色]排名上升4名\n[黃綠色]排名上升2名。",
          "運氣再差也不要停在[黑色]…",
          "我的氣勢在操縱著比賽！！",
        }},
        {"tutorial32", 6, {
          "好了，回家咯。",
        }},
        {"tutorial33", 0, {
          "話說好像之前從儲物櫃裡找出了奇怪的東西。",
          "很久以前的貓的裝飾物。",
          "擺出來看看吧。",
        }},
        {"tutorial34", 6, {
          "啊！",
          "之前從夜總會的姐姐那裡拿到了道具來著。",
          "好像可以讓拉霸更容易中獎。",
          "用用看看效果。",
        }},
        {"tutorial35", 0, {
          "噢！\n趁著店員在看別處，偷偷敲拉霸機台。",
          "但是敲台子被店員看到\n就完蛋了。",
          "贏了的錢會被拿走當作罰金。\n有時候還會直接現金變0…",
          "後怕的話就按START繼續正常拉霸。",
        }},
        {"tutorial36", -1, {}},
    };
    return steps;
}

constexpr int kUnsetGate = 42;   // a gate no step sets, to see "unchanged"

using TutorialScriptTest = MessageScreenTest;
// The TEST_P cases run once for each of the two frames; the plain TEST of the table needs no
// window and runs once.
INSTANTIATE_TEST_SUITE_P(BothHeights, TutorialScriptTest,
                         ::testing::Values(message_test::kStandardFrame, message_test::kTallFrame));

TEST(TutorialScriptTable, ThirtySixStepsInOrderWithTheirLineCounts) {
    const auto& script = tutorialScript();
    // Must stop the test on a mismatch: the loop below indexes counts, which has 36 entries, by
    // the script's position, so a longer script would read past its end.
    ASSERT_EQ(script.size(), 36u);
    const std::vector<int> counts = {2, 2, 1, 5, 3, 2, 4, 2, 3, 6, 2, 1, 0, 4, 3, 4, 1, 3,
                                     1, 3, 2, 3, 0, 3, 2, 3, 8, 4, 2, 4, 9, 1, 3, 4, 4, 0};
    size_t total = 0;
    for (size_t i = 0; i < script.size(); ++i) {
        // Keys count from 1 and indexes from 0: script[0] is tutorial1 and script[35] is
        // tutorial36.
        EXPECT_EQ(script[i].key, "tutorial" + std::to_string(i + 1));
        EXPECT_EQ(static_cast<int>(script[i].lines.size()), counts[i]) << script[i].key;
        total += script[i].lines.size();
    }
    // Steps 1 to 18 hold 48 lines and steps 19 to 36 hold 56.
    EXPECT_EQ(total, 104u);
    // Step 27 ends with the only line of step 17.
    EXPECT_STREQ(script[26].lines.back(), script[16].lines.front());
}

// Each step: the gate it leaves, the queue and close flag it sets, and every line in order as the taps
// bring them, then the close.
TEST_P(TutorialScriptTest, EveryStepShowsItsLinesSetsItsGateAndCloses) {
    for (const ExpectedStep& step : expectedScript()) {
        // Reset before each step, or a gate left by the previous one would pass for this step's
        // own: tutorial8 sets none and follows tutorial7, which sets 7.
        Util::setOnlyButton(kUnsetGate);
        MessageLayer* layer = showStep(step.key);
        ASSERT_NE(layer, nullptr);
        // Holds the window past its own closing, because onScreen(layer) is still asked about it
        // afterwards. The release at the end of the loop body balances this.
        layer->retain();
        // Read from the store and not through isOnlyButton, which only tells whether one id may
        // act and could not tell 42 from another foreign gate.
        const int gate = eng::UserDefault::getInstance()->getIntegerForKey("only_button_id", 0);
        EXPECT_EQ(gate, step.gate < 0 ? kUnsetGate : step.gate) << step.key;
        EXPECT_EQ(layer->isCloseWhenEmpty(), !step.lines.empty()) << step.key;
        // One line is already in the window and the rest wait: tutorial4 has five lines, so four
        // are queued. The empty case is split off because size() - 1 on zero would wrap round to a
        // huge unsigned number.
        EXPECT_EQ(layer->getMessageQueue().size(), step.lines.empty() ? 0 : step.lines.size() - 1) << step.key;

        std::vector<std::string> shown;
        for (size_t i = 0; i < step.lines.size(); ++i) {
            // Read before the tap, which brings the next line or, after the last one, closes the
            // window.
            shown.push_back(shownLine(layer));
            // The wait lets the window come to rest before onWindow picks the point to tap.
            harness.advance(0.8);
            harness.tap(onWindow(layer));
        }
        // Compared as whole lists, so a skipped, repeated or swapped line fails just as a wrong
        // text does.
        EXPECT_EQ(shown, step.lines) << step.key;
        harness.advance(0.6);
        EXPECT_FALSE(onScreen(layer)) << step.key;
        layer->release();
    }
    // Stays at zero over all 36 steps: taps on the window are not passed on to what lies beneath
    // it.
    EXPECT_EQ(belowTouches, 0);
}

// "tutorial1" is the beginning of "tutorial10", so a comparison by prefix could pick the wrong
// step. That one would leave one line queued and gate 3; the right one has six lines, so five
// queued, and gate 4.
TEST_P(TutorialScriptTest, KeysCompareWholeAndExactly) {
    MessageLayer* layer = showStep("tutorial10");
    EXPECT_EQ(shownLine(layer), "啊〜。\n賭博真開心。");
    EXPECT_EQ(layer->getMessageQueue().size(), 5u);
    EXPECT_TRUE(Util::isOnlyButton(4));
    EXPECT_FALSE(Util::isOnlyButton(3));
}

// The gated buttons (1 shop, 2 status, 3 casino, 4 cabaret club, 5 work, 6 home, 8 slot machine,
// 9 lottery) act only under gate 0 or their own id.
TEST_P(TutorialScriptTest, GatedButtonsRefuseWhileTheGateNamesAnother) {
    // 7 is not among these ids, so under the gate that tutorial2 sets all eight buttons refuse.
    const std::vector<int> buttons = {1, 2, 3, 4, 5, 6, 8, 9};
    const std::map<std::string, int> stepGate = {{"tutorial1", 3}, {"tutorial2", 7}, {"tutorial10", 4},
                                                 {"tutorial15", 5}, {"tutorial20", 0}, {"tutorial32", 6}};
    for (const auto& entry : stepGate) {
        showStep(entry.first);
        for (int id : buttons) {
            // With tutorial10's gate 4 only button 4 acts; with tutorial20's gate 0 all eight do.
            const bool acts = entry.second == 0 || entry.second == id;
            EXPECT_EQ(Util::isOnlyButton(id), acts) << entry.first << " button " << id;
        }
    }
    // Steps without a gate leave the one in force.
    showStep("tutorial2");
    // Gate 7 is in force from the step above. A step here that cleared it to 0, or set one of the
    // listed ids, would let a button act and fail the check.
    for (const char* key : {"tutorial8", "tutorial9", "tutorial16", "tutorial17", "tutorial18"}) {
        showStep(key);
        for (int id : buttons) EXPECT_FALSE(Util::isOnlyButton(id)) << key << " button " << id;
    }
    // The gate outlives its window.
    MessageLayer* layer = showStep("tutorial32");
    // tutorial32 has a single line, so this one tap closes the window, and the checks after it see
    // the gate with no window left.
    harness.advance(0.8);
    harness.tap(onWindow(layer));
    harness.advance(0.6);
    EXPECT_TRUE(Util::isOnlyButton(6));
    EXPECT_FALSE(Util::isOnlyButton(3));
}

TEST_P(TutorialScriptTest, StepShownAgainSetsTheSameLinesAndGate) {
    for (int round = 0; round < 2; ++round) {
        // Opens the gate again in each round, so the second showing has to set 7 itself and cannot
        // pass on what the first one left.
        Util::setOnlyButton(0);
        MessageLayer* layer = showStep("tutorial5");
        EXPECT_EQ(shownLine(layer), "然後要買幾張馬卷呢。");
        EXPECT_FALSE(Util::isOnlyButton(3));
        // Removed with two of its three lines unread, so the next round also shows that nothing of
        // them is carried over.
        layer->removeFromParent();
    }
}

} // namespace
