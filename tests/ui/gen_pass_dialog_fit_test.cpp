// The password generator dialog on windows of different sizes: its controls
// keep their widths where there is room and stay within reach where there is
// not.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTextBlock>
#include <QTextLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <QToolButton>

#include <string>

#include "dropdown.h"
#include "fit_support.h"
#include "page.h"
#include "text_field.h"
#include "ui_test_support.h"

namespace {

using namespace ui_test;

TEST(GenPassDialogFit, ControlsKeepTheirWidthsWhereThereIsRoomAndStayInReachWhereThereIsNot) {
    TempStore store;
    struct Case {
        const char* platform;
        int width, height;
        bool room;  // the window has room for the whole content
    };
    const Case cases[] = {
        {"windows", 1200, 1000, true},
        {"windows", 800, 600, false},
        {"android", 400, 800, false},
        {"android", 360, 640, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        Window w(c.platform);
        w.page.resize(c.width, c.height);
        MainView& view = w.open(*store.db);
        view._gen_pass();
        settle();
        Dialog* dlg = w.page.dialog();
        ASSERT_TRUE(dlg && dlg->is_open());
        auto* content = dlg->findChild<QWidget*>("gen_pass_content");
        ASSERT_NE(content, nullptr);
        const char* names[] = {"password_field", "generate_btn", "copy_btn", "length_slider", "preset_dropdown",
                               "uppercase_cb", "lowercase_cb", "digits_cb", "symbols_cb", "symbols_field",
                               "exclude_similar_cb"};

        // The password, Generate, Copy and Close are always in sight.
        for (const char* name : {"password_field", "generate_btn", "copy_btn"})
            EXPECT_TRUE(shown_whole(dlg->findChild<QWidget*>(name), &w.page)) << name;
        EXPECT_TRUE(shown_whole(dlg->findChild<QPushButton*>("close_btn"), &w.page));
        EXPECT_GE(dlg->findChild<QWidget*>("password_field")->width(), 40);  // not squeezed away

        if (c.room) {
            // 600 wide, as tall as its column: nothing to scroll.
            EXPECT_EQ(content->width(), 600);
            EXPECT_EQ(dlg->findChild<QWidget*>("preset_dropdown")->width(), 400);
            EXPECT_EQ(dlg->findChild<QWidget*>("symbols_field")->width(), 400);
            for (const char* name : names) EXPECT_TRUE(shown_whole(dlg->findChild<QWidget*>(name), &w.page)) << name;
        } else {
            // What does not fit scrolls into view; nothing reaches past the window.
            EXPECT_TRUE(w.page.rect().contains(dlg->geometry()));
            auto* scroll = content->findChild<QScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            for (const char* name : names) {
                QWidget* control = dlg->findChild<QWidget*>(name);
                scroll->ensureWidgetVisible(control, 0, 0);
                QCoreApplication::processEvents();
                EXPECT_GT(control->visibleRegion().boundingRect().width(), 0) << name;
            }
        }
        w.page.close(dlg);
    }
}

// How many lines the generated password takes in its field.
int password_lines(TextField* field) {
    QTextDocument* doc = field->text_edit()->document();
    doc->documentLayout()->documentSize();  // lays the text out
    int lines = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) lines += b.layout() ? b.layout()->lineCount() : 0;
    return lines;
}

// The rectangle of `w` in the coordinates of `top`.
QRect rect_in(QWidget* w, QWidget* top) { return QRect(w->mapTo(top, QPoint()), w->size()); }

TEST(GenPassDialogFit, PasswordOnOneLineHeightUsedBeforeScrollingAndNothingOverlaps) {
    TempStore store;
    struct Case {
        const char* platform;
        int width, height;
        int one_line_length;  // the longest password shown on one line
    };
    const Case cases[] = {
        {"windows", 1000, 1000, 50}, {"windows", 1000, 700, 50}, {"windows", 800, 600, 50},
        {"android", 400, 800, 16},   {"android", 360, 640, 16},  {"android", 320, 568, 16},
    };
    const char* names[] = {"password_field", "generate_btn",  "copy_btn",    "length_slider",
                           "length_value",   "preset_dropdown", "uppercase_cb", "lowercase_cb",
                           "digits_cb",      "symbols_cb",    "symbols_field", "exclude_similar_cb"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        Window w(c.platform);
        w.page.resize(c.width, c.height);
        MainView& view = w.open(*store.db);
        view._gen_pass();
        settle();
        Dialog* dlg = w.page.dialog();
        ASSERT_TRUE(dlg && dlg->is_open());
        auto* field = dlg->findChild<TextField*>("password_field");
        auto* slider = dlg->findChild<QSlider*>("length_slider");
        auto* scroll = dlg->findChild<QWidget*>("gen_pass_content")->findChild<QScrollArea*>();
        ASSERT_TRUE(field && slider && scroll);

        // The generated password, 16 characters and the longest, on one line.
        for (int length : {16, c.one_line_length}) {
            slider->setValue(length);
            QTest::mouseClick(dlg->findChild<QPushButton*>("generate_btn"), Qt::LeftButton);
            settle();
            ASSERT_EQ(field->text().size(), length);
            EXPECT_EQ(password_lines(field), 1) << length << " " << field->text().toStdString();
            EXPECT_GE(field->text_edit()->font().pixelSize(), 11) << length;
        }

        // It scrolls only when the window has no more height to give, and then
        // not past its last control.
        const int bottom_room = w.page.height() - dlg->geometry().bottom() - 1;
        if (c.height >= 1000) {
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
        }
        if (scroll->verticalScrollBar()->maximum() > 0) {
            EXPECT_LE(dlg->y(), 24 + 1);
            EXPECT_LE(bottom_room, 24 + 1);
            QWidget* last = dlg->findChild<QWidget*>("exclude_similar_cb");
            const int below_last = scroll->widget()->height() - (last->geometry().bottom() + 1);
            EXPECT_LE(below_last, 4);
        }
        EXPECT_TRUE(w.page.rect().contains(dlg->geometry()));

        // Every control whole, in reach, and clear of the others and of the scroll bar.
        for (const char* name : names) EXPECT_TRUE(reachable(dlg->findChild<QWidget*>(name), &w.page)) << name;
        scroll->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        for (size_t i = 0; i < std::size(names); ++i)
            for (size_t j = i + 1; j < std::size(names); ++j)
                EXPECT_FALSE(rect_in(dlg->findChild<QWidget*>(names[i]), dlg)
                                 .intersects(rect_in(dlg->findChild<QWidget*>(names[j]), dlg)))
                    << names[i] << " overlaps " << names[j];
        if (scroll->verticalScrollBar()->isVisible())
            for (const char* name : {"length_value", "copy_btn", "preset_dropdown", "symbols_field"}) {
                QWidget* control = dlg->findChild<QWidget*>(name);
                EXPECT_LE(rect_in(control, dlg).right() + 4, rect_in(scroll->verticalScrollBar(), dlg).left())
                    << name << " touches the scroll bar";
            }
        // The preset's longest name is shown whole.
        auto* preset = dlg->findChild<Dropdown*>("preset_dropdown");
        QStyleOptionComboBox opt;
        opt.initFrom(preset);
        const QRect text_room =
            preset->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, preset);
        if (c.width >= 360) {
            EXPECT_GE(text_room.width(), preset->fontMetrics().horizontalAdvance("Random without symbols"));
        }
        w.page.close(dlg);
    }
}

}  // namespace
