// Editing an account rewrites its texts exactly as the fields hold them: a
// comment that the user does not touch goes back to the store as it came.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <string>

#include "controls.h"
#include "page.h"
#include "ui_test_support.h"

namespace {

using namespace ui_test;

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

}  // namespace
