// Adding, editing and deleting in a large vault, as the toolbar does it: the
// dialog opens, Save stores the account and the list shows the change; Delete
// removes the selected row. Each includes the store's commit.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "db_service.h"
#include "main_view.h"
#include "page.h"
#include "text_field.h"
#include "ui_bench_support.h"

namespace {

using namespace ui_bench;

// Fills the dialog's fields (the name only when given) and clicks Save.
void fill_and_save(Page& page, const QString& name = {}) {
    Dialog* dlg = page.dialog();
    if (!name.isEmpty()) dlg->findChild<TextField*>("acc_name_field")->set_text(name);
    dlg->findChild<TextField*>("login_name_field")->set_text("someone@example.com");
    dlg->findChild<TextField*>("password_field")->set_text("secret");
    dlg->findChild<TextField*>("comment_field")->set_text("a comment");
    dlg->findChild<QPushButton*>("save_btn")->click();
}

// One added account, then its deletion: the list grows by one and shrinks back.
void BM_AddThenDelete(benchmark::State& state) {
    DatabaseService& db = store_with(static_cast<int>(state.range(0)));
    Window w;
    MainView& view = w.page.emplace_view<MainView>(w.page, db);
    QApplication::processEvents();
    for (auto _ : state) {
        view.add_account();
        fill_and_save(w.page, "New account");
        QApplication::processEvents();  // close the dialog, paint the list and the details
        view.delete_account();
        QApplication::processEvents();
    }
    if (view.accounts.size() != static_cast<size_t>(state.range(0))) state.SkipWithError("the list changed");
}
BENCHMARK(BM_AddThenDelete)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One edit of a row in the middle of the list.
void BM_Edit(benchmark::State& state) {
    DatabaseService& db = store_with(static_cast<int>(state.range(0)));
    Window w;
    MainView& view = w.page.emplace_view<MainView>(w.page, db);
    view.list_select(static_cast<int>(view.accounts.size() / 2));
    QApplication::processEvents();
    for (auto _ : state) {
        view.edit_account();
        fill_and_save(w.page);
        QApplication::processEvents();
    }
    if (!view.page.snack_text().isEmpty()) state.SkipWithError("a message was shown");
}
BENCHMARK(BM_Edit)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
