// No clear-text password or comment may be left in a heap block that the store frees
// during an export or an import. This program replaces the global operator new and
// delete: every block carries its requested size, every freed block is wiped (so that
// no bytes of an earlier block turn up in a later one), and while a scan is on, every
// freed block is first searched for the secrets.
#include <string.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#include "store_test_support.h"

namespace {

constexpr std::size_t kHeader = alignof(std::max_align_t);

// The secrets, in static storage so that no heap block of the test itself holds them.
// The short password fits inside a string object; the others need a heap block.
constexpr std::array<const char*, 3> kSecrets = {"Long-Secret-Password-4711!", "Sh0rt#pw",
                                                 "Comment-Secret-Text-0815 about the account"};

std::atomic<bool> g_scanning{false};
std::array<std::atomic<int>, kSecrets.size()> g_hits{};

void* allocate(std::size_t n) {
    void* raw = std::malloc(n + kHeader);
    if (!raw) throw std::bad_alloc();
    *static_cast<std::size_t*>(raw) = n;
    return static_cast<char*>(raw) + kHeader;
}

void release(void* p) noexcept {
    if (!p) return;
    char* raw = static_cast<char*>(p) - kHeader;
    const std::size_t n = *reinterpret_cast<std::size_t*>(raw);
    if (g_scanning.load())
        for (std::size_t i = 0; i < kSecrets.size(); ++i)
            if (::memmem(p, n, kSecrets[i], std::strlen(kSecrets[i]))) ++g_hits[i];
    ::explicit_bzero(p, n);
    std::free(raw);
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

// Runs `f` with the scan on; answers which secrets turned up in freed blocks ("" for none).
std::string secrets_freed_during(const std::function<void()>& f) {
    for (auto& h : g_hits) h = 0;
    g_scanning = true;
    f();
    g_scanning = false;
    std::string found;
    for (std::size_t i = 0; i < kSecrets.size(); ++i)
        if (g_hits[i]) found += std::string(kSecrets[i]) + " in " + std::to_string(g_hits[i].load()) + " block(s); ";
    return found;
}

TEST(FreedMemory, TheScanSeesAFreedBlock) {
    const std::string found = secrets_freed_during([] {
        void* p = ::operator new(64);
        volatile char* v = static_cast<char*>(p);
        for (std::size_t i = 0; kSecrets[1][i]; ++i) v[i] = kSecrets[1][i];
        ::operator delete(p);
    });
    EXPECT_EQ(found, std::string(kSecrets[1]) + " in 1 block(s); ");
}

TEST(FreedMemory, ExportAndImportLeaveNoClearTextInFreedBlocks) {
    TempDir dir;
    DatabaseService store(dir.str());
    ASSERT_TRUE(StoreTestAccess::open_first_run_quickly(store, "master").success);
    ASSERT_TRUE(store.add_account("Long", "someone", kSecrets[0], kSecrets[2]).success);
    ASSERT_TRUE(store.add_account("Short", "me", kSecrets[1], "").success);
    // Long time texts (as an import may store) make the file larger than any guess of
    // its size and larger than one read.
    raw_sql(store, "UPDATE accounts SET created_at = hex(randomblob(20000)), updated_at = hex(randomblob(20000)) "
                   "WHERE acc_name = 'Short'");
    StoreTestAccess::commit(store);

    for (const bool enc : {false, true}) {
        SCOPED_TRACE(enc ? "encrypted" : "plain");
        OpResult exported{}, imported{};
        EXPECT_EQ(secrets_freed_during([&] { exported = store.export_csv(enc); }), "");
        EXPECT_TRUE(exported.success) << exported.message;
        EXPECT_EQ(secrets_freed_during([&] { imported = store.import_csv(enc); }), "");
        EXPECT_TRUE(imported.success) << imported.message;
    }
    const std::vector<AccountRow> rows = store.get_accounts();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3].password, kSecrets[0]);
    EXPECT_EQ(rows[3].comment, kSecrets[2]);
    EXPECT_EQ(rows[4].password, kSecrets[1]);
}

}  // namespace
