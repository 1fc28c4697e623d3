#include "dropdown.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTextOption>
#include <QWheelEvent>

#include <algorithm>

#include "page.h"
#include "style.h"

namespace {

constexpr int kMenuRadius = 4;  // Material's menu corners (extra small)
constexpr int kMenuRowDesktop = 40;
constexpr int kMenuRowPhone = 48;
constexpr QMargins kMenuShadowRoom{10, 6, 10, 14};  // the shadow falls mostly downwards

QColor menu_surface() { return style::color("SURFACE_CONTAINER_LOW"); }

// A row of the open list: the text at Material's menu padding; the row under
// the pointer or the keys tinted; the chosen row tinted in the primary colour
// and ticked.
class MenuRowDelegate : public QStyledItemDelegate {
public:
    explicit MenuRowDelegate(Dropdown* box) : QStyledItemDelegate(box), box_(box) {}

    // The width that shows the text on one line, in the chosen row's weight
    // too (the wider of the two).
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics fm(option.font);
        const QString text = index.data(Qt::DisplayRole).toString();
        const int text_w =
            std::max(fm.horizontalAdvance(text), QFontMetrics(chosen_font(option.font)).horizontalAdvance(text));
        return {kPad + text_w + kPad + kCheck, std::max(box_->menu_row_height(), fm.height() + 8)};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        const bool chosen = index.row() == box_->currentIndex();
        const bool hot = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        p->fillRect(r, menu_surface());
        if (chosen) p->fillRect(r, style::with_opacity(0.12, style::color("PRIMARY")));
        if (hot) p->fillRect(r, style::with_opacity(0.08, style::color("ON_SURFACE")));
        const QColor fg = chosen ? style::color("PRIMARY") : style::color("ON_SURFACE");
        const QFont f = chosen ? chosen_font(option.font) : option.font;
        p->setFont(f);
        p->setPen(fg);
        const QRect text_rect = r.adjusted(kPad, 0, -(kPad + kCheck), 0);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (QFontMetrics(f).horizontalAdvance(text) <= text_rect.width()) {
            p->drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter, text);
        } else {  // a menu as wide as the window still too narrow: the text wraps within the row
            QTextOption wrap(Qt::AlignLeft | Qt::AlignVCenter);
            wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            p->setClipRect(r);
            p->drawText(QRectF(text_rect), text, wrap);
        }
        if (chosen) {
            p->setFont(style::icon_font(20));
            p->drawText(QRect(r.right() - kPad - 20, r.top(), 20, r.height()), Qt::AlignCenter,
                        QStringLiteral("check"));
        }
        p->restore();
    }

private:
    static QFont chosen_font(QFont f) {
        f.setWeight(QFont::Medium);
        return f;
    }
    static constexpr int kPad = 12;
    static constexpr int kCheck = 28;  // room for the tick
    Dropdown* box_;
};

// The shadow under the open list, as a window of its own just below it: the
// list is a window of its own too, and a window cannot draw outside itself.
// What lies behind is copied from the screen (or, where the system gives no
// copy, from the program's window), the shadow drawn over it and the list's
// rounded surface on top.
class MenuShadow : public QWidget {
public:
    MenuShadow()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                               Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint) {
        setObjectName("dropdown_shadow");
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void cover(QWidget* menu, QWidget* owner) {
        const QRect list = QRect(menu->mapToGlobal(QPoint(0, 0)), menu->size());
        const QRect outer = list.marginsAdded(kMenuShadowRoom);
        surface_ = QRect(list.topLeft() - outer.topLeft(), list.size());
        behind_ = QPixmap();
        if (QScreen* screen = menu->screen(); screen && QGuiApplication::platformName() != "offscreen") {
            const QPoint at = outer.topLeft() - screen->geometry().topLeft();
            behind_ = screen->grabWindow(0, at.x(), at.y(), outer.width(), outer.height());
        }
        if (behind_.isNull() || behind_.size() != outer.size()) {
            QWidget* win = owner->window();
            behind_ = QPixmap(outer.size());
            behind_.fill(win->palette().color(QPalette::Window));
            QPainter p(&behind_);
            const QRect from(win->mapFromGlobal(outer.topLeft()), outer.size());
            win->render(&p, QPoint(), QRegion(from.intersected(win->rect())), RenderFlags(DrawWindowBackground | DrawChildren));
        }
        setGeometry(outer);
        show();
        menu->raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!behind_.isNull()) p.drawPixmap(0, 0, behind_);
        // Soft layers, wider and fainter outwards, lower than the surface.
        p.setPen(Qt::NoPen);
        const QRectF s(surface_);
        for (int i = 8; i >= 1; --i) {
            p.setBrush(QColor(0, 0, 0, 9));
            p.drawRoundedRect(s.adjusted(-i * 0.8, -i * 0.4 + 2, i * 0.8, i * 0.9 + 2), kMenuRadius + i, kMenuRadius + i);
        }
        p.setBrush(menu_surface());
        p.drawRoundedRect(s, kMenuRadius, kMenuRadius);
    }

private:
    QPixmap behind_;
    QRect surface_;
};

}  // namespace

Dropdown::Dropdown(const QString& label, QWidget* parent) : QComboBox(parent), label_(label) {
    setAccessibleName(label);
    setEditable(false);
    set_text_size(16);  // as the text field's
    setMaxVisibleItems(12);
    // The open list: one row height for all rows, so that a long list (the
    // time zones) opens and scrolls at once.
    auto* list = new QListView;
    list->setUniformItemSizes(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setView(list);
    setItemDelegate(new MenuRowDelegate(this));
    QPalette pal = list->palette();
    pal.setColor(QPalette::Base, menu_surface());
    pal.setColor(QPalette::Window, menu_surface());
    list->setPalette(pal);
    if (QWidget* container = list->parentWidget()) {
        container->setPalette(pal);
        container->setAutoFillBackground(true);
        container->installEventFilter(this);
    }
    connect(this, &QComboBox::activated, this, [this](int index) { emit value_changed(itemData(index).toString()); });
}

void Dropdown::set_options(const std::vector<Option>& options) {
    const QSignalBlocker block(this);
    clear();
    for (const auto& [key, text] : options) addItem(text, key);
    setCurrentIndex(-1);
}

void Dropdown::set_options(const QStringList& keys) {
    std::vector<Option> options;
    options.reserve(keys.size());
    for (const QString& k : keys) options.emplace_back(k, k);
    set_options(options);
}

QString Dropdown::value() const { return currentIndex() >= 0 ? currentData().toString() : QString(); }

void Dropdown::set_value(const QString& key) {
    const QSignalBlocker block(this);
    setCurrentIndex(findData(key));
}

void Dropdown::set_label(const QString& label) {
    if (accessibleName() == label_) setAccessibleName(label);  // unless another name was set
    label_ = label;
    update();
}

void Dropdown::set_text_size(int pixel_size) {
    QFont f = font();
    f.setPixelSize(pixel_size);
    setFont(f);
}

void Dropdown::set_label_size(int pixel_size) {
    label_size_ = pixel_size;
    update();
}

void Dropdown::set_width(int width) { setFixedWidth(width); }

void Dropdown::wheelEvent(QWheelEvent* event) {
    event->ignore();  // the page or the dialog around it scrolls instead
}

void Dropdown::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        showPopup();
        return;
    default:
        break;
    }
    // Typing on a closed drop-down would choose the matching option.
    if (!event->text().isEmpty() && event->text().at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

Dropdown::~Dropdown() { delete shadow_; }

int Dropdown::menu_row_height() const { return row_height_; }

void Dropdown::showPopup() {
    QString platform;
    for (QWidget* w = parentWidget(); w && platform.isEmpty(); w = w->parentWidget())
        if (auto* page = qobject_cast<Page*>(w)) platform = page->platform();
    if (platform.isEmpty()) platform = Page::default_platform();
    const int rows = (platform == "android" || platform == "ios") ? kMenuRowPhone : kMenuRowDesktop;
    // The list is a window of its own, which takes no font from the field: its
    // rows show the options in the field's own text size.
    if (view()->font() != font()) {
        view()->setFont(font());
        row_height_ = 0;  // lay the rows out anew
    }
    if (rows != row_height_) {
        row_height_ = rows;
        view()->doItemsLayout();  // the rows take their new height
    }
    QComboBox::showPopup();
    QWidget* container = view()->parentWidget();
    if (!container || !container->isVisible()) return;
    fit_menu(container);
    // The chosen row stands in the middle of a long list, not at its edge.
    if (currentIndex() >= 0) view()->scrollTo(model()->index(currentIndex(), modelColumn()), QAbstractItemView::PositionAtCenter);
    // Rounded corners: the list's window takes the rounded shape.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(container->rect()), kMenuRadius, kMenuRadius);
    container->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    if (!shadow_) shadow_ = new MenuShadow;
    static_cast<MenuShadow*>(shadow_)->cover(container, this);
}

// Qt places the list by the screen and makes it as wide as the field. The
// menu is widened to show its longest option whole, up to the window less
// room for the shadow, and kept inside the window: no taller than it, moved
// left or up where it would run past its edge.
void Dropdown::fit_menu(QWidget* container) {
    QRect area = QRect(window()->mapToGlobal(QPoint(0, 0)), window()->size()) - kMenuShadowRoom;
    if (QScreen* screen = this->screen()) {
        const QRect on_screen = area.intersected(screen->availableGeometry());
        if (on_screen.height() >= 3 * row_height_ && on_screen.width() >= width()) area = on_screen;
    }
    QAbstractItemView* list = view();
    QRect menu = container->geometry();
    // Height: the list's frame and margins stay; the rows get what is left.
    const int frame_h = menu.height() - list->viewport()->height();
    const int rows_h = count() > 0 ? count() * list->visualRect(model()->index(0, modelColumn())).height() : 0;
    menu.setHeight(std::min({menu.height(), area.height(), frame_h + rows_h}));
    // Width: the widest row, the frame beside the rows and a scroll bar where the rows do not all show.
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.font = list->font();
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, list->itemDelegate()->sizeHint(option, model()->index(i, modelColumn())).width());
    QScrollBar* bar = list->verticalScrollBar();
    const int bar_now = bar->isVisible() ? bar->width() : 0;
    const int bar_w =
        frame_h + rows_h > menu.height() ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar) : 0;
    const int frame_w = menu.width() - list->viewport()->width() - bar_now;
    menu.setWidth(std::min(std::max(menu.width(), frame_w + widest + bar_w), area.width()));
    // Position: inside the area, the left edge at the field's where it fits.
    menu.moveLeft(std::max(area.left(), std::min(menu.left(), area.right() + 1 - menu.width())));
    menu.moveTop(std::max(area.top(), std::min(menu.top(), area.bottom() + 1 - menu.height())));
    if (menu != container->geometry()) container->setGeometry(menu);
}

void Dropdown::hidePopup() {
    QComboBox::hidePopup();
    if (shadow_) shadow_->hide();
}

bool Dropdown::eventFilter(QObject* watched, QEvent* event) {
    // The list closes in more ways than hidePopup (a click beside it, Esc).
    if (shadow_ && watched == view()->parentWidget() && event->type() == QEvent::Hide) shadow_->hide();
    return QComboBox::eventFilter(watched, event);
}

int Dropdown::label_room() const { return label_.isEmpty() ? 0 : (label_size_ + 1) / 2; }

QSize Dropdown::sizeHint() const { return QComboBox::sizeHint() + QSize(0, label_room()); }
QSize Dropdown::minimumSizeHint() const { return QComboBox::minimumSizeHint() + QSize(0, label_room()); }

void Dropdown::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const int top = label_room();
    opt.rect.adjust(0, top, 0, 0);  // the outline starts below the floating label's middle

    // The floating label at three quarters of the label's size, as a text field's.
    QFont small = font();
    small.setPixelSize(std::max(9, label_size_ * 3 / 4));
    const QFontMetrics sfm(small);
    const bool floating = !label_.isEmpty() && (currentIndex() >= 0 || hasFocus());
    constexpr int kPad = 12;
    if (floating) {  // the outline opens where the label sits
        QPainterPath clip;
        clip.addRect(QRectF(rect()));
        QPainterPath gap;
        gap.addRect(QRectF(kPad - 4, 0, sfm.horizontalAdvance(label_) + 8, top + 3));
        p.setClipPath(clip.subtracted(gap));
    }
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    p.setClipping(false);
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
    if (label_.isEmpty()) return;

    const bool accent = hasFocus() && isEnabled();
    p.setPen(accent ? style::color("PRIMARY") : style::color("ON_SURFACE_VARIANT"));
    if (floating) {
        p.setFont(small);
        p.drawText(QPointF(kPad, top + (sfm.ascent() - sfm.descent()) / 2.0), label_);
    } else {
        p.setFont(font());
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        p.drawText(field, Qt::AlignVCenter | Qt::AlignLeft, label_);
    }
}
