/*
 * Resolves colours by name from a table built on first use, draws Material Icons glyphs from the
 * embedded font into pixmaps, and builds the shared controls: icon labels, icon buttons, elevated
 * and text buttons, focus-ring style sheets and shadowed cards. Two function-local statics, the
 * colour table and the icon font family, are each filled once on first call and read by everything
 * else. Icons pass from a name through glyph_name and icon_font into a painted pixmap, which
 * icon_label, icon_button and ElevatedButton then reuse. The buttons paint themselves by hand, so
 * their look follows the widget's hover, press, focus and enabled state on each repaint.
 */
#include "style.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QGraphicsDropShadowEffect>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>
#include <string>

// The font lives in this library's resources; a static library needs them
// registered by hand, from outside any namespace.
static void init_ui_resources() { Q_INIT_RESOURCE(resources); }

namespace style {
namespace {

// Shade index i stands for the i-th entry of 50, 100, 200 … 900, so index 5 is shade 500, the one
// a bare swatch name maps to.
struct Swatch {
    const char* name;
    unsigned shades[10];  // 50, 100, 200, ..., 900
};

// Material Design colour palette.
constexpr Swatch kSwatches[] = {
    {"RED", {0xFFEBEE, 0xFFCDD2, 0xEF9A9A, 0xE57373, 0xEF5350, 0xF44336, 0xE53935, 0xD32F2F, 0xC62828, 0xB71C1C}},
    {"PURPLE", {0xF3E5F5, 0xE1BEE7, 0xCE93D8, 0xBA68C8, 0xAB47BC, 0x9C27B0, 0x8E24AA, 0x7B1FA2, 0x6A1B9A, 0x4A148C}},
    {"INDIGO", {0xE8EAF6, 0xC5CAE9, 0x9FA8DA, 0x7986CB, 0x5C6BC0, 0x3F51B5, 0x3949AB, 0x303F9F, 0x283593, 0x1A237E}},
    {"BLUE", {0xE3F2FD, 0xBBDEFB, 0x90CAF9, 0x64B5F6, 0x42A5F5, 0x2196F3, 0x1E88E5, 0x1976D2, 0x1565C0, 0x0D47A1}},
    {"TEAL", {0xE0F2F1, 0xB2DFDB, 0x80CBC4, 0x4DB6AC, 0x26A69A, 0x009688, 0x00897B, 0x00796B, 0x00695C, 0x004D40}},
    {"GREEN", {0xE8F5E9, 0xC8E6C9, 0xA5D6A7, 0x81C784, 0x66BB6A, 0x4CAF50, 0x43A047, 0x388E3C, 0x2E7D32, 0x1B5E20}},
    {"AMBER", {0xFFF8E1, 0xFFECB3, 0xFFE082, 0xFFD54F, 0xFFCA28, 0xFFC107, 0xFFB300, 0xFFA000, 0xFF8F00, 0xFF6F00}},
    {"ORANGE", {0xFFF3E0, 0xFFE0B2, 0xFFCC80, 0xFFB74D, 0xFFA726, 0xFF9800, 0xFB8C00, 0xF57C00, 0xEF6C00, 0xE65100}},
    {"GREY", {0xFAFAFA, 0xF5F5F5, 0xEEEEEE, 0xE0E0E0, 0xBDBDBD, 0x9E9E9E, 0x757575, 0x616161, 0x424242, 0x212121}},
    {"BLUE_GREY", {0xECEFF1, 0xCFD8DC, 0xB0BEC5, 0x90A4AE, 0x78909C, 0x607D8B, 0x546E7A, 0x455A64, 0x37474F, 0x263238}},
};

// Built once on the first call, because a function-local static is initialised only once; every
// key is uppercase, which is why color() upper-cases its argument. Example: the BLUE swatch yields
// "BLUE" = shades[5] and "BLUE_600" = shades[6]. "BLUE_GREY_50" does not clash with BLUE's keys,
// because those are "BLUE_" followed by a number. QHash::insert overwrites a key that is already
// present.
const QHash<QString, QColor>& named_colors() {
    static const QHash<QString, QColor> table = [] {
        QHash<QString, QColor> t;
        t.insert("WHITE", QColor(0xFF, 0xFF, 0xFF));
        t.insert("BLACK", QColor(0, 0, 0));
        t.insert("TRANSPARENT", QColor(0, 0, 0, 0));
        // Parallel to Swatch::shades: shade_names[i] is the suffix of the key for shades[i].
        static const int shade_names[10] = {50, 100, 200, 300, 400, 500, 600, 700, 800, 900};
        for (const Swatch& s : kSwatches) {
            t.insert(s.name, QColor::fromRgb(s.shades[5]));
            for (int i = 0; i < 10; ++i)
                t.insert(QStringLiteral("%1_%2").arg(s.name).arg(shade_names[i]), QColor::fromRgb(s.shades[i]));
        }
        // Material 3 baseline colour scheme (light).
        // The primary colour is the blue of a blue-seeded scheme.
        t.insert("PRIMARY", QColor(0x00, 0x61, 0xA4));
        t.insert("ON_PRIMARY", QColor(0xFF, 0xFF, 0xFF));
        t.insert("SURFACE", QColor(0xFE, 0xF7, 0xFF));
        t.insert("ON_SURFACE", QColor(0x1D, 0x1B, 0x20));
        t.insert("ON_SURFACE_VARIANT", QColor(0x49, 0x45, 0x4F));
        t.insert("OUTLINE", QColor(0x79, 0x74, 0x7E));
        t.insert("OUTLINE_VARIANT", QColor(0xCA, 0xC4, 0xD0));
        t.insert("ERROR", QColor(0xB3, 0x26, 0x1E));
        t.insert("SURFACE_CONTAINER_LOW", QColor(0xF7, 0xF2, 0xFA));
        t.insert("SURFACE_CONTAINER_HIGH", QColor(0xEC, 0xE6, 0xF0));
        return t;
    }();
    // The reference stays valid for the program's whole run because the table is static.
    return table;
}

// Registers the resources and the font once. If loading fails, addApplicationFont returns -1 and
// the family list comes back empty, so the call falls back to asking for "Material Icons" by
// family name.
QString icon_family() {
    static const QString family = [] {
        init_ui_resources();
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return family;
}

// The lower-case name is drawn as text, and the font turns it into one glyph by ligature. Each
// suffix is checked once, in order. Example: "VIEW_LIST_OUTLINED" becomes "view_list".
QString glyph_name(std::string_view name) {
    QString n = QString::fromUtf8(name.data(), static_cast<int>(name.size())).toLower();
    for (const char* suffix : {"_outlined", "_rounded", "_sharp"})
        if (n.endsWith(QLatin1String(suffix))) n.chop(static_cast<int>(qstrlen(suffix)));
    return n;
}

}  // namespace

// Case-insensitive because the key is upper-cased first, so "blue_600" finds "BLUE_600". An
// unknown name throws instead of returning a default colour.
QColor color(std::string_view name) {
    const QString key = QString::fromUtf8(name.data(), static_cast<int>(name.size())).toUpper();
    const auto& table = named_colors();
    auto it = table.constFind(key);
    if (it == table.constEnd()) throw std::invalid_argument("unknown colour name: " + std::string(name));
    return *it;
}

// Replaces the alpha rather than multiplying it, so a half-transparent colour at 0.5 ends at 0.5.
// Values outside 0..1 are clamped: 1.5 becomes 1.0.
QColor with_opacity(double opacity, const QColor& c) {
    QColor out = c;
    out.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return out;
}

// alpha() is the 0..255 integer, the form in which these style sheets take the fourth rgba
// component.
QString css(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QFont icon_font(int pixel_size) {
    QFont font(icon_family());
    font.setPixelSize(pixel_size);
    // Without merging, a missing glyph is not filled in from another font, which would otherwise
    // spell the icon's name out in letters.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QIcon icon(std::string_view name, const QColor& c, int size) {
    const QString glyph = glyph_name(name);
    // With size 24, the pixmap is 48×48 device pixels but 24×24 logical pixels, so the QIcon
    // reports the size the caller asked for.
    const qreal dpr = 2.0;  // drawn at twice the size, so it stays sharp on dense screens
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(icon_font(size));
    painter.setPen(c);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, glyph);
    painter.end();
    return QIcon(pixmap);
}

// The object name is derived from the glyph, so "VIEW_LIST" gives "icon_view_list". The label is
// fixed to the icon's size.
QLabel* icon_label(std::string_view name, const QColor& c, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("icon_") + glyph_name(name));
    label->setPixmap(icon(name, c, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

namespace {
// Enter and Return click a focused tool button, as Space does.
class EnterClicks : public QObject {
public:
    using QObject::QObject;
    // Takes in only unmodified Enter or Return sent to an enabled button. An auto-repeated press
    // is swallowed without clicking again, so holding the key clicks once. Any other event,
    // modifier or disabled button passes on to normal handling.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(e);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
                if (auto* button = qobject_cast<QAbstractButton*>(watched); button && button->isEnabled()) {
                    if (!key->isAutoRepeat()) button->click();
                    return true;
                }
            }
        }
        return false;
    }
};
}  // namespace

// The filter is parented to the button, so it is deleted with it. The tooltip doubles as the
// accessible name.
QToolButton* icon_button(std::string_view name, const QString& tooltip, const QColor& c, int icon_size,
                         QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->installEventFilter(new EnterClicks(button));
    button->setIcon(icon(name, c, icon_size));
    button->setIconSize(QSize(icon_size, icon_size));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // With the default 24 px icon, side is 40 and the border radius 20, which makes the button a
    // circle.
    const int side = icon_size + 16;
    button->setFixedSize(side, side);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px; background: transparent; }"
                                         "QToolButton:hover { background: rgba(0, 0, 0, 20); }"
                                         "QToolButton:pressed { background: rgba(0, 0, 0, 36); }"
                                         "QToolButton:focus { border: 2px solid %2; background: %3; }")
                              .arg(side / 2)
                              .arg(css(color("PRIMARY")), css(with_opacity(0.10, color("PRIMARY")))));
    return button;
}

namespace {
// Room around the shape for its shadow, which falls mostly downwards.
constexpr QMarginsF kElevatedRoom{1, 1, 1, 3};
// The shape's height, not the widget's. With a shadow, the widget is kElevatedRoom's 4 px taller.
constexpr int kElevatedHeight = 40;  // of the shape
constexpr int kElevatedTextSize = 14;
}  // namespace

// The font and icon size are set here because sizeHint and paintEvent both measure from font() and
// iconSize().
ElevatedButton::ElevatedButton(const QString& text, const QIcon& icon, const ElevatedStyle& look, QWidget* parent)
    : QPushButton(icon, text, parent), look_(look) {
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(true);  // Enter and Return click it while it has the focus
    setAttribute(Qt::WA_Hover);
    QFont f = font();
    f.setPixelSize(kElevatedTextSize);
    f.setWeight(QFont::Medium);
    setFont(f);
    setIconSize(QSize(18, 18));
}

// The glyph is drawn at 18, the same as the iconSize the main constructor sets, and in the text
// colour look.color.
ElevatedButton::ElevatedButton(const QString& text, std::string_view icon_name, const ElevatedStyle& look,
                               QWidget* parent)
    : ElevatedButton(text, style::icon(icon_name, look.color, 18), look, parent) {}

// With a shadow, a 100×46 widget gives a shape at (1,1) that is 98×42. Without one, the shape
// fills the widget.
QRectF ElevatedButton::shape_rect() const {
    return look_.shadow ? QRectF(rect()).marginsRemoved(kElevatedRoom) : QRectF(rect());
}

// The inverse of shape_rect: a 120×40 shape needs a 122×44 widget when there is a shadow.
QSize ElevatedButton::outer_size(const QSize& shape) const {
    if (!look_.shadow) return shape;
    return shape + QSize(int(kElevatedRoom.left() + kElevatedRoom.right()), int(kElevatedRoom.top() + kElevatedRoom.bottom()));
}

qreal ElevatedButton::shape_radius() const {
    const QRectF r = shape_rect();
    // A negative radius gives a pill: a shape 40 high and 120 wide gets radius 20.
    return look_.radius < 0 ? std::min(r.height(), r.width()) / 2.0 : qreal(look_.radius);
}

// With an 18 px icon and text 60 px wide, the width is 16+24+60+18+8 = 126 and the height is
// max(40, font height+8). outer_size then adds the shadow room, giving 128×44.
QSize ElevatedButton::sizeHint() const {
    const QFontMetrics fm(font());
    const bool has_icon = !icon().isNull();
    // Material's padding: 24 on each side, 16 on the icon's side.
    int w = (has_icon ? 16 : 24) + 24 + fm.horizontalAdvance(text());
    if (has_icon) w += iconSize().width() + 8;
    const int h = std::max(kElevatedHeight, fm.height() + 8);
    return outer_size(QSize(w, h));
}

// Equal to sizeHint, so layouts never squeeze the label or the padding.
QSize ElevatedButton::minimumSizeHint() const { return sizeHint(); }

// Both the widget and the hover events set the flag, so hovering works whichever of them arrives.
// The event still goes to QPushButton so that clicks and focus work as usual.
bool ElevatedButton::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        hovered_ = true;
        update();
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        hovered_ = false;
        update();
        break;
    default:
        break;
    }
    return QPushButton::event(e);
}

void ElevatedButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    const bool pressed = isDown();
    const bool hovered = hovered_ && enabled;
    const QRectF shape = shape_rect();
    const qreal radius = shape_radius();

    // The shadow: a few soft layers under the shape; a hovered button stands higher.
    if (enabled && look_.shadow) {
        // Shifting the layers further down while hovering makes the button look raised; a press
        // drops it back to the resting depth.
        const qreal lift = hovered && !pressed ? 1.5 : 1.0;
        p.setPen(Qt::NoPen);
        // Each layer grows the shape by `grow` on every side and moves it down by `dy`. The three
        // translucent layers overlap, so the shadow is darkest near the shape and fades outwards.
        const struct { qreal grow, dy; double alpha; } layers[] = {
            {1.0, 1.0 * lift, 0.06}, {0.5, 1.0 * lift, 0.10}, {0.0, 0.5 * lift, 0.16}};
        for (const auto& l : layers) {
            p.setBrush(with_opacity(l.alpha, QColor(0, 0, 0)));
            p.drawRoundedRect(shape.adjusted(-l.grow, -l.grow + l.dy, l.grow, l.grow + l.dy), radius + l.grow,
                              radius + l.grow);
        }
    }

    // The surface, tinted with the content colour when hovered or pressed.
    QColor bg = enabled ? look_.bgcolor : with_opacity(0.12, color("ON_SURFACE"));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(shape, radius, radius);
    // The tint is a second translucent fill over the background, 8% when hovered and 12% when
    // pressed, so it works over any bgcolor.
    if (enabled && look_.state_tint && (pressed || hovered)) {
        p.setBrush(with_opacity(pressed ? 0.12 : 0.08, look_.color));
        p.drawRoundedRect(shape, radius, radius);
    }
    // Inset by 1 so the 2 px pen stays inside the shape. The radius shrinks with it and is clamped
    // at 0 for square corners.
    if (hasFocus()) {
        p.setPen(QPen(look_.focus_color, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(shape.adjusted(1, 1, -1, -1), std::max<qreal>(radius - 1, 0), std::max<qreal>(radius - 1, 0));
    }

    // Icon and text, centred together.
    const QColor fg = enabled ? look_.color : with_opacity(0.38, color("ON_SURFACE"));
    const QFontMetrics fm(font());
    const bool has_icon = !icon().isNull();
    const QSize is = iconSize();
    const int text_w = fm.horizontalAdvance(text());
    // The 8 px gap counts only when there is text. Example: text 60 and icon 18 give 86, so the
    // content starts 43 px left of centre.
    const int content_w = text_w + (has_icon ? is.width() + (text().isEmpty() ? 0 : 8) : 0);
    qreal x = shape.center().x() - content_w / 2.0;
    if (has_icon) {
        const QRectF icon_rect(x, shape.center().y() - is.height() / 2.0, is.width(), is.height());
        // The icon is painted in its Disabled mode when the button is disabled.
        icon().paint(&p, icon_rect.toAlignedRect(), Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
        x += is.width() + 8;
    }
    if (!text().isEmpty()) {
        p.setPen(fg);
        p.setFont(font());
        p.drawText(QRectF(x, shape.top(), text_w + 1, shape.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

namespace {
// Material's text button, drawn by hand so that its focus ring never changes
// the room of its label: the ring follows the edge of the pill, and the label
// keeps the padding inside it in every state.
class TextButton : public QPushButton {
public:
    // Setting ButtonText in the palette keeps the colour on any path that draws through the style
    // rather than this paintEvent.
    TextButton(const QString& text, const QColor& c, QWidget* parent) : QPushButton(text, parent), color_(c) {
        setFlat(true);
        setAutoDefault(true);  // Enter and Return click it while it has the focus, as Space does
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        QFont f = font();
        f.setWeight(QFont::Medium);
        setFont(f);
        QPalette pal = palette();
        pal.setColor(QPalette::ButtonText, c);
        setPalette(pal);
    }

    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        // Text plus 12 on each side; the height is at least 40.
        return {fm.horizontalAdvance(text()) + 2 * kPadding, std::max(kHeight, fm.height() + 8)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* e) override {
        // The hover tint depends on underMouse(), so hover changes must trigger a repaint.
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) update();
        return QPushButton::event(e);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool enabled = isEnabled();
        // The 1 px inset keeps the 2 px focus pen inside the widget.
        const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -1);
        const qreal radius = std::min(shape.height(), shape.width()) / 2.0;
        if (enabled && (isDown() || underMouse())) {
            p.setPen(Qt::NoPen);
            p.setBrush(with_opacity(isDown() ? 0.12 : 0.08, color_));
            p.drawRoundedRect(shape, radius, radius);
        }
        if (hasFocus()) {
            p.setPen(QPen(color_, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(shape, radius, radius);
        }
        p.setPen(enabled ? color_ : with_opacity(0.38, color("ON_SURFACE")));
        p.setFont(font());
        // Centred; a button narrower than its text keeps the text's start.
        const QFontMetrics fm(font());
        const int text_w = fm.horizontalAdvance(text());
        // Example: a widget 50 wide with text 70 wide gives (50−70)/2 = −10, which is raised to 6,
        // so the start of the text stays visible and the end is clipped.
        const qreal x = std::max<qreal>(kPadding / 2.0, (width() - text_w) / 2.0);
        p.drawText(QRectF(x, 0, text_w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    static constexpr int kPadding = 12;  // Material: 12 on each side of the label
    static constexpr int kHeight = 40;
    QColor color_;
};
}  // namespace

// The 2 px border is there in every state and only its colour changes on focus, so the content
// never shifts. The padding keeps the ring off the content.
QString focus_ring_sheet(const QString& selector, int radius) {
    return QStringLiteral("%1 { border: 2px solid transparent; border-radius: %2px; padding: 2px; }"
                          "%1:focus { border-color: %3; }")
        .arg(selector)
        .arg(radius)
        .arg(css(color("PRIMARY")));
}

QPushButton* text_button(const QString& text, const QColor& c, QWidget* parent) {
    return new TextButton(text, c, parent);
}

// The effect is parented to the widget. setGraphicsEffect replaces, and deletes, any effect the
// widget already had.
void apply_shadow(QWidget* widget, const Shadow& shadow) {
    auto* effect = new QGraphicsDropShadowEffect(widget);
    // Qt's blur radius is about twice as soft as a CSS-style blur; the spread
    // widens the shadow by a pixel or so, which a slightly larger blur stands for.
    effect->setBlurRadius(shadow.blur_radius + 2 * shadow.spread_radius);
    effect->setColor(shadow.color);
    effect->setOffset(shadow.offset);
    widget->setGraphicsEffect(effect);
}

// The sheet's selector matches only frames whose card property is true. Without that, every nested
// QFrame, QLabel among them, would take the card's background and corners. WA_StyledBackground
// makes the sheet's background paint on the frame.
QFrame* card(const CardStyle& s, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setProperty("card", true);
    frame->setStyleSheet(
        QStringLiteral("QFrame[card=\"true\"] { background: %1; border-radius: %2px; }").arg(css(s.bgcolor)).arg(s.border_radius));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(s.padding);
    layout->setSpacing(0);
    if (s.shadow) apply_shadow(frame, *s.shadow);
    return frame;
}

}  // namespace style
