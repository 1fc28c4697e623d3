#include "controls.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>
#include <limits>

#include "page.h"
#include "style.h"

// ---------------------------------------------------------------- TextField

struct TextField::Impl {
    QString label;
    QLineEdit* line = nullptr;
    QPlainTextEdit* multi = nullptr;
    QHBoxLayout* layout = nullptr;
    QAction* reveal = nullptr;
    QToolButton* reveal_button = nullptr;
    QString accessible_name;  // given by the caller; empty: the label
    bool password = false;
    bool read_only = false;
    bool locked = false;
    int min_lines = 1;
    int max_lines = 0;
    int text_size = 16;
    int label_size = 0;  // 0: the text size
    int fixed_height = 0;
    int radius = 4;
    bool dense = false;
    QColor bg = QColor(0, 0, 0, 0);
    QColor border = style::color("OUTLINE");
    QColor focus = style::color("PRIMARY");
    Qt::Alignment alignment = Qt::AlignLeft;
};

namespace {
// The button that a line edit shows for one of its actions.
QToolButton* action_button(QAction* action) {
    for (QObject* o : action->associatedObjects())
        if (auto* button = qobject_cast<QToolButton*>(o)) return button;
    return nullptr;
}

constexpr const char* kEditorSheet =
    "QLineEdit, QPlainTextEdit { background: transparent; border: none; padding: 0; color: %1; }";
}

TextField::TextField(const QString& label, QWidget* parent) : QWidget(parent), d(new Impl) {
    d->label = label;
    d->layout = new QHBoxLayout(this);
    set_multiline(false);
    setFocusPolicy(Qt::StrongFocus);
}

TextField::~TextField() { delete d; }

// A multi-line editor's text exactly as it holds it: its plain text would turn
// no-break spaces into blanks and line separators into line breaks, rewriting
// a stored text the user never touched.
static QString exact_text(const QPlainTextEdit* edit) {
    QString text = edit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

QString TextField::text() const { return d->line ? d->line->text() : exact_text(d->multi); }

void TextField::set_text(const QString& text) {
    if (d->line) {
        const QSignalBlocker block(d->line);
        d->line->setText(text);
    } else {
        const QSignalBlocker block(d->multi);
        d->multi->setPlainText(text);
    }
    resizeEvent(nullptr);
    update();
}

QString TextField::label() const { return d->label; }
void TextField::set_label(const QString& label) {
    d->label = label;
    editor()->setAccessibleName(d->accessible_name.isEmpty() ? d->label : d->accessible_name);
    resizeEvent(nullptr);
    update();
}

void TextField::setAccessibleName(const QString& name) {
    d->accessible_name = name;
    QWidget::setAccessibleName(name);
    editor()->setAccessibleName(name.isEmpty() ? d->label : name);
}

void TextField::set_password(bool password, bool can_reveal) {
    d->password = password;
    if (!d->line) return;
    d->line->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    if (d->reveal) {
        d->line->removeAction(d->reveal);
        delete d->reveal;
        d->reveal = nullptr;
        d->reveal_button = nullptr;
    }
    if (password && can_reveal) {
        const QColor c = style::color("ON_SURFACE_VARIANT");
        d->reveal = d->line->addAction(style::icon("visibility", c, 24), QLineEdit::TrailingPosition);
        d->reveal->setObjectName("reveal");
        d->reveal->setCheckable(true);
        connect(d->reveal, &QAction::toggled, this, [this, c](bool shown) {
            d->line->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
            d->reveal->setIcon(style::icon(shown ? "visibility_off" : "visibility", c, 24));
        });
        // A tab stop after the editor, clicked by Space like any button; a
        // click with the mouse leaves the keys in the editor.
        d->reveal_button = action_button(d->reveal);
        if (d->reveal_button) {
            d->reveal_button->setObjectName("reveal_btn");
            d->reveal_button->setFocusPolicy(Qt::TabFocus);
            d->reveal_button->installEventFilter(this);
            QWidget::setTabOrder(d->line, d->reveal_button);
        }
    }
}

bool TextField::revealed() const { return d->line && d->password && d->line->echoMode() == QLineEdit::Normal; }
QWidget* TextField::reveal_control() const { return d->reveal_button; }

void TextField::set_multiline(bool multiline, int min_lines, int max_lines) {
    d->min_lines = std::max(1, min_lines);
    d->max_lines = max_lines;
    if (multiline == (d->multi != nullptr) && (d->line || d->multi)) {
        resizeEvent(nullptr);
        return;
    }
    const QString kept = (d->line || d->multi) ? text() : QString();
    delete d->line;
    delete d->multi;
    d->line = nullptr;
    d->multi = nullptr;
    d->reveal = nullptr;
    d->reveal_button = nullptr;
    QWidget* editor;
    if (multiline) {
        d->multi = new QPlainTextEdit(this);
        d->multi->setPlainText(kept);
        d->multi->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        d->multi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        d->multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        d->multi->setTabChangesFocus(true);
        d->multi->document()->setDocumentMargin(0);
        connect(d->multi, &QPlainTextEdit::textChanged, this, [this] {
            resizeEvent(nullptr);
            update();
            emit text_edited(exact_text(d->multi));
        });
        // The lines change with the width too: the field follows them.
        // (the editor lays its lines out again after each resize and then sets
        // its scroll range anew).
        connect(d->multi->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { resizeEvent(nullptr); });
        editor = d->multi;
    } else {
        d->line = new QLineEdit(this);
        d->line->setMaxLength(std::numeric_limits<int>::max());  // not Qt's default of 32767
        d->line->setText(kept);
        connect(d->line, &QLineEdit::textEdited, this, [this](const QString& t) {
            update();
            emit text_edited(t);
        });
        connect(d->line, &QLineEdit::textChanged, this, [this] { update(); });
        connect(d->line, &QLineEdit::returnPressed, this, &TextField::submitted);
        editor = d->line;
        set_password(d->password, false);
    }
    editor->installEventFilter(this);
    setFocusProxy(editor);
    d->layout->addWidget(editor);
    if (!objectName().isEmpty()) editor->setObjectName(objectName() + "_edit");
    editor->setAccessibleName(d->accessible_name.isEmpty() ? d->label : d->accessible_name);
    set_read_only(d->read_only);
    set_locked(d->locked);
    set_text_size(d->text_size);
    set_alignment(d->alignment);
}

bool TextField::multiline() const { return d->multi != nullptr; }

qreal TextField::line_height() const {
    qreal line_h = 0;  // the lowest line laid out: a plain one
    if (d->multi) {
        QTextDocument* doc = d->multi->document();
        doc->documentLayout();  // lays the text out
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            if (QTextLayout* lines = b.layout())
                for (int i = 0; i < lines->lineCount(); ++i)
                    if (line_h <= 0 || lines->lineAt(i).height() < line_h) line_h = lines->lineAt(i).height();
    }
    return line_h > 0 ? line_h : QFontMetricsF(editor()->font()).lineSpacing();
}

void TextField::set_read_only(bool read_only) {
    d->read_only = read_only;
    if (d->line) d->line->setReadOnly(read_only);
    if (d->multi) d->multi->setReadOnly(read_only);
}
bool TextField::read_only() const { return d->read_only; }

void TextField::set_locked(bool locked) {
    d->locked = locked;
    if (locked) set_read_only(true);
    const Qt::FocusPolicy policy = locked ? Qt::NoFocus : Qt::StrongFocus;
    setFocusPolicy(policy);
    editor()->setFocusPolicy(policy);
    editor()->setStyleSheet(
        QString::fromLatin1(kEditorSheet).arg(style::css(style::color(locked ? "ON_SURFACE_VARIANT" : "ON_SURFACE"))));
    update();
}
bool TextField::locked() const { return d->locked; }

void TextField::set_text_size(int pixel_size) {
    d->text_size = pixel_size;
    QFont f = font();
    f.setPixelSize(pixel_size);
    editor()->setFont(f);
    resizeEvent(nullptr);
}

void TextField::set_label_size(int pixel_size) {
    d->label_size = pixel_size;
    resizeEvent(nullptr);
    update();
}

void TextField::set_height(int height) {
    d->fixed_height = height;
    resizeEvent(nullptr);
}

void TextField::set_width(int width) { setFixedWidth(width); }
void TextField::set_bgcolor(const QColor& color) { d->bg = color; update(); }
void TextField::set_border_color(const QColor& color) { d->border = color; update(); }
void TextField::set_border_radius(int radius) { d->radius = radius; update(); }
void TextField::set_dense(bool dense) { d->dense = dense; resizeEvent(nullptr); }

void TextField::set_alignment(Qt::Alignment alignment) {
    d->alignment = alignment;
    if (d->line) d->line->setAlignment(alignment | Qt::AlignVCenter);
}

QLineEdit* TextField::line_edit() const { return d->line; }
QPlainTextEdit* TextField::text_edit() const { return d->multi; }
QWidget* TextField::editor() const { return d->line ? static_cast<QWidget*>(d->line) : d->multi; }

void TextField::setObjectName(const QString& name) {
    QWidget::setObjectName(name);
    editor()->setObjectName(name + "_edit");
}

bool TextField::event(QEvent* event) {
    if (event->type() == QEvent::FontChange) resizeEvent(nullptr);
    return QWidget::event(event);
}

bool TextField::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == editor() || (watched && watched == d->reveal_button)) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void TextField::resizeEvent(QResizeEvent* event) {
    const int label_px = d->label_size > 0 ? d->label_size : d->text_size;
    const int pad_h = d->dense ? 8 : 12;
    // Room on top for the label that sits on the border.
    const int top = d->label.isEmpty() ? 0 : label_px / 2;
    const QFontMetrics fm(editor()->font());
    if (d->multi) {
        // The height of the lines as laid out (a line with an emoji or a CJK
        // character is taller than the font's line spacing): the field shows
        // whole lines, at least min_lines and at most max_lines of them.
        QTextDocument* doc = d->multi->document();
        QAbstractTextDocumentLayout* layout = doc->documentLayout();
        int text_h = 0;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) text_h += qCeil(layout->blockBoundingRect(b).height());
        const qreal line_h = line_height();
        const int min_h = qCeil(d->min_lines * line_h);
        const int max_h = qCeil(d->max_lines * line_h);
        int shown_h = std::max(text_h, min_h);
        const bool capped = d->max_lines > 0 && text_h > max_h;
        if (capped) shown_h = max_h;
        const Qt::ScrollBarPolicy bar = capped ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        if (d->multi->verticalScrollBarPolicy() != bar) {
            d->multi->setVerticalScrollBarPolicy(bar);
            // The editor wraps its lines anew only when it is resized, not when
            // a scroll bar narrows its view: wrap them to the new width.
            QTimer::singleShot(0, d->multi, [edit = d->multi] {
                edit->setLineWrapMode(QPlainTextEdit::NoWrap);
                edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
                if (edit->hasFocus()) edit->ensureCursorVisible();
            });
        }
        const int pad_v = d->dense ? 8 : 14;
        d->layout->setContentsMargins(pad_h, top + pad_v, pad_h, pad_v);
        // Capped: its whole lines and the one pixel that the editor wants
        // beyond them before it counts the last line as shown.
        setFixedHeight(top + 2 * pad_v + shown_h + (capped ? 1 : 4));
        // Every line fits: none stays scrolled away above the first (the
        // editor scrolls to a new line before the field has grown for it).
        if (!capped) {
            QScrollBar* bar = d->multi->verticalScrollBar();
            if (bar->value() != 0) QTimer::singleShot(0, d->multi, [bar] { bar->setValue(0); });
        }
    } else {
        d->layout->setContentsMargins(pad_h, top, pad_h / 2, 0);
        const int natural = top + (d->dense ? 40 : 48);
        setFixedHeight(d->fixed_height > 0 ? std::max(d->fixed_height, fm.height() + 4) : natural);
    }
    if (event) QWidget::resizeEvent(event);
}

void TextField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int label_px = d->label_size > 0 ? d->label_size : d->text_size;
    const bool focused = editor()->hasFocus();
    const bool floating = !d->label.isEmpty() && (focused || !text().isEmpty());
    const int top = d->label.isEmpty() ? 0 : label_px / 2;
    const QRectF box = QRectF(rect()).adjusted(1, top + 1, -1, -1);

    QFont small = font();
    small.setPixelSize(std::max(9, label_px * 3 / 4));
    const QFontMetrics sfm(small);
    const int pad_h = d->dense ? 8 : 12;

    QPainterPath outline;
    outline.addRoundedRect(box, d->radius, d->radius);
    if (d->bg.alpha() > 0) p.fillPath(outline, d->bg);
    QColor border = d->border;
    if (d->locked) {  // Material's look of a field that takes no input
        QColor fill = style::color("ON_SURFACE");
        fill.setAlpha(14);
        p.fillPath(outline, fill);
        border = style::color("OUTLINE_VARIANT");
    }
    p.save();
    if (floating) {  // the border opens where the label sits
        const QRectF gap(pad_h - 4, 0, sfm.horizontalAdvance(d->label) + 8, top + 3);
        QPainterPath clip;
        clip.addRect(QRectF(rect()));
        QPainterPath hole;
        hole.addRect(gap);
        p.setClipPath(clip.subtracted(hole));
    }
    // A read-only field that has the keyboard shows it too (its text can be selected and copied).
    p.setPen(QPen(focused ? d->focus : border, focused ? 2 : 1));
    p.drawPath(outline);
    p.restore();

    // The reveal control shows that it has the keyboard with a ring around its icon.
    if (d->reveal_button && d->reveal_button->hasFocus()) {
        const QRect b(d->reveal_button->mapTo(this, QPoint(0, 0)), d->reveal_button->size());
        const qreal r = std::min(b.width(), b.height()) / 2.0;
        p.save();
        p.setPen(QPen(d->focus, 2));
        p.setBrush(style::with_opacity(0.12, d->focus));
        p.drawEllipse(QRectF(b).center(), r, r);
        p.restore();
    }

    if (d->label.isEmpty()) return;
    p.setPen(focused && !d->read_only ? d->focus : style::color("ON_SURFACE_VARIANT"));
    if (floating) {
        p.setFont(small);
        p.drawText(QPointF(pad_h, top + sfm.ascent() / 2.0 - 1), d->label);
    } else {
        QFont big = font();
        big.setPixelSize(label_px);
        p.setFont(big);
        const QFontMetrics bfm(big);
        const qreal y = d->multi ? box.top() + 14 + bfm.ascent() : box.center().y() + (bfm.ascent() - bfm.descent()) / 2.0;
        p.drawText(QPointF(pad_h, y), d->label);
    }
}

// ---------------------------------------------------------------- check box

namespace {
// A check box whose label wraps at word boundaries where the width is too
// small for its lines; the box stays at the left, centred on the label.
class WrapCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

    QSize sizeHint() const override { return size_for(text_size(QWIDGETSIZE_MAX)); }
    QSize minimumSizeHint() const override {
        if (text().isEmpty()) return QCheckBox::minimumSizeHint();
        // Narrow down to the longest word.
        const QFontMetrics fm(font());
        int word = 0;
        for (const QString& w : text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            word = std::max(word, fm.horizontalAdvance(w));
        return size_for(text_size(word + 1));
    }
    bool hasHeightForWidth() const override { return !text().isEmpty(); }
    int heightForWidth(int width) const override { return size_for(text_size(width - lead())).height(); }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
        QStyleOptionButton box = opt;
        box.rect = QRect(indicator.left(), (height() - indicator.height()) / 2, indicator.width(), indicator.height());
        p.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);
        if (text().isEmpty()) return;
        const QRect text_rect(lead(), 0, std::max(0, width() - lead()), height());
        style()->drawItemText(&p, text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, opt.palette,
                              isEnabled(), text(), QPalette::WindowText);
    }

private:
    int indicator_width() const { return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this); }
    int indicator_height() const { return style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this); }
    int lead() const {
        return indicator_width() + (text().isEmpty() ? 0 : style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this));
    }
    QSize text_size(int width) const {
        if (text().isEmpty()) return {};
        return QFontMetrics(font()).boundingRect(QRect(0, 0, std::max(1, width), QWIDGETSIZE_MAX),
                                                 Qt::AlignLeft | Qt::TextWordWrap, text()).size();
    }
    QSize size_for(const QSize& text) const {
        return {lead() + text.width(), std::max(indicator_height(), text.height())};
    }
};
}  // namespace

QCheckBox* check_box(const QString& label, bool value, QWidget* parent) {
    auto* box = new WrapCheckBox(label, parent);
    // Its height follows its width, as a wrapping label's does.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    box->setSizePolicy(policy);
    box->setChecked(value);
    return box;
}

// ---------------------------------------------------------------- Dropdown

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

// ---------------------------------------------------------------- WrapLabel

namespace {

QTextOption wrap_option() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

}  // namespace

WrapLabel::WrapLabel(const QString& text, QWidget* parent) : QLabel(parent), view_(new QTextEdit(this)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    view_->setReadOnly(true);
    view_->setUndoRedoEnabled(false);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setLineWrapMode(QTextEdit::WidgetWidth);
    view_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view_->document()->setDocumentMargin(0);
    view_->setAutoFillBackground(false);
    view_->viewport()->setAutoFillBackground(false);
    view_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; }"));
    set_selectable(false);
    set_text(text);
}

void WrapLabel::set_text(const QString& text) {
    QLabel::setText(text);
    sync();
}

void WrapLabel::sync() const {
    if (view_->toPlainText() == text()) return;
    view_->setPlainText(text());
    const_cast<WrapLabel*>(this)->updateGeometry();
}

void WrapLabel::set_selectable(bool selectable) {
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    setFocusPolicy(Qt::NoFocus);  // the view takes the focus and the selection
    view_->setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                              : Qt::NoTextInteraction);
    view_->setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    view_->setContextMenuPolicy(selectable ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    view_->viewport()->setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void WrapLabel::setObjectName(const QString& name) {
    QLabel::setObjectName(name);
    view_->setObjectName(name + "_view");
}

int WrapLabel::line_count() const {
    sync();
    QTextDocument* doc = view_->document();
    doc->documentLayout()->documentSize();  // lays the text out
    int lines = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) lines += b.layout() ? b.layout()->lineCount() : 0;
    return lines;
}

int WrapLabel::heightForWidth(int width) const {
    sync();
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(font());
    doc.setDefaultTextOption(wrap_option());
    doc.setPlainText(text());
    // A layout may ask for a width the label cannot take.
    doc.setTextWidth(std::clamp(width, std::max(1, minimumWidth()), std::max(1, maximumWidth())));
    return qCeil(doc.size().height());
}

QSize WrapLabel::sizeHint() const {
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(font());
    doc.setPlainText(text());
    int ideal = std::min(qCeil(doc.idealWidth()), 60 * fontMetrics().averageCharWidth());
    ideal = std::clamp(ideal, std::max(1, minimumWidth()), std::max(1, maximumWidth()));
    return {ideal, heightForWidth(ideal)};
}

QSize WrapLabel::minimumSizeHint() const {
    const QFontMetrics fm(font());
    return {fm.averageCharWidth() * 2, fm.lineSpacing()};
}

bool WrapLabel::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
        view_->setFont(font());  // set, not inherited: the view has a style sheet of its own
        updateGeometry();
        break;
    case QEvent::PaletteChange:
    case QEvent::Polish: {
        view_->setFont(font());
        QPalette p = view_->palette();
        p.setColor(QPalette::Text, palette().color(QPalette::WindowText));
        view_->setPalette(p);
        break;
    }
    default:
        break;
    }
    return QLabel::event(event);
}

void WrapLabel::paintEvent(QPaintEvent*) { sync(); }  // the view draws the text

void WrapLabel::resizeEvent(QResizeEvent* event) {
    view_->setGeometry(rect());
    QLabel::resizeEvent(event);
}

// ---------------------------------------------------------------- ScrollColumn

namespace {
// The column inside the scroll area: as high as its controls at the width it
// is given, never higher because a control could be squeezed narrower.
class ColumnBody : public QWidget {
public:
    QSize minimumSizeHint() const override { return {0, 0}; }
};
constexpr int kScrollBarGap = 8;
class GapScrollArea : public QScrollArea {
public:
    using QScrollArea::setViewportMargins;
    using QScrollArea::viewportMargins;

protected:
    // The column scrolls the control that takes the keys into view itself:
    // Qt's own scrolling here would bring only a text field's caret into view.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};
}  // namespace

ScrollColumn::ScrollColumn(int width, QWidget* parent) : QWidget(parent), width_(width) {
    // No layout of its own: a layout would answer for its height instead of heightForWidth().
    auto* area = new GapScrollArea;
    area->setParent(this);
    scroll_ = area;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);  // the keys go to the controls
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    body_ = new ColumnBody;
    column_ = new QVBoxLayout(body_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(10);
    scroll_->setWidget(body_);
    // A column that grows or shrinks asks the dialog for its new height.
    body_->installEventFilter(this);
    // Whatever gives a control of the column the keys from the keyboard (Tab,
    // Shift+Tab, a wrap from one end to the other), it is scrolled whole into view.
    focus_watch_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { show_whole(now); });
    // Set once the column's layout has finished: narrowing the viewport from
    // inside it would leave the controls at the width they had before.
    connect(
        scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
        [area](int, int max) {
            const int gap = max > 0 ? kScrollBarGap : 0;
            QMargins m = area->viewportMargins();
            if (m.right() != gap) {
                m.setRight(gap);
                area->setViewportMargins(m);
            }
        },
        Qt::QueuedConnection);
}

// Its controls give up the focus while they are destroyed, after the column has stopped being one.
ScrollColumn::~ScrollColumn() { disconnect(focus_watch_); }

void ScrollColumn::set_padding(const QMargins& padding) {
    padding_ = padding;
    resizeEvent(nullptr);
    updateGeometry();
}

void ScrollColumn::set_narrow_padding(const QMargins& narrow) {
    narrow_padding_ = narrow;
    resizeEvent(nullptr);
    updateGeometry();
}

QMargins ScrollColumn::padding_for(int width) const {
    return narrow_padding_ && width < wanted_width() ? *narrow_padding_ : padding_;
}

void ScrollColumn::resizeEvent(QResizeEvent* event) {
    if (event) QWidget::resizeEvent(event);
    QMargins m = padding_for(width());
    // Lower than its column: the padding above and below goes to the column.
    if (height() < heightForWidth(width())) {
        m.setTop(0);
        m.setBottom(0);
    }
    scroll_->setGeometry(rect().marginsRemoved(m));
}

int ScrollColumn::body_height(int width) const {
    QLayout* l = body_->layout();
    return l->hasHeightForWidth() ? l->totalHeightForWidth(std::max(0, width)) : l->totalSizeHint().height();
}

int ScrollColumn::heightForWidth(int width) const {
    const QMargins m = padding_for(width);
    return body_height(width - m.left() - m.right()) + m.top() + m.bottom();
}

int ScrollColumn::wanted_width() const {
    if (width_ > 0) return width_;
    const QMargins m = padding_;
    return body_->layout()->totalSizeHint().width() + m.left() + m.right();
}

QSize ScrollColumn::sizeHint() const {
    const int w = wanted_width();
    return {w, heightForWidth(w)};
}

QSize ScrollColumn::minimumSizeHint() const {
    const QMargins m = padding_for(0);
    return {m.left() + m.right(), m.top() + m.bottom()};
}

void ScrollColumn::show_whole(QWidget* focused) {
    if (!focused || !body_->isAncestorOf(focused)) return;
    // A control clicked is where the pointer is: it stays under it while a drag goes on.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) return;
    // A text field's frame and focus ring belong to the field around its editor.
    QWidget* control = focused;
    for (QWidget* p = focused->parentWidget(); p && p != body_; p = p->parentWidget())
        if (qobject_cast<TextField*>(p)) control = p;
    const QRect r(control->mapTo(body_, QPoint(0, 0)), control->size());
    const int shown = scroll_->viewport()->height();
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int top = bar->value();
    // Where the control fits, a little room beside it, so that it does not touch the edge.
    const int room = std::clamp((shown - r.height()) / 2, 0, 8);
    if (r.top() - room < top || r.height() > shown)
        bar->setValue(r.top() - room);
    else if (r.bottom() + room >= top + shown)
        bar->setValue(r.bottom() + room + 1 - shown);
}

bool ScrollColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == body_ && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QWidget::eventFilter(watched, event);
}
