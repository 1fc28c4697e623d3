// Adding, editing and deleting accounts: the add and edit dialogs.
#include "main_view.h"

void MainView::add_account() {}
void MainView::edit_account() {}
void MainView::delete_account() {}
