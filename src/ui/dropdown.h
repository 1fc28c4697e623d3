// One of the form controls that every screen shares: made here once; views and
// dialogs set its properties and never restyle it on their own.
#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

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
