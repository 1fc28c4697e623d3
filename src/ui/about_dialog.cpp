// The about dialog.
#include "main_view.h"

void MainView::_show_about() {}
