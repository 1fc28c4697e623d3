// Moving the database to a path that reaches the very same directory entry by another
// way (a bind mount here; a name differing only in letter case on a file system that
// ignores case behaves alike) must never cost the database.
#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "store_test_support.h"

namespace {

namespace fs = std::filesystem;

bool write_proc(const char* path, const std::string& text) {
    FILE* f = std::fopen(path, "w");
    if (!f) return false;
    const bool ok = std::fputs(text.c_str(), f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// In a private user and mount namespace of its own, makes `b` show the folder `a`.
bool bind_in_own_namespace(const fs::path& a, const fs::path& b) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (!write_proc("/proc/self/setgroups", "deny") ||
        !write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    return ::mount(a.c_str(), b.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

// With a second name of the file elsewhere (a leftover hard link, or one the user made)
// the file has two links, like a leftover of a cut-short move: the entry reached through
// the bind mount is still the database's own and must stay.
TEST(MoveToTheSameEntry, ReachedThroughABindMountKeepsTheDatabase) {
    for (const bool second_name : {false, true}) {
        SCOPED_TRACE(second_name ? "with a second name elsewhere" : "one name");
        TempDir dir;
        const fs::path data = dir.path() / "data", a = dir.path() / "a", b = dir.path() / "b";
        fs::create_directories(data);
        fs::create_directories(a);
        fs::create_directories(b);
        const std::string in_a = (a / "Lockfolio.db").string(), in_b = (b / "Lockfolio.db").string();
        {
            DatabaseService s(data.string());
            ASSERT_TRUE(StoreTestAccess::open_first_run_quickly(s, "master").success);
            ASSERT_TRUE(s.add_account("kept", "me", "pw").success);
            ASSERT_TRUE(s.update_sys_config("DB_FILE", s.get_db_file(), in_a).success);
        }
        if (second_name) fs::create_hard_link(in_a, dir.path() / "second name.db");

        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (!bind_in_own_namespace(a, b)) ::_exit(77);
            int code = 0;
            try {
                DatabaseService s(data.string());
                if (!s.open_or_init("master").success) ::_exit(3);
                const OpResult r = s.update_sys_config("DB_FILE", in_a, in_b);
                // Nothing moves; a success must leave the vault under the new name.
                if (r.success && s.get_accounts().size() != 4u) code = 5;
            } catch (...) {
                code = 4;
            }
            ::_exit(code);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no user and mount namespace for a bind mount here";
        EXPECT_EQ(WEXITSTATUS(status), 0);

        // Outside the namespace: the configuration names a database that holds the vault.
        EXPECT_TRUE(fs::exists(in_a));
        DatabaseService again(data.string());
        const OpResult r = again.open_or_init("master");
        ASSERT_TRUE(r.success) << r.message << " (database named: " << again.get_db_file() << ")";
        EXPECT_EQ(again.get_accounts().size(), 4u);
    }
}

}  // namespace

#endif  // __linux__: user and mount namespaces
