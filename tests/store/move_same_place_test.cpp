// Moving the database to a path that reaches the very same directory entry by another
// way (a bind mount, a second view of the folder with a device number of its own; a
// name differing only in letter case on a file system that ignores case behaves alike)
// must never cost the database, and an export must never write over it that way.
#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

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

// Enters a mount namespace of its own (with a user namespace of its own where not root)
// whose mounts stay private to it: nothing mounted there is ever seen outside.
bool enter_own_mount_namespace() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) return false;
    } else if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !write_proc("/proc/self/setgroups", "deny") ||
               !write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
               !write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

dev_t device_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_dev : 0;
}

// A second view of a folder: the same files under another path with another device
// number, as a FUSE mirror, an overlay or a network share of a local folder shows them.
enum class View { Overlay, Bindfs };

// Shows `folder` a second time at `view` in the current mount namespace; `scratch` is an
// empty folder for the mount's own use. A FUSE server started for it is left in *server.
bool mount_second_view(View kind, const fs::path& folder, const fs::path& view, const fs::path& scratch,
                       pid_t* server) {
    if (kind == View::Overlay) {
        // The folder is the overlay's writable layer: what is written through the view
        // lands in the folder itself.
        fs::create_directories(scratch / "empty");
        fs::create_directories(scratch / "work");
        const std::string options = "lowerdir=" + (scratch / "empty").string() + ",upperdir=" + folder.string() +
                                    ",workdir=" + (scratch / "work").string();
        return ::mount("overlay", view.c_str(), "overlay", 0, options.c_str()) == 0;
    }
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execlp("bindfs", "bindfs", "-f", folder.c_str(), view.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    *server = pid;
    for (int i = 0; i < 500; ++i) {
        if (device_of(view) != device_of(folder)) return true;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            *server = -1;
            return false;  // no bindfs, or no FUSE here
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Runs `body` in a child process with its own mount namespace in which `folder` is also
// shown at `view`; the child's namespace, and with it the mount, ends with the child.
// Answers the child's exit status (77: no such view can be made here) and what `body`
// answered (the failures it found).
std::pair<int, std::string> with_second_view(View kind, const fs::path& folder, const fs::path& view,
                                             const fs::path& scratch,
                                             const std::function<void(std::string& failures)>& body) {
    int out[2];
    if (::pipe(out) != 0) return {-1, "no pipe"};
    const pid_t pid = ::fork();
    if (pid < 0) return {-1, "no fork"};
    if (pid == 0) {
        ::close(out[0]);
        pid_t server = -1;
        if (!enter_own_mount_namespace() || !mount_second_view(kind, folder, view, scratch, &server)) {
            if (server > 0) {
                ::kill(server, SIGKILL);
                ::waitpid(server, nullptr, 0);
            }
            ::_exit(77);
        }
        std::string failures;
        try {
            body(failures);
        } catch (const std::exception& e) {
            failures += std::string("error: ") + e.what();
        }
        (void)!::write(out[1], failures.data(), failures.size());
        ::umount2(view.c_str(), MNT_DETACH);
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
        ::_exit(failures.empty() ? 0 : 1);
    }
    ::close(out[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return {-1, text + " (the child did not exit)"};
    return {WEXITSTATUS(status), text};
}

// The data folder seen a second way: a move to the database's own path there, or an
// export to one of the store's own files there, reaches the vault itself. The move is
// refused as for any existing file and removes nothing; the export is refused. A whole
// copy in another folder reached through the same view is still a leftover of a move.
TEST(SecondViewOfTheDataFolder, NeitherAMoveNorAnExportTakesTheVault) {
    int shown = 0;
    for (const View kind : {View::Bindfs, View::Overlay}) {
        const char* name = kind == View::Overlay ? "overlay" : "bindfs";
        SCOPED_TRACE(name);
        TempDir dir;
        const fs::path data = dir.path() / "data", view = dir.path() / "view", scratch = dir.path() / "scratch";
        fs::create_directories(data / "other");
        fs::create_directories(view);
        fs::create_directories(scratch);
        const std::string db = (data / "Lockfolio.db").string(), conf = (data / "Lockfolio.conf").string();
        {
            DatabaseService s(data.string());
            ASSERT_TRUE(StoreTestAccess::open_first_run_quickly(s, "master").success);
            ASSERT_TRUE(s.add_account("kept", "me", "pw").success);
        }

        const auto [code, failures] = with_second_view(kind, data, view, scratch, [&](std::string& found) {
            const auto check = [&found](bool ok, const std::string& what) {
                if (!ok) found += what + "\n";
            };
            DatabaseService s(data.string());
            if (!s.open_or_init("master").success) return check(false, "the vault does not open");
            for (const char* own : {"Lockfolio.db", "Lockfolio.conf", "Lockfolio.db-journal", "Lockfolio.db-wal"}) {
                const std::string target = (view / own).string();
                check(s.update_sys_config("EXPORT_FILE", std::nullopt, target).success, "setting " + target);
                const std::string db_bytes = read_text(db), conf_bytes = read_text(conf);
                const OpResult r = s.export_csv(false);
                check(!r.success && r.message.rfind("Export failed: the export file is the store's own ", 0) == 0,
                      "export to " + target + ": " + r.message);
                check(read_text(db) == db_bytes && read_text(conf) == conf_bytes, "export to " + target + " wrote over the vault");
                check(!fs::exists(view / own) || own == std::string("Lockfolio.db") ||
                          own == std::string("Lockfolio.conf"),
                      "export to " + target + " created it");
            }

            const std::string same = (view / "Lockfolio.db").string();
            const OpResult moved = s.update_sys_config("DB_FILE", db, same);
            check(!moved.success && moved.message == "Error: A file already exists at '" + same + "'",
                  "move to " + same + ": " + moved.message);
            check(fs::exists(db), "the database is gone");
            check(s.get_db_file() == db, "the store names " + s.get_db_file());
            check(s.get_accounts().size() == 4u, "the accounts are gone");

            // A whole copy in another folder: a leftover that goes, also through the view.
            fs::copy_file(db, data / "other" / "Lockfolio.db");
            const std::string copy = (view / "other" / "Lockfolio.db").string();
            const OpResult over_copy = s.update_sys_config("DB_FILE", db, copy);
            check(over_copy.success, "move over a copy: " + over_copy.message);
            check(s.get_accounts().size() == 4u, "the accounts are gone after the move over a copy");
            const OpResult back = s.update_sys_config("DB_FILE", copy, db);
            check(back.success, "move back: " + back.message);
            for (const auto& e : fs::directory_iterator(data))
                check(e.path().filename() == "other" || e.path().filename() == "Lockfolio.db" ||
                          e.path().filename() == "Lockfolio.conf",
                      "left in the data folder: " + e.path().filename().string());
        });
        if (code == 77) continue;  // this kind of view cannot be made here
        ++shown;
        EXPECT_EQ(code, 0) << failures;

        // Outside the namespace: the configuration names the database, which holds the vault.
        DatabaseService again(data.string());
        const OpResult r = again.open_or_init("master");
        ASSERT_TRUE(r.success) << r.message << " (database named: " << again.get_db_file() << ")";
        EXPECT_EQ(again.get_db_file(), db);
        EXPECT_EQ(again.get_accounts().size(), 4u);
    }
    if (shown == 0) GTEST_SKIP() << "no second view of a folder (overlay or FUSE mount) can be made here";
}

}  // namespace

#endif  // __linux__: user and mount namespaces
