// One of the form controls that every screen shares: made here once; views and
// dialogs set its properties and never restyle it on their own.
#pragma once

#include <QCheckBox>
#include <QString>

class QWidget;

// A Material check box with its label beside it; a label may hold line breaks,
// and wraps at word boundaries where it is narrower than its lines.
QCheckBox* check_box(const QString& label = {}, bool value = false, QWidget* parent = nullptr);
