// The export and import dialogs.
#include "main_view.h"

void MainView::_export_data() {}
void MainView::_import_data() {}
