// Adding, editing and deleting accounts through the main window's toolbar and
// the add and edit dialogs, typed into and clicked as a person would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <date/date.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "account_list.h"
#include "db_service.h"
#include "main_view.h"
#include "page.h"
#include "style.h"
#include "text_field.h"
#include "ui_test_support.h"

namespace {

using namespace ui_test;
using std::chrono::seconds;
using std::chrono::system_clock;

// ---- typing and clicking

// Types `text` into a widget: ASCII as key presses, a line break as Return,
// anything else as an input method would commit it (Chinese, accents).
void type(QWidget* editor, const QString& text) {
    // Sends one QChar at a time: ASCII goes through QTest::keyClick as a real key press, so
    // editors see the same key events a keyboard makes, while a non-ASCII character has no Latin-1
    // key and is delivered as an input-method commit, which an editor inserts at the caret.
    for (const QChar ch : text) {
        // Return ends a QLineEdit without inserting anything, while a QPlainTextEdit starts a new
        // block, which is how the comment field gets its lines.
        if (ch == '\n') {
            QTest::keyClick(editor, Qt::Key_Return);
        } else if (ch.unicode() < 128) {
            QTest::keyClick(editor, ch.toLatin1());
        } else {
            // sendEvent delivers the commit synchronously and straight to `editor`, whether or not
            // it has focus, so the character is in place when the next one is sent.
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QCoreApplication::sendEvent(editor, &commit);
        }
    }
}

// Selects all of an editor's text and types over it.
void retype(QWidget* editor, const QString& text) {
    // Focus first so that Ctrl+A selects in this editor. Typing then replaces the selection, and
    // Delete clears it when the new text is empty. In a read-only editor neither step changes the
    // text.
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    else
        type(editor, text);
}

void click(QWidget* widget) {
    // A fatal assertion inside a helper returns only from the helper, so a missing widget is
    // reported as a failure instead of crashing, and the test goes on.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton);
}

// ---- reading the page

Dialog* open_dialog(Window& w) { return w.top_dialog(); }

// Opens the edit dialog of the account in list row `row`, in an active window of
// the given size (the caret moves and blinks only there); no value when the
// window did not become active.
Dialog* open_edit_in_active_window(Window& w, DatabaseService& db, QSize size, int row) {
    // Resizing before the view opens means its first layout already uses this size.
    w.page.resize(size);
    MainView& view = w.open(db);
    w.page.activateWindow();
    // qWaitForWindowActive gives up after its default timeout and returns false, and the caller
    // then gets nullptr and can assert on it.
    if (!QTest::qWaitForWindowActive(&w.page)) return nullptr;
    // Selects and opens through the view's own calls, not through clicks, because only the dialog
    // is under test here.
    view.list_select(row);
    view.edit_account();
    return open_dialog(w);
}

// findChild searches all descendants by objectName and returns null when none matches. editor()
// dereferences the result unchecked, so it is used only on names the dialog is known to have.
TextField* field(Dialog* dlg, const char* name) { return dlg->findChild<TextField*>(name); }
QWidget* editor(Dialog* dlg, const char* name) { return field(dlg, name)->editor(); }

QString dialog_title(Dialog* dlg) {
    auto* label = dlg->findChild<QLabel*>("dialog_title");
    // An empty string when the label is missing lets the comparison fail in the usual way instead
    // of crashing on null.
    return label ? label->text() : QString();
}

// Keeps the rows' order, so comparing with FIVE also checks that nothing was reordered.
std::vector<std::string> names(const std::vector<AccountRow>& rows) {
    std::vector<std::string> out;
    for (const AccountRow& r : rows) out.push_back(r.acc_name);
    return out;
}

// Reads the display text of column 0 from the list's model, so it checks what the person sees and
// not the view's `accounts` vector.
std::vector<std::string> list_lines(MainView& view) {
    std::vector<std::string> out;
    for (int i = 0; i < view.acc_list->model()->rowCount(); ++i)
        out.push_back(view.acc_list->model()->index(i, 0).data().toString().toStdString());
    return out;
}

// A line counts as highlighted only when its background role is exactly the BLUE_100 colour. A row
// with no background gives an invalid QColor, which never equals it.
std::vector<int> highlighted_lines(MainView& view) {
    std::vector<int> lines;
    for (int i = 0; i < view.acc_list->model()->rowCount(); ++i)
        if (view.acc_list->model()->index(i, 0).data(Qt::BackgroundRole).value<QColor>() == style::color("BLUE_100"))
            lines.push_back(i);
    return lines;
}

// Stored times carry whole seconds, so the bounds are floored too. For example, a save at
// 10:00:00.700 is stored as 10:00:00, which still satisfies >= a `before` of 10:00:00 and not
// 10:00:00.700.
system_clock::time_point now_s() { return std::chrono::floor<seconds>(system_clock::now()); }

system_clock::time_point parse_time(const QString& text) {
    // For example, "2025-01-02 08:34:05" parses to that instant taken as UTC. On a mismatch the
    // stream's failbit is set and `t` stays at the epoch, so the EXPECT reports the text and the
    // range checks after it fail as well.
    std::istringstream in(text.toStdString());
    date::sys_seconds t{};
    in >> date::parse("%Y-%m-%d %H:%M:%S", t);
    EXPECT_FALSE(in.fail()) << text.toStdString();
    return t;
}

// A time shown in Asia/Kolkata (UTC+05:30 all year) lies within [from, to].
void expect_kolkata_time_within(const QString& shown, system_clock::time_point from, system_clock::time_point to) {
    // Kolkata is 5 h 30 min = 330 minutes ahead of UTC, so subtracting that gives UTC. For
    // example, a shown 08:34:05 is 03:04:05 UTC.
    const auto utc = parse_time(shown) - std::chrono::minutes(5 * 60 + 30);
    EXPECT_GE(utc, from) << shown.toStdString();
    EXPECT_LE(utc, to) << shown.toStdString();
}

// ---- fixture

class AccountDialogTest : public ::testing::Test {
protected:
    // One store for the suite (opening it derives a key: slow); every test
    // starts from the same five accounts, created long ago.
    static void SetUpTestSuite() { store_ = new TempStore; }
    // Deletes the shared store once all tests of the suite have run.
    static void TearDownTestSuite() { delete store_; }

    void SetUp() override {
        // Removes whatever an earlier test left, so every test and every case that calls SetUp
        // again starts from exactly these five rows in this order.
        for (const AccountRow& r : db().get_accounts(false)) ASSERT_TRUE(db().delete_account(r.acc_name).success);
        for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta", "Echo"})
            ASSERT_TRUE(db().add_account(name, std::string(name) + "@example.com", std::string("pw-") + name,
                                         std::string("comment of ") + name)
                            .success);
        // Gives every row one fixed creation time, so a test can check an exact shown time, which
        // a time taken when the suite runs would not allow.
        store_->exec_sql("UPDATE accounts SET created_at = '2025-01-02 03:04:05';");
    }

    // Shared by all tests through the static pointer; each test's SetUp only resets its rows.
    static inline TempStore* store_ = nullptr;
    DatabaseService& db() { return *store_->db; }
    std::vector<AccountRow> stored() { return db().get_accounts(true); }

    // Clicks a toolbar button by its handler's name.
    static void press(Window& w, const char* handler) { click(w.find<QToolButton>(handler)); }
    static void select_line(MainView& view, int line) {
        // The row's rectangle in viewport coordinates. An invalid rectangle means the row is not
        // laid out, and a click would miss it.
        const QRect rect = view.acc_list->visualRect(view.acc_list->model()->index(line, 0));
        ASSERT_TRUE(rect.isValid());
        // Clicking the row's centre selects it as a mouse would, and the assertion checks that the
        // view's own index followed.
        QTest::mouseClick(view.acc_list->viewport(), Qt::LeftButton, {}, rect.center());
        ASSERT_EQ(view.selected_index, line);
    }
};

// The same names in the order SetUp adds them, which is also the order stored() and the list show
// them in.
const std::vector<std::string> FIVE = {"Alpha", "Bravo", "Charlie", "Delta", "Echo"};

// ---- the dialogs' shape

TEST_F(AccountDialogTest, ContentWidthFollowsThePageWidth) {
    // The expectations fit 80% of the page width truncated and held between 420 and 800, and 640
    // when the width is not known. For example, 601 gives 480.8, so 480; 524 gives 419.2, raised
    // to 420; 1600 gives 1280, capped at 800.
    struct Case {
        std::optional<int> page_width;  // none: the page has not been shown yet
        int expected;
    };
    const Case cases[] = {{std::nullopt, 640}, {0, 640},   {300, 420},  {500, 420},
                          {524, 420},          {600, 480}, {601, 480},  {1000, 800}, {1600, 800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page_width ? std::to_string(*c.page_width) : "unknown");
        // In a frame of its own, so that the page can be as narrow as asked.
        QWidget frame;
        frame.resize(1000, 700);
        Page page("windows", &frame);
        // A page without a width to test still gets 1000, but its frame is never shown, so the
        // page stays hidden and has no known width.
        page.setGeometry(0, 0, c.page_width.value_or(1000), 700);
        if (c.page_width) frame.show();
        // Checks the setup itself: a hidden page stands for "unknown" (-1) and a shown one has
        // exactly the asked width, including 0.
        ASSERT_EQ(page.isVisible() ? page.width() : -1, c.page_width.value_or(-1));
        MainView& view = page.emplace_view<MainView>(page, db());
        // Runs the same checks for both dialogs through member-function pointers. Edit acts on the
        // view's default selection.
        for (auto open : {&MainView::add_account, &MainView::edit_account}) {
            (view.*open)();
            Dialog* dlg = page.dialog();
            ASSERT_TRUE(dlg && dlg->is_open());
            auto* form = dlg->findChild<QWidget*>("account_form");
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->sizeHint().width(), c.expected);
            // A std::optional compares as smaller than any int when empty, so the unknown case
            // skips this check. Only wide pages are checked for the form's real width, after
            // processEvents lets the layout apply.
            if (c.page_width >= 1000) {
                QCoreApplication::processEvents();
                EXPECT_EQ(form->width(), c.expected);
            }
            // However narrow the page, the dialog stays on it, its buttons in reach.
            if (c.page_width >= 300) {
                EXPECT_TRUE(page.rect().contains(dlg->geometry())) << dlg->geometry().width();
            }
            // Each dialog is closed before the next opens, so page.dialog() always refers to the
            // one just opened.
            page.close(dlg);
        }
    }
}

TEST_F(AccountDialogTest, AddAndEditDialogsShareOneShape) {
    struct Case {
        const char* lang;
        const char* handler;
        QString title;
        QStringList labels;  // name, login name, password, comment
        QStringList buttons;
        QStringList filled;  // the texts the fields start with
    };
    const QStringList charlie = {"Charlie", "Charlie@example.com", "pw-Charlie", "comment of Charlie"};
    const Case cases[] = {
        {"en", "add_account", "Add Account", {"Account Name", "Login Name", "Password", "comment"},
         {"Cancel", "Save"}, {"", "", "", ""}},
        {"en", "edit_account", "Edit Account", {"Account Name", "Login Name", "Password", "comment"},
         {"Cancel", "Save"}, charlie},
        {"zh", "add_account", "添加账户", {"账户名称", "登录名", "密码", "备注"}, {"取消", "保存"}, {"", "", "", ""}},
        {"fr", "edit_account", "Modifier le compte",
         {"Nom du compte", "Nom de connexion", "Mot de passe", "Remarque"}, {"Annuler", "Enregistrer"}, charlie},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.handler);
        Language lang(c.lang);
        Window w("windows");
        MainView& view = w.open(db());
        select_line(view, 2);
        press(w, c.handler);
        Dialog* dlg = open_dialog(w);
        ASSERT_NE(dlg, nullptr);
        // The page's current dialog and the topmost open one are the same widget.
        EXPECT_EQ(w.page.dialog(), dlg);
        EXPECT_FALSE(dlg->modal());
        EXPECT_EQ(dialog_title(dlg), c.title);
        EXPECT_EQ(dlg->findChild<QLabel*>("dialog_title")->font().pixelSize(), 14);

        // Top-to-bottom order; each field's y in dialog coordinates must be larger than the one
        // before.
        const char* order[] = {"acc_name_field", "login_name_field", "password_field", "comment_field"};
        int last_y = -1;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(order[i]);
            TextField* f = field(dlg, order[i]);
            ASSERT_NE(f, nullptr);
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(f->label(), c.labels[i]);
            EXPECT_EQ(f->text(), c.filled[i]);
            EXPECT_EQ(f->editor()->font().pixelSize(), 14);
            const int y = f->mapTo(dlg, QPoint()).y();
            EXPECT_GT(y, last_y);
            last_y = y;
            const bool comment = i == 3;
            EXPECT_EQ(f->multiline(), comment);
            // Only the single-line fields have the fixed 40-pixel height; the comment's height
            // depends on its text.
            if (!comment) {
                EXPECT_EQ(f->height(), 40);
            }
            // Exactly one field is read-only: the account name, and only when editing.
            EXPECT_EQ(f->read_only(), i == 0 && std::string(c.handler) == "edit_account");
        }
        // The password shows as typed; the comment has room for five lines at least.
        EXPECT_EQ(field(dlg, "password_field")->line_edit()->echoMode(), QLineEdit::Normal);
        // Uses the comment editor's own font, since the five-line minimum is in its line spacing.
        const int line = field(dlg, "comment_field")->text_edit()->fontMetrics().lineSpacing();
        EXPECT_GE(field(dlg, "comment_field")->height(), 5 * line);

        // Cancel, then Save, left to right.
        const QList<QWidget*> actions = dlg->action_widgets();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(qobject_cast<QPushButton*>(actions[0])->text(), c.buttons[0]);
        EXPECT_EQ(qobject_cast<QPushButton*>(actions[1])->text(), c.buttons[1]);
        EXPECT_LT(actions[0]->x(), actions[1]->x());
    }
}

TEST_F(AccountDialogTest, CommentFieldGrowsWithItsTextAndTheDialogStaysOnThePage) {
    Window w("windows");
    w.open(db());
    // The window must be active for the editor to get real focus and a caret whose rectangle the
    // checks below use.
    w.page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.page));
    press(w, "add_account");
    Dialog* dlg = open_dialog(w);
    TextField* comment = field(dlg, "comment_field");
    auto* edit = comment->text_edit();
    edit->setFocus();
    // The height with no text, as the baseline for growth.
    const int empty_height = comment->height();
    type(edit, "1\n2\n3\n4\n5\n6\n7\n8");
    // Lets the layout react to the eight lines before the height is read.
    QCoreApplication::processEvents();
    EXPECT_GT(comment->height(), empty_height);
    // A hundred more lines are far more than any page holds, so the field must stop growing and
    // scroll inside.
    for (int i = 0; i < 100; ++i) type(edit, "\nmore");
    auto* scroll = dlg->findChild<QScrollArea*>("account_form_scroll");
    ASSERT_NE(scroll, nullptr);
    // Maps the caret's lower-left point from the editor's viewport into the form's scroll
    // viewport, so both scroll levels count in one check.
    auto caret_in_view = [&] {
        return edit->viewport()->mapTo(scroll->viewport(), edit->cursorRect().bottomLeft());
    };
    // The form follows the caret once the layout has caught up: on a busy
    // machine that takes a few turns of the event loop.
    for (int waited = 0; waited < 3000 && !scroll->viewport()->rect().contains(caret_in_view()); waited += 20)
        QTest::qWait(20);
    // The dialog and its buttons stay on the page; the field, grown to the
    // room the page leaves, scrolls inside to the caret.
    EXPECT_TRUE(w.page.rect().contains(dlg->geometry()));
    auto* save = dlg->findChild<QPushButton*>("save_btn");
    // The Save button's rectangle in dialog coordinates must lie inside the dialog, so it stays
    // reachable however long the comment gets.
    EXPECT_TRUE(dlg->rect().contains(QRect(save->mapTo(dlg, QPoint()), save->size())));
    // A value above 0 means the editor itself scrolled, and not only the form around it.
    EXPECT_GT(edit->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(edit->viewport()->rect().contains(edit->cursorRect()));
    EXPECT_TRUE(scroll->viewport()->rect().contains(caret_in_view())) << caret_in_view().y();
}

// ---- adding

TEST_F(AccountDialogTest, AddByKeyboardStoresTrimmedTextsAndSelectsTheNewRow) {
    Window w("windows");
    MainView& view = w.open(db());
    // Set before anything is shown, so the detail's creation time is formatted in this zone.
    view.time_zone = "Asia/Kolkata";
    select_line(view, 1);
    w.page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.page));

    // Floored to the second, so the stored time, also in whole seconds, can equal it.
    const auto before = now_s();
    press(w, "add_account");
    Dialog* dlg = open_dialog(w);
    ASSERT_NE(dlg, nullptr);
    // The keys go to the account name first, Tab walks the fields and then the buttons.
    EXPECT_EQ(QApplication::focusWidget(), editor(dlg, "acc_name_field"));
    // Blanks around the name and non-ASCII letters, the latter sent as input-method commits, check
    // both trimming and Unicode handling.
    type(QApplication::focusWidget(), "  Zoë 银行  ");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor(dlg, "login_name_field"));
    type(QApplication::focusWidget(), "   me@x ");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor(dlg, "password_field"));
    type(QApplication::focusWidget(), " p w ");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor(dlg, "comment_field"));
    type(QApplication::focusWidget(), "  line 1\n  line 2  \n");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dlg->findChild<QPushButton*>("cancel_btn"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dlg->findChild<QPushButton*>("save_btn"));
    // Space activates the focused push button, so Save is pressed with the keyboard alone.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    const auto after = now_s();

    EXPECT_FALSE(dlg->is_open());
    EXPECT_TRUE(w.page.open_dialogs().isEmpty());
    // A successful save shows no message at all.
    EXPECT_EQ(w.page.snack_bar(), nullptr);

    const std::vector<AccountRow> rows = stored();
    // The new row is stored last, after the five from SetUp.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows.back().acc_name, "Zoë 银行");
    EXPECT_EQ(rows.back().login_name, "me@x");
    EXPECT_EQ(rows.back().password, "p w");
    EXPECT_EQ(rows.back().comment, "line 1\n  line 2");

    ASSERT_EQ(view.accounts.size(), 6u);
    const AccountRow& added = view.accounts.back();
    EXPECT_EQ(added.acc_name, rows.back().acc_name);
    EXPECT_EQ(added.login_name, rows.back().login_name);
    EXPECT_EQ(added.password, rows.back().password);
    EXPECT_EQ(added.comment, rows.back().comment);
    // An account that was never edited has an empty update time, which differs from a missing one.
    EXPECT_EQ(added.updated_at, std::optional<std::string>(""));
    ASSERT_TRUE(added.created_at);
    EXPECT_GE(parse_time(QString::fromStdString(*added.created_at)), before);
    EXPECT_LE(parse_time(QString::fromStdString(*added.created_at)), after);

    // Appended as the sixth line, selected and highlighted, with its details shown.
    EXPECT_EQ(view.selected_index, 5);
    EXPECT_EQ(highlighted_lines(view), std::vector<int>{5});
    EXPECT_EQ(list_lines(view).back(), "Zoë 银行");
    EXPECT_EQ(w.text("detail_name"), "Zoë 银行");
    EXPECT_EQ(w.text("detail_login_name"), "Login Name: me@x");
    EXPECT_EQ(w.text("detail_password"), "Password  : p w");
    EXPECT_EQ(w.text("detail_comment"), "line 1\n  line 2");
    EXPECT_EQ(w.text("detail_updated_at"), "updated at: ");
    // The creation time in the chosen zone.
    const QString created = w.text("detail_created_at");
    ASSERT_TRUE(created.startsWith("created at: "));
    // Skips the 12 characters of "created at: " and checks that the Kolkata time converted back to
    // UTC lies between the two timestamps.
    expect_kolkata_time_within(created.mid(12), before, after);
}

TEST_F(AccountDialogTest, AddWhileTheListIsNarrowedAppendsToItAndSelectsTheNewRow) {
    Window w("windows");
    MainView& view = w.open(db());
    // As a search or the filter leaves the list.
    view.accounts = {view.accounts[0], view.accounts[3]};
    view.list_select(0);
    press(w, "add_account");
    Dialog* dlg = open_dialog(w);
    // Each editor gets its text directly. Focus is not moved, because only the saved values matter
    // here.
    type(editor(dlg, "acc_name_field"), "Zulu");
    type(editor(dlg, "login_name_field"), "z");
    type(editor(dlg, "password_field"), "zz");
    click(dlg->findChild<QPushButton*>("save_btn"));

    EXPECT_EQ(names(view.accounts), (std::vector<std::string>{"Alpha", "Delta", "Zulu"}));
    EXPECT_EQ(list_lines(view), (std::vector<std::string>{"Alpha", "Delta", "Zulu"}));
    EXPECT_EQ(view.selected_index, 2);
    EXPECT_EQ(w.text("detail_name"), "Zulu");
    // An untouched comment is stored and shown as an empty string.
    EXPECT_EQ(w.text("detail_comment"), "");
    EXPECT_EQ(stored().size(), 6u);
    EXPECT_EQ(stored().back().comment, "");
}

TEST_F(AccountDialogTest, BlankRequiredFieldsStopWithTheFirstMissingOnesText) {
    struct Case {
        const char* handler;
        // The edit dialog's name is not retyped, because it takes no keys.
        QString name, login, password;  // typed over what the field holds (the edit's name is read-only)
        const char* message;
    };
    // Name, then login name, then password: the first blank one decides the message. Blank
    // includes tabs and the ideographic space U+3000. Add's messages have no "!", and edit's
    // messages end with one.
    const Case cases[] = {
        {"add_account", "", "", "", "Please enter account name"},
        {"add_account", "   ", " \t", "  ", "Please enter account name"},
        {"add_account", " \u3000", "me", "pw", "Please enter account name"},  // ideographic space
        {"add_account", "Zulu", "   ", "", "Please enter login name"},
        {"add_account", "Zulu", "me", "    ", "Please enter password"},
        {"edit_account", "", "  ", "  ", "Please enter login name!"},
        {"edit_account", "", "me", " ", "Please enter password!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.handler) + " → " + c.message);
        Window w("windows");
        MainView& view = w.open(db());
        select_line(view, 2);
        press(w, c.handler);
        Dialog* dlg = open_dialog(w);
        ASSERT_NE(dlg, nullptr);
        if (std::string(c.handler) == "add_account") retype(editor(dlg, "acc_name_field"), c.name);
        retype(editor(dlg, "login_name_field"), c.login);
        retype(editor(dlg, "password_field"), c.password);
        // A snapshot of what the fields hold after typing, to prove that a refused save neither
        // clears nor trims them.
        const QStringList typed = {field(dlg, "acc_name_field")->text(), field(dlg, "login_name_field")->text(),
                                   field(dlg, "password_field")->text()};
        click(dlg->findChild<QPushButton*>("save_btn"));

        EXPECT_EQ(w.page.snack_text(), c.message);
        // Open as it was; nothing stored or changed.
        EXPECT_TRUE(dlg->is_open());
        EXPECT_EQ(open_dialog(w), dlg);
        EXPECT_EQ(typed, (QStringList{field(dlg, "acc_name_field")->text(), field(dlg, "login_name_field")->text(),
                                      field(dlg, "password_field")->text()}));
        EXPECT_EQ(names(stored()), FIVE);
        // Charlie's stored row keeps its login name and still has no update time, so no update
        // reached the store.
        EXPECT_EQ(stored()[2].login_name, "Charlie@example.com");
        EXPECT_FALSE(stored()[2].updated_at);
        EXPECT_EQ(names(view.accounts), FIVE);
        // The selection made before opening the dialog survives the refused save.
        EXPECT_EQ(view.selected_index, 2);
    }
}

TEST_F(AccountDialogTest, DuplicateNameShowsTheStoresAnswerAndClosesTheDialog) {
    Window w("windows");
    MainView& view = w.open(db());
    select_line(view, 3);
    press(w, "add_account");
    Dialog* dlg = open_dialog(w);
    // " Bravo " is trimmed to an existing name, so the store itself refuses it, and its error text
    // is shown word for word after the prefix.
    type(editor(dlg, "acc_name_field"), " Bravo ");
    type(editor(dlg, "login_name_field"), "someone else");
    type(editor(dlg, "password_field"), "other");
    click(dlg->findChild<QPushButton*>("save_btn"));

    EXPECT_EQ(w.page.snack_text(),
              "Add account failed! Error: Unexpected database error - UNIQUE constraint failed: accounts.acc_name");
    // Unlike a blank field, a refusal by the store closes the dialog.
    EXPECT_FALSE(dlg->is_open());
    EXPECT_EQ(names(view.accounts), FIVE);
    EXPECT_EQ(list_lines(view), FIVE);
    // The list and the selection (Delta) are left as they were before the dialog opened.
    EXPECT_EQ(view.selected_index, 3);
    EXPECT_EQ(w.text("detail_name"), "Delta");
    EXPECT_EQ(stored()[1].login_name, "Bravo@example.com");
}

// ---- editing

TEST_F(AccountDialogTest, EditRewritesTheRowInPlaceAndKeepsItsCreationTime) {
    Window w("windows");
    MainView& view = w.open(db());
    view.time_zone = "Asia/Kolkata";
    select_line(view, 2);
    w.page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.page));
    press(w, "edit_account");
    Dialog* dlg = open_dialog(w);
    ASSERT_NE(dlg, nullptr);
    // The name is read-only, so the keys start in the login name.
    EXPECT_EQ(QApplication::focusWidget(), editor(dlg, "login_name_field"));

    // The name takes no keys.
    click(editor(dlg, "acc_name_field"));
    // Neither a typed letter nor Backspace changes the name.
    type(editor(dlg, "acc_name_field"), "X");
    QTest::keyClick(editor(dlg, "acc_name_field"), Qt::Key_Backspace);
    EXPECT_EQ(field(dlg, "acc_name_field")->text(), "Charlie");

    const auto before = now_s();
    retype(editor(dlg, "login_name_field"), "  新的登录  ");
    retype(editor(dlg, "password_field"), " s3cret ");
    // A comment made only of blanks and a line break trims to nothing and is stored as "".
    retype(editor(dlg, "comment_field"), "   \n   ");  // a comment of blanks is saved empty
    click(dlg->findChild<QPushButton*>("save_btn"));
    const auto after = now_s();

    EXPECT_FALSE(dlg->is_open());
    EXPECT_EQ(w.page.snack_bar(), nullptr);
    const std::vector<AccountRow> rows = stored();
    // The edited account keeps its place among the five, not moved to the end.
    EXPECT_EQ(names(rows), FIVE);  // in its place
    EXPECT_EQ(rows[2].login_name, "新的登录");
    EXPECT_EQ(rows[2].password, "s3cret");
    EXPECT_EQ(rows[2].comment, "");
    // Editing leaves the creation time as SetUp wrote it and sets an update time.
    EXPECT_EQ(rows[2].created_at, std::optional<std::string>("2025-01-02 03:04:05"));
    EXPECT_TRUE(rows[2].updated_at);

    ASSERT_EQ(view.accounts.size(), 5u);
    const AccountRow& edited = view.accounts[2];
    EXPECT_EQ(edited.acc_name, "Charlie");
    EXPECT_EQ(edited.login_name, "新的登录");
    EXPECT_EQ(edited.password, "s3cret");
    EXPECT_EQ(edited.comment, "");
    EXPECT_EQ(edited.created_at, std::optional<std::string>("2025-01-02 03:04:05"));
    // Only the edited row changes; its neighbour keeps its texts.
    EXPECT_EQ(view.accounts[1].login_name, "Bravo@example.com");

    EXPECT_EQ(view.selected_index, 2);
    EXPECT_EQ(highlighted_lines(view), std::vector<int>{2});
    EXPECT_EQ(w.text("detail_name"), "Charlie");
    EXPECT_EQ(w.text("detail_login_name"), "Login Name: 新的登录");
    EXPECT_EQ(w.text("detail_password"), "Password  : s3cret");
    EXPECT_EQ(w.text("detail_comment"), "");
    // The stored 03:04:05 UTC shown in Kolkata: 03:04:05 + 5:30 = 08:34:05.
    EXPECT_EQ(w.text("detail_created_at"), "created at: 2025-01-02 08:34:05");
    const QString updated = w.text("detail_updated_at");
    ASSERT_TRUE(updated.startsWith("updated at: "));
    // The update time, converted back to UTC, must lie between the two timestamps taken around the
    // save.
    expect_kolkata_time_within(updated.mid(12), before, after);
}

TEST_F(AccountDialogTest, NameImportedWithBlanksAroundItCanBeEditedAndDeleted) {
    // A plain import keeps the name exactly as the file has it.
    const QString csv = store_->dir.filePath("padded.csv");
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The quoted " padded " keeps its blanks. "padded" is a separate account whose name equals
        // the first one trimmed.
        file.write("acc_name,login_name,password,comment,created_at,updated_at\n"
                   "\" padded \",me,pw,note,2025-01-02 03:04:05,\n"
                   "padded,other,pw2,,2025-01-02 03:04:05,\n");
    }
    // Stores the file's path under IMPORT_FILE before importing.
    ASSERT_TRUE(db().update_sys_config("IMPORT_FILE", std::nullopt, csv.toStdString()).success);
    const OpResult imported = db().import_csv(false);
    ASSERT_TRUE(imported.success) << imported.message;
    // The names stay exactly as the file has them, blanks included, in file order.
    ASSERT_EQ(names(stored()), (std::vector<std::string>{" padded ", "padded"}));

    Window w("windows");
    MainView& view = w.open(db());
    // The view opens with the first line selected, which is the padded name.
    ASSERT_EQ(view.selected_index, 0);
    // Two edits in a row show that the first save did not rewrite the name, so the second can
    // still find the account.
    for (const char* login : {"first edit", "second edit"}) {
        SCOPED_TRACE(login);
        press(w, "edit_account");
        Dialog* dlg = open_dialog(w);
        ASSERT_NE(dlg, nullptr);
        // The read-only name is shown with its blanks, not trimmed.
        EXPECT_EQ(field(dlg, "acc_name_field")->text(), " padded ");
        retype(editor(dlg, "login_name_field"), login);
        click(dlg->findChild<QPushButton*>("save_btn"));
        EXPECT_EQ(w.page.snack_bar(), nullptr) << w.page.snack_text().toStdString();
        EXPECT_EQ(stored()[0].acc_name, " padded ");
        EXPECT_EQ(stored()[0].login_name, login);
        // The edit must reach the row with the blanks and leave "padded", a different account,
        // alone.
        EXPECT_EQ(stored()[1].login_name, "other");  // the trimmed name is another account
        EXPECT_EQ(view.accounts[0].acc_name, " padded ");
        EXPECT_EQ(view.accounts[0].login_name, login);
    }
    // Deletes the selected padded row at once, with no question asked.
    press(w, "delete_account");
    EXPECT_EQ(w.page.snack_bar(), nullptr) << w.page.snack_text().toStdString();
    EXPECT_EQ(names(stored()), std::vector<std::string>{"padded"});
    EXPECT_EQ(names(view.accounts), std::vector<std::string>{"padded"});
}

// ---- deleting

TEST_F(AccountDialogTest, DeleteRemovesTheRowAtOnceAndSelectsTheOneBefore) {
    struct Case {
        const char* what;
        std::vector<std::string> start;  // the stored accounts
        int selected;
        int clicks;
        std::vector<std::string> left;
        int selected_after;
    };
    // After a delete, the row before is selected, or none (-1) when the first row went. For
    // "third, twice": deleting Charlie selects Bravo at 1, the second click deletes Bravo and
    // selects Alpha at 0, which leaves Alpha, Delta and Echo.
    const Case cases[] = {
        {"third of five", FIVE, 2, 1, {"Alpha", "Bravo", "Delta", "Echo"}, 1},
        {"last of five", FIVE, 4, 1, {"Alpha", "Bravo", "Charlie", "Delta"}, 3},
        {"first", FIVE, 0, 1, {"Bravo", "Charlie", "Delta", "Echo"}, -1},
        {"the only row", {"Alpha"}, 0, 1, {}, -1},
        // The second click acts on the row the first one selected.
        {"third, twice", FIVE, 2, 2, {"Alpha", "Delta", "Echo"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Called again to reset the store for each case; the fixture's own SetUp ran only once,
        // before the loop.
        SetUp();
        for (const std::string& name : FIVE)
            if (std::find(c.start.begin(), c.start.end(), name) == c.start.end()) db().delete_account(name);
        Window w("windows");
        MainView& view = w.open(db());
        // Row 0 is not clicked, because the view opens with the first line already selected.
        if (c.selected > 0) select_line(view, c.selected);
        for (int i = 0; i < c.clicks; ++i) press(w, "delete_account");

        EXPECT_EQ(w.page.snack_bar(), nullptr);  // no question, no message
        EXPECT_TRUE(w.page.open_dialogs().isEmpty());
        EXPECT_EQ(names(stored()), c.left);
        EXPECT_EQ(names(view.accounts), c.left);
        EXPECT_EQ(list_lines(view), c.left);
        EXPECT_EQ(view.selected_index, c.selected_after);
        // With nothing selected, no line is highlighted and the detail labels show only their
        // fixed prefixes.
        if (c.selected_after < 0) {
            EXPECT_TRUE(highlighted_lines(view).empty());
            EXPECT_EQ(w.text("detail_name"), "");
            EXPECT_EQ(w.text("detail_login_name"), "Login Name: ");
            EXPECT_EQ(w.text("detail_comment"), "");
        } else {
            EXPECT_EQ(highlighted_lines(view), std::vector<int>{c.selected_after});
            EXPECT_EQ(w.text("detail_name"), QString::fromStdString(c.left[c.selected_after]));
        }
    }
}

TEST_F(AccountDialogTest, EditAndDeleteWithNothingSelectedOnlySaySo) {
    struct Case {
        const char* what;
        // A null `arrange` stands for an empty store, which the loop makes by deleting all five.
        std::function<void(MainView&, Window&)> arrange;
    };
    const Case cases[] = {
        {"an empty store", nullptr},
        {"index -1", [](MainView& v, Window&) { v.list_select(-1); }},
        {"index past the end", [](MainView& v, Window&) {
             // Four accounts are left, so index 4 lies one past the end.
             v.accounts.pop_back();  // as a narrowed list may leave it
             v.list_select(4);
         }},
        {"after deleting the first row", [](MainView&, Window& w) { press(w, "delete_account"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (!c.arrange)
            for (const std::string& name : FIVE) db().delete_account(name);
        Window w("windows");
        MainView& view = w.open(db());
        if (c.arrange) c.arrange(view, w);
        const std::vector<std::string> rows_before = names(stored());
        const std::vector<std::string> list_before = names(view.accounts);
        const int selected_before = view.selected_index;
        for (const char* handler : {"edit_account", "delete_account"}) {
            SCOPED_TRACE(handler);
            // A message is already up, so the check shows that the press replaces it with its own.
            w.page.open(new SnackBar("before", 4000));
            press(w, handler);
            // Both handlers give the same message; no dialog opens and nothing changes.
            EXPECT_EQ(w.page.snack_text(), "Please select a record!");
            EXPECT_TRUE(w.page.open_dialogs().isEmpty());
            EXPECT_EQ(names(stored()), rows_before);
            EXPECT_EQ(names(view.accounts), list_before);
            EXPECT_EQ(view.selected_index, selected_before);
        }
    }
}

// ---- failures

TEST_F(AccountDialogTest, StoreFailuresLeaveTheListAsItWas) {
    struct Case {
        const char* handler;
        const char* message;
    };
    const Case cases[] = {
        {"edit_account", "Update account failed! Account does not exist!"},
        {"delete_account", "Delete account failed! Account does not exist!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        SetUp();
        Window w("windows");
        MainView& view = w.open(db());
        select_line(view, 2);
        // The view still lists Charlie and has it selected, but the store no longer has it.
        ASSERT_TRUE(db().delete_account("Charlie").success);  // gone behind the window's back
        press(w, c.handler);
        // Only edit opens a dialog; delete acts at once, so the block runs only for edit.
        if (Dialog* dlg = open_dialog(w)) {
            retype(editor(dlg, "login_name_field"), "changed");
            click(dlg->findChild<QPushButton*>("save_btn"));
            EXPECT_FALSE(dlg->is_open());
        }
        EXPECT_EQ(w.page.snack_text(), c.message);
        EXPECT_TRUE(w.page.open_dialogs().isEmpty());
        EXPECT_EQ(names(view.accounts), FIVE);
        // The failed call leaves the now stale row in the view untouched.
        EXPECT_EQ(view.accounts[2].login_name, "Charlie@example.com");
        EXPECT_EQ(view.selected_index, 2);
        EXPECT_EQ(w.text("detail_login_name"), "Login Name: Charlie@example.com");
    }
}

TEST(AccountDialogStoreErrors, AnErrorInsteadOfAnAnswerIsShownAndChangesNothing) {
    // A store of its own, not the fixture's; it starts with the three accounts asserted below.
    TempStore store;
    Window w("windows");
    MainView& view = w.open(*store.db);
    ASSERT_EQ(view.accounts.size(), 3u);
    view.list_select(1);
    // Closed after the view has loaded its list, so the list stays as it was loaded.
    store.db->close();  // every call now fails with an error instead of answering

    struct Case {
        const char* handler;
        const char* message;
    };
    // Add and edit fail on the missing key, and delete fails because the database is closed; each
    // text is shown as the store gives it.
    const Case cases[] = {
        {"add_account", "No field key: the store has not been opened"},
        {"edit_account", "No field key: the store has not been opened"},
        {"delete_account", "The database is not open"},
    };
    const std::vector<std::string> before = names(view.accounts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        // The fixture's press() is unavailable in a plain TEST, so the toolbar button is found and
        // clicked here.
        click(w.find<QToolButton>(c.handler));
        if (Dialog* dlg = open_dialog(w)) {
            // In the edit dialog the name is read-only, so this retype leaves it as it was.
            retype(editor(dlg, "acc_name_field"), "Costco");
            retype(editor(dlg, "login_name_field"), "me");
            retype(editor(dlg, "password_field"), "pw");
            click(dlg->findChild<QPushButton*>("save_btn"));
            EXPECT_FALSE(dlg->is_open());
        }
        EXPECT_EQ(w.page.snack_text(), c.message);
        EXPECT_TRUE(w.page.open_dialogs().isEmpty());
        EXPECT_EQ(names(view.accounts), before);
        EXPECT_EQ(list_lines(view), before);
        EXPECT_EQ(view.selected_index, 1);
    }
}

// ---- leaving a dialog without saving

TEST_F(AccountDialogTest, CancelEscAndTheScrimCloseWithoutSaving) {
    const char* ways[] = {"cancel", "esc", "scrim"};
    for (const char* handler : {"add_account", "edit_account"}) {
        for (const char* way : ways) {
            SCOPED_TRACE(std::string(handler) + " " + way);
            Window w("windows");
            MainView& view = w.open(db());
            select_line(view, 1);
            press(w, handler);
            Dialog* dlg = open_dialog(w);
            ASSERT_NE(dlg, nullptr);
            // For edit this has no effect, because the name takes no keys.
            retype(editor(dlg, "acc_name_field"), "Zulu");
            retype(editor(dlg, "login_name_field"), "typed");
            retype(editor(dlg, "password_field"), "typed");
            // Copied to std::string so that == compares text and not the addresses of the
            // literals.
            const std::string w_ = way;
            if (w_ == "cancel")
                click(dlg->findChild<QPushButton*>("cancel_btn"));
            else if (w_ == "esc")
                QTest::keyClick(editor(dlg, "password_field"), Qt::Key_Escape);
            else
                QTest::mouseClick(w.page.findChild<QWidget*>("scrim"), Qt::LeftButton, {}, QPoint(5, 5));
            // Whichever way is used, the dialog closes silently, nothing typed is saved, and the
            // selection is kept.
            EXPECT_FALSE(dlg->is_open());
            EXPECT_TRUE(w.page.open_dialogs().isEmpty());
            EXPECT_EQ(w.page.snack_bar(), nullptr);
            EXPECT_EQ(names(stored()), FIVE);
            EXPECT_EQ(stored()[1].login_name, "Bravo@example.com");
            EXPECT_EQ(names(view.accounts), FIVE);
            EXPECT_EQ(view.accounts[1].login_name, "Bravo@example.com");
            EXPECT_EQ(view.selected_index, 1);
        }
    }
}

TEST_F(AccountDialogTest, EditDialogsFixedNameLooksReadOnlyAndTakesNoFocus) {
    Window w("windows");
    MainView& view = w.open(db());
    select_line(view, 2);
    press(w, "edit_account");
    Dialog* dlg = open_dialog(w);
    ASSERT_NE(dlg, nullptr);
    // Lets the dialog finish opening, so focus has settled on the login name before it is checked.
    QCoreApplication::processEvents();
    TextField* name = field(dlg, "acc_name_field");
    TextField* login = field(dlg, "login_name_field");
    ASSERT_TRUE(name && login);
    EXPECT_EQ(QApplication::focusWidget(), login->editor());
    // Neither Shift+Tab from the login name nor a click puts the keys into the name.
    QTest::keyClick(login->editor(), Qt::Key_Backtab);
    EXPECT_NE(QApplication::focusWidget(), name->editor());
    // isAncestorOf also covers any inner child of the name field, not only its editor.
    EXPECT_FALSE(name->isAncestorOf(QApplication::focusWidget()));
    QTest::mouseClick(name->editor(), Qt::LeftButton, {}, name->editor()->rect().center());
    EXPECT_NE(QApplication::focusWidget(), name->editor());
    EXPECT_FALSE(name->isAncestorOf(QApplication::focusWidget()));
    // It looks unlike the fields that take text: its inside is filled and its
    // text drawn in a quieter colour.
    const QImage shown = name->grab().toImage();
    const QImage editable = login->grab().toImage();
    const QPoint inside(6, name->height() / 2);
    EXPECT_NE(shown.pixelColor(inside), editable.pixelColor(QPoint(6, login->height() / 2)));
    // The name's text colour differs from an editable field's.
    EXPECT_NE(name->editor()->palette().color(QPalette::Text), login->editor()->palette().color(QPalette::Text));
    EXPECT_EQ(name->text(), "Charlie");
}

}  // namespace

// A long comment in the edit dialog: the field stands whole in the form (its
// lower border shows), shows whole lines and scrolls inside, with a scroll bar
// as the sign that more follows; typing at its end keeps the caret's line in
// view and the border whole; on the desktop and on a phone.
TEST_F(AccountDialogTest, LongCommentFieldStaysWholeAndShowsWholeLines) {
    // An emoji line, three lines long enough to wrap and forty short ones: far more than any of
    // the screens below can show at once.
    QString long_comment = "Play 🎮 every day";
    for (int i = 0; i < 3; ++i)
        long_comment += "\nA long line of words that wraps over several lines of the field on every screen size we try";
    for (int i = 1; i <= 40; ++i) long_comment += QString("\nline %1").arg(i);
    ASSERT_TRUE(db().update_account("Charlie", "Charlie@example.com", "pw-Charlie", long_comment.toStdString()).success);
    const struct {
        const char* platform;
        QSize size;
    } screens[] = {{"windows", {800, 600}}, {"windows", {1000, 700}}, {"android", {400, 800}}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(std::string(screen.platform) + " " + std::to_string(screen.size.width()));
        Window w(screen.platform);
        Dialog* dlg = open_edit_in_active_window(w, db(), screen.size, 2);
        ASSERT_NE(dlg, nullptr);
        TextField* comment = field(dlg, "comment_field");
        auto* edit = comment->text_edit();
        auto* scroll = dlg->findChild<QScrollArea*>("account_form_scroll");
        ASSERT_NE(scroll, nullptr);
        const int line = edit->fontMetrics().lineSpacing();
        auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            // QTRY_ would report to QTest, not to this test: wait, then check.
            EXPECT_TRUE(QTest::qWaitFor([&] {
                return scroll->viewport()->rect().contains(
                    QRect(comment->mapTo(scroll->viewport(), QPoint()), comment->size()));
            }));
            EXPECT_TRUE(w.page.rect().contains(dlg->geometry()));
            const int shown = edit->viewport()->height();
            EXPECT_GE(shown, 5 * line);
            // Whole lines: the line at the lower edge ends inside the field.
            const QRect lowest = edit->cursorRect(edit->cursorForPosition(QPoint(4, shown - 2)));
            EXPECT_LE(lowest.bottom(), shown - 1) << shown;
            EXPECT_TRUE(edit->verticalScrollBar()->isVisible());
            EXPECT_GT(edit->verticalScrollBar()->maximum(), 0);
            // The lines wrap beside the scroll bar, not under it.
            qreal widest = 0;
            // The widest laid-out line over all blocks must fit the viewport, whose width already
            // excludes the scroll bar.
            for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
                for (int i = 0; b.layout() && i < b.layout()->lineCount(); ++i)
                    widest = std::max(widest, b.layout()->lineAt(i).naturalTextWidth());
            EXPECT_LE(widest, edit->viewport()->width());
        };
        check("opened");
        edit->setFocus();
        // Moves the caret to the end, so the typed line is appended after the last one.
        edit->moveCursor(QTextCursor::End);
        type(edit, "\nnew line");
        QCoreApplication::processEvents();
        check("typed");
        EXPECT_TRUE(edit->viewport()->rect().contains(edit->cursorRect()));
        // The gap under the caret is less than one line, so the view scrolled just far enough.
        EXPECT_LT(edit->viewport()->height() - edit->cursorRect().bottom(), edit->cursorRect().height());  // no blank line below
        w.page.close(dlg);
    }
}

// The comment wraps at the field's width: typing at the end of a long comment
// on a phone never scrolls its lines sideways (their first letters stay whole).
TEST_F(AccountDialogTest, TypingAtTheEndOfALongCommentNeverScrollsSideways) {
    // One paragraph, longer than the phone field is wide, so typing at its end must wrap.
    const std::string comment =
        "This is a sample account for a video streaming service. Keep the e-mail address and "
        "password you use to sign in here, and note the plan you pay for, the renewal date and which "
        "profiles belong to whom. Delete it as soon as you have added your own. ";
    ASSERT_TRUE(db().update_account("Charlie", "Charlie@example.com", "pw-Charlie", comment).success);
    Window w("android");
    Dialog* dlg = open_edit_in_active_window(w, db(), {400, 800}, 2);
    ASSERT_NE(dlg, nullptr);
    auto* edit = field(dlg, "comment_field")->text_edit();
    auto* scroll = dlg->findChild<QScrollArea*>("account_form_scroll");
    ASSERT_NE(scroll, nullptr);
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    const QString typed = "and some more words typed at the end of the comment to see it wrap";
    // One letter at a time, each followed by a short wait and the event loop, so any scroll a
    // single letter causes is seen before the next one.
    for (int i = 0; i < typed.size(); ++i) {
        type(edit, typed.mid(i, 1));
        QTest::qWait(1);
        QCoreApplication::processEvents();
        // Both the editor's and the form's horizontal scroll positions must stay at 0. The message
        // gives how many letters had been typed when one moved.
        ASSERT_EQ(edit->horizontalScrollBar()->value(), 0) << "after " << i + 1 << " letters";
        ASSERT_EQ(scroll->horizontalScrollBar()->value(), 0) << "after " << i + 1 << " letters";
    }
    w.page.close(dlg);
}
