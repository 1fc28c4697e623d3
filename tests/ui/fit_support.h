// Geometry checks for screens on windows of different sizes: a control is
// drawn whole, can be scrolled into sight and takes the click aimed at it.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QScrollArea>
#include <QWidget>

#include <string>

namespace ui_test {

// The whole of `w` is drawn: no ancestor up to `top` cuts any of it off.
inline ::testing::AssertionResult shown_whole(QWidget* w, QWidget* top) {
    if (!w) return ::testing::AssertionFailure() << "missing";
    if (!w->isVisible()) return ::testing::AssertionFailure() << w->objectName().toStdString() << " hidden";
    QRect r(QPoint(), w->size());
    for (QWidget* p = w; p != top; p = p->parentWidget()) {
        r.translate(p->pos());
        if (!p->parentWidget()->rect().contains(r))
            return ::testing::AssertionFailure()
                   << w->objectName().toStdString() << " " << r.width() << "x" << r.height() << " cut off by "
                   << p->parentWidget()->metaObject()->className() << " "
                   << p->parentWidget()->objectName().toStdString() << " " << p->parentWidget()->width() << "x"
                   << p->parentWidget()->height();
    }
    return ::testing::AssertionSuccess();
}

// Lets the layouts finish: a scroll bar that comes or goes narrows or widens
// the column, which then lays its controls out again.
inline void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Scrolls every scroll area around `w` (innermost first) to bring it into sight.
inline void scroll_to(QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w, 0, 0);
    settle();
}

// A click aimed at the middle of `w` reaches it: nothing else lies on top.
inline ::testing::AssertionResult takes_the_click(QWidget* w, QWidget* top) {
    if (!w) return ::testing::AssertionFailure() << "missing";
    const QPoint at = w->mapTo(top, w->rect().center());
    QWidget* hit = top->childAt(at);
    if (hit == w || w->isAncestorOf(hit)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << w->objectName().toStdString() << " is covered by "
                                         << (hit ? hit->metaObject()->className() : "nothing") << " "
                                         << (hit ? hit->objectName().toStdString() : std::string());
}

// Scrolled into sight, shown whole and taking its click.
inline ::testing::AssertionResult reachable(QWidget* w, QWidget* top) {
    scroll_to(w);
    if (auto r = shown_whole(w, top); !r) return r;
    return takes_the_click(w, top);
}

}  // namespace ui_test
