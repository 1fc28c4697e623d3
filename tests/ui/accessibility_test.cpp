// What screen readers and keyboard users get: every labelled control names
// itself by its label, the account list is reached with Tab and moved with the
// keys, and the login's show-password control works from the keyboard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account_list.h"
#include "db_service.h"
#include "dropdown.h"
#include "login_view.h"
#include "main_view.h"
#include "page.h"
#include "text_field.h"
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

// What a screen reader says a control is called. A drop-down's name is its
// accessibleName: on Linux Qt reports a combo box's current text instead.
QString spoken_name(QWidget* w) {
    if (qobject_cast<QComboBox*>(w)) return w->accessibleName();
    return accessible_name(w);
}

// "name (role, class)" for messages.
std::string describe(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return QStringLiteral("%1 \"%2\" (role %3, %4)")
        .arg(w->objectName(), spoken_name(w))
        .arg(a ? int(a->role()) : -1)
        .arg(QString::fromLatin1(w->metaObject()->className()))
        .toStdString();
}

// Every control inside `root` that Tab can reach, in the order of the focus
// chain: shown, enabled, taking the focus from Tab and not handing it on.
std::vector<QWidget*> tab_stops(QWidget* root) {
    std::vector<QWidget*> stops;
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (root->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy())
            stops.push_back(w);
    }
    return stops;
}

// A screen of the main window: the window itself or one of its dialogs.
struct Screen {
    std::string name;
    std::function<Dialog*(MainView&)> open;  // nullptr: the main window itself
};

const std::vector<Screen>& main_window_screens() {
    static const std::vector<Screen> screens = {
        {"main window", nullptr},
        {"search", [](MainView& v) { v.search_account(); return v.page.dialog(); }},
        {"add", [](MainView& v) { v.add_account(); return v.page.dialog(); }},
        {"edit", [](MainView& v) { v.edit_account(); return v.page.dialog(); }},
        {"export", [](MainView& v) { v._export_data(); return v.page.dialog(); }},
        {"import", [](MainView& v) { v._import_data(); return v.page.dialog(); }},
        {"settings", [](MainView& v) { v._open_settings(); return v.page.dialog(); }},
        {"generator", [](MainView& v) { v._gen_pass(); return v.page.dialog(); }},
        {"about", [](MainView& v) { v._show_about(); return v.page.dialog(); }},
    };
    return screens;
}

// Visits every screen on both platforms, in the language of the test: the
// login, then the main window and each of its dialogs. `visit` gets the
// screen's root: the page without a dialog, or the dialog on top.
void for_each_screen(DatabaseService& db, const std::function<void(QWidget* root)>& visit) {
    for (const QString platform : {"windows", "android"}) {
        SCOPED_TRACE(platform.toStdString());
        {
            SCOPED_TRACE("login");
            QTemporaryDir dir;
            DatabaseService login_db(dir.path().toStdString());
            Page page(platform);
            page.emplace_view<LoginView>(page, login_db);
            page.show();
            activate(page);
            visit(&page);
        }
        for (const Screen& screen : main_window_screens()) {
            SCOPED_TRACE(screen.name);
            Window w(platform);
            MainView& view = w.open(db);
            activate(w.page);
            QWidget* root = &w.page;
            if (screen.open) {
                root = screen.open(view);
                QCoreApplication::processEvents();
                ASSERT_NE(root, nullptr);
            }
            visit(root);
        }
    }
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

// Every control that Tab reaches, and every command button, has a name that
// says what it is or does, on every screen and in every language.
TEST(AccessibleNames, EveryTabStopAndEveryButtonOfEveryScreenIsNamed) {
    TempStore store;
    for (const char* lang : {"en", "zh", "fr"}) {
        SCOPED_TRACE(lang);
        Language language(lang);
        for_each_screen(*store.db, [](QWidget* root) {
            std::vector<QWidget*> controls = tab_stops(root);
            ASSERT_FALSE(controls.empty());
            for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
                if (button->isVisible() && std::find(controls.begin(), controls.end(), button) == controls.end())
                    controls.push_back(button);
            for (QWidget* w : controls) EXPECT_FALSE(spoken_name(w).trimmed().isEmpty()) << describe(w);
        });
    }
}

// The names of the controls that show no text of their own: the texts the
// program shows for the same thing, in the language of the main window.
TEST(AccessibleNames, IconButtonsAndUnlabelledControlsTakeTheTextsOfTheirCommands) {
    TempStore store;
    Language fr("fr");
    {
        Window w("windows");
        MainView& view = w.open(*store.db);
        for (const char* name : {"search_account", "_show_all_accounts", "add_account", "edit_account",
                                 "delete_account", "_export_data", "_import_data", "_open_settings", "_gen_pass",
                                 "_show_about"}) {
            auto* button = w.find<QToolButton>(name);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_FALSE(button->toolTip().isEmpty()) << name;
            EXPECT_EQ(accessible_name(button), button->toolTip()) << name;
        }
        EXPECT_EQ(accessible_name(view.acc_list), text_of("MainView.build_ui_android.upper_panel"));
        EXPECT_EQ(accessible_name(w.find<QWidget>("detail_comment_area")),
                  text_of("MainView.list_select.comment").trimmed());

        view._open_settings();
        const std::pair<const char*, const char*> pickers[] = {
            {"db_picker_click", "MainView.open_settings.label_db_file"},
            {"export_picker_click", "MainView.open_settings.label_export_file"},
            {"import_picker_click", "MainView.open_settings.label_import_file"},
        };
        for (const auto& [name, key] : pickers) EXPECT_EQ(accessible_name(w.in_dialog<QWidget>(name)), text_of(key));
        w.page.close(w.page.dialog());

        view._gen_pass();
        EXPECT_EQ(accessible_name(w.in_dialog<QWidget>("copy_btn")), text_of("MainView.gen_pass.copy_btn"));
        EXPECT_EQ(accessible_name(w.in_dialog<TextField>("password_field")->editor()),
                  text_of("MainView.gen_pass.password_field"));
        EXPECT_EQ(w.in_dialog<Dropdown>("preset_dropdown")->accessibleName(), text_of("MainView.gen_pass.preset"));
        for (QWidget* w2 : {static_cast<QWidget*>(w.in_dialog<QWidget>("copy_btn")),
                            static_cast<QWidget*>(w.in_dialog<Dropdown>("preset_dropdown"))})
            EXPECT_TRUE(w2->toolTip().isEmpty()) << w2->objectName().toStdString();  // a name, not a tooltip
    }
    {
        Window w("android");
        MainView& view = w.open(*store.db);
        const std::pair<const char*, const char*> buttons[] = {
            {"search_btn", "MainView.build_ui_win.IconButton.Search"},
            {"show_all_btn", "MainView.build_ui_win.IconButton.ShowAll"},
            {"menu_btn", "MainView.build_ui_android.PopupMenuButton.menu"},
        };
        for (const auto& [name, key] : buttons) {
            auto* button = w.find<QToolButton>(name);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_EQ(accessible_name(button), text_of(key)) << name;
            EXPECT_TRUE(button->toolTip().isEmpty()) << name;  // the phone has no tooltips
        }
        EXPECT_EQ(accessible_name(view.acc_list), text_of("MainView.build_ui_android.upper_panel"));
        EXPECT_EQ(accessible_name(w.find<QWidget>("detail_scroll")), text_of("MainView.build_ui_android.lower_panel"));
    }
    {
        // The login is shown before a language is loaded: always English.
        Language en("en");
        QTemporaryDir dir;
        DatabaseService db(dir.path().toStdString());
        Page page("windows");
        page.emplace_view<LoginView>(page, db);
        page.show();
        auto* field = page.findChild<TextField*>("password_field");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(accessible_name(field->reveal_control()), "Show password");
        EXPECT_TRUE(field->reveal_control()->toolTip().isEmpty());
    }
}

// The phone's menu names each of its commands by its text.
TEST(AccessibleNames, PhoneMenuEntriesAreNamed) {
    TempStore store;
    Language zh("zh");
    Window w("android");
    w.open(*store.db);
    auto* menu = w.find<QMenu>("popup_menu");
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(w.find<QToolButton>("menu_btn"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(a, nullptr);
    int named = 0;
    for (int i = 0; i < a->childCount(); ++i) {
        QAccessibleInterface* item = a->child(i);
        if (item->role() == QAccessible::Separator) continue;
        EXPECT_FALSE(item->text(QAccessible::Name).trimmed().isEmpty()) << i;
        ++named;
    }
    EXPECT_EQ(named, 8);
    menu->close();
}

// ---------------------------------------------------------------- focus in sight

// Each Tab stop of every screen looks different while it has the focus. What
// a person looks at is the whole text field for its editor and its
// show-password control.
TEST(FocusMarks, EveryTabStopOfEveryScreenShowsTheFocus) {
    TempStore store;
    const auto shown = [](QWidget* w) -> QWidget* {
        for (QWidget* p = w; p; p = p->parentWidget())
            if (auto* field = qobject_cast<TextField*>(p)) return field;
        return w;
    };
    for_each_screen(*store.db, [&](QWidget* root) {
        root->window()->setAttribute(Qt::WA_KeyboardFocusChange);  // as Tab leaves it
        for (QWidget* w : tab_stops(root)) {
            if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
            QCoreApplication::processEvents();
            ASSERT_EQ(QApplication::focusWidget(), nullptr);
            const QImage before = shown(w)->grab().toImage();
            w->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            ASSERT_EQ(QApplication::focusWidget(), w) << describe(w);
            EXPECT_TRUE(shown(w)->grab().toImage() != before) << describe(w);
        }
    });
}

// On the phone Tab goes down the screen: the list, the details, then the
// bottom bar from left to right.
TEST(TabOrder, PhoneFollowsTheScreenFromTopToBottom) {
    TempStore store;
    Window w("android");
    w.open(*store.db);
    QStringList order;
    for (QWidget* stop : tab_stops(&w.page)) order << stop->objectName();
    EXPECT_EQ(order, (QStringList{"acc_list", "detail_scroll", "detail_comment_area", "search_btn", "show_all_btn",
                                  "menu_btn"}));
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
