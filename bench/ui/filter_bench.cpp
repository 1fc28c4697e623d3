// The filter and the show-all step with a large vault: one keystroke in the
// filter field while the filter is on (narrowing, list update, details
// cleared, repaint), and the show-all reload, whose store read (decrypting
// every password and comment) is measured on its own beside it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "db_service.h"
#include "main_view.h"
#include "page.h"
#include "ui_bench_support.h"

namespace {

using ui_bench::store_with;

void type_key(QWidget* field, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
}

// One keystroke into the empty filter field with the filter on and every
// account shown. Second argument 0: "7" (keeps about a third of the names);
// 1: "a" (keeps them all, the most lines to remake).
void BM_FilterKeystroke(benchmark::State& state) {
    DatabaseService& db = store_with(static_cast<int>(state.range(0)));
    ui_bench::Window w;
    MainView& view = w.open(db);
    const std::vector<AccountRow> all = view.accounts;
    view.filter_checkbox->click();  // on, with an empty text: nothing narrows yet
    const bool keeps_all = state.range(1) == 1;
    size_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view.filter_text_field->clear();
        view.filter_text = "";
        view.accounts = all;
        view.list_select(0);
        QApplication::processEvents();
        state.ResumeTiming();

        if (keeps_all)
            type_key(view.filter_text_field, Qt::Key_A, "a");
        else
            type_key(view.filter_text_field, Qt::Key_7, "7");
        QApplication::processEvents();  // repaint the list and the details
        kept = view.accounts.size();
    }
    state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_FilterKeystroke)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

// The show-all step from a narrowed list: filter reset, store read, list and
// details remade, repaint.
void BM_ShowAll(benchmark::State& state) {
    DatabaseService& db = store_with(static_cast<int>(state.range(0)));
    ui_bench::Window w;
    MainView& view = w.open(db);
    for (auto _ : state) {
        state.PauseTiming();
        view.filter_checkbox->click();
        view.filter_text_field->setText("7");
        view._on_filter_input("7");
        QApplication::processEvents();
        state.ResumeTiming();

        view._show_all_accounts();
        QApplication::processEvents();
    }
    if (view.accounts.size() != static_cast<size_t>(state.range(0))) state.SkipWithError("not all shown");
}
BENCHMARK(BM_ShowAll)->Arg(10000)->Unit(benchmark::kMillisecond);

// The store's part of the show-all step alone: every account read and
// decrypted. BM_ShowAll minus this is the window's own share.
void BM_StoreReadDecrypted(benchmark::State& state) {
    DatabaseService& db = store_with(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(db.get_accounts(true));
}
BENCHMARK(BM_StoreReadDecrypted)->Arg(10000)->Unit(benchmark::kMillisecond);

// The window's own share of the show-all step, measured directly: in each
// iteration a store read of its own is timed beside the step, and the step's
// time less that read's is reported (the pair runs back to back, so a busy
// machine slows both alike).
void BM_ShowAllWithoutStoreRead(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    DatabaseService& db = store_with(static_cast<int>(state.range(0)));
    ui_bench::Window w;
    MainView& view = w.open(db);
    for (auto _ : state) {
        view.filter_checkbox->click();
        view.filter_text_field->setText("7");
        view._on_filter_input("7");
        QApplication::processEvents();

        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(db.get_accounts(true));
        const auto t1 = Clock::now();
        view._show_all_accounts();
        QApplication::processEvents();
        const auto t2 = Clock::now();
        const std::chrono::duration<double> share = (t2 - t1) - (t1 - t0);
        state.SetIterationTime(std::max(0.0, share.count()));
    }
}
BENCHMARK(BM_ShowAllWithoutStoreRead)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
