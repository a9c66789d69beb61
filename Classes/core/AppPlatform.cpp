/*
 * Connects the game with the Android activity in both directions. Questions and some orders call
 * the activity's static Java methods through findMethod() and the call helpers, while other orders
 * go out as eng::messageBox() calls whose first argument is the command and whose second is its
 * data. Results come back through handlers that connectNativeCallbacks() registers by name; these
 * end in the extern "C" functions, which pass them to whichever delegate is registered. A delegate
 * therefore has to be registered before the order whose result it wants. Purchases are also booked
 * in PurchaseLedger, with or without a delegate.
 */
#include "core/AppPlatform.h"

#include <string>
#include <vector>

#include "core/AdMovieDelegate.h"
#include "core/AdmobDelegate.h"
#include "Director.h"
#include "FileUtils.h"
#include "core/InappPurchaseDelegate.h"
#include "core/PurchaseLedger.h"
#include "Log.h"
#include "MessageBox.h"
#include "NativeCallbacks.h"
#include "Platform.h"
#include "core/ShareDelegate.h"
#include "core/Util.h"

namespace {

// The four registration words.
InappPurchaseDelegate* g_purchaseDelegate = nullptr;
// Like the others here, a borrowed pointer: one slot per kind, where a new registration replaces
// the old one without telling it. Null means that nobody listens and the event is dropped.
AdmobDelegate* g_interstitialDelegate = nullptr;
AdMovieDelegate* g_adMovieDelegate = nullptr;
// Filled by snsPost(), so each share names its own listener.
ShareDelegate* g_shareDelegate = nullptr;

// JNI signatures of the activity's static methods.
constexpr const char* kSigTextToBool = "(Ljava/lang/String;)Z";
constexpr const char* kSigTextToVoid = "(Ljava/lang/String;)V";
constexpr const char* kSigTextToText = "(Ljava/lang/String;)Ljava/lang/String;";
constexpr const char* kSigThreeTextsToVoid = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
// An int followed by three texts, the order in which snsPost() lists its arguments.
constexpr const char* kSigShare = "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* kSigToText = "()Ljava/lang/String;";
constexpr const char* kSigToBool = "()Z";

struct TrackingEvent {
    const char* name;
    const char* id;
};
// Names that are not listed here have no id, and sendTrackingEvent() drops them without a message.
const TrackingEvent kTrackingEvents[] = {
    {"tracking_event_id_fever_movie", "65477"},
    {"tracking_event_id_hensai_movie", "65478"},
    {"tracking_event_id_scratch_movie", "65479"},
    {"tracking_event_id_scratch", "65480"},
    {"tracking_event_id_slot_add", "65481"},
};

struct ProductPrice {
    const char* productId;
    int price;
};
// The product ids have to match the ones passed to getItemPrice() exactly; anything else is priced
// 0.
const ProductPrice kProductPrices[] = {
    {"parvotek.wing1", 120}, {"parvotek.wing5", 480}, {"parvotek.wing10", 720},
    {"parvotek.wing30", 1600}, {"parvotek.wing80", 2800},
};

// Looks a static method of the activity class up; false when the host does not offer it.
bool findMethod(const char* name, const char* signature, platform::JavaMethod* method) {
    // Looked up anew on every call. The helpers use the method only after a true result.
    return platform::Platform::javaBridge().findStaticMethod(AppPlatform::kActivityClass, name, signature, method);
}

// False can mean that the activity said no or that it has no such method; callers can't tell the
// two apart.
bool callBool(const char* name, const char* signature, const platform::JavaArgs& args = {}) {
    platform::JavaMethod method;
    if (!findMethod(name, signature, &method)) return false;
    return platform::Platform::javaBridge().callBool(method, args);
}

// A method that isn't found gives an empty text, so callers must be ready for an empty id, version
// or hash.
std::string callText(const char* name, const char* signature, const platform::JavaArgs& args = {}) {
    platform::JavaMethod method;
    if (!findMethod(name, signature, &method)) return std::string();
    return platform::Platform::javaBridge().callText(method, args);
}

// A method that isn't found is skipped silently, and the caller learns nothing of it.
void callVoid(const char* name, const char* signature, const platform::JavaArgs& args = {}) {
    platform::JavaMethod method;
    if (!findMethod(name, signature, &method)) return;
    platform::Platform::javaBridge().callVoid(method, args);
}

} // namespace

// =================================================================================================
// Static calls
// =================================================================================================

bool AppPlatform::isInstalledApp(const std::string& packageId) {
    // The method is found by this exact spelling. Changing it on one side alone would turn every
    // answer into false.
    return callBool("checkIntalledApp_Java", kSigTextToBool, {packageId});
}

void AppPlatform::openMail(const std::string& address, const std::string& subject, const std::string& body,
                           const std::string& /*unused*/) {
    callVoid("sendMail_Java", kSigThreeTextsToVoid, {address, subject, body});
}

void AppPlatform::snsPost(ShareDelegate* delegate, int type, const std::string& text, const std::string& url,
                          const std::string& picturePath) {
    // Set before the activity is called, so that the answer finds its listener. Passing null drops
    // the previous listener and shares without one.
    g_shareDelegate = delegate;

    eng::FileUtils* files = eng::FileUtils::getInstance();
    std::string writable = files->getWritablePath();
    eng::log("writable path %s", writable.c_str());
    // A fixed name, so each share overwrites the copy of the one before and the directory doesn't
    // fill up.
    std::string copyPath = writable + "screenshot.png";

    eng::Data bytes = files->getDataFromFile(picturePath);
    // The cast makes the value fit %lu on 32-bit and 64-bit builds alike.
    eng::log("data size %lu", static_cast<unsigned long>(bytes.size()));
    if (bytes.empty()) eng::log("share picture %s could not be read", picturePath.c_str());
    // Neither a failed read nor a failed write stops the share; both are just logged, and the
    // activity gets the same path.
    if (!files->writeDataToFile(bytes, copyPath)) eng::log("share picture copy %s not written", copyPath.c_str());

    callVoid("shareSNS_Java", kSigShare, {type, text, url, copyPath});
}

std::string AppPlatform::createSha256(const char* text) {
    // Null is hashed as an empty text, because building a std::string from a null pointer is
    // undefined.
    return callText("createSha256", kSigTextToText, {std::string(text ? text : "")});
}

std::string AppPlatform::getUUID() { return callText("getUUID", kSigToText); }

std::string AppPlatform::getAppVer() {
    std::string version = callText("getAppVer", kSigToText);
    eng::log("app ver %s", version.c_str());
    return version;
}

// Only starts the purchase. The outcome arrives separately through the onSuccess or onCancel
// handler, so returning from here says nothing about success.
void AppPlatform::buyItem(const char* productId, const std::string& /*message*/) {
    const std::string id = productId ? productId : "";
    platform::JavaMethod method;
    if (!findMethod("requestPurchasing_Java", kSigTextToVoid, &method)) return;
    platform::Platform::javaBridge().callVoid(method, {id});
}

// startAdMovie() relies on this answer, so a host without the method never gets a request to play
// a video.
bool AppPlatform::isAdMovie() { return callBool("isLoadVideo_Java", kSigToBool); }
bool AppPlatform::isAdMovieEnd() { return callBool("isAdMovieEnd_Java", kSigToBool); }
bool AppPlatform::isAdMovieReward() { return callBool("isAdMovieReward_Java", kSigToBool); }
bool AppPlatform::isShowBannerAd() { return callBool("isShowBannerAd_Java", kSigToBool); }

// =================================================================================================
// Commands
// =================================================================================================

void AppPlatform::openURL(const std::string& url) { eng::messageBox("show_site", url); }
void AppPlatform::requestReview() { eng::messageBox("request_review", ""); }
void AppPlatform::initInterstitialAd() { eng::messageBox("load_interstitial", ""); }

bool AppPlatform::showInterstitialAd() {
    // A count of 6 still asks for the ad, 7 does not.
    if (Util::getActionCount() > 6) return false;
    eng::messageBox("show_interstitial", "");
    // True means that the request was sent, not that an ad appeared.
    return true;
}

void AppPlatform::showExit() { eng::messageBox("show_exit_dialog", ""); }

bool AppPlatform::startAdMovie() {
    // Asks first whether a video is loaded, so the caller can react to false at once. After true,
    // the end is reported through completeAdMovie() or cancelAdMovie().
    if (!isAdMovie()) return false;
    eng::messageBox("show_ad_movie", "");
    return true;
}

// A height of 568 shows the banner and exactly 480 hides it, so on a short screen this call also
// takes down a banner that is already up.
void AppPlatform::showBannerAd() {
    // Only the tall layout (320 x 568) has room for the banner.
    if (eng::Director::getInstance()->getWinSize().height > 480)
        eng::messageBox("show_adview", "");
    else
        hideBannerAd();
}

void AppPlatform::hideBannerAd() { eng::messageBox("hide_adview", ""); }

std::string AppPlatform::getTrackingId(const std::string& eventName) {
    // Names are compared exactly, including case, and the first match wins.
    for (const TrackingEvent& event : kTrackingEvents) {
        if (eventName == event.name) return event.id;
    }
    return std::string();
}

void AppPlatform::sendTrackingEvent(const std::string& eventName) {
    std::string id = getTrackingId(eventName);
    // The empty text is getTrackingId()'s sign for an unknown name; leaving here keeps an empty id
    // from being sent.
    if (id.empty()) return;
    eng::log("send tracking event %s", id.c_str());
    eng::messageBox("send_tracking_id", id);
}

// =================================================================================================
// Registrations
// =================================================================================================

void AppPlatform::setPurchaseDelegate(InappPurchaseDelegate* delegate) { g_purchaseDelegate = delegate; }
// Takes no ownership; null unregisters whoever is there.
void AppPlatform::setInterstitialDelegate(AdmobDelegate* delegate) { g_interstitialDelegate = delegate; }
void AppPlatform::setAdMovieDelegate(AdMovieDelegate* delegate) { g_adMovieDelegate = delegate; }

InappPurchaseDelegate* AppPlatform::getPurchaseDelegate() { return g_purchaseDelegate; }
AdmobDelegate* AppPlatform::getInterstitialDelegate() { return g_interstitialDelegate; }
AdMovieDelegate* AppPlatform::getAdMovieDelegate() { return g_adMovieDelegate; }
ShareDelegate* AppPlatform::getShareDelegate() { return g_shareDelegate; }

void AppPlatform::clearPurchaseDelegate(const InappPurchaseDelegate* delegate) {
    // Clears the slot only for its current holder. If screen A registers, screen B replaces it and
    // A is destroyed afterwards, A's call must leave B registered.
    if (delegate && g_purchaseDelegate == delegate) g_purchaseDelegate = nullptr;
}
void AppPlatform::clearInterstitialDelegate(const AdmobDelegate* delegate) {
    // Called from AdmobDelegate's destructor, so no pointer to a destroyed object stays behind.
    // The same holds for AdMovieDelegate and the function below.
    if (delegate && g_interstitialDelegate == delegate) g_interstitialDelegate = nullptr;
}
void AppPlatform::clearAdMovieDelegate(const AdMovieDelegate* delegate) {
    if (delegate && g_adMovieDelegate == delegate) g_adMovieDelegate = nullptr;
}
void AppPlatform::clearShareDelegate(const ShareDelegate* delegate) {
    if (delegate && g_shareDelegate == delegate) g_shareDelegate = nullptr;
}

// =================================================================================================
// Native callbacks
// =================================================================================================

namespace {
using Handler = platform::NativeCallbacks::Handler;
using Args = platform::JavaArgs;

std::string textArg(const Args& args) {
    // Index 3 has to be the text's place in the JavaArgs value type and index 2 in intArg() the
    // int's. If the order of those types changes, both numbers must change too, or std::get
    // throws.
    if (!args.empty() && args[0].index() == 3) return std::get<std::string>(args[0]);
    return std::string();
}

int intArg(const Args& args) {
    // A missing first argument or one of another type counts as 0.
    if (!args.empty() && args[0].index() == 2) return std::get<int>(args[0]);
    return 0;
}

struct Callback {
    const char* method;
    Handler handler;
};

// Built on first use and kept. Connecting and disconnecting walk the same list, so a handler added
// here is also removed again.
const std::vector<Callback>& callbacks() {
    static const std::vector<Callback> list = {
        {"dissmissInterstitial",
         [](const Args&) { Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_dissmissInterstitial(); }},
        {"completeAdMovie", [](const Args&) { Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_completeAdMovie(); }},
        {"cancelAdMovie", [](const Args&) { Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_cancelAdMovie(); }},
        {"onSuccess",
         [](const Args& args) {
             // Without a text argument the id is empty, and the call still goes on.
             std::string productId = textArg(args);
             Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_onSuccess(productId.c_str());
         }},
        {"onCancel", [](const Args&) { Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_onCancel(); }},
        {"exitApp", [](const Args&) { Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_exitApp(); }},
        {"addCoin", [](const Args& args) { Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_addCoin(intArg(args)); }},
        {"shareOK", [](const Args&) { Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareOK(); }},
        {"shareCancel", [](const Args&) { Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareCancel(); }},
    };
    return list;
}
} // namespace

void AppPlatform::connectNativeCallbacks() {
    // Each handler is registered under the activity class and the method name, the same pair that
    // disconnectNativeCallbacks() uses to remove it.
    for (const Callback& callback : callbacks())
        platform::NativeCallbacks::add(kActivityClass, callback.method, callback.handler);
}

void AppPlatform::disconnectNativeCallbacks() {
    for (const Callback& callback : callbacks()) platform::NativeCallbacks::remove(kActivityClass, callback.method);
}

extern "C" {

void Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_dissmissInterstitial() {
    // The check covers an ad that closes after its screen has gone and cleared its registration.
    if (g_interstitialDelegate) g_interstitialDelegate->dissmissInterstitial();
}

void Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_completeAdMovie() {
    if (g_adMovieDelegate) g_adMovieDelegate->completeAdMovie();
}

void Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_cancelAdMovie() {
    if (g_adMovieDelegate) g_adMovieDelegate->cancelAdMovie();
}

void Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_onSuccess(const char* productId) {
    // Turns null into an empty text, because the log's %s, the ledger and the delegate all receive
    // this pointer.
    const char* id = productId ? productId : "";
    eng::log("call delegate onSuccess [%s]", id);
    // Credited here, whichever screen is showing; the purchase screen, when up, is told afterwards.
    PurchaseLedger::purchaseSucceeded(id);
    if (g_purchaseDelegate) g_purchaseDelegate->onSuccess(id);
}

void Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_onCancel() {
    // Nothing to undo in the ledger, since a purchase is booked there on success and not in
    // buyItem().
    if (g_purchaseDelegate) g_purchaseDelegate->onCancel();
}

void Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_exitApp() { eng::Director::getInstance()->end(); }

void Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_addCoin(int /*coins*/) {}

void Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareOK() {
    // The listener stays registered after the answer, until it is cleared or the next snsPost()
    // replaces it.
    if (g_shareDelegate) g_shareDelegate->shareOK();
}

void Java_com_zentra_app_tamsel7_parvoTek_QuendalActivity_shareCancel() {
    if (g_shareDelegate) g_shareDelegate->shareCancel();
}

} // extern "C"

// =================================================================================================
// Other operations
// =================================================================================================

std::string AppPlatform::getCacheDirectoryPath() { return eng::FileUtils::getInstance()->getWritablePath(); }

void AppPlatform::init_db() {
    eng::FileUtils* files = eng::FileUtils::getInstance();
    std::string target = files->getWritablePath() + "data.db";
    // An existing copy is left alone, so the packaged file never overwrites data saved on the
    // device. Calling this at every start is therefore harmless once the copy exists.
    if (files->isFileExist(target)) return;
    eng::Data bytes = files->getDataFromFile(files->fullPathForFilename("data.db"));
    // Leaving here avoids writing an empty file, which the check above would later take for a
    // finished copy. As it is, the next call tries again.
    if (bytes.empty()) {
        eng::log("packaged data.db could not be read");
        return;
    }
    if (!files->writeDataToFile(bytes, target)) eng::log("data.db could not be written to %s", target.c_str());
}

void AppPlatform::doShare(const std::string&, const std::string&, const std::string&) {}

int AppPlatform::getItemPrice(const std::string& productId) {
    for (const ProductPrice& product : kProductPrices) {
        if (productId == product.productId) return product.price;
    }
    // An unknown product is not reported as an error, so a caller has to treat 0 as "no price".
    return 0;
}

bool AppPlatform::isStartAdMovie() { return true; }
void AppPlatform::initBannerAd() {}
void AppPlatform::startLifeAlarm(int, const std::string&) { stopLifeAlarm(); }
void AppPlatform::stopLifeAlarm() {}
