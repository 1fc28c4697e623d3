#pragma once

#include <QMargins>
#include <QWidget>

#include <optional>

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
    int wanted_width() const;

    QMargins padding_;
    std::optional<QMargins> narrow_padding_;
    int width_;
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* column_ = nullptr;
};
