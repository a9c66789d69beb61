/*
 * Builds the headless page node and records the addresses it is given; a refused empty address
 * leaves both the current address and the history as they were.
 */
#include "WebView.h"

#include <new>

#include "Log.h"

namespace eng {

WebView* WebView::create() {
    return createWith(new (std::nothrow) WebView(), &WebView::init);
}

bool WebView::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool WebView::loadURL(const std::string& url) {
    if (url.empty()) {
        log("WebView: refused to load an empty address");
        return false;
    }
    _url = url;
    _history.push_back(url);
    return true;
}

} // namespace eng
