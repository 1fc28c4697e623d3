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
#include "store_access.h"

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
