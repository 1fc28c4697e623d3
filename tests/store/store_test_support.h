// Shared test helpers for the store: a temporary data folder per test, direct access to
// the store's internals, and quick ways to open a store.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>

#include "db_service.h"
#include "store_access.h"

// A fresh, empty folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    explicit TempDir(const std::string& name_part = "store") {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("lockfolio-test-" + name_part + "-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The seed of a kill test's random moments: LOCKFOLIO_CRASH_SEED when it is set (to
// replay a failure), else a fresh one. The tests print it.
inline unsigned crash_seed() {
    if (const char* v = std::getenv("LOCKFOLIO_CRASH_SEED"); v && *v)
        return static_cast<unsigned>(std::strtoul(v, nullptr, 10));
    return std::random_device{}();
}

// Runs SQL on the store's own connection (for setting up damaged states).
inline void raw_sql(DatabaseService& s, const std::string& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(StoreTestAccess::db(s), sql.c_str(), nullptr, nullptr, &err);
    const std::string text = err ? err : "";
    sqlite3_free(err);
    ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << text;
}

// A data folder whose store has been opened (quickly) on a first run.
class OpenStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<DatabaseService>(dir.str());
        const OpResult r = StoreTestAccess::open_first_run_quickly(*store, "master");
        ASSERT_TRUE(r.success) << r.message;
    }
    TempDir dir;
    std::unique_ptr<DatabaseService> store;
};
