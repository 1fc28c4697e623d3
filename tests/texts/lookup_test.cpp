// Text lookup by key in the current language.
#include <gtest/gtest.h>

#include <string>

#include "global_config.h"

namespace {

// Config::CURRENT_LANG is shared static state, so TearDown puts it back to "en" after every test.
// Without this, a case that switches to "zh" would leave later tests, such as StartsInEnglish,
// reading Chinese texts.
class Lookup : public ::testing::Test {
protected:
    void TearDown() override { Config::CURRENT_LANG = "en"; }
};

}  // namespace

// Checks that both the static Config::tr and the app_config instance's tr give English texts
// without any earlier set_language call.
TEST_F(Lookup, StartsInEnglish) {
    EXPECT_EQ(Config::CURRENT_LANG, "en");
    EXPECT_EQ(Config::tr("LoginView.title"), "Login");
    // The same key table serves both calls, so the instance path has to match the static one.
    EXPECT_EQ(app_config.tr("MainView.add_account.failed.error"), "Add account failed!");
}

TEST_F(Lookup, FollowsTheCurrentLanguage) {
    const struct {
        const char* lang;
        const char* key;
        const char* expected;
    } cases[] = {
        {"en", "MainView.list_select.login_name", "Login Name"},
        {"zh", "MainView.list_select.login_name", "登录名"},
        {"fr", "MainView.list_select.login_name", "Nom de connexion"},
        {"zh", "MainView.export_data.span3", "如果丢失主密码或 CSV 文件，数据将无法恢复。"},
        {"en", "MainView.export_data.span3",
         "If you lose the master password or the CSV file, the data will be irrecoverable.\n"},
        {"fr", "MainView.list_select.created_at", "Créé le         "},
        {"fr", "MainView.list_select.updated_at", "Modifié le      "},
        // A language the table lacks uses the English table, gaps included.
        {"de", "MainView.list_select.created_at", "created at"},
        {"de", "LoginView.login_btn", "Login"},
        {"", "MainView.build_ui_win.filter.label", "Filter"},
        {"FR", "MainView.build_ui_win.filter.label", "Filter"},
    };
    // Each case sets the language just before its lookup. The "de", "" and "FR" cases show that
    // codes match exactly and are case-sensitive, so "FR" gets the English text rather than the
    // French one.
    for (const auto& c : cases) {
        Config::CURRENT_LANG = c.lang;
        EXPECT_EQ(Config::tr(c.key), c.expected) << c.lang << " " << c.key;
    }
}

TEST_F(Lookup, UnknownKeyShowsInBracketsInEveryLanguage) {
    for (const char* lang : {"en", "zh", "fr", "de"}) {
        Config::CURRENT_LANG = lang;
        // An unknown key comes back wrapped in brackets: "MainView.no_such.key" gives
        // "[MainView.no_such.key]". This is the same whether or not the language is in the table.
        EXPECT_EQ(Config::tr("MainView.no_such.key"), "[MainView.no_such.key]") << lang;
        EXPECT_EQ(Config::tr(""), "[]") << lang;
        // Keys match exactly: case and surrounding blanks count.
        EXPECT_EQ(Config::tr("loginview.title"), "[loginview.title]") << lang;
        EXPECT_EQ(Config::tr("LoginView.title "), "[LoginView.title ]") << lang;
    }
}

// For each language, sets its code as current and requires tr to return every entry's own text, so
// no entry is hidden behind another one under the same key.
TEST_F(Lookup, EveryTableEntryIsReachable) {
    for (const auto& lang : Config::TRANSLATIONS) {
        Config::CURRENT_LANG = std::string(lang.code);
        for (const auto& t : lang.texts) EXPECT_EQ(Config::tr(std::string(t.key)), t.text);
    }
}
