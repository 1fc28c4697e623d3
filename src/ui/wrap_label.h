#pragma once

#include <QLabel>
#include <QString>

class QTextEdit;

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
