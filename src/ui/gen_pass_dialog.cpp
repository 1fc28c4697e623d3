// The password generator dialog.
#include "main_view.h"

void MainView::_gen_pass() {}
