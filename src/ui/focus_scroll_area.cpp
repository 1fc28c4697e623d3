#include "focus_scroll_area.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>

#include "text_field.h"

FocusScrollArea::FocusScrollArea(QWidget* parent) : QScrollArea(parent) {
    focus_watch_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { show_whole(now); });
}

// Its controls give up the focus while they are destroyed, after the area has stopped being one.
FocusScrollArea::~FocusScrollArea() { disconnect(focus_watch_); }

// The focus moves on as in any widget; the area's focus watch does the scrolling.
bool FocusScrollArea::focusNextPrevChild(bool next) { return QWidget::focusNextPrevChild(next); }

void FocusScrollArea::show_whole(QWidget* focused) {
    QWidget* body = widget();
    if (!focused || !body || !body->isAncestorOf(focused)) return;
    // A control clicked is where the pointer is: it stays under it while a drag goes on.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) return;
    // A text field's frame and focus ring belong to the field around its editor.
    QWidget* control = focused;
    for (QWidget* p = focused->parentWidget(); p && p != body; p = p->parentWidget())
        if (qobject_cast<TextField*>(p)) control = p;
    const QRect r(control->mapTo(body, QPoint(0, 0)), control->size());
    const int shown = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    if (r.height() > shown) {
        if (control != focused)
            ensureWidgetVisible(focused);  // Qt's own scrolling: the caret
        else
            bar->setValue(r.top());
        return;
    }
    // A little room beside it, so that it does not touch the edge.
    const int top = bar->value();
    const int room = std::clamp((shown - r.height()) / 2, 0, 8);
    if (r.top() - room < top)
        bar->setValue(r.top() - room);
    else if (r.bottom() + room >= top + shown)
        bar->setValue(r.bottom() + room + 1 - shown);
}
