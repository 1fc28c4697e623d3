// Program entry: the data folder by platform, creating it, and the start-up
// failure bar.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <filesystem>

#include "app.h"
#include "env_guard.h"
#include "page.h"

namespace fs = std::filesystem;

namespace {

// Builds a std::filesystem path from the string's UTF-8 bytes, so Qt paths can be compared with
// the fs::path values that lockfolio returns.
fs::path path_of(const QString& s) { return fs::path(s.toStdString()); }

// Each test gets its own fresh temporary directory, which is removed when the fixture is
// destroyed.
struct AppFixture : ::testing::Test {
    QTemporaryDir tmp;
    QString root() const { return tmp.path(); }
};

}  // namespace

TEST_F(AppFixture, DataFolderByPlatform) {
    const QString android_dir = root() + "/storage";
    // HOME and FLET_APP_STORAGE_DATA both point into the temporary root, so each platform's
    // expected folder is known in advance.
    EnvGuard home("HOME", root().toUtf8().constData());
    EnvGuard storage("FLET_APP_STORAGE_DATA", android_dir.toUtf8().constData());
    const fs::path home_data = path_of(QDir::homePath()) / ".data";
    // Checks that QDir::homePath follows the overridden HOME before any case relies on home_data.
    ASSERT_EQ(home_data, path_of(root()) / ".data");

    struct Case {
        const char* platform;
        fs::path expected;
    };
    // "android" matches regardless of case, but "android_tv" falls back to the home folder;
    // "windows" uses the program's own folder.
    for (const Case& c : {Case{"android", path_of(android_dir)}, Case{"ANDROID", path_of(android_dir)},
                          Case{"windows", lockfolio::program_folder() / ".data"}, Case{"android_tv", home_data},
                          Case{"linux", home_data}, Case{"macos", home_data}, Case{"ios", home_data}}) {
        SCOPED_TRACE(c.platform);
        EXPECT_EQ(lockfolio::data_folder(c.platform), c.expected);
    }

    // Without the storage variable, the android lookup yields a result that tests false rather
    // than a fallback folder.
    EnvGuard unset("FLET_APP_STORAGE_DATA", nullptr);
    EXPECT_FALSE(lockfolio::data_folder("android"));
    EXPECT_EQ(lockfolio::data_folder("android_tv"), home_data);  // the variable does not matter there
}

// The program folder must be absolute, equal to its canonical form (no links left) and hold the
// running test binary.
TEST_F(AppFixture, ProgramFolderIsAbsoluteWithLinksResolved) {
    const fs::path folder = lockfolio::program_folder();
    EXPECT_TRUE(folder.is_absolute());
    EXPECT_EQ(folder, fs::canonical(folder));
    EXPECT_TRUE(fs::exists(folder / fs::path(QCoreApplication::applicationFilePath().toStdString()).filename()));
}

TEST_F(AppFixture, FirstStartCreatesMissingFoldersAndShowsLogin) {
    // The two missing parent levels, a and b, must be created along with the data folder itself.
    const QString dir = root() + "/a/b/data";
    EnvGuard storage("FLET_APP_STORAGE_DATA", dir.toUtf8().constData());
    Page page("android");
    lockfolio::main(page);
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_TRUE(QDir(dir).isEmpty());  // nothing is written before the login
    EXPECT_TRUE(page.findChild<QLineEdit*>("password"));
    EXPECT_EQ(page.snack_bar(), nullptr);
}

TEST_F(AppFixture, ExistingFileAtTheDataFolderIsLeftAsItIs) {
    EnvGuard home("HOME", root().toUtf8().constData());
    // A regular file sits where the data folder would go; start-up must still reach the login
    // without overwriting it.
    QFile file(root() + "/.data");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    Page page("linux");
    lockfolio::main(page);
    EXPECT_TRUE(page.findChild<QLineEdit*>("password"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep");
}

TEST_F(AppFixture, StartupFailureShowsErrorAndFolderFor9000ms) {
    QFile blocker(root() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // This folder can never be created, because its parent is a regular file.
    const QString below_file = root() + "/file/data";

    struct Case {
        const char* name;
        std::optional<QString> variable;
        QString folder_text;
    };
    // The bar shows "None" when the variable is unset, an empty text when it is empty, and the
    // path itself otherwise.
    for (const Case& c : {Case{"unset", std::nullopt, "None"}, Case{"empty", QString(""), ""},
                          Case{"under a file", below_file, below_file}}) {
        SCOPED_TRACE(c.name);
        EnvGuard storage("FLET_APP_STORAGE_DATA", c.variable ? c.variable->toUtf8().constData() : nullptr);
        Page page("android");
        lockfolio::main(page);
        ASSERT_TRUE(page.snack_bar());
        const QString text = page.snack_text();
        EXPECT_TRUE(text.endsWith(" app_dir: " + c.folder_text)) << text.toStdString();
        EXPECT_GT(text.size(), QString(" app_dir: " + c.folder_text).size());  // an error text comes first
        EXPECT_EQ(page.snack_bar()->duration(), 9000);
        EXPECT_FALSE(page.findChild<QLineEdit*>("password"));
        // After a failed start the page holds no controls, only the bar.
        EXPECT_TRUE(page.controls().isEmpty());
    }
}
