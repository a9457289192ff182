// Speed goal: a wrong password at the login, checked against 20 users' hashes, is answered in
// well under half a second. Floor, beside it: one check of one such hash with the library.
//
//   bench_login [--tiny] [benchmark options]
#include "DM0.h"
#include "RatioReporter.h"
#include "TinyRun.h"

#include <benchmark/benchmark.h>

#include <sodium.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Two in a tiny run.
int g_users = 20;

QStringList CurrentHashes()
{
    QStringList hashes;
    for (int i = 0; i < g_users; ++i)
        hashes.append(HashPasswort(QStringLiteral("Kennwort%1").arg(i)));
    return hashes;
}

void BM_WrongPasswordTwentyUsers(benchmark::State &state)
{
    const QStringList hashes = CurrentHashes();
    for (auto _ : state)
        benchmark::DoNotOptimize(MatchingPasswort(hashes, QStringLiteral("falsch")));
}
BENCHMARK(BM_WrongPasswordTwentyUsers)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_RightPasswordOfTheLastUser(benchmark::State &state)
{
    const QStringList hashes = CurrentHashes();
    for (auto _ : state)
        benchmark::DoNotOptimize(MatchingPasswort(hashes, QStringLiteral("Kennwort%1").arg(g_users - 1)));
}
BENCHMARK(BM_RightPasswordOfTheLastUser)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_FloorOneHashCheck(benchmark::State &state)
{
    const QByteArray hash = CurrentHashes().first().toLatin1();
    for (auto _ : state)
        benchmark::DoNotOptimize(crypto_pwhash_str_verify(hash.constData(), "falsch", 6));
}
BENCHMARK(BM_FloorOneHashCheck)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// For comparison: one check of a hash made with the heavier parameters of earlier versions.
void BM_OneCheckOfAnEarlierHash(benchmark::State &state)
{
    if (sodium_init() < 0)
        state.SkipWithError("libsodium");
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, "x", 1, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        state.SkipWithError("crypto_pwhash_str");
    const QStringList hashes{QString::fromLatin1(hash)};
    for (auto _ : state)
        benchmark::DoNotOptimize(MatchingPasswort(hashes, QStringLiteral("falsch")));
}
BENCHMARK(BM_OneCheckOfAnEarlierHash)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (TinyRun(argc, argv))
        g_users = 2;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double wrong = reporter.times["BM_WrongPasswordTwentyUsers/iterations:5/real_time"];
    const double floor = reporter.times["BM_FloorOneHashCheck/iterations:5/real_time"];
    if (wrong > 0 && floor > 0)
        std::printf("ratio to floor: %.2f\n", wrong / floor);
    return 0;
}
