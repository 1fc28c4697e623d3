// The export and import dialogs, opened from the toolbar and confirmed or
// cancelled with their buttons; the files and the store are checked after.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>

#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "db_service.h"
#include "fit_support.h"
#include "global_config.h"
#include "main_view.h"
#include "page.h"
#include "ui_test_support.h"
#include "wrap_label.h"

namespace {

using namespace ui_test;
using Names = std::vector<std::string>;

// Looks the key up through Config::tr in the current language, so expected texts follow whichever
// Language scope is active in the test.
QString tr(const char* key) { return QString::fromStdString(Config::tr(key)); }

// Members are built in declaration order, so csv can use files' path; moving csv above files would
// build it from an uninitialised directory.
class ExportImportTest : public ::testing::Test {
protected:
    TempStore store;  // the three sample accounts
    QTemporaryDir files;
    // Only a path: nothing creates the file here, so a test that never exports starts with no file
    // at the import path.
    QString csv = files.filePath("vault.csv");
    Window w{"windows"};

    DatabaseService& db() { return *store.db; }
    // ASSERT in a void helper only returns from the helper, so the calling test goes on after a
    // failed write, with the failure recorded.
    void set_setting(const char* name, const QString& value) {
        ASSERT_TRUE(db().update_sys_config(name, std::nullopt, value.toStdString()).success);
    }
    // Both settings point at csv; the dialogs read them when they open, as the failure test shows
    // by blanking them after the view is open.
    MainView& open_view() {
        set_setting("EXPORT_FILE", csv);
        set_setting("IMPORT_FILE", csv);
        return w.open(db());
    }
    // Clicks the toolbar button with this object name and returns the page's current dialog even
    // when the check fails, so callers get whatever dialog() gave.
    Dialog* open_dialog(const char* handler) {
        QTest::mouseClick(w.find<QToolButton>(handler), Qt::LeftButton);
        Dialog* dlg = w.page.dialog();
        EXPECT_TRUE(dlg && dlg->is_open()) << handler;
        return dlg;
    }
    static void press(Dialog* dlg, const char* button) {
        QTest::mouseClick(dlg->findChild<QPushButton*>(button), Qt::LeftButton);
    }
    static QString label_text(Dialog* dlg, const char* name) { return dlg->findChild<QLabel*>(name)->text(); }
    // A missing or unreadable file reads as an empty array, so comparisons treat it like an empty
    // file.
    QByteArray file_bytes() {
        QFile f(csv);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Narrows the list with the filter, to see that an import resets it.
    void narrow(MainView& view) {
        // With the filter on, "l" leaves two of the three sample accounts, so a later reset has
        // something to undo.
        click_box(view.filter_checkbox);
        QTest::keyClicks(view.filter_text_field, "l");
        ASSERT_EQ(shown_names(view), (Names{"Netflix", "Walmart"}));
    }
    // The list must match the stored accounts in store order, the first row selected, and the
    // detail name that row's name, or blank for an empty store.
    void expect_filter_reset_and_all_shown(MainView& view) {
        EXPECT_FALSE(view.filter_checkbox->isChecked());
        EXPECT_EQ(view.filter_text_field->text(), "");
        EXPECT_FALSE(view.filter);
        Names stored;
        for (const AccountRow& row : db().get_accounts(true)) stored.push_back(row.acc_name);
        EXPECT_EQ(shown_names(view), stored);
        EXPECT_EQ(view.selected_index, 0);
        EXPECT_EQ(w.text("detail_name").toStdString(), stored.empty() ? "" : stored.front());
    }
};

TEST_F(ExportImportTest, UntouchedDialogsExportAndImportEncryptedFields) {
    MainView& view = open_view();
    // Stored and decrypted reads come back in the same order, so index i names the same account in
    // raw and clear.
    const std::vector<AccountRow> raw = db().get_accounts(false);
    const std::vector<AccountRow> clear = db().get_accounts(true);

    Dialog* dlg = open_dialog("_export_data");
    EXPECT_TRUE(dlg->findChild<QRadioButton*>("radio_encrypt")->isChecked());
    press(dlg, "confirm_btn");
    EXPECT_EQ(w.page.snack_text(), "Export to " + csv + " success.");
    EXPECT_FALSE(dlg->is_open());
    // Password and comment columns hold the stored fields as Base64; nothing in clear.
    const QByteArray written = file_bytes();
    // The header row ends with CRLF, like every row the export writes.
    ASSERT_TRUE(written.startsWith("acc_name,login_name,password,comment,created_at,updated_at\r\n"));
    for (size_t i = 0; i < raw.size(); ++i) {
        // Each stored ciphertext appears as Base64, and the clear password appears nowhere, so the
        // file holds only encrypted fields.
        EXPECT_TRUE(written.contains(QByteArray::fromStdString(raw[i].password).toBase64())) << i;
        EXPECT_TRUE(written.contains(QByteArray::fromStdString(raw[i].comment).toBase64())) << i;
        EXPECT_FALSE(written.contains(QByteArray::fromStdString(clear[i].password))) << i;
    }

    // The import replaces what changed since, and the fields decrypt again.
    ASSERT_TRUE(db().add_account("Extra", "x", "y").success);
    // The account added straight to the store shows only after this reload; the import below must
    // drop it, bringing the count back to three.
    view._show_all_accounts();
    narrow(view);
    dlg = open_dialog("_import_data");
    // The import box is ticked by default, matching the encrypted export above.
    EXPECT_TRUE(dlg->findChild<QCheckBox*>("encrypt_checkbox")->isChecked());
    press(dlg, "confirm_btn");
    EXPECT_EQ(w.page.snack_text(), "Import from " + csv + " success.");
    EXPECT_FALSE(dlg->is_open());
    const std::vector<AccountRow> back = db().get_accounts(true);
    // Equal to the original count: Extra is gone, so the import replaces the accounts rather than
    // adding to them.
    ASSERT_EQ(back.size(), clear.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].acc_name, clear[i].acc_name);
        EXPECT_EQ(back[i].password, clear[i].password);
        EXPECT_EQ(back[i].comment, clear[i].comment);
    }
    expect_filter_reset_and_all_shown(view);
}

TEST_F(ExportImportTest, NoEncryptAndUntickedBoxUsePlainText) {
    MainView& view = open_view();
    const std::vector<AccountRow> raw = db().get_accounts(false);
    const std::vector<AccountRow> clear = db().get_accounts(true);

    Dialog* dlg = open_dialog("_export_data");
    // Choosing No Encrypt writes decrypted fields, so every clear password must appear in the
    // file.
    click_box(dlg->findChild<QRadioButton*>("radio_no_encrypt"));
    press(dlg, "confirm_btn");
    EXPECT_EQ(w.page.snack_text(), "Export to " + csv + " success.");
    const QByteArray written = file_bytes();
    for (const AccountRow& row : clear) EXPECT_TRUE(written.contains(QByteArray::fromStdString(row.password)));
    // Only the first account's Base64 ciphertext is checked for absence.
    EXPECT_FALSE(written.contains(QByteArray::fromStdString(raw[0].password).toBase64()));

    narrow(view);
    dlg = open_dialog("_import_data");
    // Unticking the box makes the import read the file as plain text, matching the plain export.
    click_box(dlg->findChild<QCheckBox*>("encrypt_checkbox"));
    press(dlg, "confirm_btn");
    EXPECT_EQ(w.page.snack_text(), "Import from " + csv + " success.");
    const std::vector<AccountRow> back_raw = db().get_accounts(false);
    const std::vector<AccountRow> back = db().get_accounts(true);
    ASSERT_EQ(back.size(), clear.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].password, clear[i].password);
        EXPECT_EQ(back[i].comment, clear[i].comment);
        // The clear fields match, yet the stored bytes must differ from before the import, so the
        // import stores each field encrypted again.
        EXPECT_NE(back_raw[i].password, raw[i].password) << "encrypted anew";
    }
    expect_filter_reset_and_all_shown(view);
}

TEST_F(ExportImportTest, StoreFailuresAreShownAndCloseTheDialog) {
    MainView& view = open_view();

    // No export or import path: the location lines end with the blank.
    set_setting("EXPORT_FILE", "");
    set_setting("IMPORT_FILE", "");
    // With an empty setting the export label still shows its parentheses and the translated word,
    // with nothing after the blank.
    Dialog* dlg = open_dialog("_export_data");
    EXPECT_EQ(label_text(dlg, "export_location"), "(Export Location: )");
    press(dlg, "confirm_btn");
    // A bad path is reported and the dialog closes all the same, unlike the decrypt failures
    // further down.
    EXPECT_EQ(w.page.snack_text(), "Error: Invalid export dir!");
    EXPECT_FALSE(dlg->is_open());

    narrow(view);
    dlg = open_dialog("_import_data");
    // The import label has no parentheses, unlike the export one.
    EXPECT_EQ(label_text(dlg, "import_location"), "csv file location: ");
    press(dlg, "confirm_btn");
    EXPECT_EQ(w.page.snack_text(), "Error: Invalid import dir!");
    EXPECT_FALSE(dlg->is_open());
    expect_filter_reset_and_all_shown(view);  // reloaded all the same

    // A missing import file: the store's failure, the accounts as they were.
    set_setting("IMPORT_FILE", csv);
    // The previous import reset the filter, so it is narrowed again to see this import reset it
    // too.
    narrow(view);
    dlg = open_dialog("_import_data");
    EXPECT_EQ(label_text(dlg, "import_location"), "csv file location: " + csv);
    press(dlg, "confirm_btn");
    // Only the prefix is fixed; the rest is the store's own failure text.
    EXPECT_TRUE(w.page.snack_text().startsWith("Import from " + csv + " failed: ")) << w.page.snack_text().toStdString();
    EXPECT_FALSE(dlg->is_open());
    EXPECT_EQ(db().get_accounts(true).size(), 3u);
    expect_filter_reset_and_all_shown(view);

    // An empty store has nothing to export, whatever the path.
    for (const AccountRow& row : db().get_accounts(false)) db().delete_account(row.acc_name);
    // EXPORT_FILE is still blank here, so seeing the empty-store message instead of the path error
    // shows that check comes first; csv was never written.
    dlg = open_dialog("_export_data");
    press(dlg, "confirm_btn");
    EXPECT_EQ(w.page.snack_text(), "No data in table!");
    EXPECT_FALSE(dlg->is_open());
    EXPECT_FALSE(QFile::exists(csv));
}

TEST_F(ExportImportTest, CancelDoesNothingAndOnlyCancelOrConfirmCloses) {
    MainView& view = open_view();
    {
        QFile f(csv);  // an import of this file would empty the store
        // A header with no rows: if a cancelled import ran, the store would drop to zero accounts
        // and the count check below would fail.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("acc_name,login_name,password,comment,created_at,updated_at\r\n");
    }
    const QByteArray before = file_bytes();
    narrow(view);
    for (const char* handler : {"_export_data", "_import_data"}) {
        SCOPED_TRACE(handler);
        Dialog* dlg = open_dialog(handler);
        EXPECT_TRUE(dlg->modal());
        QTest::mouseClick(dlg->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));  // the scrim
        // Neither a click on the scrim nor Escape closes the modal dialog; only its buttons do.
        EXPECT_TRUE(dlg->is_open());
        QTest::keyClick(dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg->is_open());
        press(dlg, "cancel_btn");
        EXPECT_FALSE(dlg->is_open());
    }
    // Unchanged bytes show the cancelled export wrote nothing over the file.
    EXPECT_EQ(file_bytes(), before);
    EXPECT_EQ(db().get_accounts(true).size(), 3u);
    EXPECT_EQ(w.page.snack_text(), "");
    // Still the two narrowed rows and the filter on: a cancel reloads nothing and resets nothing.
    EXPECT_EQ(shown_names(view), (Names{"Netflix", "Walmart"}));  // no reload either
    EXPECT_TRUE(view.filter);
}

TEST_F(ExportImportTest, PlainExportOfAFieldThatDoesNotDecryptShowsTheErrorAndStaysOpen) {
    open_view();
    // Writes a comment that the store cannot decrypt, as the read below confirms by throwing.
    store.exec_sql("UPDATE accounts SET comment = x'00112233445566778899aabbccddeeff00112233445566778899aabb' "
                   "WHERE acc_name = 'Walmart'");
    std::string error;
    // Catches the store's own message from a decrypted read, so the snack text can be compared
    // with it exactly.
    try {
        db().get_accounts(true);
    } catch (const std::exception& e) {
        error = e.what();
    }
    ASSERT_FALSE(error.empty());

    Dialog* dlg = open_dialog("_export_data");
    click_box(dlg->findChild<QRadioButton*>("radio_no_encrypt"));
    press(dlg, "confirm_btn");
    EXPECT_EQ(w.page.snack_text().toStdString(), error);
    // The decrypt error keeps the dialog open, unlike the path and empty-store errors, and no file
    // is written.
    EXPECT_TRUE(dlg->is_open());
    EXPECT_FALSE(QFile::exists(csv));
    press(dlg, "cancel_btn");
    EXPECT_FALSE(dlg->is_open());
}

// A failed import leaves the stored accounts as they were; when one of them
// does not decrypt, the reload after it fails.
TEST_F(ExportImportTest, ImportWhoseReloadFailsShowsTheErrorAndStaysOpen) {
    MainView& view = open_view();  // no file at the import path
    narrow(view);
    // The comment is broken after narrowing, so the list on screen still holds the two rows read
    // before.
    store.exec_sql("UPDATE accounts SET comment = x'00112233445566778899aabbccddeeff00112233445566778899aabb' "
                   "WHERE acc_name = 'Walmart'");
    Dialog* dlg = open_dialog("_import_data");
    press(dlg, "confirm_btn");
    // The missing file fails the import, then the reload fails on the broken comment; the snack
    // shows the reload's error.
    EXPECT_EQ(w.page.snack_text(), "Decryption failed (invalid key or corrupted data)");
    EXPECT_TRUE(dlg->is_open());
    EXPECT_EQ(shown_names(view), (Names{"Netflix", "Walmart"}));  // the list as it was
    EXPECT_FALSE(view.filter_checkbox->isChecked());             // the filter reset came first
    EXPECT_EQ(view.filter_text_field->text(), "");
    press(dlg, "cancel_btn");
    EXPECT_FALSE(dlg->is_open());
}

// What the dialogs say, in each language: the spans each on their own line,
// the check box's three-line label, and the warning with its bold words and
// every line break of the text.
TEST_F(ExportImportTest, DialogTextsKeepTheirLinesAndBoldWords) {
    struct Case {
        const char* lang;
        QStringList warning_lines;
        QSet<QString> bold;
    };
    // English renders with a blank line between its last two sentences; Chinese and French render
    // as two lines.
    const Case cases[] = {
        {"en",
         {"The import operation will delete all existing data and replace it with backup data!",
          "This operation is irreversible.", "", "Do you want to continue?"},
         {"delete all existing data", "irreversible"}},
        {"zh", {"导入操作将删除所有的记录，并用备份数据替换！", "此操作是不可恢复的，确定要继续吗？"}, {"所有的记录", "不可恢复的"}},
        {"fr",
         {"L'import va supprimer toutes les entrées existantes et les remplacer par les données de sauvegarde !",
          "Cette opération est irréversible. Voulez-vous continuer ?"},
         {"toutes les entrées", "irréversible"}},
    };
    open_view();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        // Switches the language for this iteration only; tr() and the dialog texts follow it.
        Language lang(c.lang);

        Dialog* dlg = open_dialog("_export_data");
        auto* title = dlg->findChild<QLabel*>("dialog_title");
        EXPECT_EQ(title->text(), tr("MainView.export_data.title"));
        EXPECT_EQ(title->font().pixelSize(), 20);
        EXPECT_TRUE(title->font().bold());
        // Radio labels are compared with fixed English words, the same in every case.
        EXPECT_EQ(dlg->findChild<QRadioButton*>("radio_encrypt")->text(), "Encrypt");
        EXPECT_EQ(dlg->findChild<QRadioButton*>("radio_no_encrypt")->text(), "No Encrypt");
        // The three spans are joined without any separator in one label.
        EXPECT_EQ(label_text(dlg, "encrypted_warning"),
                  tr("MainView.export_data.span1") + tr("MainView.export_data.span2") + tr("MainView.export_data.span3"));
        EXPECT_EQ(label_text(dlg, "plain_warning"),
                  tr("MainView.export_data.span5") + tr("MainView.export_data.span6") + tr("MainView.export_data.span7"));
        // The translated word and the path are separated by one blank, all inside parentheses.
        EXPECT_EQ(label_text(dlg, "export_location"), "(" + tr("MainView.export_data.location") + " " + csv + ")");
        EXPECT_EQ(dlg->findChild<QLabel*>("export_location")->font().pixelSize(), 10);
        // Top to bottom: Encrypt, its spans, No Encrypt, its spans, the location.
        int y = -1;
        for (const char* name : {"radio_encrypt", "encrypted_warning", "radio_no_encrypt", "plain_warning", "export_location"}) {
            // mapTo gives each control's top in dialog coordinates, however deeply it is nested.
            const int at = dlg->findChild<QWidget*>(name)->mapTo(dlg, QPoint()).y();
            EXPECT_GT(at, y) << name;
            y = at;
        }
        EXPECT_LT(dlg->findChild<QPushButton*>("cancel_btn")->x(), dlg->findChild<QPushButton*>("confirm_btn")->x());
        EXPECT_EQ(dlg->findChild<QPushButton*>("confirm_btn")->text(), tr("MainView.export_data.confirm_btn"));
        press(dlg, "cancel_btn");

        dlg = open_dialog("_import_data");
        EXPECT_EQ(dlg->findChild<QLabel*>("dialog_title")->text(), tr("MainView.import_data.title"));
        auto* box = dlg->findChild<QCheckBox*>("encrypt_checkbox");
        EXPECT_EQ(box->text(), tr("MainView.import_data.label"));
        // Two newlines, so the box's label runs over three lines.
        EXPECT_EQ(box->text().count('\n'), 2);
        auto* warning = dlg->findChild<QLabel*>("import_warning");
        ASSERT_EQ(warning->textFormat(), Qt::MarkdownText);
        QTextDocument shown;
        // Renders the markdown into a document so the lines and bold runs are compared as shown,
        // not as markdown source.
        shown.setMarkdown(warning->text());
        EXPECT_EQ(shown.toPlainText().split('\n'), c.warning_lines);
        QSet<QString> bold;
        // Fragments split wherever the character format changes, so each bold run comes out as one
        // string; any weight from Bold up counts.
        for (QTextBlock block = shown.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().fontWeight() >= QFont::Bold) bold.insert(it.fragment().text());
        // Set equality: every expected bold run is present and nothing else is bold.
        EXPECT_EQ(bold, c.bold);
        EXPECT_EQ(label_text(dlg, "import_location"), tr("MainView.import_data.location") + " " + csv);
        press(dlg, "cancel_btn");
    }
}

// Every line of a label's text fits its width and every line fits its height:
// nothing of the text is cut.
::testing::AssertionResult text_shown_whole(QLabel* label) {
    if (!label) return ::testing::AssertionFailure() << "missing";
    // A WrapLabel lays its text out in an inner view, so lines are measured in that view's
    // document against its viewport, not with the label's font metrics.
    if (auto* wrap = qobject_cast<WrapLabel*>(label)) {
        QTextDocument* doc = wrap->view()->document();
        // The result is unused; the call is there for its side effect of laying out the document
        // before the block layouts are read.
        doc->documentLayout()->documentSize();
        const int room = wrap->view()->viewport()->width();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            for (int i = 0; b.layout() && i < b.layout()->lineCount(); ++i)
                if (b.layout()->lineAt(i).naturalTextWidth() > room)
                    return ::testing::AssertionFailure() << "a line of " << b.layout()->lineAt(i).naturalTextWidth()
                                                         << " px in " << room;
        // One pixel of slack in height; anything more means the bottom of the text is cut.
        if (doc->size().height() > wrap->view()->viewport()->height() + 1)
            return ::testing::AssertionFailure() << "text of " << doc->size().height() << " px in "
                                                 << wrap->view()->viewport()->height();
        return ::testing::AssertionSuccess();
    }
    // A plain QLabel is measured with word wrap in a 100000-pixel-tall box, so only the width
    // limits the layout, then compared with the contents rect.
    const QRect room = label->contentsRect();
    const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000),
                                                         Qt::AlignLeft | Qt::TextWordWrap, label->text());
    if (need.width() > room.width() || need.height() > room.height())
        return ::testing::AssertionFailure() << "text of " << need.width() << "x" << need.height() << " in "
                                             << room.width() << "x" << room.height();
    return ::testing::AssertionSuccess();
}

TEST_F(ExportImportTest, LongPathsWithoutBlanksShowWholeBreakingInsideNames) {
    // A 229-character Windows path without a blank.
    QString path = "C:\\Users\\Administrator\\AppData\\Roaming\\";
    while (path.size() < 215) path += "VeryLongFolderName_";
    // Cut to 215 characters, then 14 more for the backslash and file name: 215 + 14 = 229.
    path = path.left(215) + "\\Lockfolio.csv";
    ASSERT_EQ(path.size(), 229);
    set_setting("EXPORT_FILE", path);
    set_setting("IMPORT_FILE", path);
    // Two window sizes per platform, down to 320 by 568 on android.
    for (const auto& [platform, width, height] :
         {std::tuple{"windows", 1000, 700}, {"windows", 800, 600}, {"android", 400, 800}, {"android", 320, 568}}) {
        SCOPED_TRACE(std::string(platform) + " " + std::to_string(width));
        // A fresh Window per case on the shared store, sized before the view opens.
        Window win(platform);
        win.page.resize(width, height);
        MainView& view = win.open(db());
        for (auto [open, name] : {std::pair{&MainView::_export_data, "export_location"},
                                  std::pair{&MainView::_import_data, "import_location"}}) {
            (view.*open)();
            QCoreApplication::processEvents();
            Dialog* dlg = win.page.dialog();
            ASSERT_TRUE(dlg && dlg->is_open());
            auto* location = dlg->findChild<QLabel*>(name);
            ASSERT_NE(location, nullptr);
            EXPECT_TRUE(location->text().contains(path));
            // Scrolls the label into view first, so shown_whole judges its place on the page and
            // text_shown_whole its cut text.
            scroll_to(location);
            EXPECT_TRUE(shown_whole(location, &win.page)) << name;
            EXPECT_TRUE(text_shown_whole(location)) << name;
            // The whole dialog must lie inside the page at each size.
            EXPECT_TRUE(win.page.rect().contains(dlg->geometry()));
            win.page.close(dlg);
        }
    }
}

TEST_F(ExportImportTest, ImportDialogGapsAreEvenInEveryLanguage) {
    open_view();
    for (const char* shown : {"en", "zh", "fr"}) {
        for (const auto& [width, height] : {std::pair{1000, 700}, {800, 600}}) {
            SCOPED_TRACE(std::string(shown) + " " + std::to_string(width));
            Language lang(shown);
            // Resized before the dialog opens, so it is laid out at this size.
            w.page.resize(width, height);
            Dialog* dlg = open_dialog("_import_data");
            settle();
            // Rectangles in dialog coordinates, so gaps can be compared across nesting.
            auto rect_of = [dlg](const char* name) {
                QWidget* c = dlg->findChild<QWidget*>(name);
                return QRect(c->mapTo(dlg, QPoint()), c->size());
            };
            const QRect box = rect_of("encrypt_checkbox"), warning = rect_of("import_warning"),
                        location = rect_of("import_location"), cancel = rect_of("cancel_btn");
            ASSERT_TRUE(box.isValid() && warning.isValid() && location.isValid());
            // Each control as high as its text; 10 between them, and the
            // dialog's own padding between the last one and the buttons.
            for (const char* name : {"encrypt_checkbox", "import_warning", "import_location"}) {
                QWidget* c = dlg->findChild<QWidget*>(name);
                // Up to 2 pixels above heightForWidth: no control is stretched taller than its
                // text.
                EXPECT_LE(c->height(), c->heightForWidth(c->width()) + 2) << name;
            }
            // QRect::bottom is top + height - 1, hence the extra 1: a box ending at row 99 and a
            // warning starting at 110 leave a gap of 10.
            EXPECT_NEAR(warning.top() - box.bottom() - 1, 10, 1);
            EXPECT_NEAR(location.top() - warning.bottom() - 1, 10, 1);
            // Only an upper bound of 32 pixels between the location and the buttons.
            EXPECT_LE(cancel.top() - location.bottom() - 1, 24 + 8) << "room above the buttons";
            press(dlg, "cancel_btn");
        }
    }
}

}  // namespace
