// The settings dialog.
#include "main_view.h"

void MainView::_open_settings() {}
