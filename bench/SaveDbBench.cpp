// The save database's accessor (Util::getMoney: open, prepare, step, finalize, close within the call)
// against a raw SQLite loop doing the same on the same file. Target: within 1.1 times the raw loop.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <string>

#include "Harness.h"
#include "core/Util.h"

namespace {

int rawMoney(const std::string& path) {
    sqlite3* db = nullptr;
    int money = 0;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT money FROM user_status", -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) money = sqlite3_column_int(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return money;
}

// Both loops in each iteration, interleaved, so the machine's state is shared fairly; the reported time
// is the accessor's, with the raw loop's and the ratio beside it.
void BM_SaveDbAccessorAgainstRawLoop(benchmark::State& state) {
    testing_support::Harness harness;
    Util::create_user_tables();
    Util::initUserStatus(7, "device-1", "阿明");
    Util::setMoney(15000);
    const std::string path = harness.writablePath() + "app.db";
    if (rawMoney(path) != 15000) {
        state.SkipWithError("the save database was not made");
        return;
    }
    using Clock = std::chrono::steady_clock;
    constexpr int kCalls = 50;
    double accessorSeconds = 0, rawSeconds = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(Util::getMoney());
        const auto b = Clock::now();
        for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(rawMoney(path));
        const auto c = Clock::now();
        const double accessor = std::chrono::duration<double>(b - a).count();
        accessorSeconds += accessor;
        rawSeconds += std::chrono::duration<double>(c - b).count();
        state.SetIterationTime(accessor / kCalls);
    }
    const double n = static_cast<double>(state.iterations()) * kCalls;
    state.counters["accessor_us"] = accessorSeconds / n * 1e6;
    state.counters["raw_us"] = rawSeconds / n * 1e6;
    state.counters["ratio_to_raw"] = rawSeconds > 0 ? accessorSeconds / rawSeconds : 0;
    state.counters["target_ratio"] = 1.1;
}

} // namespace

BENCHMARK(BM_SaveDbAccessorAgainstRawLoop)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
