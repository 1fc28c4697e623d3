// Shared helpers of the fuzz targets: access to the store's internals, a scratch
// data folder, and a store opened there with a fixed salt and a low iteration
// count (the seed corpora are encrypted under the key these give).
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>
#include <unistd.h>

#include "db_service.h"

// The store's internals for harnesses (the class's friend; the tests have their own).
struct StoreTestAccess {
    static std::string encrypt(std::string_view key, std::string_view text) {
        return DatabaseService::encrypt_field(key, text);
    }
    static std::string decrypt(std::string_view key, std::string_view blob) {
        return DatabaseService::decrypt_field(key, blob);
    }
    static std::string key(DatabaseService& s) { return std::string(s.field_key->view()); }
    static sqlite3* db(DatabaseService& s) { return s.conn ? s.conn->db : nullptr; }
    // Puts raw account rows back as they were: one transaction, committed.
    static void restore_accounts(DatabaseService& s, const std::vector<AccountRow>& raw) {
        auto& c = s.cursor();
        c.execute("DELETE FROM accounts");
        for (const AccountRow& r : raw) {
            using P = DatabaseService::SqlParam;
            auto opt = [](const std::optional<std::string>& v) { return v ? P(*v) : P(nullptr); };
            c.execute("INSERT INTO accounts VALUES (?, ?, ?, ?, ?, ?)",
                      {r.acc_name, r.login_name, DatabaseService::Blob{r.password}, DatabaseService::Blob{r.comment},
                       opt(r.created_at), opt(r.updated_at)});
        }
        s.connection().commit();
    }
    // Writes the configuration of a first run with a fixed salt and iteration count, then
    // opens the store on it.
    static OpResult open_first_run(DatabaseService& s, const std::string& master, int iterations) {
        nlohmann::ordered_json cfg = nlohmann::ordered_json::object();
        cfg["kdf_salt"] = kSalt;
        cfg["kdf_iter"] = iterations;
        cfg["db_file"] = s.default_db_file;
        s.written_config = std::make_unique<nlohmann::ordered_json>(cfg);
        return s.open_or_init(master);
    }
    static constexpr const char* kSalt = "AAECAwQFBgcICQoLDA0ODw==";
};

namespace fuzz {

constexpr const char* kMaster = "master";
constexpr int kIterations = 1;

// A fresh folder for this process, on a memory file system when there is one; removed
// when the process exits normally.
inline std::filesystem::path scratch_dir(const char* name) {
    static std::vector<std::filesystem::path> made;
    std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    auto dir = base / ("lockfolio-fuzz-" + std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (made.empty())
        std::atexit([] {
            std::error_code ec;
            for (const auto& d : made) std::filesystem::remove_all(d, ec);
        });
    made.push_back(dir);
    return dir;
}

inline void write_file(const std::filesystem::path& p, const uint8_t* data, size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Commits without waiting for the disk: the harness does not test durability.
inline void fast_commits(DatabaseService& s) {
    sqlite3_exec(StoreTestAccess::db(s), "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY;", nullptr, nullptr,
                 nullptr);
}

[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n", what.c_str());
    std::abort();
}

}  // namespace fuzz
