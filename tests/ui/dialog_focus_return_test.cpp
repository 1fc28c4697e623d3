// Where the keyboard focus goes when a dialog of the main window closes: back
// to where it was before the dialog opened, and nowhere when nothing had it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "page.h"
#include "ui_test_support.h"

namespace {

using namespace ui_test;

// A dialog opened with the mouse while no control has the focus (as after the
// login, whose field is gone): closing it must not hand the focus to some
// toolbar button, where a stray Enter would open another dialog.
TEST(DialogFocusReturn, ClosingGivesTheFocusBackToWhereItWas) {
    TempStore store;
    Window w("windows");
    MainView& view = w.open(*store.db);
    w.page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.page));

    struct Case {
        const char* name;
        QWidget* before;  // nullptr: nothing has the focus
    };
    for (const Case& c : {Case{"nothing", nullptr}, Case{"filter field", view.filter_text_field}}) {
        SCOPED_TRACE(c.name);
        if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
        if (c.before) c.before->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.before);

        view.add_account();
        ASSERT_NE(w.page.dialog(), nullptr);
        ASSERT_TRUE(w.page.dialog()->isAncestorOf(QApplication::focusWidget()));
        w.page.close(w.page.dialog());
        QCoreApplication::processEvents();

        EXPECT_EQ(QApplication::focusWidget(), c.before);
        auto* search = w.find<QToolButton>("search_account");
        ASSERT_NE(search, nullptr);
        EXPECT_FALSE(search->hasFocus());
        // Enter now opens nothing.
        QWidget* keys = QApplication::focusWidget();
        QTest::keyClick(keys ? keys : &w.page, Qt::Key_Return);
        EXPECT_TRUE(w.page.open_dialogs().isEmpty());
    }
}

}  // namespace
