// Helpers shared by the UI tests: a first-run store in a temporary folder,
// the language for one test, and the window as the login leaves it.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "account_list.h"
#include "db_service.h"
#include "global_config.h"
#include "main_view.h"
#include "page.h"
#include "style.h"

// Readable failure output for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace ui_test {

// A first-run store in a temporary folder: the three sample accounts.
struct TempStore {
    QTemporaryDir dir;
    std::unique_ptr<DatabaseService> db;

    TempStore() {
        db = std::make_unique<DatabaseService>(dir.path().toStdString());
        const OpResult opened = db->open_or_init("");
        EXPECT_TRUE(opened.success) << opened.message;
    }
    // Runs SQL on the database file beside the store's own connection.
    void exec_sql(const std::string& sql) {
        sqlite3* con = nullptr;
        ASSERT_EQ(sqlite3_open(db->get_db_file().c_str(), &con), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(con, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(con);
    }
};

// Sets the language for one test and puts "en" back afterwards.
struct Language {
    explicit Language(const std::string& code) { Config::CURRENT_LANG = code; }
    ~Language() { Config::CURRENT_LANG = "en"; }
};

// The window as the login leaves it: an 800 x 600 page on the given platform.
struct Window {
    Page page;
    explicit Window(const QString& platform) : page(platform) {
        page.set_bgcolor(style::color("BLUE_GREY_50"));
        page.resize(800, 600);
        page.show();
    }
    MainView& open(DatabaseService& db) {
        MainView& view = page.emplace_view<MainView>(page, db);
        QCoreApplication::processEvents();
        return view;
    }
    template <class W>
    W* find(const char* name) { return page.findChild<W*>(name); }
    // The dialog on top, or nullptr.
    Dialog* top_dialog() const {
        const QList<Dialog*> open = page.open_dialogs();
        return open.isEmpty() ? nullptr : open.back();
    }
    // A control of the dialog on top; a failure when it is not there.
    template <class W>
    W* in_dialog(const char* name) {
        Dialog* dlg = top_dialog();
        W* found = dlg ? dlg->findChild<W*>(name) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString text(const char* name) {
        auto* label = find<QLabel>(name);
        return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
    }
};

inline AccountRow row(const std::string& name, std::optional<std::string> created = "2025-12-17 05:09:35",
               std::optional<std::string> updated = std::nullopt) {
    return {name, name + "@example.com", "pw-" + name, "comment of " + name, created, updated};
}

// The names that the account list shows, top to bottom.
inline std::vector<std::string> shown_names(MainView& view) {
    std::vector<std::string> names;
    const QAbstractItemModel* model = view.acc_list->model();
    for (int i = 0; i < model->rowCount(); ++i) names.push_back(model->index(i, 0).data().toString().toStdString());
    return names;
}

// Types a text key by key; letters outside ASCII (which QTest::keyClicks
// refuses) come as key events that carry only their text, as an input method
// sends them.
inline void type_text(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// A mouse click on a check box's box or a radio button's circle (at its left
// end, vertically centred).
inline void click_box(QAbstractButton* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// A key's name for messages (QTest::toString hands over a buffer to free).
inline std::string key_name(Qt::Key key) {
    const std::unique_ptr<char[]> name(QTest::toString(key));
    return name ? name.get() : std::string();
}

}  // namespace ui_test
