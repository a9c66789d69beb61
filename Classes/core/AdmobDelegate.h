#pragma once
// Told that an interstitial ad was closed (registered with AppPlatform::setInterstitialDelegate).
// The operation does nothing unless overridden. An object still registered when it goes away is
// forgotten by AppPlatform on its way out.
#include "core/AppPlatform.h"

class AdmobDelegate {
public:
    virtual void dissmissInterstitial() {}

protected:
    AdmobDelegate() = default;
    AdmobDelegate(const AdmobDelegate&) = default;
    AdmobDelegate& operator=(const AdmobDelegate&) = default;
    ~AdmobDelegate() { AppPlatform::clearInterstitialDelegate(this); }
};
