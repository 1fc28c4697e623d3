// Search, filter and show-all: the search dialog and the filter row's handlers.
//
// Both the search and the filter narrow the list that is on screen, so they
// add up; only the show-all step (the toolbar button, unticking the filter,
// emptying its text while it is on, every import) reads every account again.
// Only the account name is matched, as a contiguous part of it after Unicode
// lower-casing of both sides, with the final sigma taken as sigma.
#include "main_view.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QString>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "global_config.h"
#include "page.h"
#include "style.h"
#include "text_field.h"

namespace {

QString tr(const char* key) { return QString::fromStdString(Config::tr(key)); }

// A text lower-cased for matching. Σ lower-cases to σ, but Greek writes ς at
// the end of a word (and a Greek keyboard types it there), so a keyword typed
// as a word matches only where both forms count as one letter.
QString folded(const QString& text) {
    QString lower = text.toLower();
    lower.replace(QChar(0x03C2), QChar(0x03C3));  // ς → σ
    return lower;
}

// Positions of the rows whose name contains `keyword` after both are
// lower-cased, in order.
std::vector<size_t> matching_positions(const std::vector<AccountRow>& rows, const std::string& keyword) {
    const QString needle = folded(QString::fromStdString(keyword));
    std::vector<size_t> positions;
    for (size_t i = 0; i < rows.size(); ++i)
        if (folded(QString::fromStdString(rows[i].acc_name)).contains(needle)) positions.push_back(i);
    return positions;
}

}  // namespace

void MainView::search_account() {
    // A new dialog with an empty field at every opening. Enter in the field
    // does not search: only the search button does.
    auto* query_field = new TextField(tr("MainView.search_account.query_field"));
    query_field->setObjectName("query_field");
    query_field->set_width(200);
    query_field->set_text_size(14);
    query_field->set_label_size(14);
    query_field->set_height(40);

    auto* content = new QWidget();
    auto* padding = new QVBoxLayout(content);
    padding->setContentsMargins(10, 10, 10, 10);
    padding->addWidget(query_field);

    auto* dlg = new Dialog();
    dlg->setObjectName("search_dialog");
    dlg->set_title(tr("MainView.search_account.title"), 14);
    dlg->set_content(content);

    auto close_dlg = [this] {
        page.close(page.dialog());
        page.update();
    };
    auto on_search = [this, query_field, close_dlg] {
        const std::string keyword = query_field->text().trimmed().toLower().toStdString();
        if (keyword.empty()) {
            _show_msg(Config::tr("MainView.search_account.msg"));
            return;
        }
        accounts = _do_search(keyword);
        list_select(0);
        close_dlg();  // also when nothing matched
    };

    auto* cancel_btn = style::text_button(tr("MainView.search_account.cancel_btn"));
    cancel_btn->setObjectName("cancel_btn");
    QObject::connect(cancel_btn, &QPushButton::clicked, cancel_btn, close_dlg);
    auto* search_btn = style::text_button(tr("MainView.search_account.search_btn"));
    search_btn->setObjectName("search_btn");
    QObject::connect(search_btn, &QPushButton::clicked, search_btn, on_search);
    dlg->add_action(cancel_btn);
    dlg->add_action(search_btn);

    page.open(dlg);
    page.update();
}

std::vector<AccountRow> MainView::_do_search(const std::string& keyword) {
    const std::vector<size_t> positions = matching_positions(accounts, keyword);
    if (positions.empty()) {
        _show_msg(Config::tr("MainView.do_search.err_msg"));
        return accounts;
    }
    std::vector<AccountRow> kept;
    kept.reserve(positions.size());
    for (size_t i : positions) kept.push_back(accounts[i]);
    return kept;
}

void MainView::_show_all_accounts() { _reload_all_accounts(); }

bool MainView::_reload_all_accounts() {
    filter = false;
    filter_text.clear();
    {
        // Their handlers listen to the user's edits only; blocked all the same,
        // so that resetting them can never run a filter step.
        const QSignalBlocker block_box(filter_checkbox);
        const QSignalBlocker block_field(filter_text_field);
        filter_checkbox->setChecked(false);
        filter_text_field->setText(QString());
    }
    std::vector<AccountRow> rows;
    try {
        rows = db.get_accounts(true);
    } catch (const std::exception& e) {  // a stored field that does not decrypt, a lost connection
        _show_msg(e.what());
        return false;
    }
    accounts = std::move(rows);
    selected_index = 0;
    list_rebuild();
    list_select(selected_index);
    page.update();
    return true;
}

void MainView::_on_filter_check(bool value) {
    filter = value;
    if (!filter)
        _show_all_accounts();
    else if (!filter_text.empty())
        _do_filter(filter_text);
}

void MainView::_on_filter_input(const std::string& value) {
    filter_text = value;  // as typed, not trimmed
    if (!filter) return;  // only remembered for when the box is ticked
    if (filter_text.empty())
        _show_all_accounts();
    else
        _do_filter(filter_text);
}

void MainView::_do_filter(const std::string& keyword) {
    // Runs at every keystroke: the kept rows are moved, not copied.
    const std::vector<size_t> positions = matching_positions(accounts, keyword);
    std::vector<AccountRow> kept;
    kept.reserve(positions.size());
    for (size_t i : positions) kept.push_back(std::move(accounts[i]));
    accounts = std::move(kept);
    selected_index = -1;
    list_rebuild();
    list_select(selected_index);
}
