// Loading the UI language from a real store in a temporary folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "global_config.h"

namespace {

namespace fs = std::filesystem;

class SetLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "lockfolio-texts-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        db_ = std::make_unique<DatabaseService>(dir_.string());
        const OpResult opened = db_->open_or_init("correct horse battery staple");
        ASSERT_TRUE(opened.success) << opened.message;
    }
    void TearDown() override {
        Config::CURRENT_LANG = "en";
        db_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs SQL on the database file through a connection of its own, as a
    // damaged or hand-edited file would present itself to the store.
    void exec_on_file(const std::string& sql) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db_->get_db_file().c_str(), &raw), SQLITE_OK);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> conn(raw, &sqlite3_close);
        char* err = nullptr;
        const int rc = sqlite3_exec(conn.get(), sql.c_str(), nullptr, nullptr, &err);
        const std::string message = err ? err : "";
        sqlite3_free(err);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }

    fs::path dir_;
    std::unique_ptr<DatabaseService> db_;
};

}  // namespace

TEST_F(SetLanguage, TakesTheStoredValueUnchanged) {
    // A fresh store holds "en".
    Config::CURRENT_LANG = "zh";
    Config::set_language(*db_);
    EXPECT_EQ(Config::CURRENT_LANG, "en");

    const struct {
        const char* stored;
        const char* login_name;  // what the details panel then shows
        const char* created_at;
    } cases[] = {
        {"fr", "Nom de connexion", "Créé le         "},
        {"zh", "登录名", "创建  "},
        {"de", "Login Name", "created at"},  // not in the table: English texts
        {"", "Login Name", "created at"},
        {"en", "Login Name", "created at"},
    };
    for (const auto& c : cases) {
        const OpResult stored = db_->update_sys_config("LANG", std::nullopt, c.stored);
        ASSERT_TRUE(stored.success) << stored.message;
        Config::set_language(*db_);
        EXPECT_EQ(Config::CURRENT_LANG, c.stored);
        EXPECT_EQ(Config::tr("MainView.list_select.login_name"), c.login_name) << c.stored;
        EXPECT_EQ(Config::tr("MainView.list_select.created_at"), c.created_at) << c.stored;
    }
}

TEST_F(SetLanguage, MissingRowMeansEnglish) {
    exec_on_file("DELETE FROM sys_config WHERE name = 'LANG';");
    Config::CURRENT_LANG = "fr";
    Config::set_language(*db_);
    EXPECT_EQ(Config::CURRENT_LANG, "en");
    EXPECT_EQ(Config::tr("MainView.list_select.created_at"), "created at");
}

TEST_F(SetLanguage, StoreErrorReachesTheCallerAndKeepsTheLanguage) {
    exec_on_file("DROP TABLE sys_config;");
    Config::CURRENT_LANG = "zh";
    EXPECT_ANY_THROW(Config::set_language(*db_));
    EXPECT_EQ(Config::CURRENT_LANG, "zh");

    // A store that was never opened has no connection to read from.
    DatabaseService unopened(dir_.string());
    EXPECT_ANY_THROW(Config::set_language(unopened));
    EXPECT_EQ(Config::CURRENT_LANG, "zh");
}
