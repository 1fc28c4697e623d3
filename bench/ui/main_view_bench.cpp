// The main window with a large vault: opening it (reading and decrypting every
// account, building the layout and the list), changing the selection, and
// scrolling the list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "account_list.h"
#include "db_service.h"
#include "main_view.h"
#include "page.h"
#include "ui_bench_support.h"

namespace {

using namespace ui_bench;

void BM_OpenMainView(benchmark::State& state) {
    DatabaseService& db = store_with(static_cast<int>(state.range(0)));
    Window w;
    for (auto _ : state) {
        MainView& view = w.page.emplace_view<MainView>(w.page, db);
        QApplication::processEvents();  // lay out and paint the first screen
        benchmark::DoNotOptimize(view.accounts.data());
        state.PauseTiming();
        w.page.clean();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenMainView)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SelectRow(benchmark::State& state) {
    DatabaseService& db = store_with(static_cast<int>(state.range(0)));
    Window w;
    MainView& view = w.page.emplace_view<MainView>(w.page, db);
    QApplication::processEvents();
    const int rows = static_cast<int>(view.accounts.size());
    int i = 0;
    for (auto _ : state) {
        i = (i + 7919) % rows;  // jump about the list
        view.list_select(i);
        QApplication::processEvents();  // repaint the list and the details
    }
}
BENCHMARK(BM_SelectRow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ScrollList(benchmark::State& state) {
    DatabaseService& db = store_with(static_cast<int>(state.range(0)));
    Window w;
    MainView& view = w.page.emplace_view<MainView>(w.page, db);
    QApplication::processEvents();
    QScrollBar* bar = view.acc_list->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 100;
        bar->setValue(bar->maximum() * step / 100);  // one jump of a hundredth of the list
        view.acc_list->viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollList)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
