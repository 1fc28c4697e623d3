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

namespace {

// A store with `count` accounts "Account 0" ... kept for the whole run, filled
// with one plain import (every field encrypted, one transaction).
DatabaseService& store_with(int count) {
    struct Store {
        QTemporaryDir dir{QDir::tempPath() + "/lockfolio-bench-XXXXXX"};
        std::unique_ptr<DatabaseService> db;
    };
    static std::map<int, std::unique_ptr<Store>> stores;
    auto& slot = stores[count];
    if (!slot) {
        slot = std::make_unique<Store>();
        slot->db = std::make_unique<DatabaseService>(slot->dir.path().toStdString());
        if (!slot->db->open_or_init("bench").success) throw std::runtime_error("store did not open");
        const QString csv = slot->dir.filePath("seed.csv");
        QFile file(csv);
        if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("seed file not written");
        file.write("acc_name,login_name,password,comment,created_at,updated_at\r\n");
        for (int i = 0; i < count; ++i) {
            const QByteArray n = QByteArray::number(i);
            file.write("Account " + n + ",user" + n + "@example.com,pw-" + n + ",A comment for account " + n +
                       ".,2025-12-17 05:09:35,\r\n");
        }
        file.close();
        slot->db->update_sys_config("IMPORT_FILE", std::nullopt, csv.toStdString());
        if (!slot->db->import_csv(false).success) throw std::runtime_error("store not filled");
    }
    return *slot->db;
}

struct Window {
    Page page{"windows"};
    MainView* view = nullptr;
    explicit Window(DatabaseService& db) {
        page.resize(800, 600);
        page.show();
        view = &page.emplace_view<MainView>(page, db);
        QApplication::processEvents();
    }
};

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
    Window w(db);
    MainView& view = *w.view;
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
    Window w(db);
    MainView& view = *w.view;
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
    Window w(db);
    MainView& view = *w.view;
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

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
