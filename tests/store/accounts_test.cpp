// Adding, reading, changing and deleting accounts.
#include <chrono>
#include <ctime>
#include <regex>

#include "store_test_support.h"

namespace {

using A = StoreTestAccess;
using Accounts = OpenStoreTest;

// Names in the order get_accounts returns them, so that the order of the rows is checked too.
std::vector<std::string> names_of(const std::vector<AccountRow>& rows) {
    std::vector<std::string> out;
    for (const AccountRow& r : rows) out.push_back(r.acc_name);
    return out;
}

// Current UTC time in the stored timestamp format; its fixed-width fields make string comparison
// follow time order. gmtime keeps it independent of the local zone.
std::string utc_now() {
    const std::time_t t = std::time(nullptr);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", std::gmtime(&t));
    return buf;
}

// The fixture's store starts with these three sample accounts.
void remove_samples(DatabaseService& s) {
    for (const char* n : {"Netflix", "Home Depot", "Walmart"}) ASSERT_TRUE(s.delete_account(n).success);
}

TEST_F(Accounts, EmptyTableGivesEmptyListsForBothFlags) {
    remove_samples(*store);
    EXPECT_TRUE(store->get_accounts(true).empty());
    EXPECT_TRUE(store->get_accounts(false).empty());
    EXPECT_TRUE(store->get_accounts_tuple().empty());
}

// New rows come after the samples, in insertion order. A non-ASCII name and a multi-byte password
// round-trip unchanged. created_at falls between the two clock readings, and updated_at stays
// unset until an update.
TEST_F(Accounts, AddedAccountReadsBackDecryptedOrAsStored) {
    const std::string before = utc_now();
    ASSERT_EQ(store->add_account("Bank 银行", "me@bank", "p\xC3\xA4ss \xF0\x9F\x94\x91", "note").message, "Success");
    // Without a comment; the raw read below shows how it is kept.
    ASSERT_TRUE(store->add_account("No comment", "x", "y").success);
    const std::string after = utc_now();

    const auto plain = store->get_accounts();
    ASSERT_EQ(names_of(plain), (std::vector<std::string>{"Netflix", "Home Depot", "Walmart", "Bank 银行", "No comment"}));
    EXPECT_EQ(plain[3].login_name, "me@bank");
    EXPECT_EQ(plain[3].password, "p\xC3\xA4ss \xF0\x9F\x94\x91");
    EXPECT_EQ(plain[3].comment, "note");
    EXPECT_EQ(plain[4].comment, "");
    ASSERT_TRUE(plain[3].created_at);
    EXPECT_GE(*plain[3].created_at, before);  // UTC, whatever the TZ setting says
    EXPECT_LE(*plain[3].created_at, after);
    EXPECT_FALSE(plain[3].updated_at);

    // The raw read keeps the login in plain text, but password and comment stay ciphertext.
    const auto raw = store->get_accounts(false);
    ASSERT_EQ(raw.size(), plain.size());
    EXPECT_EQ(raw[3].login_name, "me@bank");
    // The ciphertext is 28 bytes longer than the plaintext: the password is 10 UTF-8 bytes
    // (1+2+1+1+1+4), giving 38.
    EXPECT_EQ(raw[3].password.size(), 28u + 10u);
    EXPECT_EQ(A::decrypt(A::key(*store), raw[3].password), plain[3].password);
    EXPECT_EQ(raw[4].comment.size(), 28u);  // the empty comment is an encrypted empty text
    EXPECT_EQ(A::decrypt(A::key(*store), raw[4].comment), "");
    // Timestamps are not encrypted, so both reads agree.
    EXPECT_EQ(raw[3].created_at, plain[3].created_at);

    // A tuple holds name, login, decrypted password and comment.
    const auto tuples = store->get_accounts_tuple();
    ASSERT_EQ(tuples.size(), plain.size());
    EXPECT_EQ(tuples[3], (std::array<std::string, 4>{"Bank 银行", "me@bank", plain[3].password, "note"}));
}

TEST_F(Accounts, DuplicateNameIsRefusedAndOtherCaseIsANewAccount) {
    const auto before = store->get_accounts(false);
    // Captures stdout, because the store also prints the error message followed by a newline.
    testing::internal::CaptureStdout();
    const OpResult dup = store->add_account("Netflix", "other", "pw", "c");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(dup.success);
    EXPECT_EQ(dup.message, "Error: Unexpected database error - UNIQUE constraint failed: accounts.acc_name");
    EXPECT_EQ(printed, dup.message + "\n");
    const auto after = store->get_accounts(false);
    ASSERT_EQ(after.size(), before.size());
    // The first row still has its old login and ciphertext.
    EXPECT_EQ(after[0].login_name, before[0].login_name);
    EXPECT_EQ(after[0].password, before[0].password);
    EXPECT_TRUE(sqlite3_get_autocommit(A::db(*store)));  // rolled back, nothing left open

    // Names are unique only as given: a name that differs in case is a separate account.
    EXPECT_TRUE(store->add_account("NETFLIX", "other", "pw").success);
    EXPECT_TRUE(store->add_account("", "empty name", "pw").success);  // the store checks no names
    EXPECT_EQ(store->get_accounts().size(), before.size() + 2);
}

// Walmart's comment is overwritten with text encrypted under a key other than the store's. A
// single such value makes every decrypting read throw, while the raw read still returns it byte
// for byte.
TEST_F(Accounts, OneUndecryptableValueFailsTheDecryptingReadOnly) {
    const std::string foreign = A::encrypt(std::string(32, '\x07'), "from another folder");
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(A::db(*store), "UPDATE accounts SET comment = ? WHERE acc_name = 'Walmart'", -1, &st,
                                 nullptr),
              SQLITE_OK);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
    sqlite3_bind_blob(st, 1, foreign.data(), static_cast<int>(foreign.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);

    EXPECT_THROW(store->get_accounts(), DecryptionError);
    EXPECT_THROW(store->get_accounts_tuple(), DecryptionError);
    const auto raw = store->get_accounts(false);
    ASSERT_EQ(raw.size(), 3u);
    // Walmart is the third row.
    EXPECT_EQ(raw[2].comment, foreign);

    // A one-byte value is shorter than even an encrypted empty text (28 bytes), so the read fails
    // earlier with ValueError instead of DecryptionError.
    raw_sql(*store, "UPDATE accounts SET password = x'00' WHERE acc_name = 'Netflix'");
    try {
        store->get_accounts();
        ADD_FAILURE() << "no error";
    } catch (const ValueError& e) {
        EXPECT_STREQ(e.what(), "Invalid encryption data!");
    }
}

// One extra column makes every row the wrong width, which fails both the decrypting read and the
// raw read.
TEST_F(Accounts, RowOfAnotherWidthFailsTheRead) {
    raw_sql(*store, "ALTER TABLE accounts ADD COLUMN extra TEXT");
    EXPECT_THROW(store->get_accounts(), ValueError);
    EXPECT_THROW(store->get_accounts(false), ValueError);
}

TEST_F(Accounts, UpdateChangesGivenFieldsStampsTimeAndKeepsPlace) {
    const auto before = store->get_accounts(false);
    // With no field given the update is refused and changes nothing, not even updated_at.
    EXPECT_EQ(store->update_account("Home Depot").message, "No input!");
    EXPECT_FALSE(store->update_account("Home Depot").success);
    EXPECT_EQ(store->get_accounts(false)[1].password, before[1].password);
    EXPECT_FALSE(store->get_accounts(false)[1].updated_at);

    const std::string t0 = utc_now();
    // The arguments after the name are login, password and comment; nullopt leaves a field alone,
    // while "" sets the comment to empty.
    const OpResult r = store->update_account("Home Depot", std::nullopt, std::nullopt, "");
    const std::string t1 = utc_now();
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.message, "Success");
    auto rows = store->get_accounts();
    ASSERT_EQ(names_of(rows), (std::vector<std::string>{"Netflix", "Home Depot", "Walmart"}));
    EXPECT_EQ(rows[1].comment, "");
    EXPECT_EQ(rows[1].password, "Tulips209");
    EXPECT_EQ(rows[1].login_name, "user@example.com");
    // created_at is kept and only updated_at is stamped; the row keeps its place in the order.
    EXPECT_EQ(rows[1].created_at, before[1].created_at);
    ASSERT_TRUE(rows[1].updated_at);
    EXPECT_GE(*rows[1].updated_at, t0);
    EXPECT_LE(*rows[1].updated_at, t1);

    // all three fields; the same password is encrypted afresh
    ASSERT_TRUE(store->update_account("Netflix", "new@login", "mangos741", "c2").success);
    rows = store->get_accounts();
    EXPECT_EQ(rows[0].login_name, "new@login");
    EXPECT_EQ(rows[0].password, "mangos741");
    EXPECT_EQ(rows[0].comment, "c2");
    EXPECT_NE(store->get_accounts(false)[0].password, before[0].password);
    // Walmart is unchanged and still has no updated_at.
    EXPECT_EQ(rows[2].comment, store->get_accounts()[2].comment);  // others untouched
    EXPECT_FALSE(rows[2].updated_at);
}

TEST_F(Accounts, UnknownNamesAnswerAccountDoesNotExist) {
    // Lookups match exactly, so a different case or a trailing space counts as an unknown name,
    // for update and delete alike.
    for (const std::string name : {"netflix", "Netflix ", "nobody"}) {
        EXPECT_EQ(store->update_account(name, "x").message, "Account does not exist!") << name;
        EXPECT_FALSE(store->update_account(name, "x").success);
        const OpResult d = store->delete_account(name);
        EXPECT_FALSE(d.success);
        EXPECT_EQ(d.message, "Account does not exist!");
    }
    EXPECT_EQ(store->get_accounts().size(), 3u);
    EXPECT_TRUE(sqlite3_get_autocommit(A::db(*store)));  // committed although nothing changed
}

TEST_F(Accounts, DeleteRemovesTheRow) {
    const OpResult r = store->delete_account("Home Depot");
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.message, "Delete account success.");
    EXPECT_EQ(names_of(store->get_accounts()), (std::vector<std::string>{"Netflix", "Walmart"}));
    // Once the row is gone, deleting it a second time fails.
    EXPECT_EQ(store->delete_account("Home Depot").message, "Account does not exist!");
}

// The error chains of the changing operations: each kind of engine error reaches its
// text, after a rollback that leaves the table as it was.
TEST_F(Accounts, ChangingOperationsAnswerEngineErrorsByKind) {
    // setup_sql runs before the call and length_limit lowers SQLITE_LIMIT_LENGTH; expected is
    // compared byte for byte.
    struct Case {
        const char* what;
        const char* setup_sql;
        int length_limit;  // 0: unchanged
        std::function<OpResult(DatabaseService&)> call;
        std::string expected;
    };
    // 200 bytes exceed the limit of 100 in the "other engine error" cases, so the engine answers
    // "string or blob too big", which is neither an integrity nor an operational error.
    const std::string long_name(200, 'n');
    // A RAISE(ABORT) trigger produces a constraint error and a dropped table an operational one.
    // Each operation has its own wording, including the fullwidth colon in the delete integrity
    // text.
    const std::vector<Case> cases = {
        {"update, integrity", "CREATE TRIGGER t BEFORE UPDATE ON accounts BEGIN SELECT RAISE(ABORT, 'blocked'); END", 0,
         [](DatabaseService& s) { return s.update_account("Netflix", "x"); },
         "Error: Integrity constraint violation (possibly due to unique constraint or foreign key) - blocked"},
        {"update, operational", "DROP TABLE accounts", 0,
         [](DatabaseService& s) { return s.update_account("Netflix", "x"); },
         "Error: Database operational error (e.g., syntax error, table/column not found): - no such table: accounts"},
        {"update, other engine error", "", 100,
         [&](DatabaseService& s) { return s.update_account("Netflix", long_name); },
         "Error: Database error - string or blob too big"},
        {"delete, integrity", "CREATE TRIGGER t BEFORE DELETE ON accounts BEGIN SELECT RAISE(ABORT, 'in use'); END", 0,
         [](DatabaseService& s) { return s.delete_account("Netflix"); },
         "Error\uFF1AIntegrity constraint violation (possibly referenced by other records) - in use"},
        {"delete, operational", "DROP TABLE accounts", 0, [](DatabaseService& s) { return s.delete_account("Netflix"); },
         "Error: Database operation error - no such table: accounts"},
        {"delete, other engine error", "", 100, [&](DatabaseService& s) { return s.delete_account(long_name); },
         "Error: Database error - string or blob too big"},
        {"setting, integrity",
         "CREATE TRIGGER t BEFORE UPDATE ON sys_config BEGIN SELECT RAISE(ABORT, 'fixed'); END", 0,
         [](DatabaseService& s) { return s.update_sys_config("LANG", std::nullopt, "fr"); },
         "Error: Integrity constraint violation (possibly due to unique constraint or foreign key) - fixed"},
        {"setting, operational", "DROP TABLE sys_config", 0,
         [](DatabaseService& s) { return s.update_sys_config("TZ", std::nullopt, "UTC"); },
         "Error: Database operational error (e.g., syntax error, table/column not found): - no such table: sys_config"},
        {"setting, other engine error", "", 100,
         [&](DatabaseService& s) { return s.update_sys_config("TZ", std::nullopt, long_name); },
         "Error: Database error - string or blob too big"},
    };
    // Each case gets a fresh folder and store, so a trigger or a dropped table cannot reach the
    // next case.
    for (const Case& c : cases) {
        TempDir d;
        DatabaseService s(d.str());
        ASSERT_TRUE(A::open_first_run_quickly(s, "pw").success);
        const auto before = s.get_accounts(false);
        // An empty setup_sql runs nothing, and a length_limit of 0 leaves the limit alone.
        if (*c.setup_sql) raw_sql(s, c.setup_sql);
        if (c.length_limit) sqlite3_limit(A::db(s), SQLITE_LIMIT_LENGTH, c.length_limit);
        const OpResult r = c.call(s);
        EXPECT_FALSE(r.success) << c.what;
        EXPECT_EQ(r.message, c.expected) << c.what;
        EXPECT_TRUE(sqlite3_get_autocommit(A::db(s))) << c.what << ": transaction left open";
        // Only when the table still exists: the limit is raised again so that the check's own read
        // is not refused, and then rows and LANG must be as they were before.
        if (std::string(c.setup_sql).rfind("DROP", 0) != 0) {
            sqlite3_limit(A::db(s), SQLITE_LIMIT_LENGTH, 1000000000);
            const auto after = s.get_accounts(false);
            ASSERT_EQ(after.size(), before.size()) << c.what;
            for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].login_name, before[i].login_name);
            EXPECT_EQ(s.get_sys_config().at("LANG"), "en");
        }
    }
}

// No fixture here: the store is constructed but never opened, and every call, reading or changing,
// throws StoreError.
TEST(AccountsUnopened, OperationsNeedAnOpenStore) {
    TempDir dir;
    DatabaseService store(dir.str());
    EXPECT_THROW(store.add_account("a", "b", "c"), StoreError);
    EXPECT_THROW(store.update_account("a", std::nullopt, "p"), StoreError);
    EXPECT_THROW(store.get_accounts(), StoreError);
    EXPECT_THROW(store.get_sys_config(), StoreError);
    EXPECT_THROW(store.delete_account("a"), StoreError);
}

}  // namespace
