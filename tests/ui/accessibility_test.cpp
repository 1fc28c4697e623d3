// What screen readers and keyboard users get: every labelled control names
// itself by its label, the account list is reached with Tab and moved with the
// keys, and the login's show-password control works from the keyboard.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>

#include "account_list.h"
#include "controls.h"
#include "db_service.h"
#include "login_view.h"
#include "main_view.h"
#include "page.h"
#include "ui_test_support.h"

namespace {

using namespace ui_test;

// The name that assistive technology reads for a widget.
QString accessible_name(QWidget* widget) {
    if (!widget) return QStringLiteral("<missing>");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    return a ? a->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

QString text_of(const char* key) { return QString::fromStdString(Config::tr(key)); }

void activate(Page& page) {
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
}

// ---------------------------------------------------------------- accessible names

TEST(AccessibleNames, LoginFieldIsNamedByItsLabel) {
    QTemporaryDir dir;
    DatabaseService db(dir.path().toStdString());
    Page page("windows");
    page.emplace_view<LoginView>(page, db);
    page.show();
    EXPECT_EQ(accessible_name(page.findChild<QLineEdit*>("password")), "Master Password");
}

TEST(AccessibleNames, EveryFieldOfTheMainWindowAndItsDialogsIsNamed) {
    TempStore store;
    Language fr("fr");  // the labels as shown, in the language loaded at login
    Window w("windows");
    MainView& view = w.open(*store.db);

    // The filter's field and box stand beside the "Filter" text.
    EXPECT_EQ(accessible_name(view.filter_text_field), text_of("MainView.build_ui_win.filter.label"));
    EXPECT_EQ(accessible_name(view.filter_checkbox), text_of("MainView.build_ui_win.filter.label"));

    struct Dlg {
        void (MainView::*open)();
        std::vector<std::pair<const char*, const char*>> fields;  // field, label key
    };
    const Dlg dialogs[] = {
        {&MainView::add_account,
         {{"acc_name_field", "MainView.add_account.label_acc_name"},
          {"login_name_field", "MainView.add_account.label_login_name"},
          {"password_field", "MainView.add_account.label_password"},
          {"comment_field", "MainView.add_account.label_comment"}}},
        {&MainView::edit_account,
         {{"acc_name_field", "MainView.edit_account.label_acc_name"},
          {"login_name_field", "MainView.edit_account.label_login_name"},
          {"password_field", "MainView.edit_account.label_password"},
          {"comment_field", "MainView.edit_account.label_comment"}}},
        {&MainView::search_account, {{"query_field", "MainView.search_account.query_field"}}},
    };
    for (const Dlg& d : dialogs) {
        (view.*d.open)();
        for (const auto& [name, key] : d.fields) {
            SCOPED_TRACE(name);
            TextField* field = w.in_dialog<TextField>(name);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(accessible_name(field->editor()), text_of(key));
        }
        w.page.close(w.page.dialog());
    }

    // The generator: the slider and the symbols field stand beside or below their texts.
    view._gen_pass();
    EXPECT_EQ(accessible_name(w.in_dialog<QSlider>("length_slider")), "Length:");
    EXPECT_EQ(accessible_name(w.in_dialog<TextField>("symbols_field")->editor()), "Symbols (from list below):");
}

// Desktop: each control is named by the text beside it; phone: by the label
// inside it. A drop-down's name is its accessibleName (Qt reads it on
// Windows; on Linux a combo box reports its current text instead).
TEST(AccessibleNames, SettingsControlsAreNamedInBothForms) {
    TempStore store;
    const std::pair<const char*, const char*> controls[] = {
        {"lang_box", "MainView.open_settings.label_lang"},
        {"tz_box", "MainView.open_settings.label_tz"},
        {"db_box", "MainView.open_settings.label_db_file"},
        {"export_box", "MainView.open_settings.label_export_file"},
        {"import_box", "MainView.open_settings.label_import_file"},
    };
    for (const QString platform : {"windows", "android"}) {
        SCOPED_TRACE(platform.toStdString());
        Window w(platform);
        MainView& view = w.open(*store.db);
        view._open_settings();
        for (const auto& [name, key] : controls) {
            SCOPED_TRACE(name);
            if (auto* box = w.top_dialog()->findChild<Dropdown*>(name))
                EXPECT_EQ(box->accessibleName(), text_of(key));
            else
                EXPECT_EQ(accessible_name(w.in_dialog<TextField>(name)->editor()), text_of(key));
        }
    }
}

// ---------------------------------------------------------------- the account list from the keyboard

class ListKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = new TempStore;
        for (int i = 0; i < 40; ++i) {
            const std::string name = "Account " + std::string(i < 10 ? "0" : "") + std::to_string(i);
            store_->db->add_account(name, "login " + std::to_string(i), "pw", "");
        }
    }
    static void TearDownTestSuite() { delete store_; }
    static inline TempStore* store_ = nullptr;

    void open(const QString& platform) {
        w_ = std::make_unique<Window>(platform);
        view_ = &w_->open(*store_->db);
        activate(w_->page);
    }
    QWidget* focused() { return QApplication::focusWidget(); }
    // Presses `key` up to 30 times from the focused widget; whether the list got the focus.
    bool reaches_list(Qt::Key key) {
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(focused(), key);
            if (focused() == view_->acc_list) return true;
        }
        return false;
    }
    // The selection as a person sees it: the highlighted line and the details.
    void expect_selected(int idx) {
        EXPECT_EQ(view_->selected_index, idx);
        EXPECT_EQ(view_->acc_list->rows().highlighted(), idx);
        EXPECT_EQ(w_->text("detail_name").toStdString(), view_->accounts[static_cast<size_t>(idx)].acc_name);
        EXPECT_EQ(w_->text("detail_login_name").toStdString(),
                  "Login Name: " + view_->accounts[static_cast<size_t>(idx)].login_name);
        const QRect line = view_->acc_list->visualRect(view_->acc_list->model()->index(idx, 0));
        EXPECT_TRUE(view_->acc_list->viewport()->rect().contains(line.center())) << "line in view";
    }

    std::unique_ptr<Window> w_;
    MainView* view_ = nullptr;
};

TEST_F(ListKeys, TabAndShiftTabReachTheListInBothLayouts) {
    for (const QString platform : {"windows", "android"}) {
        SCOPED_TRACE(platform.toStdString());
        open(platform);
        QWidget* start = w_->find<QWidget>(platform == "windows" ? "search_account" : "search_btn");
        ASSERT_NE(start, nullptr);
        start->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(reaches_list(Qt::Key_Tab));
        start->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(reaches_list(Qt::Key_Backtab));
    }
}

TEST_F(ListKeys, MoveKeysSelectAsAClickDoes) {
    for (const QString platform : {"windows", "android"}) {
        SCOPED_TRACE(platform.toStdString());
        open(platform);
        const int last = static_cast<int>(view_->accounts.size()) - 1;
        ASSERT_GT(last, 30);
        view_->acc_list->setFocus(Qt::TabFocusReason);
        expect_selected(0);

        QTest::keyClick(view_->acc_list, Qt::Key_Down);
        expect_selected(1);
        QTest::keyClick(view_->acc_list, Qt::Key_Up);
        expect_selected(0);
        QTest::keyClick(view_->acc_list, Qt::Key_Up);  // stays on the first line
        expect_selected(0);
        QTest::keyClick(view_->acc_list, Qt::Key_End);
        expect_selected(last);
        QTest::keyClick(view_->acc_list, Qt::Key_Down);  // stays on the last line
        expect_selected(last);
        QTest::keyClick(view_->acc_list, Qt::Key_Home);
        expect_selected(0);

        QTest::keyClick(view_->acc_list, Qt::Key_PageDown);  // a page on, not to the end
        const int page = view_->selected_index;
        EXPECT_GT(page, 1);
        EXPECT_LT(page, last);
        expect_selected(page);
        QTest::keyClick(view_->acc_list, Qt::Key_PageDown);
        EXPECT_GT(view_->selected_index, page);
        QTest::keyClick(view_->acc_list, Qt::Key_PageUp);
        expect_selected(page);
        QTest::keyClick(view_->acc_list, Qt::Key_PageUp);
        expect_selected(0);

        // The same state as a click on that line gives.
        QTest::keyClick(view_->acc_list, Qt::Key_Down);
        QTest::keyClick(view_->acc_list, Qt::Key_Down);
        const QString by_keys = w_->text("detail_name") + w_->text("detail_password");
        view_->list_select(0);
        const QRect third = view_->acc_list->visualRect(view_->acc_list->model()->index(2, 0));
        QTest::mouseClick(view_->acc_list->viewport(), Qt::LeftButton, {}, third.center());
        expect_selected(2);
        EXPECT_EQ(w_->text("detail_name") + w_->text("detail_password"), by_keys);
    }
}

TEST_F(ListKeys, NothingSelectedTheFirstKeySelectsTheFirstLine) {
    open("windows");
    view_->list_select(-1);
    view_->acc_list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view_->acc_list, Qt::Key_Down);
    expect_selected(0);
}

// ---------------------------------------------------------------- the login's show-password control

TEST(LoginKeys, ShowPasswordIsATabStopThatSpaceToggles) {
    QTemporaryDir dir;
    DatabaseService db(dir.path().toStdString());
    Page page("windows");
    page.emplace_view<LoginView>(page, db);
    page.show();
    activate(page);
    auto* field = page.findChild<TextField*>("password_field");
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), field->editor());
    QTest::keyClicks(field->editor(), "s3cret");

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* reveal = QApplication::focusWidget();
    ASSERT_NE(reveal, nullptr);
    EXPECT_EQ(reveal->parentWidget(), field->line_edit());  // the control inside the field
    EXPECT_FALSE(field->revealed());
    QTest::keyClick(reveal, Qt::Key_Space);
    EXPECT_TRUE(field->revealed());
    EXPECT_EQ(field->line_edit()->displayText(), "s3cret");
    QTest::keyClick(reveal, Qt::Key_Space);
    EXPECT_FALSE(field->revealed());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), page.findChild<QWidget*>("login_btn"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), reveal);
    EXPECT_EQ(field->text(), "s3cret");
}

}  // namespace
