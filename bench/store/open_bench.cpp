// Opening a data folder against the key derivation alone: opening should cost
// the derivation and little else.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "db_service.h"

namespace {

namespace fs = std::filesystem;

// Each BM_DeriveKeyOnly iteration runs this many PBKDF2-HMAC-SHA512 rounds to produce 64 bytes.
constexpr int kIterations = 256000;

// mkdtemp creates a new folder by rewriting the XXXXXX suffix in the string, and throws if it
// cannot.
fs::path make_temp_dir() {
    std::string templ = (fs::temp_directory_path() / "lockfolio-open-bench-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    return templ;
}

void BM_DeriveKeyOnly(benchmark::State& state) {
    const std::string password = "bench master password";
    const std::array<unsigned char, 16> salt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::array<unsigned char, 64> out{};
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), kIterations, EVP_sha512(), static_cast<int>(out.size()),
                          out.data());
        // This keeps the derived bytes observed, so the derivation cannot be optimised away.
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_DeriveKeyOnly)->Unit(benchmark::kMillisecond);

// A later run's opening: read the configuration, derive, connect, verify.
void BM_OpenExisting(benchmark::State& state) {
    // A single folder serves every iteration. Its first-run opening happens before the timed loop,
    // so each timed opening finds a configuration already there.
    const fs::path dir = make_temp_dir();
    {
        DatabaseService first(dir.string());
        if (!first.open_or_init("bench master password").success) throw std::runtime_error("first run failed");
    }
    for (auto _ : state) {
        // The store is built and destroyed inside each iteration, so both count toward the
        // measured time.
        DatabaseService store(dir.string());
        const OpResult r = store.open_or_init("bench master password");
        if (!r.success) state.SkipWithError(r.message.c_str());
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_OpenExisting)->Unit(benchmark::kMillisecond);

// A first run: new configuration, derivation, schema and the sample accounts.
void BM_OpenFirstRun(benchmark::State& state) {
    for (auto _ : state) {
        // Creating and removing the folder are left out of the timing. The store's destructor, at
        // the closing brace, stays inside it.
        state.PauseTiming();
        const fs::path dir = make_temp_dir();
        state.ResumeTiming();
        {
            DatabaseService store(dir.string());
            const OpResult r = store.open_or_init("bench master password");
            if (!r.success) state.SkipWithError(r.message.c_str());
        }
        state.PauseTiming();
        fs::remove_all(dir);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenFirstRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
