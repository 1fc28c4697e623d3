// Whole-file reads, atomic replacement and moving without replacing.
#include "file_util.h"

#include <sys/stat.h>

#include "store_test_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> folder_entries(const fs::path& p) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(p)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FileUtil, AtomicWriteCreatesAndReplacesLeavingNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir.file("Lockfolio.conf");
    write_file_atomically(path, "first");
    EXPECT_EQ(read_file_bytes(path), "first");
    ::chmod(path.c_str(), 0640);
    write_file_atomically(path, std::string("second\0\xFF", 8));
    EXPECT_EQ(read_file_bytes(path), std::string("second\0\xFF", 8));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // a replaced file keeps its permissions
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"Lockfolio.conf"});
}

TEST(FileUtil, FailedWritesLeaveTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    try {
        write_file_atomically(dir.file("missing/x.conf"), "data");
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(std::string(e.what()), "No such file or directory: '" + dir.file("missing/x.conf") + "'");
    }
    // the target is a folder: the rename fails, the folder and its content stay
    fs::create_directory(dir.file("taken"));
    write_text(dir.file("taken/inner"), "keep");
    EXPECT_THROW(write_file_atomically(dir.file("taken"), "data"), FileError);
    EXPECT_EQ(read_text(dir.file("taken/inner")), "keep");
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"taken"});
}

TEST(FileUtil, ReadErrorsNameTheFile) {
    TempDir dir;
    try {
        read_file_bytes(dir.file("none"));
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "No such file or directory: '" + dir.file("none") + "'");
        EXPECT_FALSE(e.is_permission_error());
    }
    EXPECT_THROW(read_file_bytes(dir.str()), FileError);  // a folder
}

TEST(FileUtil, MoveNeverReplacesAnotherFile) {
    TempDir dir;
    write_text(dir.file("a"), "A");
    write_text(dir.file("b"), "B");
    try {
        move_file_no_replace(dir.file("a"), dir.file("b"));
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.code(), std::errc::file_exists);
    }
    EXPECT_EQ(read_text(dir.file("a")), "A");
    EXPECT_EQ(read_text(dir.file("b")), "B");
    move_file_no_replace(dir.file("a"), dir.file("c"));
    EXPECT_FALSE(fs::exists(dir.file("a")));
    EXPECT_EQ(read_text(dir.file("c")), "A");
}

}  // namespace
