// Export of the account list to CSV and import back, in encrypted and plain mode.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base64.h"
#include "csv.h"
#include "store_test_support.h"

namespace {

namespace fs = std::filesystem;

// The exact first line every export starts with: the six column names in store order, ended by
// CRLF. Tests use it both to check exports and to build import files, and the import drops the
// first record whatever it holds.
const std::string kHeaderLine = "acc_name,login_name,password,comment,created_at,updated_at\r\n";

// An account as the tests compare it: every field, times with "no value" kept apart.
using Row = std::tuple<std::string, std::string, std::string, std::string, std::optional<std::string>,
                       std::optional<std::string>>;

// Copies each account into a tuple so that whole lists compare with one EXPECT_EQ, in store order;
// an unset time stays std::nullopt and is never equal to an empty string.
std::vector<Row> rows_of(const std::vector<AccountRow>& accounts) {
    std::vector<Row> out;
    for (const auto& a : accounts)
        out.emplace_back(a.acc_name, a.login_name, a.password, a.comment, a.created_at, a.updated_at);
    return out;
}

// Collects only the entry names, not full paths, as a set so that order does not matter; comparing
// two calls shows that no temporary or stray file was left. directory_iterator throws if the
// folder does not exist.
std::set<std::string> folder_entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Each test starts from OpenStoreTest's opened store in `dir`; the fixture adds the one path that
// both export and import use.
class CsvExportImportTest : public OpenStoreTest {
protected:
    // SetUp asserts that export and import name the same file, so that export_csv followed by
    // import_csv reads back exactly what was just written. at() throws if either setting is
    // absent.
    void SetUp() override {
        OpenStoreTest::SetUp();
        csv_path = store->get_sys_config().at("EXPORT_FILE");
        ASSERT_EQ(csv_path, store->get_sys_config().at("IMPORT_FILE"));
    }

    // Accounts whose texts need quoting, non-ASCII text and empty fields; one is edited.
    void add_awkward_accounts() {
        // The comma in the login, the quote in the password and the line break in the comment each
        // force quoting; the comment also carries multibyte UTF-8.
        ASSERT_TRUE(store->add_account("Tricky", "a,b", "pa\"ss", "line1\nline2 — Zoë 密码 🔑").success);
        ASSERT_TRUE(store->add_account("Bare", "me", "pw").success);
        // An empty name and login become empty fields, and the CRLF inside the comment must
        // survive quoting.
        ASSERT_TRUE(store->add_account("", "", "x", "comma, \"quote\"\r\nCRLF").success);
        ASSERT_TRUE(store->update_account("Bare", "me2").success);
    }

    // get_accounts(false) gives the stored values, with password and comment still encrypted, so
    // comparing raw() before and after shows whether the database changed at all.
    std::vector<Row> raw() { return rows_of(store->get_accounts(false)); }
    // get_accounts(true) gives decrypted texts, used where only the meaning has to match.
    std::vector<Row> texts() { return rows_of(store->get_accounts(true)); }

    // Overwrites the shared CSV path on each call, so every import reads only the text given here.
    OpResult import_text(const std::string& text, bool enc) {
        write_text(csv_path, text);
        return store->import_csv(enc);
    }

    std::string csv_path;
};

TEST_F(CsvExportImportTest, PlainExportWritesTheDialect) {
    add_awkward_accounts();
    // The decrypted accounts are read before the export so the expected bytes are built from the
    // same values in the same order.
    const auto accounts = store->get_accounts(true);

    const OpResult r = store->export_csv(false);
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.message, "Export to " + csv_path + " success.");

    const std::string file = read_text(csv_path);
    // rfind(x, 0) == 0 is a starts-with test: the header must be the very first bytes.
    ASSERT_EQ(file.rfind(kHeaderLine, 0), 0u) << "header first, no signature";
    ASSERT_GE(file.size(), 2u);
    // Every record, the last one included, ends in CRLF.
    EXPECT_EQ(file.substr(file.size() - 2), "\r\n");

    // The expected file is built with csv::append_record, turning unset times into empty fields,
    // so the export must quote exactly as that function does.
    std::string expected = kHeaderLine;
    for (const auto& a : accounts) {
        const std::string created = a.created_at.value_or(""), updated = a.updated_at.value_or("");
        std::vector<std::string_view> f = {a.acc_name, a.login_name, a.password, a.comment, created, updated};
        csv::append_record(expected, f);
    }
    EXPECT_EQ(file, expected);
    // The same bytes spelled out for the accounts that need quoting.
    ASSERT_EQ(accounts[3].acc_name, "Tricky");
    // Traced: "a,b" is quoted for its comma, pa"ss becomes "pa""ss", the comment keeps its bare LF
    // inside quotes, and the unset update time ends the record as an empty field.
    EXPECT_NE(file.find("\r\nTricky,\"a,b\",\"pa\"\"ss\",\"line1\nline2 — Zoë 密码 🔑\"," +
                        *accounts[3].created_at + ",\r\n"),
              std::string::npos);
    // Two empty leading fields, then the comment with its inner quotes doubled and its CRLF kept
    // inside the quotes.
    EXPECT_NE(file.find("\r\n,,x,\"comma, \"\"quote\"\"\r\nCRLF\"," + *accounts[5].created_at + ",\r\n"),
              std::string::npos);
    // An account that was already there before the test is written as well, starting a record.
    EXPECT_NE(file.find("\r\nNetflix,"), std::string::npos);
}

TEST_F(CsvExportImportTest, EncryptedRoundTripRestoresTheStoredBytes) {
    add_awkward_accounts();
    const auto before = raw();

    ASSERT_TRUE(store->export_csv(true).success);
    // records[0] is the header, so account i is records[i + 1].
    const auto records = csv::parse(read_text(csv_path));
    ASSERT_EQ(records.size(), before.size() + 1);
    for (size_t i = 0; i < before.size(); ++i) {
        // In encrypted mode, password (field 2) and comment (field 3) are the Base64 of the stored
        // bytes, not of the texts.
        EXPECT_EQ(records[i + 1][2], base64_encode(std::get<2>(before[i])));
        EXPECT_EQ(records[i + 1][3], base64_encode(std::get<3>(before[i])));
        // Even the short or default comments give at least 40 Base64 characters, so the stored
        // ciphertext is what is written.
        EXPECT_GE(records[i + 1][3].size(), 40u);
    }

    // Change the store so that the import has something to undo.
    ASSERT_TRUE(store->delete_account("Tricky").success);
    // Deleting one account and adding another lets the check below show that the import replaces
    // the whole list: Newcomer must be gone and Tricky back.
    ASSERT_TRUE(store->add_account("Newcomer", "n", "p").success);

    const OpResult r = store->import_csv(true);
    EXPECT_TRUE(r.success) << r.message;
    EXPECT_EQ(r.message, "Import from " + csv_path + " success.");

    auto expected = before;
    for (auto& row : expected)
        if (!std::get<5>(row)) std::get<5>(row) = "";  // a time without value comes back as empty text
    // The stored bytes match exactly, so an encrypted import stores the decoded bytes as they are,
    // without encrypting them again.
    EXPECT_EQ(raw(), expected);
    // Every restored value still decrypts under the store's key.
    EXPECT_NO_THROW(store->get_accounts(true));
}

TEST_F(CsvExportImportTest, PlainRoundTripRestoresTheTexts) {
    add_awkward_accounts();
    const auto before_raw = raw();
    auto expected = texts();
    for (auto& row : expected) {
        // A CRLF inside a quoted field is read back as LF, so the imported comment differs from
        // the one exported.
        if (std::get<3>(row) == "comma, \"quote\"\r\nCRLF") std::get<3>(row) = "comma, \"quote\"\nCRLF";
        if (!std::get<5>(row)) std::get<5>(row) = "";
    }

    ASSERT_TRUE(store->export_csv(false).success);
    const OpResult r = store->import_csv(false);
    ASSERT_TRUE(r.success) << r.message;

    // The texts match once the line-end and empty-time adjustments above are applied.
    EXPECT_EQ(texts(), expected);
    const auto after_raw = raw();
    ASSERT_EQ(after_raw.size(), before_raw.size());
    // A plain import encrypts each text again, and the same text gives different stored bytes each
    // time, so each password's raw value must change.
    for (size_t i = 0; i < after_raw.size(); ++i)
        EXPECT_NE(std::get<2>(after_raw[i]), std::get<2>(before_raw[i])) << "encrypted afresh";
}

TEST_F(CsvExportImportTest, ImportReadsFilesFromOtherWriters) {
    struct Case {
        const char* what;
        std::string text;
        // Each list is the whole store after that one import, since every import replaces all
        // accounts.
        std::vector<Row> expected;  // decrypted
    };
    const std::vector<Case> cases = {
        {"header only", kHeaderLine, {}},
        {"no header: the first record is dropped",
         "A,l,p,c,t1,t2\r\nB,l,p,c,t1,t2\r\n",
         {{"B", "l", "p", "c", "t1", "t2"}}},
        {"other header names, LF line ends, no final line end",
         "x,y,z\nA,l,p,c,t1,t2\nB,l2,p2,c2,,",
         {{"A", "l", "p", "c", "t1", "t2"}, {"B", "l2", "p2", "c2", "", ""}}},
        {"CR line ends, also inside a quoted field",
         "h\rA,l,p,\"c1\rc2\r\nc3\",t1,\r",
         {{"A", "l", "p", "c1\nc2\nc3", "t1", ""}}},
        {"signature before the header",
         "\xEF\xBB\xBF" + kHeaderLine + "Zoë,密码,🔑,,t,\r\n",
         {{"Zoë", "密码", "🔑", "", "t", ""}}},
        {"the same name twice: the later record wins",
         kHeaderLine + "A,first,p1,,,\r\nB,l,p,,,\r\nA,second,p2,,,\r\n",
         {{"B", "l", "p", "", "", ""}, {"A", "second", "p2", "", "", ""}}},
        {"a spreadsheet's quoting",
         kHeaderLine + "\"A\",\"l\",\"p,\"\"q\"\"\",\"\",\"t\",\"\"\r\n",
         {{"A", "l", "p,\"q\"", "", "t", ""}}},
    };
    // The cases run in turn against one store; each import replaces what the case before it left.
    // In the duplicate case, B comes first and A second, holding the second record's values.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OpResult r = import_text(c.text, false);
        EXPECT_TRUE(r.success) << r.message;
        EXPECT_EQ(texts(), c.expected);
    }
}

// Empty plain fields are stored as empty strings, not as unset values, and empty password and
// comment are still encrypted.
TEST_F(CsvExportImportTest, PlainImportStoresEmptyFieldsAsEmptyValues) {
    ASSERT_TRUE(import_text(kHeaderLine + "A,,,,,\r\n", false).success);
    const auto rows = store->get_accounts(false);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].created_at, std::optional<std::string>(""));  // empty text, not no value
    EXPECT_EQ(rows[0].updated_at, std::optional<std::string>(""));
    EXPECT_EQ(rows[0].password.size(), 28u);  // the encryption of the empty text
    EXPECT_EQ(rows[0].comment.size(), 28u);
    // The encrypted empty password decrypts back to the empty text.
    EXPECT_EQ(store->get_accounts(true)[0].password, "");
}

TEST_F(CsvExportImportTest, FailedImportLeavesTheAccountsAndAnswersWhy) {
    const std::string fail = "Import from " + csv_path + " failed: ";
    // Valid Base64 that decodes to only ten bytes, used for the field-too-short case.
    const std::string ten_bytes = base64_encode("0123456789");
    struct Case {
        const char* what;
        std::optional<std::string> text;  // no value: no file at the path
        bool enc;
        std::string message_part;         // empty: the message is exactly `fail`
    };
    // The header counts as record 1, so the first data line is record 2; a blank line at the end
    // is record 3 with 0 fields.
    const std::vector<Case> cases = {
        {"missing file", std::nullopt, false, "No such file or directory"},
        {"empty file", "", false, ""},
        {"blank line after the header", kHeaderLine + "\r\nA,l,p,c,,\r\n", false, "record 2 has 0 fields"},
        {"blank line at the end", kHeaderLine + "A,l,p,c,,\r\n\r\n", false, "record 3 has 0 fields"},
        {"five fields", kHeaderLine + "A,l,p,c,\r\n", false, "record 2 has 5 fields, expected 6"},
        {"seven fields", kHeaderLine + "A,l,p,c,,,\r\n", false, "record 2 has 7 fields, expected 6"},
        {"not UTF-8", kHeaderLine + "A\xE9,l,p,c,,\r\n", false, "not valid UTF-8"},
        {"quote never closed", kHeaderLine + "A,l,\"p,c,,\r\n", false, "not closed"},
        {"plain file read as encrypted", kHeaderLine + "A,l,mangos741,,,\r\n", true, "record 2, password"},
        {"Base64 outside the alphabet", kHeaderLine + "A,l,Zm9-,Zm9v,,\r\n", true,
         "record 2, password: invalid Base64"},
        {"Base64 too short for a field", kHeaderLine + "A,l," + ten_bytes + "," + ten_bytes + ",,\r\n", true,
         "record 2, password is not an encrypted field"},
    };
    // Taken once: no failing case may change the accounts, whichever case comes before it.
    const auto before = raw();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // The error_code overload keeps the missing-file case from throwing when there is nothing
        // to remove.
        fs::remove(csv_path, ec);
        if (c.text) write_text(csv_path, *c.text);
        const OpResult r = store->import_csv(c.enc);
        EXPECT_FALSE(r.success);
        // An empty message_part makes the later find check pass trivially, so those cases compare
        // the whole message instead.
        if (c.message_part.empty())
            EXPECT_EQ(r.message, fail);
        else
            EXPECT_EQ(r.message.rfind(fail, 0), 0u) << r.message;
        EXPECT_NE(r.message.find(c.message_part), std::string::npos) << r.message;
        EXPECT_EQ(raw(), before);
    }
    // A plain file read as encrypted: the answer shows nothing of the password.
    write_text(csv_path, kHeaderLine + "A,l,p@ss,,,\r\n");
    EXPECT_EQ(store->import_csv(true).message, fail + "record 2, password: invalid Base64 text");
}

TEST_F(CsvExportImportTest, EncryptedImportRefusesAFileWrittenUnderAnotherKey) {
    // A second store with its own master gives a file sealed under another key.
    TempDir other_dir("csv-other");
    DatabaseService other(other_dir.str());
    ASSERT_TRUE(StoreTestAccess::open_first_run_quickly(other, "another master").success);
    ASSERT_TRUE(other.export_csv(true).success);

    // The import now reads the other store's export; the store's own export path is left
    // unchanged.
    ASSERT_TRUE(store->update_sys_config("IMPORT_FILE", std::nullopt, other.get_sys_config().at("EXPORT_FILE")).success);
    const auto before = raw();
    const OpResult r = store->import_csv(true);
    EXPECT_FALSE(r.success);
    // The refusal has to name the key mismatch, and neither the stored values nor their decryption
    // may change.
    EXPECT_NE(r.message.find("encrypted with another key"), std::string::npos) << r.message;
    EXPECT_EQ(raw(), before);
    EXPECT_NO_THROW(store->get_accounts(true));
}

// An encrypted export read back in plain mode would store every Base64 text as the
// password and comment. A file in which any value decrypts under this vault's key holds
// this vault's sealed values and is refused, also with plain rows added; a plain file,
// whatever its texts look like, and another vault's export are imported.
TEST_F(CsvExportImportTest, PlainImportRefusesAnEncryptedExportOfThisVault) {
    add_awkward_accounts();
    ASSERT_TRUE(store->export_csv(true).success);
    const std::string export_text = read_text(csv_path);
    // One value sealed exactly as this vault's encrypted export would write it: "pw" encrypted
    // under the store's key, then Base64-encoded.
    const std::string sealed = base64_encode(StoreTestAccess::encrypt(StoreTestAccess::key(*store), "pw"));
    TempDir other_dir("csv-other");
    DatabaseService other(other_dir.str());
    ASSERT_TRUE(StoreTestAccess::open_first_run_quickly(other, "another master").success);
    ASSERT_TRUE(other.export_csv(true).success);
    // Another vault's export is read as plain text because none of its values decrypts under this
    // key.
    const std::string other_vault_text = read_text(other.get_sys_config().at("EXPORT_FILE"));

    struct Case {
        const char* what;
        std::string text;
    };
    // Each file holds at least one value that decrypts under this vault's key, whatever plain rows
    // surround it.
    const Case sealed_files[] = {
        {"this vault's export", export_text},
        {"this vault's export with a plain row", export_text + "new,me,hunter2,,,\r\n"},
        {"one value sealed, one not", kHeaderLine + "A,l," + sealed + ",just a note,,\r\n"},
        {"one sealed comment among plain rows", kHeaderLine + "A,l,pw,,,\r\nB,l,pw," + sealed + ",,\r\n"},
    };
    // Each must be refused with a message that mentions encryption, and the stored accounts must
    // stay exactly as they were.
    for (const Case& c : sealed_files) {
        const auto before = raw();
        const OpResult r = import_text(c.text, false);
        EXPECT_FALSE(r.success) << c.what;
        EXPECT_EQ(r.message.rfind("Import from " + csv_path + " failed: ", 0), 0u) << c.what << ": " << r.message;
        EXPECT_NE(r.message.find("encrypted"), std::string::npos) << c.what << ": " << r.message;
        EXPECT_TRUE(raw() == before) << c.what << ": the accounts changed";
    }

    // Valid Base64 or empty values that do not decrypt here are ordinary plain texts and must be
    // imported.
    const Case plain_files[] = {
        {"Base64-like texts", kHeaderLine + "A,l,QUJDRA==,QUJDRA==,,\r\n"},
        {"empty values only", kHeaderLine + "A,l,,,,\r\n"},
        {"another vault's export", other_vault_text},
    };
    for (const Case& c : plain_files) {
        const OpResult plain = import_text(c.text, false);
        EXPECT_TRUE(plain.success) << c.what << ": " << plain.message;
        // The import replaces the list, so the account count equals the file's records less the
        // header.
        EXPECT_EQ(texts().size(), csv::parse(c.text).size() - 1) << c.what;
    }
}

TEST_F(CsvExportImportTest, DatabaseFailureDuringTheInsertsRollsEverythingBack) {
    // A trigger that aborts only the insert named 'boom' makes the second of three inserts fail
    // inside the import.
    raw_sql(*store,
            "CREATE TRIGGER refuse BEFORE INSERT ON accounts WHEN NEW.acc_name = 'boom' "
            "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END");
    const auto before = raw();

    // A is inserted before boom fails, yet the check below expects the original accounts, so all
    // inserts belong to one transaction that is rolled back.
    const OpResult r = import_text(kHeaderLine + "A,l,p,c,,\r\nboom,l,p,c,,\r\nC,l,p,c,,\r\n", false);
    EXPECT_FALSE(r.success);
    // The failure message carries SQLite's error text from the trigger.
    EXPECT_EQ(r.message, "Import from " + csv_path + " failed: refused by trigger");
    EXPECT_EQ(raw(), before);

    // No transaction is left open: the next change commits and survives a reopening.
    ASSERT_TRUE(store->add_account("After", "l", "p").success);
    // Closing and reopening proves that the later add was committed and not left inside a
    // transaction that was never closed.
    store->close();
    DatabaseService again(dir.str());
    ASSERT_TRUE(again.open_or_init("master").success);
    EXPECT_EQ(again.get_accounts(false).size(), before.size() + 1);
}

TEST_F(CsvExportImportTest, MissingSettingsAndAnEmptyStoreAreRefusedFirst) {
    const auto entries = folder_entries(dir.path());
    // An empty path setting is refused before any file is opened.
    ASSERT_TRUE(store->update_sys_config("EXPORT_FILE", std::nullopt, "").success);
    ASSERT_TRUE(store->update_sys_config("IMPORT_FILE", std::nullopt, "").success);
    const auto before = raw();

    EXPECT_EQ(store->export_csv(true).message, "Error: Invalid export dir!");
    EXPECT_EQ(store->import_csv(true).message, "Error: Invalid import dir!");
    EXPECT_EQ(raw(), before);

    // Removing the three starting accounts leaves the store empty.
    for (const char* name : {"Netflix", "Home Depot", "Walmart"}) ASSERT_TRUE(store->delete_account(name).success);
    for (bool enc : {true, false}) {
        const OpResult r = store->export_csv(enc);
        EXPECT_FALSE(r.success);
        // Checked for both modes while the export path is still empty: the empty-store answer wins
        // over the path error.
        EXPECT_EQ(r.message, "No data in table!");  // comes before the path check
    }
    // With a valid path back, the empty store is still refused, and no file appears in the folder.
    ASSERT_TRUE(store->update_sys_config("EXPORT_FILE", std::nullopt, csv_path).success);
    EXPECT_EQ(store->export_csv(false).message, "No data in table!");
    EXPECT_EQ(folder_entries(dir.path()), entries);
}

// The export never writes over the store's own files, however their path is spelled.
TEST_F(CsvExportImportTest, ExportRefusesTheStoresOwnFiles) {
    const std::string db = dir.file("Lockfolio.db");
    const std::string conf = dir.file("Lockfolio.conf");
    const std::string sub = dir.file("sub");
    fs::create_directory(sub);
    fs::create_hard_link(db, dir.file("hard link.db"));
    fs::create_symlink(conf, dir.file("link to conf"));
    // The temp folder's own name lets a path climb out of sub and back in:
    // sub/../../<name>/Lockfolio.conf is the store's config file.
    const std::string last = dir.path().filename().string();
    // Every spelling reaches the database, its config, or the database's journal name: dot
    // segments, a hard link to the same file, a symbolic link, and the journal path.
    const std::vector<std::string> targets = {
        db,
        conf,
        dir.str() + "/./Lockfolio.db",
        sub + "/../../" + last + "/Lockfolio.conf",
        dir.file("hard link.db"),
        dir.file("link to conf"),
        db + "-journal",
        sub + "/../Lockfolio.db-journal",
    };
    const std::string conf_bytes = read_text(conf);
    const auto entries = folder_entries(dir.path());
    for (const std::string& target : targets) {
        ASSERT_TRUE(store->update_sys_config("EXPORT_FILE", std::nullopt, target).success);
        // Read again for each target, since the add and delete below change the database.
        const std::string db_bytes = read_text(db);
        for (bool enc : {true, false}) {
            const OpResult r = store->export_csv(enc);
            EXPECT_FALSE(r.success) << target;
            EXPECT_EQ(r.message.rfind("Export failed: ", 0), 0u) << r.message;
            EXPECT_EQ(read_text(db), db_bytes) << target;
            EXPECT_EQ(read_text(conf), conf_bytes) << target;
            EXPECT_EQ(folder_entries(dir.path()), entries) << target;
        }
        // After each refusal the store still accepts changes.
        EXPECT_TRUE(store->add_account("after " + target, "l", "p").success) << target;
        ASSERT_TRUE(store->delete_account("after " + target).success);
    }
    // The first service is destroyed before a second opens the same folder.
    store.reset();
    DatabaseService next(dir.str());
    ASSERT_TRUE(next.open_or_init("master").success);
    // The three starting accounts remain, so no export damaged the vault.
    EXPECT_EQ(next.get_accounts().size(), 3u);
}

TEST_F(CsvExportImportTest, ExportThroughASymbolicLinkKeepsTheLink) {
    const fs::path real = dir.path() / "backups" / "real.csv";
    fs::create_directory(real.parent_path());
    write_text(real.string(), "earlier backup");
    // The export path becomes a link to a file in another folder.
    fs::create_symlink(real, csv_path);

    ASSERT_TRUE(store->export_csv(false).success);
    EXPECT_TRUE(fs::is_symlink(csv_path));
    EXPECT_EQ(read_text(real.string()).rfind(kHeaderLine, 0), 0u);
    // The link is kept and its target replaced, with no temporary file left beside the target.
    EXPECT_EQ(folder_entries(real.parent_path()), std::set<std::string>{"real.csv"});
}

#ifndef _WIN32
TEST_F(CsvExportImportTest, ExportReplacesAnEarlierFileKeepingItsMode) {
    write_text(csv_path, "earlier backup");
    // The earlier file's mode 0640 must carry over to the file that replaces it.
    ASSERT_EQ(::chmod(csv_path.c_str(), 0640), 0);
    const auto entries = folder_entries(dir.path());

    ASSERT_TRUE(store->export_csv(true).success);
    EXPECT_EQ(read_text(csv_path).rfind(kHeaderLine, 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(csv_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Equal entries mean the file was replaced under its own name and nothing else stayed.
    EXPECT_EQ(folder_entries(dir.path()), entries) << "no temporary file left";
}

TEST_F(CsvExportImportTest, FailedExportLeavesNoFileAndKeepsAnEarlierOne) {
    fs::create_directory(dir.path() / "a folder");
    write_text(csv_path, "earlier backup");
    const auto set_path = [&](const std::string& p) {
        ASSERT_TRUE(store->update_sys_config("EXPORT_FILE", std::nullopt, p).success);
    };

    set_path(dir.file("no such folder/out.csv"));
    OpResult r = store->export_csv(false);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message.rfind("Export failed: ", 0), 0u) << r.message;
    EXPECT_NE(r.message.find("No such file or directory"), std::string::npos) << r.message;
    // A missing parent folder is not created.
    EXPECT_FALSE(fs::exists(dir.path() / "no such folder"));

    const auto entries = folder_entries(dir.path());
    set_path(dir.file("a folder"));
    r = store->export_csv(false);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message.rfind("Export failed: ", 0), 0u) << r.message;
    // A path that names a folder is refused, and the folder is neither replaced nor written into.
    EXPECT_TRUE(fs::is_directory(dir.path() / "a folder"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "a folder"));
    EXPECT_EQ(folder_entries(dir.path()), entries);

    // A write that fails part-way (the file size limit stands in for a full disk).
    set_path(csv_path);
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // SIGXFSZ is ignored so that a write past the size limit fails with an error instead of
    // killing the test process.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    // At 100 bytes the header fits but the whole export does not, so writing stops partway.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    r = store->export_csv(false);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(r.success);
    EXPECT_NE(r.message.find("Export failed: File too large"), std::string::npos) << r.message;
    // The earlier file keeps its bytes and no partial file remains, so the export wrote elsewhere
    // and did not replace it.
    EXPECT_EQ(read_text(csv_path), "earlier backup");
    EXPECT_EQ(folder_entries(dir.path()), entries);
}

// A folder that refuses new files (a shared folder) still takes the export into the
// user's own writable file there, written in place; a new file there stays refused.
TEST_F(CsvExportImportTest, ExportWritesInPlaceWhereTheFolderRefusesATemporaryFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
    const fs::path shared = dir.path() / "shared";
    fs::create_directory(shared);
    const std::string mine = (shared / "mine.csv").string();
    write_text(mine, std::string(5000, 'x'));  // longer than the export: nothing of it may stay
    // 0620 must survive the in-place write.
    ASSERT_EQ(::chmod(mine.c_str(), 0620), 0);
    // Read and search only: the folder refuses any new entry, including a temporary file.
    fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_exec);

    ASSERT_TRUE(store->update_sys_config("EXPORT_FILE", std::nullopt, mine).success);
    const OpResult r = store->export_csv(false);
    ASSERT_TRUE(store->update_sys_config("EXPORT_FILE", std::nullopt, (shared / "new.csv").string()).success);
    const OpResult refused = store->export_csv(false);
    // Write access is given back before the checks, so the folder can still be removed afterwards.
    fs::permissions(shared, fs::perms::owner_all);

    EXPECT_TRUE(r.success) << r.message;
    const std::string text = read_text(mine);
    EXPECT_EQ(text.rfind(kHeaderLine, 0), 0u);
    // No run of x remains, so the longer old content was cut off and not just partly overwritten.
    EXPECT_EQ(text.find("xxxxxxxx"), std::string::npos);
    // The header plus the three starting accounts.
    EXPECT_EQ(csv::parse(text).size(), 4u);
    struct stat st {};
    ASSERT_EQ(::stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0620u);
    EXPECT_EQ(folder_entries(shared), std::set<std::string>{"mine.csv"});

    EXPECT_FALSE(refused.success);
    EXPECT_NE(refused.message.find("Export failed: Permission denied"), std::string::npos) << refused.message;
}

TEST_F(CsvExportImportTest, ExportRefusesToReplaceAReadOnlyFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    write_text(csv_path, "kept");
    // The folder is writable but the file is not; the export still refuses, even though a rename
    // there could succeed.
    ASSERT_EQ(::chmod(csv_path.c_str(), 0444), 0);
    const OpResult r = store->export_csv(false);
    EXPECT_FALSE(r.success);
    EXPECT_NE(r.message.find("Export failed: Permission denied"), std::string::npos) << r.message;
    EXPECT_EQ(read_text(csv_path), "kept");
}

// A plain export holds every password in the clear and an encrypted one every name and
// login: a new file is private to the user whatever the umask.
TEST_F(CsvExportImportTest, NewExportFilesArePrivateToTheUser) {
    // Under umask 022 a plain new file would get 0644; the export must give 0600 in both modes.
    const mode_t old_mask = ::umask(022);
    for (bool enc : {true, false}) {
        fs::remove(csv_path);
        const OpResult r = store->export_csv(enc);
        EXPECT_TRUE(r.success) << r.message;
        struct stat st {};
        ASSERT_EQ(::stat(csv_path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << (enc ? "encrypted" : "plain");
    }
    ::umask(old_mask);
}

// Another user's file at the path is replaced by the user's own private file, never
// given its mode.
TEST_F(CsvExportImportTest, ExportNeverTakesTheModeOfAnotherUsersFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    write_text(csv_path, "theirs");
    ASSERT_EQ(::chmod(csv_path.c_str(), 0644), 0);
    // Owned by another user: the result must be the caller's own file with 0600, not an in-place
    // write keeping 0644.
    ASSERT_EQ(::chown(csv_path.c_str(), 65534, 65534), 0);
    const OpResult r = store->export_csv(false);
    EXPECT_TRUE(r.success) << r.message;
    struct stat st {};
    ASSERT_EQ(::stat(csv_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// In a world-writable sticky folder (like /tmp) a link is followed only where the
// system's own protection would follow it: another user's link there must not send the
// export into that user's folder.
TEST_F(CsvExportImportTest, ExportFollowsNoOtherUsersLinkInASharedStickyFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder and a link to other users";
    // The folder's owner and a stranger, the two owners the shared folder's link rule tells apart.
    const uid_t folder_owner = 1, stranger = 65534;
    const fs::path shared = dir.path() / "shared", theirs = dir.path() / "theirs";
    fs::create_directory(shared);
    fs::create_directory(theirs);
    ASSERT_EQ(::chown(shared.c_str(), folder_owner, folder_owner), 0);
    // 01777 makes the folder writable by everyone and sticky, like /tmp.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chown(theirs.c_str(), stranger, stranger), 0);
    const fs::path link = shared / "passwords.csv", loot = theirs / "loot.csv";
    fs::create_symlink(loot, link);
    // lchown changes the owner of the link itself, not of its target.
    ASSERT_EQ(::lchown(link.c_str(), stranger, stranger), 0);
    ASSERT_TRUE(store->update_sys_config("EXPORT_FILE", std::nullopt, link.string()).success);

    for (bool enc : {true, false}) {
        const OpResult r = store->export_csv(enc);
        EXPECT_FALSE(r.success) << r.message;
        EXPECT_EQ(r.message.rfind("Export failed: ", 0), 0u) << r.message;
        // symlink_status checks for the path itself, so not even a dangling link may appear where
        // the stranger's file would be.
        EXPECT_FALSE(fs::exists(fs::symlink_status(loot)));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(folder_entries(shared), std::set<std::string>{"passwords.csv"});
        EXPECT_TRUE(fs::is_empty(theirs));
    }

    // The folder owner's link there is followed, as the system follows it.
    ASSERT_EQ(::lchown(link.c_str(), folder_owner, folder_owner), 0);
    const OpResult r = store->export_csv(false);
    EXPECT_TRUE(r.success) << r.message;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_text(loot.string()).rfind(kHeaderLine, 0), 0u);
}

// Runs a plain export to `target` as user nobody (root only: setuid in a child) with a
// new store in `data`, which belongs to nobody. Answers the child's exit code: 0 the
// export succeeded, 1 it answered "Export failed: ...", 77 nobody cannot be acted as
// here, anything else a failure before the export.
int plain_export_as_nobody(const fs::path& data, const std::string& target, std::string* message) {
    // The child writes the export's message into this pipe and the parent reads it.
    int out[2];
    if (::pipe(out) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::close(out[0]);
        // Groups and gid are dropped first, while the child still has root rights; after setuid
        // those calls would fail.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
        int code = 0;
        try {
            DatabaseService s(data.string());
            if (!StoreTestAccess::open_first_run_quickly(s, "master").success) ::_exit(3);
            if (!s.update_sys_config("EXPORT_FILE", std::nullopt, target).success) ::_exit(4);
            const OpResult r = s.export_csv(false);
            (void)!::write(out[1], r.message.data(), r.message.size());
            // 1 marks an answer starting "Export failed: ", 2 any other failure answer.
            code = r.success ? 0 : r.message.rfind("Export failed: ", 0) == 0 ? 1 : 2;
        } catch (...) {
            // Any exception still ends in _exit, so the child never goes back into the test
            // runner.
            code = 5;
        }
        ::_exit(code);
    }
    ::close(out[1]);
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) message->append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    // A child killed by a signal or not waited for correctly gives -1, apart from any exit code.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Writing a file in place, when its folder takes no new file, depends on where it is.
// In a world-writable sticky folder (like /tmp), where the system refuses to rename over
// another user's file, the export must not write into that file in place either.
// Elsewhere any regular file the user may write is written in place (here one that is
// writable for the user's group, in a folder the user cannot write), keeping its owner
// and mode. Run as a second user.
TEST(CsvExportAsAnotherUser, WritesInPlaceOnlyWhereTheFileIsTheirsToWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    TempDir dir("csv-users");
    const fs::path data = dir.path() / "data", shared = dir.path() / "shared", closed = dir.path() / "closed";
    fs::create_directory(data);
    fs::create_directory(shared);
    fs::create_directory(closed);
    // 0755 lets user nobody reach the folders inside.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    // The data folder belongs to nobody so the child's new store can create its files there.
    ASSERT_EQ(::chown(data.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    // Root-owned 0755: nobody can write files in it but cannot create new ones.
    ASSERT_EQ(::chmod(closed.c_str(), 0755), 0);
    const std::string victim = (shared / "passwords.csv").string();
    write_text(victim, "theirs");
    // 0666 lets nobody write the file, but the sticky shared folder makes it another user's file,
    // so an in-place write there must be refused.
    ASSERT_EQ(::chmod(victim.c_str(), 0666), 0);
    const std::string group_file = (closed / "team.csv").string();
    write_text(group_file, std::string(5000, 'x'));  // longer than the export: nothing of it may stay
    // Owner 1, group nobody, mode 0660: nobody may write it only through its group.
    ASSERT_EQ(::chown(group_file.c_str(), 1, 65534), 0);
    ASSERT_EQ(::chmod(group_file.c_str(), 0660), 0);

    std::string message;
    int code = plain_export_as_nobody(data, victim, &message);
    if (code == 77) GTEST_SKIP() << "cannot act as user nobody here";
    EXPECT_EQ(code, 1) << "0: the export answered success; " << message;
    EXPECT_EQ(read_text(victim), "theirs");

    // A fresh data folder owned by nobody, so the second child starts a new store.
    fs::remove_all(data);
    fs::create_directory(data);
    ASSERT_EQ(::chown(data.c_str(), 65534, 65534), 0);
    message.clear();
    code = plain_export_as_nobody(data, group_file, &message);
    EXPECT_EQ(code, 0) << message;
    const std::string text = read_text(group_file);
    EXPECT_EQ(text.rfind(kHeaderLine, 0), 0u);
    EXPECT_EQ(text.find("xxxxxxxx"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(group_file.c_str(), &st), 0);
    // Owner and mode are unchanged, so the file was written in place and not replaced.
    EXPECT_EQ(st.st_uid, 1u);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(folder_entries(closed), std::set<std::string>{"team.csv"});
}
#endif

}  // namespace
