/*
 * Keeps the request alive for as long as its response exists.
 */
#include "HttpResponse.h"

#include "HttpRequest.h"

namespace eng {

HttpResponse::HttpResponse(HttpRequest* request) : _request(request) {
    if (_request) _request->retain();
}

HttpResponse::~HttpResponse() {
    if (_request) _request->release();
}

} // namespace eng
