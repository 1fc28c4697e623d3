// The main window's account list: one line per account name, the selected
// line highlighted. A model/view list, so that a large vault opens, scrolls
// and changes its selection without one widget per account.
#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QString>
#include <QStyledItemDelegate>

#include <string>
#include <vector>

#include "db_service.h"

// The lines' names and which one is highlighted. Qt::BackgroundRole answers
// the line's colour: BLUE_100 for the highlighted line, WHITE for the others.
class AccountListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static inline const QColor SELECTED_COLOR{0xBB, 0xDE, 0xFB};  // BLUE_100
    static inline const QColor LINE_COLOR{0xFF, 0xFF, 0xFF};      // WHITE

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Replaces every line (a model reset).
    void set_rows(const std::vector<AccountRow>& rows, int highlighted);
    // Moves the highlight only; the lines themselves stay.
    void set_highlighted(int row);
    int highlighted() const { return highlighted_; }
    // Whether the lines show exactly these rows' names, in this order.
    bool shows(const std::vector<AccountRow>& rows) const;

private:
    std::vector<std::string> names_;  // UTF-8, converted for the few lines drawn
    int highlighted_ = -1;
};

// Paints a line as a padded box in its background colour, with a gap below it.
class AccountLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int PADDING = 5;
    static constexpr int SPACING = 5;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The list control itself. Qt's own selection is off: the highlight is the
// model's, set by the view that owns the list. It is a tab stop; a click on a
// line, or Up, Down, Home, End, Page Up or Page Down while it has the focus,
// reports the line to select with row_chosen (the owner selects it).
class AccountList : public QListView {
    Q_OBJECT
public:
    explicit AccountList(QWidget* parent = nullptr);
    AccountListModel& rows() { return model_; }
    const AccountListModel& rows() const { return model_; }

signals:
    void row_chosen(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Lines that fit in the visible part of the list, at least one.
    int page_rows() const;

    AccountListModel model_;
    AccountLineDelegate delegate_;
};
