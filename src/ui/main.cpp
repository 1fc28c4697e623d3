// The program: one window whose content is the page, and the entry function on it.
#include <QApplication>
#include <QStandardPaths>

#include "app.h"
#include "page.h"
#include "style.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    style::install_app_style();
#ifdef Q_OS_ANDROID
    // The data folder on Android comes from this variable; give it the app's
    // own data location when the system leaves it unset.
    if (!qEnvironmentVariableIsSet("FLET_APP_STORAGE_DATA"))
        qputenv("FLET_APP_STORAGE_DATA",
                QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toUtf8());
#endif
    Page page;
    page.resize(800, 600);  // until the views set a size of their own
    lockfolio::main(page);
    page.show();
    return app.exec();
}
