#pragma once
// Names of the settings keys (engine key-value store) and of the integer keys (save table
// user_default_int) that Util serves, and the ids stored under "current_scene" and "only_button_id".
// The spellings are shared with other screens and saved on devices: never correct them.

namespace keys {

// Engine key-value store.
constexpr const char* kCurrentScene = "current_scene";                          // int, 0
constexpr const char* kOnlyButtonId = "only_button_id";                          // int, 0
constexpr const char* kRenzokuHensaiBonusCount = "renzoku_hensai_bonus_count";   // int, 0
constexpr const char* kLastAdMovieTime = "last_admovie_time";                    // int, 0
constexpr const char* kPlayStartTime = "play_start_time";                        // int, 0
constexpr const char* kPlayEndTime = "play_end_time";                            // int, 0
constexpr const char* kLastLifeUpdateTime = "last_life_update_time";             // int, 0
constexpr const char* kBgm = "bgm";                                              // bool, true
constexpr const char* kSe = "se";                                                // bool, true
constexpr const char* kCurrentBgm = "current_bgm";                               // string, ""
constexpr const char* kCurrentWork = "current_work";                             // int, 0
constexpr const char* kWorkStartTime = "work_start_time";                        // int, never read
constexpr const char* kWorkEndTime = "work_end_time";                            // int, -1
constexpr const char* kIsWifeForceWork = "is_wife_force_work";                   // bool, false
constexpr const char* kWifeForceWorkEndTime = "wife_force_work_end_time";        // int, -1
constexpr const char* kUseItemNo = "use_item_no";                                // int, 0
constexpr const char* kIsTimeError = "is_time_error";                            // bool, false
constexpr const char* kOkusanWorkTime = "okusan_work_time";                      // int, 0
constexpr const char* kIsReview = "is_review";                                   // bool, false
constexpr const char* kIsReward = "isReward";                                    // bool, false
constexpr const char* kPushNotification = "push_notification";                   // bool, true
constexpr const char* kLastSnsPostTime = "last_sns_post_time";                   // int, 0
// Hand-overs between start-up, the bars and the screens (engine key-value store).
constexpr const char* kUuid = "uuid";                                            // string, the install's id
constexpr const char* kIsLaunch = "isLaunch";                                    // bool, set at the first start
constexpr const char* kIsOpening = "isOpening";                                  // bool: the title asks the story for the opening
constexpr const char* kIsAppDL = "isAppDL";                                      // bool: back from a store link
constexpr const char* kLastLimeCheckDay = "last_lime_check_day";                 // int date, 0
constexpr const char* kPageNo = "page_no";                                       // int, the web page wanted

// Integer-key store (user_default_int).
constexpr const char* kIsSendData = "is_send_data";
constexpr const char* kShowOpening = "show_opening";
constexpr const char* kKeibaPlayCount = "kaiba_play_count";
constexpr const char* kLastMitsugiDate = "last_mitsugi_date";
constexpr const char* kLastMitsugiGirlNo = "last_mitsugi_girl_no";
constexpr const char* kJackpotTutorial = "jackpot_tutorial";
constexpr const char* kSlotBeginersLack = "slot_beginers_lack";
constexpr const char* kLuckyVisitorCount = "lucky_visitor_count";
constexpr const char* kStartRoulette = "start_roulette";

// Tutorial steps (integer-key store): 0 until the step has been shown.
constexpr const char* kTutorial1 = "tutorial1";
constexpr const char* kTutorial2 = "tutorial2";
constexpr const char* kTutorial3 = "tutorial3";
constexpr const char* kTutorial4 = "tutorial4";
constexpr const char* kTutorial5 = "tutorial5";
constexpr const char* kTutorial6 = "tutorial6";
constexpr const char* kTutorial7 = "tutorial7";
constexpr const char* kTutorial8 = "tutorial8";
constexpr const char* kTutorial9 = "tutorial9";
constexpr const char* kTutorial10 = "tutorial10";
constexpr const char* kTutorial11 = "tutorial11";
constexpr const char* kTutorial12 = "tutorial12";
constexpr const char* kTutorial13 = "tutorial13";
constexpr const char* kTutorial14 = "tutorial14";
constexpr const char* kTutorial15 = "tutorial15";
constexpr const char* kTutorial16 = "tutorial16";
constexpr const char* kTutorial17 = "tutorial17";
constexpr const char* kTutorial18 = "tutorial18";
constexpr const char* kTutorial19 = "tutorial19";
constexpr const char* kTutorial20 = "tutorial20";
constexpr const char* kTutorial21 = "tutorial21";
constexpr const char* kTutorial22 = "tutorial22";
constexpr const char* kTutorial23 = "tutorial23";
constexpr const char* kTutorial24 = "tutorial24";
constexpr const char* kTutorial25 = "tutorial25";
constexpr const char* kTutorial26 = "tutorial26";
constexpr const char* kTutorial27 = "tutorial27";
constexpr const char* kTutorial28 = "tutorial28";
constexpr const char* kTutorial29 = "tutorial29";
constexpr const char* kTutorial30 = "tutorial30";
constexpr const char* kTutorial31 = "tutorial31";
constexpr const char* kTutorial32 = "tutorial32";
constexpr const char* kTutorial33 = "tutorial33";
constexpr const char* kTutorial34 = "tutorial34";
constexpr const char* kTutorial35 = "tutorial35";
constexpr const char* kTutorial36 = "tutorial36";

// ---- keys shared by the screens of one area and its neighbours, one section an area ----
// home (home screen, repayment, house move, roulette, stories, album, work)
constexpr const char* kIsHensai = "isHensai";             // bool: the next home screen is the repayment day
constexpr const char* kIsAllHensai = "isAllHensai";       // bool: read and cleared with "isHensai", never set
constexpr const char* kGoRoomFromClear = "goRoomFromClear";                      // bool: home after a clear
constexpr const char* kKurikoshiMoney = "kurikoshi_money";                       // int, carried-over cash
constexpr const char* kHensaiResult = "hensai_result";    // int: 1 cash, 2 borrowed, 3 gold wing, -1 given up
constexpr const char* kHensaiMoney = "hensai_money";      // int: the amount repaid, 0 once read
// Story hand-over, settings store: the opener sets one flag (and flushes) just before it builds the
// story screen, which reads and clears them (with kIsOpening above, the title's first tap).
constexpr const char* kIsGameOver = "isGameOver";   // bool, one-shot: a game-over story (result screen)
constexpr const char* kIsAlbum = "isAlbum";         // bool, one-shot: an album replay ...
constexpr const char* kAlbumLevel = "level";        // int, one-shot: ... of this house level's ending

// casino (hub, slot machine, horse racing)
constexpr const char* kSlotNo = "slot_no";                                  // int, one-shot: the chosen stake
constexpr const char* kLastDateMessageCheck = "lastdate_message_check";     // int yyyymmdd, 0
constexpr const char* kLoginCount = "logincnt";                             // int, 0

// lottery (number lottery, scratch cards)
constexpr const char* kLastScratchDay = "last_scratch_day";                      // int date of the daily card, 0

// cabaret
constexpr const char* kKyabaNo = "kyaba_no";                                     // int, 0: hostess handed to the floor
constexpr const char* kKyabaRankingShopNo = "kyaba_ranking_shop_no";             // int, 0: club of the ranking
constexpr const char* kKyabaRankingType = "kyaba_ranking_type";                  // int, 2: 2 yesterday, 1 overall

// shop (shop, gold wings, item picker, catalogue)
// Integer key formed with an item number ("item101"): 1 once a hostess has given that item, read by
// the catalogue to show the item in colour.
constexpr const char* kItemObtainedFormat = "item%d";


} // namespace keys

// Values of "current_scene".
namespace scene_id {
constexpr int kNone = 0;
constexpr int kRoom = 1;
constexpr int kKyaba = 3;
constexpr int kCasino = 4;
constexpr int kKeiba = 5;
constexpr int kSlot = 6;
constexpr int kKuji = 7;
constexpr int kWork = 8;
constexpr int kShop = 9;
constexpr int kRoomHensai = 10;
constexpr int kStatus = 11;
constexpr int kBuyOrSettings = 15;
} // namespace scene_id

// Values of "only_button_id" (0 lets every button act).
namespace button_id {
constexpr int kAll = 0;
constexpr int kHeaderShop = 1;
constexpr int kHeaderStatus = 2;
constexpr int kFooterCasino = 3;
constexpr int kFooterKyaba = 4;
constexpr int kFooterWork = 5;
constexpr int kFooterHome = 6;
constexpr int kNoButton = 7;
constexpr int kCasinoSlot = 8;
constexpr int kCasinoKuji = 9;
} // namespace button_id
