// The form controls that every screen shares: the labelled Material text field,
// the check box and the drop-down. Each is made here once; views and dialogs
// set their properties and never restyle them on their own.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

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

// A Material check box with its label beside it; a label may hold line breaks,
// and wraps at word boundaries where it is narrower than its lines.
QCheckBox* check_box(const QString& label = {}, bool value = false, QWidget* parent = nullptr);

// A Material drop-down (outlined, a label inside it when given). Each option is
// a key with the text shown for it; the key is the item's data (Qt::UserRole)
// and value()/set_value() work by key. The list pops up at once and typing
// while it is open jumps to the matching texts. Only a choice made in the open
// list changes the value: the wheel and the keys do not step through the
// options of a closed drop-down (a step would count as a choice); the
// arrow keys, Enter and Space open the list instead. Its label is its
// accessible name unless another one was set.
class Dropdown : public QComboBox {
    Q_OBJECT
public:
    using Option = std::pair<QString, QString>;  // key, shown text
    explicit Dropdown(const QString& label = {}, QWidget* parent = nullptr);
    ~Dropdown() override;

    void set_options(const std::vector<Option>& options);
    void set_options(const QStringList& keys);  // each key is its own text
    QString value() const;                      // key of the current option, or empty
    void set_value(const QString& key);         // emits no value_changed
    QString label() const { return label_; }
    void set_label(const QString& label);
    void set_text_size(int pixel_size);   // default 16
    void set_label_size(int pixel_size);
    void set_width(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The open list is a Material menu: rows of menu_row_height() (40 on the
    // desktop, 48 on a phone page), rounded corners, a shadow beneath
    // (a window of its own, "dropdown_shadow"), the chosen row tinted and ticked.
    // It grows wider than the field to show its longest option whole, up to
    // the window less the shadow's room (a row still too long wraps onto a
    // second line), and stays inside the window.
    int menu_row_height() const;
    void showPopup() override;
    void hidePopup() override;

signals:
    void value_changed(const QString& key);  // the user chose an option

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int label_room() const;  // room above the outline for the floating label
    void fit_menu(QWidget* container);  // the open list's size and place in the window

    QString label_;
    int label_size_ = 12;
    int row_height_ = 40;
    QWidget* shadow_ = nullptr;  // a window of its own, under the open list
};

// A plain text that a person must be able to read whole: it wraps at word
// boundaries and, where a word is longer than the line, inside the word; its
// height follows its width. Optionally selectable (mouse and keyboard, with
// copy). text() is the text as given; it is never read as markup. Set it with
// set_text(); QLabel::setText() is picked up at the next layout or paint.
// The text is drawn by a child read-only text view named objectName + "_view".
class WrapLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrapLabel(const QString& text = {}, QWidget* parent = nullptr);

    void set_text(const QString& text);
    void set_selectable(bool selectable);
    // The text view that draws the text and takes the selection.
    QTextEdit* view() const { return view_; }
    // How many lines the text takes at the current width.
    int line_count() const;
    // Keeps the view's objectName in step with the label's.
    void setObjectName(const QString& name);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync() const;  // takes over a text set through QLabel::setText

    QTextEdit* view_;
};

class QScrollArea;
class QVBoxLayout;

// A dialog's content that asks for `width` (0: the width that its column
// asks for) and the height of its column at that width, and scrolls the column vertically where the dialog is given
// less. Where a window is narrower, it takes the width it is given and its
// controls follow that width. A visible scroll bar keeps a gap to the
// controls beside it. Controls go into column(), with body() as their parent.
// A control of the column that takes the keyboard focus is scrolled whole
// into view, its frame and focus ring included.
class ScrollColumn : public QWidget {
    Q_OBJECT
public:
    explicit ScrollColumn(int width, QWidget* parent = nullptr);
    ~ScrollColumn() override;

    QVBoxLayout* column() const { return column_; }
    QWidget* body() const { return body_; }
    QScrollArea* scroll_area() const { return scroll_; }
    // Room around the scrolling column (default none); `narrow` replaces it
    // where the content is given less than its width. Where it is given less
    // height than it asks for, the room above and below goes to the column.
    void set_padding(const QMargins& padding);
    void set_narrow_padding(const QMargins& narrow);
    QMargins padding() const { return padding_for(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int body_height(int width) const;
    QMargins padding_for(int width) const;
    void show_whole(QWidget* focused);
    int wanted_width() const;

    QMargins padding_;
    std::optional<QMargins> narrow_padding_;
    int width_;
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QMetaObject::Connection focus_watch_;
};
