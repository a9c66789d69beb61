// The game's own HTTP client against the server: raw bodies as the game sends them.
#include <gtest/gtest.h>

#include "HttpClient.h"
#include "HttpPump.h"
#include "ServerTestSupport.h"

namespace {

// Destroys the client before the base class takes down its part, so the client does not outlive
// the server it talks to.
class GameClientTest : public server_test::ServerFixture {
protected:
    void TearDown() override {
        eng::HttpClient::destroyInstance();
        ServerFixture::TearDown();
    }

    // Sends one request through the game's client and waits for its reply on this (main) thread.
    bool send(eng::HttpRequest::Type type, const std::string& path, const std::string& body, std::string* reply) {
        // Both flags start false, so a reply that does not come makes send return false, as a
        // failed one does. The callback captures these locals by reference and must run before
        // this method returns; pumpHttp below does that waiting.
        bool handled = false, succeed = false;
        auto* request = new eng::HttpRequest();
        request->setUrl(server->baseUrl() + path);
        request->setRequestType(type);
        request->setRequestData(body);
        request->setTag("test");
        request->setResponseCallback([&](eng::HttpClient*, eng::HttpResponse* response) {
            handled = true;
            succeed = response->isSucceed();
            *reply = response->getResponseDataString();
        });
        eng::HttpClient::getInstance()->send(request);
        // Gives up this method's own reference, which it holds from creating the request.
        request->release();
        EXPECT_TRUE(testing_support::pumpHttp());
        return handled && succeed;
    }
};

TEST_F(GameClientTest, RegistrationThenGiftQueryThroughTheGamesClient) {
    ASSERT_TRUE(startServer());
    std::string reply;
    ASSERT_TRUE(send(eng::HttpRequest::Type::POST, "/api/create_user.php", "uuid=0f3c-11&name=小明+1&o=Android", &reply));
    int uno = std::stoi(reply);
    EXPECT_GT(uno, 0);
    // The plus must come back as a plus: a form decoder that turns it into a space would store "小明
    // 1".
    EXPECT_EQ(server->store().userName(uno), "小明+1");
    ASSERT_TRUE(send(eng::HttpRequest::Type::POST, "/api/kyaba_getYesterdayNo1.php", "", &reply));   // length 0
    EXPECT_NE(reply.find("\"no1_data\":[]"), std::string::npos) << reply;
    ASSERT_TRUE(send(eng::HttpRequest::Type::GET, "/api/gettime.php", "", &reply));
    // A time such as "2015-03-01 12:00:59" has 10 + 1 + 8 = 19 characters.
    EXPECT_EQ(reply.size(), 19u) << reply;
}

} // namespace
