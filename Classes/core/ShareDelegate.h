#pragma once
// Told the outcome of a share. A screen passes itself to AppPlatform::snsPost and is the share
// delegate until another share replaces it or it goes away; every operation does nothing unless
// overridden.
//
// The registration is not owning. A screen clears it with AppPlatform::clearShareDelegate(this)
// when it is destroyed; the destructor below does the same as a last resort.
#include "core/AppPlatform.h"

class ShareDelegate {
public:
    virtual void shareOK() {}
    virtual void shareCancel() {}

protected:
    ShareDelegate() = default;
    ShareDelegate(const ShareDelegate&) = default;
    ShareDelegate& operator=(const ShareDelegate&) = default;
    ~ShareDelegate() { AppPlatform::clearShareDelegate(this); }
};
