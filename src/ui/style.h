// Small look helpers shared by the views: Material colours by name, icons from
// the embedded Material Icons font, and the few composite controls the screens
// repeat (card with shadow, icon button, text button).
#pragma once

#include <QColor>
#include <QStringList>
#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMargins>
#include <QPointF>
#include <QPushButton>
#include <QString>
#include <QToolButton>

#include <optional>
#include <string_view>

namespace style {

// A colour by its Material name as the views write it: "WHITE", "BLACK",
// "TRANSPARENT", the swatches BLUE, BLUE_GREY, GREY, RED, GREEN, AMBER, ORANGE,
// TEAL, INDIGO, PURPLE (plain name = shade 500, e.g. "BLUE"; with a shade, e.g.
// "BLUE_GREY_50", "BLUE_600") and the Material 3 baseline scheme roles
// ("PRIMARY", "ON_PRIMARY", "SURFACE", "ON_SURFACE", "ON_SURFACE_VARIANT",
// "OUTLINE", "OUTLINE_VARIANT", "ERROR", "SURFACE_CONTAINER_LOW", "SURFACE_CONTAINER_HIGH"), except that
// "PRIMARY" is the blue of a blue-seeded scheme (#0061A4): focused fields,
// ticked check boxes, text buttons. Case-insensitive. Throws std::invalid_argument for an unknown name.
QColor color(std::string_view name);

// Installs the program's look on the application, once, before any window is
// made: the Material check box (18 px, outlined, filled with the primary blue
// and a white tick when checked), the outlined drop-down, the slider (primary
// track and round thumb), dark rounded tooltips and thin scroll bars without
// arrow buttons. Every QCheckBox, QComboBox, horizontal QSlider, tooltip and
// scroll bar of the program gets it.
void install_app_style();

// The font families of text the views draw monospaced: a monospace family
// whose CJK glyphs are exactly two cells wide comes first, so that padded
// labels line up in every language; then `platform_family` ("Consolas",
// "monospace") and the generic monospace.
QStringList monospace_families(const QString& platform_family);

// The colour at the given opacity (0..1).
QColor with_opacity(double opacity, const QColor& color);

// "rgba(r, g, b, a)" for style sheets.
QString css(const QColor& color);

// The Material Icons font (embedded in the program), at a pixel size.
QFont icon_font(int pixel_size);

// The glyph of a Material icon by its name, "view_list" or "VIEW_LIST"; a
// suffix "_outlined", "_rounded" or "_sharp" falls back to the regular glyph.
QIcon icon(std::string_view name, const QColor& color = QColor(0, 0, 0), int size = 24);

// A label that shows one icon glyph.
QLabel* icon_label(std::string_view name, const QColor& color, int size, QWidget* parent = nullptr);

// A flat round button showing one icon glyph (Material's icon button); with
// the focus it shows a primary ring, and Enter, Return and Space click it.
// Its tooltip is also its accessible name; a button without a tooltip is
// named with setAccessibleName.
QToolButton* icon_button(std::string_view name, const QString& tooltip = {},
                         const QColor& color = color("ON_SURFACE_VARIANT"), int icon_size = 24,
                         QWidget* parent = nullptr);

// Material's elevated button: a pill-shaped surface (SURFACE_CONTAINER_LOW)
// lifted by a soft shadow, with primary-coloured text and icon. Hovering
// lifts it further and tints it, pressing tints it more, and keyboard focus
// draws a ring along its edge. Enter, Return and Space click a focused button.
// The colours and the corner radius can be given (radius < 0: a pill);
// `state_tint` false keeps the background the same in every state, and
// `shadow` false draws no shadow and keeps no room around the shape for it.
struct ElevatedStyle {
    QColor bgcolor = style::color("SURFACE_CONTAINER_LOW");
    QColor color = style::color("PRIMARY");
    QColor focus_color = style::color("PRIMARY");
    int radius = -1;
    bool state_tint = true;
    bool shadow = true;
};

class ElevatedButton : public QPushButton {
public:
    explicit ElevatedButton(const QString& text, const QIcon& icon = {}, const ElevatedStyle& look = {},
                            QWidget* parent = nullptr);
    // The button with a Material icon glyph drawn in the text colour.
    ElevatedButton(const QString& text, std::string_view icon_name, const ElevatedStyle& look = {},
                   QWidget* parent = nullptr);

    const ElevatedStyle& look() const { return look_; }
    // The rounded shape as drawn, inside the room kept for the shadow.
    QRectF shape_rect() const;
    qreal shape_radius() const;
    // The widget size whose shape has the given size.
    QSize outer_size(const QSize& shape) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    ElevatedStyle look_;
    bool hovered_ = false;
};

// A flat button with coloured text (Material's text button); with the focus it
// shows a ring in its text colour, and Enter, Return and Space click it.
QPushButton* text_button(const QString& text, const QColor& color = color("PRIMARY"),
                         QWidget* parent = nullptr);

// The style sheet that gives a scroll area which is a Tab stop the focus ring
// of the other controls: 2 px of the primary colour along its edge while it
// has the focus, 2 px clear of the content (transparent otherwise, so the
// content never moves).
// `selector` picks the area, e.g. "QScrollArea#notes".
QString focus_ring_sheet(const QString& selector, int radius = 4);

struct Shadow {
    double blur_radius = 16;
    double spread_radius = 1;  // approximated: Qt's drop shadow has no spread
    QColor color = with_opacity(0.18, QColor(0, 0, 0));
    QPointF offset{0, 6};
};

// Puts a drop shadow under a widget.
void apply_shadow(QWidget* widget, const Shadow& shadow);

// A rounded frame with a background and a shadow: the container the screens use
// as a card. It comes with a QVBoxLayout (spacing 0) whose margins are the padding;
// put the content into card->layout().
struct CardStyle {
    QColor bgcolor = QColor(255, 255, 255);
    int border_radius = 16;
    std::optional<Shadow> shadow = Shadow{};
    QMargins padding{20, 20, 20, 20};
};
QFrame* card(const CardStyle& card_style = {}, QWidget* parent = nullptr);

}  // namespace style
