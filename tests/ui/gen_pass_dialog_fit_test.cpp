// The password generator dialog on windows of different sizes: its controls
// keep their widths where there is room and stay within reach where there is
// not.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <string>

#include "controls.h"
#include "page.h"
#include "ui_test_support.h"

namespace {

using namespace ui_test;

// The whole of `w` is drawn: no ancestor up to the page cuts any of it off.
::testing::AssertionResult shown_whole(QWidget* w, QWidget* page) {
    if (!w) return ::testing::AssertionFailure() << "missing";
    if (!w->isVisible()) return ::testing::AssertionFailure() << w->objectName().toStdString() << " hidden";
    QRect r(QPoint(), w->size());
    for (QWidget* p = w; p != page; p = p->parentWidget()) {
        r.translate(p->pos());
        if (!p->parentWidget()->rect().contains(r))
            return ::testing::AssertionFailure() << w->objectName().toStdString() << " cut off by "
                                                 << p->parentWidget()->metaObject()->className() << " "
                                                 << p->parentWidget()->objectName().toStdString();
    }
    return ::testing::AssertionSuccess();
}

TEST(GenPassDialogFit, ControlsKeepTheirWidthsWhereThereIsRoomAndStayInReachWhereThereIsNot) {
    TempStore store;
    struct Case {
        const char* platform;
        int width, height;
        bool room;  // the window has room for the whole content
    };
    const Case cases[] = {
        {"windows", 1200, 1000, true},
        {"windows", 800, 600, false},
        {"android", 400, 800, false},
        {"android", 360, 640, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        Window w(c.platform);
        w.page.resize(c.width, c.height);
        MainView& view = w.open(*store.db);
        view._gen_pass();
        QCoreApplication::processEvents();
        Dialog* dlg = w.page.dialog();
        ASSERT_TRUE(dlg && dlg->is_open());
        auto* content = dlg->findChild<QWidget*>("gen_pass_content");
        ASSERT_NE(content, nullptr);
        const char* names[] = {"password_field", "generate_btn", "copy_btn", "length_slider", "preset_dropdown",
                               "uppercase_cb", "lowercase_cb", "digits_cb", "symbols_cb", "symbols_field",
                               "exclude_similar_cb"};

        // The password, Generate, Copy and Close are always in sight.
        for (const char* name : {"password_field", "generate_btn", "copy_btn"})
            EXPECT_TRUE(shown_whole(dlg->findChild<QWidget*>(name), &w.page)) << name;
        EXPECT_TRUE(shown_whole(dlg->findChild<QPushButton*>("close_btn"), &w.page));
        EXPECT_GE(dlg->findChild<QWidget*>("password_field")->width(), 40);  // not squeezed away

        if (c.room) {
            // 600 wide, as tall as its column: nothing to scroll.
            EXPECT_EQ(content->width(), 600);
            EXPECT_EQ(dlg->findChild<QWidget*>("preset_dropdown")->width(), 400);
            EXPECT_EQ(dlg->findChild<QWidget*>("symbols_field")->width(), 400);
            for (const char* name : names) EXPECT_TRUE(shown_whole(dlg->findChild<QWidget*>(name), &w.page)) << name;
        } else {
            // What does not fit scrolls into view; nothing reaches past the window.
            EXPECT_TRUE(w.page.rect().contains(dlg->geometry()));
            auto* scroll = content->findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            for (const char* name : names) {
                QWidget* control = dlg->findChild<QWidget*>(name);
                scroll->ensureWidgetVisible(control, 0, 0);
                QCoreApplication::processEvents();
                EXPECT_GT(control->visibleRegion().boundingRect().width(), 0) << name;
            }
        }
        w.page.close(dlg);
    }
}

}  // namespace
