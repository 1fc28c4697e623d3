// The settings dialog: opening it (reading the settings, filling the zone
// drop-down) and opening the zone list, scrolling it and jumping in it by typing.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

#include "db_service.h"
#include "dropdown.h"
#include "main_view.h"
#include "page.h"

namespace {

struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + "/lockfolio-bench-XXXXXX"};
    DatabaseService db{dir.path().toStdString()};
    Page page{"windows"};
    MainView* view = nullptr;
    Fixture() {
        if (!db.open_or_init("bench").success) throw std::runtime_error("store did not open");
        page.resize(800, 600);
        page.show();
        view = &page.emplace_view<MainView>(page, db);
        QApplication::processEvents();
    }
    void close_settings() {
        if (auto* close = page.dialog() ? page.dialog()->findChild<QPushButton*>("close_dlg") : nullptr)
            close->click();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void BM_OpenSettings(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        f.view->_open_settings();
        QApplication::processEvents();  // lay out and paint the dialog
        state.PauseTiming();
        f.close_settings();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenSettings)->Unit(benchmark::kMillisecond);

void BM_OpenZoneList(benchmark::State& state) {
    Fixture f;
    f.view->_open_settings();
    QApplication::processEvents();
    auto* tz = f.page.dialog()->findChild<Dropdown*>("tz_box");
    for (auto _ : state) {
        tz->showPopup();
        QApplication::processEvents();  // the list drawn around the current zone
        state.PauseTiming();
        tz->hidePopup();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["zones"] = tz->count();
}
BENCHMARK(BM_OpenZoneList)->Unit(benchmark::kMillisecond);

void BM_ScrollAndTypeInZoneList(benchmark::State& state) {
    Fixture f;
    f.view->_open_settings();
    QApplication::processEvents();
    auto* tz = f.page.dialog()->findChild<Dropdown*>("tz_box");
    tz->showPopup();
    QApplication::processEvents();
    QAbstractItemView* list = tz->view();
    QScrollBar* bar = list->verticalScrollBar();
    QApplication::setKeyboardInputInterval(0);  // every search below starts anew
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 20;
        bar->setValue(bar->maximum() * step / 20);  // one jump of a twentieth of the list
        list->viewport()->repaint();
        list->keyboardSearch(step % 2 ? "Pacific/Ho" : "Europe/Be");  // what typing the name does
        list->viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollAndTypeInZoneList)->Unit(benchmark::kMicrosecond);

}  // namespace
