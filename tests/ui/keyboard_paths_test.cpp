// Keyboard paths through the dialogs' Material buttons: Tab reaches each
// button in reading order, the focused button shows it, and Enter, Return and
// Space click it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db_service.h"
#include "fit_support.h"
#include "main_view.h"
#include "page.h"
#include "text_field.h"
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
    Dialog* dialog() { return w_->top_dialog(); }
    template <class W>
    W* find(const char* name) { return w_->in_dialog<W>(name); }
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
            EXPECT_EQ(setting("IMPORT_FILE"), path) << key_name(key);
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
        EXPECT_NE(field->text(), before) << key_name(key);
        EXPECT_EQ(field->text().size(), 16);
        EXPECT_NE(dialog(), nullptr);  // the dialog stays open
    }
}

// A toolbar button and a dialog's text buttons answer Enter and Return as
// they answer Space: the whole export runs from the keyboard.
TEST_F(KeyboardPaths, ToolbarAndTextButtonsAnswerEnterReturnAndSpace) {
    const QString file = store_.dir.filePath("keys.csv");
    store_.exec_sql("UPDATE sys_config SET value = '" + file.toStdString() + "' WHERE name = 'EXPORT_FILE'");
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key_name(key));
        QFile::remove(file);
        open("windows");
        auto* export_btn = w_->find<QToolButton>("_export_data");
        ASSERT_NE(export_btn, nullptr);
        export_btn->setFocus(Qt::TabFocusReason);
        QTest::keyClick(export_btn, key);
        QCoreApplication::processEvents();
        ASSERT_NE(dialog(), nullptr);

        // Cancel first: it only closes.
        auto actions = dialog()->action_widgets();
        ASSERT_EQ(actions.size(), 2);
        actions[0]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(actions[0], key);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_FALSE(QFile::exists(file));

        // Then again, and confirm.
        QTest::keyClick(export_btn, key);
        QCoreApplication::processEvents();
        ASSERT_NE(dialog(), nullptr);
        actions = dialog()->action_widgets();
        actions[1]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(actions[1], key);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_EQ(w_->page.snack_text(), QStringLiteral("Export to %1 success.").arg(file));
        w_.reset();
    }
}

// On a phone-sized page the dialogs narrow to the page, and their texts wrap
// and keep every line: each is as tall as its width needs and no wider than
// the room it stands in.
TEST_F(KeyboardPaths, NarrowedDialogsShowTheirWrappedTextsWhole) {
    Language french("fr");
    struct Case {
        const char* name;
        std::function<void(MainView&)> opener;
        // The dialog's column scrolls; else its capped comment field does.
        bool column_scrolls = true;
    };
    const Case dialogs[] = {{"import", [](MainView& v) { v._import_data(); }},
                            {"export", [](MainView& v) { v._export_data(); }},
                            {"about", [](MainView& v) { v._show_about(); }},
                            {"generator", [](MainView& v) { v._gen_pass(); }}};
    for (const Case& c : dialogs) {
        SCOPED_TRACE(c.name);
        open("android");
        w_->page.resize(400, 800);
        c.opener(*view_);
        QCoreApplication::processEvents();
        ASSERT_NE(dialog(), nullptr);
        EXPECT_LE(dialog()->width(), 400);
        int checked = 0;
        for (QWidget* w : dialog()->findChildren<QWidget*>()) {
            if (!w->isVisible() || !w->hasHeightForWidth()) continue;
            if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w)) continue;
            EXPECT_GE(w->height(), w->heightForWidth(w->width())) << w->metaObject()->className() << " "
                                                                  << w->objectName().toStdString();
            EXPECT_LE(w->geometry().right(), w->parentWidget()->contentsRect().right())
                << w->metaObject()->className() << " " << w->objectName().toStdString();
            ++checked;
        }
        EXPECT_GT(checked, 0);
        w_.reset();
    }
}

// On the phone the list and the details keep a half of the screen each, also
// for an account whose details are taller than their half: those scroll, and
// every line of them is shown whole.
TEST_F(KeyboardPaths, PhoneDetailsOfALongAccountScrollInTheirHalf) {
    const std::string long_name = "一个非常长的账户名称 " + std::string(200, 'N');
    const std::string long_login = std::string(150, 'l') + "@example.com";
    const std::string long_password = std::string(150, 'p');
    store_.exec_sql("DELETE FROM accounts");
    ASSERT_TRUE(store_.db->add_account(long_name, long_login, long_password, "c").success);
    open("android");
    w_->page.resize(400, 800);
    QCoreApplication::processEvents();
    auto* upper = w_->find<QWidget>("upper_panel");
    ASSERT_TRUE(upper && view_->detail_card);
    EXPECT_NEAR(upper->height(), view_->detail_card->height(), 12);
    for (const char* name : {"detail_name", "detail_login_name", "detail_password"}) {
        auto* label = w_->find<QLabel>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
    }
    EXPECT_GT(view_->detail_column->height(), view_->detail_card->height());  // it scrolls
}

// A wrapping field that the page makes narrow grows to show every line: the
// generated password on a phone is always seen whole.
TEST_F(KeyboardPaths, NarrowPasswordFieldShowsEveryLine) {
    for (const QSize size : {QSize(400, 800), QSize(360, 640)}) {
        SCOPED_TRACE(size.width());
        open("android");
        w_->page.resize(size);
        view_->_gen_pass();
        QCoreApplication::processEvents();
        auto* field = find<TextField>("password_field");
        ASSERT_NE(field, nullptr);
        // The longest password: too long for one line on a phone.
        find<QSlider>("length_slider")->setValue(50);
        QTest::mouseClick(find<QPushButton>("generate_btn"), Qt::LeftButton);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QPlainTextEdit* edit = field->text_edit();
        ASSERT_GT(edit->document()->lineCount(), 1);  // the page is narrow enough to wrap it
        EXPECT_GE(edit->viewport()->height(), edit->document()->lineCount() * edit->fontMetrics().lineSpacing());
        w_.reset();
    }
}

// Every stop of the generator's Tab chain shows that it has the keyboard: the
// read-only password, the buttons, the slider and the dialog's close button.
TEST_F(KeyboardPaths, EveryGeneratorTabStopShowsItsFocus) {
    open("windows");
    view_->_gen_pass();
    QCoreApplication::processEvents();
    // What a person looks at for each stop: a text field's frame, else the control.
    const auto shown = [](QWidget* w) -> QWidget* {
        auto* field = qobject_cast<TextField*>(w->parentWidget());
        return field ? field : w;
    };
    const QStringList watched{"password_field_edit", "generate_btn", "copy_btn", "length_slider", "close_btn"};
    dialog()->setFocus();  // the dialog opens with the keys in the password: each stop is first seen without them
    QMap<QString, QImage> unfocused;
    for (const QString& name : watched) {
        QWidget* w = dialog()->findChild<QWidget*>(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        unfocused[name] = shown(w)->grab().toImage();
    }

    find<TextField>("password_field")->editor()->setFocus();
    QStringList seen;
    for (int i = 0; i < 30 && seen.size() < watched.size(); ++i) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        if (watched.contains(w->objectName()) && !seen.contains(w->objectName())) {
            seen << w->objectName();
            EXPECT_NE(shown(w)->grab().toImage(), unfocused[w->objectName()]) << w->objectName().toStdString();
        }
        QTest::keyClick(w, Qt::Key_Tab);
    }
    EXPECT_EQ(seen.size(), watched.size()) << seen.join(", ").toStdString();
}

// The controls of a dialog that Tab stops at, in no particular order.
QList<QWidget*> tab_stops(Dialog* dlg) {
    QList<QWidget*> stops;
    for (QWidget* w : dlg->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisibleTo(dlg) &&
            w->isEnabled())
            stops << w;
    return stops;
}

QString stop_name(QWidget* w) {
    if (!w) return QStringLiteral("<none>");
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// In every dialog, on the desktop and on a phone, Tab walks its content, then
// its action buttons, reaching each control once, and wraps back to where it
// started; Shift+Tab walks the same way back and wraps too.
TEST_F(KeyboardPaths, TabWalksEveryDialogContentThenActionsAndWraps) {
    struct Case {
        const char* name;
        std::function<void(MainView&)> opener;
        // The dialog's column scrolls; else its capped comment field does.
        bool column_scrolls = true;
    };
    const Case dialogs[] = {{"search", [](MainView& v) { v.search_account(); }},
                            {"add", [](MainView& v) { v.add_account(); }},
                            {"edit", [](MainView& v) { v.edit_account(); }},
                            {"export", [](MainView& v) { v._export_data(); }},
                            {"import", [](MainView& v) { v._import_data(); }},
                            {"settings", [](MainView& v) { v._open_settings(); }},
                            {"generator", [](MainView& v) { v._gen_pass(); }},
                            {"about", [](MainView& v) { v._show_about(); }}};
    for (const QString platform : {"windows", "android"}) {
        for (const Case& c : dialogs) {
            SCOPED_TRACE(platform.toStdString() + " " + c.name);
            open(platform);
            if (platform == "android") w_->page.resize(320, 568);
            c.opener(*view_);
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
            Dialog* dlg = dialog();
            ASSERT_NE(dlg, nullptr);
            const QList<QWidget*> stops = tab_stops(dlg);
            QList<QWidget*> actions;
            for (QWidget* w : stops)
                for (QWidget* a : dlg->action_widgets())
                    if (w == a || a->isAncestorOf(w)) actions << w;
            ASSERT_FALSE(actions.isEmpty());

            // The dialog opens with the keys in its content, where that has a control.
            QWidget* start = QApplication::focusWidget();
            ASSERT_TRUE(stops.contains(start)) << stop_name(start).toStdString();
            EXPECT_EQ(actions.contains(start), stops.size() == actions.size()) << stop_name(start).toStdString();

            QList<QWidget*> forward{start};
            for (int i = 0; i < stops.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                forward << QApplication::focusWidget();
            }
            QStringList names;
            for (QWidget* w : forward) names << stop_name(w);
            const std::string walk = names.join(" > ").toStdString();
            EXPECT_EQ(forward.back(), start) << walk;  // wrapped
            forward.removeLast();
            for (QWidget* w : stops) EXPECT_EQ(forward.count(w), 1) << stop_name(w).toStdString() << ": " << walk;
            // The action buttons are the last stops before the walk wraps.
            for (int i = 0; i < forward.size(); ++i)
                EXPECT_EQ(actions.contains(forward[i]), i >= forward.size() - actions.size())
                    << stop_name(forward[i]).toStdString() << ": " << walk;

            QList<QWidget*> backward;
            for (int i = 0; i < stops.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
                backward.prepend(QApplication::focusWidget());
            }
            EXPECT_EQ(backward, forward) << walk;
            w_.reset();
        }
    }
}

// Where a dialog scrolls (the generator, the settings, the account form),
// each control that Tab or Shift+Tab gives the keys to is scrolled whole into
// view, its frame and focus ring included, also where the walk wraps from one
// end to the other. On a phone the edit form fits, its long comment scrolling
// inside a capped field: the walk goes on round it without the field's
// layout getting stuck.
TEST_F(KeyboardPaths, TabScrollsTheFocusedControlWholeIntoView) {
    struct Case {
        const char* name;
        const char* platform;
        QSize size;
        std::function<void(MainView&)> opener;
        // The dialog's column scrolls; else its capped comment field does.
        bool column_scrolls = true;
    };
    const auto gen = [](MainView& v) { v._gen_pass(); };
    const auto settings = [](MainView& v) { v._open_settings(); };
    const auto add = [](MainView& v) { v.add_account(); };
    const auto edit = [](MainView& v) { v.edit_account(); };
    const Case cases[] = {{"generator", "windows", {560, 420}, gen},     {"generator", "windows", {560, 380}, gen},
                          {"generator", "android", {320, 568}, gen},     {"settings", "windows", {560, 420}, settings},
                          {"settings", "android", {320, 568}, settings}, {"add", "windows", {560, 420}, add},
                          {"add", "windows", {560, 380}, add},           {"edit", "windows", {560, 420}, edit},
                          {"edit", "windows", {560, 380}, edit},
                          {"edit", "android", {320, 568}, edit, false}};
    // What a person looks at for a stop: a text field's frame, else the control.
    const auto shown = [](QWidget* w) -> QWidget* {
        auto* field = w ? qobject_cast<TextField*>(w->parentWidget()) : nullptr;
        return field ? field : w;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.platform + " " + std::to_string(c.size.width()) + "x" +
                     std::to_string(c.size.height()));
        open(c.platform);
        w_->page.resize(c.size);
        c.opener(*view_);
        settle();
        ASSERT_NE(dialog(), nullptr);
        auto* scroll = dialog()->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        if (c.column_scrolls)
            ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);  // it scrolls at this size
        else
            ASSERT_GT(find<TextField>("comment_field")->text_edit()->verticalScrollBar()->maximum(), 0);
        const int stops = tab_stops(dialog()).size();
        // Twice round forward, then twice round backward.
        for (const auto& [key, modifier] : {std::pair{Qt::Key_Tab, Qt::NoModifier},
                                            std::pair{Qt::Key_Backtab, Qt::ShiftModifier}}) {
            for (int i = 0; i < 2 * stops; ++i) {
                QTest::keyClick(QApplication::focusWidget(), key, modifier);
                QCoreApplication::processEvents();
                QWidget* focus = QApplication::focusWidget();
                ASSERT_TRUE(focus && dialog()->isAncestorOf(focus));
                EXPECT_TRUE(shown_whole(shown(focus), &w_->page)) << key_name(key) << " " << i;
            }
        }
        w_.reset();
    }
}

// A dialog with a scroll area of its own, where the walk wraps: the first
// field of the account form comes back into view after the last button.
TEST_F(KeyboardPaths, TabWrapBringsTheAccountFormsFirstFieldIntoView) {
    open("windows");
    w_->page.resize(560, 380);
    view_->add_account();
    settle();
    ASSERT_NE(dialog(), nullptr);
    auto* scroll = dialog()->findChild<QScrollArea*>("account_form_scroll");
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    find<TextField>("comment_field")->editor()->setFocus(Qt::TabFocusReason);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    for (const char* name : {"cancel_btn", "save_btn", "acc_name_field_edit"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(focused(), name);
    }
    settle();
    EXPECT_TRUE(shown_whole(find<QWidget>("acc_name_field"), &w_->page));
}

}  // namespace
