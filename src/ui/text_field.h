// One of the form controls that every screen shares: made here once; views and
// dialogs set its properties and never restyle it on their own.
#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

// An outlined Material text field. Its label stands inside the field while the
// field is empty and unfocused, and small on the upper border otherwise; a
// field without a label shows none. Single-line by default; multi-line fields
// start at min_lines and grow with their text (max_lines 0: without limit).
// A password field masks its text and, when asked, offers a trailing control
// that shows it.
//
// The editor takes text of any length: nothing typed, pasted or set is cut.
// Its accessible name is the label, or the name given with setAccessibleName
// (for a field whose label stands beside it). The reveal control is a tab stop
// of its own and toggles with Space.
//
// Tests find the editor by objectName: the field's own name + "_edit"
// (e.g. "password" → "password_edit"); the reveal action is "reveal".
class TextField : public QWidget {
    Q_OBJECT
public:
    explicit TextField(const QString& label = {}, QWidget* parent = nullptr);
    ~TextField() override;

    QString text() const;
    void set_text(const QString& text);  // emits no text_edited

    QString label() const;
    void set_label(const QString& label);

    void set_password(bool password, bool can_reveal = false);
    bool revealed() const;  // a password field currently showing its text
    QWidget* reveal_control() const;  // the button of the reveal action, or null
    void set_multiline(bool multiline, int min_lines = 1, int max_lines = 0);
    bool multiline() const;
    // The height of one plain line as the multi-line editor lays it out (a
    // line with an emoji is taller); the font's line spacing when single-line.
    qreal line_height() const;
    void set_read_only(bool read_only);
    bool read_only() const;
    // A value shown for reference that cannot be changed here: read-only,
    // filled and with quieter text and border, and left out of the focus
    // (neither Tab nor a click takes the keys into it).
    void set_locked(bool locked);
    bool locked() const;

    void set_text_size(int pixel_size);   // default 16
    void set_label_size(int pixel_size);  // default: the text size
    void set_height(int height);          // fixed outer height of a single-line field
    void set_width(int width);            // fixed outer width
    void set_bgcolor(const QColor& color);
    void set_border_color(const QColor& color);
    void set_border_radius(int radius);   // default 4
    void set_dense(bool dense);           // tighter padding
    void set_alignment(Qt::Alignment alignment);

    // The widget that takes the keys: a QLineEdit, or a QPlainTextEdit when
    // multi-line. Exactly one of the two is not null.
    QLineEdit* line_edit() const;
    QPlainTextEdit* text_edit() const;
    QWidget* editor() const;

    // Keeps the editor's objectName in step with the field's.
    void setObjectName(const QString& name);
    // The name that assistive technology reads for the editor, instead of the
    // label (empty: the label again).
    void setAccessibleName(const QString& name);

signals:
    void text_edited(const QString& text);  // the user changed the text
    void submitted();                       // Enter in a single-line field

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Impl;
    Impl* d;
};
