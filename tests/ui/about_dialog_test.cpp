// The about dialog and closing the window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

#include "global_config.h"
#include "main_view.h"
#include "page.h"
#include "style.h"
#include "ui_test_support.h"

namespace {

using namespace ui_test;

// Test fixture that shares one TempStore across every test of the suite. It is created before the
// first test and deleted after the last, so each test opens its windows against the same database
// through db().
class AboutDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { store_ = new TempStore; }
    static void TearDownTestSuite() { delete store_; }
    // Owned by the suite and null outside SetUpTestSuite and TearDownTestSuite, so db() may only
    // be used inside a test body.
    static inline TempStore* store_ = nullptr;
    DatabaseService& db() { return *store_->db; }
};

// Config::tr resolves the key when it is called, so the result follows whichever Language object
// is alive at that moment.
QString tr(const char* key) { return QString::fromStdString(Config::tr(key)); }

// Opens the dialog as a person does: the About button of the toolbar.
Dialog* open_about(Window& w) {
    // Yields null when the window has no button of that name, so callers fail on their ASSERT_NE
    // instead of dereferencing null.
    auto* about = w.find<QToolButton>("_show_about");
    if (!about) return nullptr;
    QTest::mouseClick(about, Qt::LeftButton);
    // The click's effects are delivered through the event loop, and processing events lets the
    // page register the new dialog before open_dialogs() is read.
    QCoreApplication::processEvents();
    // The last dialog in the list is taken to be the one just opened. The result is null if
    // nothing opened.
    return w.page.open_dialogs().isEmpty() ? nullptr : w.page.open_dialogs().back();
}

// The content column's controls, top to bottom.
std::vector<QWidget*> content_controls(Dialog* dlg) {
    std::vector<QWidget*> out;
    // A missing column yields an empty list, which the callers' size assertions then report.
    auto* column = dlg->findChild<QWidget*>("about_content");
    if (!column) return out;
    // Only layout items that hold a widget are kept. Spacer items and nested layouts give null
    // from widget() and are skipped, so the count of nine covers widgets alone.
    for (int i = 0; i < column->layout()->count(); ++i)
        if (QWidget* w = column->layout()->itemAt(i)->widget()) out.push_back(w);
    return out;
}

TEST_F(AboutDialogTest, ShowsTheNineControlsInOrderInEachLanguage) {
    // Each language gets a fresh Window, so its texts are built while that Language is in force.
    // SCOPED_TRACE adds the language to any failure message.
    for (const char* lang : {"en", "zh", "fr"}) {
        SCOPED_TRACE(lang);
        Language language(lang);
        Window w("windows");
        w.open(db());
        Dialog* dlg = open_about(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(w.page.dialog(), dlg);

        // Title: the lock, then the program's name.
        auto* lock = dlg->title()->findChild<QLabel*>("icon_lock");
        auto* name = dlg->title()->findChild<QLabel*>("about_title_text");
        ASSERT_TRUE(lock && name);
        EXPECT_EQ(name->text(), tr("MainView.about.title"));
        EXPECT_LT(lock->x(), name->x());
        EXPECT_EQ(lock->height(), 32);
        EXPECT_TRUE(name->font().bold());

        // Content: texts in order; the two gaps show nothing but space.
        const std::vector<QWidget*> controls = content_controls(dlg);
        ASSERT_EQ(controls.size(), 9u);
        // A null QString ({}) marks a gap, at indices 1 and 7. For those, the loop below expects a
        // non-label widget 10 pixels high with no children.
        const QString expected[] = {tr("MainView.about.msg1"),
                                    {},
                                    "Version",
                                    "0.9.0",
                                    "Author",
                                    "The Lockfolio developers",
                                    "Write to us through the project's issue tracker",
                                    {},
                                    tr("MainView.about.description")};
        for (size_t i = 0; i < controls.size(); ++i) {
            SCOPED_TRACE(i);
            auto* label = qobject_cast<QLabel*>(controls[i]);
            if (expected[i].isNull()) {
                EXPECT_EQ(label, nullptr);
                EXPECT_EQ(controls[i]->height(), 10);
                EXPECT_TRUE(controls[i]->children().isEmpty());
                continue;
            }
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), expected[i]);
            EXPECT_TRUE(label->isVisible());
            // Index 0 has no predecessor. Every later control must sit strictly lower than the one
            // before it.
            if (i > 0) {
                EXPECT_GT(controls[i]->y(), controls[i - 1]->y());
            }
        }
        // The creator's lines in italics; the labels above them dimmer than the values.
        for (size_t i : {5, 6}) EXPECT_TRUE(controls[i]->font().italic()) << i;
        const QColor dim = style::color("ON_SURFACE_VARIANT");
        for (size_t i : {2, 4, 8}) {
            // Polishing applies the style before the palette is read; without it the colour could
            // still be the default.
            controls[i]->ensurePolished();
            EXPECT_EQ(controls[i]->palette().color(QPalette::WindowText), dim) << i;
        }
        controls[3]->ensurePolished();
        // The value at index 3 must not share the dim colour used for the labels at 2, 4 and 8.
        EXPECT_NE(controls[3]->palette().color(QPalette::WindowText), dim);
        EXPECT_EQ(controls[0]->font().pixelSize(), 16);
        EXPECT_EQ(controls[8]->font().pixelSize(), 10);

        // Every control centred across the column; the description's lines
        // start at the left within it.
        const int middle = controls[0]->parentWidget()->width() / 2;
        for (QWidget* c : controls) EXPECT_NEAR(c->geometry().center().x(), middle, 1) << c->objectName().toStdString();
        EXPECT_TRUE(qobject_cast<QLabel*>(controls[8])->alignment() & Qt::AlignLeft);
        EXPECT_TRUE(qobject_cast<QLabel*>(controls[0])->alignment() & Qt::AlignHCenter);

        // One action, "Close", in the middle of the dialog.
        const QList<QWidget*> actions = dlg->action_widgets();
        ASSERT_EQ(actions.size(), 1);
        auto* close = qobject_cast<QPushButton*>(actions[0]);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->text(), "Close");
        // The button's centre is mapped into dialog coordinates so it can be compared with half
        // the dialog's width.
        const int close_middle = close->mapTo(dlg, close->rect().center()).x();
        EXPECT_NEAR(close_middle, dlg->width() / 2, 2);
    }
}

TEST_F(AboutDialogTest, TitleTaglineAndDescriptionFollowTheLanguage) {
    // The English texts are captured first with no Language set. The later loop compares against
    // them.
    QString tagline_en, description_en;
    {
        Window w("windows");
        w.open(db());
        const auto controls = content_controls(open_about(w));
        ASSERT_EQ(controls.size(), 9u);
        tagline_en = qobject_cast<QLabel*>(controls[0])->text();
        description_en = qobject_cast<QLabel*>(controls[8])->text();
    }
    for (const char* lang : {"zh", "fr"}) {
        SCOPED_TRACE(lang);
        Language language(lang);
        Window w("windows");
        w.open(db());
        const auto controls = content_controls(open_about(w));
        ASSERT_EQ(controls.size(), 9u);
        // The tagline and description must change with the language, while the Version and Author
        // labels stay the same literal text.
        EXPECT_NE(qobject_cast<QLabel*>(controls[0])->text(), tagline_en);
        EXPECT_NE(qobject_cast<QLabel*>(controls[8])->text(), description_en);
        EXPECT_EQ(qobject_cast<QLabel*>(controls[2])->text(), "Version");
        EXPECT_EQ(qobject_cast<QLabel*>(controls[4])->text(), "Author");
    }
}

TEST_F(AboutDialogTest, OnlyCloseClosesIt) {
    Window w("windows");
    w.open(db());
    Dialog* dlg = open_about(w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->modal());

    // A click on the scrim beside the dialog, and Esc, leave it open.
    QWidget* scrim = dlg->parentWidget();
    ASSERT_EQ(scrim->objectName(), "scrim");
    // The point (3, 3) near the scrim's corner is used as a click outside the dialog.
    QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(3, 3));
    // Escape goes first to whichever widget holds the focus, or to the dialog if none does, and
    // then straight to the dialog. Neither route may close it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dlg, Qt::Key_Escape);
    QTest::keyClick(dlg, Qt::Key_Escape);
    QCoreApplication::processEvents();
    // Exactly one dialog must still be open after the click and both key presses.
    ASSERT_EQ(w.page.open_dialogs().size(), 1);
    EXPECT_TRUE(dlg->isVisible());

    // The single action widget is Close, and a mouse click on it must empty the page's dialog
    // list.
    QTest::mouseClick(dlg->action_widgets().front(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.page.open_dialogs().isEmpty());

    // Each opening builds its own dialog, and it closes the same way.
    Dialog* again = open_about(w);
    ASSERT_NE(again, nullptr);
    auto* close = qobject_cast<QPushButton*>(again->action_widgets().front());
    // The second dialog is closed from the keyboard: Return on the focused Close button.
    close->setFocus();
    QTest::keyClick(close, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.page.open_dialogs().isEmpty());
}

TEST_F(AboutDialogTest, DescriptionTallerThanTheDialogScrollsInsideTheContent) {
    Language fr("fr");  // the longer tagline must wrap in this narrow window
    Window w("windows");
    // The page is resized before the view opens, so it lays out at 360×300 and the content
    // outgrows the dialog.
    w.page.resize(360, 300);
    w.open(db());
    Dialog* dlg = open_about(w);
    ASSERT_NE(dlg, nullptr);
    QCoreApplication::processEvents();
    auto* scroll = dlg->findChild<QScrollArea*>("about_scroll");
    ASSERT_NE(scroll, nullptr);
    // A maximum above zero means the content is taller than the scroll viewport.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // Title and Close stay inside the window; the content scrolls between them.
    const QRect page_rect = w.page.rect();
    for (QWidget* part : {dlg->title(), dlg->action_widgets().front()}) {
        // The part's top-left corner is mapped into page coordinates and combined with its size,
        // so its rectangle can be tested against the page's.
        const QRect r(part->mapTo(&w.page, QPoint()), part->size());
        EXPECT_TRUE(page_rect.contains(r)) << part->objectName().toStdString();
        EXPECT_TRUE(part->isVisible());
    }
    // Long texts wrap: every line of every text has its room in the column.
    for (QWidget* c : content_controls(dlg)) {
        auto* label = qobject_cast<QLabel*>(c);
        if (!label) continue;
        EXPECT_LE(label->width(), label->parentWidget()->width()) << label->objectName().toStdString();
        // heightForWidth gives the height the wrapped text needs at the label's width. Any smaller
        // height would cut off lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->objectName().toStdString();
    }
    // Scrolled to the end, the description's last line comes into view.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    auto* description = dlg->findChild<QLabel*>("about_description");
    // This is the description's bottom edge in viewport coordinates. A value no greater than the
    // viewport height means its last line is visible.
    const int bottom = description->mapTo(scroll->viewport(), QPoint(0, description->height())).y();
    EXPECT_LE(bottom, scroll->viewport()->height());
}

TEST_F(AboutDialogTest, CloseAppClosesTheWindow) {
    Window w("windows");
    MainView& view = w.open(db());
    ASSERT_TRUE(w.page.isVisible());
    // close_app is called directly, and processEvents lets the close take effect before the page's
    // visibility is checked.
    view.close_app();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.page.isVisible());
}

}  // namespace
