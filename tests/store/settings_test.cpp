// Settings rows and moving the database file.
#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "store_test_support.h"

namespace {

using A = StoreTestAccess;
using Settings = OpenStoreTest;
using MoveDb = OpenStoreTest;
namespace fs = std::filesystem;

// Each value is written with no old value and read back verbatim: an unknown language, an empty
// path and a non-ASCII path with an apostrophe are all accepted.
TEST_F(Settings, WritesAreStoredAsGiven) {
    struct Case {
        std::string name, value;
    } cases[] = {{"LANG", "fr"}, {"LANG", "klingon"}, {"TZ", "Asia/Shanghai"}, {"EXPORT_FILE", ""},
                 {"IMPORT_FILE", "/tmp/数据 O'Brien.csv"}};
    for (const Case& c : cases) {
        const OpResult r = store->update_sys_config(c.name, std::nullopt, c.value);
        EXPECT_TRUE(r.success) << c.name;
        EXPECT_EQ(r.message, "Success");
        EXPECT_EQ(store->get_sys_config().at(c.name), c.value);
    }
    // Still four rows: updates only change existing ones.
    EXPECT_EQ(store->get_sys_config().size(), 4u);
    // old_value plays no part for the rows
    EXPECT_TRUE(store->update_sys_config("LANG", "zz", "zh").success);
    EXPECT_EQ(store->get_sys_config().at("LANG"), "zh");
}

// Without a new value the answer is "No input!" even for an unknown name or DB_FILE, so that check
// comes before the name lookup; names match case-sensitively.
TEST_F(Settings, AnswersWithoutWriting) {
    struct Case {
        std::string name;
        std::optional<std::string> old_value, new_value;
        std::string message;
    } cases[] = {
        {"TZ", std::nullopt, std::nullopt, "No input!"},
        {"NOPE", std::nullopt, std::nullopt, "No input!"},
        {"DB_FILE", "x", std::nullopt, "No input!"},
        {"NOPE", std::nullopt, "v", "Error: Unknown parameter name!"},
        {"lang", std::nullopt, "fr", "Error: Unknown parameter name!"},
        {"db_file", "a", "b", "Error: Unknown parameter name!"},
    };
    // Snapshot compared after all refused calls to show nothing was written.
    const SysConfigMap before = store->get_sys_config();
    for (const Case& c : cases) {
        const OpResult r = store->update_sys_config(c.name, c.old_value, c.new_value);
        EXPECT_FALSE(r.success) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
    }
    EXPECT_EQ(store->get_sys_config(), before);
    // A DB_FILE call without a new value leaves the database file in place.
    EXPECT_TRUE(fs::exists(dir.file("Lockfolio.db")));
}

TEST_F(Settings, EmptyTableReadsEmptyAndWritesFindNoRow) {
    // The rows are removed behind the store's back.
    raw_sql(*store, "DELETE FROM sys_config");
    EXPECT_TRUE(store->get_sys_config().empty());
    const OpResult r = store->update_sys_config("LANG", std::nullopt, "fr");
    EXPECT_FALSE(r.success);
    // A known name with no matching row gets its own answer instead of silently succeeding.
    EXPECT_EQ(r.message, "Error: Setting not found!");
    EXPECT_TRUE(store->get_sys_config().empty());
}

// Expected configuration after the fixture's quick first run (1000 iterations, fixed salt); the
// path is pasted unescaped, which only fits paths without backslashes or double quotes.
std::string expected_config(const std::string& db_file, int iterations = 1000) {
    return "{\n  \"kdf_salt\": \"AAECAwQFBgcICQoLDA0ODw==\",\n  \"kdf_iter\": " + std::to_string(iterations) +
           ",\n  \"db_file\": \"" + db_file + "\"\n}";
}

TEST_F(MoveDb, MovesTheFileRewritesTheConfigurationAndKeepsWorking) {
    ASSERT_TRUE(store->add_account("Before", "l", "p").success);
    const std::string old_path = dir.file("Lockfolio.db");
    const std::string new_dir = dir.file("moved 数据 é");
    fs::create_directory(new_dir);
    const std::string new_path = new_dir + "/Lockfolio.db";

    // The old value must name the current database file.
    const OpResult r = store->update_sys_config("DB_FILE", old_path, new_path);
    EXPECT_TRUE(r.success) << r.message;
    EXPECT_EQ(r.message, "Success");
    // The file is moved, not copied: the old name is gone.
    EXPECT_FALSE(fs::exists(old_path));
    EXPECT_TRUE(fs::exists(new_path));
    EXPECT_EQ(store->get_db_file(), new_path);
    // non-ASCII written as itself, everything else as it was
    EXPECT_EQ(read_text(dir.file("Lockfolio.conf")), expected_config(new_path));

    // 3 samples plus "Before"; the store keeps working on the moved file.
    EXPECT_EQ(store->get_accounts().size(), 4u);
    ASSERT_TRUE(store->add_account("After", "l", "p").success);
    EXPECT_EQ(store->get_sys_config().at("LANG"), "en");

    // the next start opens the moved file
    store.reset();
    DatabaseService next(dir.str());
    // "master" is the fixture's password.
    ASSERT_TRUE(next.open_or_init("master").success);
    EXPECT_EQ(next.get_accounts().size(), 5u);
    EXPECT_FALSE(fs::exists(old_path));
}

// The engine may read a name beginning with "file:" as a URI; the store's path always
// names a file.
TEST_F(MoveDb, PathThatLooksLikeAUriStaysAFileName) {
    // The current folder is switched so the relative target is resolved inside the temporary
    // folder, and restored before any check.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    // A "file:" name with a query that the engine could read as an in-memory URI.
    const std::string target = "file:moved.db?mode=memory";
    const OpResult r = store->update_sys_config("DB_FILE", dir.file("Lockfolio.db"), target);
    std::size_t accounts = 0;
    EXPECT_NO_THROW(accounts = store->get_accounts().size());
    EXPECT_TRUE(store->add_account("Kept", "l", "p").success);
    store.reset();
    DatabaseService next(dir.str());
    const OpResult reopened = next.open_or_init("master");
    // The accounts are only counted when the opening succeeded, so no call throws before the
    // folder is restored.
    const std::size_t after = reopened.success ? next.get_accounts().size() : 0;
    fs::current_path(cwd);
    EXPECT_TRUE(r.success) << r.message;
    // A file with this literal name, colon and question mark included, exists in the folder.
    EXPECT_TRUE(fs::exists(dir.path() / target));
    EXPECT_EQ(accounts, 3u);
    EXPECT_TRUE(reopened.success) << reopened.message;
    // 3 samples plus "Kept", persisted in that file.
    EXPECT_EQ(after, 4u);
}

TEST_F(MoveDb, MovesAcrossFileSystems) {
    struct stat here {}, there {};
    // Skipped unless /dev/shm is on a different device, since only then must the move copy the
    // file instead of renaming it.
    if (::stat(dir.str().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "needs /dev/shm on another file system than the temporary folder";
    // The process id keeps names apart between test processes sharing /dev/shm.
    const std::string target = "/dev/shm/lockfolio-test-" + std::to_string(::getpid()) + ".db";
    fs::remove(target);
    const OpResult r = store->update_sys_config("DB_FILE", dir.file("Lockfolio.db"), target);
    EXPECT_TRUE(r.success) << r.message;
    EXPECT_FALSE(fs::exists(dir.file("Lockfolio.db")));
    EXPECT_EQ(store->get_accounts().size(), 3u);
    EXPECT_EQ(read_text(dir.file("Lockfolio.conf")), expected_config(target));
    store.reset();
    // The store is released first so the file is closed before it is removed.
    fs::remove(target);
}

// A copy to another file system keeps the database file's mode: a private file stays private.
TEST_F(MoveDb, CopyToAnotherFileSystemKeepsTheMode) {
    struct stat here {}, there {};
    if (::stat(dir.str().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "needs /dev/shm on another file system than the temporary folder";
    // Under umask 022 a freshly created copy would get 0644, so 0600 surviving shows the mode is
    // copied.
    const mode_t old_mask = ::umask(022);
    std::string from = dir.file("Lockfolio.db");
    for (const mode_t mode : {0600u, 0640u}) {
        ASSERT_EQ(::chmod(from.c_str(), mode), 0);
        const std::string target = "/dev/shm/lockfolio-test-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(mode) + ".db";
        fs::remove(target);
        const OpResult r = store->update_sys_config("DB_FILE", from, target);
        EXPECT_TRUE(r.success) << r.message;
        struct stat st {};
        EXPECT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
        // and back, so that the next case copies across again
        ASSERT_TRUE(store->update_sys_config("DB_FILE", target, from).success);
        EXPECT_FALSE(fs::exists(target));
    }
    ::umask(old_mask);
}

// After a failed move the file, the configuration and the store are as before.
TEST_F(MoveDb, FailedMovesChangeNothing) {
    const std::string db = dir.file("Lockfolio.db");
    fs::create_directory(dir.file("taken"));
    write_text(dir.file("taken/Lockfolio.db"), "someone else's file");
    // Each case tries one move that must be refused with the message given; a target equal to the
    // source counts as an existing file.
    struct Case {
        const char* what;
        std::optional<std::string> from;
        std::string to;
        std::string message;
    } cases[] = {
        {"missing source", dir.file("nothing.db"), dir.file("new.db"),
         "Error: No such file or directory: '" + dir.file("nothing.db") + "'"},
        {"no old path", std::nullopt, dir.file("new.db"), "Error: No current database file was given"},
        {"existing target", db, dir.file("taken/Lockfolio.db"),
         "Error: A file already exists at '" + dir.file("taken/Lockfolio.db") + "'"},
        {"target is the file itself", db, db, "Error: A file already exists at '" + db + "'"},
        {"missing target folder", db, dir.file("nowhere/Lockfolio.db"),
         "Error: No such file or directory: '" + dir.file("nowhere/Lockfolio.db") + "'"},
    };
    const std::string conf = read_text(dir.file("Lockfolio.conf"));
    for (const Case& c : cases) {
        const OpResult r = store->update_sys_config("DB_FILE", c.from, c.to);
        EXPECT_FALSE(r.success) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_TRUE(fs::exists(db)) << c.what;
        // The configuration is left byte for byte as it was.
        EXPECT_EQ(read_text(dir.file("Lockfolio.conf")), conf) << c.what;
        EXPECT_EQ(store->get_accounts().size(), 3u) << c.what;
        // A settings write after each refusal shows the store's connection still works.
        EXPECT_TRUE(store->update_sys_config("TZ", std::nullopt, c.what).success) << c.what;
    }
    // The occupied target keeps its content.
    EXPECT_EQ(read_text(dir.file("taken/Lockfolio.db")), "someone else's file");
    EXPECT_FALSE(fs::exists(dir.file("new.db")));
}

// Reconnecting never creates a database: an empty one would hide where the accounts are.
TEST_F(MoveDb, ReconnectNeverCreatesADatabase) {
    const std::string db = dir.file("Lockfolio.db");
    const std::string target = dir.file("new.db");
    fs::rename(db, dir.file("elsewhere.db"));  // the file goes from under the open store
    // The source is gone, so the move fails; its message names both the old and the new path.
    const OpResult r = store->update_sys_config("DB_FILE", db, target);
    EXPECT_FALSE(r.success);
    EXPECT_NE(r.message.find("'" + db + "'"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("'" + target + "'"), std::string::npos) << r.message;
    EXPECT_FALSE(fs::exists(db));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_THROW(store->get_accounts(), StoreError);  // not open, rather than open on nothing

    // Reconnecting throws DatabaseError and, per the next check, creates no file.
    EXPECT_THROW(A::reconnect(*store), DatabaseError);
    EXPECT_FALSE(fs::exists(db));
}

TEST_F(MoveDb, UnreadableConfigurationReachesTheCallerBeforeAnythingMoves) {
    // The configuration disappears while the store is open.
    fs::remove(dir.file("Lockfolio.conf"));
    // This failure is thrown as ConfigError instead of being returned.
    EXPECT_THROW(store->update_sys_config("DB_FILE", dir.file("Lockfolio.db"), dir.file("new.db")), ConfigError);
    EXPECT_TRUE(fs::exists(dir.file("Lockfolio.db")));
    EXPECT_FALSE(fs::exists(dir.file("new.db")));
    EXPECT_EQ(store->get_accounts().size(), 3u);
}

TEST_F(MoveDb, NoPermissionInTheTargetFolder) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root, which may write into any folder";
    fs::create_directory(dir.file("locked"));
    // Read and search without write: nothing can be created in the folder.
    fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    const OpResult r = store->update_sys_config("DB_FILE", dir.file("Lockfolio.db"), dir.file("locked/Lockfolio.db"));
    // Write permission is restored before any check so the temporary folder can still be removed.
    fs::permissions(dir.file("locked"), fs::perms::owner_all);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, "权限不足 no permission");
    EXPECT_TRUE(fs::exists(dir.file("Lockfolio.db")));
    EXPECT_EQ(store->get_accounts().size(), 3u);
}

// The old file is removed last; when its folder keeps it, the move is called off whole.
TEST_F(MoveDb, OldFileThatCannotBeRemovedCallsTheMoveOff) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root, which may write into any folder";
    fs::create_directory(dir.file("a"));
    fs::create_directory(dir.file("b"));
    ASSERT_TRUE(store->update_sys_config("DB_FILE", dir.file("Lockfolio.db"), dir.file("a/Lockfolio.db")).success);
    const std::string conf = read_text(dir.file("Lockfolio.conf"));
    // Folder a loses write permission: the copy into b can be made, but the old file in a cannot
    // be unlinked.
    fs::permissions(dir.file("a"), fs::perms::owner_read | fs::perms::owner_exec);
    const OpResult r = store->update_sys_config("DB_FILE", dir.file("a/Lockfolio.db"), dir.file("b/Lockfolio.db"));
    fs::permissions(dir.file("a"), fs::perms::owner_all);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, "权限不足 no permission");
    EXPECT_TRUE(fs::exists(dir.file("a/Lockfolio.db")));
    // The copy in b is removed when the move is called off.
    EXPECT_FALSE(fs::exists(dir.file("b/Lockfolio.db")));
    EXPECT_EQ(read_text(dir.file("Lockfolio.conf")), conf);
    EXPECT_TRUE(store->add_account("After", "l", "p").success);
    store.reset();
    DatabaseService next(dir.str());
    ASSERT_TRUE(next.open_or_init("master").success);
    // 3 samples plus "After", stored in the file that stayed in a.
    EXPECT_EQ(next.get_accounts().size(), 4u);
}

TEST_F(MoveDb, ConfigurationThatCannotBeRewrittenPutsTheFileBack) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root, which may write into any folder";
    // Put the database outside the data folder first, then make the data folder read-only.
    fs::create_directory(dir.file("a"));
    fs::create_directory(dir.file("b"));
    ASSERT_TRUE(store->update_sys_config("DB_FILE", dir.file("Lockfolio.db"), dir.file("a/Lockfolio.db")).success);
    const std::string conf = read_text(dir.file("Lockfolio.conf"));
    // The data folder becomes read-only, so the configuration in it can no longer be rewritten.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    bool threw = false;
    try {
        // This failure is thrown rather than returned, and any std::exception is accepted.
        store->update_sys_config("DB_FILE", dir.file("a/Lockfolio.db"), dir.file("b/Lockfolio.db"));
    } catch (const std::exception&) {
        threw = true;
    }
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_TRUE(threw);
    // The database is back in a, nothing is left in b, and the configuration is unchanged.
    EXPECT_TRUE(fs::exists(dir.file("a/Lockfolio.db")));
    EXPECT_FALSE(fs::exists(dir.file("b/Lockfolio.db")));
    EXPECT_EQ(read_text(dir.file("Lockfolio.conf")), conf);
    EXPECT_EQ(store->get_accounts().size(), 3u);
}

// A database path that is a symbolic link: moving the link would leave the database
// where it is, or leave the link dangling once the configuration names it elsewhere.
// The move is refused before anything changes.
TEST_F(MoveDb, DatabasePathThatIsASymbolicLinkIsRefusedUnchanged) {
    fs::create_directories(dir.path() / "real");
    fs::create_directories(dir.path() / "x/y");
    const std::string real = dir.file("real/Lockfolio.db"), link = dir.file("link.db");
    const std::string conf_path = dir.file("Lockfolio.conf"), target = dir.file("x/y/Lockfolio.db");
    ASSERT_TRUE(store->update_sys_config("DB_FILE", dir.file("Lockfolio.db"), real).success);
    store.reset();
    // The link is tried with a relative target, resolved from the link's own folder, and with an
    // absolute one.
    for (const std::string& points_to : {std::string("real/Lockfolio.db"), real}) {
        SCOPED_TRACE(points_to);
        fs::remove(link);
        fs::create_symlink(points_to, link);
        auto cfg = nlohmann::ordered_json::parse(read_text(conf_path));
        // The configuration now names the link, not the real file.
        cfg["db_file"] = link;
        write_text(conf_path, cfg.dump(2));
        const std::string conf = read_text(conf_path);

        DatabaseService s(dir.str());
        ASSERT_TRUE(s.open_or_init("master").success);
        const OpResult r = s.update_sys_config("DB_FILE", link, target);
        EXPECT_FALSE(r.success);
        // rfind at position 0 tests that the message starts with "Error: ".
        EXPECT_EQ(r.message.rfind("Error: ", 0), 0u) << r.message;
        EXPECT_TRUE(fs::is_symlink(link));
        // symlink_status checks each path itself without following links.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(real)));
        EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
        EXPECT_EQ(read_text(conf_path), conf);
        EXPECT_EQ(s.get_accounts().size(), 3u);
        // The store stays usable after the refusal.
        EXPECT_TRUE(s.add_account("after " + points_to, "l", "p").success);
        ASSERT_TRUE(s.delete_account("after " + points_to).success);
    }
}

// The old name can go from under a running move (another running copy of the program,
// a sync client) before the move removes it. That removal counts as done: the move
// completes on the new name, the only one left, and never drops it.
TEST_F(MoveDb, OldNameGoneBeforeItsRemovalCompletesTheMove) {
    fs::create_directory(dir.file("a"));
    fs::create_directory(dir.file("b"));
    const std::string old_path = dir.file("a/Lockfolio.db"), new_path = dir.file("b/Lockfolio.db");
    // The database is first moved into a, so old and new names lie in separate subfolders.
    ASSERT_TRUE(store->update_sys_config("DB_FILE", dir.file("Lockfolio.db"), old_path).success);

    // The other program, made to act at the right moment: the move opens the new
    // configuration's temporary file after the new name is in place and before it
    // removes the old one; that opening waits until the old name is gone.
    const int fan = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
    if (fan < 0) GTEST_SKIP() << "no fanotify here (it needs CAP_SYS_ADMIN)";
    // FAN_OPEN_PERM with FAN_EVENT_ON_CHILD makes every open of a file directly in the data folder
    // wait for this thread's answer.
    ASSERT_EQ(::fanotify_mark(fan, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, dir.path().c_str()), 0);
    // A pipe whose write end tells the thread to stop.
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    std::atomic<bool> removed{false};
    std::thread other([&] {
        alignas(fanotify_event_metadata) char buf[4096];
        for (;;) {
            pollfd p[2] = {{fan, POLLIN, 0}, {stop[0], POLLIN, 0}};
            // A failed poll, such as one interrupted by a signal, is retried.
            if (::poll(p, 2, -1) < 0) continue;
            if (p[1].revents) return;
            ssize_t n = ::read(fan, buf, sizeof buf);
            for (auto* m = reinterpret_cast<fanotify_event_metadata*>(buf); FAN_EVENT_OK(m, n); m = FAN_EVENT_NEXT(m, n)) {
                // Events without a file descriptor are skipped.
                if (m->fd < 0) continue;
                char name[4096];
                // The event's descriptor is resolved through /proc to the path being opened.
                const ssize_t len = ::readlink(("/proc/self/fd/" + std::to_string(m->fd)).c_str(), name, sizeof name);
                const std::string opened = len > 0 ? std::string(name, static_cast<size_t>(len)) : "";
                // Opening the configuration's temporary file is the trigger; the old name is
                // removed only once.
                if (!removed && opened.find("/.Lockfolio.conf.") != std::string::npos) {
                    ::unlink(old_path.c_str());
                    removed = true;
                }
                // Every permission event must be answered, or the opening process waits forever.
                const fanotify_response answer{m->fd, FAN_ALLOW};
                (void)!::write(fan, &answer, sizeof answer);
                ::close(m->fd);
            }
        }
    });
    const OpResult r = store->update_sys_config("DB_FILE", old_path, new_path);
    (void)!::write(stop[1], "x", 1);
    other.join();
    ::close(fan);
    ::close(stop[0]);
    ::close(stop[1]);

    // Shows the removal really happened during the move.
    ASSERT_TRUE(removed);
    EXPECT_TRUE(r.success) << r.message;
    EXPECT_TRUE(fs::exists(new_path));
    EXPECT_EQ(store->get_db_file(), new_path);
    EXPECT_EQ(store->get_accounts().size(), 3u);
    store.reset();
    DatabaseService next(dir.str());
    ASSERT_TRUE(next.open_or_init("master").success);
    // Only the 3 samples, read from the new name.
    EXPECT_EQ(next.get_accounts().size(), 3u);
}

}  // namespace
