// What a killed process can leave in the data folder must not block later runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>

#include "store_test_support.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> folder_entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// A database move killed part-way leaves the database under both names: a hard link
// (within one file system) or a whole copy (across file systems). A later move to that
// name goes ahead; a different file there is still refused and kept, and another
// spelling of the database's own path is never taken for a leftover. A copy is removed
// only once a probe file proves its folder to be another one; where no probe file can
// be made (a folder that takes no new file) it is kept and the move refused.
TEST(MoveLeftovers, SecondNameOfTheDatabaseDoesNotBlockALaterMove) {
    enum class At { HardLink, Copy, OtherFile, SamePathSpelledOtherwise, SameFolderOtherCase, CopyInClosedFolder };
    for (const At at : {At::HardLink, At::Copy, At::OtherFile, At::SamePathSpelledOtherwise, At::SameFolderOtherCase,
                        At::CopyInClosedFolder}) {
        SCOPED_TRACE(static_cast<int>(at));
        if (at == At::CopyInClosedFolder && ::geteuid() == 0) continue;  // root may write into any folder
        TempDir dir;
        DatabaseService s(dir.str());
        ASSERT_TRUE(StoreTestAccess::open_first_run_quickly(s, "master").success);
        ASSERT_TRUE(s.add_account("kept", "me", "pw").success);
        const std::string from = dir.file("Lockfolio.db");
        fs::create_directories(dir.path() / "other");
        std::string to = dir.file("other/Lockfolio.db");
        switch (at) {
        case At::HardLink:
            fs::create_hard_link(from, to);
            break;
        case At::Copy:
            fs::copy_file(from, to);
            break;
        case At::CopyInClosedFolder:
            fs::copy_file(from, to);
            fs::permissions(dir.path() / "other", fs::perms::owner_read | fs::perms::owner_exec);
            break;
        case At::OtherFile:
            write_text(to, "not this vault");
            break;
        case At::SamePathSpelledOtherwise:
            to = dir.file("other/../Lockfolio.db");
            break;
        case At::SameFolderOtherCase:
            // Where letter case is ignored this is the database's own entry: never a leftover.
            to = dir.file("LOCKFOLIO.db");
            fs::create_hard_link(from, to);
            break;
        }

        const auto entries = folder_entries(dir.path()), other_entries = folder_entries(dir.path() / "other");
        const OpResult r = s.update_sys_config("DB_FILE", from, to);
        fs::permissions(dir.path() / "other", fs::perms::owner_all);
        const bool leftover = at == At::HardLink || at == At::Copy;
        EXPECT_EQ(r.success, leftover) << r.message;
        EXPECT_EQ(s.get_db_file(), leftover ? to : from);
        EXPECT_EQ(fs::exists(from), !leftover);
        if (at == At::OtherFile || at == At::CopyInClosedFolder) {
            EXPECT_EQ(r.message, "Error: A file already exists at '" + to + "'");
            EXPECT_TRUE(fs::exists(to));
        }
        if (at == At::OtherFile) {
            EXPECT_EQ(read_text(to), "not this vault");
        }
        // Nothing is left behind by the proof: no probe file in either folder.
        EXPECT_EQ(folder_entries(dir.path() / "other"), other_entries);
        std::set<std::string> now = folder_entries(dir.path()), before = entries;
        now.erase("Lockfolio.db");
        before.erase("Lockfolio.db");
        EXPECT_EQ(now, before);
        if (at == At::SameFolderOtherCase) {
            EXPECT_TRUE(fs::exists(to));
        }
        ASSERT_EQ(s.get_accounts().size(), 4u);

        DatabaseService again(dir.str());
        ASSERT_TRUE(again.open_or_init("master").success);
        EXPECT_EQ(again.get_accounts().size(), 4u);
    }
}

// A process killed while writing a file leaves its partial temporary copy beside it
// (for a plain export: passwords in the clear). The next write of that file removes
// such copies, and only those.
TEST(WriteLeftovers, NextWriteRemovesPartialCopiesOfTheSameFile) {
    TempDir dir;
    DatabaseService s(dir.str());
    ASSERT_TRUE(StoreTestAccess::open_first_run_quickly(s, "master").success);
    const std::vector<std::string> stale = {".Lockfolio.csv.0badf00d.tmp", ".Lockfolio.conf.12345678.tmp"};
    const std::vector<std::string> kept = {".Lockfolio.csv.notes.tmp", ".Other.csv.0badf00d.tmp",
                                           "Lockfolio.csv.0badf00d.tmp", ".Lockfolio.csv.0BADF00D.tmp"};
    for (const auto& name : stale) write_text(dir.file(name), "partial, pw in the clear");
    for (const auto& name : kept) write_text(dir.file(name), "someone else's");

    ASSERT_TRUE(s.export_csv(false).success);
    fs::create_directories(dir.path() / "other");
    ASSERT_TRUE(s.update_sys_config("DB_FILE", dir.file("Lockfolio.db"), dir.file("other/Lockfolio.db")).success);

    for (const auto& name : stale) EXPECT_FALSE(fs::exists(dir.file(name))) << name;
    for (const auto& name : kept) EXPECT_EQ(read_text(dir.file(name)), "someone else's") << name;
}

// Only the user's own regular files are such copies: another user's file of that name
// (anybody may make one in a shared folder like /tmp) or a link is left alone.
TEST(WriteLeftovers, CleanupTakesOnlyTheUsersOwnFiles) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    TempDir dir;
    DatabaseService s(dir.str());
    ASSERT_TRUE(StoreTestAccess::open_first_run_quickly(s, "master").success);
    const std::string mine = dir.file(".Lockfolio.csv.0badf00d.tmp"), theirs = dir.file(".Lockfolio.csv.12345678.tmp"),
                      link = dir.file(".Lockfolio.csv.abcdef01.tmp"), linked = dir.file("linked");
    write_text(mine, "partial, pw in the clear");
    write_text(theirs, "someone else's");
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    write_text(linked, "linked");
    fs::create_symlink(linked, link);

    ASSERT_TRUE(s.export_csv(false).success);
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_EQ(read_text(theirs), "someone else's");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_text(linked), "linked");
}

// A file named like such a copy may be the store's own: the database moved there
// through the store. The cleanup never takes it, and moves to and from such a name
// (whose configuration rewrite runs the cleanup beside the configuration) keep the vault.
TEST(WriteLeftovers, CleanupNeverRemovesTheDatabase) {
    for (const std::string name : {".Lockfolio.csv.0badf00d.tmp", ".Lockfolio.conf.0badf00d.tmp"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const auto vault_opens = [&] {
            DatabaseService again(dir.str());
            const OpResult r = again.open_or_init("master");
            return r.success && again.get_accounts().size() == 4u;
        };
        DatabaseService s(dir.str());
        ASSERT_TRUE(StoreTestAccess::open_first_run_quickly(s, "master").success);
        ASSERT_TRUE(s.add_account("kept", "me", "pw").success);
        const std::string db = dir.file(name);
        const OpResult to_temp_name = s.update_sys_config("DB_FILE", s.get_db_file(), db);
        EXPECT_TRUE(to_temp_name.success) << to_temp_name.message;
        EXPECT_TRUE(fs::exists(db));
        EXPECT_TRUE(vault_opens());

        ASSERT_TRUE(s.export_csv(false).success);
        EXPECT_TRUE(fs::exists(db));
        EXPECT_TRUE(vault_opens());

        fs::create_directories(dir.path() / "other");
        const OpResult away = s.update_sys_config("DB_FILE", db, dir.file("other/Lockfolio.db"));
        EXPECT_TRUE(away.success) << away.message;
        EXPECT_TRUE(vault_opens()) << "database named: " << s.get_db_file();
    }
}

}  // namespace
