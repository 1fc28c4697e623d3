// Whole-file reads, atomic replacement and moving without replacing.
#include "file_util.h"

#include <sys/stat.h>

#include "store_test_support.h"

namespace {

namespace fs = std::filesystem;

// Lists a folder's entry names, sorted so that the comparison with an expected vector does not
// depend on directory iteration order; the tests use it to show that no temporary file was left
// beside the target.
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
    // The explicit length 8 keeps the embedded NUL and the 0xFF byte ("second" is 6 chars, plus
    // 2); a plain C-string constructor would stop at the NUL.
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
        // The parent folder "missing" does not exist, so the write fails before any replacement
        // can happen.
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
    // Only "taken" is left, so the failed write left no temporary file in the folder.
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"taken"});
}

TEST(FileUtil, ReadErrorsNameTheFile) {
    TempDir dir;
    try {
        read_file_bytes(dir.file("none"));
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "No such file or directory: '" + dir.file("none") + "'");
        // A missing file is not reported as a permission error.
        EXPECT_FALSE(e.is_permission_error());
    }
    EXPECT_THROW(read_file_bytes(dir.str()), FileError);  // a folder
}

#ifndef _WIN32
// Masked with 07777 rather than 0777, so setuid, setgid and sticky bits take part in the
// comparison too.
mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(FileUtil, DataFolderIsCreatedPrivateAndAnExistingOneLeftAsItIs) {
    TempDir dir;
    // The old mask is saved so it can be restored once the folder calls are done, before any
    // expectation runs.
    const mode_t old_mask = ::umask(022);
    // Two levels above ".data" are missing, so the call must create the parents as well.
    const fs::path data = dir.path() / "parent" / "child" / ".data";
    create_private_folder(data);
    create_private_folder(data);  // already there: no error
    fs::create_directory(dir.path() / "open");
    ::chmod((dir.path() / "open").c_str(), 0755);
    // An existing folder keeps its 0755 mode; the call does not tighten it.
    create_private_folder(dir.path() / "open");
    write_text(dir.file("a file"), "kept");
    // A regular file at the path is left unchanged and raises no error; only asking for a folder
    // below a file throws.
    create_private_folder(dir.path() / "a file");
    ::umask(old_mask);

    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_EQ(mode_of(data), 0700u);
    EXPECT_EQ(mode_of(dir.path() / "open"), 0755u);
    EXPECT_EQ(read_text(dir.file("a file")), "kept");
    EXPECT_THROW(create_private_folder(dir.path() / "a file" / "below"), std::exception);
}
#endif


// A file-system failure reported in the system's own codes (as Windows reports them:
// 5 for a denied access, 183 for an existing file) is still known by what it means, so
// that a denied move answers as a permission failure.
class SystemCodes : public std::error_category {
public:
    const char* name() const noexcept override { return "system codes"; }
    std::string message(int v) const override { return "system code " + std::to_string(v); }
    // Only 5 and 183 map to generic conditions; any other value stays a condition of this
    // category.
    std::error_condition default_error_condition(int v) const noexcept override {
        if (v == 5) return std::errc::permission_denied;
        if (v == 183) return std::errc::file_exists;
        return {v, *this};
    }
};

TEST(FileUtil, FileSystemFailuresAreKnownByTheirMeaning) {
    // Static because each std::error_code keeps a pointer to its category, which must outlive the
    // errors built from it.
    static const SystemCodes codes;
    const FileError denied(std::error_code(5, codes), "/x/Lockfolio.db");
    EXPECT_TRUE(denied.is_permission_error());
    EXPECT_EQ(denied.code(), std::errc::permission_denied);
    // The text uses the generic EACCES message, not this category's "system code 5", so the error
    // is reported by its meaning.
    EXPECT_EQ(std::string(denied.what()), std::generic_category().message(EACCES) + ": '/x/Lockfolio.db'");
    EXPECT_EQ(FileError(std::error_code(183, codes), "p").code(), std::errc::file_exists);
    EXPECT_FALSE(FileError(std::make_error_code(std::errc::no_space_on_device), "p").is_permission_error());
}

}  // namespace
