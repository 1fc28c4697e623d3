// The program's look for the controls Qt draws through its style: check boxes,
// drop-downs, sliders, tooltips and scroll bars. A proxy over Fusion draws the Material
// shapes; the scroll bars come from a short application style sheet.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>

#include "style.h"

namespace style {
namespace {

// Sizes in pixels. The check box indicator metric below is kBox + 2 * kFocusRoom = 18 + 6 = 24, so
// the square keeps 3 px on each side for the focus ring and the hover layer.
constexpr int kBox = 18;         // the check box square
constexpr int kFocusRoom = 3;    // around the square, for the focus ring
constexpr int kComboPadLeft = 12;
constexpr int kComboArrow = 36;  // room on the right for the arrow
constexpr int kTipRadius = 4;
// kSliderHalo also serves as PM_SliderThickness, so the 36 px halo fits inside the slider's
// height. kSliderThumb serves as PM_SliderLength, so the handle rect that Fusion computes is as
// wide as the drawn thumb.
constexpr int kSliderThumb = 20;  // the round thumb
constexpr int kSliderHalo = 36;   // the state layer around it, and the slider's height
constexpr int kSliderTrack = 4;

// Returns a copy of the colour at 38% opacity; every disabled part below uses this shade. The
// colour is taken by value, so the caller's colour is unchanged.
QColor disabled(QColor c) {
    c.setAlphaF(0.38f);
    return c;
}

// Each override handles only the elements it draws itself and passes every other case to the base,
// so Fusion draws the rest. Only non-editable combo boxes and horizontal sliders are redrawn here.
// Editable combos and vertical sliders keep Fusion's look.
class MaterialStyle : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion style it wraps and forwards every unhandled call to
    // it.
    MaterialStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        // The indicator is 24×24: the 18 px square plus the room around it, which draw_check_box
        // uses for its focus and hover layers.
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
            return kBox + 2 * kFocusRoom;
        case PM_CheckBoxLabelSpacing:
            return 6;
        case PM_ToolTipLabelFrameWidth:
            return 5;
        // A thickness of 36 gives the halo its room. A control thickness and length of 20 make the
        // base compute a 20 px handle rect, and draw_slider centres its thumb on that rect. Tick
        // marks get no offset.
        case PM_SliderThickness:
            return kSliderHalo;
        case PM_SliderControlThickness:
        case PM_SliderLength:
            return kSliderThumb;
        case PM_SliderTickmarkOffset:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        switch (hint) {
        case SH_ToolTip_Mask:
            // Rounded corners without a compositor: cut the window to the shape.
            if (auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(data); mask && option) {
                // The mask follows the same rounded rect and radius that PE_PanelTipLabel fills,
                // so the painted corners and the cut window match. toFillPolygon flattens the
                // curves, and toPolygon rounds the points to integers for the QRegion. Returning 1
                // reports the hint as handled.
                QPainterPath path;
                path.addRoundedRect(QRectF(option->rect), kTipRadius, kTipRadius);
                mask->region = QRegion(path.toFillPolygon().toPolygon());
                return 1;
            }
            // Without a mask return or an option there is nothing to cut, and 0 leaves the tooltip
            // rectangular.
            return 0;
        case SH_ComboBox_Popup:
            return 0;  // the list drops below the field, as a Material menu
        // Half a second passes before the first tooltip appears.
        case SH_ToolTip_WakeUpDelay:
            return 500;
        default:
            return QProxyStyle::styleHint(hint, option, widget, data);
        }
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* p,
                       const QWidget* widget) const override {
        switch (element) {
        case PE_IndicatorCheckBox:
            draw_check_box(option, p);
            return;
        // Fills the tooltip background in ToolTipBase with the shared radius and no outline. save
        // and restore keep the pen, brush and antialiasing from reaching the label text painted
        // after it.
        case PE_PanelTipLabel: {
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(Qt::NoPen);
            p->setBrush(option->palette.toolTipBase());
            p->drawRoundedRect(QRectF(option->rect), kTipRadius, kTipRadius);
            p->restore();
            return;
        }
        case PE_FrameFocusRect:
            // A check box shows its focus on the square itself, the buttons
            // with a ring of their own.
            if (qobject_cast<const QCheckBox*>(widget) ||
                (qobject_cast<const QAbstractButton*>(widget) && !qobject_cast<const QRadioButton*>(widget)))
                return;
            // Radio buttons, and every widget that is not a button, get the base style's focus
            // rect.
            break;
        default:
            break;
        }
        QProxyStyle::drawPrimitive(element, option, p, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* p,
                            const QWidget* widget) const override {
        // Editable combo boxes, and options that do not cast to the combo type, fall through to
        // Fusion.
        if (control == CC_ComboBox) {
            if (auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option); combo && !combo->editable) {
                draw_combo_box(combo, p);
                return;
            }
        }
        // Vertical sliders keep Fusion's drawing, because draw_slider lays its track out along x
        // only.
        if (control == CC_Slider) {
            if (auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
                slider && slider->orientation == Qt::Horizontal) {
                draw_slider(slider, p, widget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, p, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        if (control == CC_ComboBox) {
            if (auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option); combo && !combo->editable) {
                // Uses the same non-editable test as drawComplexControl, so these rects match what
                // draw_combo_box paints. For a 200×48 rect at 0,0, the edit field spans x 12..163
                // with 1 px off the top and bottom. The arrow spans x 164..199 at full height.
                const QRect r = option->rect;
                switch (sub) {
                case SC_ComboBoxFrame:
                    return r;
                case SC_ComboBoxEditField:
                    return r.adjusted(kComboPadLeft, 1, -kComboArrow, -1);
                case SC_ComboBoxArrow:
                    return QRect(r.right() - kComboArrow + 1, r.top(), kComboArrow, r.height());
                default:
                    break;
                }
            }
        }
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override {
        if (type == CT_ComboBox) {
            // The width adds the same left padding and arrow room that subControlRect takes away.
            // The height is the contents plus 16, but at least 48: contents 20 high give 48, and
            // contents 40 high give 56.
            if (auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option); combo && !combo->editable)
                return {contents.width() + kComboPadLeft + kComboArrow, std::max(contents.height() + 16, 48)};
        }
        return QProxyStyle::sizeFromContents(type, option, contents, widget);
    }

    // Overriding this one overload would hide the other QProxyStyle::polish overloads, for widgets
    // and for the application. The using-declaration after the method keeps them callable. After
    // Fusion fills the palette, Highlight becomes the primary colour.
    void polish(QPalette& palette) override {
        QProxyStyle::polish(palette);
        palette.setColor(QPalette::Highlight, color("PRIMARY"));
    }
    using QProxyStyle::polish;

private:
    // State_NoChange (partly checked) counts as on, so both states fill the square and differ only
    // in the mark drawn over it. When disabled, both the fill and the outline use ON_SURFACE at
    // 38%.
    static void draw_check_box(const QStyleOption* option, QPainter* p) {
        const bool enabled = option->state & State_Enabled;
        const bool on = option->state & (State_On | State_NoChange);
        const QColor accent = enabled ? color("PRIMARY") : disabled(color("ON_SURFACE"));
        const QColor outline = enabled ? color("ON_SURFACE_VARIANT") : disabled(color("ON_SURFACE"));
        // The square, centred in the indicator's room.
        const QRectF room(option->rect);
        // A 24×24 option rect at 0,0 has its QRectF centre at 12,12. The box then spans 3..21 on
        // both axes, leaving kFocusRoom free on each side.
        const QRectF box(room.center().x() - kBox / 2.0, room.center().y() - kBox / 2.0, kBox, kBox);

        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Focus takes precedence over hover. A focused box gets a 2 px primary ring 2 px outside
        // the square, with a faint fill. Hover applies only when enabled: a borderless 8% layer
        // over the full 3 px room, tinted with the accent when checked.
        if (option->state & State_HasFocus) {
            p->setPen(QPen(with_opacity(0.6, color("PRIMARY")), 2));
            p->setBrush(with_opacity(0.12, color("PRIMARY")));
            p->drawRoundedRect(box.adjusted(-2, -2, 2, 2), 4, 4);
        } else if (option->state & State_MouseOver && enabled) {
            p->setPen(Qt::NoPen);
            p->setBrush(with_opacity(0.08, on ? accent : color("ON_SURFACE")));
            p->drawRoundedRect(box.adjusted(-kFocusRoom, -kFocusRoom, kFocusRoom, kFocusRoom), 5, 5);
        }
        // Checked and partial states both fill the square and then draw a 2 px white mark in box
        // coordinates. Partial draws a dash at y 9 from x 4 to 14; checked draws a two-segment
        // tick.
        if (on) {
            p->setPen(Qt::NoPen);
            p->setBrush(accent);
            p->drawRoundedRect(box, 2, 2);
            QPen tick(color("WHITE"), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
            p->setPen(tick);
            p->setBrush(Qt::NoBrush);
            const qreal x = box.left(), y = box.top();
            if (option->state & State_NoChange) {
                p->drawLine(QPointF(x + 4, y + 9), QPointF(x + 14, y + 9));
            } else {
                QPainterPath path;
                path.moveTo(x + 3.6, y + 9.2);
                path.lineTo(x + 7.2, y + 12.8);
                path.lineTo(x + 14.4, y + 5.6);
                p->drawPath(path);
            }
        } else {
            // The outline is inset by 1 px so that the 2 px pen stays inside the 18 px square.
            p->setPen(QPen(outline, 2));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
        }
        p->restore();
    }

    // Material slider: a primary track left of the thumb, a pale one right of
    // it, a round primary thumb; hover, press and keyboard focus show a halo.
    void draw_slider(const QStyleOptionSlider* option, QPainter* p, const QWidget* widget) const {
        const bool enabled = option->state & State_Enabled;
        const QColor accent = enabled ? color("PRIMARY") : disabled(color("ON_SURFACE"));
        // The thumb is placed on the handle rect that this style computes from the slider's value,
        // using the 20 px PM_SliderLength.
        const QRect handle = subControlRect(CC_Slider, option, SC_SliderHandle, widget);
        // QRect::center rounds down: a handle spanning x 0..19 gives 9, so the thumb centre is at
        // 9.5. The y coordinate is the middle of the whole slider rect.
        const QPointF centre(handle.center().x() + 0.5, QRectF(option->rect).center().y());
        // The track runs between the thumb centres at the two ends, half a thumb in from each
        // edge. A rect 200 wide from x 0 gives left 10 and right 190.
        const qreal left = option->rect.left() + kSliderThumb / 2.0;
        const qreal right = option->rect.right() + 1 - kSliderThumb / 2.0;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        const qreal top = centre.y() - kSliderTrack / 2.0;
        // The whole track is drawn first in a pale shade (24% when enabled, 12% when disabled).
        // The active part is then drawn over it from the left end to the thumb centre. std::max
        // prevents a negative width when the centre lies left of the track start.
        p->setBrush(with_opacity(enabled ? 0.24 : 0.12, accent));
        p->drawRoundedRect(QRectF(left, top, right - left, kSliderTrack), 2, 2);
        p->setBrush(accent);
        p->drawRoundedRect(QRectF(left, top, std::max<qreal>(centre.x() - left, 0), kSliderTrack), 2, 2);
        const bool focused = option->state & State_HasFocus;
        // Pressed counts only when the handle is the active sub-control and the slider is sunken,
        // so a press on the groove does not count.
        const bool pressed = option->activeSubControls & SC_SliderHandle && option->state & State_Sunken;
        const bool hovered = option->state & State_MouseOver;
        if (enabled && (focused || pressed || hovered)) {
            // The halo is shown only when enabled: 20% for focus or press, 10% for hover alone.
            p->setBrush(with_opacity(focused || pressed ? 0.20 : 0.10, accent));
            p->drawEllipse(centre, kSliderHalo / 2.0, kSliderHalo / 2.0);
        }
        p->setBrush(accent);
        p->drawEllipse(centre, kSliderThumb / 2.0, kSliderThumb / 2.0);
        // Focus also adds a white ring of radius 7, 3 px inside the thumb's edge.
        if (focused) {
            p->setPen(QPen(color("WHITE"), 2));
            p->setBrush(Qt::NoBrush);
            p->drawEllipse(centre, kSliderThumb / 2.0 - 3, kSliderThumb / 2.0 - 3);
        }
        p->restore();
    }

    // The border is chosen in order: disabled, then focused (2 px primary), then hovered
    // (ON_SURFACE), else 1 px OUTLINE.
    void draw_combo_box(const QStyleOptionComboBox* option, QPainter* p) const {
        const bool enabled = option->state & State_Enabled;
        const bool focused = option->state & State_HasFocus;
        const bool hovered = option->state & State_MouseOver;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QColor border = color("OUTLINE");
        qreal width = 1;
        if (!enabled) {
            border = disabled(color("ON_SURFACE"));
        } else if (focused) {
            border = color("PRIMARY");
            width = 2;
        } else if (hovered) {
            border = color("ON_SURFACE");
        }
        // Insetting by half the pen width keeps the stroke inside the widget: 0.5 px for a 1 px
        // pen, 1 px for a 2 px pen.
        const qreal inset = width / 2.0;
        p->setPen(QPen(border, width));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(option->rect).adjusted(inset, inset, -inset, -inset), 4, 4);
        // The combo branch of subControlRect reads only the option, so passing no widget still
        // gives the arrow rect that the layout uses.
        const QRect arrow = subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, nullptr);
        p->setFont(icon_font(24));
        p->setPen(enabled ? color("ON_SURFACE_VARIANT") : disabled(color("ON_SURFACE")));
        p->drawText(arrow, Qt::AlignCenter, QStringLiteral("arrow_drop_down"));
        p->restore();
    }
};

// Thin scroll bars: a rounded handle on a clear track, no arrow buttons.
constexpr const char* kScrollBarSheet = R"(
QScrollBar:vertical { background: transparent; width: 8px; margin: 0; border: none; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; border: none; }
QScrollBar::handle:vertical { background: rgba(0, 0, 0, 80); min-height: 24px; border-radius: 3px; margin: 1px; }
QScrollBar::handle:horizontal { background: rgba(0, 0, 0, 80); min-width: 24px; border-radius: 3px; margin: 1px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: rgba(0, 0, 0, 130); }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)";

}  // namespace

// Returns early unless a QApplication is running, since the style, palettes, tooltips and style
// sheet are widget-application settings.
void install_app_style() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    // setStyle takes ownership of the new style. The application palette then starts from that
    // style's standard palette.
    QApplication::setStyle(new MaterialStyle);
    QApplication::setPalette(QApplication::style()->standardPalette());

    // Both the ToolTip roles and Window/WindowText are set, so the grey background and white text
    // apply whichever roles the tooltip paints with.
    QPalette tip = QToolTip::palette();
    tip.setColor(QPalette::ToolTipBase, color("GREY_700"));
    tip.setColor(QPalette::ToolTipText, color("WHITE"));
    tip.setColor(QPalette::Window, color("GREY_700"));
    tip.setColor(QPalette::WindowText, color("WHITE"));
    QToolTip::setPalette(tip);
    // Tooltips use the application font at 12 px.
    QFont tip_font = QApplication::font();
    tip_font.setPixelSize(12);
    QToolTip::setFont(tip_font);

    // The sheet is set on the application, so every scroll bar in the program takes it.
    app->setStyleSheet(QString::fromLatin1(kScrollBarSheet));
}

// Returns a fixed family, then the platform's family, then the generic monospace. removeDuplicates
// keeps each first occurrence, so a platform_family equal to one of the others appears once, at
// the earlier position.
QStringList monospace_families(const QString& platform_family) {
    QStringList families{QStringLiteral("Noto Sans Mono CJK SC"), platform_family, QStringLiteral("monospace")};
    families.removeDuplicates();
    return families;
}

}  // namespace style
