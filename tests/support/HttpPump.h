#pragma once
// Runs the main thread's pending work (eng::mainthread::runPending) until the HTTP client has delivered
// every reply sent so far, including replies to requests sent by the handlers themselves.
// Gives up after the time-out (wall clock) and returns false then.
namespace testing_support {

bool pumpHttp(double timeoutSeconds = 10.0);

} // namespace testing_support
