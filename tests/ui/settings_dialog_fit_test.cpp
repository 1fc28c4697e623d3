// The settings dialog on windows and phones of different sizes: its sizes
// hold where the window has room, and every control stays whole and within
// reach where it has not.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QLayout>
#include <QPushButton>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <string>

#include "dropdown.h"
#include "fit_support.h"
#include "main_view.h"
#include "page.h"
#include "ui_test_support.h"

namespace {

using namespace ui_test;

// Opens the settings dialog in a window of the given size; no value when
// something else opened.
Dialog* open_settings(Window& w, DatabaseService& db, QSize size) {
    w.page.resize(size);
    w.open(db)._open_settings();
    settle();
    Dialog* dlg = w.top_dialog();
    return dlg && dlg->objectName() == "settings_dialog" ? dlg : nullptr;
}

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
            Dialog* dlg = open_settings(w, *store.db, {c.width, c.height});
            ASSERT_TRUE(dlg);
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

// The open drop-down menus show every option whole and stay inside the
// window: on a small phone the zone menu grows wider than its field, so that
// the "America/Argentina/..." zones can be told apart, and no taller than the
// window.
TEST(SettingsDialogFit, DropDownMenusShowEveryOptionWholeInsideTheWindow) {
    TempStore store;
    struct Case {
        const char* platform;
        int width, height;
    };
    const Case cases[] = {{"android", 320, 568}, {"android", 360, 640}, {"windows", 560, 420}, {"windows", 1000, 700}};
    for (const char* shown : {"en", "zh", "fr"}) {
        Language lang(shown);
        for (const Case& c : cases) {
            Window w(c.platform);
            Dialog* dlg = open_settings(w, *store.db, {c.width, c.height});
            ASSERT_TRUE(dlg);
            const QRect window(w.page.mapToGlobal(QPoint()), w.page.size());
            for (const char* name : {"lang_box", "tz_box"}) {
                SCOPED_TRACE(std::string(shown) + " " + c.platform + " " + std::to_string(c.width) + "x" +
                             std::to_string(c.height) + " " + name);
                auto* box = dlg->findChild<Dropdown*>(name);
                ASSERT_NE(box, nullptr);
                scroll_to(box);
                QTest::mouseClick(box, Qt::LeftButton);
                QAbstractItemView* list = box->view();
                QWidget* menu = list->parentWidget();
                ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
                settle();
                const QRect menu_rect(menu->mapToGlobal(QPoint()), menu->size());
                EXPECT_TRUE(window.contains(menu_rect))
                    << menu_rect.x() << "," << menu_rect.y() << " " << menu_rect.width() << "x" << menu_rect.height();
                // The rows keep their height; the chosen one is in sight.
                const QModelIndex chosen = list->model()->index(box->currentIndex(), 0);
                EXPECT_GE(list->visualRect(chosen).height(), box->menu_row_height());
                EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(chosen)));
                // Every row's text fits the part of the row that shows.
                QFont medium = list->font();
                medium.setWeight(QFont::Medium);  // as the chosen row draws it
                const QFontMetrics fm(medium);
                QStyleOptionViewItem option;
                option.initFrom(list->viewport());
                option.font = list->font();
                int cut = 0;
                QString first_cut;
                for (int i = 0; i < list->model()->rowCount(); ++i) {
                    const QModelIndex index = list->model()->index(i, 0);
                    const int shown_width = list->visualRect(index).intersected(list->viewport()->rect().adjusted(
                                                0, -1000000, 0, 1000000)).width();
                    const QString text = index.data().toString();
                    const int needed = std::max(list->itemDelegate()->sizeHint(option, index).width(),
                                                fm.horizontalAdvance(text) + 24);
                    if (needed > shown_width && cut++ == 0) first_cut = text;
                }
                EXPECT_EQ(cut, 0) << "first cut: " << first_cut.toStdString() << " in " << list->viewport()->width();
                box->hidePopup();
            }
            w.page.close(dlg);
        }
    }
}

}  // namespace
