#pragma once
// One request for the HTTP client: address, method, raw body, tag, reply handler and an optional owner.
//
// The sender builds it, hands it to HttpClient::send() and releases its own reference; the client keeps the
// request alive until the handler has run. The client copies what it needs at send(), so changing a request
// after sending it does not affect that transfer.
#include <functional>
#include <string>

#include "Lifeline.h"
#include "Ref.h"

namespace eng {

class HttpClient;
class HttpResponse;

// Runs on the main thread with the client and the reply.
using HttpResponseCallback = std::function<void(HttpClient*, HttpResponse*)>;

class HttpRequest : public Ref {
public:
    enum class Type { GET, POST };

    // Starts with one reference owned by the caller (release it after send()).
    HttpRequest();
    // The same, autoreleased.
    static HttpRequest* create();

    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }

    void setRequestType(Type type) { _type = type; }
    Type getRequestType() const { return _type; }

    // The body, byte for byte (it may hold any bytes, including zeros). Sent with POST only.
    void setRequestData(const char* data, size_t length);
    void setRequestData(const std::string& data) { _data = data; }
    const std::string& getRequestData() const { return _data; }
    size_t getRequestDataSize() const { return _data.size(); }

    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }

    void setResponseCallback(HttpResponseCallback callback) { _callback = std::move(callback); }
    const HttpResponseCallback& getResponseCallback() const { return _callback; }

    // Ties the reply to an owner: once the owner's Lifeline is destroyed the reply is dropped instead of
    // handled. Without an owner the handler always runs.
    void setOwner(const Lifeline& owner) { _owner = owner.handle(); }
    void setOwner(const LifelineHandle& owner) { _owner = owner; }
    const LifelineHandle& getOwner() const { return _owner; }

    static const char* typeName(Type type);

private:
    std::string _url;
    Type _type = Type::GET;
    std::string _data;
    std::string _tag;
    HttpResponseCallback _callback;
    LifelineHandle _owner;
};

} // namespace eng
