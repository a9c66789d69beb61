#pragma once
// The application object: the hooks the host calls when the app launches, goes to the background
// and comes back, and the GL attributes it asks for.
//
// Launch fills the screen table (ScreenFactories), then chooses the screen geometry from the device's
// frame height in pixels:
//   height <= 480       unsupported device: folder "SD", content scale left as it is, NotPlayScene
//   height  > 480       content scale 2, folder "HD", LoadingScene
//   height  > 960       design size 320 x 568, otherwise 320 x 480 (exact fit)
// and the search order "HD" (or "SD"), "moc", "sound/bgm", "sound/se", "particle".
//
// Foreground with the settings bool "isAppDL" set (a push message opened a store link) brings the
// title screen back so that it checks the advertised apps again. While the loading screen is still
// showing, it is left to finish (consent, registration and the sprite sheets) and to open the
// title screen itself.

struct GLContextAttrs {
    int redBits = 0;
    int greenBits = 0;
    int blueBits = 0;
    int alphaBits = 0;
    int depthBits = 0;
    int stencilBits = 0;
};

class AppDelegate {
public:
    // The window title the host gives its view.
    static constexpr const char* kViewName = "My Game";

    AppDelegate();
    virtual ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The object the host created (null before one exists or after it is gone).
    static AppDelegate* getInstance();
    // What the last initGLContextAttrs asked for.
    static GLContextAttrs getGLContextAttrs();

    virtual void initGLContextAttrs();
    virtual bool applicationDidFinishLaunching();
    virtual void applicationDidEnterBackground();
    virtual void applicationWillEnterForeground();
};

// The desktop program's start, once the director has the device's frame size: the GL attributes
// and the launch hook of the one application object (created on the first call). Returns the
// launch hook's result.
bool startApplication();
