/*
 * Exercises the engine's base services: reference counting with autorelease pools, log capture,
 * the replaceable clock and time zone, and the queue of callbacks posted to the main thread. The
 * reference tests judge lifetimes by one global count of live objects, which has to be back at
 * zero when each test ends. Pools and log captures nest, the innermost pool being the current one.
 * The clock, the zone and the callback queue are shared by the whole process, so their fixtures
 * restore or empty them around each test.
 */
#include "Clock.h"
#include "Log.h"
#include "MainThread.h"
#include "Ref.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <new>
#include <thread>
#include <vector>

namespace {

// ---- Ref, AutoreleasePool, createWith ----

int g_alive = 0;

// Counts its live instances in g_alive, so a test can tell whether an object was deleted without
// touching it.
class Probe : public eng::Ref {
public:
    // The nothrow form gives null instead of throwing when memory runs out. createWith takes the
    // new object, the init method to call and that method's arguments.
    static Probe* create(bool ok) { return eng::createWith(new (std::nothrow) Probe(), &Probe::init, ok); }
    static Probe* createNamed(int a, int b) { return eng::createWith(new (std::nothrow) Probe(), &Probe::initSum, a, b); }
    Probe() { ++g_alive; }
    // Written out because a generated copy constructor would skip the increment while the
    // destructor still decrements, leaving g_alive too low.
    Probe(const Probe& other) : eng::Ref(other), sum(other.sum) { ++g_alive; }
    Probe& operator=(const Probe&) = default;
    ~Probe() override { --g_alive; }
    bool init(bool ok) { return ok; }
    bool initSum(int a, int b) { sum = a + b; return true; }
    int sum = 0;
    Probe* child = nullptr;   // autoreleased when this one dies
};

// Its destructor puts a new Probe into the current pool while that pool is being drained, so
// g_alive goes from 1 to 0, back to 1 and then to 0.
class Parent : public eng::Ref {
public:
    Parent() { ++g_alive; }
    ~Parent() override {
        --g_alive;
        (new Probe())->autorelease();   // a destructor that autoreleases more work
    }
};

class RefTest : public ::testing::Test {
protected:
    void SetUp() override { g_alive = 0; }
    // Runs after the test body's own pools and stack objects are gone, so these need no explicit
    // cleanup. Objects left in the bottom pool would still be counted.
    void TearDown() override { EXPECT_EQ(g_alive, 0) << "leaked or over-released objects"; }
};

TEST_F(RefTest, RetainReleaseCounts) {
    Probe* p = new Probe();
    EXPECT_EQ(p->getReferenceCount(), 1u);
    p->retain();
    EXPECT_EQ(p->getReferenceCount(), 2u);
    p->release();
    EXPECT_EQ(g_alive, 1);
    p->release();
    EXPECT_EQ(g_alive, 0);
}

TEST_F(RefTest, CreateWithAutoreleasesOnSuccessAndDeletesOnFailure) {
    eng::AutoreleasePool pool;
    Probe* ok = Probe::create(true);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(pool.contains(ok));
    // The pool takes over the reference that came with new; autorelease adds none of its own.
    EXPECT_EQ(ok->getReferenceCount(), 1u);
    EXPECT_EQ(Probe::create(false), nullptr);
    EXPECT_EQ(g_alive, 1) << "a failed init deletes the object";
    Probe* sum = Probe::createNamed(2, 3);
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->sum, 5);
    sum->retain();          // kept beyond the frame
    // The drain drops one reference from each object: the first had 1 and dies, the retained one
    // goes from 2 to 1 and is left to the test to release.
    pool.drain();
    EXPECT_EQ(g_alive, 1);
    EXPECT_EQ(sum->getReferenceCount(), 1u);
    sum->release();
}

TEST_F(RefTest, PoolsNestAndDrainOnDestruction) {
    eng::AutoreleasePool outer;
    Probe* a = new Probe();
    a->autorelease();
    {
        eng::AutoreleasePool inner;
        EXPECT_EQ(&eng::AutoreleasePool::current(), &inner);
        Probe* b = new Probe();
        b->autorelease();
        EXPECT_TRUE(inner.contains(b));
        EXPECT_FALSE(outer.contains(b));
        EXPECT_EQ(g_alive, 2);
    }
    // Leaving the block destroyed the inner pool and with it b; a waits in the outer pool, which
    // is current again and is the one drained below.
    EXPECT_EQ(g_alive, 1);
    EXPECT_EQ(&eng::AutoreleasePool::current(), &outer);
    eng::AutoreleasePool::drainCurrent();
    EXPECT_EQ(g_alive, 0);
    (void)a;
}

TEST_F(RefTest, DrainHandlesObjectsAutoreleasedByDestructors) {
    eng::AutoreleasePool pool;
    (new Parent())->autorelease();
    pool.drain();
    EXPECT_EQ(g_alive, 0);
    EXPECT_EQ(pool.size(), 0u);
}

// The pool must keep an entry for each autorelease call. The count here is 2, so a pool that
// stored the object once would leave it alive.
TEST_F(RefTest, TwoAutoreleasesReleaseTwice) {
    eng::AutoreleasePool pool;
    Probe* p = new Probe();
    p->retain();
    p->autorelease();
    p->autorelease();
    pool.drain();
    EXPECT_EQ(g_alive, 0);
}

TEST_F(RefTest, ACopyStartsWithItsOwnReference) {
    Probe* original = new Probe();
    original->retain();
    original->retain();
    Probe* copy = new Probe(*original);
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    copy->release();
    EXPECT_EQ(g_alive, 1);
    // Lives on the stack and is never released. It counts in g_alive until the body ends, just
    // before TearDown checks.
    Probe assigned;
    *original = assigned;
    EXPECT_EQ(original->getReferenceCount(), 3u) << "assignment leaves the count alone";
    original->release();
    original->release();
    // Third release for the three references held: one from new and two from retain.
    original->release();
}

TEST_F(RefTest, SafeReleaseClearsThePointer) {
    Probe* p = new Probe();
    eng::safeRelease(p);
    EXPECT_EQ(p, nullptr);
    eng::safeRelease(p);   // null is fine
}

// No pool is made here, so the object goes to the one that exists at the bottom of the stack. It
// has to be drained by hand, as no scope ends it.
TEST_F(RefTest, BottomPoolExistsWithoutSetup) {
    Probe* p = new Probe();
    p->autorelease();
    eng::AutoreleasePool::drainCurrent();
    EXPECT_EQ(g_alive, 0);
}

// ---- Log ----

TEST(Log, CaptureSeesFormattedLinesAndNests) {
    eng::LogCapture outer;
    eng::log("value %d of %s", 3, "データ");
    {
        eng::LogCapture inner;
        eng::log("inner only %s", "x");
        EXPECT_EQ(inner.lines(), std::vector<std::string>{"inner only x"});
        EXPECT_FALSE(inner.contains("value 3"));
    }
    EXPECT_TRUE(outer.contains("value 3 of データ"));
    EXPECT_TRUE(outer.contains("inner only x"));
    // Each of the two lines has a single "o", in "of" and in "only". The outer capture also
    // receives what was logged while the inner one was active.
    EXPECT_EQ(outer.count("o"), 2u);
    outer.clear();
    EXPECT_TRUE(outer.lines().empty());
    eng::log("%s", "");
    // An empty message is still recorded as a line.
    EXPECT_EQ(outer.lines(), std::vector<std::string>{""});
}

TEST(Log, LongLinesAreKeptWhole) {
    eng::LogCapture logs;
    std::string longText(10000, 'z');
    eng::log("[%s]", longText.c_str());
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_EQ(logs.lines()[0], "[" + longText + "]");
}

TEST(Log, ThreadsCanLogWhileCaptured) {
    eng::LogCapture logs;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] { for (int i = 0; i < 100; ++i) eng::log("thread %d line %d", t, i); });
    }
    // All threads must finish before the count: 4 threads of 100 lines give 400, with none lost or
    // merged.
    for (auto& th : threads) th.join();
    EXPECT_EQ(logs.count("thread"), 400u);
}

// ---- Clock ----

class ClockTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so a manual clock on that test's stack is never
    // left installed. Null selects the system clock, the empty name the starting zone.
    void TearDown() override {
        eng::clock::setWallClock(nullptr);
        eng::clock::setTimeZone("");
    }
};

TEST_F(ClockTest, ManualClockDrivesTheSeam) {
    eng::ManualClock manual(1000);
    eng::clock::setWallClock(&manual);
    EXPECT_EQ(eng::clock::unixSeconds(), 1000);
    EXPECT_EQ(eng::clock::now(), static_cast<time_t>(1000));
    // 1000 s plus 1.5 s is 1001500000 microseconds; whole seconds drop the half and read 1001.
    manual.advanceSeconds(1.5);
    EXPECT_EQ(eng::clock::unixMicros(), 1001500000);
    EXPECT_EQ(eng::clock::unixSeconds(), 1001);
    // Plain integer division would turn -1 microsecond into second 0. Rounding down gives -1,
    // keeps exactly -1000000 at -1, and takes -1000001 to -2.
    manual.setMicros(-1);
    EXPECT_EQ(eng::clock::unixSeconds(), -1) << "seconds round down before the epoch";
    manual.setMicros(-1000000);
    EXPECT_EQ(eng::clock::unixSeconds(), -1);
    manual.setMicros(-1000001);
    EXPECT_EQ(eng::clock::unixSeconds(), -2);
    eng::clock::setWallClock(nullptr);
    EXPECT_GT(eng::clock::unixSeconds(), 1600000000) << "the system clock is back";
}

TEST_F(ClockTest, TimeZoneChangesLocalTime) {
    const time_t t = 1798761600;   // 2027-01-01 00:00:00 UTC
    struct tm tm {};
    eng::clock::setTimeZone("UTC");
    ASSERT_TRUE(eng::clock::localTime(t, &tm));
    EXPECT_EQ(tm.tm_hour, 0);
    // In this notation the sign is reversed: "JST-9" is nine hours ahead of UTC, so midnight reads
    // 9:00. "EST5" is five hours behind, so it reads 19:00 on the 31st.
    eng::clock::setTimeZone("JST-9");
    ASSERT_TRUE(eng::clock::localTime(t, &tm));
    EXPECT_EQ(tm.tm_hour, 9);
    EXPECT_EQ(tm.tm_year, 127);
    EXPECT_EQ(eng::clock::makeLocalTime(&tm), t);
    eng::clock::setTimeZone("EST5");
    ASSERT_TRUE(eng::clock::localTime(t, &tm));
    EXPECT_EQ(tm.tm_hour, 19);
    EXPECT_EQ(tm.tm_mday, 31);
    ASSERT_TRUE(eng::clock::utcTime(t, &tm));
    EXPECT_EQ(tm.tm_hour, 0) << "UTC ignores the zone";

    struct tm local {};
    // Years count from 1900 and months from 0, so this is 27 December 2026, 23:59:59. A tm_isdst
    // of -1 leaves the library to work out daylight saving. In JST the moment is 14:59:59 UTC,
    // which is the number expected below.
    local.tm_year = 126; local.tm_mon = 11; local.tm_mday = 27; local.tm_hour = 23;
    local.tm_min = 59; local.tm_sec = 59; local.tm_isdst = -1;
    eng::clock::setTimeZone("JST-9");
    EXPECT_EQ(eng::clock::makeLocalTime(&local), static_cast<time_t>(1798383599));
}

TEST_F(ClockTest, EmptyZoneRestoresTheStartingZone) {
    const time_t t = 1798761600;
    struct tm before {}, after {};
    eng::clock::setTimeZone("");
    ASSERT_TRUE(eng::clock::localTime(t, &before));
    // A zone 14 hours ahead makes a failed restore visible: on a machine set to UTC the hour would
    // read 14 instead of 0.
    eng::clock::setTimeZone("XYZ-14");
    eng::clock::setTimeZone("");
    ASSERT_TRUE(eng::clock::localTime(t, &after));
    EXPECT_EQ(before.tm_hour, after.tm_hour);
    EXPECT_EQ(before.tm_gmtoff, after.tm_gmtoff);
}

TEST_F(ClockTest, AFileClockReadsTheTimeAnotherProcessWritesAndTheSystemsOtherwise) {
    testing_support::TempDir dir;
    const std::string path = dir.file("clock");
    eng::FileClock shared(path);
    eng::clock::setWallClock(&shared);
    // Taken before the clock is read, so a reading from the system clock can't be smaller.
    const int64_t system = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_GE(eng::clock::unixMicros(), system);   // no file yet
    ASSERT_TRUE(eng::writeClockFile(path, 1798761600123456));
    EXPECT_EQ(eng::clock::unixMicros(), 1798761600123456);
    // A negative time is refused, and so is a path whose folder doesn't exist.
    EXPECT_FALSE(eng::writeClockFile(path, -5));
    EXPECT_FALSE(eng::writeClockFile(dir.file("none/clock"), 5));
    // Anything but digits and a line end is no time: the system clock answers.
    for (const char* text : {"", "\n", "1798761600123456", "17987616x0\n", "-5\n", "123456789012345678901\n"}) {
        SCOPED_TRACE(text);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
        EXPECT_GE(eng::clock::unixMicros(), system);
        // The upper bound is needed as well: a 2027 time wrongly taken from the file could pass
        // the check above.
        EXPECT_LT(eng::clock::unixMicros(), system + int64_t(3600) * 1000000);
    }
}

// ---- MainThread ----

class MainThreadTest : public ::testing::Test {
protected:
    // Runs whatever earlier tests left in the queue, so that the counts below start from zero.
    void SetUp() override { eng::mainthread::runPending(); }
};

TEST_F(MainThreadTest, RunsInOrderOncePerCall) {
    std::vector<int> seen;
    eng::mainthread::post([&] { seen.push_back(1); });
    eng::mainthread::post([&] {
        seen.push_back(2);
        eng::mainthread::post([&] { seen.push_back(3); });   // posted while running: next frame
    });
    EXPECT_EQ(eng::mainthread::pendingCount(), 2u);
    // Takes only the two callbacks queued at the start; the one posted meanwhile waits for the
    // next call, so a callback that posts itself again can't keep one call running forever.
    EXPECT_EQ(eng::mainthread::runPending(), 2u);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(eng::mainthread::pendingCount(), 1u);
    EXPECT_EQ(eng::mainthread::runPending(), 1u);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(eng::mainthread::runPending(), 0u);
}

TEST_F(MainThreadTest, PostsFromOtherThreadsRunOnTheCaller) {
    std::atomic<int> ran{0};
    std::thread::id mainId = std::this_thread::get_id();
    // A plain bool is enough, as it is touched only inside the callbacks, which should all run on
    // the thread that calls runPending.
    bool allOnMain = true;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                eng::mainthread::post([&] {
                    allOnMain = allOnMain && std::this_thread::get_id() == mainId;
                    ++ran;
                });
            }
        });
    }
    // Joining first makes sure all 4 times 50 posts are queued, so that one call can run the full
    // 200.
    for (auto& th : threads) th.join();
    EXPECT_EQ(eng::mainthread::runPending(), 200u);
    EXPECT_EQ(ran.load(), 200);
    EXPECT_TRUE(allOnMain);
}

} // namespace
