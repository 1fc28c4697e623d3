// Search, filter and show-all, driven through the toolbar, the filter row and
// the search dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <stdexcept>
#include <string>
#include <vector>

#include "db_service.h"
#include "main_view.h"
#include "page.h"
#include "ui_test_support.h"

namespace {

using namespace ui_test;
using Names = std::vector<std::string>;

const Names ALL = {"Netflix", "Home Depot", "Walmart", "Dropbox", "ÉCOLE Paris", "ΑΘΉΝΑ", "Mailbox"};

class SearchFilterTest : public ::testing::Test {
protected:
    // One store for the suite (opening derives a key: slow); nothing here
    // changes it. Only the account names hold "uniquelogin" or "zebracomment"
    // nowhere: those are a login name and a comment.
    static void SetUpTestSuite() {
        store_ = new TempStore;
        DatabaseService& db = *store_->db;
        db.add_account("Dropbox", "drop", "d1", "");
        db.add_account("ÉCOLE Paris", "uniquelogin", "e1", "zebracomment");
        db.add_account("ΑΘΉΝΑ", "athina", "a1", "");
        db.add_account("Mailbox", "mail", "m1", "inbox");
    }
    static void TearDownTestSuite() { delete store_; }
    static inline TempStore* store_ = nullptr;

    Window w{"windows"};
    MainView& view = w.open(*store_->db);

    void click_tool(const char* handler) { QTest::mouseClick(w.find<QToolButton>(handler), Qt::LeftButton); }

    // Opens the search dialog with the toolbar button; the page's dialog.
    Dialog* open_search() {
        click_tool("search_account");
        Dialog* dlg = w.page.dialog();
        EXPECT_NE(dlg, nullptr);
        EXPECT_TRUE(dlg && dlg->is_open());
        return dlg;
    }
    QLineEdit* query_field(Dialog* dlg) { return dlg->findChild<QLineEdit*>("query_field_edit"); }
    // Types the keyword into a new search dialog and presses its search button.
    void search(const QString& keyword) {
        Dialog* dlg = open_search();
        type_text(query_field(dlg), keyword);
        QTest::mouseClick(dlg->findChild<QPushButton*>("search_btn"), Qt::LeftButton);
    }
    void type_filter(const QString& text) { type_text(view.filter_text_field, text); }
    void erase_filter_letter() { QTest::keyClick(view.filter_text_field, Qt::Key_Backspace); }

    void expect_selected(int idx, const std::string& name) {
        EXPECT_EQ(view.selected_index, idx);
        EXPECT_EQ(view.acc_list->rows().highlighted(), idx);
        EXPECT_EQ(w.text("detail_name").toStdString(), name);
    }
    void expect_shows_all_with_filter_off() {
        EXPECT_EQ(shown_names(view), ALL);
        expect_selected(0, "Netflix");
        EXPECT_FALSE(view.filter);
        EXPECT_EQ(view.filter_text, "");
        EXPECT_FALSE(view.filter_checkbox->isChecked());
        EXPECT_EQ(view.filter_text_field->text(), "");
    }
};

TEST_F(SearchFilterTest, SearchKeepsNamesHoldingTheTrimmedKeywordInAnyCase) {
    struct Case {
        QString keyword;
        Names found;
    };
    const Case cases[] = {
        {"  NeT  ", {"Netflix"}},
        {"BOX", {"Dropbox", "Mailbox"}},
        {"éco", {"ÉCOLE Paris"}},
        {"ÉCOLE", {"ÉCOLE Paris"}},
        {"αθή", {"ΑΘΉΝΑ"}},
        {"e d", {"Home Depot"}},  // a blank inside the keyword counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword.toStdString());
        click_tool("_show_all_accounts");
        search(c.keyword);
        EXPECT_EQ(shown_names(view), c.found);
        expect_selected(0, c.found.front());
        EXPECT_TRUE(w.page.open_dialogs().isEmpty());
        EXPECT_EQ(w.page.snack_text(), "");
    }
}

TEST_F(SearchFilterTest, KeywordOnlyInLoginNameOrCommentFindsNothing) {
    for (const char* keyword : {"uniquelogin", "zebracomment", "qqq"}) {
        SCOPED_TRACE(keyword);
        view.list_select(3);  // the search selects the first row even when nothing matched
        search(keyword);
        EXPECT_EQ(w.page.snack_text(), "No matching account was found!");
        EXPECT_EQ(shown_names(view), ALL);
        expect_selected(0, "Netflix");
        EXPECT_TRUE(w.page.open_dialogs().isEmpty());
    }
}

TEST_F(SearchFilterTest, SearchesAndFilterNarrowTheShownListUntilShowAll) {
    search("o");
    EXPECT_EQ(shown_names(view), (Names{"Home Depot", "Dropbox", "ÉCOLE Paris", "Mailbox"}));
    // "Walmart" holds "ma" but was narrowed away by the first search.
    search("MA");
    EXPECT_EQ(shown_names(view), Names{"Mailbox"});
    expect_selected(0, "Mailbox");

    click_tool("_show_all_accounts");
    expect_shows_all_with_filter_off();

    // A filter after a search narrows the search's rows, and a search after
    // the filter narrows the filter's.
    search("box");
    click_box(view.filter_checkbox);
    type_filter("x");
    EXPECT_EQ(shown_names(view), (Names{"Dropbox", "Mailbox"}));
    search("mail");
    EXPECT_EQ(shown_names(view), Names{"Mailbox"});
    click_tool("_show_all_accounts");
    expect_shows_all_with_filter_off();
}

TEST_F(SearchFilterTest, SearchingAnEmptyListFindsNothingAndClosesTheDialog) {
    click_box(view.filter_checkbox);
    type_filter("qqq");
    ASSERT_TRUE(shown_names(view).empty());
    search("a");
    EXPECT_EQ(w.page.snack_text(), "No matching account was found!");
    EXPECT_TRUE(shown_names(view).empty());
    EXPECT_EQ(view.selected_index, 0);
    EXPECT_EQ(w.text("detail_name"), "");
    EXPECT_EQ(w.text("detail_password"), "Password  : ");
    EXPECT_TRUE(w.page.open_dialogs().isEmpty());
}

TEST_F(SearchFilterTest, SearchDialogAsksAgainForABlankKeywordAndCancelsWithoutSearching) {
    Dialog* dlg = open_search();
    EXPECT_EQ(w.text("dialog_title"), "Search Account");
    QLineEdit* field = query_field(dlg);
    ASSERT_NE(field, nullptr);
    for (const QString& blank : {QString(), QString("   "), QString::fromUtf8("\u3000 ")}) {
        SCOPED_TRACE(blank.toStdString());
        field->clear();
        type_text(field, blank);
        QTest::mouseClick(dlg->findChild<QPushButton*>("search_btn"), Qt::LeftButton);
        EXPECT_EQ(w.page.snack_text(), "Please enter a keyword!");
        EXPECT_TRUE(dlg->is_open());
        EXPECT_EQ(shown_names(view), ALL);
    }
    // Enter in the field does not search.
    field->clear();
    QTest::keyClicks(field, "net");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(dlg->is_open());
    EXPECT_EQ(shown_names(view), ALL);

    // Cancel, Esc and a click on the scrim all close it without a search; each
    // opening brings an empty field.
    QTest::mouseClick(dlg->findChild<QPushButton*>("cancel_btn"), Qt::LeftButton);
    EXPECT_FALSE(dlg->is_open());
    dlg = open_search();
    EXPECT_EQ(query_field(dlg)->text(), "");
    QTest::keyClicks(query_field(dlg), "net");
    QTest::keyClick(query_field(dlg), Qt::Key_Escape);
    EXPECT_FALSE(dlg->is_open());
    dlg = open_search();
    QTest::keyClicks(query_field(dlg), "net");
    QTest::mouseClick(dlg->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));  // the scrim
    EXPECT_FALSE(dlg->is_open());
    EXPECT_EQ(shown_names(view), ALL);
    expect_selected(0, "Netflix");
}

TEST_F(SearchFilterTest, FilterTickTypeEraseSequence) {
    view.list_select(2);
    // Ticking with an empty text changes nothing on screen.
    click_box(view.filter_checkbox);
    EXPECT_TRUE(view.filter);
    EXPECT_EQ(shown_names(view), ALL);
    expect_selected(2, "Walmart");

    // One letter keeps the names holding it in either case and selects nothing.
    type_filter("E");
    EXPECT_EQ(shown_names(view), (Names{"Netflix", "Home Depot", "ÉCOLE Paris"}));
    expect_selected(-1, "");
    EXPECT_EQ(w.text("detail_password"), "Password  : ");
    // A second letter narrows to the names holding the two together.
    type_filter("p");
    EXPECT_EQ(shown_names(view), Names{"Home Depot"});
    // Removing it does not widen the list again.
    erase_filter_letter();
    EXPECT_EQ(view.filter_text, "E");
    EXPECT_EQ(shown_names(view), Names{"Home Depot"});
    // Removing the first letter too brings every account back and unticks the box.
    erase_filter_letter();
    expect_shows_all_with_filter_off();
    EXPECT_EQ(w.page.snack_text(), "");  // the filter never shows a message
}

TEST_F(SearchFilterTest, TextTypedWhileFilterIsOffIsAppliedWhenTicked) {
    type_filter("ep");
    EXPECT_EQ(view.filter_text, "ep");
    EXPECT_EQ(shown_names(view), ALL);
    expect_selected(0, "Netflix");

    click_box(view.filter_checkbox);
    EXPECT_EQ(shown_names(view), Names{"Home Depot"});
    expect_selected(-1, "");

    // Unticking reloads every account and empties the field.
    click_box(view.filter_checkbox);
    expect_shows_all_with_filter_off();
}

TEST_F(SearchFilterTest, FilterTextIsMatchedAsTypedInAnyCase) {
    struct Case {
        QString text;
        Names kept;
    };
    const Case cases[] = {
        {" d", {"Home Depot"}},  // not trimmed: "Dropbox" has no blank before its d
        {"éco", {"ÉCOLE Paris"}},
        {"ΑΘΉ", {"ΑΘΉΝΑ"}},
        {"αθή", {"ΑΘΉΝΑ"}},
        {"uniquelogin", {}},  // login names are never matched; no message either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        click_tool("_show_all_accounts");
        click_box(view.filter_checkbox);
        type_filter(c.text);
        EXPECT_EQ(shown_names(view), c.kept);
        expect_selected(-1, "");
        EXPECT_EQ(w.page.snack_text(), "");
    }
}

// Greek keyboards type a word's last sigma as final sigma (ς), and capitals
// have one sigma (Σ): search and filter take σ and ς as one letter, on both
// sides. Its own store: Greek names only.
TEST(SearchFilterGreekTest, FinalSigmaMatchesEverySigma) {
    TempStore store;
    for (const char* name : {"ΟΔΟΣ", "ΟΔΟΣ ΑΘΗΝΑΣ", "Κώστας Σπίτι", "Οδοσ Λάθος"})
        ASSERT_TRUE(store.db->add_account(name, "me", "pw", "").success) << name;
    struct Case {
        QString keyword;
        Names kept;
    };
    const Case cases[] = {
        {"οδος", {"ΟΔΟΣ", "ΟΔΟΣ ΑΘΗΝΑΣ", "Οδοσ Λάθος"}},
        {"αθηνας", {"ΟΔΟΣ ΑΘΗΝΑΣ"}},
        {"ΚΏΣΤΑΣ", {"Κώστας Σπίτι"}},
        {"ς σπ", {"Κώστας Σπίτι"}},
        {"λάθοσ", {"Οδοσ Λάθος"}},
    };
    Window w("windows");
    MainView& view = w.open(*store.db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword.toStdString());
        // Search.
        QTest::mouseClick(w.find<QToolButton>("_show_all_accounts"), Qt::LeftButton);
        QTest::mouseClick(w.find<QToolButton>("search_account"), Qt::LeftButton);
        Dialog* dlg = w.page.dialog();
        ASSERT_TRUE(dlg && dlg->is_open());
        type_text(dlg->findChild<QLineEdit*>("query_field_edit"), c.keyword);
        QTest::mouseClick(dlg->findChild<QPushButton*>("search_btn"), Qt::LeftButton);
        EXPECT_EQ(shown_names(view), c.kept);
        EXPECT_EQ(w.page.snack_text(), "");
        // Filter.
        QTest::mouseClick(w.find<QToolButton>("_show_all_accounts"), Qt::LeftButton);
        click_box(view.filter_checkbox);
        type_text(view.filter_text_field, c.keyword);
        EXPECT_EQ(shown_names(view), c.kept);
    }
}

// Its own store: the test breaks a stored field.
TEST(SearchFilterReloadTest, ReloadFailureShowsTheErrorAndKeepsTheList) {
    TempStore store;
    Window w("windows");
    MainView& view = w.open(*store.db);
    click_box(view.filter_checkbox);
    QTest::keyClicks(view.filter_text_field, "l");
    const Names narrowed = {"Netflix", "Walmart"};
    ASSERT_EQ(shown_names(view), narrowed);

    store.exec_sql("UPDATE accounts SET password = x'00112233445566778899aabbccddeeff00112233445566778899aabb' "
                   "WHERE acc_name = 'Home Depot'");
    std::string error;
    try {
        store.db->get_accounts(true);
    } catch (const std::exception& e) {
        error = e.what();
    }
    ASSERT_FALSE(error.empty());

    QTest::mouseClick(w.find<QToolButton>("_show_all_accounts"), Qt::LeftButton);
    EXPECT_EQ(w.page.snack_text().toStdString(), error);
    EXPECT_EQ(shown_names(view), narrowed);
    // The filter was reset before the store was read.
    EXPECT_FALSE(view.filter);
    EXPECT_EQ(view.filter_text, "");
    EXPECT_FALSE(view.filter_checkbox->isChecked());
    EXPECT_EQ(view.filter_text_field->text(), "");
}

}  // namespace
