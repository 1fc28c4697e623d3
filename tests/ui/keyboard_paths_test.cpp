// Keyboard paths through the dialogs' Material buttons: Tab reaches each
// button in reading order, the focused button shows it, and Enter, Return and
// Space click it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "controls.h"
#include "db_service.h"
#include "main_view.h"
#include "page.h"
#include "ui_test_support.h"

namespace {

using namespace ui_test;

class KeyboardPaths : public ::testing::Test {
protected:
    void open(const QString& platform) {
        w_ = std::make_unique<Window>(platform);
        view_ = &w_->open(*store_.db);
        w_->page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w_->page));
    }
    Dialog* dialog() {
        const auto open = w_->page.open_dialogs();
        return open.isEmpty() ? nullptr : open.back();
    }
    template <class W>
    W* find(const char* name) {
        W* found = dialog() ? dialog()->findChild<W*>(name) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString focused() {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QStringLiteral("<none>");
    }
    std::string setting(const std::string& name) { return store_.db->get_sys_config()[name]; }

    TempStore store_;
    std::unique_ptr<Window> w_;
    MainView* view_ = nullptr;
};

// In both forms of the settings, Tab goes along the rows (each path field,
// then its picker button), and a picker button clicked from the keyboard
// opens its picker.
TEST_F(KeyboardPaths, SettingsTabGoesAlongTheRowsAndKeysClickThePickers) {
    for (const QString platform : {"windows", "android"}) {
        SCOPED_TRACE(platform.toStdString());
        open(platform);
        view_->_open_settings();
        QCoreApplication::processEvents();
        find<QWidget>("lang_box")->setFocus();
        ASSERT_EQ(focused(), "lang_box");
        const QStringList order{"tz_box",     "db_box_edit",         "db_picker_click",    "export_box_edit",
                                "export_picker_click", "import_box_edit", "import_picker_click"};
        for (const QString& name : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(focused(), name);
        }

        // Each key clicks the focused import button: its picker answers, and
        // the answer is stored.
        const std::vector<std::pair<Qt::Key, std::string>> keys{
            {Qt::Key_Return, "/tmp/by-return.csv"}, {Qt::Key_Enter, "/tmp/by-enter.csv"},
            {Qt::Key_Space, "/tmp/by-space.csv"}};
        for (const auto& [key, path] : keys) {
            ASSERT_EQ(focused(), "import_picker_click");
            FilePicker::queue_answer(QString::fromStdString(path));
            QTest::keyClick(QApplication::focusWidget(), key);
            QCoreApplication::processEvents();
            EXPECT_EQ(setting("IMPORT_FILE"), path) << QTest::toString(key);
        }
        w_.reset();
    }
}

// The generator's Generate button: reached with Tab, drawn differently while
// focused, and each of its keys draws a new password.
TEST_F(KeyboardPaths, GenerateButtonShowsFocusAndItsKeysGenerate) {
    open("windows");
    view_->_gen_pass();
    QCoreApplication::processEvents();
    auto* button = find<QPushButton>("generate_btn");
    auto* field = find<TextField>("password_field");
    ASSERT_TRUE(button && field);
    const QImage unfocused = button->grab().toImage();

    field->editor()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button);
    EXPECT_NE(button->grab().toImage(), unfocused);  // the focus ring

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        const QString before = field->text();
        QTest::keyClick(button, key);
        QCoreApplication::processEvents();
        EXPECT_NE(field->text(), before) << QTest::toString(key);
        EXPECT_EQ(field->text().size(), 16);
        EXPECT_NE(dialog(), nullptr);  // the dialog stays open
    }
}

}  // namespace
