/*
 * Shows account names as a flat list that the owning view steers. AccountListModel keeps one UTF-8
 * name per row and the highlighted row, and answers each line's colour through Qt::BackgroundRole.
 * AccountLineDelegate paints each line as a padded coloured box and adds a focus ring on the
 * highlighted line while the list has the keyboard. AccountList never moves the highlight itself:
 * clicks and move keys only emit row_chosen. The owner then calls set_highlighted, or set_rows
 * when the lines change.
 */
#include "account_list.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include "style.h"

// Only the invalid root has children, so any valid parent gets 0 and the view sees a flat list.
int AccountListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant AccountListModel::data(const QModelIndex& index, int role) const {
    // A row outside 0..count-1 gets an empty QVariant, as does any role not handled below.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return QString::fromStdString(names_[static_cast<size_t>(index.row())]);
    case Qt::BackgroundRole:
        // A highlighted_ of -1, or any other value outside the rows, matches no line, so every
        // line takes LINE_COLOR.
        return index.row() == highlighted_ ? SELECTED_COLOR : LINE_COLOR;
    default:
        return {};
    }
}

// The highlighted value is stored as given; a value outside the new rows leaves no line
// highlighted.
void AccountListModel::set_rows(const std::vector<AccountRow>& rows, int highlighted) {
    beginResetModel();
    names_.clear();
    names_.reserve(rows.size());
    for (const auto& row : rows) names_.push_back(row.acc_name);
    highlighted_ = highlighted;
    endResetModel();
}

// Only the old and new lines are told to repaint their background. An index outside the rows, such
// as -1, is skipped.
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

// A true result means set_rows with these rows would rebuild the same lines.
bool AccountListModel::shows(const std::vector<AccountRow>& rows) const {
    if (rows.size() != names_.size()) return false;
    for (size_t i = 0; i < rows.size(); ++i)
        if (names_[i] != rows[i].acc_name) return false;
    return true;
}

void AccountLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // The bottom SPACING pixels stay unpainted; with the translucent list, that gap shows what
    // lies behind it.
    const QRect box = option.rect.adjusted(0, 0, 0, -SPACING);
    painter->save();
    painter->fillRect(box, index.data(Qt::BackgroundRole).value<QColor>());
    painter->setPen(option.palette.color(QPalette::Text));
    painter->setFont(option.font);
    const QRect text_box = box.adjusted(PADDING, PADDING, -PADDING, -PADDING);
    // A long name is cut at the right with an ellipsis to fit the padded width, so every line
    // stays one text line.
    const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                       Qt::ElideRight, text_box.width());
    painter->drawText(text_box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    // The list has the keyboard: the selected line shows it with a ring.
    const auto* model = qobject_cast<const AccountListModel*>(index.model());
    if (option.widget && option.widget->hasFocus() && model && index.row() == model->highlighted()) {
        painter->setPen(QPen(style::color("PRIMARY"), 2));
        painter->setBrush(Qt::NoBrush);
        // Inset by one pixel so the 2-pixel pen stays inside the box.
        painter->drawRect(QRectF(box).adjusted(1, 1, -1, -1));
    }
    painter->restore();
}

QSize AccountLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // For example, a font height of 17 gives 17 + 2·5 + 5 = 32 pixels, including the gap.
    return {option.rect.width(), option.fontMetrics.height() + 2 * PADDING + SPACING};
}

AccountList::AccountList(QWidget* parent) : QListView(parent) {
    setModel(&model_);
    setItemDelegate(&delegate_);
    // The highlight lives in the model; Qt's own selection would draw a second one.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);  // one line height for all: no per-line measuring
    setLayoutMode(QListView::SinglePass);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { emit row_chosen(index.row()); });
    // The gaps between lines show what lies behind the list.
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet("QListView { background: transparent; border: none; }");
    QFont f = font();
    f.setPixelSize(14);
    setFont(f);
}

int AccountList::page_rows() const {
    // With uniform sizes, row 0 stands for every row. The max guards against an empty list. For
    // example, a 200-pixel viewport with 32-pixel lines gives 6.
    const int line = std::max(1, sizeHintForRow(0));
    return std::max(1, viewport()->height() / line);
}

// The move keys choose a line as a click does; with nothing selected they
// start at the first line (End at the last). Moves stop at the ends.
void AccountList::keyPressEvent(QKeyEvent* event) {
    const int count = model_.rowCount();
    const int current = model_.highlighted();
    const bool selected = current >= 0 && current < count;
    int target = -1;
    // Any modifier other than the keypad's, such as Shift+Down, goes to QListView untouched.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QListView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        target = selected ? current - 1 : 0;
        break;
    case Qt::Key_Down:
        target = selected ? current + 1 : 0;
        break;
    case Qt::Key_PageUp:
        // The target may run past either end; the clamp below stops it there. For example, row 2
        // with 6 rows per page gives -4, then 0.
        target = selected ? current - page_rows() : 0;
        break;
    case Qt::Key_PageDown:
        target = selected ? current + page_rows() : 0;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        // On an empty list this is -1, which the count check below leaves unused.
        target = count - 1;
        break;
    default:
        QListView::keyPressEvent(event);
        return;
    }
    // The key is accepted even on an empty list, so it does not travel to the parent.
    event->accept();
    if (count == 0) return;
    target = std::clamp(target, 0, count - 1);
    // A move that clamps back onto the current line, such as Down on the last line, emits nothing.
    if (target != current) emit row_chosen(target);
}

void AccountList::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    // A repaint lets the delegate add the focus ring, or drop it in focusOutEvent.
    viewport()->update();
}

void AccountList::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    viewport()->update();
}
