/*
 * Chooses the data folder for the page's platform and creates it. It then hands the store to the
 * page and shows the login view. Any exception on the way becomes a snack bar instead.
 */
#include "app.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>
#include <stdexcept>
#include <string>

#include "db_service.h"
#include "file_util.h"
#include "login_view.h"
#include "page.h"

namespace fs = std::filesystem;

namespace lockfolio {
namespace {

// Paths pass through UTF-16 in both directions; utf8_of gives the UTF-8 string that
// DatabaseService is built from.
fs::path path_from(const QString& text) { return fs::path(text.toStdU16String()); }

QString text_of(const fs::path& p) { return QString::fromStdU16String(p.u16string()); }

std::string utf8_of(const fs::path& p) { return text_of(p).toStdString(); }

}  // namespace

fs::path program_folder() {
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // canonicalPath is empty when the file cannot be resolved; the unresolved absolute path stands
    // in then.
    const QString folder = exe.canonicalPath();
    return path_from(folder.isEmpty() ? exe.absolutePath() : folder);
}

std::optional<fs::path> data_folder(const QString& platform) {
    const QString p = platform.toUpper();
    if (p == "ANDROID") {
        // An unset variable gives no value, while a set but empty one gives an empty path that
        // main rejects.
        if (!qEnvironmentVariableIsSet("FLET_APP_STORAGE_DATA")) return std::nullopt;
        return path_from(qEnvironmentVariable("FLET_APP_STORAGE_DATA"));
    }
    if (p == "WINDOWS") return program_folder() / ".data";
    return path_from(QDir::homePath()) / ".data";
}

void main(Page& page) {
    // Computed outside the try, so the catch can still show it.
    const std::optional<fs::path> app_dir = data_folder(page.platform());
    try {
        if (!app_dir) throw std::runtime_error("the environment variable FLET_APP_STORAGE_DATA is not set");
        if (app_dir->empty()) throw std::runtime_error("No such file or directory: ''");
        create_private_folder(*app_dir);  // an existing file or folder is used as it is
        // The unique_ptr goes to page.keep, and LoginView receives the reference it returns.
        auto& db = page.keep(std::make_unique<DatabaseService>(utf8_of(*app_dir)));
        page.emplace_view<LoginView>(page, db);
    } catch (const std::exception& e) {
        // "None" stands for a platform that gave no folder at all.
        const QString folder = app_dir ? text_of(*app_dir) : QStringLiteral("None");
        auto* bar = new SnackBar(QString::fromUtf8(e.what()) + " app_dir: " + folder, 9000);
        page.overlay().append(bar);
        bar->set_open(true);
        page.update();
    }
}

}  // namespace lockfolio
