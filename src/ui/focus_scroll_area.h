#pragma once

#include <QMetaObject>
#include <QScrollArea>

// A dialog's scroll area that scrolls a control of its widget whole into view
// when the control takes the keys from the keyboard (Tab, Shift+Tab, a wrap
// from one end of the dialog to the other), its frame and focus ring
// included; Qt's own scrolling would bring only a text field's caret into
// view. A control taken by a click stays where it is, under the pointer. A
// control taller than the view cannot be seen whole: a text field keeps its
// caret in view, another control shows its top.
class FocusScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FocusScrollArea(QWidget* parent = nullptr);
    ~FocusScrollArea() override;

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void show_whole(QWidget* focused);

    QMetaObject::Connection focus_watch_;
};
