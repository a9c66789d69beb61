/*
 * Calls methods by signature text, with the types checked at run time. A lookup parses the
 * signature and returns it inside a JavaMethod; the typed calls then pass that through
 * checkedCall, which compares types, runs invoke and substitutes an empty value on a mismatch. The
 * registry implements lookup and invoke over a map keyed by class, method and exact signature
 * text, so overloads are separate entries. Its mutex guards the map and the set of reported
 * misses, and is released before a handler runs.
 */
#include "JavaBridge.h"

#include "Log.h"

namespace platform {

namespace {
const char kTextType[] = "Ljava/lang/String;";

// Reads one type at text[pos], advancing pos; false when it is not one we carry.
bool readType(const std::string& text, size_t& pos, bool allowVoid, JavaType* out) {
    if (pos >= text.size()) return false;
    switch (text[pos]) {
    case 'V':
        if (!allowVoid) return false;
        *out = JavaType::Void;
        ++pos;
        return true;
    case 'Z':
        *out = JavaType::Bool;
        ++pos;
        return true;
    case 'I':
        *out = JavaType::Int;
        ++pos;
        return true;
    case 'L':
        // The length leaves out the array's terminating zero: 18 characters are compared and
        // skipped. A text that ends early compares unequal, so it is refused without reading past
        // its end.
        if (text.compare(pos, sizeof(kTextType) - 1, kTextType) != 0) return false;
        *out = JavaType::Text;
        pos += sizeof(kTextType) - 1;
        return true;
    default:
        return false;
    }
}

// The alternative must match the type exactly, because the typed calls unwrap it with std::get,
// which throws on another one.
JavaValue emptyValue(JavaType type) {
    switch (type) {
    case JavaType::Bool: return false;
    case JavaType::Int: return 0;
    case JavaType::Text: return std::string();
    case JavaType::Void: break;
    }
    return std::monostate();
}
} // namespace

// For "(ILjava/lang/String;)V" pos goes from 1 to 2 after the int, to 20 after the text, to 21
// past the bracket and to 22, the size, after the result. On failure *out stays untouched; a null
// out just validates.
bool parseJavaSignature(const std::string& text, JavaSignature* out) {
    JavaSignature sig;
    size_t pos = 0;
    if (text.empty() || text[pos] != '(') return false;
    ++pos;
    while (pos < text.size() && text[pos] != ')') {
        JavaType t;
        if (!readType(text, pos, false, &t)) return false;
        sig.arguments.push_back(t);
    }
    if (pos >= text.size()) return false;   // no ')'
    ++pos;
    if (!readType(text, pos, true, &sig.result)) return false;
    // Leftover characters make it malformed: "()VI" stops at 3 of 4.
    if (pos != text.size()) return false;
    if (out) *out = sig;
    return true;
}

JavaType javaTypeOf(const JavaValue& value) {
    // The numbers follow the order of alternatives in JavaValue, so reordering that variant means
    // changing these cases too.
    switch (value.index()) {
    case 1: return JavaType::Bool;
    case 2: return JavaType::Int;
    case 3: return JavaType::Text;
    default: return JavaType::Void;
    }
}

const char* javaTypeName(JavaType type) {
    switch (type) {
    case JavaType::Void: return "void";
    case JavaType::Bool: return "bool";
    case JavaType::Int: return "int";
    case JavaType::Text: return "text";
    }
    return "?";
}

// ---- JavaBridge

JavaValue JavaBridge::checkedCall(const JavaMethod& method, const JavaArgs& args, JavaType wanted) {
    const JavaSignature& sig = method.signature;
    // Both refusals come before invoke, so a refused call has no side effects.
    if (sig.result != wanted) {
        eng::log("java call %s%s refused: it returns %s, the caller wants %s", method.methodName.c_str(),
                 method.signatureText.c_str(), javaTypeName(sig.result), javaTypeName(wanted));
        return emptyValue(wanted);
    }
    bool fits = args.size() == sig.arguments.size();
    // Testing fits first keeps the index inside sig.arguments when the counts differ.
    for (size_t i = 0; fits && i < args.size(); ++i) fits = javaTypeOf(args[i]) == sig.arguments[i];
    if (!fits) {
        eng::log("java call %s%s refused: %zu argument(s) do not fit the signature", method.methodName.c_str(),
                 method.signatureText.c_str(), args.size());
        return emptyValue(wanted);
    }
    JavaValue result = invoke(method, args);
    // The handler has already run here, so its effects stay even if its result is replaced. A void
    // call accepts a result of any kind, since callVoid discards it.
    if (wanted != JavaType::Void && javaTypeOf(result) != wanted) {
        eng::log("java call %s%s returned %s instead of %s", method.methodName.c_str(),
                 method.signatureText.c_str(), javaTypeName(javaTypeOf(result)), javaTypeName(wanted));
        return emptyValue(wanted);
    }
    return result;
}

void JavaBridge::callVoid(const JavaMethod& method, const JavaArgs& args) {
    checkedCall(method, args, JavaType::Void);
}

bool JavaBridge::callBool(const JavaMethod& method, const JavaArgs& args) {
    // This std::get cannot hit the wrong alternative: checkedCall returns either a bool or the
    // empty bool.
    return std::get<bool>(checkedCall(method, args, JavaType::Bool));
}

int JavaBridge::callInt(const JavaMethod& method, const JavaArgs& args) {
    return std::get<int>(checkedCall(method, args, JavaType::Int));
}

std::string JavaBridge::callText(const JavaMethod& method, const JavaArgs& args) {
    return std::get<std::string>(checkedCall(method, args, JavaType::Text));
}

// ---- JavaMethodRegistry

bool JavaMethodRegistry::add(const std::string& className, const std::string& methodName,
                             const std::string& signature, Handler handler) {
    if (!parseJavaSignature(signature, nullptr)) {
        eng::log("java method %s.%s not registered: unsupported signature %s", className.c_str(),
                 methodName.c_str(), signature.c_str());
        return false;
    }
    if (!handler) {
        eng::log("java method %s.%s not registered: no handler", className.c_str(), methodName.c_str());
        return false;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    Key key(className, methodName, signature);
    _methods[key] = std::move(handler);
    // Forgetting the earlier miss lets a lookup be logged again if this method is removed later.
    _reportedMissing.erase(key);
    return true;
}

void JavaMethodRegistry::remove(const std::string& className, const std::string& methodName,
                                const std::string& signature) {
    std::lock_guard<std::mutex> lock(_mutex);
    _methods.erase(Key(className, methodName, signature));
}

void JavaMethodRegistry::clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _methods.clear();
    _reportedMissing.clear();
}

bool JavaMethodRegistry::findStaticMethod(const std::string& className, const std::string& methodName,
                                          const std::string& signature, JavaMethod* out) {
    Key key(className, methodName, signature);
    JavaSignature sig;
    // An unparsable signature is treated as a missing method, so it too is logged just once.
    bool parsed = parseJavaSignature(signature, &sig);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (parsed && _methods.count(key)) {
            if (out) *out = JavaMethod{className, methodName, signature, sig};
            return true;
        }
        // insert reports false in second when the key was already there.
        if (!_reportedMissing.insert(key).second) return false;   // said so already
    }
    eng::log("java method %s.%s%s not found", className.c_str(), methodName.c_str(), signature.c_str());
    return false;
}

JavaValue JavaMethodRegistry::invoke(const JavaMethod& method, const JavaArgs& args) {
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _methods.find(Key(method.className, method.methodName, method.signatureText));
        // The handler is copied so that it can run unlocked: it may then add, remove or look up
        // methods here without deadlocking on the non-recursive mutex.
        if (it != _methods.end()) handler = it->second;
    }
    // A JavaMethod can outlive its registration. The no-value result then makes checkedCall give
    // the caller its empty value.
    if (!handler) {
        eng::log("java method %s.%s%s is gone", method.className.c_str(), method.methodName.c_str(),
                 method.signatureText.c_str());
        return std::monostate();
    }
    return handler(args);
}

} // namespace platform
