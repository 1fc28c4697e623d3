// The program's entry: chooses the data folder, makes the store and shows the
// login screen on the window's page.
#pragma once

#include <QString>

#include <filesystem>
#include <optional>

class Page;

namespace lockfolio {

// Runs once, on the page of the program's one window. On failure it shows the
// error, " app_dir: " and the folder in a snack bar for 9000 ms and stops there.
void main(Page& page);

// The data folder for a platform value (compared case-insensitively):
// "android" → the folder in FLET_APP_STORAGE_DATA (no value when it is unset);
// "windows" → ".data" in the program's own folder (links resolved);
// anything else → ".data" in the home folder.
std::optional<std::filesystem::path> data_folder(const QString& platform);

// The folder that holds the program's executable, absolute with links resolved.
std::filesystem::path program_folder();

}  // namespace lockfolio
