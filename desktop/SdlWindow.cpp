#include "SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Audio.h"
#include "DesktopJava.h"
#include "FrameRecorder.h"
#include "Director.h"
#include "EditBox.h"
#include "EventListenerKeyboard.h"
#include "Launch.h"
#include "Log.h"
#include "Options.h"
#include "PurchaseConfirm.h"
#include "SdlAudio.h"
#include "SdlRenderer.h"
#include "SoftwareRenderer.h"

namespace desktop {

namespace {

const char* const kNoDisplayHint =
    "Start it from a desktop session (or under Xvfb), or run it without a window:\n"
    "  debtgame --headless --script FILE   (see the README, \"Scripted runs\")\n";

// The largest scale (at most 1) at which the frame fits the display's usable area.
float fitScale(int frameW, int frameH) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return 1.0f;
    // Room for the window's title bar and borders.
    const float availW = static_cast<float>(usable.w) - 16.0f, availH = static_cast<float>(usable.h) - 48.0f;
    float scale = std::min({1.0f, availW / static_cast<float>(frameW), availH / static_cast<float>(frameH)});
    return std::max(0.1f, scale);
}

// The window and how its frames are drawn: on SDL's renderer through SdlRenderer (the graphics card where
// there is one), or, as the fallback (no accelerated renderer, or DEBTGAME_RENDERER=software), by the
// software renderer into a picture that is shown as one texture.
class Window {
public:
    ~Window() {
        _gpu.reset();
        if (_texture) SDL_DestroyTexture(_texture);
        if (_renderer) SDL_DestroyRenderer(_renderer);
        if (_window) SDL_DestroyWindow(_window);
    }

    bool open(int frameW, int frameH) {
        _frameW = frameW;
        _frameH = frameH;
        const float scale = fitScale(frameW, frameH);
        const int w = std::max(1, static_cast<int>(frameW * scale)), h = std::max(1, static_cast<int>(frameH * scale));
        _window = SDL_CreateWindow("debtgame", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!_window) {
            eng::log("window: cannot open (%s)", SDL_GetError());
            return false;
        }
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        const char* choice = std::getenv("DEBTGAME_RENDERER");
        const bool softwareAsked = choice && std::string(choice) == "software";
        if (!softwareAsked)
            _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (_renderer) {
            SDL_RendererInfo info;
            if (SDL_GetRendererInfo(_renderer, &info) == 0) eng::log("window: drawing on SDL's %s renderer", info.name);
            _gpu = std::make_unique<SdlRenderer>(_renderer);
        } else {
            if (!softwareAsked) eng::log("window: no accelerated renderer (%s); drawing in software", SDL_GetError());
            _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_PRESENTVSYNC);
            if (!_renderer) _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE);
            if (!_renderer) {
                eng::log("window: no renderer (%s)", SDL_GetError());
                return false;
            }
            _texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, frameW, frameH);
            if (!_texture) {
                eng::log("window: no frame texture (%s)", SDL_GetError());
                return false;
            }
        }
        // Mouse positions (and drawing) in frame pixels whatever the window's size.
        SDL_RenderSetLogicalSize(_renderer, frameW, frameH);
        eng::log("window: frame %d x %d pixels shown at %d x %d", frameW, frameH, w, h);
        return true;
    }

    // Where the game draws its frames.
    eng::Renderer& renderer() { return _gpu ? static_cast<eng::Renderer&>(*_gpu) : _software; }

    void present() {
        if (!_gpu) {
            const eng::Image& frame = _software.getImage();
            if (frame.getWidth() == _frameW && frame.getHeight() == _frameH)
                SDL_UpdateTexture(_texture, nullptr, frame.getData().data(), _frameW * 4);
            SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
            SDL_RenderClear(_renderer);
            SDL_RenderCopy(_renderer, _texture, nullptr, nullptr);
        }
        SDL_RenderPresent(_renderer);
    }

private:
    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    SDL_Texture* _texture = nullptr;
    std::unique_ptr<SdlRenderer> _gpu;
    eng::SoftwareRenderer _software;
    int _frameW = 0, _frameH = 0;
};

void touch(eng::EventTouch::EventCode code, int x, int y) {
    eng::Director::getInstance()->handleTouchesInPixels(
        code, {{0, eng::Vec2(static_cast<float>(x), static_cast<float>(y))}});
}

struct InputState {
    bool fingerDown = false;    // a touch of the game is in progress
    bool backTaken = false;     // the confirmation took the back key's press, so it takes the release too
    int lastX = 0, lastY = 0;
};

// Handles one event; false when the program should stop. While the purchase confirmation is shown it
// takes the touches that start and the back key.
bool handleEvent(const SDL_Event& e, InputState& in, PurchaseConfirm& confirm) {
    eng::Director* director = eng::Director::getInstance();
    bool& fingerDown = in.fingerDown;
    int& lastX = in.lastX;
    int& lastY = in.lastY;
    switch (e.type) {
        case SDL_QUIT: return false;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && !fingerDown && !confirm.touchTaken()) {
                fingerDown = true;
                lastX = e.button.x;
                lastY = e.button.y;
                touch(eng::EventTouch::EventCode::BEGAN, lastX, lastY);
            }
            break;
        case SDL_MOUSEMOTION:
            if (fingerDown && (e.motion.x != lastX || e.motion.y != lastY)) {
                lastX = e.motion.x;
                lastY = e.motion.y;
                touch(eng::EventTouch::EventCode::MOVED, lastX, lastY);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            if (fingerDown) {
                fingerDown = false;
                touch(eng::EventTouch::EventCode::ENDED, e.button.x, e.button.y);
            } else {
                confirm.touchEnded(director->convertToGL(
                    eng::Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y))));
            }
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && fingerDown) {
                fingerDown = false;
                touch(eng::EventTouch::EventCode::CANCELLED, lastX, lastY);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
                if (e.key.repeat) break;
                if (down && confirm.back()) {
                    in.backTaken = true;
                } else if (!down && in.backTaken) {
                    in.backTaken = false;
                } else {
                    director->handleKey(eng::EventKeyboard::KeyCode::KEY_BACK, down);
                }
            } else if (down && e.key.keysym.sym == SDLK_BACKSPACE) {
                eng::EditBox::deleteBackward();
            } else if (down && !e.key.repeat &&
                       (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)) {
                eng::EditBox::pressReturn();
            }
            break;
        }
        case SDL_TEXTINPUT:
            eng::EditBox::typeText(e.text.text);
            break;
        default: break;
    }
    return true;
}

// Everything that needs SDL running; its windows and sounds are gone when it returns.
int runOpenWindow(platform::DesktopJava& java) {
    eng::Director* director = eng::Director::getInstance();
    const eng::Size frame = director->getFrameSize();
    Window window;
    if (!window.open(static_cast<int>(frame.width), static_cast<int>(frame.height))) return 1;
    SdlAudio audio;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        eng::log("sound: SDL audio cannot start (%s); playing silently", SDL_GetError());
    else if (audio.open())
        eng::Audio::setBackend(&audio);

    // Asked in the window over the game; the game's purchase request returns at once, as on the phone.
    PurchaseConfirm confirm;
    java.setPurchaseHook([&confirm](const std::string& productId) { confirm.ask(productId); });

    // Frames are recorded; one that looks like the last shown is neither drawn nor presented.
    FrameRecorder recorder;
    director->setRenderer(&recorder);
    SDL_StartTextInput();
    int code = 0;
    if (!launchGame()) {
        code = 1;
    } else {
        bool running = true;
        InputState input;
        const Uint64 frequency = SDL_GetPerformanceFrequency();
        Uint64 last = SDL_GetPerformanceCounter();
        while (running && !director->hasEnded()) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (!handleEvent(e, input, confirm)) running = false;
                if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                                  e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                                  e.window.event == SDL_WINDOWEVENT_RESTORED))
                    recorder.forgetShown();
            }
            const Uint64 now = SDL_GetPerformanceCounter();
            const double dt = static_cast<double>(now - last) / static_cast<double>(frequency);
            last = now;
            director->mainLoop(static_cast<float>(dt));
            confirm.draw(recorder);
            if (recorder.differsFromLastShown()) {
                recorder.replay(window.renderer());
                window.present();
            }
            // Without vertical sync, wait out the rest of the frame's interval.
            const double spent =
                static_cast<double>(SDL_GetPerformanceCounter() - now) / static_cast<double>(frequency);
            const double left = director->getAnimationInterval() - spent;
            if (left > 0.001) SDL_Delay(static_cast<Uint32>(left * 1000.0));
        }
    }
    SDL_StopTextInput();
    java.setPurchaseHook(nullptr);
    director->setRenderer(nullptr);
    eng::Audio::setBackend(nullptr);
    return code;
}

} // namespace

int runWindow(const Options&, platform::DesktopJava& java) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        eng::log("window: SDL cannot start (%s); is there a display? (--headless --script FILE runs without)",
                 SDL_GetError());
        std::fprintf(stderr, "debtgame: no display to open the window on (%s).\n%s", SDL_GetError(),
                     kNoDisplayHint);
        return 1;
    }
    // Without a display SDL falls back to drivers that show nothing; unless one was asked for by name
    // (SDL_VIDEODRIVER), that is a game nobody can see.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy") && !(asked && *asked)) {
        eng::log("window: no display (SDL's \"%s\" video driver shows nothing)", driver);
        std::fprintf(stderr, "debtgame: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset).\n%s",
                     kNoDisplayHint);
        SDL_Quit();
        return 1;
    }
    const int code = runOpenWindow(java);
    SDL_Quit();
    return code;
}

} // namespace desktop
