// The shared form controls as a person meets them: the labelled text field
// (label inside while empty, on the border once filled or focused; typing,
// Enter, the reveal control, multi-line growth), the check box (click, Space,
// its Material look) and the drop-down; the wrapping label.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QtMath>
#include <QListView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

#include "check_box.h"
#include "dropdown.h"
#include "page.h"
#include "style.h"
#include "text_field.h"
#include "ui_test_support.h"
#include "wrap_label.h"

namespace {

// A window holding one control, shown and active so that focus is real.
struct Host {
    QWidget window;
    QVBoxLayout* column = new QVBoxLayout(&window);
    Host() {
        window.setStyleSheet("background: white;");
        window.resize(360, 240);
    }
    template <class W>
    W* add(W* widget) {
        column->addWidget(widget, 0, Qt::AlignTop | Qt::AlignLeft);
        return widget;
    }
    void show() {
        column->addStretch(1);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

// Pixels that differ between two pictures of the same size, inside `area`.
int differing(const QImage& a, const QImage& b, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

// Pixels near a colour inside `area`.
int pixels_like(const QImage& image, const QColor& c, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) < 24 && std::abs(p.green() - c.green()) < 24 &&
                std::abs(p.blue() - c.blue()) < 24)
                ++n;
        }
    return n;
}

QImage picture(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace

// Where the label shows, compared with the same field whose label is blank:
// inside the field while empty and unfocused, on the upper border once the
// field holds text or has the focus.
TEST(TextFieldLook, LabelInsideWhileEmptyAndOnTheBorderOtherwise) {
    struct Case {
        const char* name;
        QString text;
        bool focused;
        bool label_on_border;
    };
    const Case cases[] = {
        {"empty", "", false, false},
        {"filled", "secret", false, true},
        {"focused while empty", "", true, true},
        {"filled and focused", "secret", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        auto* field = host.add(new TextField("Master Password"));
        auto* blank = host.add(new TextField(" "));  // same geometry, no visible label
        for (TextField* f : {field, blank}) {
            f->set_width(280);
            f->set_password(true, true);
            f->set_text(c.text);
        }
        host.show();
        ASSERT_EQ(field->size(), blank->size());
        // Both take the focus in turn, so each picture shows the focused look.
        auto shot = [&](TextField* f) {
            if (c.focused) f->editor()->setFocus();
            else host.window.setFocus();
            QCoreApplication::processEvents();
            return picture(f);
        };
        const QImage with_label = shot(field);
        const QImage without = shot(blank);
        const int top = 8;  // half the 16 px label: the border's line
        const QRect border_band(0, 0, field->width(), top + 5);
        const QRect inside(0, top + 11, field->width() - 40, field->height() - top - 13);  // not the reveal icon
        EXPECT_EQ(differing(with_label, without, border_band) > 20, c.label_on_border);
        EXPECT_EQ(differing(with_label, without, inside) > 20, !c.label_on_border);
    }
}

TEST(TextFieldLook, FocusedOutlineTakesTheFocusColour) {
    Host host;
    auto* field = host.add(new TextField("Name"));
    auto* other = host.add(new TextField("Other"));
    field->set_width(200);
    host.show();
    other->editor()->setFocus();
    QCoreApplication::processEvents();
    const QRect left_edge(0, 12, 3, field->height() - 16);
    EXPECT_EQ(pixels_like(picture(field), style::color("PRIMARY"), left_edge), 0);
    field->editor()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_GT(pixels_like(picture(field), style::color("PRIMARY"), left_edge), 20);
}

TEST(TextFieldInput, TypingEditsEnterSubmitsAndSetTextIsSilent) {
    Host host;
    auto* field = host.add(new TextField("Name"));
    field->setObjectName("name");
    host.show();
    EXPECT_EQ(field->line_edit()->objectName(), "name_edit");
    QSignalSpy edited(field, &TextField::text_edited);
    QSignalSpy submitted(field, &TextField::submitted);

    field->editor()->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), "hello you");
    EXPECT_EQ(field->text(), "hello you");
    EXPECT_EQ(edited.count(), 9);
    EXPECT_EQ(edited.last().at(0).toString(), "hello you");
    EXPECT_EQ(submitted.count(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    EXPECT_EQ(submitted.count(), 2);
    EXPECT_EQ(field->text(), "hello you");  // submitting keeps the text

    field->set_text("set by the program");
    EXPECT_EQ(field->text(), "set by the program");
    EXPECT_EQ(edited.count(), 9);
}

TEST(TextFieldInput, RevealShowsAndMasksThePasswordAgain) {
    Host host;
    auto* field = host.add(new TextField("Password"));
    field->set_password(true, /*can_reveal=*/true);
    field->set_width(240);
    auto* plain = host.add(new TextField("Password"));
    plain->set_password(true);  // masked, without the control
    host.show();
    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), "s3cret");

    EXPECT_TRUE(plain->line_edit()->findChildren<QToolButton*>().isEmpty());
    const auto buttons = field->line_edit()->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 1);
    QToolButton* reveal = buttons.first();
    EXPECT_TRUE(reveal->isVisible());
    EXPECT_EQ(field->line_edit()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(field->revealed());

    QTest::mouseClick(reveal, Qt::LeftButton);
    EXPECT_TRUE(field->revealed());
    EXPECT_EQ(field->line_edit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(field->line_edit()->displayText(), "s3cret");
    QTest::mouseClick(reveal, Qt::LeftButton);
    EXPECT_FALSE(field->revealed());
    EXPECT_NE(field->line_edit()->displayText(), "s3cret");
    EXPECT_EQ(field->text(), "s3cret");
}

TEST(TextFieldInput, MultiLineFieldGrowsWithItsTextUpToItsLimit) {
    Host host;
    auto* field = host.add(new TextField("Comment"));
    field->set_width(300);
    field->set_multiline(true, /*min_lines=*/2, /*max_lines=*/5);
    auto* single = host.add(new TextField("Single"));
    host.show();
    ASSERT_TRUE(field->text_edit());
    EXPECT_FALSE(field->line_edit());
    QSignalSpy submitted(field, &TextField::submitted);

    const int two_lines = field->height();
    EXPECT_GT(two_lines, single->height());
    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), "one");
    EXPECT_EQ(field->height(), two_lines);  // min_lines keeps room for two
    QTest::keyClick(field->editor(), Qt::Key_Return);
    QTest::keyClicks(field->editor(), "two");
    QTest::keyClick(field->editor(), Qt::Key_Return);
    QTest::keyClicks(field->editor(), "three");
    EXPECT_EQ(field->text(), "one\ntwo\nthree");
    EXPECT_EQ(submitted.count(), 0);  // Enter breaks the line
    const int three_lines = field->height();
    EXPECT_GT(three_lines, two_lines);

    // A line longer than the field wraps and grows it too.
    field->set_text("short");
    const int one_line = field->height();
    field->set_text(QString(200, 'x'));
    EXPECT_GT(field->height(), one_line);

    // Past five lines the field stops growing and scrolls.
    QString many;
    for (int i = 0; i < 12; ++i) many += QString("line %1\n").arg(i);
    field->set_text(many);
    QCoreApplication::processEvents();
    const int capped = field->height();
    field->set_text(many + many);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->height(), capped);
    EXPECT_GT(field->text_edit()->verticalScrollBar()->maximum(), 0);
}

// A capped field whose text passes the cap only once wrapped (one long
// paragraph, set or typed) gets its scroll bar and wraps its lines beside it,
// its first letters in view, and then its layout rests: no further range
// changes while nothing changes.
TEST(TextFieldInput, CappedFieldOfOneWrappedParagraphSettles) {
    QString paragraph;
    for (int i = 0; i < 12; ++i) paragraph += "several short words ";
    for (bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "set");
        Host host;
        auto* field = host.add(new TextField("Comment"));
        field->set_width(240);
        field->set_multiline(true, 2, 3);
        host.show();
        QPlainTextEdit* edit = field->text_edit();
        if (typed) {
            edit->setFocus();
            ui_test::type_text(edit, paragraph);  // the caret at the end of the long line
        } else {
            field->set_text(paragraph);
        }
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();  // a re-wrap or two
        QSignalSpy ranges(edit->verticalScrollBar(), &QScrollBar::rangeChanged);
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(ranges.count(), 0);
        EXPECT_EQ(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_GT(edit->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(edit->horizontalScrollBar()->value(), 0);  // nothing scrolled away to the left
        qreal widest = 0;
        int lines = 0;
        for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
            for (int i = 0; b.layout() && i < b.layout()->lineCount(); ++i, ++lines)
                widest = std::max(widest, b.layout()->lineAt(i).naturalTextWidth());
        EXPECT_GT(lines, 3);
        EXPECT_LE(widest, edit->viewport()->width());  // beside the bar, not under it
    }
}

TEST(CheckBox, ClickAndSpaceToggleItAndItDrawsTheMaterialBox) {
    Host host;
    QCheckBox* box = host.add(check_box("Remember"));
    QCheckBox* multi = host.add(check_box("first line\nsecond line\nthird line", true));
    host.show();
    EXPECT_EQ(box->text(), "Remember");
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(multi->isChecked());
    QSignalSpy toggled(box, &QCheckBox::toggled);

    // The indicator's room holds the 18 px square.
    auto indicator_room = [](QCheckBox* b) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        return b->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, b);
    };
    const QRect indicator = indicator_room(box);
    EXPECT_GE(indicator.width(), 18);
    EXPECT_GE(indicator.height(), 18);
    // A click on the label toggles it as well as one on the box.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
    EXPECT_TRUE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
    EXPECT_FALSE(box->isChecked());
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(toggled.count(), 3);

    // Checked: a primary-blue square with a white tick; cleared: no blue at all.
    auto square = [&](QCheckBox* b) {
        const QRect room = indicator_room(b);
        return QRect(room.center().x() - 8, room.center().y() - 8, 17, 17);
    };
    host.window.setFocus();
    QCoreApplication::processEvents();
    QImage on = picture(box);
    EXPECT_GT(pixels_like(on, style::color("PRIMARY"), square(box)), 150);
    EXPECT_GT(pixels_like(on, style::color("WHITE"), square(box)), 10);
    box->setChecked(false);
    QImage off = picture(box);
    EXPECT_EQ(pixels_like(off, style::color("PRIMARY"), square(box)), 0);
    EXPECT_GT(pixels_like(off, style::color("ON_SURFACE_VARIANT"), square(box)), 30);  // the outline

    // A three-line label stands whole beside the box.
    const QFontMetrics fm(multi->font());
    EXPECT_GE(multi->height(), 3 * fm.height());
    EXPECT_GE(multi->width(), fm.horizontalAdvance("second line") + 18);
}

TEST(DropdownControl, KeysValuesAndChoosingByKeyboard) {
    Host host;
    auto* dropdown = host.add(new Dropdown("Language"));
    dropdown->set_options({{"en", "English"}, {"zh", "中文"}, {"fr", "Français"}});
    auto* unlabelled = host.add(new Dropdown);
    unlabelled->set_options(QStringList{"UTC", "Asia/Shanghai"});
    host.show();
    QSignalSpy changed(dropdown, &Dropdown::value_changed);

    EXPECT_EQ(dropdown->value(), "");
    dropdown->set_value("zh");
    EXPECT_EQ(dropdown->value(), "zh");
    EXPECT_EQ(dropdown->currentText(), "中文");
    EXPECT_EQ(changed.count(), 0);
    dropdown->setFocus();
    // A closed drop-down does not step through its options: the wheel and the
    // typed letters change nothing, Down opens the list.
    QWheelEvent wheel(QPointF(10, 10), dropdown->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(dropdown, &wheel);
    QTest::keyClicks(dropdown, "E");
    EXPECT_EQ(dropdown->value(), "zh");
    EXPECT_EQ(changed.count(), 0);
    QTest::keyClick(dropdown, Qt::Key_Down);
    ASSERT_TRUE(dropdown->view()->isVisible());
    EXPECT_EQ(dropdown->value(), "zh");
    EXPECT_EQ(changed.count(), 0);
    // In the open list the keys choose.
    QTest::keyClick(dropdown->view(), Qt::Key_Down);
    QTest::keyClick(dropdown->view(), Qt::Key_Return);
    EXPECT_FALSE(dropdown->view()->isVisible());
    EXPECT_EQ(dropdown->value(), "fr");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toString(), "fr");
    unlabelled->set_value("Asia/Shanghai");
    EXPECT_EQ(unlabelled->currentText(), "Asia/Shanghai");
    // The label needs room above the outline; a drop-down without one does not.
    EXPECT_GT(dropdown->sizeHint().height(), unlabelled->sizeHint().height());
}

// Long values wrap inside words; their text stays as given and selectable.
TEST(WrapLabelText, LongWordsWrapWithinTheWidthAndStaySelectable) {
    Host host;
    auto* label = host.add(new WrapLabel);
    label->setObjectName("value");
    label->setFixedWidth(200);
    host.show();
    const QString word(120, QChar('w'));
    label->set_text("Login Name: " + word);
    label->set_selectable(true);
    QCoreApplication::processEvents();

    EXPECT_EQ(label->text(), "Login Name: " + word);
    QTextEdit* view = label->view();
    ASSERT_EQ(view, host.window.findChild<QTextEdit*>("value_view"));
    EXPECT_GT(label->line_count(), 3);
    EXPECT_LE(view->document()->size().width(), view->viewport()->width());
    EXPECT_GE(label->height(), qCeil(view->document()->size().height()));
    EXPECT_TRUE(view->textInteractionFlags() & Qt::TextSelectableByMouse);

    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view->textCursor().selectedText(), label->text());

    // Text given through QLabel::setText shows as well.
    label->setText("short");
    QCoreApplication::processEvents();
    label->repaint();
    EXPECT_EQ(view->toPlainText(), "short");
    EXPECT_EQ(label->line_count(), 1);
}

// The open list is a Material menu: rows a finger or a mouse can hit (40 px
// on the desktop, 48 on a phone), rounded corners, a shadow beneath it, the
// chosen row tinted; a list of hundreds of zones opens and reaches its end.
TEST(DropdownMenu, RowsCornersShadowAndTheChosenRow) {
    QStringList zones;
    for (int i = 0; i < 518; ++i) zones << QString("Zone/Number_%1").arg(i, 3, 10, QChar('0'));
    for (const char* platform : {"windows", "android"}) {
        SCOPED_TRACE(platform);
        Page page(platform);
        page.resize(platform == std::string("android") ? 400 : 800, 600);
        auto* lang = new Dropdown("Language");
        lang->set_options({{"en", "English"}, {"zh", "中文"}, {"fr", "Français"}});
        lang->set_value("zh");
        auto* tz = new Dropdown("Time zone");
        tz->set_options(zones);
        tz->set_value("Zone/Number_300");
        page.add(lang);
        page.add(tz);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        const int row = platform == std::string("android") ? 48 : 40;

        lang->showPopup();
        QAbstractItemView* view = lang->view();
        QWidget* menu = view->parentWidget();
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
        for (int i = 0; i < 3; ++i) EXPECT_GE(view->visualRect(view->model()->index(i, 0)).height(), row);
        // Rounded corners: the menu's corner pixels are cut away, its edges kept.
        const QRegion shape = menu->mask();
        EXPECT_FALSE(shape.isEmpty());
        EXPECT_FALSE(shape.contains(QPoint(0, 0)));
        EXPECT_FALSE(shape.contains(QPoint(menu->width() - 1, menu->height() - 1)));
        EXPECT_TRUE(shape.contains(QPoint(menu->width() / 2, 0)));
        EXPECT_TRUE(shape.contains(QPoint(0, menu->height() / 2)));
        // The shadow: a window under the menu, wider than it and reaching lower.
        auto* shadow = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "dropdown_shadow" && w->isVisible()) return w;
            return static_cast<QWidget*>(nullptr);
        }();
        ASSERT_NE(shadow, nullptr);
        const QRect menu_rect(menu->mapToGlobal(QPoint()), menu->size());
        EXPECT_TRUE(shadow->geometry().contains(menu_rect));
        EXPECT_GT(shadow->geometry().bottom(), menu_rect.bottom());
        EXPECT_GT(menu_rect.left(), shadow->geometry().left());
        // The chosen row is tinted in the primary colour, the others are not.
        const QImage rows = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        auto tinted = [&](int i) {
            const QRect r = view->visualRect(view->model()->index(i, 0));
            return rows.pixelColor(r.left() + 4, r.center().y()).blue() > rows.pixelColor(r.left() + 4, r.center().y()).red() + 12;
        };
        EXPECT_TRUE(tinted(1));
        EXPECT_FALSE(tinted(0));
        EXPECT_FALSE(tinted(2));
        lang->hidePopup();
        EXPECT_FALSE(menu->isVisible());
        EXPECT_FALSE(shadow->isVisible());

        // The long list opens at the chosen zone and scrolls to its end.
        tz->showPopup();
        QAbstractItemView* zone_view = tz->view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return zone_view->parentWidget()->isVisible(); }));
        EXPECT_TRUE(static_cast<QListView*>(zone_view)->uniformItemSizes());
        EXPECT_TRUE(zone_view->viewport()->rect().intersects(zone_view->visualRect(zone_view->model()->index(300, 0))));
        zone_view->scrollToBottom();
        EXPECT_TRUE(zone_view->viewport()->rect().contains(
            zone_view->visualRect(zone_view->model()->index(517, 0)).bottomLeft()));
        EXPECT_GE(zone_view->visualRect(zone_view->model()->index(517, 0)).height(), row);
        tz->hidePopup();
    }
}

// An option longer than the window is wide still shows whole: the menu takes
// the window's width less its margins and the row wraps onto a second line
// within its 48 px.
TEST(DropdownMenu, AnOptionWiderThanThePhoneWrapsInItsRow) {
    Page page("android");
    page.resize(320, 568);
    auto* box = new Dropdown("Time zone");
    box->set_text_size(12);
    box->set_width(200);
    const QString long_text = "Antarctica/Far_South/A_Station_Whose_Name_Is_Longer_Than_The_Screen";
    box->set_options(QStringList{"Short/One", long_text});
    page.add(box);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    box->showPopup();
    QAbstractItemView* view = box->view();
    QWidget* menu = view->parentWidget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    const QRect window(page.mapToGlobal(QPoint()), page.size());
    EXPECT_TRUE(window.contains(QRect(menu->mapToGlobal(QPoint()), menu->size())));
    EXPECT_GT(menu->width(), box->width());
    const QImage rows = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Text ink in a band of the row: dark pixels.
    auto ink = [&](int row, int from, int to) {
        const QRect r = view->visualRect(view->model()->index(row, 0));
        EXPECT_EQ(r.height(), 48);
        int n = 0;
        for (int y = r.top() + from; y <= r.top() + to; ++y)
            for (int x = r.left(); x <= std::min(r.right(), rows.width() - 1); ++x)
                if (qGray(rows.pixel(x, y)) < 110) ++n;
        return n;
    };
    EXPECT_EQ(ink(0, 4, 14), 0);  // one line, in the middle
    EXPECT_EQ(ink(0, 34, 44), 0);
    EXPECT_GT(ink(1, 4, 14), 0);  // two lines, above and below the middle
    EXPECT_GT(ink(1, 34, 44), 0);
    box->hidePopup();
}

// A multi-line field shows whole lines: as it grows line by line none scrolls
// away above its first and no blank line waits below its last, also with lines
// taller than the font's spacing (an emoji, Chinese); once it stops growing,
// it shows whole lines and the caret's line stays in view.
TEST(TextFieldInput, MultiLineFieldShowsWholeLinesAndKeepsTheCaretsLine) {
    for (int max_lines : {0, 6}) {
        SCOPED_TRACE(max_lines);
        Host host;
        host.window.resize(360, 600);
        auto* field = host.add(new TextField("Comment"));
        field->set_width(300);
        field->set_multiline(true, 5, max_lines);
        field->set_text_size(14);
        host.show();
        QPlainTextEdit* edit = field->text_edit();
        edit->setFocus();
        ui_test::type_text(edit, "Play 🎮 every day");
        const QFontMetrics fm(edit->font());
        for (int i = 1; i <= 9; ++i) {
            QTest::keyClick(edit, Qt::Key_Return);
            ui_test::type_text(edit, i % 3 ? QString("line %1").arg(i) : QString("第 %1 行").arg(i));
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            SCOPED_TRACE(i);
            const QRect view = edit->viewport()->rect();
            const QRect caret = edit->cursorRect();
            EXPECT_TRUE(view.contains(caret)) << caret.top() << " " << caret.bottom() << " in " << view.height();
            // The lines as laid out.
            int text_h = 0;
            for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
                text_h += qCeil(edit->document()->documentLayout()->blockBoundingRect(b).height());
            if (max_lines == 0 || text_h <= max_lines * fm.lineSpacing()) {
                EXPECT_EQ(edit->verticalScrollBar()->value(), 0);  // the first line stays
                EXPECT_GE(view.height(), text_h);                   // the last is whole
                if (i >= 5) {
                    EXPECT_LT(view.height() - text_h, fm.lineSpacing());  // no blank line below
                }
            } else {
                // Capped: the top line is whole and the field shows the caret's line.
                EXPECT_GE(view.height(), max_lines * fm.lineSpacing());
                EXPECT_LT(view.height() - caret.bottom(), caret.height());  // no blank line below the caret
            }
        }
    }
}
