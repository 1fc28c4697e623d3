// The encrypted account store: one object per run, on one data folder.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

struct OpResult {
    bool success;
    std::string message;
};

struct AccountRow {
    std::string acc_name, login_name;
    std::string password, comment;                      // text, or the stored bytes when read raw
    std::optional<std::string> created_at, updated_at;  // no value = SQL NULL
};

using SysConfigMap = std::map<std::string, std::string>;

// ---------------------------------------------------------------------------
// Errors the store lets reach its callers. what() is the error's text.
//
//   StoreError                    any error raised by the store itself
//   ├─ DatabaseError              an SQLite error that is neither of the two below
//   │  ├─ IntegrityError          SQLITE_CONSTRAINT, SQLITE_MISMATCH
//   │  └─ OperationalError        SQLITE_ERROR, PERM, ABORT, BUSY, LOCKED, READONLY,
//   │                             INTERRUPT, IOERR, FULL, CANTOPEN, PROTOCOL, EMPTY, SCHEMA
//   ├─ ValueError                 a bad argument or value (key length, short field, bad UTF-8,
//   │  │                          iteration count out of range)
//   │  └─ DecryptionError         an encrypted field whose GCM tag does not verify
//   └─ ConfigError                the configuration file cannot be read or lacks a member
//                                 (a missing member's text is its name in single quotes)
// Errors of the JSON library (parse and type errors), Base64Error (base64.h) for a salt
// that is not Base64, and FileError (file_util.h) from writing the configuration file
// pass through as they are.
// ---------------------------------------------------------------------------
class StoreError : public std::exception {
public:
    explicit StoreError(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

class DatabaseError : public StoreError {
public:
    DatabaseError(std::string text, int sqlite_code) : StoreError(std::move(text)), code_(sqlite_code) {}
    int sqlite_code() const noexcept { return code_; }  // full (extended) SQLite result code

private:
    int code_;
};

class IntegrityError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

class OperationalError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

class ValueError : public StoreError {
public:
    using StoreError::StoreError;
};

class DecryptionError : public ValueError {
public:
    using ValueError::ValueError;
};

class ConfigError : public StoreError {
public:
    using StoreError::StoreError;
};

class DatabaseService {
public:
    explicit DatabaseService(const std::string& app_dir);  // UTF-8 path text
    ~DatabaseService();
    DatabaseService(const DatabaseService&) = delete;
    DatabaseService& operator=(const DatabaseService&) = delete;

    OpResult open_or_init(const std::string& master_key);
    std::string get_db_file();
    OpResult add_account(const std::string& acc_name, const std::string& login_name,
                         const std::string& password, const std::string& comment = "");
    void close();

    std::vector<AccountRow> get_accounts(bool enc_flag = true);
    std::vector<std::array<std::string, 4>> get_accounts_tuple();
    OpResult update_account(const std::string& acc_name,
                            const std::optional<std::string>& login_name = std::nullopt,
                            const std::optional<std::string>& password = std::nullopt,
                            const std::optional<std::string>& comment = std::nullopt);
    OpResult delete_account(const std::string& acc_name);
    SysConfigMap get_sys_config();
    OpResult update_sys_config(const std::string& name,
                               const std::optional<std::string>& old_value = std::nullopt,
                               const std::optional<std::string>& new_value = std::nullopt);

    OpResult export_csv(bool enc_flag);
    OpResult import_csv(bool enc_flag);

private:
    friend struct StoreTestAccess;  // the tests' access, in tests/store/store_test_support.h

    // Field encryption: 12-byte nonce | AES-GCM ciphertext | 16-byte tag, no associated data.
    // `field_key` must be 16, 24 or 32 bytes (ValueError otherwise). Byte strings are
    // carried in std::string. decrypt_field throws ValueError for a value shorter than
    // 28 bytes or a plaintext that is not UTF-8, and DecryptionError when the tag does
    // not verify (wrong key or changed bytes).
    static std::string encrypt_field(std::string_view field_key, std::string_view plaintext);
    static std::string decrypt_field(std::string_view field_key, std::string_view encrypted_blob);

    // The fixed text of the verification record.
    static constexpr std::string_view VERIFICATION_TEXT = "Lockfolio verification.";

    // ---- small types -------------------------------------------------------

    // A byte string to be bound as an SQLite BLOB (a plain std::string binds as TEXT).
    struct Blob {
        std::string bytes;
    };
    // A bound statement parameter: NULL, TEXT, BLOB or INTEGER.
    using SqlParam = std::variant<std::nullptr_t, std::string, Blob, std::int64_t>;
    // One result row; each column is its bytes (TEXT, BLOB, or a number as text), or no
    // value for NULL.
    using SqlRow = std::vector<std::optional<std::string>>;

    // The one database connection. Closing it discards a transaction not committed.
    struct Connection {
        // Opens the database file, creating an empty one where none exists when `create`.
        // Throws DatabaseError subclasses.
        Connection(const std::string& path, bool create);
        ~Connection();
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        void commit();    // COMMIT when a transaction is open, else nothing
        void rollback();  // ROLLBACK when a transaction is open, else nothing
        sqlite3* db = nullptr;
    };

    // The connection's one cursor. execute() prepares one statement, binds the
    // parameters, steps it to the end and returns every row. A statement that changes
    // rows (INSERT, UPDATE, DELETE, REPLACE) first opens a transaction when none is
    // open; other statements (CREATE TABLE, SELECT) run as they are, so a CREATE TABLE
    // outside a transaction takes effect at once. After a changing statement `rowcount`
    // holds the count of rows it changed, after any other statement -1.
    // Errors are thrown as DatabaseError / IntegrityError / OperationalError.
    struct Cursor {
        explicit Cursor(Connection& c) : conn(&c) {}
        std::vector<SqlRow> execute(const std::string& sql, const std::vector<SqlParam>& params = {});
        Connection* conn;
        long long rowcount = -1;
    };

    // Holds a derived key; wiped with OPENSSL_cleanse when dropped or replaced.
    struct FieldKey {
        std::array<unsigned char, 32> bytes{};
        FieldKey() = default;
        FieldKey(const FieldKey&) = default;
        FieldKey& operator=(const FieldKey&) = default;
        ~FieldKey();
        std::string_view view() const {
            return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
        }
    };

    // Which of the engine's error kinds an exception is; decides the fixed texts of the
    // changing operations' error chains.
    enum class ErrorKind { Integrity, Operational, Database, Other };
    // The fixed texts of one operation's error chain, by error kind.
    struct ChainTexts {
        const char* integrity;
        const char* operational;
        const char* database;
        const char* other;
    };
    static const ChainTexts UPDATE_TEXTS;  // update_account and the settings rows
    static const ChainTexts DELETE_TEXTS;
    static ErrorKind error_kind(const std::exception& e) noexcept;
    // Throws the DatabaseError subclass for an SQLite result code with that text.
    [[noreturn]] static void raise_sqlite_error(int rc, const std::string& text);

    // ---- fields, in the order the constructor sets them -------------------
    std::optional<std::string> db_file;       // UTF-8 path text
    std::unique_ptr<Connection> conn;
    std::unique_ptr<Cursor> cur;
    std::optional<FieldKey> field_key;
    std::string con_file;                     // <app_dir>/Lockfolio.conf
    std::string default_db_file;              // <app_dir>/Lockfolio.db
    std::string default_exp_file;             // <app_dir>/Lockfolio.csv
    std::string default_imp_file;             // <app_dir>/Lockfolio.csv
    bool is_first_run = false;

    // Store-wide lock: every public operation holds it for its whole run; calls from one
    // operation into another take it again on the same thread.
    std::recursive_mutex mtx;
    // The configuration written by a first-run opening in this run; a repeated opening
    // reuses it instead of writing a new salt.
    std::unique_ptr<nlohmann::ordered_json> written_config;
    // Whether a first-run opening of this run committed the verification record.
    bool verification_stored = false;

    // ---- helpers -----------------------------------------------------------
    // What the operations build on (each public operation takes `mtx` first):
    //   cursor().execute(sql, {text, Blob{bytes}, nullptr, int64}) -> rows; cursor().rowcount
    //   connection().commit() / connection().rollback()
    //   key() with encrypt_field / decrypt_field
    //   write_counted(sql, params, texts...) for a changing statement and its error chain
    //   read_config / write_config / config_member for Lockfolio.conf
    //   file_util.h: read_file_bytes, write_file_atomically, place_durable_copy, FileError
    void db_connect(bool create = true);  // db_reconnect never creates the file
    void db_close();
    void db_reconnect();
    nlohmann::ordered_json _load_or_init_config();
    static FieldKey _derive_keys(const std::string& master_key, const std::string& salt_b64,
                                 long long iterations);
    void _init_schema();
    void _verify_key();

    // The open cursor / connection / field key, or a StoreError when the store is not open.
    Cursor& cursor();
    Connection& connection();
    std::string_view key();

    // The store's own files, which the cleanup of leftover temporary files never removes:
    // the database file, its journals and the configuration file.
    std::vector<std::string> own_files() const;

    // Reads and parses the configuration file (ConfigError with the reader's or the JSON
    // parser's text when it cannot be read or is no JSON).
    nlohmann::ordered_json read_config() const;
    // Writes `cfg` to the configuration file atomically: 2-space indent, the platform's
    // line ends, no line end after the closing brace; non-ASCII as \u escapes when
    // `ensure_ascii`, as itself otherwise.
    void write_config(const nlohmann::ordered_json& cfg, bool ensure_ascii) const;
    // The named member of a configuration object (ConfigError "'name'" when absent).
    static const nlohmann::ordered_json& config_member(const nlohmann::ordered_json& cfg,
                                                       const std::string& name);

    // Runs one changing statement and commits. Answers (true, `changed`) when it changed
    // a row and (false, `unchanged`) when it changed none; on an error it rolls back
    // (unguarded) and answers the chain's fixed text for the error's kind followed by the
    // error's text.
    OpResult write_counted(const std::string& sql, const std::vector<SqlParam>& params, const char* changed,
                           const char* unchanged, const ChainTexts& texts);
    // update_sys_config under the name DB_FILE: a move that a crash at any moment cannot
    // lose (see db_service.cpp), with its steps below.
    OpResult move_db_file(const std::optional<std::string>& old_value, const std::string& new_value);
    // Reconnects to the file that did not move and answers the move's failure; a file
    // that cannot be reopened is named in the answer with the move's target.
    OpResult failed_move(const std::exception& e, const std::string& new_value);
    // Removes the new copy after the move was called off (best effort: a whole copy left
    // behind loses nothing).
    void drop_moved_copy(const std::string& new_value) noexcept;
    // Makes the moved file the store's database and reconnects to it.
    void switch_to_moved_file(const std::string& new_value);
};
