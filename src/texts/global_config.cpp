#include "global_config.h"

#include <unordered_map>

Config app_config;

namespace {

using TextIndex = std::unordered_map<std::string_view, std::string_view>;
using LanguageIndex = std::unordered_map<std::string_view, TextIndex>;

// Hash index over the constant table, built on first use. The table is
// constant-initialised, so this is safe however early the first lookup comes.
const LanguageIndex& language_index() {
    static const LanguageIndex index = [] {
        LanguageIndex built;
        for (const Config::Language& lang : Config::TRANSLATIONS) {
            TextIndex& texts = built[lang.code];
            texts.reserve(lang.texts.size());
            for (const Config::Text& t : lang.texts) texts.emplace(t.key, t.text);
        }
        return built;
    }();
    return index;
}

}  // namespace

std::string Config::tr(const std::string& key) {
    const LanguageIndex& index = language_index();
    auto lang = index.find(CURRENT_LANG);
    if (lang == index.end()) lang = index.find("en");
    const auto text = lang->second.find(key);
    if (text == lang->second.end()) return "[" + key + "]";
    return std::string(text->second);
}
