// Editing an account rewrites its texts exactly as the fields hold them: a
// value that the user does not touch goes back to the store as it came, and no
// field cuts a long value, shown or pasted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <string>

#include "page.h"
#include "text_field.h"
#include "ui_test_support.h"

namespace {

using namespace ui_test;

Dialog* open_edit(Window& w) {
    QTest::mouseClick(w.find<QToolButton>("edit_account"), Qt::LeftButton);
    Dialog* dlg = w.page.dialog();
    EXPECT_TRUE(dlg && dlg->is_open());
    return dlg;
}

TextField* field(Dialog* dlg, const char* name) { return dlg->findChild<TextField*>(name); }

// Puts the caret at the end of a field and types behind the text.
void append(TextField* f, const QString& text) {
    f->editor()->setFocus();
    if (f->line_edit())
        f->line_edit()->end(false);
    else
        f->text_edit()->moveCursor(QTextCursor::End);
    type_text(f->editor(), text);
}

void save(Dialog* dlg) { QTest::mouseClick(dlg->findChild<QPushButton*>("save_btn"), Qt::LeftButton); }

TEST(AccountEditKeepsText, UntouchedCommentIsStoredAsItWas) {
    TempStore store;
    struct Case {
        const char* what;
        std::string comment;
    };
    const Case cases[] = {
        {"no-break spaces", "Prix\u00A0: 10\u00A0€ par mois"},
        {"a line separator", "first\u2028second"},
        {"line breaks and blanks inside", "line 1\n\n  line 3\tend"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(store.db->update_account("Netflix", "user@example.com", "pw", c.comment).success);
        Window w("windows");
        MainView& view = w.open(*store.db);
        ASSERT_EQ(view.accounts[0].acc_name, "Netflix");
        ASSERT_EQ(view.accounts[0].comment, c.comment);

        QTest::mouseClick(w.find<QToolButton>("edit_account"), Qt::LeftButton);
        Dialog* dlg = w.page.dialog();
        ASSERT_TRUE(dlg && dlg->is_open());
        auto* login = dlg->findChild<TextField*>("login_name_field");
        login->line_edit()->selectAll();
        QTest::keyClicks(login->line_edit(), "changed");
        QTest::mouseClick(dlg->findChild<QPushButton*>("save_btn"), Qt::LeftButton);
        ASSERT_FALSE(dlg->is_open());

        const AccountRow stored = store.db->get_accounts(true)[0];
        EXPECT_EQ(stored.login_name, "changed");
        EXPECT_EQ(stored.comment, c.comment);
        EXPECT_EQ(view.accounts[0].comment, c.comment);
    }
}

// A value that the dialog showed and the user left alone goes back exactly as
// stored (blanks around it, CR LF and lone CR line ends); what the user typed
// is trimmed as always.
TEST(AccountEditKeepsText, UntouchedFieldsGoBackExactlyAndTypedOnesAreTrimmed) {
    TempStore store;
    const std::string login = "  user  ";
    const std::string password = "secret ";
    const std::string comment = "line 1\r\nline 2\rline 3\r\n";
    struct Case {
        const char* changed;  // the one field the user types into
        QString typed;
        std::string login, password, comment;  // what the store must then hold
    };
    const Case cases[] = {
        {"login_name_field", " new login ", "user   new login", password, comment},
        {"password_field", "x ", login, "secret x", comment},
        {"comment_field", "  ", login, password, "line 1\nline 2\nline 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changed);
        ASSERT_TRUE(store.db->update_account("Netflix", login, password, comment).success);
        Window w("windows");
        MainView& view = w.open(*store.db);
        Dialog* dlg = open_edit(w);
        ASSERT_NE(dlg, nullptr);
        append(field(dlg, c.changed), c.typed);
        save(dlg);
        ASSERT_FALSE(dlg->is_open());
        EXPECT_EQ(w.page.snack_bar(), nullptr);

        const AccountRow stored = store.db->get_accounts(true)[0];
        EXPECT_EQ(stored.login_name, c.login);
        EXPECT_EQ(stored.password, c.password);
        EXPECT_EQ(stored.comment, c.comment);
        const AccountRow& shown = view.accounts[0];
        EXPECT_EQ(shown.login_name, c.login);
        EXPECT_EQ(shown.password, c.password);
        EXPECT_EQ(shown.comment, c.comment);
    }
}

// Values far longer than a line edit's default limit of 32,767 characters:
// the edit dialog shows them whole, and a paste into the add dialog is kept
// whole, so that what goes back to the store is never cut.
TEST(AccountEditKeepsText, LongValuesAreNeverCut) {
    TempStore store;
    const std::string long_login(40000, 'l');
    const std::string long_password = std::string(39999, 'p') + "!";
    ASSERT_TRUE(store.db->update_account("Netflix", long_login, long_password, "note").success);
    Window w("windows");
    MainView& view = w.open(*store.db);

    Dialog* dlg = open_edit(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(field(dlg, "login_name_field")->text().size(), 40000);
    EXPECT_EQ(field(dlg, "password_field")->text().toStdString(), long_password);
    append(field(dlg, "password_field"), "?");
    append(field(dlg, "comment_field"), "s");
    save(dlg);
    ASSERT_FALSE(dlg->is_open());
    AccountRow stored = store.db->get_accounts(true)[0];
    EXPECT_EQ(stored.login_name, long_login);
    EXPECT_EQ(stored.password, long_password + "?");
    EXPECT_EQ(stored.comment, "notes");

    const QString pasted(100000, QLatin1Char('z'));
    QApplication::clipboard()->setText(pasted);
    QTest::mouseClick(w.find<QToolButton>("add_account"), Qt::LeftButton);
    dlg = w.page.dialog();
    ASSERT_TRUE(dlg && dlg->is_open());
    type_text(field(dlg, "acc_name_field")->editor(), "Long");
    for (const char* name : {"login_name_field", "password_field"}) {
        field(dlg, name)->editor()->setFocus();
        QTest::keyClick(field(dlg, name)->editor(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field(dlg, name)->text().size(), pasted.size()) << name;
    }
    save(dlg);
    ASSERT_FALSE(dlg->is_open());
    stored = store.db->get_accounts(true).back();
    EXPECT_EQ(stored.acc_name, "Long");
    EXPECT_EQ(stored.login_name, pasted.toStdString());
    EXPECT_EQ(stored.password, pasted.toStdString());
    EXPECT_EQ(view.accounts.back().password, pasted.toStdString());

    // The filter field holds a long text whole as well.
    QApplication::clipboard()->setText(pasted);
    view.filter_text_field->setFocus();
    QTest::keyClick(view.filter_text_field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view.filter_text.size(), size_t(100000));
}

}  // namespace
