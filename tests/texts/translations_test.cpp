// The translation table: its languages, key sets and the texts whose exact
// characters matter (padding, line breaks, special signs, Markdown marks).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "global_config.h"

namespace {

// Every key the user interface may ask for, in the table's order.
const std::vector<std::string_view> kKeys = {
    "LoginView.window_title",
    "LoginView.title",
    "LoginView.password_hint",
    "LoginView.login_btn",
    "LoginView.show_password",
    "MainView.title",
    "MainView.list_select.login_name",
    "MainView.list_select.password",
    "MainView.list_select.created_at",
    "MainView.list_select.updated_at",
    "MainView.list_select.comment",
    "MainView.search_account.query_field",
    "MainView.search_account.msg",
    "MainView.search_account.title",
    "MainView.search_account.cancel_btn",
    "MainView.search_account.search_btn",
    "MainView.do_search.err_msg",
    "MainView.add_account.label_acc_name",
    "MainView.add_account.label_login_name",
    "MainView.add_account.label_password",
    "MainView.add_account.label_comment",
    "MainView.add_account.acc_name.error",
    "MainView.add_account.login_name.error",
    "MainView.add_account.password.error",
    "MainView.add_account.failed.error",
    "MainView.add_account.dialog.title",
    "MainView.add_account.dialog.cancel_btn",
    "MainView.add_account.dialog.save_btn",
    "MainView.edit_account.msg",
    "MainView.edit_account.label_acc_name",
    "MainView.edit_account.label_login_name",
    "MainView.edit_account.label_password",
    "MainView.edit_account.label_comment",
    "MainView.edit_account.acc_name.error",
    "MainView.edit_account.login_name.error",
    "MainView.edit_account.password.error",
    "MainView.edit_account.failed.error",
    "MainView.edit_account.dialog.title",
    "MainView.edit_account.dialog.cancel_btn",
    "MainView.edit_account.dialog.save_btn",
    "MainView.delete_account.msg1",
    "MainView.delete_account.msg2",
    "MainView.open_settings.msg1",
    "MainView.open_settings.msg2",
    "MainView.open_settings.msg3",
    "MainView.open_settings.msg4",
    "MainView.open_settings.msg5",
    "MainView.open_settings.title",
    "MainView.open_settings.label_lang",
    "MainView.open_settings.label_tz",
    "MainView.open_settings.label_db_file",
    "MainView.open_settings.label_export_file",
    "MainView.open_settings.label_import_file",
    "MainView.open_settings.picker_db_title",
    "MainView.open_settings.picker_export_title",
    "MainView.open_settings.picker_import_title",
    "MainView.open_settings.cancel_btn",
    "MainView.open_settings.save_btn",
    "MainView.open_settings.close_btn",
    "MainView.gen_pass.title",
    "MainView.gen_pass.password_field",
    "MainView.gen_pass.copy_btn",
    "MainView.gen_pass.preset",
    "MainView.export_data.title",
    "MainView.export_data.span1",
    "MainView.export_data.span2",
    "MainView.export_data.span3",
    "MainView.export_data.span4",
    "MainView.export_data.span5",
    "MainView.export_data.span6",
    "MainView.export_data.span7",
    "MainView.export_data.span8",
    "MainView.export_data.location",
    "MainView.export_data.cancel_btn",
    "MainView.export_data.confirm_btn",
    "MainView.import_data.title",
    "MainView.import_data.label",
    "MainView.import_data.markdown",
    "MainView.import_data.location",
    "MainView.import_data.cancel_btn",
    "MainView.import_data.confirm_btn",
    "MainView.about.title",
    "MainView.about.msg1",
    "MainView.about.description",
    "MainView.build_ui_android.upper_panel",
    "MainView.build_ui_android.lower_panel",
    "MainView.build_ui_android.PopupMenuButton.add",
    "MainView.build_ui_android.PopupMenuButton.edit",
    "MainView.build_ui_android.PopupMenuButton.delete",
    "MainView.build_ui_android.PopupMenuButton.settings",
    "MainView.build_ui_android.PopupMenuButton.Gen_PW",
    "MainView.build_ui_android.PopupMenuButton.export",
    "MainView.build_ui_android.PopupMenuButton.import",
    "MainView.build_ui_android.PopupMenuButton.about",
    "MainView.build_ui_android.PopupMenuButton.menu",
    "MainView.build_ui_win.IconButton.Search",
    "MainView.build_ui_win.IconButton.ShowAll",
    "MainView.build_ui_win.IconButton.Add",
    "MainView.build_ui_win.IconButton.Edit",
    "MainView.build_ui_win.IconButton.Delete",
    "MainView.build_ui_win.IconButton.Export",
    "MainView.build_ui_win.IconButton.Import",
    "MainView.build_ui_win.IconButton.settings",
    "MainView.build_ui_win.IconButton.Gen_PW",
    "MainView.build_ui_win.IconButton.About",
    "MainView.build_ui_win.filter.label",
};

// The details panel's two time labels, shared by several tests below.
constexpr std::string_view kCreatedAt = "MainView.list_select.created_at";
constexpr std::string_view kUpdatedAt = "MainView.list_select.updated_at";
// Every language's export and import warning titles must begin with this prefix.
constexpr std::string_view kWarningSign = "\u26A0\uFE0F ";

// Linear search of TRANSLATIONS by exact code. An absent code throws instead of falling back to
// English, so a test can never quietly check the wrong language.
const Config::Language& language(std::string_view code) {
    for (const auto& lang : Config::TRANSLATIONS)
        if (lang.code == code) return lang;
    throw std::runtime_error("no language " + std::string(code));
}

// The text under `key`; fails the test when the language lacks it.
std::string text(std::string_view code, std::string_view key) {
    // Returns the first entry whose key matches exactly, and stops there.
    for (const auto& t : language(code).texts)
        if (t.key == key) return std::string(t.text);
    // ADD_FAILURE records a non-fatal failure. The empty return lets the calling test go on
    // checking its other keys.
    ADD_FAILURE() << code << " has no " << key;
    return {};
}

// Keeps the table's own order, so comparing the result with kKeys checks order as well as
// membership.
std::vector<std::string_view> keys_of(std::string_view code) {
    std::vector<std::string_view> keys;
    for (const auto& t : language(code).texts) keys.push_back(t.key);
    return keys;
}

size_t code_points(std::string_view s) {
    // Counts UTF-8 code points by skipping continuation bytes (pattern 10xxxxxx). For example,
    // "Créé le" plus nine blanks is 18 bytes but 16 code points, because each "é" takes two bytes
    // and is counted once.
    return std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; });
}

// The emptiness test comes first so that back() is never called on an empty string.
bool ends_with_break(const std::string& s) { return !s.empty() && s.back() == '\n'; }

}  // namespace

TEST(TranslationTable, LanguagesAndTheirKeysInOrder) {
    // Exactly three languages, in the order en, zh, fr, are expected. A new language must be added
    // here and in the other tests.
    ASSERT_EQ(Config::TRANSLATIONS.size(), 3u);
    EXPECT_EQ(Config::TRANSLATIONS[0].code, "en");
    EXPECT_EQ(Config::TRANSLATIONS[1].code, "zh");
    EXPECT_EQ(Config::TRANSLATIONS[2].code, "fr");

    // The key lists are compared element by element, so a missing, extra or reordered key in any
    // language fails.
    EXPECT_EQ(keys_of("en"), kKeys);
    EXPECT_EQ(keys_of("zh"), kKeys);
    EXPECT_EQ(keys_of("fr"), kKeys);  // the details panel's time labels included

    for (const auto& lang : Config::TRANSLATIONS) {
        const auto keys = keys_of(lang.code);
        // Turning the keys into a set drops duplicates, so a smaller set means some key is
        // repeated.
        EXPECT_EQ(std::set<std::string_view>(keys.begin(), keys.end()).size(), keys.size())
            << lang.code << " repeats a key";
        // No text may be empty, whatever its language.
        for (const auto& t : lang.texts) EXPECT_FALSE(t.text.empty()) << lang.code << " " << t.key;
    }
}

TEST(TranslationTable, EnglishTextsWithSpecialCharacters) {
    const struct {
        std::string_view key;
        std::string_view expected;
    } cases[] = {
        {"MainView.list_select.login_name", "Login Name"},
        {"MainView.list_select.password", "Password  "},
        {kCreatedAt, "created at"},
        {kUpdatedAt, "updated at"},
        {"MainView.list_select.comment", "Comment   "},
        {"MainView.export_data.title", "\xE2\x9A\xA0\xEF\xB8\x8F Export Warning"},
        {"MainView.import_data.title", "\xE2\x9A\xA0\xEF\xB8\x8F Import Warning"},
        {"MainView.export_data.span1", "The data will be exported to a field-encrypted CSV file.\n"},
        {"MainView.export_data.span3",
         "If you lose the master password or the CSV file, the data will be irrecoverable.\n"},
        {"MainView.export_data.span8", "Do you want to continue with the export?\n"},
        {"MainView.import_data.label",
         "Is the source CSV encrypted?\nChecked = encrypted\nunchecked = plaintext"},
        {"MainView.import_data.markdown",
         "The import operation will **delete all existing data** and replace it with backup "
         "data!\nThis operation is **irreversible**.\n\nDo you want to continue?"},
        {"MainView.about.msg1", "Secure \xC2\xB7 Local \xC2\xB7 No ads"},
        {"MainView.about.description",
         "Lockfolio \xE2\x80\x93 A secure, offline password manager built with C++ and Qt.\n"
         "\xE2\x80\xA2 All passwords are encrypted locally using AES-256-GCM before being saved\n"
         "\xE2\x80\xA2 Your data never leaves your device and is never transmitted over the "
         "network\n"
         "\xE2\x80\xA2 Full backup & restore functionality (CSV export/import)\n"
         "\xE2\x80\xA2 Completely open-source, no ads, no tracking, no account required"},
        {"MainView.build_ui_win.IconButton.Gen_PW", "Gen. PW"},
    };
    // Compares the exact English bytes, so trailing blanks, line breaks and multi-byte signs all
    // count.
    for (const auto& c : cases) EXPECT_EQ(text("en", c.key), c.expected) << c.key;
}

TEST(TranslationTable, EveryExportSpanEndsWithABreakExceptTheThirdOutsideEnglish) {
    for (const auto& lang : Config::TRANSLATIONS) {
        for (int i = 1; i <= 8; ++i) {
            const std::string key = "MainView.export_data.span" + std::to_string(i);
            // A break is expected everywhere except span3 in the non-English languages. For
            // example, i = 3 with code "zh" expects false, and i = 3 with "en" expects true.
            const bool expected = !(i == 3 && lang.code != "en");
            EXPECT_EQ(ends_with_break(text(lang.code, key)), expected) << lang.code << " " << key;
        }
    }
}

TEST(TranslationTable, DetailsLabelsArePaddedToTheLoginNameWidth) {
    // French: every label as wide as "Nom de connexion".
    EXPECT_EQ(text("fr", "MainView.list_select.login_name"), "Nom de connexion");
    // Each French label is the wording followed by blanks up to 16 code points, the length of "Nom
    // de connexion".
    EXPECT_EQ(text("fr", "MainView.list_select.password"), "Mot de passe    ");
    EXPECT_EQ(text("fr", kCreatedAt), "Créé le         ");
    EXPECT_EQ(text("fr", kUpdatedAt), "Modifié le      ");
    for (std::string_view key : {std::string_view("MainView.list_select.password"), kCreatedAt, kUpdatedAt,
                                 std::string_view("MainView.list_select.comment")})
        EXPECT_EQ(code_points(text("fr", key)), 16u) << key;

    // Chinese: two-character labels plus two blanks match the
    // three-character login-name label at two columns per character.
    EXPECT_EQ(code_points(text("zh", "MainView.list_select.login_name")), 3u);
    for (std::string_view key : {std::string_view("MainView.list_select.password"), kCreatedAt, kUpdatedAt,
                                 std::string_view("MainView.list_select.comment")}) {
        const std::string s = text("zh", key);
        // Four code points means two Chinese characters plus two blanks.
        EXPECT_EQ(code_points(s), 4u) << key;
        // The label ends in two blanks and the character before them is not a blank, so there are
        // exactly two trailing blanks.
        EXPECT_TRUE(s.ends_with("  ") && s[s.size() - 3] != ' ') << key;
    }
}

TEST(TranslationTable, ChineseAndFrenchKeepTheSharedFormatting) {
    // The translated msg1 texts use plain " . " separators between their words.
    EXPECT_EQ(text("zh", "MainView.about.msg1"), "安全 . 本地 . 无广告");
    EXPECT_EQ(text("fr", "MainView.about.msg1"), "Sécurisé . Local . Sans publicité");
    // Like English, the French label is three lines with no trailing break.
    EXPECT_EQ(text("fr", "MainView.import_data.label"),
              "Le fichier source est-il chiffré ?\nCoché = chiffré\nNon coché = en clair");

    const struct {
        std::string_view code, bold1, bold2;
    } markdown[] = {
        {"zh", "**所有的记录**", "**不可恢复的**"},
        {"fr", "**toutes les entrées**", "**irréversible**"},
    };
    for (const auto& m : markdown) {
        const std::string md = text(m.code, "MainView.import_data.markdown");
        // The translated markdown has one break and none at the end. This differs from English,
        // which contains a blank line.
        EXPECT_EQ(std::count(md.begin(), md.end(), '\n'), 1) << m.code;
        EXPECT_FALSE(ends_with_break(md)) << m.code;
        // Each bold phrase must appear with its asterisks attached, exactly as written.
        EXPECT_NE(md.find(m.bold1), std::string::npos) << m.code;
        EXPECT_NE(md.find(m.bold2), std::string::npos) << m.code;
        // Only the two bold words carry marks: four pairs of asterisks.
        size_t marks = 0;
        // The search resumes two bytes past each match, so "****" counts as two pairs, not three
        // overlapping ones. Four pairs is one opening and one closing mark for each of the two
        // bold phrases.
        for (size_t p = md.find("**"); p != std::string::npos; p = md.find("**", p + 2)) ++marks;
        EXPECT_EQ(marks, 4u) << m.code;
    }

    for (const auto& lang : Config::TRANSLATIONS) {
        const std::string_view code = lang.code;
        // Both warning titles in every language must begin with kWarningSign.
        for (auto key : {"MainView.export_data.title", "MainView.import_data.title"})
            EXPECT_TRUE(text(code, key).starts_with(kWarningSign)) << code << " " << key;

        const std::string label = text(code, "MainView.import_data.label");
        // Two breaks and no trailing break make the label exactly three lines.
        EXPECT_EQ(std::count(label.begin(), label.end(), '\n'), 2) << code;
        EXPECT_FALSE(ends_with_break(label)) << code;

        // Five lines: the name line, then four bullets.
        const std::string desc = text(code, "MainView.about.description");
        // Every language keeps the same program-name prefix at the start of its description.
        EXPECT_TRUE(desc.starts_with("Lockfolio \u2013 ")) << code;
        EXPECT_FALSE(ends_with_break(desc)) << code;
        EXPECT_EQ(std::count(desc.begin(), desc.end(), '\n'), 4) << code;
        size_t bullets = 0;
        // Only a break followed by a bullet and a blank is counted, so bullets inside a line do
        // not count. Four such matches against four breaks means every line after the first is a
        // bullet.
        for (size_t p = desc.find("\n\u2022 "); p != std::string::npos; p = desc.find("\n\u2022 ", p + 1))
            ++bullets;
        EXPECT_EQ(bullets, 4u) << code;
    }

    // The name line of the translated descriptions names both platforms and
    // the three languages of the program.
    const struct {
        std::string_view code;
        std::vector<std::string_view> words;
    } name_lines[] = {
        {"zh", {"Windows", "Android", "中文", "英文", "法文"}},
        {"fr", {"Windows", "Android", "chinois", "anglais", "français"}},
    };
    for (const auto& n : name_lines) {
        const std::string desc = text(n.code, "MainView.about.description");
        // The name line runs up to the first break. If there is no break, find gives npos and
        // substr takes the whole text.
        const std::string first = desc.substr(0, desc.find('\n'));
        // Each expected word must appear somewhere in the name line, in any order.
        for (auto word : n.words) EXPECT_NE(first.find(word), std::string::npos) << n.code << " " << word;
    }
}
