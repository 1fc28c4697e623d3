// The about dialog, and closing the program's window.
#include "main_view.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "global_config.h"
#include "page.h"
#include "style.h"

namespace {

const QString VERSION = QStringLiteral("0.9.0");
const QString CREATOR = QStringLiteral("The Lockfolio developers");
const QString CONTACT = QStringLiteral("Write to us through the project's issue tracker");

QString tr(const char* key) { return QString::fromStdString(Config::tr(key)); }

QLabel* text(const QString& value, const char* name, int size = 14) {
    auto* label = new QLabel(value);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    QFont font = label->font();
    font.setPixelSize(size);
    label->setFont(font);
    return label;
}

void set_color(QLabel* label, const char* color) {
    label->setStyleSheet("color: " + style::css(style::color(color)) + ";");
}

void set_italic(QLabel* label) {
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
}

// An invisible divider: 10 pixels of space.
QWidget* gap(const char* name) {
    auto* w = new QWidget;
    w->setObjectName(name);
    w->setFixedHeight(10);
    return w;
}

// The scrolling content column. It asks for the width its longest line takes
// unwrapped (the dialog sizes itself to its content), at most what the window
// leaves a dialog, and for the height its lines take at that width; what does
// not fit in the window's height scrolls.
class ContentScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override {
        QWidget* column = widget();
        if (!column) return QScrollArea::sizeHint();
        int width = 0;
        for (QLabel* label : column->findChildren<QLabel*>()) {
            const QFontMetrics metrics(label->font());
            for (const QString& line : label->text().split('\n'))
                width = std::max(width, metrics.horizontalAdvance(line) + 2);
        }
        width = std::min(width, std::max(0, window()->width() - WINDOW_ROOM));
        const int height = column->hasHeightForWidth() ? column->heightForWidth(width) : column->sizeHint().height();
        return {width, height};
    }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        updateGeometry();  // the hint follows the window's width
    }

private:
    // The dialog's distance to the window's sides and its content padding.
    static constexpr int WINDOW_ROOM = 2 * 40 + 2 * 24;
};

}  // namespace

void MainView::_show_about() {
    auto* dlg = new Dialog;
    dlg->setObjectName("about_dialog");
    dlg->set_modal(true);

    // Title: the lock beside the program's name, centred.
    auto* title = new QWidget;
    title->setObjectName("about_title");
    auto* title_row = new QHBoxLayout(title);
    title_row->setContentsMargins(0, 0, 0, 0);
    title_row->setSpacing(10);
    title_row->addStretch(1);
    title_row->addWidget(style::icon_label("lock", style::color("BLUE_600"), 32, title));
    QLabel* name = text(tr("MainView.about.title"), "about_title_text", 24);
    name->setWordWrap(false);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    title_row->addWidget(name);
    title_row->addStretch(1);
    dlg->set_title(title);

    // Content: nine controls, centred across the column.
    auto* column_widget = new QWidget;
    column_widget->setObjectName("about_content");
    auto* column = new QVBoxLayout(column_widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    QLabel* tagline = text(tr("MainView.about.msg1"), "about_tagline", 16);
    QFont medium = tagline->font();
    medium.setWeight(QFont::Medium);
    tagline->setFont(medium);

    QLabel* version_label = text("Version", "about_version_label");
    set_color(version_label, "ON_SURFACE_VARIANT");
    QLabel* version = text(VERSION, "about_version");
    QLabel* author_label = text("Author", "about_author_label");
    set_color(author_label, "ON_SURFACE_VARIANT");
    QLabel* author = text(CREATOR, "about_author");
    set_italic(author);
    QLabel* contact = text(CONTACT, "about_contact");
    set_italic(contact);

    // The description's lines start at the left; every other text is centred.
    QLabel* description = text(tr("MainView.about.description"), "about_description", 10);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    set_color(description, "ON_SURFACE_VARIANT");

    for (QWidget* w : {static_cast<QWidget*>(tagline), gap("about_gap_1"), static_cast<QWidget*>(version_label),
                       static_cast<QWidget*>(version), static_cast<QWidget*>(author_label),
                       static_cast<QWidget*>(author), static_cast<QWidget*>(contact), gap("about_gap_2"),
                       static_cast<QWidget*>(description)})
        column->addWidget(w);

    auto* scroll = new ContentScroll;
    scroll->setObjectName("about_scroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    scroll->setWidget(column_widget);
    dlg->set_content(scroll);

    QPushButton* close_btn = style::text_button("Close", style::color("BLUE_600"));
    close_btn->setObjectName("about_close");
    close_btn->setAutoDefault(true);  // Enter on the focused button closes too
    dlg->add_action(close_btn);
    dlg->set_actions_alignment(Qt::AlignHCenter);
    dlg->set_actions_padding(QMargins(0, 10, 0, 20));
    dlg->set_radius(16);
    // The surface, tinted with the primary colour at 2 %.
    const QColor surface = style::color("SURFACE_CONTAINER_HIGH");
    const QColor tint = style::color("PRIMARY");
    const double a = 0.02;
    dlg->set_surface_color(QColor::fromRgbF(
        static_cast<float>(surface.redF() * (1 - a) + tint.redF() * a),
        static_cast<float>(surface.greenF() * (1 - a) + tint.greenF() * a),
        static_cast<float>(surface.blueF() * (1 - a) + tint.blueF() * a)));

    // Closes the dialog the page holds as its last opened one.
    auto close_dlg = [this] {
        page.close(page.dialog());
        page.update();
    };
    QObject::connect(close_btn, &QPushButton::clicked, close_btn, close_dlg);

    page.set_dialog(dlg);
    page.open(dlg);
    page.update();
}

void MainView::close_app() {
    page.window()->close();
    page.update();
}
