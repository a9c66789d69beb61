#pragma once
// AppPlatform: the game's door to the host app (ads, rewarded videos, purchases, sharing, mail,
// reviews, conversion tracking, a SHA-256 digest, the install id, the app version, installed-app
// checks, leaving the game). A class of static functions, never instantiated, for the main thread.
//
// Three kinds of traffic:
//  - static calls: each looks its method up on the activity class by name and signature through
//    platform::Platform::javaBridge(); when the lookup fails the call does nothing else and gives
//    false, "" or nothing;
//  - commands: one-way message boxes (eng::messageBox), the title naming the command and the message
//    carrying its argument;
//  - native callbacks: the host's calls back into the game (the extern "C" entry points at the end
//    of this header), forwarded to the delegate registered for that kind of event. The host delivers
//    them through platform::NativeCallbacks once connectNativeCallbacks() has run, so they reach the
//    delegates on the main thread.
//
// The four registrations are non-owning pointers, none at start. A delegate that goes away while
// registered is forgotten (the delegate interfaces clear themselves when destroyed).
#include <string>

class InappPurchaseDelegate;
class ShareDelegate;
class AdmobDelegate;
class AdMovieDelegate;

class AppPlatform {
public:
    AppPlatform() = delete;

    static constexpr const char* kActivityClass = "com/zentra/app/tamsel7/parvoTek/QuendalActivity";

    // ---- Static calls ------------------------------------------------------------------------
    static bool isInstalledApp(const std::string& packageId);
    // The fourth text is not passed on.
    static void openMail(const std::string& address, const std::string& subject, const std::string& body,
                         const std::string& unused = std::string());
    // Registers the delegate as the share delegate, copies the picture (a full path) to
    // writable path + "screenshot.png" and asks the host to share it; type 1 or 2 picks the network.
    static void snsPost(ShareDelegate* delegate, int type, const std::string& text, const std::string& url,
                        const std::string& picturePath);
    static std::string createSha256(const char* text);
    static std::string getUUID();
    static std::string getAppVer();
    // The message is not passed on. The gold wings are credited by PurchaseLedger when the store reports
    // the purchase (onSuccess below).
    static void buyItem(const char* productId, const std::string& message = std::string());
    static bool isAdMovie();
    static bool isAdMovieEnd();
    static bool isAdMovieReward();
    static bool isShowBannerAd();

    // ---- Commands ----------------------------------------------------------------------------
    static void openURL(const std::string& url);      // "show_site"
    static void requestReview();                       // "request_review"
    static void initInterstitialAd();                  // "load_interstitial"
    // "show_interstitial" only while the action count is at most 6; true when it was sent.
    static bool showInterstitialAd();
    static void showExit();                            // "show_exit_dialog"
    // "show_ad_movie" only when a rewarded video is loaded; true when it was sent.
    static bool startAdMovie();
    // "show_adview" when the window is taller than 480 points, otherwise hideBannerAd().
    static void showBannerAd();
    static void hideBannerAd();                        // "hide_adview"
    // "send_tracking_id" with the event's id; a name not in the table sends nothing.
    static void sendTrackingEvent(const std::string& eventName);
    // The id of a tracking event ("" for a name not in the table).
    static std::string getTrackingId(const std::string& eventName);

    // ---- Registrations -----------------------------------------------------------------------
    static void setPurchaseDelegate(InappPurchaseDelegate* delegate);
    static void setInterstitialDelegate(AdmobDelegate* delegate);
    static void setAdMovieDelegate(AdMovieDelegate* delegate);
    static InappPurchaseDelegate* getPurchaseDelegate();
    static AdmobDelegate* getInterstitialDelegate();
    static AdMovieDelegate* getAdMovieDelegate();
    static ShareDelegate* getShareDelegate();
    // Each clears its registration when it still names the given object (a destroyed screen calls
    // it with itself); an object that is not registered changes nothing.
    static void clearPurchaseDelegate(const InappPurchaseDelegate* delegate);
    static void clearInterstitialDelegate(const AdmobDelegate* delegate);
    static void clearAdMovieDelegate(const AdMovieDelegate* delegate);
    static void clearShareDelegate(const ShareDelegate* delegate);

    // ---- Native callbacks --------------------------------------------------------------------
    // Registers the nine callbacks of the activity class with platform::NativeCallbacks, so that a
    // host's call runs the matching entry point below on the main thread. The launch hook calls it.
    static void connectNativeCallbacks();
    static void disconnectNativeCallbacks();

    // ---- Other operations --------------------------------------------------------------------
    static std::string getCacheDirectoryPath();        // the writable path
    // Copies the packaged "data.db" to the writable path when no copy is there yet.
    static void init_db();
    static void doShare(const std::string& text, const std::string& url, const std::string& picture);
    static int getItemPrice(const std::string& productId);   // 0 for an unknown id
    static bool isStartAdMovie();                     // true
    static void initBannerAd();                       // nothing
    static void startLifeAlarm(int seconds, const std::string& message);
    static void stopLifeAlarm();                      // nothing
};

// Entry points of the activity's native methods, named after the class as the host expects.
// They run on the main thread and call the registered delegate, when there is one. onSuccess first
// credits the purchase in PurchaseLedger, whether a delegate is there or not.
extern "C" {
void Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_dissmissInterstitial();
void Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_completeAdMovie();
void Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_cancelAdMovie();
void Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_onSuccess(const char* productId);
void Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_onCancel();
void Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_exitApp();
void Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_addCoin(int coins);
void Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareOK();
void Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareCancel();
}
