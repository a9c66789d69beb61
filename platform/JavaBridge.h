#pragma once
// Static calls into the host's Java-like side. A method is looked up by class name ("a/b/Activity"),
// method name and signature text ("(ILjava/lang/String;)V"); the lookup can fail, and then the
// caller must not call. Arguments and results are ints, bools and texts as the signature says:
//   I = int, Z = bool, Ljava/lang/String; = text as arguments; V, I, Z or Ljava/lang/String; as result.
// A call whose arguments do not fit the signature, or that asks for another kind of result than the
// signature's, is refused with a log line and gives the empty result (nothing, false, 0 or "").
//
// All calls run on the main thread.
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace platform {

// One argument or result. std::monostate is "no value" (a void result).
using JavaValue = std::variant<std::monostate, bool, int, std::string>;
using JavaArgs = std::vector<JavaValue>;

enum class JavaType { Void, Bool, Int, Text };

struct JavaSignature {
    std::vector<JavaType> arguments;
    JavaType result = JavaType::Void;
};

// Parses a signature text; false for an unsupported or malformed one.
bool parseJavaSignature(const std::string& text, JavaSignature* out);
JavaType javaTypeOf(const JavaValue& value);
const char* javaTypeName(JavaType type);

// What a successful lookup hands back; pass it to the call.
struct JavaMethod {
    std::string className;
    std::string methodName;
    std::string signatureText;
    JavaSignature signature;
};

class JavaBridge {
public:
    virtual ~JavaBridge() = default;

    // false when there is no such static method (implementations log why).
    virtual bool findStaticMethod(const std::string& className, const std::string& methodName,
                                  const std::string& signature, JavaMethod* out) = 0;

    void callVoid(const JavaMethod& method, const JavaArgs& args = {});
    bool callBool(const JavaMethod& method, const JavaArgs& args = {});
    int callInt(const JavaMethod& method, const JavaArgs& args = {});
    std::string callText(const JavaMethod& method, const JavaArgs& args = {});

protected:
    // Runs a method found by findStaticMethod with arguments already checked against its signature.
    // The result is converted to the signature's result type by the caller (a wrong kind gives the
    // empty result, logged).
    virtual JavaValue invoke(const JavaMethod& method, const JavaArgs& args) = 0;

private:
    JavaValue checkedCall(const JavaMethod& method, const JavaArgs& args, JavaType wanted);
};

// A bridge made of registered methods: the host registers what it offers, everything else is
// missing. A failed lookup is logged once per (class, method, signature). An empty registry is the
// safe default that answers no lookup.
class JavaMethodRegistry : public JavaBridge {
public:
    using Handler = std::function<JavaValue(const JavaArgs& args)>;

    // false (logged) when the signature cannot be parsed; replaces an earlier registration.
    bool add(const std::string& className, const std::string& methodName, const std::string& signature,
             Handler handler);
    void remove(const std::string& className, const std::string& methodName, const std::string& signature);
    void clear();

    bool findStaticMethod(const std::string& className, const std::string& methodName,
                          const std::string& signature, JavaMethod* out) override;

protected:
    JavaValue invoke(const JavaMethod& method, const JavaArgs& args) override;

private:
    using Key = std::tuple<std::string, std::string, std::string>;
    std::mutex _mutex;
    std::map<Key, Handler> _methods;
    std::set<Key> _reportedMissing;
};

} // namespace platform
