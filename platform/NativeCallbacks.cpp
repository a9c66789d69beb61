/*
 * Keeps one handler per class and method name and delivers calls to it through jobs posted to the
 * main thread. The table is shared by the whole process and each access takes g_mutex. The handler
 * is looked up when the job runs, not when deliver is called, so registrations made or removed in
 * between count.
 */
#include "NativeCallbacks.h"

#include <map>
#include <mutex>
#include <utility>

#include "Log.h"
#include "MainThread.h"

namespace platform {

namespace {
using Key = std::pair<std::string, std::string>;
std::mutex g_mutex;
std::map<Key, NativeCallbacks::Handler>& handlers() {
    static std::map<Key, NativeCallbacks::Handler> h;
    return h;
}
} // namespace

void NativeCallbacks::add(const std::string& className, const std::string& methodName, Handler handler) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Adding an empty handler unregisters the name, so the table holds only callable ones.
    if (handler)
        handlers()[Key(className, methodName)] = std::move(handler);
    else
        handlers().erase(Key(className, methodName));
}

void NativeCallbacks::remove(const std::string& className, const std::string& methodName) {
    std::lock_guard<std::mutex> lock(g_mutex);
    handlers().erase(Key(className, methodName));
}

bool NativeCallbacks::has(const std::string& className, const std::string& methodName) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return handlers().count(Key(className, methodName)) > 0;
}

void NativeCallbacks::clear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    handlers().clear();
}

void NativeCallbacks::deliver(const std::string& className, const std::string& methodName, JavaArgs args) {
    // The job owns its names and arguments, since the caller's references may be gone when it
    // runs.
    eng::mainthread::post([className, methodName, args = std::move(args)]() {
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            auto it = handlers().find(Key(className, methodName));
            if (it != handlers().end()) handler = it->second;
        }
        if (!handler) {
            eng::log("native callback %s.%s has no handler: dropped", className.c_str(), methodName.c_str());
            return;
        }
        // The lock is released by now, so a handler may register or remove callbacks itself.
        handler(args);
    });
}

} // namespace platform
