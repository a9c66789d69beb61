#pragma once
// Calls from the host into native code (a purchase result, a share result, "exit", ...). The game
// registers a handler per (class name, method name); the host delivers a call from any thread and
// it runs later on the main thread (eng::mainthread::post), with the handler registered at that
// moment. A call that finds no handler is logged and dropped.
#include <functional>
#include <string>

#include "JavaBridge.h"

namespace platform {

class NativeCallbacks {
public:
    using Handler = std::function<void(const JavaArgs& args)>;

    static void add(const std::string& className, const std::string& methodName, Handler handler);
    static void remove(const std::string& className, const std::string& methodName);
    static bool has(const std::string& className, const std::string& methodName);
    static void clear();

    // Thread-safe; the handler runs on the main thread during a later frame.
    static void deliver(const std::string& className, const std::string& methodName, JavaArgs args = {});
};

} // namespace platform
