#pragma once
// Told the outcome of an in-app purchase. The purchase screen registers itself with
// AppPlatform::setPurchaseDelegate; every operation does nothing unless overridden.
//
// The registration is not owning. An object that goes away while it is still registered is
// forgotten by AppPlatform on its way out (the destructor below), so a late result from the host
// finds no delegate instead of a destroyed screen.
#include "core/AppPlatform.h"

class InappPurchaseDelegate {
public:
    virtual void onSuccess(const char* productId) { (void)productId; }
    virtual void onCancel() {}
    virtual void onPurchaseComplete() {}

protected:
    InappPurchaseDelegate() = default;
    InappPurchaseDelegate(const InappPurchaseDelegate&) = default;
    InappPurchaseDelegate& operator=(const InappPurchaseDelegate&) = default;
    ~InappPurchaseDelegate() { AppPlatform::clearPurchaseDelegate(this); }
};
