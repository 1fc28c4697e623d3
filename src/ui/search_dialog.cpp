// Search, filter and show-all: the search dialog and the filter row's handlers.
#include "main_view.h"

void MainView::search_account() {}
void MainView::_show_all_accounts() {}
void MainView::_on_filter_check(bool) {}
void MainView::_on_filter_input(const std::string&) {}
