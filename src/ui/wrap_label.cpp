/*
 * WrapLabel keeps QLabel's text as the one source of truth but draws it through a child read-only
 * QTextEdit that covers the whole label. sync() copies the label's text into the view whenever the
 * two differ, and it runs from set_text, line_count, heightForWidth and paintEvent, so a plain
 * QLabel::setText shows up at the next layout or paint. Size queries lay the text out in a
 * separate QTextDocument with the label's font, so measuring never touches the view. event()
 * passes font and text colour on to the view, whose own style sheet keeps it from inheriting them.
 */
#include "wrap_label.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>

#include <algorithm>

namespace {

// Wraps at word boundaries, and inside a word only where the word is longer than the line;
// heightForWidth measures with this option so that its height matches the view's wrap mode.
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
    // Zero margin here and in the measuring documents, so the view's text and the measured height
    // line up exactly.
    view_->document()->setDocumentMargin(0);
    view_->setAutoFillBackground(false);
    view_->viewport()->setAutoFillBackground(false);
    view_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; }"));
    // Set before the first text, so a new label starts with no selection, no focus and no context
    // menu.
    set_selectable(false);
    set_text(text);
}

void WrapLabel::set_text(const QString& text) {
    QLabel::setText(text);
    sync();
}

// Const so that the const size queries can call it. The early return skips resetting the view's
// text when nothing changed. updateGeometry runs because new text changes both sizeHint and
// heightForWidth.
void WrapLabel::sync() const {
    if (view_->toPlainText() == text()) return;
    view_->setPlainText(text());
    const_cast<WrapLabel*>(this)->updateGeometry();
}

void WrapLabel::set_selectable(bool selectable) {
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    // Reset after the label's flags are set, so only the view ever enters the focus chain.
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

// The count follows the view's own width, which resizeEvent keeps equal to the label's, and sums
// the lines of every block (one block per paragraph); a block without a layout counts as 0.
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
    // Rounds a fractional height up so that the last line is not clipped.
    return qCeil(doc.size().height());
}

QSize WrapLabel::sizeHint() const {
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(font());
    doc.setPlainText(text());
    // The unwrapped width, capped at 60 average characters: with 8 px characters the cap is 480,
    // so a 1000 px line asks for 480 px and the height of its wrapped lines.
    int ideal = std::min(qCeil(doc.idealWidth()), 60 * fontMetrics().averageCharWidth());
    ideal = std::clamp(ideal, std::max(1, minimumWidth()), std::max(1, maximumWidth()));
    return {ideal, heightForWidth(ideal)};
}

QSize WrapLabel::minimumSizeHint() const {
    const QFontMetrics fm(font());
    // Two characters wide and one line tall is enough, because the text may also break inside
    // words.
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
        // Makes the view's text take the label's text colour.
        p.setColor(QPalette::Text, palette().color(QPalette::WindowText));
        view_->setPalette(p);
        break;
    }
    default:
        break;
    }
    // Every event still reaches QLabel.
    return QLabel::event(event);
}

// QLabel's own paint is not called, so the label itself draws nothing.
void WrapLabel::paintEvent(QPaintEvent*) { sync(); }  // the view draws the text

void WrapLabel::resizeEvent(QResizeEvent* event) {
    // Keeps the view over the whole label; the new width is also the view's wrap width.
    view_->setGeometry(rect());
    QLabel::resizeEvent(event);
}
