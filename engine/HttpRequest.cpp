/*
 * Builds requests for the HTTP client and stores their bodies by explicit length.
 */
#include "HttpRequest.h"

#include <new>

namespace eng {

HttpRequest::HttpRequest() = default;

HttpRequest* HttpRequest::create() {
    HttpRequest* request = new (std::nothrow) HttpRequest();
    if (request) request->autorelease();
    return request;
}

void HttpRequest::setRequestData(const char* data, size_t length) {
    // A null pointer or zero length empties the body, so earlier data never lingers.
    if (data && length > 0) {
        _data.assign(data, length);
    } else {
        _data.clear();
    }
}

const char* HttpRequest::typeName(Type type) {
    switch (type) {
    case Type::GET: return "GET";
    case Type::POST: return "POST";
    }
    return "?";
}

} // namespace eng
