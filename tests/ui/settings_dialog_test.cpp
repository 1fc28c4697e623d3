// The settings dialog: the two drop-downs, the three path pickers, moving the
// database, and the desktop and phone forms.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <date/tz.h>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "account_list.h"
#include "db_service.h"
#include "dropdown.h"
#include "global_config.h"
#include "main_view.h"
#include "page.h"
#include "text_field.h"
#include "ui_test_support.h"

namespace {

using namespace ui_test;
using Writes = std::vector<std::pair<std::string, std::string>>;

// Every row the store's settings writes changed, in order: a trigger logs
// them into a table of their own.
void log_writes(TempStore& store) {
    // The trigger fires on UPDATE only, so a row written by INSERT, such as the INSERT OR REPLACE
    // seeding in SetUp, leaves no entry in the log. IF NOT EXISTS lets the call run again on a
    // store that already has the table and trigger.
    store.exec_sql(
        "CREATE TABLE IF NOT EXISTS writes (name TEXT, value TEXT);"
        "CREATE TRIGGER IF NOT EXISTS log_writes AFTER UPDATE ON sys_config"
        " BEGIN INSERT INTO writes VALUES (NEW.name, NEW.value); END;");
}

// Reads the log through a second SQLite connection opened on the file the service names, so it
// sees what the service has written to disk rather than any state held inside the dialog.
Writes writes(DatabaseService& db) {
    Writes out;
    sqlite3* con = nullptr;
    EXPECT_EQ(sqlite3_open(db.get_db_file().c_str(), &con), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // Ordering by rowid returns the writes in the order the trigger inserted them, which lets a
    // test compare the exact sequence, for example a change followed by a change back.
    EXPECT_EQ(sqlite3_prepare_v2(con, "SELECT name, value FROM writes ORDER BY rowid", -1, &st, nullptr), SQLITE_OK);
    // If prepare failed, st stays null and the loop is skipped, so the result is an empty list and
    // the failed EXPECT above reports the cause.
    while (st && sqlite3_step(st) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                         reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    sqlite3_close(con);
    return out;
}

// Returns "<absent>" when the setting has no row, so a missing setting is told apart from one
// stored as an empty string.
std::string stored(DatabaseService& db, const std::string& name) {
    const SysConfigMap settings = db.get_sys_config();
    const auto it = settings.find(name);
    return it != settings.end() ? it->second : "<absent>";
}

// Looks up the key in whichever language is current when called, so expectations follow a Language
// switch made earlier in the test.
QString text_of(const char* key) { return QString::fromStdString(Config::tr(key)); }

std::string snack(Window& w) { return w.page.snack_text().toStdString(); }

// The settings dialog opened from the main window: by the toolbar's button on
// the desktop, by the view's command on a phone.
struct Settings {
    Window& w;
    Dialog* dlg = nullptr;

    // The desktop form has a toolbar button named "_open_settings"; when no such button is found,
    // as on a phone, the view's own command opens the dialog. Events are then processed so the
    // dialog is in place before it is looked up.
    Settings(Window& window, MainView& view) : w(window) {
        if (auto* button = w.find<QToolButton>("_open_settings"))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            view._open_settings();
        QCoreApplication::processEvents();
        dlg = w.page.dialog();
        // Only records a failure, so dlg may stay null; find then returns null for every name.
        EXPECT_TRUE(dlg && dlg->objectName() == "settings_dialog" && dlg->is_open());
    }
    template <class W>
    W* find(const char* name) {
        // With no dialog, or no child of that name and type, it records a failure naming the child
        // and returns null.
        W* found = dlg ? dlg->findChild<W*>(name) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    Dropdown* box(const char* name) { return find<Dropdown>(name); }
    TextField* field(const char* name) { return find<TextField>(name); }

    // Picks an option with the mouse in the open list.
    void choose(const char* box_name, const QString& key) {
        Dropdown* box = this->box(box_name);
        ASSERT_NE(box, nullptr);
        const int i = box->findData(key);
        ASSERT_GE(i, 0) << key.toStdString();
        box->showPopup();
        QAbstractItemView* list = box->view();
        const QModelIndex index = list->model()->index(i, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        QCoreApplication::processEvents();
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(box->value(), key);
    }
    // Types into a path field as the user would, then lets its picker answer.
    void pick(const char* button, std::optional<QString> answer, const char* field_name = nullptr,
              const QString& typed = {}) {
        // Typing happens only when a field and non-empty text are given. selectAll makes the typed
        // text replace the field's content instead of being inserted into it.
        if (field_name && !typed.isEmpty()) {
            QLineEdit* edit = field(field_name)->line_edit();
            edit->selectAll();
            QTest::keyClicks(edit, typed);
            EXPECT_EQ(edit->text(), typed);
        }
        // The answer is queued before the click because the click is what makes the picker ask;
        // std::nullopt plays the user cancelling the picker.
        FilePicker::queue_answer(std::move(answer));
        QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
        // Two rounds of event processing, so events posted while the first round handles the click
        // are handled as well before the caller checks the result.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void close() {
        QTest::mouseClick(find<QPushButton>("close_dlg"), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
};

// ---------------------------------------------------------------- drop-downs and path settings

class SettingsDialogTest : public ::testing::Test {
protected:
    // One store serves the whole suite and the trigger is created on it once; SetUp restores its
    // settings before each test.
    static void SetUpTestSuite() {
        store_ = new TempStore;
        log_writes(*store_);
    }
    static void TearDownTestSuite() { delete store_; }
    void SetUp() override {
        FilePicker::clear_answers();
        store_->exec_sql(
            "INSERT OR REPLACE INTO sys_config VALUES ('LANG', 'en'), ('TZ', 'America/Toronto'),"
            " ('EXPORT_FILE', '/data/Lockfolio.csv'), ('IMPORT_FILE', '/data/Lockfolio.csv');"
            "DELETE FROM writes;");
    }
    void TearDown() override { FilePicker::clear_answers(); }
    static inline TempStore* store_ = nullptr;
    DatabaseService& db() { return *store_->db; }
};

TEST_F(SettingsDialogTest, DropDownsWriteOnlyChangesAndTellThem) {
    struct Case {
        const char* box;
        const char* setting;
        QString stored, other;
        const char* msg_key;
    };
    const Case cases[] = {
        {"lang_box", "LANG", "en", "fr", "MainView.open_settings.msg1"},
        {"tz_box", "TZ", "America/Toronto", "Asia/Tokyo", "MainView.open_settings.msg5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // The log is cleared per case, otherwise the language case's two writes would still be
        // there when the time zone case compares its own.
        store_->exec_sql("DELETE FROM writes;");
        Window w("windows");
        MainView& view = w.open(db());
        Settings s(w, view);
        ASSERT_EQ(s.box(c.box)->value(), c.stored);

        // The wheel, the arrow keys and typing on the closed box are no choice.
        Dropdown* box = s.box(c.box);
        box->setFocus();
        // A delta of -120 is one notch of the wheel downward, sent straight to the closed box.
        QWheelEvent wheel(QPointF(10, 10), box->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
        QTest::keyClicks(box, "zA");
        QTest::keyClick(box, Qt::Key_Down);
        // If the Down key opened the list, Escape closes it without a choice, so the box must
        // still hold the stored value.
        if (box->view()->isVisible()) QTest::keyClick(box->view(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(box->value(), c.stored);
        EXPECT_EQ(w.page.snack_bar(), nullptr);
        EXPECT_EQ(writes(db()), Writes{});

        // Choosing the value already stored must neither write a row nor show a message.
        s.choose(c.box, c.stored);  // the stored value again: nothing written, nothing told
        EXPECT_EQ(w.page.snack_bar(), nullptr);
        EXPECT_EQ(writes(db()), Writes{});

        s.choose(c.box, c.other);
        // The message is the translated text, a space, then the chosen value.
        EXPECT_EQ(snack(w), Config::tr(c.msg_key) + " " + c.other.toStdString());
        s.choose(c.box, c.stored);
        EXPECT_EQ(snack(w), Config::tr(c.msg_key) + " " + c.stored.toStdString());
        // Exactly two writes, in order: the other value, then the stored one again. Ending on the
        // stored value leaves the store as SetUp left it for the next case.
        const Writes expected = {{c.setting, c.other.toStdString()}, {c.setting, c.stored.toStdString()}};
        EXPECT_EQ(writes(db()), expected);
        EXPECT_EQ(stored(db(), c.setting), c.stored.toStdString());
        // Holds for both cases: the language case never touches the zone, and the zone case ends
        // by choosing Toronto again.
        EXPECT_EQ(view.time_zone, "America/Toronto");
    }
}

TEST_F(SettingsDialogTest, LanguageChangeIsToldInTheShownLanguageWhichStays) {
    struct Case {
        const char* shown;
        QString chosen;
        std::string message;
        QString title;
    };
    const Case cases[] = {
        {"en", "fr", "language updated. fr", "Edit Settings"},
        {"zh", "fr", "语言已更新。 fr", "编辑设置"},
        {"fr", "zh", "Langue mise à jour. zh", "Modifier les paramètres"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // A previous case stored another language, so LANG is set back to en before each case.
        store_->exec_sql("UPDATE sys_config SET value = 'en' WHERE name = 'LANG';");
        Language lang(c.shown);
        Window w("windows");
        MainView& view = w.open(db());
        // Kept so the test can check after the change that the main window's texts were not
        // redrawn in the new language.
        const QString tooltip = w.find<QToolButton>("_open_settings")->toolTip();
        {
            Settings s(w, view);
            s.choose("lang_box", c.chosen);
            EXPECT_EQ(snack(w), c.message);
            EXPECT_EQ(stored(db(), "LANG"), c.chosen.toStdString());
            // The stored language changes but the language shown stays; the message, title and
            // labels come out in the shown language.
            EXPECT_EQ(Config::CURRENT_LANG, c.shown);
            EXPECT_EQ(s.find<QLabel>("dialog_title")->text(), c.title);
            EXPECT_EQ(s.find<QLabel>("lang_label")->text(), text_of("MainView.open_settings.label_lang"));
            s.close();
            EXPECT_FALSE(w.page.findChild<Dialog*>("settings_dialog") &&
                         w.page.findChild<Dialog*>("settings_dialog")->is_open());
        }
        EXPECT_EQ(w.find<QToolButton>("_open_settings")->toolTip(), tooltip);
        // A fresh opening reads LANG from the store, so the box shows the language chosen above.
        Settings again(w, view);  // the stored language, not the one shown
        EXPECT_EQ(again.box("lang_box")->currentText(), c.chosen == "fr" ? QString("Français") : QString("中文"));
    }
}

// The expected list is built independently of the dialog, from the time zone database of the date
// library.
TEST_F(SettingsDialogTest, ZoneListIsTheDatabaseNamesWithASlashOutsideEtcInCodePointOrder) {
    std::vector<std::string> names;
    const date::tzdb& tzdb = date::get_tzdb();
    for (const auto& z : tzdb.zones) names.push_back(z.name());
#if !USE_OS_TZDB
    // Link names join the list only when the library is built without USE_OS_TZDB.
    for (const auto& l : tzdb.links) names.push_back(l.name());
#endif
    std::vector<std::string> kept;
    // Keeps names that contain a slash and do not start with "Etc/", so "UTC" and "Etc/GMT+5" drop
    // out while "America/Toronto" stays.
    for (const std::string& n : names)
        if (n.find('/') != std::string::npos && n.substr(0, 4) != "Etc/") kept.push_back(n);
    // std::sort on std::string compares bytes, which for these ASCII names is code point order.
    // unique then drops a name that appears both as a zone and as a link.
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());

    Window w("windows");
    MainView& view = w.open(db());
    Settings s(w, view);
    Dropdown* tz = s.box("tz_box");
    std::vector<std::string> shown;
    for (int i = 0; i < tz->count(); ++i) {
        // Each entry's shown text is also its stored value.
        EXPECT_EQ(tz->itemText(i), tz->itemData(i).toString());
        shown.push_back(tz->itemText(i).toStdString());
    }
    EXPECT_EQ(shown, kept);
    // Returns the index of the name, or count() when it is absent; so EXPECT_LT against count
    // means present and EXPECT_EQ means absent.
    auto at = [&](const char* name) {
        return std::find(shown.begin(), shown.end(), name) - shown.begin();
    };
    EXPECT_LT(at("America/Toronto"), tz->count());
    EXPECT_LT(at("America/Argentina/Buenos_Aires"), tz->count());  // a link of the database
    EXPECT_EQ(at("UTC"), tz->count());
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const std::string& n) { return n.rfind("Etc/", 0) == 0; }),
              0);
    // Code points, not a locale's collation: '-' < '_' < lower-case letters.
    EXPECT_LT(at("America/Port-au-Prince"), at("America/Port_of_Spain"));
    // At the character after "America/Port", '-' is 0x2D, '_' is 0x5F and 'o' is 0x6F, which gives
    // this order.
    EXPECT_LT(at("America/Port_of_Spain"), at("America/Porto_Velho"));
    EXPECT_EQ(tz->currentText(), "America/Toronto");
}

TEST_F(SettingsDialogTest, TypingInTheOpenZoneListJumpsAndTheNewZoneShowsAtTheNextSelection) {
    // A fixed creation time of 12:00 shows as 07:00 in Toronto in January, five hours behind;
    // Tokyo, nine hours ahead, later gives 21:00.
    store_->exec_sql("UPDATE accounts SET created_at = '2025-01-15 12:00:00';");
    Window w("windows");
    MainView& view = w.open(db());
    // Selects the first account so its details, including the creation time, are drawn.
    view.list_select(0);
    EXPECT_EQ(w.text("detail_created_at"), "created at: 2025-01-15 07:00:00");

    Settings s(w, view);
    Dropdown* tz = s.box("tz_box");
    tz->showPopup();
    QAbstractItemView* list = tz->view();
    ASSERT_TRUE(list->isVisible());
    // Typing into the open list moves its current row to the first match of the typed text; Return
    // then takes that row as the choice.
    QTest::keyClicks(list, "Asia/Tok");
    EXPECT_EQ(list->currentIndex().data().toString(), "Asia/Tokyo");
    QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(snack(w), "Time zone updated. Asia/Tokyo");
    EXPECT_EQ(view.time_zone, "Asia/Tokyo");
    EXPECT_EQ(stored(db(), "TZ"), "Asia/Tokyo");
    // The detail pane keeps the time drawn under the old zone until an account is selected again.
    EXPECT_EQ(w.text("detail_created_at"), "created at: 2025-01-15 07:00:00");  // not drawn again yet

    s.close();
    const QRect first = view.acc_list->visualRect(view.acc_list->model()->index(0, 0));
    // Clicking the first account again redraws its details in the new zone.
    QTest::mouseClick(view.acc_list->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(w.text("detail_created_at"), "created at: 2025-01-15 21:00:00");
    EXPECT_EQ(Settings(w, view).box("tz_box")->value(), "Asia/Tokyo");
}

TEST_F(SettingsDialogTest, AFailedWriteShowsTheStoresMessageAloneAndKeepsTheStoredValue) {
    // With the TZ row gone, the update has no row to change and the store reports a failure.
    store_->exec_sql("DELETE FROM sys_config WHERE name = 'TZ';");  // a damaged store: no row to update
    Window w("windows");
    MainView& view = w.open(db());
    Settings s(w, view);
    s.choose("tz_box", "Europe/Paris");
    // The same update made directly, to learn the store's own message; the snack must show that
    // message and nothing else.
    const OpResult direct = db().update_sys_config("TZ", std::nullopt, "Europe/Paris");
    ASSERT_FALSE(direct.success);
    EXPECT_EQ(snack(w), direct.message);
    EXPECT_EQ(view.time_zone, "America/Toronto");
    EXPECT_EQ(s.box("tz_box")->value(), "Europe/Paris");  // the user's choice stays shown

    // The dialog's value is still the old one: choosing it again writes nothing.
    SnackBar* bar = w.page.snack_bar();
    s.choose("tz_box", "America/Toronto");
    EXPECT_EQ(w.page.snack_bar(), bar);
}

TEST_F(SettingsDialogTest, PathPickersAskAsTheyShouldAndWriteOnlyANewPick) {
    struct Case {
        const char* button;
        const char* field;
        const char* setting;
        const char* msg_key;
        FilePicker::Kind kind;
        const char* title_key;
        QString file_name;
        QStringList extensions;
    };
    // Export asks for a file to save with a suggested name; import asks to pick files filtered to
    // csv, with no suggested name.
    const Case cases[] = {
        {"export_picker_click", "export_box", "EXPORT_FILE", "MainView.open_settings.msg3", FilePicker::Kind::SaveFile,
         "MainView.open_settings.picker_export_title", "Lockfolio.csv", {}},
        {"import_picker_click", "import_box", "IMPORT_FILE", "MainView.open_settings.msg4", FilePicker::Kind::PickFiles,
         "MainView.open_settings.picker_import_title", "", {"csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        store_->exec_sql("DELETE FROM writes;");
        Window w("windows");
        MainView& view = w.open(db());
        Settings s(w, view);
        TextField* field = s.field(c.field);
        EXPECT_EQ(field->text(), "/data/Lockfolio.csv");

        // Text typed into the field and then a cancelled picker: the field goes back to the stored
        // path, nothing is told and nothing is written. The picker's request is still recorded.
        s.pick(c.button, std::nullopt, c.field, "typed, never stored");
        const auto request = FilePicker::last_request();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->kind, c.kind);
        EXPECT_EQ(request->dialog_title, text_of(c.title_key));
        EXPECT_EQ(request->file_name, c.file_name);
        EXPECT_EQ(request->allowed_extensions, c.extensions);
        EXPECT_EQ(field->text(), "/data/Lockfolio.csv");
        EXPECT_EQ(w.page.snack_bar(), nullptr);

        // A picked path with spaces and non-ASCII letters is shown and told unchanged.
        s.pick(c.button, "/home/me/Ablage für Sicherungen/März.csv");
        EXPECT_EQ(field->text(), "/home/me/Ablage für Sicherungen/März.csv");
        EXPECT_EQ(snack(w), Config::tr(c.msg_key) + " /home/me/Ablage für Sicherungen/März.csv");

        SnackBar* bar = w.page.snack_bar();
        // Picking the path already stored writes nothing, even with other text typed in the field.
        s.pick(c.button, "/home/me/Ablage für Sicherungen/März.csv", c.field, "typed again");
        EXPECT_EQ(w.page.snack_bar(), bar);
        // Cancelling now restores the newly stored path, not the one the dialog opened with.
        s.pick(c.button, std::nullopt, c.field, "and once more");
        EXPECT_EQ(field->text(), "/home/me/Ablage für Sicherungen/März.csv");  // the new stored value

        // One write in all, for the single new pick.
        EXPECT_EQ(writes(db()), (Writes{{c.setting, "/home/me/Ablage für Sicherungen/März.csv"}}));
    }
}

// ---------------------------------------------------------------- moving the database

class SettingsMoveTest : public ::testing::Test {
protected:
    // Each test gets a fresh store, since a move relocates its file; elsewhere is a separate
    // folder to move into.
    void SetUp() override { FilePicker::clear_answers(); }
    void TearDown() override { FilePicker::clear_answers(); }
    TempStore store;
    QTemporaryDir elsewhere;
    DatabaseService& db() { return *store.db; }
    // The file a folder would hold the database under, as the moved database is expected to be
    // named.
    std::string in(const QString& folder) { return QDir(folder).filePath("Lockfolio.db").toStdString(); }
};

TEST_F(SettingsMoveTest, ChoosingTheDatabasesOwnFolderMovesNothing) {
    const std::string db_file = db().get_db_file();
    Window w("windows");
    MainView& view = w.open(db());
    Settings s(w, view);
    TextField* field = s.field("db_box");
    EXPECT_EQ(field->text().toStdString(), db_file);

    // The picker answers with the database's own folder; the field shows the full file path while
    // the pick is a folder.
    s.pick("db_picker_click", store.dir.path(), "db_box", "somewhere else");
    const auto request = FilePicker::last_request();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, FilePicker::Kind::Directory);
    EXPECT_EQ(request->dialog_title, text_of("MainView.open_settings.picker_db_title"));
    EXPECT_EQ(field->text().toStdString(), db_file);
    EXPECT_EQ(w.page.snack_bar(), nullptr);
    EXPECT_EQ(db().get_db_file(), db_file);

    s.pick("db_picker_click", std::nullopt, "db_box", "typed");  // cancelled
    EXPECT_EQ(field->text().toStdString(), db_file);
    EXPECT_EQ(w.page.snack_bar(), nullptr);
}

// The chosen folder is compared with the database's folder as a path, not as
// text. On Windows the stored path may mix "/" and "\" while the picker
// answers with "\" only; here the stored name holds a "\" that the Windows
// form of the dialog takes as a separator.
TEST_F(SettingsMoveTest, TheOwnFolderWrittenWithOtherSeparatorsMovesNothing) {
    // The stored database name is switched first to one mixing "/" and "\"; each pick below must
    // leave a file existing under that name.
    const std::string mixed = store.dir.path().toStdString() + "/data\\Lockfolio.db";
    ASSERT_TRUE(db().update_sys_config("DB_FILE", db().get_db_file(), mixed).success);
    Window w("windows");
    MainView& view = w.open(db());
    Settings s(w, view);
    TextField* field = s.field("db_box");
    ASSERT_EQ(field->text().toStdString(), mixed);
    // Three spellings of the same folder: forward slashes, backslashes with a trailing one, and a
    // "./" segment with a trailing slash.
    for (const QString& folder : {store.dir.path() + "/data", store.dir.path() + "\\data\\",
                                  store.dir.path() + "/./data/"}) {
        SCOPED_TRACE(folder.toStdString());
        s.pick("db_picker_click", folder);
        EXPECT_EQ(w.page.snack_bar(), nullptr) << snack(w);
        EXPECT_EQ(field->text().toStdString(), mixed);
        EXPECT_EQ(db().get_db_file(), mixed);
        EXPECT_TRUE(QFile::exists(QString::fromStdString(mixed)));
    }
}

// Where both names exist, they are compared by the file they name: a link to
// the database's folder, or the folder written with "." and doubled
// separators, is the database's own folder on every platform.
TEST_F(SettingsMoveTest, AnotherNameOfTheOwnFolderMovesNothing) {
    const std::string db_file = db().get_db_file();
    const size_t accounts = db().get_accounts().size();
    const QString link = elsewhere.filePath("link to data");
    // A link to the database's folder, made in the other temporary folder.
    ASSERT_TRUE(QFile::link(store.dir.path(), link));
    for (const QString platform : {"windows", "android"}) {
        SCOPED_TRACE(platform.toStdString());
        Window w(platform);
        MainView& view = w.open(db());
        Settings s(w, view);
        for (const QString& folder : {link, store.dir.path() + "/.//"}) {
            SCOPED_TRACE(folder.toStdString());
            s.pick("db_picker_click", folder);
            EXPECT_EQ(w.page.snack_bar(), nullptr) << snack(w);
            EXPECT_EQ(s.field("db_box")->text().toStdString(), db_file);
            EXPECT_EQ(db().get_db_file(), db_file);
            ASSERT_TRUE(QFile::exists(QString::fromStdString(db_file)));
            // An unchanged account count shows the data is still read from the same file.
            EXPECT_EQ(db().get_accounts().size(), accounts);
        }
    }
}

TEST_F(SettingsMoveTest, TwoMovesInOneOpeningTheSecondFromWhereTheFirstPutTheFile) {
    const QString first = elsewhere.filePath("first, with ünïcode");
    const QString second = elsewhere.filePath("second");
    // The first folder's name has a comma, a space and non-ASCII letters.
    ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
    const std::string old_file = db().get_db_file();
    const size_t accounts = db().get_accounts().size();

    Window w("windows");
    MainView& view = w.open(db());
    Settings s(w, view);
    TextField* field = s.field("db_box");

    s.pick("db_picker_click", first);
    EXPECT_EQ(snack(w), "Database folder updated. " + in(first));
    // Within this opening the field shows the chosen folder; a fresh opening, checked at the end,
    // shows the full file path read from the store.
    EXPECT_EQ(field->text(), first);
    EXPECT_EQ(db().get_db_file(), in(first));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(old_file)));

    s.pick("db_picker_click", second);
    EXPECT_EQ(snack(w), "Database folder updated. " + in(second));
    EXPECT_EQ(field->text(), second);
    // The second move starts from where the first one put the file, so the file in the first
    // folder is gone afterwards.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(in(first))));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(in(second))));
    EXPECT_EQ(db().get_db_file(), in(second));
    EXPECT_EQ(db().get_accounts().size(), accounts);

    s.close();
    EXPECT_EQ(Settings(w, view).field("db_box")->text().toStdString(), in(second));
}

TEST_F(SettingsMoveTest, AFailedMoveShowsTheStoresMessageAloneAndKeepsTheChosenFolder) {
    // A file already in place under the target name makes the move fail.
    ASSERT_TRUE(QFile(QString::fromStdString(in(elsewhere.path()))).open(QIODevice::WriteOnly));  // already taken
    const std::string db_file = db().get_db_file();
    Window w("windows");
    MainView& view = w.open(db());
    Settings s(w, view);

    s.pick("db_picker_click", elsewhere.path());
    // Repeated directly to get the store's message, and to confirm the move still fails and did
    // not happen.
    const OpResult direct = db().update_sys_config("DB_FILE", db_file, in(elsewhere.path()));
    ASSERT_FALSE(direct.success);
    EXPECT_EQ(snack(w), direct.message);
    EXPECT_EQ(s.field("db_box")->text(), elsewhere.path());
    EXPECT_EQ(db().get_db_file(), db_file);
    EXPECT_FALSE(db().get_accounts().empty());

    // The dialog still holds the old path: its own folder is no move.
    SnackBar* bar = w.page.snack_bar();
    // Picking the database's own folder raises no new message and sets the field back to the
    // stored file path.
    s.pick("db_picker_click", store.dir.path());
    EXPECT_EQ(w.page.snack_bar(), bar);
    EXPECT_EQ(s.field("db_box")->text().toStdString(), db_file);
}

TEST_F(SettingsMoveTest, AnErrorTheStoreLetsThroughIsShownAndTheWindowGoesOn) {
    const std::string db_file = db().get_db_file();
    Window w("windows");
    MainView& view = w.open(db());
    Settings s(w, view);
    // The config file in the database's folder is overwritten with text that is not valid JSON
    // after the dialog has opened.
    QFile conf(store.dir.filePath("Lockfolio.conf"));  // damaged while the dialog is open
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write("{ not JSON");
    conf.close();

    s.pick("db_picker_click", elsewhere.path());
    // Some message is shown, and it does not contain the text of that key; the database file stays
    // in its old place.
    EXPECT_FALSE(snack(w).empty());
    EXPECT_EQ(snack(w).find(Config::tr("MainView.open_settings.msg2")), std::string::npos);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(db_file)));
    EXPECT_EQ(s.field("db_box")->text(), elsewhere.path());

    s.choose("lang_box", "zh");  // the dialog still works
    EXPECT_EQ(snack(w), "language updated. zh");
}

// ---------------------------------------------------------------- forms

TEST_F(SettingsDialogTest, DesktopAndPhoneForms) {
    const char* rows[][3] = {
        {"lang_row", "lang_box", "MainView.open_settings.label_lang"},
        {"tz_row", "tz_box", "MainView.open_settings.label_tz"},
        {"db_row", "db_box", "MainView.open_settings.label_db_file"},
        {"export_row", "export_box", "MainView.open_settings.label_export_file"},
        {"import_row", "import_box", "MainView.open_settings.label_import_file"},
    };
    const std::pair<QString, const char*> forms[] = {{"windows", "en"}, {"windows", "fr"}, {"android", "en"}};
    for (const auto& [platform, shown] : forms) {
        SCOPED_TRACE(platform.toStdString() + " " + shown);
        Language lang(shown);
        const bool phone = platform == "android";
        Window w(platform);
        MainView& view = w.open(db());
        // Counted before opening so the three items the pickers add can be checked as a
        // difference.
        const size_t overlay_before = w.page.overlay().items().size();
        Settings s(w, view);
        EXPECT_TRUE(s.dlg->modal());
        EXPECT_EQ(s.find<QLabel>("dialog_title")->text(), text_of("MainView.open_settings.title"));
        EXPECT_EQ(s.find<QWidget>("settings_content")->width(), 520);
        const QList<QWidget*> actions = s.dlg->action_widgets();
        ASSERT_EQ(actions.size(), 1);
        EXPECT_EQ(qobject_cast<QPushButton*>(actions[0])->text(), text_of("MainView.open_settings.close_btn"));
        EXPECT_EQ(w.page.overlay().items().size(), overlay_before + 3);  // the three pickers

        EXPECT_EQ(s.box("lang_box")->count(), 3);
        const QStringList languages = {s.box("lang_box")->itemText(0), s.box("lang_box")->itemText(1),
                                       s.box("lang_box")->itemText(2)};
        EXPECT_EQ(languages, (QStringList{"English", "中文", "Français"}));

        // Starting at -1 lets the first row pass even at y 0; each later row must lie lower than
        // the one before.
        int top = -1;
        for (const auto& r : rows) {
            SCOPED_TRACE(r[0]);
            QWidget* row = s.find<QWidget>(r[0]);
            EXPECT_GT(row->y(), top);  // in this order, top to bottom
            top = row->y();
            QWidget* control = s.find<QWidget>(r[1]);
            // Controls are 300 wide on the desktop and 200 on a phone.
            EXPECT_EQ(control->width(), phone ? 200 : 300);
            // On a phone the caption sits inside the control and the row has no label of its own;
            // on the desktop the control has no caption and the row holds one right-aligned label
            // 120 wide, left of the control.
            const QString label = qobject_cast<Dropdown*>(control) ? qobject_cast<Dropdown*>(control)->label()
                                                                   : qobject_cast<TextField*>(control)->label();
            EXPECT_EQ(label, phone ? text_of(r[2]) : QString());
            const QList<QLabel*> texts = row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
            if (phone) {
                EXPECT_TRUE(texts.isEmpty());
            } else {
                ASSERT_EQ(texts.size(), 1);
                EXPECT_EQ(texts[0]->text(), text_of(r[2]));
                EXPECT_EQ(texts[0]->width(), 120);
                EXPECT_TRUE(texts[0]->alignment() & Qt::AlignRight);
                EXPECT_LT(texts[0]->x(), control->x());
                // The whole text is readable: on one line, or wrapped within the box.
                const QLabel* label = texts[0];
                const QRect box = label->contentsRect();
                // Checked only when the text is wider than the label's contents: it must then wrap
                // and the wrapped text must fit the label's height.
                if (label->fontMetrics().horizontalAdvance(label->text()) > box.width()) {
                    EXPECT_TRUE(label->wordWrap());
                    EXPECT_LE(label->heightForWidth(box.width()), box.height());
                }
            }
        }
        // The language row has no buttons; each picker button's text is a single space.
        EXPECT_EQ(s.find<QWidget>("lang_row")->findChildren<QPushButton*>().size(), 0);
        for (const char* button : {"db_picker_click", "export_picker_click", "import_picker_click"})
            EXPECT_EQ(s.find<QPushButton>(button)->text(), " ");
    }
}

}  // namespace

// Each picker opens in the folder of the path its field shows at the click,
// also a path typed there and not stored; a folder that does not exist gives
// way to its nearest parent that does.
TEST_F(SettingsDialogTest, PickersOpenInTheFolderOfTheirFieldsPath) {
    // A backups folder exists inside a temporary folder, and nothing named gone is made within it.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("backups"));
    const QString backups = QDir(dir.path()).filePath("backups");
    Window w("windows");
    MainView& view = w.open(db());
    Settings s(w, view);
    const QString db_folder = QFileInfo(QString::fromStdString(db().get_db_file())).absolutePath();
    const struct {
        const char* button;
        const char* field;
        QString typed;
        QString folder;
    } cases[] = {
        {"db_picker_click", "db_box", {}, db_folder},
        {"export_picker_click", "export_box", backups + "/out.csv", backups},
        {"import_picker_click", "import_box", backups + "/gone/in.csv", backups},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        s.pick(c.button, std::nullopt, c.field, c.typed);
        const auto request = FilePicker::last_request();
        ASSERT_TRUE(request);
        // Canonical paths are compared so different spellings of one folder count as equal.
        EXPECT_EQ(QFileInfo(request->initial_directory).canonicalFilePath(), QFileInfo(c.folder).canonicalFilePath());
    }
}
