#pragma once
// The reply to one HttpRequest, handed to the request's handler on the main thread.
//
// Success means the transfer completed and the server answered with a 2xx status. A transport failure
// (refused, unreachable, timed out, TLS failure) leaves the status code 0; a non-2xx answer keeps its code
// and body. The error text says what went wrong and is empty on success.
#include <string>
#include <vector>

#include "Ref.h"

namespace eng {

class HttpRequest;

class HttpResponse : public Ref {
public:
    // Holds a reference to its request (null allowed, for tests that drive a handler directly).
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;
    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;

    HttpRequest* getHttpRequest() const { return _request; }

    bool isSucceed() const { return _succeed; }
    long getResponseCode() const { return _responseCode; }
    const std::vector<char>& getResponseData() const { return _data; }
    std::string getResponseDataString() const { return std::string(_data.begin(), _data.end()); }
    const std::string& getErrorText() const { return _errorText; }

    void setSucceed(bool succeed) { _succeed = succeed; }
    void setResponseCode(long code) { _responseCode = code; }
    void setResponseData(std::vector<char> data) { _data = std::move(data); }
    void setResponseData(const std::string& data) { _data.assign(data.begin(), data.end()); }
    void setErrorText(const std::string& text) { _errorText = text; }

private:
    HttpRequest* _request;
    bool _succeed = false;
    long _responseCode = 0;
    std::vector<char> _data;
    std::string _errorText;
};

} // namespace eng
