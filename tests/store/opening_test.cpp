// Opening a data folder: configuration file, first run, verification and its failures.
#include <sys/stat.h>

#include <regex>
#include <thread>

#include "store_test_support.h"

namespace {

using A = StoreTestAccess;
using nlohmann::ordered_json;
namespace fs = std::filesystem;

// Expected answer to a refused password: two sentences joined by two spaces, of which only the
// second is printed to standard output (see the check on printed text in the first test).
const std::string WRONG_KEY =
    "Incorrect master key! Please verify your input is correct (case-sensitive).  "
    "Incorrect master key! Please check your input (case-sensitive)";

TEST(Opening, FirstRunWritesConfigurationThenOnlyTheSamePasswordOpens) {
    TempDir dir;
    {
        // The store is scoped so that it is destroyed before the configuration file is read back
        // below.
        DatabaseService store(dir.str());
        const OpResult r = store.open_or_init("");
        EXPECT_TRUE(r.success);
        EXPECT_EQ(r.message, "Success");
    }
    const std::string conf = read_text(dir.file("Lockfolio.conf"));
    // The pattern fixes key order, two-space indentation and the absence of a final line break; 22
    // Base64 characters plus "==" encode exactly 16 salt bytes (five full 3-byte groups give 20
    // characters, and the last byte gives 2 more plus two padding characters), and a full first
    // run stores 256000 iterations.
    const std::regex layout(
        "\\{\n  \"kdf_salt\": \"[A-Za-z0-9+/]{22}==\",\n  \"kdf_iter\": 256000,\n  \"db_file\": \"([^\"]*)\"\n\\}");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(conf, m, layout)) << conf;
    // The captured db_file value is an absolute path inside the data folder.
    EXPECT_EQ(m[1].str(), dir.file("Lockfolio.db"));
    EXPECT_TRUE(fs::exists(dir.file("Lockfolio.db")));

    // "" is the password set up by the first run; a single space and "x" are refused, so an empty
    // password is neither trimmed nor treated as missing input.
    struct Attempt {
        std::string password;
        bool ok;
    } attempts[] = {{"", true}, {" ", false}, {"x", false}};
    for (const Attempt& a : attempts) {
        // A new store for each attempt: each construction sees the existing configuration file and
        // so takes the opening path, not the first-run path.
        DatabaseService later(dir.str());
        testing::internal::CaptureStdout();
        const OpResult r = later.open_or_init(a.password);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.success, a.ok) << "'" << a.password << "'";
        EXPECT_EQ(r.message, a.ok ? "Success" : WRONG_KEY);
        EXPECT_EQ(printed, a.ok ? "" : "Incorrect master key! Please check your input (case-sensitive)\n");
    }
    EXPECT_EQ(read_text(dir.file("Lockfolio.conf")), conf);  // later runs never rewrite it
}

TEST(Opening, PasswordIsCaseSensitiveAndUntrimmed) {
    TempDir dir;
    // The temporary store is destroyed at the end of the statement, so each later opening works on
    // files no other store holds.
    ASSERT_TRUE(DatabaseService(dir.str()).open_or_init("Secret ").success);
    for (const std::string pw : {"secret ", "Secret", "SECRET "})
        EXPECT_EQ(DatabaseService(dir.str()).open_or_init(pw).message, WRONG_KEY) << pw;
    EXPECT_TRUE(DatabaseService(dir.str()).open_or_init("Secret ").success);
}

TEST_F(OpenStoreTest, FirstRunContents) {
    // The first run seeds exactly three sample accounts, and the checks below expect them in this
    // order.
    const auto rows = store->get_accounts();
    ASSERT_EQ(rows.size(), 3u);
    const char* names[] = {"Netflix", "Home Depot", "Walmart"};
    const char* passwords[] = {"mangos741", "Tulips209", "Moss31452"};
    // Lengths are counted in code points, not bytes.
    const std::size_t comment_chars[] = {247, 1554, 1241};
    const std::size_t comment_lines[] = {1, 2, 3};
    const std::regex utc_time("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}");
    for (std::size_t i = 0; i < 3; ++i) {
        const AccountRow& r = rows[i];
        EXPECT_EQ(r.acc_name, names[i]);
        EXPECT_EQ(r.login_name, "user@example.com");
        EXPECT_EQ(r.password, passwords[i]);
        std::size_t chars = 0;
        // UTF-8 continuation bytes have 10 as their top two bits, so masking with 0xC0 gives 0x80
        // for them; counting every other byte counts code points.
        for (unsigned char c : r.comment) chars += (c & 0xC0) != 0x80;
        EXPECT_EQ(chars, comment_chars[i]) << names[i];
        // Lines are newlines plus one, so a comment without any newline counts as one line.
        EXPECT_EQ(std::count(r.comment.begin(), r.comment.end(), '\n') + 1u, comment_lines[i]);
        ASSERT_TRUE(r.created_at.has_value());
        // created_at has the form "YYYY-MM-DD HH:MM:SS" with no zone suffix; updated_at stays
        // empty because no sample has been changed.
        EXPECT_TRUE(std::regex_match(*r.created_at, utc_time)) << *r.created_at;
        EXPECT_FALSE(r.updated_at.has_value());
    }
    // The Netflix comment keeps its trailing space, so the sample text is stored untrimmed.
    EXPECT_EQ(rows[0].comment.back(), ' ');
    const std::string& home = rows[1].comment;
    EXPECT_NE(home.find("\xE2\x80\x94"), std::string::npos);  // the em dash, the only non-ASCII
    // The em dash takes three UTF-8 bytes but counts as one code point, so the byte size exceeds
    // the 1554 counted characters by 2.
    EXPECT_EQ(home.size(), 1554u + 2u);

    // verification: one row, id 1, 51 bytes that decrypt to the fixed text
    sqlite3_stmt* st = nullptr;
    // The table is read through the accessor's raw connection, not through the store's own
    // methods.
    ASSERT_EQ(sqlite3_prepare_v2(A::db(*store), "SELECT id, data FROM verification", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    EXPECT_EQ(sqlite3_column_type(st, 1), SQLITE_BLOB);
    const std::string data(static_cast<const char*>(sqlite3_column_blob(st, 1)), sqlite3_column_bytes(st, 1));
    // A second step returning SQLITE_DONE shows the table holds exactly one row.
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    // 51 bytes for the 23-byte text leave 28 bytes beyond the plaintext; the damage case with 27
    // bytes stays below that and cannot be decrypted at all.
    EXPECT_EQ(data.size(), 51u);
    // Decrypting with the store's own key shows the record was encrypted under the key derived
    // from the master password.
    EXPECT_EQ(A::decrypt(A::key(*store), data), "Lockfolio verification.");

    // The four seeded settings; export and import both default to one CSV file in the data folder.
    const SysConfigMap expected{{"LANG", "en"},
                                {"TZ", "America/Toronto"},
                                {"EXPORT_FILE", dir.file("Lockfolio.csv")},
                                {"IMPORT_FILE", dir.file("Lockfolio.csv")}};
    EXPECT_EQ(store->get_sys_config(), expected);
}

// Each case opens a quickly initialised folder after damaging it in one way.
TEST(Opening, DamagedFolderAnswers) {
    // One damage scenario: a label for failure output, the change applied to a freshly initialised
    // folder, and the answer expected from the next opening.
    struct Case {
        const char* what;
        std::function<void(DatabaseService& first, const TempDir& dir)> damage;
        std::string expected;  // the answer; a trailing '*' matches any rest
    };
    // Parses, edits and rewrites the configuration; ordered_json keeps key order and dump(2) keeps
    // the two-space layout, so only the edited key differs.
    auto edit_config = [](const TempDir& dir, const std::function<void(ordered_json&)>& f) {
        ordered_json cfg = ordered_json::parse(read_text(dir.file("Lockfolio.conf")));
        f(cfg);
        write_text(dir.file("Lockfolio.conf"), cfg.dump(2));
    };
    const std::vector<Case> cases = {
        {"database deleted",
         [](DatabaseService& s, const TempDir& d) {
             s.close();
             // The configuration is kept, so the next opening is not a first run; it opens an
             // empty database and finds no verification table.
             fs::remove(d.file("Lockfolio.db"));
         },
         "Database Error: Database access error (file may be corrupted): no such table: verification"},
        {"not a database",
         [](DatabaseService& s, const TempDir& d) {
             s.close();
             // 4096 bytes of 'z' carry no SQLite header, so the engine rejects the file.
             write_text(d.file("Lockfolio.db"), std::string(4096, 'z'));
         },
         "Database Error: Database access error (file may be corrupted): file is not a database"},
        {"verification row deleted",
         [](DatabaseService& s, const TempDir&) { raw_sql(s, "DELETE FROM verification"); },
         "Unknown Error: Verification record not found \u2013 the database may be corrupted"},
        {"verification of another text",
         [](DatabaseService& s, const TempDir&) {
             // The new record is encrypted under the right key, so decryption succeeds and only
             // the comparison with the fixed text fails.
             const std::string other = A::encrypt(A::key(s), "Another verification...");
             sqlite3_stmt* st = nullptr;
             sqlite3_prepare_v2(A::db(s), "UPDATE verification SET data = ? WHERE id = 1", -1, &st, nullptr);
             // SQLITE_TRANSIENT makes SQLite copy the bytes during the bind.
             sqlite3_bind_blob(st, 1, other.data(), static_cast<int>(other.size()), SQLITE_TRANSIENT);
             sqlite3_step(st);
             sqlite3_finalize(st);
         },
         "Unknown Error: Verification data mismatch (key derivation logic may have changed)"},
        {"verification shorter than 28 bytes",
         [](DatabaseService& s, const TempDir&) { raw_sql(s, "UPDATE verification SET data = zeroblob(27)"); },
         "Unknown Error: Failed to decrypt verification record: Invalid encryption data!"},
        {"salt missing",
         [&](DatabaseService&, const TempDir& d) { edit_config(d, [](ordered_json& c) { c.erase("kdf_salt"); }); },
         "Unknown Error: 'kdf_salt'"},
        {"iteration count missing",
         [&](DatabaseService&, const TempDir& d) { edit_config(d, [](ordered_json& c) { c.erase("kdf_iter"); }); },
         "Unknown Error: 'kdf_iter'"},
        {"database path missing",
         [&](DatabaseService&, const TempDir& d) { edit_config(d, [](ordered_json& c) { c.erase("db_file"); }); },
         "Unknown Error: 'db_file'"},
        {"salt not Base64",
         [&](DatabaseService&, const TempDir& d) { edit_config(d, [](ordered_json& c) { c["kdf_salt"] = "A*=="; }); },
         "Unknown Error: invalid Base64: '*' at position 1 is outside the alphabet"},
        {"configuration not JSON",
         [](DatabaseService&, const TempDir& d) { write_text(d.file("Lockfolio.conf"), "{\"kdf_salt\": "); },
         "Unknown Error: [json.exception.parse_error.101] *"},
        {"database folder missing",
         [&](DatabaseService&, const TempDir& d) {
             // db_file now names a file in a folder that does not exist, so the engine cannot open
             // or create it.
             edit_config(d, [&](ordered_json& c) { c["db_file"] = d.file("gone/Lockfolio.db"); });
         },
         "Unknown Error: unable to open database file"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        {
            DatabaseService first(dir.str());
            // The quick first run (1000 iterations and a fixed salt, per the byte-exact
            // configuration checks) keeps the eleven cases fast.
            ASSERT_TRUE(A::open_first_run_quickly(first, "pw").success);
            // Damage is applied while the first store is still in scope; it is destroyed before
            // the later store opens the folder.
            c.damage(first, dir);
        }
        DatabaseService later(dir.str());
        testing::internal::CaptureStdout();
        const OpResult r = later.open_or_init("pw");
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(r.success) << c.what;
        // With a trailing '*' only the text before it must match, because the JSON library's parse
        // message continues with details of the position.
        if (c.expected.back() == '*')
            EXPECT_EQ(r.message.substr(0, c.expected.size() - 1), c.expected.substr(0, c.expected.size() - 1))
                << c.what << ": " << r.message;
        else
            EXPECT_EQ(r.message, c.expected) << c.what;
        // the error's own text, one line, on standard output
        EXPECT_NE(printed.find('\n'), std::string::npos) << c.what;
        // The printed line, without its final newline, must occur within the returned message.
        EXPECT_NE(r.message.find(printed.substr(0, printed.size() - 1)), std::string::npos) << c.what;
    }
}

TEST(Opening, MissingDatabaseIsCreatedEmpty) {
    TempDir dir;
    {
        DatabaseService first(dir.str());
        ASSERT_TRUE(A::open_first_run_quickly(first, "pw").success);
    }
    // Only the database goes; the configuration stays, so the next opening is not a first run.
    fs::remove(dir.file("Lockfolio.db"));
    DatabaseService later(dir.str());
    testing::internal::CaptureStdout();
    // The opening fails because the new empty database has no verification record.
    EXPECT_FALSE(later.open_or_init("pw").success);
    // The output is captured only to keep the error print out of the test log.
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::exists(dir.file("Lockfolio.db")));
}

TEST(Opening, NonAsciiAndApostrophePathsRoundTrip) {
    TempDir base;
    // The literal is split after \xA9 so that the "e" of "es" is not read as another hex digit of
    // that escape.
    const std::string folder = base.file("donn\xC3\xA9" "es 数据 \xF0\x9F\x98\x80 O'Brien");
    fs::create_directories(folder);
    {
        DatabaseService store(folder);
        ASSERT_TRUE(A::open_first_run_quickly(store, "pw").success);
        const SysConfigMap cfg = store.get_sys_config();
        // Export and import defaults are the folder joined with "/Lockfolio.csv".
        EXPECT_EQ(cfg.at("EXPORT_FILE"), folder + "/Lockfolio.csv");
        EXPECT_EQ(cfg.at("IMPORT_FILE"), folder + "/Lockfolio.csv");
    }
    const std::string conf = read_text(folder + "/Lockfolio.conf");
    EXPECT_NE(conf.find("donn\\u00e9es \\u6570\\u636e \\ud83d\\ude00 O'Brien"), std::string::npos) << conf;
    // Every byte of the configuration file must be below 0x80.
    for (unsigned char c : conf) EXPECT_LT(c, 0x80);

    DatabaseService later(folder);
    EXPECT_TRUE(later.open_or_init("pw").success);
    // Reading the escaped path back gives the original UTF-8 bytes.
    EXPECT_EQ(later.get_db_file(), folder + "/Lockfolio.db");
    EXPECT_TRUE(fs::exists(fs::path(folder) / "Lockfolio.db"));
}

// Both writers of the configuration file: the first run escapes everything outside ASCII
// (as surrogate pairs beyond the Basic Multilingual Plane), a move of the database writes
// it as itself; both escape backslashes and double quotes and end without a line break.
TEST(Opening, ConfigurationFileIsWrittenByteExact) {
    TempDir base;
    // The folder name holds a backslash, double quotes and 2-, 3- and 4-byte UTF-8 characters, so
    // every escaping rule is exercised.
    const std::string folder = base.file("a\\b \"q\" \xC3\xA9 \xE6\x95\xB0 \xF0\x9F\x98\x80");
    fs::create_directories(folder);
    DatabaseService store(folder);
    ASSERT_TRUE(A::open_first_run_quickly(store, "pw").success);
    // The quick first run writes 1000 iterations and this fixed salt; base.str() is pasted
    // unescaped, so the expectation relies on the temporary folder's path needing no escapes.
    const std::string head =
        "{\n  \"kdf_salt\": \"AAECAwQFBgcICQoLDA0ODw==\",\n  \"kdf_iter\": 1000,\n  \"db_file\": \"" + base.str();
    EXPECT_EQ(read_text(folder + "/Lockfolio.conf"),
              head + "/a\\\\b \\\"q\\\" \\u00e9 \\u6570 \\ud83d\\ude00/Lockfolio.db\"\n}");

    const std::string target = folder + "/moved \xC3\xBC";
    fs::create_directory(target);
    // The old value must name the current database file; the move rewrites the configuration.
    ASSERT_TRUE(store.update_sys_config("DB_FILE", folder + "/Lockfolio.db", target + "/Lockfolio.db").success);
    EXPECT_EQ(read_text(folder + "/Lockfolio.conf"),
              head + "/a\\\\b \\\"q\\\" \xC3\xA9 \xE6\x95\xB0 \xF0\x9F\x98\x80/moved \xC3\xBC/Lockfolio.db\"\n}");
    EXPECT_EQ(store.get_db_file(), target + "/Lockfolio.db");
}

TEST(Opening, ConfigurationDeletedDuringOrBeforeARun) {
    TempDir dir;
    std::string first_salt;
    {
        DatabaseService first(dir.str());
        ASSERT_TRUE(A::open_first_run_quickly(first, "pw").success);
        // The first salt is kept to show that a later first run writes a different one.
        first_salt = ordered_json::parse(read_text(dir.file("Lockfolio.conf")))["kdf_salt"];
    }
    {
        DatabaseService later(dir.str());
        fs::remove(dir.file("Lockfolio.conf"));  // after construction: still not a first run
        testing::internal::CaptureStdout();
        const OpResult r = later.open_or_init("pw");
        testing::internal::GetCapturedStdout();
        // The error names the missing configuration file with its quoted path.
        EXPECT_EQ(r.message, "Unknown Error: No such file or directory: '" + dir.file("Lockfolio.conf") + "'");
        // The failed opening does not recreate the configuration.
        EXPECT_FALSE(fs::exists(dir.file("Lockfolio.conf")));
    }
    // The database goes too; with it left in place the first run fails (see the next test).
    fs::remove(dir.file("Lockfolio.db"));
    DatabaseService next(dir.str());  // before construction: a first run with a new salt
    // Whether a run is a first run is decided at construction, from the absence of the
    // configuration file.
    EXPECT_TRUE(A::is_first_run(next));
    ASSERT_TRUE(next.open_or_init("other").success);
    // The new first run draws a new salt.
    EXPECT_NE(ordered_json::parse(read_text(dir.file("Lockfolio.conf")))["kdf_salt"], first_salt);
}

TEST(Opening, DatabaseWithoutConfigurationIsAFirstRunThatFails) {
    TempDir dir;
    {
        DatabaseService first(dir.str());
        ASSERT_TRUE(A::open_first_run_quickly(first, "pw").success);
    }
    fs::remove(dir.file("Lockfolio.conf"));
    DatabaseService store(dir.str());
    testing::internal::CaptureStdout();
    const OpResult r = store.open_or_init("pw");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(r.success);
    // The tables remain from the earlier run, so creating them fails; the result carries the
    // failure on the verification table.
    EXPECT_EQ(r.message, "Unknown Error: table verification already exists");
    // Each creation failure is printed on its own line, though only the last reaches the result.
    EXPECT_EQ(printed, "table accounts already exists\ntable verification already exists\n");
    // The configuration file exists after this failed first run.
    EXPECT_TRUE(fs::exists(dir.file("Lockfolio.conf")));

    // This run stored nothing, so a retry takes the first-run path again: the same
    // answer, not a wrong-password answer from the leftover file's own record.
    const std::string conf = read_text(dir.file("Lockfolio.conf"));
    // The verification record is never reached, so the right and a new password give the same
    // answer.
    for (const char* password : {"pw", "brand new"}) {
        testing::internal::CaptureStdout();
        const OpResult again = store.open_or_init(password);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(again.message, "Unknown Error: table verification already exists") << password;
    }
    EXPECT_EQ(read_text(dir.file("Lockfolio.conf")), conf);  // the salt stays
}

#ifndef _WIN32
// The files that hold the vault are private to the user when the store creates them;
// files the user already has keep their mode.
TEST(Opening, NewFilesArePrivateExistingOnesKeepTheirMode) {
    // Keeps the permission bits plus setuid, setgid and sticky bits.
    const auto mode_of = [](const std::string& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    };
    // Under umask 022 a new file would default to 0644, so 0600 shows the store narrows the mode
    // itself; the old mask is restored before the last checks.
    const mode_t old_mask = ::umask(022);
    TempDir dir;
    const std::string conf = dir.file("Lockfolio.conf"), db = dir.file("Lockfolio.db");
    {
        DatabaseService store(dir.str());
        ASSERT_TRUE(store.open_or_init("pw").success);
        EXPECT_EQ(mode_of(conf), 0600u);
        EXPECT_EQ(mode_of(db), 0600u);
    }
    // a missing database is created private as well
    fs::remove(db);
    testing::internal::CaptureStdout();
    // The opening fails on the empty database but has created the file by then.
    EXPECT_FALSE(DatabaseService(dir.str()).open_or_init("pw").success);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(mode_of(db), 0600u);

    // the user's own modes stay, also through a move
    TempDir other;
    // The temporary store is destroyed at the end of the statement, closing its files before their
    // modes are changed.
    ASSERT_TRUE(A::open_first_run_quickly(*std::make_unique<DatabaseService>(other.str()), "pw").success);
    ::chmod(other.file("Lockfolio.conf").c_str(), 0640);
    ::chmod(other.file("Lockfolio.db").c_str(), 0644);
    DatabaseService store(other.str());
    ASSERT_TRUE(store.open_or_init("pw").success);
    // The moved database keeps the 0644 set above.
    ASSERT_TRUE(store.update_sys_config("DB_FILE", other.file("Lockfolio.db"), other.file("moved.db")).success);
    ::umask(old_mask);
    // Rewriting the configuration during the move keeps its 0640.
    EXPECT_EQ(mode_of(other.file("Lockfolio.conf")), 0640u);
    EXPECT_EQ(mode_of(other.file("moved.db")), 0644u);
}
#endif

TEST(Opening, GetDbFileReadsTheFileAtEachCall) {
    TempDir dir;
    DatabaseService store(dir.str());
    // Before any first run there is no configuration, so reading the path throws ConfigError.
    EXPECT_THROW(store.get_db_file(), ConfigError);
    ASSERT_TRUE(A::open_first_run_quickly(store, "pw").success);
    EXPECT_EQ(store.get_db_file(), dir.file("Lockfolio.db"));
    ordered_json cfg = ordered_json::parse(read_text(dir.file("Lockfolio.conf")));
    cfg["db_file"] = "/elsewhere/x.db";
    write_text(dir.file("Lockfolio.conf"), cfg.dump(2));
    // The edited value is returned at once: the path is read from the file, not cached.
    EXPECT_EQ(store.get_db_file(), "/elsewhere/x.db");
    cfg.erase("db_file");
    write_text(dir.file("Lockfolio.conf"), cfg.dump(2));
    try {
        store.get_db_file();
        ADD_FAILURE() << "no error";
    } catch (const ConfigError& e) {
        // The message is the missing key in single quotes.
        EXPECT_STREQ(e.what(), "'db_file'");
    }
}

// A second opening in a run that began as a first run never writes a new salt.
TEST(Opening, RepeatedFirstRunOpeningKeepsTheSalt) {
    TempDir dir;
    DatabaseService store(dir.str());
    // A full first run with the default iteration count.
    ASSERT_TRUE(store.open_or_init("pw").success);
    const std::string conf = read_text(dir.file("Lockfolio.conf"));

    // A second call on the same store takes the opening path against the stored verification
    // record.
    EXPECT_TRUE(store.open_or_init("pw").success);
    // A different password is refused even though this store already holds the right key.
    EXPECT_EQ(store.open_or_init("other").message, WRONG_KEY);
    EXPECT_EQ(read_text(dir.file("Lockfolio.conf")), conf);

    // the refused key was not kept: the store still encrypts under the right one
    ASSERT_TRUE(store.add_account("after refusal", "l", "secret").success);
    // A separate store still verifies "pw" against the file, so the refusal changed nothing
    // stored.
    EXPECT_EQ(DatabaseService(dir.str()).open_or_init("pw").message, "Success");
    // The password written after the refusal decrypts correctly; the deletion below brings the
    // count back to three for the final check.
    EXPECT_EQ(store.get_accounts().back().password, "secret");
    ASSERT_TRUE(store.delete_account("after refusal").success);

    fs::remove(dir.file("Lockfolio.conf"));  // gone: written back as it was
    // With the configuration gone, the same store writes it back byte for byte, same salt
    // included, from state it has kept since its first run.
    EXPECT_TRUE(store.open_or_init("pw").success);
    EXPECT_EQ(read_text(dir.file("Lockfolio.conf")), conf);
    EXPECT_EQ(store.get_accounts().size(), 3u);  // no second set of samples
}

TEST(Opening, RetryAfterAFailedFirstRunInitialises) {
    TempDir dir;
    DatabaseService store(dir.str());
    // A directory at the database path makes opening the database fail.
    fs::create_directory(dir.file("Lockfolio.db"));  // the database cannot be opened
    testing::internal::CaptureStdout();
    EXPECT_EQ(store.open_or_init("pw").message, "Unknown Error: unable to open database file");
    testing::internal::GetCapturedStdout();
    fs::remove(dir.file("Lockfolio.db"));
    // The same store retries the whole first run once the obstacle is gone, seeding the three
    // samples.
    EXPECT_TRUE(store.open_or_init("pw").success);
    EXPECT_EQ(store.get_accounts().size(), 3u);
    // A fresh store accepts the password, so the retry wrote a configuration whose salt matches
    // the stored record.
    EXPECT_TRUE(DatabaseService(dir.str()).open_or_init("pw").success);
}

TEST(Opening, RefusedPasswordLeavesNoKeyBehind) {
    TempDir dir;
    {
        DatabaseService first(dir.str());
        ASSERT_TRUE(A::open_first_run_quickly(first, "pw").success);
    }
    DatabaseService store(dir.str());
    EXPECT_EQ(store.open_or_init("wrong").message, WRONG_KEY);
    // No key is kept after a refusal, so writes throw StoreError instead of returning an OpResult.
    EXPECT_FALSE(A::has_key(store));
    EXPECT_THROW(store.add_account("a", "b", "c"), StoreError);
    // The same store can still open with the right password after a refusal.
    ASSERT_TRUE(store.open_or_init("pw").success);
    EXPECT_EQ(store.get_accounts().size(), 3u);
}

TEST(Opening, KeyIsDroppedOnClose) {
    TempDir dir;
    DatabaseService store(dir.str());
    ASSERT_TRUE(A::open_first_run_quickly(store, "pw").success);
    EXPECT_TRUE(A::has_key(store));
    // close drops both the key and the connection; every later call throws.
    store.close();
    EXPECT_FALSE(A::has_key(store));
    EXPECT_EQ(A::db(store), nullptr);
    EXPECT_THROW(store.add_account("a", "b", "c"), StoreError);
    EXPECT_THROW(store.get_accounts(), StoreError);
}

// The transaction behaviour of the store's one connection, which every writing
// operation relies on.
TEST_F(OpenStoreTest, ConnectionTransactions) {
    DatabaseService& s = *store;
    // sqlite3_get_autocommit returns zero exactly while a transaction is open.
    const auto in_transaction = [&] { return !sqlite3_get_autocommit(A::db(s)); };
    const auto has_table = [&](const std::string& t) {
        // Here A::execute returns the number of result rows, so 1 means the table exists; the name
        // is pasted into the SQL, and only fixed names are passed.
        return A::execute(s, "SELECT 1 FROM sqlite_master WHERE name='" + t + "'") == 1;
    };

    // CREATE TABLE with no transaction open takes effect at once.
    A::execute(s, "CREATE TABLE t1 (x UNIQUE)");
    EXPECT_FALSE(in_transaction());
    // Reconnecting drops anything uncommitted, so the table surviving proves it was committed at
    // once.
    A::reconnect(s);
    EXPECT_TRUE(has_table("t1"));

    // A changing statement opens a transaction; a CREATE TABLE joins it, a failed statement
    // leaves it open with the earlier work, and closing the connection discards it all.
    A::execute(s, "INSERT INTO t1 VALUES (1)");
    EXPECT_TRUE(in_transaction());
    A::execute(s, "CREATE TABLE t2 (y)");
    // The UNIQUE constraint on x makes the second insert of 1 fail.
    EXPECT_THROW(A::execute(s, "INSERT INTO t1 VALUES (1)"), IntegrityError);
    EXPECT_TRUE(in_transaction());
    // The first insert stays visible inside the still-open transaction.
    EXPECT_EQ(A::execute(s, "SELECT x FROM t1"), 1u);
    A::reconnect(s);
    // Nothing was committed, so both the row and t2 are gone.
    EXPECT_EQ(A::execute(s, "SELECT x FROM t1"), 0u);
    EXPECT_FALSE(has_table("t2"));

    // A changing statement that fails on its own leaves the transaction it opened for the
    // caller's rollback, its own partial work undone; one that does not prepare opens none.
    EXPECT_THROW(A::execute(s, "INSERT INTO t1 VALUES (9), (9)"), IntegrityError);
    EXPECT_TRUE(in_transaction());
    EXPECT_EQ(A::execute(s, "SELECT x FROM t1"), 0u);
    A::rollback(s);
    EXPECT_FALSE(in_transaction());
    // The table does not exist, so the statement fails to prepare and no transaction is opened.
    EXPECT_THROW(A::execute(s, "INSERT INTO nowhere VALUES (1)"), OperationalError);
    EXPECT_FALSE(in_transaction());

    // Rollback undoes the statements and a joined CREATE TABLE; with nothing open it does nothing.
    A::execute(s, "INSERT INTO t1 VALUES (5)");
    A::execute(s, "CREATE TABLE t3 (z)");
    A::rollback(s);
    // A second rollback with nothing open does nothing.
    A::rollback(s);
    EXPECT_FALSE(has_table("t3"));
    EXPECT_EQ(A::execute(s, "SELECT x FROM t1"), 0u);

    // Commit keeps the work across a reconnection.
    A::execute(s, "INSERT INTO t1 VALUES (7)");
    A::execute(s, "CREATE TABLE t4 (w)");
    A::commit(s);
    EXPECT_FALSE(in_transaction());
    A::reconnect(s);
    // Both the row and the table created inside the transaction survive the reconnection.
    EXPECT_EQ(A::execute(s, "SELECT x FROM t1"), 1u);
    EXPECT_TRUE(has_table("t4"));
}

TEST(Opening, ConcurrentCallsAreSerialised) {
    TempDir dir;
    DatabaseService store(dir.str());
    ASSERT_TRUE(A::open_first_run_quickly(store, "pw").success);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                const std::string name = "acc-" + std::to_string(t) + "-" + std::to_string(i);
                if (!store.add_account(name, "login", "pw").success) ++failures;
                if (!store.update_account(name, std::nullopt, "pw2").success) ++failures;
                // Odd i deletes: 12 of the 25 names per thread.
                if (i % 2 && !store.delete_account(name).success) ++failures;
                // Reads interleave with writes; the result is not checked.
                store.get_accounts();
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    // Each thread keeps 25 − 12 = 13 accounts, so 4 × 13 = 52 plus the 3 samples gives 55.
    EXPECT_EQ(store.get_accounts().size(), 3u + 4u * 13u);
}

}  // namespace
