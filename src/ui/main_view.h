// The main window: the account list with the selected account's details, the
// shared state that every command of the window reads and changes, and the
// layout for the platform the page runs on (desktop: toolbar, list on the
// left, details on the right).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db_service.h"

class Page;
class AccountList;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QWidget;
class WrapLabel;

class MainView {
public:
    // Reads the accounts (decrypted) and the time zone, builds the layout for
    // the page's platform and shows the list with its first row selected.
    MainView(Page& page, DatabaseService& db);
    MainView(const MainView&) = delete;
    MainView& operator=(const MainView&) = delete;
    ~MainView();

    // Shared state of the window.
    Page& page;
    DatabaseService& db;
    std::vector<AccountRow> accounts;  // the rows the list shows, in display order
    std::string time_zone;             // IANA zone in which stored UTC times are shown
    bool filter = false;
    std::string filter_text;
    int selected_index = 0;  // position in accounts; outside it: nothing selected
    QCheckBox* filter_checkbox = nullptr;
    QLineEdit* filter_text_field = nullptr;
    AccountList* acc_list = nullptr;
    QWidget* detail_column = nullptr;
    QFrame* detail_card = nullptr;

    void build_ui_win();
    void build_ui_android();

    // Makes the list lines anew from accounts, selected_index highlighted.
    void list_rebuild();
    // Selects a position (any value; outside the list selects nothing) and
    // shows its details.
    void list_select(int idx);
    // Shows a message in a new snack bar for 4000 ms.
    void _show_msg(const std::string& msg);

    // Commands of the toolbar and the filter row.
    void search_account();
    void _show_all_accounts();
    void add_account();
    void edit_account();
    void delete_account();
    void _export_data();
    void _import_data();
    void _open_settings();
    void _gen_pass();
    void _show_about();
    void _on_filter_check(bool value);
    void _on_filter_input(const std::string& value);

    // ---- search, filter and show-all (search_dialog.cpp)
    // The rows of accounts whose name contains the keyword in any case, in list
    // order; when none does, the no-match message and accounts unchanged.
    std::vector<AccountRow> _do_search(const std::string& keyword);
    // Narrows accounts to the names that contain the keyword as given (blanks
    // count), in any case; selects nothing.
    void _do_filter(const std::string& keyword);
    // The show-all step: the filter off and its controls reset, every stored
    // account read again, the first selected. When the store cannot be read,
    // shows the error, keeps the list as it was and answers false.
    bool _reload_all_accounts();

    // ---- adding, editing and deleting (account_dialog.cpp)

    // ---- export and import (export_import_dialog.cpp)

    // ---- settings (settings_dialog.cpp)

    // ---- password generator (gen_pass_dialog.cpp)

    // ---- about (about_dialog.cpp)
    // Closes the program's window. Nothing in the program calls it.
    void close_app();

    // ---- phone layout (main_view_android.cpp)
private:
    // The one control that a layout adds to the page, a column that fills it
    // (main_view.cpp).
    static QWidget* page_layout(class QVBoxLayout*& column);
    // The filter check box and text field get their properties and change
    // handlers, the same in both layouts (main_view.cpp).
    void setup_filter_controls();

private:
    void build_detail_card();
    // A stored UTC time "%Y-%m-%d %H:%M:%S" in time_zone, same form.
    std::string utc_to_local_time(const std::string& utc_time_str) const;

    // The eight controls of the details panel, made once with detail_column
    // and refilled at every selection.
    struct Details {
        WrapLabel* name = nullptr;
        WrapLabel* login_name = nullptr;
        WrapLabel* password = nullptr;
        WrapLabel* created_at = nullptr;
        WrapLabel* updated_at = nullptr;
        WrapLabel* comment_label = nullptr;
        WrapLabel* comment = nullptr;
    } details_;
    // Holds the shared controls until a layout places them; deletes those
    // that no layout placed.
    std::unique_ptr<QWidget> spare_;
};
