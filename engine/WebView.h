#pragma once
// A web page shown inside the screen, centred on its position (anchor 0.5, 0.5) with the content size
// given. Headless there is no browser: the node records every address it was asked to load, so a
// screen's choice of page can be checked.
#include <string>
#include <vector>

#include "Node.h"

namespace eng {

class WebView : public Node {
public:
    static WebView* create();
    bool init() override;

    // Records the address; an empty address is refused (logged, false).
    bool loadURL(const std::string& url);
    const std::string& getURL() const { return _url; }               // the last address loaded, "" before
    const std::vector<std::string>& getLoadedURLs() const { return _history; }

    void setScalesPageToFit(bool fit) { _scalesPageToFit = fit; }
    bool getScalesPageToFit() const { return _scalesPageToFit; }

    std::string getDescription() const override { return "WebView"; }

private:
    std::string _url;
    std::vector<std::string> _history;
    bool _scalesPageToFit = false;
};

} // namespace eng
