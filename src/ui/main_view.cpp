#include "main_view.h"

#include <QLabel>

#include "page.h"

MainView::MainView(Page& page, DatabaseService& db) : page(page), db(db) {
    page.set_title(QStringLiteral("Lockfolio"));
    auto* label = new QLabel(QStringLiteral("Lockfolio"));
    label->setObjectName(QStringLiteral("main_view"));
    page.add(label);
    page.update();
}
