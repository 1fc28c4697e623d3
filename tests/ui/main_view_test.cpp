// The main window: desktop layout, account list, details panel, messages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>
#include <QtMath>
#include <QTest>
#include <QToolButton>

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "account_list.h"
#include "db_service.h"
#include "global_config.h"
#include "main_view.h"
#include "page.h"
#include "style.h"
#include "ui_test_support.h"
#include "wrap_label.h"

namespace {

using namespace ui_test;

QColor line_color(MainView& view, int line) {
    return view.acc_list->model()->index(line, 0).data(Qt::BackgroundRole).value<QColor>();
}

// Which lines are highlighted, as a person sees them by their colour.
std::vector<int> highlighted_lines(MainView& view) {
    std::vector<int> lines;
    // Walks every model row. A colour other than BLUE_100 or WHITE fails at that line instead of
    // counting as not highlighted, so a third shade cannot pass unnoticed.
    for (int i = 0; i < view.acc_list->model()->rowCount(); ++i) {
        const QColor c = line_color(view, i);
        if (c == style::color("BLUE_100"))
            lines.push_back(i);
        else
            EXPECT_EQ(c, style::color("WHITE")) << "line " << i;
    }
    return lines;
}

// The empty state keeps each padded prefix with nothing after it, while the name and comment
// values are wholly empty. Selections outside the list and an empty store both use this check.
void expect_empty_details(Window& w) {
    EXPECT_EQ(w.text("detail_name"), "");
    EXPECT_EQ(w.text("detail_login_name"), "Login Name: ");
    EXPECT_EQ(w.text("detail_password"), "Password  : ");
    EXPECT_EQ(w.text("detail_created_at"), "created at: ");
    EXPECT_EQ(w.text("detail_updated_at"), "updated at: ");
    EXPECT_EQ(w.text("detail_comment_label"), "Comment   : ");
    EXPECT_EQ(w.text("detail_comment"), "");
}

// No test under this fixture writes to the shared store; they change only the view's rows in
// memory. Each test therefore opens onto the same five accounts.
class MainViewTest : public ::testing::Test {
protected:
    // One first-run store for the suite (opening derives a key: slow); every
    // test starts from the three samples plus two added accounts.
    static void SetUpTestSuite() {
        store_ = new TempStore;
        store_->db->add_account("Bank", "me", "b4nk", "");
        store_->db->add_account("Mail", "me", "m41l", "inbox");
    }
    // The suite owns store_ as a raw pointer; it is created once and deleted once, after the last
    // test.
    static void TearDownTestSuite() { delete store_; }
    static inline TempStore* store_ = nullptr;
    // This is valid only between SetUpTestSuite and TearDownTestSuite, because store_ is null
    // outside that span.
    DatabaseService& db() { return *store_->db; }
};

TEST_F(MainViewTest, ToolbarHasTenButtonsInOrderWithDistinctIconsAndTooltips) {
    Window w("windows");
    w.open(db());
    // The object names of the buttons, in the order expected from left to right. tooltips below is
    // parallel to this array by index.
    const char* handlers[] = {"search_account", "_show_all_accounts", "add_account", "edit_account",
                              "delete_account", "_export_data", "_import_data", "_open_settings",
                              "_gen_pass", "_show_about"};
    const char* tooltips[] = {"Search", "Show All", "Add", "Edit", "Delete",
                              "Export", "Import", "Settings", "Gen. PW", "About"};
    std::vector<QToolButton*> buttons;
    for (const char* name : handlers) {
        auto* b = w.find<QToolButton>(name);
        // ASSERT ends the test on the first missing button, so the later loop never indexes a
        // short vector.
        ASSERT_NE(b, nullptr) << name;
        buttons.push_back(b);
    }
    std::vector<QImage> icons;
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->toolTip(), tooltips[i]) << handlers[i];
        EXPECT_TRUE(buttons[i]->isVisible());
        if (i > 0) {
            // Only neighbours are compared, but strict less-than across all pairs gives a full
            // left-to-right order.
            EXPECT_LT(buttons[i - 1]->x(), buttons[i]->x()) << "left to right at " << handlers[i];
        }
        // Each icon is rendered at 24 px. A null image means there is no icon, and equal images
        // mean two buttons share one.
        const QImage icon = buttons[i]->icon().pixmap(24).toImage();
        EXPECT_FALSE(icon.isNull()) << handlers[i];
        // Each icon is compared with every earlier icon, which makes 45 comparisons for ten
        // buttons.
        for (size_t j = 0; j < icons.size(); ++j) EXPECT_NE(icons[j], icon) << handlers[j] << " vs " << handlers[i];
        icons.push_back(icon);
    }
    // All in one row above the list.
    EXPECT_EQ(buttons.front()->y(), buttons.back()->y());
    // Both positions are mapped to page coordinates because the buttons and the list have
    // different parents.
    EXPECT_LT(buttons.front()->mapTo(&w.page, QPoint()).y(),
              w.find<QWidget>("acc_list")->mapTo(&w.page, QPoint()).y());
}

TEST_F(MainViewTest, TextsFollowTheLanguageLoadedAtLogin) {
    // The Language object is made before the Window opens, so the texts built at open are French.
    // Expectations are read back through Config::tr rather than written out.
    Language fr("fr");
    Window w("windows");
    w.open(db());
    EXPECT_EQ(w.page.title(), QString::fromStdString(Config::tr("MainView.title")));
    EXPECT_EQ(w.find<QToolButton>("search_account")->toolTip(),
              QString::fromStdString(Config::tr("MainView.build_ui_win.IconButton.Search")));
    EXPECT_EQ(w.text("filter_label"), QString::fromStdString(Config::tr("MainView.build_ui_win.filter.label")));
    // This guards against both sides falling back to the English word, which would make the
    // equality above pass vacuously.
    EXPECT_NE(w.text("filter_label"), "Filter");
    EXPECT_TRUE(w.text("detail_login_name").startsWith("Nom de connexion: "));
    // The French prefixes are padded to one width; "20" is the start of the year of the converted
    // sample time.
    EXPECT_TRUE(w.text("detail_created_at").startsWith("Créé le         : 20"));
    EXPECT_EQ(w.text("detail_updated_at"), "Modifié le      : ");
}

TEST_F(MainViewTest, StartSelectsTheFirstRowAndShowsItsDetails) {
    Window w("windows");
    MainView& view = w.open(db());
    ASSERT_EQ(view.accounts.size(), 5u);
    // The fixture store keeps its default zone, so the view reads this value at open.
    EXPECT_EQ(view.time_zone, "America/Toronto");
    EXPECT_FALSE(view.filter);
    EXPECT_EQ(view.filter_text, "");
    EXPECT_EQ(view.selected_index, 0);
    EXPECT_EQ(view.acc_list->model()->rowCount(), 5);
    EXPECT_EQ(view.acc_list->model()->index(0, 0).data().toString(), "Netflix");
    EXPECT_EQ(view.acc_list->model()->index(4, 0).data().toString(), "Mail");
    EXPECT_EQ(highlighted_lines(view), std::vector<int>{0});

    EXPECT_EQ(w.text("detail_name"), "Netflix");
    EXPECT_EQ(w.text("detail_password"), "Password  : mangos741");
    EXPECT_TRUE(w.text("detail_login_name").startsWith("Login Name: "));
    // Being longer than the prefix proves that a login value follows it.
    EXPECT_GT(w.text("detail_login_name").size(), QString("Login Name: ").size());
    // Shown in the local zone, converted from the stored UTC time.
    const QString created = w.text("detail_created_at");
    ASSERT_TRUE(created.startsWith("created at: "));
    // Conversion keeps the stored format. "created at: " has 12 characters, so the shown text is
    // exactly 12 longer than the stored value, and mid(12) must differ from it because Toronto is
    // never at offset zero.
    EXPECT_EQ(QString::fromStdString(*view.accounts[0].created_at).size() + 12, created.size());
    EXPECT_NE(created.mid(12), QString::fromStdString(*view.accounts[0].created_at));
    // The sample accounts have no updated time, so only the prefix shows.
    EXPECT_EQ(w.text("detail_updated_at"), "updated at: ");
    EXPECT_EQ(w.text("detail_comment_label"), "Comment   : ");
    EXPECT_EQ(w.text("detail_comment"), QString::fromStdString(view.accounts[0].comment));

    // The filter starts off and empty, on the page.
    EXPECT_FALSE(view.filter_checkbox->isChecked());
    // isVisible is true only if the widget and all its ancestors are shown, so this also proves
    // the filter is placed on the page.
    EXPECT_TRUE(view.filter_checkbox->isVisible());
    EXPECT_EQ(view.filter_text_field->text(), "");
    EXPECT_TRUE(view.filter_text_field->isVisible());
}

TEST_F(MainViewTest, DetailsLookAsSpecifiedPerPlatform) {
    for (const QString platform : {"windows", "android"}) {
        SCOPED_TRACE(platform.toStdString());
        Window w(platform);
        w.open(db());
        // The monospace family expected differs by platform; a fresh Window is built for each.
        const QString mono = platform == "windows" ? "Consolas" : "monospace";
        for (const char* name : {"detail_login_name", "detail_password", "detail_created_at",
                                 "detail_updated_at", "detail_comment_label"}) {
            auto* label = w.find<QLabel>(name);
            // The platform's monospace family, after one whose CJK glyphs are two cells wide.
            EXPECT_TRUE(label->font().families().contains(mono)) << name;
            EXPECT_EQ(label->font().pixelSize(), 15) << name;
            // Every padded label is selectable except the comment heading, whose value lives in
            // detail_comment.
            EXPECT_EQ(bool(label->textInteractionFlags() & Qt::TextSelectableByMouse),
                      std::string(name) != "detail_comment_label")
                << name;
        }
        // The name and the comment are set in a proportional font, unlike the padded lines.
        for (const char* name : {"detail_name", "detail_comment"})
            EXPECT_FALSE(w.find<QLabel>(name)->font().families().contains(mono)) << name;
        EXPECT_TRUE(w.find<QLabel>("detail_name")->font().bold());
        EXPECT_EQ(w.find<QLabel>("detail_name")->font().pixelSize(), 22);
        EXPECT_TRUE(w.find<QLabel>("detail_comment")->textInteractionFlags() & Qt::TextSelectableByMouse);
        auto* password = w.find<QLabel>("detail_password");
        // Polishing first applies the style to the palette, so the colour read below is the one
        // that gets painted.
        password->ensurePolished();
        EXPECT_EQ(password->palette().color(QPalette::WindowText), style::color("BLUE_700"));
        // Only the password line is blue among the padded labels.
        EXPECT_NE(w.find<QLabel>("detail_login_name")->palette().color(QPalette::WindowText),
                  style::color("BLUE_700"));
    }
}

// A value without blanks, wider than the panel, is shown whole: it wraps
// inside the word, and no line reaches past the card.
TEST_F(MainViewTest, LongValuesWithoutBlanksAreReadableWholeAt800x600) {
    Window w("windows");
    MainView& view = w.open(db());
    // The default page size is assumed here; the wrap checks below depend on the panel width it
    // gives.
    ASSERT_EQ(w.page.size(), QSize(800, 600));
    // This builds exactly n characters by repeating the piece and cutting the tail. For example,
    // "AccountName" (11 characters) with n = 80 gives 8 copies, 88 characters, cut to 80.
    auto repeat = [](const std::string& piece, size_t n) {
        std::string s;
        while (s.size() < n) s += piece;
        return s.substr(0, n);
    };
    AccountRow row_ = row("x");
    row_.acc_name = repeat("AccountName", 80);
    row_.login_name = repeat("login.name@", 120);
    row_.password = repeat("Pw0!x$Z9", 200);
    view.accounts = {row_};
    view.list_select(0);
    // Processing events lets the layout settle, so the sizes read below are final.
    QCoreApplication::processEvents();

    auto* card = w.find<QWidget>("detail_card");
    struct Line {
        const char* name;
        std::string value;
    };
    for (const Line& l : {Line{"detail_name", row_.acc_name}, Line{"detail_login_name", row_.login_name},
                          Line{"detail_password", row_.password}}) {
        SCOPED_TRACE(l.name);
        auto* label = w.find<WrapLabel>(l.name);
        ASSERT_TRUE(label);
        QTextEdit* shown = label->view();
        // endsWith allows for the prefix in front of the value.
        EXPECT_TRUE(shown->toPlainText().endsWith(QString::fromStdString(l.value)));
        // More than one line from a value with no blanks proves that it wrapped inside the word.
        EXPECT_GT(label->line_count(), 1);
        // Every line fits the shown width, and every line is inside the label...
        EXPECT_LE(shown->document()->size().width(), shown->viewport()->width());
        // qCeil rounds the fractional document height up, so a part-pixel last line still counts
        // as needing room.
        EXPECT_GE(shown->viewport()->height(), qCeil(shown->document()->size().height()));
        // A visible region equal to the whole rect means no ancestor clips the text.
        EXPECT_EQ(shown->visibleRegion().boundingRect(), shown->rect());
        // ...and the label inside the card.
        const QRect on_card(label->mapTo(card, QPoint()), label->size());
        EXPECT_TRUE(card->rect().contains(on_card));
    }
    auto* password = w.find<WrapLabel>("detail_password");
    EXPECT_TRUE(password->view()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// The padded labels end in one column, so the values start at one x position.
TEST_F(MainViewTest, LabelLinesStartTheirValuesInOneColumn) {
    struct Case {
        // lines lists the labels to compare; all three languages use the same five here.
        const char* lang;
        std::vector<const char*> lines;
    };
    const std::vector<const char*> all = {"detail_login_name", "detail_password", "detail_created_at",
                                          "detail_updated_at", "detail_comment_label"};
    for (const Case& c : {Case{"en", all}, Case{"zh", all}, Case{"fr", all}}) {
        SCOPED_TRACE(c.lang);
        Language lang(c.lang);
        Window w("windows");
        w.open(db());
        std::vector<int> starts;
        for (const char* name : c.lines) {
            auto* label = w.find<WrapLabel>(name);
            ASSERT_TRUE(label) << name;
            // The value starts two characters after the first ": ". ASSERT_GT rejects both a
            // missing colon (-1 + 2 = 1) and a colon at position 0 (2).
            const int value_at = label->text().indexOf(": ") + 2;
            ASSERT_GT(value_at, 2) << name;
            QTextCursor cursor(label->view()->document());
            cursor.setPosition(value_at);
            // This is the x of the first value character, taken from the cursor rectangle and
            // moved into page coordinates so that all five labels are measured on one axis.
            starts.push_back(label->view()->cursorRect(cursor).left() + label->view()->mapTo(&w.page, QPoint()).x());
        }
        // A tolerance of one pixel allows for rounding in the layout.
        for (size_t i = 1; i < starts.size(); ++i) EXPECT_NEAR(starts[i], starts[0], 1) << c.lines[i];
    }
}

TEST_F(MainViewTest, ClickOnTheThirdOfFiveLinesSelectsIt) {
    Window w("windows");
    MainView& view = w.open(db());
    // visualRect is in viewport coordinates, so the click is sent to the viewport, not the list.
    const QRect third = view.acc_list->visualRect(view.acc_list->model()->index(2, 0));
    // A valid rect shows the third line is laid out and reachable by a click.
    ASSERT_TRUE(third.isValid());
    QTest::mouseClick(view.acc_list->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(view.selected_index, 2);
    EXPECT_EQ(highlighted_lines(view), std::vector<int>{2});
    EXPECT_EQ(w.text("detail_name"), "Walmart");
    EXPECT_EQ(w.text("detail_password"), "Password  : Moss31452");
    EXPECT_EQ(w.text("detail_comment"), QString::fromStdString(view.accounts[2].comment));
}

TEST_F(MainViewTest, PositionsOutsideTheListSelectNothing) {
    Window w("windows");
    MainView& view = w.open(db());
    // -1, 5 and 99 lie outside the five lines; 1 comes last to show that a valid selection
    // restores the display.
    for (int idx : {-1, 5, 99, 1}) {
        SCOPED_TRACE(idx);
        view.list_select(idx);
        // The index is kept as given even when out of range; nothing clamps it.
        EXPECT_EQ(view.selected_index, idx);
        if (idx == 1) {  // and back inside: shown again
            EXPECT_EQ(highlighted_lines(view), std::vector<int>{1});
            EXPECT_EQ(w.text("detail_name"), "Home Depot");
            continue;
        }
        EXPECT_TRUE(highlighted_lines(view).empty());
        // Selecting outside the list clears the highlight and details but leaves the lines in
        // place.
        EXPECT_EQ(view.acc_list->model()->rowCount(), 5);
        expect_empty_details(w);
    }
}

TEST_F(MainViewTest, SelectionFollowsRowsChangedInMemory) {
    // Later commands change `accounts` and then select: the lines must show
    // the new rows; a mere change of selection must not rebuild them.
    Window w("windows");
    MainView& view = w.open(db());
    // The spy counts model resets, telling a rebuild apart from a plain change of selection.
    QSignalSpy resets(view.acc_list->model(), &QAbstractItemModel::modelReset);
    view.list_select(3);
    view.list_select(4);
    EXPECT_EQ(resets.count(), 0);

    view.accounts.erase(view.accounts.begin() + 1);  // as deleting does
    view.list_select(1);
    EXPECT_EQ(view.acc_list->model()->rowCount(), 4);
    EXPECT_EQ(view.acc_list->model()->index(1, 0).data().toString(), "Walmart");
    EXPECT_EQ(highlighted_lines(view), std::vector<int>{1});
    EXPECT_EQ(w.text("detail_name"), "Walmart");

    // Renaming keeps the count at four; the test calls list_rebuild before selecting so the new
    // name reaches the line.
    view.accounts[1].acc_name = "Costco";  // a row replaced in place
    view.list_rebuild();
    view.list_select(1);
    EXPECT_EQ(view.acc_list->model()->index(1, 0).data().toString(), "Costco");
    EXPECT_EQ(w.text("detail_name"), "Costco");
}

TEST_F(MainViewTest, TimesShowInTheViewsZone) {
    struct Case {
        const char* zone;
        std::optional<std::string> stored;
        const char* shown;
    };
    // Each case stores one value as both created and updated time. Toronto is UTC-5 in winter and
    // UTC-4 in summer; Kolkata is UTC+5:30, so 05:09:35 becomes 10:39:35. On 2025-03-09, 07:00 UTC
    // is the moment Toronto jumps from 02:00 standard time to 03:00 daylight time, so the -4
    // offset already applies.
    const Case cases[] = {
        {"America/Toronto", "2025-12-17 05:09:35", "2025-12-17 00:09:35"},  // winter: 5 hours back
        {"America/Toronto", "2025-07-10 12:00:00", "2025-07-10 08:00:00"},  // summer: 4 hours back
        {"America/Toronto", "2025-01-01 02:30:00", "2024-12-31 21:30:00"},  // across the year's end
        {"America/Toronto", "2025-03-09 07:00:00", "2025-03-09 03:00:00"},  // just after the spring change
        {"Asia/Kolkata", "2025-12-17 05:09:35", "2025-12-17 10:39:35"},
        {"UTC", "2025-12-17 05:09:35", "2025-12-17 05:09:35"},
        {"UTC", "2025-07-10 12:00:00", "2025-07-10 12:00:00"},
        {"America/Toronto", "", ""},
        {"America/Toronto", std::nullopt, ""},
        // Not a stored time, or a zone the database does not know: shown as stored.
        {"America/Toronto", "17/12/2025 05:09", "17/12/2025 05:09"},
        {"America/Toronto", "2025-12-17 05:09:35Z", "2025-12-17 05:09:35Z"},
        {"America/Toronto", "2025-12-17", "2025-12-17"},
        {"America/Toronto", "2025-02-30 10:00:00", "2025-02-30 10:00:00"},
        {"America/Toronto", "2025-12-17 24:00:00", "2025-12-17 24:00:00"},
        {"Mars/Olympus_Mons", "2025-12-17 05:09:35", "2025-12-17 05:09:35"},
        {"", "2025-12-17 05:09:35", "2025-12-17 05:09:35"},
    };
    Window w("windows");
    MainView& view = w.open(db());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " / " + c.stored.value_or("<none>"));
        view.time_zone = c.zone;
        // The same value fills both time fields of a one-row list.
        view.accounts = {row("a", c.stored, c.stored)};
        view.list_select(0);
        EXPECT_EQ(w.text("detail_created_at"), QString("created at: ") + c.shown);
        EXPECT_EQ(w.text("detail_updated_at"), QString("updated at: ") + c.shown);
    }
}

TEST_F(MainViewTest, AccountTextsShowAsTyped) {
    Window w("windows");
    MainView& view = w.open(db());
    // Markup, an entity character and a newline fill the text fields. Each must appear literally,
    // not rendered.
    view.accounts = {{"<b>Bold</b> & co", "<i>me</i>", "<a href='x'>pw</a>", "line 1\n<h1>line 2</h1>",
                      "2025-12-17 05:09:35", ""}};
    view.list_select(0);
    EXPECT_EQ(w.text("detail_name"), "<b>Bold</b> & co");
    EXPECT_EQ(w.text("detail_login_name"), "Login Name: <i>me</i>");
    EXPECT_EQ(w.text("detail_password"), "Password  : <a href='x'>pw</a>");
    EXPECT_EQ(w.text("detail_comment"), "line 1\n<h1>line 2</h1>");
    for (const char* name : {"detail_name", "detail_login_name", "detail_password", "detail_comment"})
        EXPECT_EQ(w.find<QLabel>(name)->textFormat(), Qt::PlainText) << name;
    // The list line shows the raw name as well.
    EXPECT_EQ(view.acc_list->model()->index(0, 0).data().toString(), "<b>Bold</b> & co");
}

TEST_F(MainViewTest, LongCommentScrollsInsideTheCard) {
    Window w("windows");
    MainView& view = w.open(db());
    std::string comment;
    // Two hundred newline-ended lines are far taller than the card.
    for (int i = 0; i < 200; ++i) comment += "line " + std::to_string(i) + "\n";
    view.accounts = {row("long")};
    view.accounts[0].comment = comment;
    view.list_select(0);
    QCoreApplication::processEvents();
    auto* area = w.find<QScrollArea>("detail_comment_area");
    ASSERT_NE(area, nullptr);
    // A positive scroll maximum means the comment area is taller than its viewport and scrolls
    // inside it.
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    // The card keeps within the window.
    auto* card = w.find<QWidget>("detail_card");
    // The card's bottom edge, in page coordinates, must not pass the page height.
    EXPECT_LE(card->mapTo(&w.page, QPoint(0, card->height())).y(), w.page.height());
}

TEST_F(MainViewTest, DesktopPanelsShareTheWidthOneToTwo) {
    Window w("windows");
    w.open(db());
    auto* left = w.find<QWidget>("left_panel");
    auto* right = w.find<QWidget>("right_panel");
    ASSERT_TRUE(left && right);
    // A right-to-left width ratio of 2 ± 0.1 allows for rounding and spacing.
    EXPECT_NEAR(double(right->width()) / left->width(), 2.0, 0.1);
    EXPECT_LT(left->x(), right->x());
    // A single top-level control holds both panels.
    EXPECT_EQ(w.page.controls().size(), 1);
    EXPECT_TRUE(right->isAncestorOf(w.find<QWidget>("detail_card")));
    EXPECT_TRUE(left->isAncestorOf(w.find<QWidget>("acc_list")));
    EXPECT_TRUE(left->isAncestorOf(w.find<QWidget>("filter_text_field")));
    EXPECT_TRUE(left->isAncestorOf(w.find<QWidget>("filter_checkbox")));
}

TEST(MainViewStore, EmptyStoreShowsNoLinesAndEmptyDetails) {
    TempStore store;
    // Every account is deleted and each delete must succeed, so the view truly opens on an empty
    // store.
    for (const auto& r : store.db->get_accounts(true)) ASSERT_TRUE(store.db->delete_account(r.acc_name).success);
    Window w("windows");
    MainView& view = w.open(*store.db);
    EXPECT_TRUE(view.accounts.empty());
    EXPECT_EQ(view.acc_list->model()->rowCount(), 0);
    // With no rows, selected_index still reads 0, yet the details stay empty.
    EXPECT_EQ(view.selected_index, 0);
    expect_empty_details(w);
    // An empty store is not an error, so no message bar appears.
    EXPECT_EQ(w.page.snack_bar(), nullptr);
}

TEST(MainViewStore, NoTimeZoneSettingShowsTorontoTime) {
    TempStore store;
    // The TZ row is removed with SQL, and the next line confirms it is gone from the config.
    store.exec_sql("DELETE FROM sys_config WHERE name = 'TZ';");
    ASSERT_EQ(store.db->get_sys_config().count("TZ"), 0u);
    Window w("windows");
    MainView& view = w.open(*store.db);
    EXPECT_EQ(view.time_zone, "America/Toronto");
    view.accounts = {row("a", "2025-12-17 05:09:35")};
    view.list_select(0);
    // 05:09:35 UTC in December is 00:09:35 in Toronto, five hours back.
    EXPECT_EQ(w.text("detail_created_at"), "created at: 2025-12-17 00:09:35");
}

TEST(MainViewStore, StoredZoneIsUsed) {
    TempStore store;
    ASSERT_TRUE(store.db->update_sys_config("TZ", std::nullopt, "UTC").success);
    Window w("windows");
    MainView& view = w.open(*store.db);
    EXPECT_EQ(view.time_zone, "UTC");
    // With UTC stored, the created time shows exactly as stored.
    EXPECT_EQ(w.text("detail_created_at"), "created at: " + QString::fromStdString(*view.accounts[0].created_at));
}

TEST(MainViewStore, ReadErrorAtStartIsShownOnThePage) {
    QTemporaryDir dir;
    // The path is empty and temporary, so reading the accounts fails at open.
    DatabaseService db(dir.path().toStdString());  // never opened: no connection
    Window w("windows");
    MainView& view = w.open(db);
    // The failure shows only as a message; no controls are built and acc_list stays null, so
    // nothing may dereference it.
    EXPECT_FALSE(w.page.snack_text().isEmpty());
    EXPECT_TRUE(w.page.controls().isEmpty());
    EXPECT_EQ(view.acc_list, nullptr);
}

// The platform name is the parameter, and the fixture is reused for its shared store.
class MainViewPlatformTest : public MainViewTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MainViewPlatformTest, OtherPlatformsShowOnlyTheMessage) {
    Window w(GetParam());
    w.open(db());
    // The exact message text is pinned, along with the absence of every control.
    EXPECT_EQ(w.page.snack_text(), "Error: This platform is not supported.");
    EXPECT_TRUE(w.page.controls().isEmpty());
    EXPECT_EQ(w.find<QWidget>("acc_list"), nullptr);
    EXPECT_EQ(w.find<QWidget>("search_account"), nullptr);
    EXPECT_EQ(w.page.title(), "Lockfolio");
}

// Each of the four names runs the test once.
INSTANTIATE_TEST_SUITE_P(Unsupported, MainViewPlatformTest,
                         ::testing::Values("linux", "macos", "ios", "android_tv"));

TEST_F(MainViewTest, AndroidPlacesListAndCardWithoutFilterOrToolbar) {
    Window w("android");
    MainView& view = w.open(db());
    EXPECT_EQ(w.page.controls().size(), 1);
    EXPECT_TRUE(view.acc_list->isVisible());
    EXPECT_TRUE(view.detail_card->isVisible());
    EXPECT_EQ(highlighted_lines(view), std::vector<int>{0});
    EXPECT_EQ(w.text("detail_name"), "Netflix");
    // The filter check box exists but is hidden, while the text field is not placed on the page at
    // all.
    EXPECT_FALSE(view.filter_checkbox->isVisible());
    EXPECT_FALSE(w.page.isAncestorOf(view.filter_text_field));
    EXPECT_EQ(w.find<QWidget>("search_account"), nullptr);
    // The Android layout opens without any message.
    EXPECT_EQ(w.page.snack_bar(), nullptr);
}

TEST_F(MainViewTest, EachMessageGetsItsOwnBar) {
    Window w("windows");
    MainView& view = w.open(db());
    view._show_msg("first");
    // The QPointer becomes null if showing a second message deletes this bar, which is why the
    // check below is guarded by if (first).
    QPointer<SnackBar> first = w.page.snack_bar();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), "first");
    // Each bar has a duration of 4000, checked again for the second bar.
    EXPECT_EQ(first->duration(), 4000);
    view._show_msg("second");
    SnackBar* second = w.page.snack_bar();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.data(), second);
    if (first) {
        EXPECT_EQ(first->text(), "first");  // the earlier bar keeps its text
    }
    EXPECT_EQ(second->text(), "second");
    EXPECT_EQ(second->duration(), 4000);
    // snack_text reports the newest bar.
    EXPECT_EQ(w.page.snack_text(), "second");
}

TEST_F(MainViewTest, FilterLabelStandsLevelWithItsField) {
    for (const char* shown : {"en", "zh", "fr"}) {
        SCOPED_TRACE(shown);
        Language lang(shown);
        Window w("windows");
        MainView& view = w.open(db());
        auto* label = w.find<QLabel>("filter_label");
        ASSERT_NE(label, nullptr);
        // itemTextRect gives where the text is drawn after alignment, which can differ from the
        // label's box when the label is taller than its text.
        const QRect text = label->style()->itemTextRect(label->fontMetrics(), label->contentsRect(),
                                                        int(label->alignment()), true, label->text());
        const int text_middle = label->mapTo(&w.page, text.center()).y();
        const int field_middle = view.filter_text_field->mapTo(&w.page, view.filter_text_field->rect().center()).y();
        // The vertical middles of text and field must agree within one pixel.
        EXPECT_LE(std::abs(text_middle - field_middle), 1) << text_middle << " " << field_middle;
    }
}

// The filter row fits its panel down to the smallest window: the label, the
// field and the check box side by side, none over another, none past the
// panel's edge; the field keeps its 150 where there is room and otherwise
// takes what the other two leave.
TEST_F(MainViewTest, FilterRowFitsInsideTheListPanel) {
    struct Case {
        int width, height;
    };
    // The sizes run down to 560x420, the smallest window tested.
    for (const Case c : {Case{1000, 700}, Case{800, 600}, Case{560, 420}}) {
        for (const char* shown : {"en", "zh", "fr"}) {
            SCOPED_TRACE(std::string(shown) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
            Language lang(shown);
            Window w("windows");
            // Resizing before open builds the layout at this size from the start.
            w.page.resize(c.width, c.height);
            MainView& view = w.open(db());
            QCoreApplication::processEvents();
            auto* panel = w.find<QWidget>("left_panel");
            auto* label = w.find<QLabel>("filter_label");
            ASSERT_TRUE(panel && label);
            auto rect_in_panel = [&](QWidget* control) {
                return QRect(control->mapTo(panel, QPoint()), control->size());
            };
            const QRect inside = panel->contentsRect();
            const QRect label_rect = rect_in_panel(label);
            const QRect field_rect = rect_in_panel(view.filter_text_field);
            const QRect box_rect = rect_in_panel(view.filter_checkbox);
            // Each control must lie inside the panel's contents rect, not merely its outer rect.
            for (const QRect& r : {label_rect, field_rect, box_rect})
                EXPECT_TRUE(inside.contains(r)) << r.x() << "+" << r.width() << " in " << inside.width();
            // Strict order between right and left edges rules out overlap as well as a wrong
            // order.
            EXPECT_LT(label_rect.right(), field_rect.left());
            EXPECT_LT(field_rect.right(), box_rect.left());
            // Each shows whole: the label's text, the box at its own size, a
            // field wide enough for a few letters.
            EXPECT_GE(label_rect.width(), label->fontMetrics().horizontalAdvance(label->text()));
            EXPECT_GE(box_rect.width(), view.filter_checkbox->sizeHint().width());
            // Sixty pixels is the least field width accepted in any case.
            EXPECT_GE(field_rect.width(), 60) << "in " << inside.width();
            // From 260 pixels of panel width the field keeps its full 150; below that it only has
            // to reach the minimum.
            if (panel->width() >= 260) {
                EXPECT_EQ(field_rect.width(), 150);
            }
        }
    }
}

}  // namespace
