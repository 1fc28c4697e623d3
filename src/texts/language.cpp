// Loading the UI language from the store. Kept in its own object file so that
// code using only the texts does not pull in the store.
#include "global_config.h"

void Config::set_language(DatabaseService& db) {
    // Read first: an error of the store leaves the current language untouched.
    const SysConfigMap settings = db.get_sys_config();
    const auto lang = settings.find("LANG");
    CURRENT_LANG = lang != settings.end() ? lang->second : "en";
}
