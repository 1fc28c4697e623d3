// Helpers shared by the UI benchmarks: a large store kept for the whole run and
// the window as the login leaves it.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "db_service.h"
#include "main_view.h"
#include "page.h"

namespace ui_bench {

// A store with `count` accounts "Account 0", "Account 1", ... kept for the
// whole run, filled once per size by one plain import (every field encrypted,
// one transaction).
inline DatabaseService& store_with(int count) {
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
        QFile::remove(csv);
    }
    return *slot->db;
}

// An 800 x 600 desktop page, shown.
struct Window {
    Page page{"windows"};
    Window() {
        page.resize(800, 600);
        page.show();
        QApplication::processEvents();
    }
    MainView& open(DatabaseService& db) {
        MainView& view = page.emplace_view<MainView>(page, db);
        QApplication::processEvents();
        return view;
    }
};

}  // namespace ui_bench
