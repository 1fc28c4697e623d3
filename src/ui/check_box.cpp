/*
 * Makes check boxes whose label wraps to the width a layout gives them. Every size is the
 * indicator width plus label spacing (lead), plus the label's word-wrapped bounding box at the
 * text width that remains. Height is the taller of indicator and text. The height-for-width policy
 * set in check_box makes layouts ask heightForWidth, and paintEvent draws with the same lead.
 */
#include "check_box.h"

#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace {
// A check box whose label wraps at word boundaries where the width is too
// small for its lines; the box stays at the left, centred on the label.
class WrapCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

    // An unlimited width, so the label breaks only at its own line breaks.
    QSize sizeHint() const override { return size_for(text_size(QWIDGETSIZE_MAX)); }
    QSize minimumSizeHint() const override {
        if (text().isEmpty()) return QCheckBox::minimumSizeHint();
        // Narrow down to the longest word.
        const QFontMetrics fm(font());
        int word = 0;
        for (const QString& w : text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            word = std::max(word, fm.horizontalAdvance(w));
        // The widest word plus one pixel: the narrowest text width at which no word needs
        // breaking.
        return size_for(text_size(word + 1));
    }
    // Without a label there is nothing to wrap, and the plain indicator size holds.
    bool hasHeightForWidth() const override { return !text().isEmpty(); }
    // For example, a width of 200 with a lead of 24 leaves 176 pixels for the text.
    int heightForWidth(int width) const override { return size_for(text_size(width - lead())).height(); }

protected:
    // The whole widget, label included, toggles on a click.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, this);
        QStyleOptionButton box = opt;
        // The style's indicator keeps its left edge but is centred on the full height, so it stays
        // beside a label of several lines.
        box.rect = QRect(indicator.left(), (height() - indicator.height()) / 2, indicator.width(), indicator.height());
        p.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);
        if (text().isEmpty()) return;
        // The max keeps the text width from going negative when the widget is narrower than the
        // lead.
        const QRect text_rect(lead(), 0, std::max(0, width() - lead()), height());
        style()->drawItemText(&p, text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, opt.palette,
                              isEnabled(), text(), QPalette::WindowText);
    }

private:
    int indicator_width() const { return style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this); }
    int indicator_height() const { return style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this); }
    int lead() const {
        return indicator_width() + (text().isEmpty() ? 0 : style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this));
    }
    QSize text_size(int width) const {
        if (text().isEmpty()) return {};
        // The max gives a width at least 1, even for widths at or below zero from heightForWidth.
        return QFontMetrics(font()).boundingRect(QRect(0, 0, std::max(1, width), QWIDGETSIZE_MAX),
                                                 Qt::AlignLeft | Qt::TextWordWrap, text()).size();
    }
    QSize size_for(const QSize& text) const {
        return {lead() + text.width(), std::max(indicator_height(), text.height())};
    }
};
}  // namespace

QCheckBox* check_box(const QString& label, bool value, QWidget* parent) {
    auto* box = new WrapCheckBox(label, parent);
    // Its height follows its width, as a wrapping label's does.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // This makes layouts call heightForWidth, so the box grows taller as it is narrowed.
    policy.setHeightForWidth(true);
    box->setSizePolicy(policy);
    box->setChecked(value);
    return box;
}
