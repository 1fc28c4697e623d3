// The page layer: platform, window, controls and views, dialogs, snack bars,
// file pickers, clipboard, and the look helpers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <stdexcept>

#include "env_guard.h"
#include "page.h"
#include "style.h"

namespace {

// Delivers the pending DeferredDelete events, so objects handed to deleteLater are destroyed
// before a test checks that a QPointer has gone null.
void flush_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

// The constructor argument is used as given, and LOCKFOLIO_PLATFORM sets only the default
// platform, in lower case.
TEST(PagePlatform, ConstructorValueWinsAndEnvironmentOverridesBuild) {
    EXPECT_EQ(Page("android_tv").platform(), "android_tv");
    {
        // The variable is given in mixed case and comes back lower-cased; an explicit constructor
        // argument still beats it.
        EnvGuard env("LOCKFOLIO_PLATFORM", "Windows");
        EXPECT_EQ(Page::default_platform(), "windows");
        EXPECT_EQ(Page().platform(), "windows");
        EXPECT_EQ(Page("android").platform(), "android");
    }
    {
        // With the variable unset, a desktop Linux build is expected to report its own platform.
        EnvGuard env("LOCKFOLIO_PLATFORM", nullptr);
#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
        EXPECT_EQ(Page::default_platform(), "linux");
#endif
    }
    {
        // An empty variable is never taken as the platform: some non-empty default is expected
        // instead.
        EnvGuard env("LOCKFOLIO_PLATFORM", "");
        EXPECT_FALSE(Page::default_platform().isEmpty());
    }
}

// Before any size is set, the width reads as zero or unset and the window is not resizable.
TEST(PageWindow, FixedSizeThenResizable) {
    Page page("windows");
    EXPECT_FALSE(page.window_width());
    EXPECT_FALSE(page.resizable());

    // The size is set before set_resizable(false), so the fixed bounds pin exactly 480x400 as both
    // minimum and maximum.
    page.set_window_size(480, 400);
    page.set_resizable(false);
    EXPECT_EQ(page.size(), QSize(480, 400));
    EXPECT_EQ(page.minimumSize(), QSize(480, 400));
    EXPECT_EQ(page.maximumSize(), QSize(480, 400));

    page.set_window_width(800);
    page.set_window_height(600);
    // Turning resizing on after the new size loosens the bounds around 800x600: the minimum falls
    // below and the maximum rises above.
    page.set_resizable(true);
    EXPECT_EQ(page.size(), QSize(800, 600));
    EXPECT_EQ(page.window_width(), 800);
    EXPECT_EQ(page.resizable(), true);
    EXPECT_LT(page.minimumWidth(), 800);
    EXPECT_GT(page.maximumWidth(), 800);

    page.set_title("Lockfolio Login");
    EXPECT_EQ(page.windowTitle(), "Lockfolio Login");
    EXPECT_EQ(page.title(), "Lockfolio Login");
}

// On a 600x400 page a fixed 100x50 box must centre at (300, 200), within 2 pixels for margins and
// rounding.
TEST(PageControls, AlignmentCentresControlsThatDoNotExpand) {
    Page page("linux");
    page.resize(600, 400);
    page.set_horizontal_alignment(Qt::AlignHCenter);
    page.set_vertical_alignment(Qt::AlignVCenter);
    auto* box = new QWidget;
    box->setFixedSize(100, 50);
    page.add(box);
    page.show();
    // Lets the pending layout pass run, because geometry is only settled after events are
    // processed.
    QCoreApplication::processEvents();
    EXPECT_NEAR(box->geometry().center().x(), 300, 2);
    EXPECT_NEAR(box->geometry().center().y(), 200, 2);

    // An expanding control takes the whole page.
    page.clean();
    auto* fill = new QWidget;
    fill->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    page.add(fill, 1);
    QCoreApplication::processEvents();
    // The 500 and 300 thresholds leave room for layout margins inside the 600x400 page.
    EXPECT_GT(fill->width(), 500);
    EXPECT_GT(fill->height(), 300);
}

namespace {

// A view that replaces itself from inside its own handler, as the login does.
struct Counter {
    // Views constructed and not yet destroyed.
    int alive = 0;
    // Destructor runs so far, so the test can wait for the retired view's deferred destruction.
    int destroyed = 0;
};

// Adds one label named "second". It keeps a reference to the counter, so the counter must outlive
// the page.
struct SecondView {
    SecondView(Page& page, Counter& c) : c(c) {
        ++c.alive;
        auto* label = new QLabel("second");
        label->setObjectName("second");
        page.add(label);
    }
    ~SecondView() {
        --c.alive;
        ++c.destroyed;
    }
    Counter& c;
};

// The button's handler cleans the page and installs SecondView while FirstView's own go() is still
// on the stack.
struct FirstView {
    FirstView(Page& page, Counter& c) : page(page), c(c) {
        ++c.alive;
        button = new QPushButton("go");
        button->setObjectName("go");
        // The lambda captures this, so the view must stay alive through the click that runs it;
        // the test checks that clean() defers its destruction.
        QObject::connect(button, &QPushButton::clicked, [this] { go(); });
        page.add(button);
    }
    ~FirstView() {
        --c.alive;
        ++c.destroyed;
    }
    // Reading button after clean() proves the old control is still usable until the handler
    // returns.
    void go() {
        page.clean();
        page.emplace_view<SecondView>(page, c);
        // Still alive here: its own handler is running.
        seen_after_clean = button->objectName();
    }
    Page& page;
    Counter& c;
    QPushButton* button;
    QString seen_after_clean;
};

}  // namespace

TEST(PageControls, ViewReplacesItselfInsideItsHandler) {
    Counter c;
    {
        Page page("linux");
        page.emplace_view<FirstView>(page, c);
        QPointer<QPushButton> go = page.findChild<QPushButton*>("go");
        ASSERT_TRUE(go);
        QTest::mouseClick(go, Qt::LeftButton);
        // Right after the click both views exist: the old one is retired but waits for the event
        // loop.
        EXPECT_EQ(c.alive, 2);  // the first view is retired, not yet destroyed
        // qWaitFor spins the event loop until the retired view's destructor has run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.destroyed == 1; }));
        flush_deletes();
        // Once the deferred deletes are flushed, the QPointer to the old button is null.
        EXPECT_FALSE(go);  // the first view's control is gone from the page
        ASSERT_EQ(page.controls().size(), 1);
        EXPECT_EQ(page.controls().front()->objectName(), "second");
    }
    // Leaving the scope destroys the page, and the SecondView it still holds must go with it.
    EXPECT_EQ(c.alive, 0);  // the page destroys the view it still holds
}

namespace {

// Each SetUp builds a fresh dialog: a title, a 300x100 label, and a Save button that counts saves
// and closes the page's current dialog.
struct DialogFixture : ::testing::Test {
    Page page{"windows"};
    // A QPointer, so tests can see it turn null once the closed dialog is deleted.
    QPointer<Dialog> dlg;
    int saves = 0;

    void SetUp() override {
        page.resize(800, 600);
        page.show();
        dlg = new Dialog;
        dlg->set_title("Add Account", 14);
        auto* content = new QLabel("content");
        content->setFixedSize(300, 100);
        dlg->set_content(content);
        auto* save = new QPushButton("Save");
        save->setObjectName("save");
        QObject::connect(save, &QPushButton::clicked, [this] {
            ++saves;
            // Closes whatever the page reports as its dialog, not dlg directly.
            page.close(page.dialog());
        });
        dlg->add_action(save);
    }
    // Found by object name; it is null until a dialog is opened.
    QWidget* scrim() { return page.findChild<QWidget*>("scrim"); }
    // (5, 5) is a scrim corner far from the dialog, which is centred in the 800x600 page.
    void click_scrim() { QTest::mouseClick(scrim(), Qt::LeftButton, {}, QPoint(5, 5)); }
};

}  // namespace

// Opening must add a full-page scrim and centre the dialog at x 400, half of 800.
TEST_F(DialogFixture, OpensCentredAboveScrimAndClosesThroughItsButton) {
    page.set_dialog(dlg);
    page.open(dlg);
    ASSERT_TRUE(scrim());
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->is_open());
    EXPECT_EQ(scrim()->geometry(), page.rect());
    EXPECT_NEAR(dlg->mapTo(&page, dlg->rect().center()).x(), 400, 2);
    EXPECT_EQ(page.dialog(), dlg.data());

    QTest::mouseClick(dlg->findChild<QPushButton*>("save"), Qt::LeftButton);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(page.open_dialogs().isEmpty());
    flush_deletes();
    EXPECT_FALSE(dlg);          // a closed dialog is destroyed
    // Both calls must be no-ops: the dialog is already gone, and null is accepted.
    page.close(page.dialog());  // closing again does nothing
    page.close(nullptr);
}

// There are four cases: a non-modal dialog closes on a scrim click or on Esc, and a modal one
// stays open for both.
TEST_F(DialogFixture, ScrimClickAndEscDismissOnlyANonModalDialog) {
    struct Case {
        bool modal;
        bool esc;
        bool closes;
    };
    for (Case c : {Case{false, false, true}, Case{false, true, true}, Case{true, false, false}, Case{true, true, false}}) {
        SCOPED_TRACE(testing::Message() << "modal " << c.modal << " esc " << c.esc);
        // SetUp runs again so each case gets a fresh dialog; the previous one is closed and
        // flushed at the end of the loop.
        SetUp();
        dlg->set_modal(c.modal);
        page.open(dlg);
        // A click on the dialog itself, even beside its controls, is no dismissal.
        QTest::mouseClick(dlg->findChild<QLabel*>("dialog_title"), Qt::LeftButton);
        // (2, height-3) lies inside the dialog's bottom-left edge, away from its controls.
        QTest::mouseClick(dlg, Qt::LeftButton, {}, QPoint(2, dlg->height() - 3));
        ASSERT_TRUE(dlg->is_open());
        // Esc goes to a child button rather than to the dialog, so this covers Esc pressed while a
        // control inside has focus.
        if (c.esc)
            QTest::keyClick(dlg->findChild<QPushButton*>("save"), Qt::Key_Escape);
        else
            click_scrim();
        EXPECT_EQ(dlg->is_open(), !c.closes);
        EXPECT_EQ(page.open_dialogs().size(), c.closes ? 0 : 1);
        // Dismissing must not run the Save handler.
        EXPECT_EQ(saves, 0);  // dismissing runs no handler
        // In the closing cases the dialog is already closed, so this call must do nothing.
        page.close(dlg);
        flush_deletes();
    }
}

TEST_F(DialogFixture, KeyboardFocusStaysInTheDialogAndReturnsOnClose) {
    auto* under = new QLineEdit;
    page.add(under);
    page.activateWindow();
    // setFocus only yields hasFocus once the window is active, so the test waits for that first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    under->setFocus();
    ASSERT_TRUE(under->hasFocus());

    auto* inside = new QLineEdit;
    // Gives the dialog a focusable line edit; opening the dialog must move focus into it.
    dlg->set_content(inside);
    page.open(dlg);
    EXPECT_TRUE(inside->hasFocus());
    // Focusing a control under the dialog stands in for Tab leaving it; the page must pull focus
    // back inside.
    under->setFocus();  // as Tab walking out of the dialog would
    EXPECT_TRUE(inside->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), "abc");
    EXPECT_EQ(inside->text(), "abc");
    EXPECT_TRUE(under->text().isEmpty());

    page.close(dlg);
    // Closing must hand focus back to the control that held it before the dialog opened.
    EXPECT_TRUE(under->hasFocus());
}

TEST(PageSnackBar, EachMessageReplacesTheBarStillShownThenHides) {
    Page page("windows");
    page.resize(600, 400);
    page.show();
    EXPECT_EQ(page.snack_bar(), nullptr);

    // A 4000 ms bar; its time must not keep the next bar visible.
    page.open(new SnackBar("first", 4000));
    EXPECT_EQ(page.snack_text(), "first");
    auto* bar = page.findChild<QFrame*>("snack_bar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    // The bar is pinned to the page's bottom edge and spans its full width.
    EXPECT_EQ(bar->geometry().bottom(), page.rect().bottom());
    EXPECT_EQ(bar->width(), page.width());
    EXPECT_EQ(page.snack_bar()->duration(), 4000);

    // The same "snack_bar" frame is reused: bar is read again below, and the new text replaces the
    // old.
    page.open(new SnackBar("<b>second</b>", 60));
    EXPECT_EQ(page.snack_text(), "<b>second</b>");
    // The markup is shown literally because the label uses Qt::PlainText.
    EXPECT_EQ(bar->findChild<QLabel*>("snack_text")->text(), "<b>second</b>");  // shown as plain text
    EXPECT_EQ(bar->findChild<QLabel*>("snack_text")->textFormat(), Qt::PlainText);
    // The second bar's 60 ms runs out within the wait and hides the frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->isVisible(); }));
    EXPECT_EQ(page.snack_bar(), nullptr);  // the first bar's longer time did not keep it

    // The overlay way: append, set open, update.
    auto* startup = new SnackBar("boom app_dir: None", 9000);
    // Appending to the overlay alone shows nothing; the bar appears only after set_open(true) and
    // update().
    page.overlay().append(startup);
    EXPECT_FALSE(bar->isVisible());
    startup->set_open(true);
    page.update();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(page.snack_text(), "boom app_dir: None");
    EXPECT_EQ(page.snack_bar()->duration(), 9000);
}

// A bar opened after a modal dialog must be the widget found at its own centre, above the dialog
// and its scrim.
TEST(PageSnackBar, StaysAboveAnOpenDialog) {
    Page page("windows");
    page.resize(600, 400);
    page.show();
    auto* dlg = new Dialog;
    dlg->set_modal(true);
    page.open(dlg);
    page.open(new SnackBar("copied"));
    auto* bar = page.findChild<QFrame*>("snack_bar");
    QPoint at = bar->geometry().center();
    EXPECT_EQ(page.childAt(at)->objectName().startsWith("snack"), true);
}

// Queued answers are consumed in order, one per request, and each result arrives later through
// on_result.
TEST(PageFilePicker, ScriptedAnswersArriveLaterAsEvents) {
    Page page("windows");
    auto* picker = new FilePicker;
    page.overlay().append(picker);
    std::vector<FilePickerResultEvent> events;
    picker->on_result = [&](const FilePickerResultEvent& e) { events.push_back(e); };

    // The order matters: folder, then a cancel, then an imported file, then a save path.
    FilePicker::queue_answer(QString("/data/folder"));
    FilePicker::queue_answer(std::nullopt);
    FilePicker::queue_answer(QString("/data/in/Lockfolio.csv"));
    FilePicker::queue_answer(QString("/data/out.csv"));

    picker->get_directory_path("Choose folder");
    // No result arrives inside the call; qWaitFor spins the event loop until it is delivered.
    EXPECT_TRUE(events.empty());  // never answered inside the call
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 1u; }));
    EXPECT_EQ(events[0].path, QString("/data/folder"));
    EXPECT_FALSE(events[0].files);

    picker->save_file("Export", "Lockfolio.csv");
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 2u; }));
    // The std::nullopt answer reads as a cancel, with neither a path nor a file list.
    EXPECT_FALSE(events[1].path);  // cancelled
    EXPECT_FALSE(events[1].files);
    // last_request records the kind, the suggested file name and the extensions of the latest
    // request.
    ASSERT_TRUE(FilePicker::last_request());
    EXPECT_EQ(FilePicker::last_request()->kind, FilePicker::Kind::SaveFile);
    EXPECT_EQ(FilePicker::last_request()->file_name, "Lockfolio.csv");

    picker->pick_files("Import", {"csv"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 3u; }));
    EXPECT_FALSE(events[2].path);
    ASSERT_TRUE(events[2].files);
    ASSERT_EQ(events[2].files->size(), 1u);
    // pick_files turns the answered path into a one-entry list whose name is the path's last
    // segment.
    EXPECT_EQ(events[2].files->front().path, "/data/in/Lockfolio.csv");
    EXPECT_EQ(events[2].files->front().name, "Lockfolio.csv");
    EXPECT_EQ(FilePicker::last_request()->allowed_extensions, QStringList{"csv"});

    picker->save_file("Export", "Lockfolio.csv");
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 4u; }));
    EXPECT_EQ(events[3].path, QString("/data/out.csv"));
    // The queue is static, so it is emptied to keep leftovers out of later tests.
    FilePicker::clear_answers();
}

TEST(PageClipboard, SetsTheSystemClipboard) {
    Page page("windows");
    page.set_clipboard("s3cr3t!");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "s3cr3t!");
}

TEST(Style, MaterialColoursByName) {
    struct Case {
        const char* name;
        QRgb rgb;
    };
    for (Case c : {Case{"BLUE_GREY_50", 0xECEFF1}, Case{"BLUE_GREY_100", 0xCFD8DC}, Case{"BLUE_GREY_200", 0xB0BEC5},
                   Case{"BLUE_100", 0xBBDEFB}, Case{"BLUE_600", 0x1E88E5}, Case{"BLUE_700", 0x1976D2},
                   Case{"BLUE_900", 0x0D47A1}, Case{"GREY", 0x9E9E9E}, Case{"white", 0xFFFFFF},
                   Case{"BLACK", 0x000000}, Case{"OUTLINE", 0x79747E}, Case{"ON_SURFACE_VARIANT", 0x49454F}}) {
        SCOPED_TRACE(c.name);
        // Only the RGB bits are compared, masking off alpha; the lower-case "white" is accepted
        // too.
        EXPECT_EQ(style::color(c.name).rgb() & 0xFFFFFF, c.rgb);
    }
    // An unknown shade throws std::invalid_argument.
    EXPECT_THROW(style::color("BLUE_650"), std::invalid_argument);
    // Opacity 0.18 gives alpha qRound(45.9) = 46.
    EXPECT_EQ(style::with_opacity(0.18, style::color("BLACK")).alpha(), qRound(0.18 * 255));
}

TEST(Style, IconNameDrawsOneEmbeddedGlyph) {
    // The ligature makes "view_list" one glyph, one em wide; without the
    // embedded font it would be nine letters.
    QFontMetrics metrics(style::icon_font(24));
    // At 24 pixels a single glyph advances one em, 24 pixels.
    EXPECT_EQ(metrics.horizontalAdvance("view_list"), 24);
    EXPECT_EQ(metrics.horizontalAdvance("restore_page"), 24);

    // Renders the LOCK icon at 32x32 and counts the pixels with alpha above 128.
    QImage img = style::icon("LOCK", style::color("BLUE_600"), 32).pixmap(32, 32).toImage();
    int inked = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 128) ++inked;
    // More than a tenth of the 1024 pixels, so over 102, must be inked.
    EXPECT_GT(inked, img.width() * img.height() / 10);
    // The pixel at (16, 24) must carry BLUE_600, the 0x1E88E5 checked above.
    EXPECT_EQ(QColor(img.pixel(img.width() / 2, img.height() * 3 / 4)).rgb() & 0xFFFFFF, 0x1E88E5u);
}

// A chooser that really opens: in the folder of the path it is given (the
// nearest folder that exists), wide enough for its column titles, and in the
// program's language once Qt's own texts for it are loaded.
TEST(PageFilePicker, RealChooserOpensInTheFieldsFolderShowingItsColumns) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("sub/inner"));
    const QString inner = QDir(dir.path()).filePath("sub/inner");
    Page page("windows");
    page.resize(800, 600);
    page.show();
    auto* picker = new FilePicker;
    page.overlay().append(picker);
    int answers = 0;
    picker->on_result = [&](const FilePickerResultEvent& e) {
        ++answers;
        EXPECT_FALSE(e.path);
        EXPECT_FALSE(e.files);
    };
    // Returns the visible QFileDialog among the top-level widgets, or null; qWaitFor polls it
    // until the chooser opens.
    auto chooser = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
        return static_cast<QFileDialog*>(nullptr);
    };
    // A path to a file in an existing folder opens that folder; a path under the missing
    // "sub/gone" falls back to "sub".
    const struct {
        std::function<void()> open;
        QString folder;
    } cases[] = {
        {[&] { picker->get_directory_path("Folder", inner + "/Lockfolio.db"); }, inner},
        {[&] { picker->save_file("Export", "Lockfolio.csv", inner + "/old.csv"); }, inner},
        {[&] { picker->pick_files("Import", {"csv"}, QDir(dir.path()).filePath("sub/gone/in.csv")); },
         QDir(dir.path()).filePath("sub")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        c.open();
        QFileDialog* d = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (d = chooser()) != nullptr; }));
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        EXPECT_EQ(QFileInfo(d->directory().absolutePath()).canonicalFilePath(), QFileInfo(c.folder).canonicalFilePath());
        // The column checks run only when the chooser exposes a header view.
        if (auto* header = d->findChild<QHeaderView*>()) {
            d->setViewMode(QFileDialog::Detail);
            QCoreApplication::processEvents();
            const QAbstractItemModel* model = header->model();
            for (int i = 0; i < model->columnCount(); ++i) {
                if (header->isSectionHidden(i)) continue;
                const QString title = model->headerData(i, Qt::Horizontal).toString();
                SCOPED_TRACE(title.toStdString());
                // Each visible column must be at least its title's width plus 8 pixels and must
                // end inside the viewport.
                EXPECT_GE(header->sectionSize(i), header->fontMetrics().horizontalAdvance(title) + 8);
                EXPECT_LE(header->sectionViewportPosition(i) + header->sectionSize(i), header->viewport()->width());
            }
        }
        // Rejecting gives a cancel answer; n counts the answers expected so far.
        d->reject();
        ++n;
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers == n; }));
    }

    // In French its own texts are French.
    load_qt_translations("fr");
    picker->get_directory_path("Dossier", inner);
    QFileDialog* d = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (d = chooser()) != nullptr; }));
    // Once the French texts load, Qt's QFileDialog context translates "Look in:".
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
    auto* look_in = d->findChild<QLabel*>("lookInLabel");
    // The label is looked up by object name and checked only when it exists.
    if (look_in) {
        EXPECT_NE(look_in->text(), "Look in:");
    }
    d->reject();
    ++n;
    EXPECT_TRUE(QTest::qWaitFor([&] { return answers == n; }));
    // Switches back to English so later tests see untranslated texts.
    load_qt_translations("en");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
}
