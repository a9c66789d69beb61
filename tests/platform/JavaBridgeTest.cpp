/*
 * Checks the bridge through which the game calls static Java methods by class, name and signature.
 * A lookup fills in a JavaMethod, and a typed call then compares the arguments and the wanted
 * result kind with that method's signature before anything runs. JavaMethodRegistry answers from
 * registered C++ functions, while RecordingJavaBridge accepts names not marked missing, keeps
 * lists of lookups and calls, and answers as scripted. A refused call or an answer of the wrong
 * kind gives the caller the empty result, such as false or an empty text.
 */
#include <gtest/gtest.h>

#include "JavaBridge.h"
#include "Log.h"
#include "Recording.h"

namespace {

using platform::JavaArgs;
using platform::JavaMethod;
using platform::JavaSignature;
using platform::JavaType;
using platform::JavaValue;

const std::string kActivity = "com/example/game/MainActivity";

TEST(JavaSignature, ParsesTheKindsTheGameUses) {
    struct Case {
        const char* text;
        std::vector<JavaType> args;
        JavaType result;
    } cases[] = {
        {"()V", {}, JavaType::Void},
        {"()Z", {}, JavaType::Bool},
        {"()Ljava/lang/String;", {}, JavaType::Text},
        {"(Ljava/lang/String;)Z", {JavaType::Text}, JavaType::Bool},
        {"(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
         {JavaType::Text, JavaType::Text, JavaType::Text}, JavaType::Void},
        {"(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
         {JavaType::Int, JavaType::Text, JavaType::Text, JavaType::Text}, JavaType::Void},
        {"(IZ)I", {JavaType::Int, JavaType::Bool}, JavaType::Int},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, so arguments left from the case before cannot mix into the
        // comparison.
        JavaSignature sig;
        ASSERT_TRUE(platform::parseJavaSignature(c.text, &sig)) << c.text;
        EXPECT_EQ(sig.arguments, c.args) << c.text;
        EXPECT_EQ(sig.result, c.result) << c.text;
    }
}

TEST(JavaSignature, RefusesMalformedAndUnsupportedTexts) {
    // The whole text has to match. Refused here are a missing list or result, void as an argument,
    // an unclosed list, text after the result, a long, a class other than String, a class name
    // without its semicolon, an array, and a leading space.
    const char* bad[] = {"", "V", "()", "(V)V", "(I", "(I)", "()VV", "(J)V", "(Ljava/lang/Object;)V",
                         "(Ljava/lang/String)V", "()[B", " ()V"};
    // The output pointer is null, so refusing a text must not write through it.
    for (const char* text : bad) EXPECT_FALSE(platform::parseJavaSignature(text, nullptr)) << text;
}

TEST(JavaMethodRegistry, EmptyRegistryFailsEveryLookupAndLogsEachMethodOnce) {
    platform::JavaMethodRegistry registry;
    eng::LogCapture logs;
    JavaMethod m;
    // Three failed lookups leave a single line, so a lookup repeated in a loop cannot flood the
    // log. The memory is kept per method: getAppVer still gets a line of its own.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(registry.findStaticMethod(kActivity, "getUUID", "()Ljava/lang/String;", &m));
    EXPECT_FALSE(registry.findStaticMethod(kActivity, "getAppVer", "()Ljava/lang/String;", &m));
    EXPECT_EQ(logs.count("getUUID"), 1u);
    EXPECT_EQ(logs.count("getAppVer"), 1u);
}

TEST(JavaMethodRegistry, FindsAndCallsRegisteredMethodsByClassNameAndSignature) {
    platform::JavaMethodRegistry registry;
    std::vector<JavaArgs> shares;
    // The function reads a[0] as a string without looking first. It may, because the bridge
    // refuses a call whose arguments do not fit the signature before the function is reached.
    ASSERT_TRUE(registry.add(kActivity, "checkIntalledApp_Java", "(Ljava/lang/String;)Z",
                             [](const JavaArgs& a) { return JavaValue(std::get<std::string>(a[0]) == "com.x.y"); }));
    // The arguments are copied into shares, which is held by reference and so has to outlive the
    // calls. An empty JavaValue is the answer of a void method.
    ASSERT_TRUE(registry.add(kActivity, "shareSNS_Java", "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                             [&](const JavaArgs& a) { shares.push_back(a); return JavaValue(); }));
    ASSERT_TRUE(registry.add(kActivity, "getAppVer", "()Ljava/lang/String;",
                             [](const JavaArgs&) { return JavaValue(std::string("1.2.0")); }));

    JavaMethod m;
    ASSERT_TRUE(registry.findStaticMethod(kActivity, "checkIntalledApp_Java", "(Ljava/lang/String;)Z", &m));
    EXPECT_TRUE(registry.callBool(m, {std::string("com.x.y")}));
    EXPECT_FALSE(registry.callBool(m, {std::string("com.other")}));
    EXPECT_TRUE(registry.callBool(m, {"com.x.y"}));   // a text literal is a text, not a bool

    // The same m is filled again by each successful lookup, so the calls after it go to the newly
    // found method.
    ASSERT_TRUE(registry.findStaticMethod(kActivity, "shareSNS_Java",
                                          "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", &m));
    registry.callVoid(m, {2, std::string("text"), std::string("url"), std::string("/tmp/screenshot.png")});
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0], (JavaArgs{2, std::string("text"), std::string("url"), std::string("/tmp/screenshot.png")}));

    ASSERT_TRUE(registry.findStaticMethod(kActivity, "getAppVer", "()Ljava/lang/String;", &m));
    EXPECT_EQ(registry.callText(m), "1.2.0");

    // Same name with another signature, or on another class, is another method.
    eng::LogCapture logs;
    EXPECT_FALSE(registry.findStaticMethod(kActivity, "getAppVer", "()Z", &m));
    EXPECT_FALSE(registry.findStaticMethod("other/Class", "getAppVer", "()Ljava/lang/String;", &m));
    // Removal takes the same class, name and signature as add; the lookup that succeeded above
    // then fails.
    registry.remove(kActivity, "getAppVer", "()Ljava/lang/String;");
    EXPECT_FALSE(registry.findStaticMethod(kActivity, "getAppVer", "()Ljava/lang/String;", &m));
}

TEST(JavaMethodRegistry, RefusesRegistrationsItCouldNotCall) {
    platform::JavaMethodRegistry registry;
    eng::LogCapture logs;
    // The signature is read when the method is added, so an unsupported kind such as J is turned
    // away at once and does not wait for a first call.
    EXPECT_FALSE(registry.add(kActivity, "m", "(J)V", [](const JavaArgs&) { return JavaValue(); }));
    EXPECT_FALSE(registry.add(kActivity, "m", "()V", nullptr));
    JavaMethod m;
    // Neither refused add may leave an entry behind, not even the second one, whose signature is
    // valid and whose function is null.
    EXPECT_FALSE(registry.findStaticMethod(kActivity, "m", "()V", &m));
}

TEST(JavaBridge, CallsThatDoNotFitTheSignatureAreRefusedWithTheEmptyResult) {
    platform::JavaMethodRegistry registry;
    int ran = 0;
    registry.add(kActivity, "createSha256", "(Ljava/lang/String;)Ljava/lang/String;",
                 [&](const JavaArgs&) { ++ran; return JavaValue(std::string("digest")); });
    // The signature promises a bool but the function answers with a text. Registration cannot see
    // that, so it succeeds and the mismatch shows when the method runs.
    registry.add(kActivity, "liar", "()Z", [&](const JavaArgs&) { ++ran; return JavaValue(std::string("yes")); });
    JavaMethod sha, liar;
    ASSERT_TRUE(registry.findStaticMethod(kActivity, "createSha256", "(Ljava/lang/String;)Ljava/lang/String;", &sha));
    ASSERT_TRUE(registry.findStaticMethod(kActivity, "liar", "()Z", &liar));

    eng::LogCapture logs;
    EXPECT_EQ(registry.callText(sha, {}), "");                      // too few
    EXPECT_EQ(registry.callText(sha, {7}), "");                     // int for text
    EXPECT_EQ(registry.callText(sha, {std::string("a"), std::string("b")}), "");   // too many
    EXPECT_FALSE(registry.callBool(sha, {std::string("a")}));       // wrong result kind asked
    // The four calls above are turned down before the function is entered. That includes callBool
    // on a method declared to return a text, where the arguments are right and just the wanted
    // result differs.
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(logs.count("refused"), 4u);
    // This call fits the signature, so the function does run and ran becomes 1; its text is then
    // dropped and false returned.
    EXPECT_FALSE(registry.callBool(liar));                          // the method answered the wrong kind
    EXPECT_EQ(ran, 1);
    // Earlier refusals leave the method usable.
    EXPECT_EQ(registry.callText(sha, {std::string("a")}), "digest");
}

TEST(RecordingJavaBridge, RecordsCallsAndAnswersAsScripted) {
    platform::RecordingJavaBridge java;
    // Results are scripted by method name alone, without class or signature.
    java.setResult("isLoadVideo_Java", true);
    java.setResult("getUUID", std::string("uuid-1"));
    JavaMethod m;
    ASSERT_TRUE(java.findStaticMethod(kActivity, "isLoadVideo_Java", "()Z", &m));
    EXPECT_TRUE(java.callBool(m));
    ASSERT_TRUE(java.findStaticMethod(kActivity, "isAdMovieEnd_Java", "()Z", &m));
    EXPECT_FALSE(java.callBool(m));                                 // unscripted: empty result
    ASSERT_TRUE(java.findStaticMethod(kActivity, "getUUID", "()Ljava/lang/String;", &m));
    EXPECT_EQ(java.callText(m), "uuid-1");
    ASSERT_TRUE(java.findStaticMethod(kActivity, "sendMail_Java",
                                      "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", &m));
    java.callVoid(m, {std::string("a@b"), std::string("subject"), std::string("body")});

    // The unscripted isAdMovieEnd_Java call is recorded as well, which makes sendMail_Java the
    // fourth call, at index 3.
    ASSERT_EQ(java.calls().size(), 4u);
    EXPECT_EQ(java.calls()[0].methodName, "isLoadVideo_Java");
    EXPECT_EQ(java.calls()[0].className, kActivity);
    EXPECT_EQ(java.calls()[3].signature, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    EXPECT_EQ(java.calls()[3].args, (JavaArgs{std::string("a@b"), std::string("subject"), std::string("body")}));
    EXPECT_EQ(java.callsTo("getUUID").size(), 1u);
    EXPECT_EQ(java.lookups().size(), 4u);
}

TEST(RecordingJavaBridge, AMissingMethodFailsItsLookupAndIsNeverCalled) {
    platform::RecordingJavaBridge java;
    java.setMissing("createSha256");
    eng::LogCapture logs;
    JavaMethod m;
    EXPECT_FALSE(java.findStaticMethod(kActivity, "createSha256", "(Ljava/lang/String;)Ljava/lang/String;", &m));
    // A failed lookup is recorded too, as the name, a space and the signature, without the class.
    EXPECT_EQ(java.lookups(), (std::vector<std::string>{"createSha256 (Ljava/lang/String;)Ljava/lang/String;"}));
    EXPECT_TRUE(java.calls().empty());
    // Passing false takes the mark away, and the same lookup then succeeds.
    java.setMissing("createSha256", false);
    EXPECT_TRUE(java.findStaticMethod(kActivity, "createSha256", "(Ljava/lang/String;)Ljava/lang/String;", &m));
}

TEST(RecordingJavaBridge, AScriptedResultOfTheWrongKindGivesTheEmptyResult) {
    platform::RecordingJavaBridge java;
    // setResult is given no signature to compare with, so the wrong kind is found when callText
    // wants a text and meets a bool. The log line names the method.
    java.setResult("getAppVer", true);
    eng::LogCapture logs;
    JavaMethod m;
    ASSERT_TRUE(java.findStaticMethod(kActivity, "getAppVer", "()Ljava/lang/String;", &m));
    EXPECT_EQ(java.callText(m), "");
    EXPECT_TRUE(logs.contains("getAppVer"));
}

} // namespace
