#include "scroll_column.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "focus_scroll_area.h"

namespace {
// The column inside the scroll area: as high as its controls at the width it
// is given, never higher because a control could be squeezed narrower.
class ColumnBody : public QWidget {
public:
    QSize minimumSizeHint() const override { return {0, 0}; }
};
constexpr int kScrollBarGap = 8;
// It scrolls a control of the column that takes the keyboard focus whole into view.
class GapScrollArea : public FocusScrollArea {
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
