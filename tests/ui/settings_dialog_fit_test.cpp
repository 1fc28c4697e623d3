// The settings dialog on windows and phones of different sizes: its sizes
// hold where the window has room, and every control stays whole and within
// reach where it has not.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLayout>
#include <QPushButton>

#include <string>

#include "controls.h"
#include "fit_support.h"
#include "main_view.h"
#include "page.h"
#include "ui_test_support.h"

namespace {

using namespace ui_test;

TEST(SettingsDialogFit, EveryControlStaysWholeAndReachableDownToSmallPhones) {
    TempStore store;
    store.exec_sql("INSERT OR REPLACE INTO sys_config VALUES ('EXPORT_FILE', '/data/Lockfolio.csv'),"
                   " ('IMPORT_FILE', '/data/Lockfolio.csv');");
    struct Case {
        const char* platform;
        int width, height;
        bool room;  // the window has room for the dialog's own sizes
    };
    const Case cases[] = {
        {"windows", 1000, 700, true}, {"windows", 800, 600, true},  {"windows", 600, 500, false},
        {"windows", 560, 420, false}, {"android", 400, 800, false}, {"android", 360, 640, false},
        {"android", 320, 568, false},
    };
    const char* controls[] = {"lang_box",   "tz_box",          "db_box",          "db_picker_click",
                              "export_box", "export_picker_click", "import_box", "import_picker_click",
                              "close_dlg"};
    for (const char* shown : {"en", "zh", "fr"}) {
        Language lang(shown);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(shown) + " " + c.platform + " " + std::to_string(c.width) + "x" +
                         std::to_string(c.height));
            const bool phone = std::string(c.platform) == "android";
            Window w(c.platform);
            w.page.resize(c.width, c.height);
            MainView& view = w.open(*store.db);
            view._open_settings();
            settle();
            Dialog* dlg = w.top_dialog();
            ASSERT_TRUE(dlg && dlg->objectName() == "settings_dialog");
            EXPECT_TRUE(w.page.rect().contains(dlg->geometry()));
            for (const char* name : controls) {
                QWidget* control = dlg->findChild<QWidget*>(name);
                EXPECT_TRUE(reachable(control, &w.page)) << name;
                if (control) {
                    EXPECT_TRUE(dlg->geometry().contains(QRect(control->mapTo(&w.page, QPoint()), control->size())))
                        << name;
                }
            }
            // A path field keeps room to show a path; the fields keep the height of the desktop's.
            for (const char* name : {"db_box", "export_box", "import_box"}) {
                QWidget* field = dlg->findChild<QWidget*>(name);
                EXPECT_GE(field->width(), 150) << name;
                EXPECT_EQ(field->height(), 40) << name;
            }
            if (c.room) {
                EXPECT_EQ(dlg->findChild<QWidget*>("settings_content")->width(), 520);
                for (const char* name : {"lang_box", "tz_box", "db_box", "export_box", "import_box"})
                    EXPECT_EQ(dlg->findChild<QWidget*>(name)->width(), phone ? 200 : 300) << name;
            }
            w.page.close(dlg);
        }
    }
}

}  // namespace
