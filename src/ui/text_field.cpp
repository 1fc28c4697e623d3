#include "text_field.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QtMath>

#include <algorithm>
#include <limits>

#include "style.h"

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
    // The multi-line editor is laying its lines out anew for a scroll bar
    // that came or went (rewrapping), or is about to (rewrap_queued).
    bool rewrapping = false;
    bool rewrap_queued = false;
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
    d->rewrap_queued = false;  // went with the old editor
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
        connect(d->multi->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
            if (!d->rewrapping) resizeEvent(nullptr);
        });
        // The lines wrap at the editor's width: they never scroll sideways.
        // (The editor counts room for the caret beyond a line's text as width
        // of the text, so a line that nearly fills the width lets the hidden
        // bar move when the caret is kept in view, and every line's first
        // letter is cut off.)
        QScrollBar* sideways = d->multi->horizontalScrollBar();
        connect(sideways, &QScrollBar::valueChanged, this, [sideways](int value) {
            if (value != 0) sideways->setValue(0);
        });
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
            // a scroll bar narrows its view: wrap them to the new width. On the
            // way the lines stand unwrapped for a moment; that passing layout
            // is not measured (it would take the bar away again and queue the
            // next re-wrap, without end), only the wrapped one it ends with.
            if (!d->rewrap_queued) {
                d->rewrap_queued = true;
                QTimer::singleShot(0, d->multi, [this, edit = d->multi] {
                    d->rewrap_queued = false;
                    d->rewrapping = true;
                    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
                    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
                    d->rewrapping = false;
                    resizeEvent(nullptr);
                    if (edit->hasFocus()) edit->ensureCursorVisible();
                });
            }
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
