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
