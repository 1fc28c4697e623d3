#include "controls.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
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
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>

#include "style.h"

// ---------------------------------------------------------------- TextField

struct TextField::Impl {
    QString label;
    QLineEdit* line = nullptr;
    QPlainTextEdit* multi = nullptr;
    QHBoxLayout* layout = nullptr;
    QAction* reveal = nullptr;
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
    resizeEvent(nullptr);
    update();
}

void TextField::set_password(bool password, bool can_reveal) {
    d->password = password;
    if (!d->line) return;
    d->line->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    if (d->reveal) {
        d->line->removeAction(d->reveal);
        delete d->reveal;
        d->reveal = nullptr;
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
    }
}

bool TextField::revealed() const { return d->line && d->password && d->line->echoMode() == QLineEdit::Normal; }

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
    set_read_only(d->read_only);
    set_locked(d->locked);
    set_text_size(d->text_size);
    set_alignment(d->alignment);
}

bool TextField::multiline() const { return d->multi != nullptr; }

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
    if (watched == editor() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
    return QWidget::eventFilter(watched, event);
}

void TextField::resizeEvent(QResizeEvent* event) {
    const int label_px = d->label_size > 0 ? d->label_size : d->text_size;
    const int pad_h = d->dense ? 8 : 12;
    // Room on top for the label that sits on the border.
    const int top = d->label.isEmpty() ? 0 : label_px / 2;
    const QFontMetrics fm(editor()->font());
    if (d->multi) {
        const int lines_now = std::max(1, int(d->multi->document()->size().height()));
        int lines = std::max(d->min_lines, lines_now);
        if (d->max_lines > 0) lines = std::min(lines, d->max_lines);
        d->multi->setVerticalScrollBarPolicy(d->max_lines > 0 && lines_now > d->max_lines ? Qt::ScrollBarAsNeeded
                                                                                         : Qt::ScrollBarAlwaysOff);
        const int pad_v = d->dense ? 8 : 14;
        d->layout->setContentsMargins(pad_h, top + pad_v, pad_h, pad_v);
        setFixedHeight(top + 2 * pad_v + lines * fm.lineSpacing() + 4);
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

Dropdown::Dropdown(const QString& label, QWidget* parent) : QComboBox(parent), label_(label) {
    setEditable(false);
    set_text_size(16);  // as the text field's
    setMaxVisibleItems(12);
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

bool ScrollColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == body_ && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QWidget::eventFilter(watched, event);
}
