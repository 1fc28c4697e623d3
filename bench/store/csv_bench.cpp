// Export and import of 10,000 accounts, in encrypted and in plain mode.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "db_service.h"

namespace {

namespace fs = std::filesystem;

// Both the seed file's row count and the items-per-second figure come from this value, so the
// reported rate is accounts per second.
constexpr int kAccounts = 10000;

// One data folder with a store of kAccounts accounts, shared by every benchmark.
struct Fixture {
    fs::path dir;
    std::unique_ptr<DatabaseService> store;
    std::string plain_file, enc_file, out_file;

    // Built once and shared. It opens a new store, writes the plain file, imports it, then exports
    // it encrypted. The encrypted file exists only after the import, and it is made by this same
    // store, so BM_Import reads it back under the same key.
    Fixture() {
        std::string templ = (fs::temp_directory_path() / "lockfolio-csv-bench-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in the buffer in place, so the folder's real name
        // is known only after this call.
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        dir = templ;
        store = std::make_unique<DatabaseService>(dir.string());
        check(store->open_or_init("bench master password"));

        plain_file = (dir / "plain.csv").string();
        enc_file = (dir / "encrypted.csv").string();
        out_file = (dir / "out.csv").string();
        std::ofstream out(plain_file, std::ios::binary);
        // Lines end in CRLF. Each comment holds a comma and a newline inside quotes, so every
        // record goes through the reader's quoted-field path.
        out << "acc_name,login_name,password,comment,created_at,updated_at\r\n";
        for (int i = 0; i < kAccounts; ++i)
            out << "Account " << i << ",user" << i << "@example.com,Pw-" << i << "-x7Q!kz93Lm,"
                << "\"Comment for account " << i << ", with a comma and a second line\nof about a hundred "
                << "characters.\",2026-01-02 03:04:05,\r\n";
        out.close();

        set("IMPORT_FILE", plain_file);
        // import_csv reads the file named by IMPORT_FILE, so the setting must come before the
        // call.
        check(store->import_csv(false));
        set("EXPORT_FILE", enc_file);
        // Pointing EXPORT_FILE at out_file afterwards means BM_Export never overwrites enc_file,
        // which BM_Import reads.
        check(store->export_csv(true));
        set("EXPORT_FILE", out_file);
    }
    // The store is released before its folder is removed. The error_code overload keeps a failed
    // removal from throwing out of the destructor.
    ~Fixture() {
        store.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void set(const std::string& name, const std::string& value) {
        check(store->update_sys_config(name, std::nullopt, value));
    }
    static void check(const OpResult& r) {
        if (!r.success) throw std::runtime_error(r.message);
    }
};

// This function-local static is built on the first call and destroyed at program exit.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Export(benchmark::State& state) {
    auto& f = fixture();
    const bool enc = state.range(0) != 0;
    for (auto _ : state) {
        const OpResult r = f.store->export_csv(enc);
        if (!r.success) state.SkipWithError(r.message.c_str());
    }
    state.SetItemsProcessed(state.iterations() * kAccounts);
    state.SetLabel(enc ? "encrypted" : "plain");
}

void BM_Import(benchmark::State& state) {
    auto& f = fixture();
    const bool enc = state.range(0) != 0;
    // Every iteration imports all kAccounts records again into the same store, from the file that
    // matches the mode.
    f.set("IMPORT_FILE", enc ? f.enc_file : f.plain_file);
    for (auto _ : state) {
        const OpResult r = f.store->import_csv(enc);
        if (!r.success) state.SkipWithError(r.message.c_str());
    }
    state.SetItemsProcessed(state.iterations() * kAccounts);
    state.SetLabel(enc ? "encrypted" : "plain");
}

}  // namespace

BENCHMARK(BM_Export)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
