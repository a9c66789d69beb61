#pragma once
// Told that a rewarded video ended or was cancelled (registered with
// AppPlatform::setAdMovieDelegate). Every operation does nothing unless overridden. An object still
// registered when it goes away is forgotten by AppPlatform on its way out.
#include "core/AppPlatform.h"

class AdMovieDelegate {
public:
    virtual void completeAdMovie() {}
    virtual void cancelAdMovie() {}

protected:
    AdMovieDelegate() = default;
    AdMovieDelegate(const AdMovieDelegate&) = default;
    AdMovieDelegate& operator=(const AdMovieDelegate&) = default;
    ~AdMovieDelegate() { AppPlatform::clearAdMovieDelegate(this); }
};
