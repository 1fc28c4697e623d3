// The shared look as a person sees it: a focused text or elevated button keeps
// its whole label inside its focus ring, in every language; a name with an
// emoji draws the emoji in colour in the list's and the details' fonts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

#include "global_config.h"
#include "style.h"

namespace {

QImage picture(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance &&
           std::abs(a.blue() - b.blue()) < tolerance;
}

// The box around the pixels drawn in about the given colour.
QRect ink_box(const QImage& image, const QColor& ink) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), ink, 60)) box |= QRect(x, y, 1, 1);
    return box;
}

// A window holding one button in a row, sized as an actions row sizes it.
struct ButtonHost {
    QWidget window;
    explicit ButtonHost(QPushButton* button) {
        window.setStyleSheet("QWidget#host { background: white; }");
        window.setObjectName("host");
        auto* row = new QHBoxLayout(&window);
        other = new QWidget;  // takes the focus away
        other->setFocusPolicy(Qt::StrongFocus);
        row->addWidget(other);
        row->addStretch(1);
        row->addWidget(button);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget* other = nullptr;
};

}  // namespace

// The label's pixels stay the same when the button takes the focus: the ring
// goes around the text, never over it (a ring that narrowed the text's room
// cut "Close" to "lose").
TEST(ButtonFocusRing, NeverCutsTheLabelInAnyLanguage) {
    const QColor text_color = style::color("BLUE_600");
    std::vector<QString> texts = {"Close", "Generate"};
    for (const char* lang : {"en", "zh", "fr"}) {
        Config::CURRENT_LANG = lang;
        for (const char* key : {"MainView.search_account.search_btn", "MainView.search_account.cancel_btn",
                                "MainView.add_account.dialog.save_btn", "MainView.open_settings.close_btn",
                                "MainView.export_data.confirm_btn"})
            texts.push_back(QString::fromStdString(Config::tr(key)));
    }
    Config::CURRENT_LANG = "en";

    const std::vector<std::pair<const char*, std::function<QPushButton*(const QString&)>>> kinds = {
        {"text", [&](const QString& t) { return style::text_button(t, text_color); }},
        {"elevated",
         [&](const QString& t) {
             style::ElevatedStyle look;
             look.color = look.focus_color = text_color;
             return new style::ElevatedButton(t, QIcon(), look);
         }},
    };
    for (const auto& [kind, make] : kinds) {
        for (const QString& text : texts) {
            SCOPED_TRACE(std::string(kind) + " button " + text.toStdString());
            QPushButton* button = make(text);
            ButtonHost host(button);
            host.other->setFocus();
            QCoreApplication::processEvents();
            ASSERT_FALSE(button->hasFocus());
            const QImage plain = picture(button);
            const QRect label = ink_box(plain, text_color);
            ASSERT_TRUE(label.isValid());
            // The whole text is drawn, with the padding beside it.
            EXPECT_GE(label.width(), QFontMetrics(button->font()).horizontalAdvance(text) * 3 / 4);
            EXPECT_GE(label.left(), 8);
            EXPECT_LE(label.right(), button->width() - 9);

            button->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            ASSERT_TRUE(button->hasFocus());
            const QImage focused = picture(button);
            ASSERT_EQ(focused.size(), plain.size());
            int lost = 0;
            for (int y = label.top(); y <= label.bottom(); ++y)
                for (int x = label.left(); x <= label.right(); ++x)
                    if (near(plain.pixelColor(x, y), text_color, 60) && !near(focused.pixelColor(x, y), text_color, 90))
                        ++lost;
            EXPECT_EQ(lost, 0);
            // The ring shows, outside the label.
            int ring = 0;
            for (int x = 0; x < focused.width(); ++x)
                for (int y : {1, 2, focused.height() - 3, focused.height() - 4})
                    if (near(focused.pixelColor(x, y), text_color, 60)) ++ring;
            EXPECT_GT(ring, label.width() / 2);
        }
    }
}

// A name with an emoji: the emoji comes from the colour emoji font, not as a box.
TEST(EmojiFallback, ListAndDetailsFontsDrawTheEmojiInColour) {
    QFont list_font = QApplication::font();
    list_font.setPixelSize(32);
    QFont details_font = list_font;
    details_font.setFamilies(style::monospace_families("monospace"));
    for (const QFont& font : {list_font, details_font}) {
        SCOPED_TRACE(font.families().join(",").toStdString());
        QLabel label("Games 🎮 Steam");
        label.setFont(font);
        label.setStyleSheet("background: white; color: black;");
        label.adjustSize();
        const QImage image = picture(&label);
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60)
                    ++coloured;
            }
        EXPECT_GT(coloured, 15);  // the controller's buttons; a box has none
    }
}
