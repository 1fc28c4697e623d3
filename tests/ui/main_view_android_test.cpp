// The main window laid out for a phone.
#include <gtest/gtest.h>

#include <QAction>
#include <QFrame>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account_list.h"
#include "global_config.h"
#include "main_view.h"
#include "page.h"
#include "style.h"
#include "ui_test_support.h"
#include "wrap_label.h"

namespace {

using namespace ui_test;

// Wraps the translation lookup as a QString so it can be compared directly with the texts that
// widgets hold.
QString tr(const char* key) { return QString::fromStdString(Config::tr(key)); }

// A phone-sized window.
struct Phone : Window {
    // A fixed 400 by 800 window gives every test here the same geometry; the width check after the
    // long-name selection relies on this 400.
    Phone() : Window("android") { page.resize(400, 800); }
};

// mapTo adds up the offsets through each parent, so a widget 5 in from a panel whose top is 32
// down the page gets a rectangle starting at (5, 32). With every rectangle in page coordinates,
// widgets under different parents can be compared.
QRect on_page(Window& w, QWidget* widget) { return {widget->mapTo(&w.page, QPoint()), widget->size()}; }

// Returned as a plain QWidget pointer so it can be compared with what childAt reports.
QWidget* menu_button(Window& w) { return w.find<QToolButton>("menu_btn"); }

// Opens the menu as a person does and answers it once it shows.
QMenu* open_menu(Window& w) {
    // Returns nullptr when the button is absent, and also when the click did not leave a visible
    // menu, so callers can assert on one value.
    auto* button = w.find<QToolButton>("menu_btn");
    if (!button) return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    // Lets the click's effects run before the menu's visibility is checked.
    QCoreApplication::processEvents();
    // The menu is looked up as a child named popup_menu of the button, so a menu held anywhere
    // else counts as not opened.
    auto* menu = button->findChild<QMenu*>("popup_menu");
    return menu && menu->isVisible() ? menu : nullptr;
}

// The nine menu slots in display order, with nullptr marking the separator at index 3. The command
// test's handler table uses the same indexes, so slot i names the same entry in both, and index 8
// is the about entry.
const char* const MENU_KEYS[] = {
    "MainView.build_ui_android.PopupMenuButton.add",      "MainView.build_ui_android.PopupMenuButton.edit",
    "MainView.build_ui_android.PopupMenuButton.delete",   nullptr,
    "MainView.build_ui_android.PopupMenuButton.settings", "MainView.build_ui_android.PopupMenuButton.Gen_PW",
    "MainView.build_ui_android.PopupMenuButton.export",   "MainView.build_ui_android.PopupMenuButton.import",
    "MainView.build_ui_android.PopupMenuButton.about",
};

class PhoneLayoutTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, so every test in this fixture shares one store and must leave
    // it unchanged. The long-named account added here is the fourth row that the layout test
    // counts and then selects.
    static void SetUpTestSuite() {
        store_ = new TempStore;
        store_->db->add_account("A very long account name that is wider than any phone screen can show", "me",
                                "pw", "");
    }
    static void TearDownTestSuite() { delete store_; }
    static inline TempStore* store_ = nullptr;
    // Valid only between the suite's set-up and tear-down, because it dereferences the shared
    // pointer.
    DatabaseService& db() { return *store_->db; }
};

TEST_F(PhoneLayoutTest, SpacerPanelsAndBottomBarStackOnTheBlueGreyPage) {
    Phone w;
    MainView& view = w.open(db());
    ASSERT_EQ(w.page.controls().size(), 1);
    auto* spacer = w.find<QWidget>("spacer");
    auto* upper = w.find<QWidget>("upper_panel");
    auto* bar = w.find<QWidget>("bottom_bar");
    ASSERT_TRUE(spacer && upper && bar);
    // The last rectangle is the page's single control, which serves as the bounds that the panels
    // and the bar are measured against.
    const QRect s = on_page(w, spacer), u = on_page(w, upper), c = on_page(w, view.detail_card),
                b = on_page(w, bar), layout = on_page(w, w.page.controls().front());

    // Top to bottom: spacer, upper panel, lower panel, bottom bar.
    EXPECT_EQ(s.height(), 32);
    EXPECT_LT(s.bottom(), u.top());
    EXPECT_LT(u.bottom(), c.top());
    EXPECT_LT(c.bottom(), b.top());
    EXPECT_EQ(b.bottom(), layout.bottom());
    EXPECT_EQ(b.width(), layout.width());
    // The panels share the height (the upper one gives 5 to its top margin)
    // and stand 5 in from the sides.
    EXPECT_NEAR(u.height() + 5, c.height(), 1);
    EXPECT_EQ(u.left(), layout.left() + 5);
    EXPECT_EQ(c.left(), layout.left() + 5);
    EXPECT_EQ(u.right(), layout.right() - 5);
    EXPECT_EQ(c.right(), layout.right() - 5);

    // The heading, then the list, inside the upper panel; the card in the lower.
    auto* heading = w.find<QLabel>("upper_panel_heading");
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(upper->isAncestorOf(heading));
    EXPECT_TRUE(upper->isAncestorOf(view.acc_list));
    EXPECT_LT(on_page(w, heading).bottom(), on_page(w, view.acc_list).top());
    // The store's own rows plus the long-named account added for the suite.
    EXPECT_EQ(view.acc_list->model()->rowCount(), 4);
    EXPECT_EQ(w.text("detail_name"), "Netflix");

    // What a person sees: blue-grey in the spacer, white in the panel and the bar.
    const QImage shot = w.page.grab().toImage();
    // Pixels are read from a grab of the page, so the test checks the colours actually painted
    // rather than the palettes that were set.
    EXPECT_EQ(shot.pixelColor(s.center()), style::color("BLUE_GREY_50"));
    // Sampled 8 in from the left edge, which keeps the point inside the white panel and clear of
    // its rounded corner.
    EXPECT_EQ(shot.pixelColor(u.left() + 8, u.center().y()), style::color("WHITE"));
    EXPECT_EQ(shot.pixelColor(b.center()), style::color("WHITE"));
    // One pixel in from the corner falls outside the curve, so the page's blue-grey shows through
    // there.
    EXPECT_EQ(shot.pixelColor(u.left() + 1, u.top() + 1), style::color("BLUE_GREY_50")) << "rounded corner";
    // A long name shown in the details keeps the panels within the phone's width,
    // once the details are laid out for it: the name wraps onto more lines.
    view.list_select(3);
    auto* name = w.find<WrapLabel>("detail_name");
    ASSERT_NE(name, nullptr);
    // The label counts as settled once it wraps onto more than one line and its height matches
    // heightForWidth at its current width. Checking the geometry any earlier would measure the
    // layout made for the previous name.
    ASSERT_TRUE(QTest::qWaitFor(
        [name] { return name->line_count() > 1 && name->height() == name->heightForWidth(name->width()); }))
        << "the details are not laid out for the long name";
    EXPECT_EQ(w.page.width(), 400);
    EXPECT_EQ(on_page(w, view.detail_card).right(), layout.right() - 5);
    EXPECT_EQ(on_page(w, upper).right(), layout.right() - 5);
    // The menu button still sits 8 in from the bar's right edge, so the long name has not widened
    // the bar either.
    EXPECT_EQ(on_page(w, menu_button(w)).right(), on_page(w, bar).right() - 8);
}

TEST_F(PhoneLayoutTest, BottomBarHoldsSearchAndShowAllLeftAndTheMenuRight) {
    Phone w;
    w.open(db());
    auto* search = w.find<QToolButton>("search_btn");
    auto* show_all = w.find<QToolButton>("show_all_btn");
    auto* menu = w.find<QToolButton>("menu_btn");
    ASSERT_TRUE(search && show_all && menu);
    const QRect bar = on_page(w, w.find<QWidget>("bottom_bar"));
    EXPECT_EQ(on_page(w, search).left(), bar.left());
    EXPECT_LT(on_page(w, search).right(), on_page(w, show_all).left());
    EXPECT_EQ(on_page(w, menu).right(), bar.right() - 8);
    for (QToolButton* b : {search, show_all, menu}) {
        EXPECT_TRUE(b->toolTip().isEmpty()) << b->objectName().toStdString();
        EXPECT_TRUE(b->isVisible());
    }
    // Icons: the glyphs the buttons name, 22 pixels, the show-all one unlike the desktop's.
    const QColor c = style::color("ON_SURFACE_VARIANT");
    // Icons are compared as rendered images, because QIcon gives no way to compare what it draws.
    auto image = [](const QIcon& icon, int size) { return icon.pixmap(size).toImage(); };
    EXPECT_EQ(search->iconSize(), QSize(22, 22));
    EXPECT_EQ(image(search->icon(), 22), image(style::icon("search", c, 22), 22));
    EXPECT_EQ(image(show_all->icon(), 22), image(style::icon("dataset", c, 22), 22));
    EXPECT_NE(image(show_all->icon(), 22), image(style::icon("view_list", c, 22), 22));
    // Rules out style::icon drawing the same image for any name it is given, which would let the
    // equality with the dataset glyph pass without meaning anything.
    EXPECT_NE(image(show_all->icon(), 22), image(style::icon("no_such_glyph", c, 22), 22));
    EXPECT_EQ(image(menu->icon(), 24), image(style::icon("menu", c, 24), 24));
    // No desktop toolbar on the phone.
    EXPECT_EQ(w.find<QWidget>("toolbar"), nullptr);
}

TEST_F(PhoneLayoutTest, MenuListsItsNineEntriesInOrderInTheLanguageOfLogin) {
    for (const char* lang : {"en", "zh", "fr"}) {
        SCOPED_TRACE(lang);
        // The object lives only for this iteration, so each language's window is opened while it
        // exists.
        Language language(lang);
        Phone w;
        w.open(db());
        EXPECT_EQ(w.text("upper_panel_heading"), tr("MainView.build_ui_android.upper_panel"));
        QMenu* menu = open_menu(w);
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 9);
        std::vector<QImage> icons;
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            if (!MENU_KEYS[i]) {
                EXPECT_TRUE(actions[i]->isSeparator());
                continue;
            }
            EXPECT_FALSE(actions[i]->isSeparator());
            EXPECT_EQ(actions[i]->text(), tr(MENU_KEYS[i]));
            // The equality above would pass whatever tr returns, so this also requires that the
            // text not begin with '['.
            EXPECT_FALSE(actions[i]->text().startsWith('['));
            EXPECT_EQ(menu->actionGeometry(actions[i]).height(), 36);
            const QImage icon = actions[i]->icon().pixmap(24).toImage();
            ASSERT_FALSE(icon.isNull());
            // Each icon must differ from every earlier one, so no two entries share an icon.
            for (const QImage& other : icons) EXPECT_NE(icon, other);
            icons.push_back(icon);
        }
        // Fixed literals tie the keys to real translations, not merely to whatever tr returns.
        if (std::string(lang) == "zh") {
            EXPECT_EQ(actions[0]->text(), "添加账户");
        }
        if (std::string(lang) == "fr") {
            EXPECT_EQ(actions[8]->text(), "À propos");
        }
        // Closed so the window can be destroyed at the end of the iteration without a menu still
        // open.
        menu->close();
    }
}

// What a command visibly did: rows gone from the store, rows and selection
// in the view, the dialogs it opened and the message it showed.
struct Effect {
    // Signed, because a command such as add can leave more rows than before and make the
    // difference negative.
    long rows_removed = 0;
    size_t shown_rows = 0;
    int selected = 0;
    QStringList dialog_titles;
    QString message;
    // The defaulted comparison covers every field, so a single EXPECT_EQ compares whole effects,
    // and PrintTo, found by gtest in this namespace, prints both sides when they differ.
    bool operator==(const Effect&) const = default;
};

void PrintTo(const Effect& e, std::ostream* os) {
    *os << "{removed " << e.rows_removed << ", shown " << e.shown_rows << ", selected " << e.selected
        << ", dialogs [" << e.dialog_titles.join(", ").toStdString() << "], message \""
        << e.message.toStdString() << "\"}";
}

// Each call opens a fresh window on the given store and counts rows after opening it, so two calls
// compare like with like even after an earlier call has removed a row.
Effect effect_of(DatabaseService& db, const std::function<void(Phone&, MainView&)>& act) {
    Phone w;
    MainView& view = w.open(db);
    const long before = static_cast<long>(db.get_accounts(false).size());
    // Cutting the list to one row, as a search would, means show-all's effect appears as a growth
    // in shown_rows.
    view.accounts.resize(1);  // as after a search, so that show-all has something to do
    view.list_select(0);
    act(w, view);
    // Lets queued work such as dialogs and messages appear before anything is read.
    QCoreApplication::processEvents();
    Effect e;
    e.rows_removed = before - static_cast<long>(db.get_accounts(false).size());
    e.shown_rows = view.accounts.size();
    e.selected = view.selected_index;
    for (Dialog* d : w.page.open_dialogs()) {
        QStringList texts;
        if (d->title())
            for (QLabel* l : d->title()->findChildren<QLabel*>())
                if (!l->text().isEmpty()) texts << l->text();
        // Joined even when the list is empty, so a dialog without a title still counts toward the
        // list's length.
        e.dialog_titles << texts.join(' ');
    }
    e.message = w.page.snack_text();
    return e;
}

TEST(PhoneLayoutCommands, EachMenuEntryAndButtonRunsItsCommand) {
    TempStore store;  // its own: some commands change the store
    // Extra rows so that delete, which runs twice per entry (once by menu, once directly), always
    // has a row to remove.
    for (const char* name : {"Bank", "Mail", "Shop", "Club"}) store.db->add_account(name, "me", "pw", "");
    using Handler = void (MainView::*)();
    // Lines up with MENU_KEYS by index, with nullptr at the separator so that slot is skipped.
    const Handler handlers[] = {&MainView::add_account,    &MainView::edit_account, &MainView::delete_account,
                                nullptr,                   &MainView::_open_settings, &MainView::_gen_pass,
                                &MainView::_export_data,   &MainView::_import_data, &MainView::_show_about};
    for (int i = 0; i < 9; ++i) {
        if (!handlers[i]) continue;
        SCOPED_TRACE(MENU_KEYS[i]);
        const Effect by_menu = effect_of(*store.db, [i](Phone& w, MainView&) {
            QMenu* menu = open_menu(w);
            ASSERT_NE(menu, nullptr);
            QAction* entry = menu->actions().at(i);
            // Clicks at the centre of the entry's rectangle, as a person would, rather than
            // triggering the action.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
            EXPECT_FALSE(menu->isVisible());
        });
        const Effect direct = effect_of(*store.db, [h = handlers[i]](Phone&, MainView& view) { (view.*h)(); });
        // Equal effects show that the entry runs that handler, at least as far as its visible
        // result goes.
        EXPECT_EQ(by_menu, direct);
    }
    const struct {
        const char* button;
        Handler handler;
    } buttons[] = {{"search_btn", &MainView::search_account}, {"show_all_btn", &MainView::_show_all_accounts}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button);
        // Capturing b by reference is sound because effect_of runs the callback before returning.
        const Effect by_button = effect_of(*store.db, [&](Phone& w, MainView&) {
            auto* button = w.find<QToolButton>(b.button);
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        });
        const Effect direct = effect_of(*store.db, [&](Phone&, MainView& view) { (view.*b.handler)(); });
        EXPECT_EQ(by_button, direct);
    }
    // The about entry shows its dialog (and nothing else does so here).
    const Effect about = effect_of(*store.db, [](Phone& w, MainView&) {
        QMenu* menu = open_menu(w);
        ASSERT_NE(menu, nullptr);
        menu->actions().at(8)->trigger();
    });
    // The whole list is compared, so this also requires that exactly one dialog be open.
    EXPECT_EQ(about.dialog_titles, QStringList{"Lockfolio"});
}

TEST_F(PhoneLayoutTest, FilterControlsStandOnNoScreenAndGoWithTheView) {
    // QPointer turns null once its object is deleted, which lets the checks after the block see
    // whether the controls went with the window.
    QPointer<QCheckBox> box;
    QPointer<QLineEdit> field;
    {
        Phone w;
        MainView& view = w.open(db());
        box = view.filter_checkbox;
        field = view.filter_text_field;
        ASSERT_TRUE(box && field);
        for (QWidget* c : {static_cast<QWidget*>(box), static_cast<QWidget*>(field)}) {
            EXPECT_FALSE(c->isVisible());
            EXPECT_FALSE(w.page.isAncestorOf(c));
            // The controls' own top-level window is hidden as well, so they appear on no screen at
            // all.
            EXPECT_FALSE(c->window()->isVisible());
        }
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE(view.filter);
        EXPECT_EQ(view.filter_text, "");
        EXPECT_EQ(w.find<QWidget>("acc_filter"), nullptr);
    }
    EXPECT_TRUE(box.isNull());
    EXPECT_TRUE(field.isNull());
}

TEST(PhoneLayoutStore, EmptyStoreShowsOnlyTheHeadingAndEmptyDetails) {
    TempStore store;
    // Deletes every account by name, asserting each deletion succeeds, so the view opens on a
    // truly empty store.
    for (const auto& r : store.db->get_accounts(true)) ASSERT_TRUE(store.db->delete_account(r.acc_name).success);
    Phone w;
    MainView& view = w.open(*store.db);
    EXPECT_EQ(view.acc_list->model()->rowCount(), 0);
    auto* upper = w.find<QWidget>("upper_panel");
    ASSERT_NE(upper, nullptr);
    QStringList texts;
    for (QLabel* l : upper->findChildren<QLabel*>())
        if (l->isVisible()) texts << l->text();
    EXPECT_EQ(texts, QStringList{"Accounts"});
    EXPECT_EQ(w.text("detail_name"), "");
    // The label keeps its prefix even when the value after it is empty.
    EXPECT_EQ(w.text("detail_login_name"), "Login Name: ");
    EXPECT_EQ(w.text("detail_comment"), "");
    EXPECT_TRUE(view.detail_card->isVisible());
    EXPECT_EQ(w.page.snack_bar(), nullptr);
}

}  // namespace

// A message stands above the bottom bar, as Material places a snack bar over a
// bottom app bar: the bar stays whole and a tap on the menu button opens the menu.
TEST_F(PhoneLayoutTest, SnackBarStandsAboveTheBottomBarAndLeavesItsTaps) {
    Phone w;
    MainView& view = w.open(db());
    auto* bottom_bar = w.find<QFrame>("bottom_bar");
    ASSERT_NE(bottom_bar, nullptr);
    // A 300-character message is long enough to need several lines, testing placement when the
    // snack bar grows taller.
    for (const QString& text : {QString("Saved"), QString(300, 'x')}) {  // one line, several lines
        SCOPED_TRACE(text.size());
        view._show_msg(text.toStdString());
        QCoreApplication::processEvents();
        auto* bar = w.find<QFrame>("snack_bar");
        ASSERT_TRUE(bar && bar->isVisible());
        const QRect bar_rect = on_page(w, bar), bottom = on_page(w, bottom_bar);
        // The snack bar's bottom sits at least one pixel above the bottom bar's top, so the two
        // never overlap.
        EXPECT_LE(bar_rect.bottom(), bottom.top() - 1);
        EXPECT_GE(bar_rect.top(), 0);
        const QRect menu_rect = on_page(w, menu_button(w));
        // childAt at the button's centre returns the button itself, so nothing laid over it
        // catches the tap.
        EXPECT_EQ(w.page.childAt(menu_rect.center()), menu_button(w));
        QMenu* menu = open_menu(w);
        ASSERT_NE(menu, nullptr);
        menu->close();
    }
    // The window grows: the message follows the bar.
    w.page.resize(400, 700);
    QCoreApplication::processEvents();
    EXPECT_LE(on_page(w, w.find<QFrame>("snack_bar")).bottom(), on_page(w, bottom_bar).top() - 1);
}
