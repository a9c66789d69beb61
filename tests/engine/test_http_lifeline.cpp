/*
 * Pins down when a lifeline handle counts as expired, and how requests and responses keep what
 * they are given. A handle expires when the lifeline it came from is destroyed, and a request uses
 * such a handle to know whether its owner is still there. A response holds a reference to its
 * request and gives it back when it goes, so the tests release by hand what they make with new.
 */
#include <gtest/gtest.h>

#include <memory>

#include "HttpRequest.h"
#include "HttpResponse.h"
#include "Lifeline.h"

namespace {

TEST(Lifeline, HandlesExpireWithTheirLifelineOnly) {
    // Untied is a third state: not tied, yet not expired either.
    eng::LifelineHandle untied;
    EXPECT_FALSE(untied.isTied());
    EXPECT_FALSE(untied.expired());

    auto first = std::make_unique<eng::Lifeline>();
    eng::Lifeline second;
    eng::LifelineHandle a = first->handle();
    eng::LifelineHandle copy = a;
    eng::LifelineHandle b = second.handle();
    EXPECT_TRUE(a.isTied());
    EXPECT_FALSE(a.expired());
    EXPECT_TRUE(a.alive());

    first.reset();
    EXPECT_TRUE(a.expired());
    EXPECT_TRUE(copy.expired());
    EXPECT_FALSE(a.alive());
    EXPECT_FALSE(b.expired());
    EXPECT_FALSE(untied.expired());
}

TEST(HttpRequest, OwnerAndBodyAreKeptAsGiven) {
    auto* request = new eng::HttpRequest();
    EXPECT_EQ(request->getRequestType(), eng::HttpRequest::Type::GET);
    EXPECT_FALSE(request->getOwner().isTied());

    // The zero byte in the middle shows that the given length counts, not a terminator.
    const char raw[] = {'a', '\0', 'b'};
    request->setRequestData(raw, sizeof raw);
    EXPECT_EQ(request->getRequestDataSize(), 3u);
    EXPECT_EQ(request->getRequestData(), std::string(raw, 3));
    // A null pointer empties the body, whatever length comes with it.
    request->setRequestData(nullptr, 5);
    EXPECT_EQ(request->getRequestDataSize(), 0u);

    {
        eng::Lifeline owner;
        request->setOwner(owner);
        EXPECT_FALSE(request->getOwner().expired());
    }
    EXPECT_TRUE(request->getOwner().expired());
    request->release();
}

TEST(HttpResponse, HoldsItsRequest) {
    auto* request = new eng::HttpRequest();
    auto* response = new eng::HttpResponse(request);
    EXPECT_EQ(request->getReferenceCount(), 2u);
    EXPECT_EQ(response->getHttpRequest(), request);
    response->setResponseData(std::string("x\0y", 3));
    EXPECT_EQ(response->getResponseData().size(), 3u);
    EXPECT_EQ(response->getResponseDataString(), std::string("x\0y", 3));
    response->release();
    EXPECT_EQ(request->getReferenceCount(), 1u);
    request->release();
}

} // namespace
