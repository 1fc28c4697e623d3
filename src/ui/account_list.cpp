#include "account_list.h"

#include <QPainter>

int AccountListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant AccountListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return QString::fromStdString(names_[static_cast<size_t>(index.row())]);
    case Qt::BackgroundRole:
        return index.row() == highlighted_ ? SELECTED_COLOR : LINE_COLOR;
    default:
        return {};
    }
}

void AccountListModel::set_rows(const std::vector<AccountRow>& rows, int highlighted) {
    beginResetModel();
    names_.clear();
    names_.reserve(rows.size());
    for (const auto& row : rows) names_.push_back(row.acc_name);
    highlighted_ = highlighted;
    endResetModel();
}

void AccountListModel::set_highlighted(int row) {
    const int old = highlighted_;
    highlighted_ = row;
    for (int r : {old, row}) {
        if (r >= 0 && r < rowCount()) {
            const QModelIndex i = index(r);
            emit dataChanged(i, i, {Qt::BackgroundRole});
        }
    }
}

bool AccountListModel::shows(const std::vector<AccountRow>& rows) const {
    if (rows.size() != names_.size()) return false;
    for (size_t i = 0; i < rows.size(); ++i)
        if (names_[i] != rows[i].acc_name) return false;
    return true;
}

void AccountLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QRect box = option.rect.adjusted(0, 0, 0, -SPACING);
    painter->save();
    painter->fillRect(box, index.data(Qt::BackgroundRole).value<QColor>());
    painter->setPen(option.palette.color(QPalette::Text));
    painter->setFont(option.font);
    const QRect text_box = box.adjusted(PADDING, PADDING, -PADDING, -PADDING);
    const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                       Qt::ElideRight, text_box.width());
    painter->drawText(text_box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

QSize AccountLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), option.fontMetrics.height() + 2 * PADDING + SPACING};
}

AccountList::AccountList(QWidget* parent) : QListView(parent) {
    setModel(&model_);
    setItemDelegate(&delegate_);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);  // one line height for all: no per-line measuring
    setLayoutMode(QListView::SinglePass);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // The gaps between lines show what lies behind the list.
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet("QListView { background: transparent; border: none; }");
    QFont f = font();
    f.setPixelSize(14);
    setFont(f);
}
