// The translated UI texts and the current UI language.
//
// Every fixed text of the user interface is looked up here by a dotted key,
// such as "MainView.add_account.failed.error", in the table of the current
// language. The state is process-wide: `CURRENT_LANG` is "en" until
// `set_language` reads the stored language after a successful login.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "db_service.h"

class Config {
public:
    static inline std::string CURRENT_LANG = "en";

    // The text of `key` (UTF-8) in the current language. A language the table
    // does not have uses the English table; a key missing from the chosen
    // table gives "[" + key + "]".
    static std::string tr(const std::string& key);

    // Takes the stored "LANG" setting as the current language ("en" when the
    // store has none). Errors of the store reach the caller and leave
    // `CURRENT_LANG` as it was.
    static void set_language(DatabaseService& db);

    struct Text {
        std::string_view key;
        std::string_view text;  // UTF-8
    };
    struct Language {
        std::string_view code;
        std::span<const Text> texts;  // every language lists its keys in the same order
    };

    // The fixed table: "en", "zh" and "fr", in this order. Never changes at run time.
    static const std::array<Language, 3> TRANSLATIONS;
};

extern Config app_config;
