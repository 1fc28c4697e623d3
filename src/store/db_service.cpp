// The encrypted account store: configuration file, key derivation, field encryption,
// the SQLite connection with its transaction behaviour, and the account and settings
// operations. CSV export and import live in db_service_csv.cpp.
#include "db_service.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include "base64.h"
#include "file_util.h"
#include "secret.h"
#include "utf8.h"

using nlohmann::ordered_json;
using Lock = std::lock_guard<std::recursive_mutex>;

namespace {

constexpr std::size_t NONCE_LEN = 12;
constexpr std::size_t TAG_LEN = 16;
constexpr int DEFAULT_KDF_ITER = 256000;

const char* const SAMPLE_LOGIN = "user@example.com";

const char* const SAMPLE_COMMENT_1 =
    "This is a sample account for a video streaming service. Keep the e-mail address and "
    "password you use to sign in here, and note the plan you pay for, the renewal date and which "
    "profiles belong to whom. Delete it as soon as you have added your own. ";

const char* const SAMPLE_COMMENT_2 =
    "This sample shows how a longer comment can hold everything you need to know about an "
    "account at a home improvement store. Write down the e-mail address you registered with, the "
    "loyalty or rewards number printed on your card, the phone number linked to the account and "
    "the store you usually visit, so that you can find your purchase history when you need it. "
    "Many people also keep the order numbers of large deliveries here, together with the "
    "delivery dates and the names of the products, because returns and warranty claims are much "
    "easier when that information is at hand. If you use a credit account or a project loan with "
    "the store, you can note its reference number and the due date of each payment as well, but "
    "never the full card number or its security code.\nThe password manager encrypts this comment "
    "together with the password before anything is written to disk, so it is a reasonable place "
    "for details that you would not like to leave on a sticky note \xe2\x80\x94"" the answers to security "
    "questions, the PIN of a gift card, or the code of a tool rental agreement. Remember that "
    "the master password is the only key to all of this: if you forget it, nobody can recover "
    "the stored data, not even the author of the program. Choose a master password that is long, "
    "that you can remember, and that you use nowhere else. When you no longer need this sample, "
    "delete it from the list; your own accounts are kept exactly as you entered them, with the "
    "time they were created and the time they were last changed in this program, shown in the "
    "local time zone you choose.";

const char* const SAMPLE_COMMENT_3 =
    "This is a sample account for a large retail chain. Use the comment to record the e-mail "
    "address of the online account, the phone number used for two-step verification and the "
    "default delivery address, so you can check them quickly when something looks wrong with an "
    "order. A short note on which payment methods are saved in the account helps as well.\nRetail "
    "accounts often collect gift cards, pharmacy profiles, photo orders and subscriptions for "
    "regular deliveries. Each of them may have its own number or PIN, and it is easy to lose "
    "track of them. Listing them here, one per line if you like, keeps them together with the "
    "password and protected by the same encryption. You can also note when a subscription renews "
    "and how to cancel it, which saves a search through old e-mails.\nWhen the store asks you to "
    "change your password, use the generator of this program to create a new random one, update "
    "the password on the store's website first, then edit this entry and save the new password "
    "here. The list shows when each account was last changed, so you can see at a glance which "
    "passwords are old and due for a change. Delete this sample whenever you like; it only shows "
    "what an entry can look like and how much text a long comment can store.";

struct Sample {
    const char* acc_name;
    const char* password;
    const char* comment;
};
const Sample SAMPLES[] = {
    {"Netflix", "mangos741", SAMPLE_COMMENT_1},
    {"Home Depot", "Tulips209", SAMPLE_COMMENT_2},
    {"Walmart", "Moss31452", SAMPLE_COMMENT_3},
};

// ---- UTF-8 ------------------------------------------------------------------

void require_utf8(std::string_view s) {
    std::size_t at = 0;
    if (valid_utf8(s, &at)) return;
    char text[120];
    std::snprintf(text, sizeof text, "'utf-8' codec can't decode byte 0x%02x in position %zu: invalid UTF-8 data",
                  static_cast<unsigned>(static_cast<unsigned char>(s[at])), at);
    throw ValueError(text);
}

// ---- SQLite helpers ---------------------------------------------------------

struct StmtCloser {
    void operator()(sqlite3_stmt* s) const noexcept { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtCloser>;

// Whether a statement changes rows and so opens a transaction when none is open.
bool is_dml(std::string_view sql) {
    std::size_t i = 0;
    while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\t' || sql[i] == '\n' || sql[i] == '\r')) ++i;
    std::string word;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
        word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++]))));
    return word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "REPLACE";
}

// ---- configuration text -----------------------------------------------------

std::string config_text(const ordered_json& cfg, bool ensure_ascii) {
    std::string text = cfg.dump(2, ' ', ensure_ascii);
#ifdef _WIN32
    std::string crlf;
    crlf.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '\n') crlf.push_back('\r');
        crlf.push_back(c);
    }
    text.swap(crlf);
#endif
    return text;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

}  // namespace

// ---- errors -----------------------------------------------------------------

void DatabaseService::raise_sqlite_error(int rc, const std::string& text) {
    switch (rc & 0xFF) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
        throw IntegrityError(text, rc);
    case SQLITE_ERROR:
    case SQLITE_PERM:
    case SQLITE_ABORT:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_EMPTY:
    case SQLITE_SCHEMA:
        throw OperationalError(text, rc);
    default:
        throw DatabaseError(text, rc);
    }
}

DatabaseService::ErrorKind DatabaseService::error_kind(const std::exception& e) noexcept {
    if (dynamic_cast<const IntegrityError*>(&e)) return ErrorKind::Integrity;
    if (dynamic_cast<const OperationalError*>(&e)) return ErrorKind::Operational;
    if (dynamic_cast<const DatabaseError*>(&e)) return ErrorKind::Database;
    return ErrorKind::Other;
}

// ---- connection and cursor --------------------------------------------------

namespace {
// Runs one statement without parameters or rows (BEGIN, COMMIT, ROLLBACK).
int run_plain(sqlite3* db, const char* sql, std::string& err) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Stmt stmt(raw);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return SQLITE_OK;
    err = sqlite3_errmsg(db);
    return rc;
}
}  // namespace

DatabaseService::Connection::Connection(const std::string& path, bool create) {
    // Builds of the engine that read URI file names everywhere would take a path that
    // begins with "file:" as a URI, whose options can send the data to memory or open
    // another file. Such a path is relative: "./" in front keeps it a file name.
    const std::string name = path.rfind("file:", 0) == 0 ? "./" + path : path;
    // A new database file is private to the user; the engine keeps an existing file's mode
    // and gives its journal the database file's mode.
    if (create) create_private_file(name);
    const int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), nullptr);
    if (rc != SQLITE_OK) {
        const std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        db = nullptr;
        raise_sqlite_error(rc, text);
    }
    sqlite3_busy_timeout(db, 5000);
}

DatabaseService::Connection::~Connection() { sqlite3_close_v2(db); }

void DatabaseService::Connection::commit() {
    if (sqlite3_get_autocommit(db)) return;
    std::string err;
    if (const int rc = run_plain(db, "COMMIT", err); rc != SQLITE_OK) raise_sqlite_error(rc, err);
}

void DatabaseService::Connection::rollback() {
    if (sqlite3_get_autocommit(db)) return;
    std::string err;
    if (const int rc = run_plain(db, "ROLLBACK", err); rc != SQLITE_OK) raise_sqlite_error(rc, err);
}

std::vector<DatabaseService::SqlRow> DatabaseService::Cursor::execute(const std::string& sql,
                                                                     const std::vector<SqlParam>& params) {
    sqlite3* db = conn->db;
    rowcount = -1;
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()) + 1, &raw, nullptr);
    Stmt stmt(raw);
    if (rc != SQLITE_OK) raise_sqlite_error(rc, sqlite3_errmsg(db));
    if (!stmt) return {};  // nothing but blanks or comments

    const bool dml = is_dml(sql);
    if (dml && sqlite3_get_autocommit(db)) {
        std::string err;
        if (rc = run_plain(db, "BEGIN", err); rc != SQLITE_OK) raise_sqlite_error(rc, err);
    }

    for (std::size_t i = 0; i < params.size(); ++i) {
        const int idx = static_cast<int>(i) + 1;
        const SqlParam& p = params[i];
        if (std::holds_alternative<std::nullptr_t>(p)) {
            rc = sqlite3_bind_null(stmt.get(), idx);
        } else if (const auto* s = std::get_if<std::string>(&p)) {
            rc = sqlite3_bind_text64(stmt.get(), idx, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if (const auto* b = std::get_if<Blob>(&p)) {
            rc = b->bytes.empty() ? sqlite3_bind_zeroblob(stmt.get(), idx, 0)
                                  : sqlite3_bind_blob64(stmt.get(), idx, b->bytes.data(), b->bytes.size(),
                                                        SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_int64(stmt.get(), idx, std::get<std::int64_t>(p));
        }
        if (rc != SQLITE_OK) raise_sqlite_error(rc, sqlite3_errmsg(db));
    }

    std::vector<SqlRow> rows;
    for (;;) {
        rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) raise_sqlite_error(rc, sqlite3_errmsg(db));
        const int n = sqlite3_column_count(stmt.get());
        SqlRow row;
        row.reserve(static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(stmt.get(), c)) {
            case SQLITE_NULL:
                row.emplace_back(std::nullopt);
                break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), c)));
                break;
            default: {  // TEXT and BLOB: the stored bytes as they are
                const void* data = sqlite3_column_blob(stmt.get(), c);
                const int len = sqlite3_column_bytes(stmt.get(), c);
                row.emplace_back(data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(len))
                                      : std::string());
            }
            }
        }
        rows.push_back(std::move(row));
    }
    if (dml) rowcount = sqlite3_changes64(db);
    return rows;
}

DatabaseService::FieldKey::~FieldKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }

// ---- construction -----------------------------------------------------------

DatabaseService::DatabaseService(const std::string& app_dir)
    : con_file(join_path(app_dir, "Lockfolio.conf")),
      default_db_file(join_path(app_dir, "Lockfolio.db")),
      default_exp_file(join_path(app_dir, "Lockfolio.csv")),
      default_imp_file(join_path(app_dir, "Lockfolio.csv")),
      is_first_run(!path_exists(con_file)) {}

DatabaseService::~DatabaseService() {
    cur.reset();
    conn.reset();
    field_key.reset();
}

DatabaseService::Cursor& DatabaseService::cursor() {
    if (!cur) throw StoreError("The database is not open");
    return *cur;
}

DatabaseService::Connection& DatabaseService::connection() {
    if (!conn) throw StoreError("The database is not open");
    return *conn;
}

std::string_view DatabaseService::key() {
    if (!field_key) throw StoreError("No field key: the store has not been opened");
    return field_key->view();
}

// ---- connection handling ----------------------------------------------------

void DatabaseService::db_connect(bool create) {
    db_close();
    if (!db_file) throw StoreError("No database file");
    conn = std::make_unique<Connection>(*db_file, create);
    cur = std::make_unique<Cursor>(*conn);
}

void DatabaseService::db_close() {
    cur.reset();
    conn.reset();
}

void DatabaseService::db_reconnect() {
    try {
        db_connect(false);  // the file must be there: a new, empty one would hide the accounts
    } catch (const DatabaseError&) {
        cur.reset();
        conn.reset();
        throw;
    }
}

void DatabaseService::close() {
    Lock lock(mtx);
    cur.reset();
    conn.reset();
    field_key.reset();
}

// ---- configuration file -----------------------------------------------------

ordered_json DatabaseService::read_config() const {
    std::string bytes;
    try {
        bytes = read_file_bytes(con_file);
    } catch (const FileError& e) {
        throw ConfigError(e.what());
    }
    try {
        return ordered_json::parse(bytes);
    } catch (const nlohmann::json::parse_error& e) {
        throw ConfigError(e.what());
    }
}

std::vector<std::string> DatabaseService::own_files() const {
    std::vector<std::string> own{con_file};
    if (db_file)
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) own.push_back(*db_file + suffix);
    return own;
}

void DatabaseService::write_config(const ordered_json& cfg, bool ensure_ascii) const {
    write_file_atomically(con_file, config_text(cfg, ensure_ascii), 0600, own_files());  // it holds the salt
}

const ordered_json& DatabaseService::config_member(const ordered_json& cfg, const std::string& name) {
    if (!cfg.is_object()) throw ConfigError("The configuration file does not hold a JSON object");
    const auto it = cfg.find(name);
    if (it == cfg.end()) throw ConfigError("'" + name + "'");
    return *it;
}

ordered_json DatabaseService::_load_or_init_config() {
    if (!is_first_run) return read_config();
    if (written_config) {
        // A repeated first-run opening: records may already be stored under this salt.
        if (path_exists(con_file)) return read_config();
        write_config(*written_config, true);
        return *written_config;
    }
    unsigned char salt[16];
    if (RAND_bytes(salt, sizeof salt) != 1) throw StoreError("The secure random source failed");
    ordered_json cfg = ordered_json::object();
    cfg["kdf_salt"] = base64_encode(std::string_view(reinterpret_cast<const char*>(salt), sizeof salt));
    cfg["kdf_iter"] = DEFAULT_KDF_ITER;
    cfg["db_file"] = default_db_file;
    write_config(cfg, true);
    written_config = std::make_unique<ordered_json>(cfg);
    return cfg;
}

std::string DatabaseService::get_db_file() {
    Lock lock(mtx);
    const ordered_json cfg = read_config();
    return config_member(cfg, "db_file").get<std::string>();
}

// ---- key derivation and field encryption ------------------------------------

DatabaseService::FieldKey DatabaseService::_derive_keys(const std::string& master_key, const std::string& salt_b64,
                                                        long long iterations) {
    const std::string salt = base64_decode(salt_b64);
    if (iterations < 1) throw ValueError("The iteration count must be at least 1");
    if (iterations > INT_MAX) throw ValueError("The iteration count is too large");
    static const unsigned char no_bytes = 0;
    std::array<unsigned char, 64> derived{};
    const int ok = PKCS5_PBKDF2_HMAC(master_key.empty() ? reinterpret_cast<const char*>(&no_bytes) : master_key.data(),
                                     static_cast<int>(master_key.size()),
                                     salt.empty() ? &no_bytes : reinterpret_cast<const unsigned char*>(salt.data()),
                                     static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha512(),
                                     static_cast<int>(derived.size()), derived.data());
    if (ok != 1) {
        OPENSSL_cleanse(derived.data(), derived.size());
        throw StoreError("Key derivation failed");
    }
    FieldKey key;
    std::copy(derived.begin() + 32, derived.end(), key.bytes.begin());
    OPENSSL_cleanse(derived.data(), derived.size());
    return key;
}

namespace {
const EVP_CIPHER* gcm_cipher_for(std::string_view key) {
    switch (key.size()) {
    case 16:
        return EVP_aes_128_gcm();
    case 24:
        return EVP_aes_192_gcm();
    case 32:
        return EVP_aes_256_gcm();
    default:
        throw ValueError("Key must be 16, 24, or 32 bytes long");
    }
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const noexcept { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

[[noreturn]] void cipher_failure() { throw StoreError("AES-GCM failed in the cryptographic library"); }
}  // namespace

std::string DatabaseService::encrypt_field(std::string_view field_key, std::string_view plaintext) {
    const EVP_CIPHER* cipher = gcm_cipher_for(field_key);
    // Text that is not UTF-8 would be stored but could never be read back.
    require_utf8(plaintext);
    if (plaintext.size() > static_cast<std::size_t>(INT_MAX) - 64) throw ValueError("The text is too long");
    const auto* key = reinterpret_cast<const unsigned char*>(field_key.data());
    std::string out(NONCE_LEN + plaintext.size() + TAG_LEN, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    auto* body = nonce + NONCE_LEN;
    if (RAND_bytes(nonce, NONCE_LEN) != 1) throw StoreError("The secure random source failed");

    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0, fin = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NONCE_LEN, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), body, &len, reinterpret_cast<const unsigned char*>(plaintext.data()),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), body + len, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TAG_LEN, body + plaintext.size()) != 1)
        cipher_failure();
    return out;
}

std::string DatabaseService::decrypt_field(std::string_view field_key, std::string_view encrypted_blob) {
    const EVP_CIPHER* cipher = gcm_cipher_for(field_key);
    if (encrypted_blob.size() < NONCE_LEN + TAG_LEN) throw ValueError("Invalid encryption data!");
    if (encrypted_blob.size() > static_cast<std::size_t>(INT_MAX)) throw ValueError("Invalid encryption data!");
    const auto* key = reinterpret_cast<const unsigned char*>(field_key.data());
    const auto* nonce = reinterpret_cast<const unsigned char*>(encrypted_blob.data());
    const std::size_t n = encrypted_blob.size() - NONCE_LEN - TAG_LEN;
    unsigned char tag[TAG_LEN];
    std::copy_n(nonce + NONCE_LEN + n, TAG_LEN, tag);
    std::string out(n, '\0');
    auto* plain = reinterpret_cast<unsigned char*>(out.data());

    // The plaintext is wiped on every way out but the successful one.
    try {
        CipherCtx ctx(EVP_CIPHER_CTX_new());
        int len = 0, fin = 0;
        if (!ctx || EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr) != 1 ||
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NONCE_LEN, nullptr) != 1 ||
            EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce) != 1 ||
            EVP_DecryptUpdate(ctx.get(), plain, &len, nonce + NONCE_LEN, static_cast<int>(n)) != 1 ||
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TAG_LEN, tag) != 1)
            cipher_failure();
        if (EVP_DecryptFinal_ex(ctx.get(), plain + len, &fin) != 1)
            throw DecryptionError("Decryption failed (invalid key or corrupted data)");
        require_utf8(out);
    } catch (...) {
        wipe(out);
        throw;
    }
    return out;
}

// ---- opening ------------------------------------------------------------------

OpResult DatabaseService::open_or_init(const std::string& master_key) {
    Lock lock(mtx);
    const bool repeated_first_run = is_first_run && written_config != nullptr;
    try {
        const ordered_json cfg = _load_or_init_config();
        const ordered_json& salt = config_member(cfg, "kdf_salt");
        const ordered_json& iter = config_member(cfg, "kdf_iter");
        if (!iter.is_number_integer()) throw ValueError("'kdf_iter' must be an integer number");
        const long long iterations =
            iter.is_number_unsigned() ? static_cast<long long>(std::min<std::uint64_t>(iter.get<std::uint64_t>(), LLONG_MAX))
                                      : iter.get<long long>();
        FieldKey new_key = _derive_keys(master_key, salt.get<std::string>(), iterations);
        db_file = config_member(cfg, "db_file").get<std::string>();
        db_connect();
        // A key that fails the check is not kept: a store opened earlier in this run (a
        // second login submission) must not go on encrypting under a wrong key.
        std::optional<FieldKey> previous_key = field_key;
        field_key = new_key;
        const auto verify = [&] {
            try {
                _verify_key();
            } catch (...) {
                field_key = previous_key;
                throw;
            }
        };
        if (is_first_run) {
            // Initialise once: a repeated first-run opening checks against the verification
            // record that this run stored. A table found in the file proves nothing: it may
            // be a leftover of another salt, and an attempt that stored no record takes the
            // first-run path again.
            if (repeated_first_run && verification_stored)
                verify();
            else
                _init_schema();
        } else {
            verify();
        }
        return {true, "Success"};
    } catch (const std::exception& e) {
        const std::string text = e.what();
        std::cout << text << std::endl;
        if (contains(text, "master key"))
            return {false, "Incorrect master key! Please verify your input is correct (case-sensitive).  " + text};
        if (contains(text, "Database")) return {false, "Database Error: " + text};
        return {false, "Unknown Error: " + text};
    }
}

void DatabaseService::_verify_key() {
    std::vector<SqlRow> rows;
    try {
        rows = cursor().execute("SELECT data FROM verification WHERE id = 1");
    } catch (const DatabaseError& e) {
        throw DatabaseError(std::string("Database access error (file may be corrupted): ") + e.what(), e.sqlite_code());
    }
    if (rows.empty()) throw ValueError("Verification record not found \u2013 the database may be corrupted");
    std::string plain;
    try {
        const std::optional<std::string>& data = rows.front().at(0);
        if (!data) throw ValueError("Invalid encryption data!");
        plain = decrypt_field(key(), *data);
    } catch (const DecryptionError&) {
        throw ValueError("Incorrect master key! Please check your input (case-sensitive)");
    } catch (const ValueError& e) {
        throw ValueError(std::string("Failed to decrypt verification record: ") + e.what());
    }
    if (plain != VERIFICATION_TEXT) throw ValueError("Verification data mismatch (key derivation logic may have changed)");
}

// ---- schema and adding --------------------------------------------------------

void DatabaseService::_init_schema() {
    try {
        cursor().execute(
            "CREATE TABLE accounts (acc_name TEXT PRIMARY KEY, login_name TEXT NOT NULL, password TEXT NOT NULL, "
            "comment TEXT, created_at TEXT, updated_at TEXT)");
        for (const Sample& s : SAMPLES) add_account(s.acc_name, SAMPLE_LOGIN, s.password, s.comment);
    } catch (const std::exception& e) {
        std::cout << e.what() << std::endl;
    }
    Cursor& c = cursor();
    c.execute("CREATE TABLE verification (id INTEGER PRIMARY KEY CHECK (id = 1), data BLOB NOT NULL)");
    c.execute("INSERT INTO verification (id, data) VALUES (1, ?)",
              {Blob{encrypt_field(key(), VERIFICATION_TEXT)}});
    c.execute("CREATE TABLE sys_config (name TEXT PRIMARY KEY, value TEXT NOT NULL)");
    c.execute("INSERT INTO sys_config (name, value) VALUES ('LANG','en')");
    c.execute("INSERT INTO sys_config (name, value) VALUES ('TZ','America/Toronto')");
    c.execute("INSERT INTO sys_config (name, value) VALUES (?, ?)", {std::string("EXPORT_FILE"), default_exp_file});
    c.execute("INSERT INTO sys_config (name, value) VALUES (?, ?)", {std::string("IMPORT_FILE"), default_imp_file});
    connection().commit();
    verification_stored = true;
}

OpResult DatabaseService::add_account(const std::string& acc_name, const std::string& login_name,
                                      const std::string& password, const std::string& comment) {
    Lock lock(mtx);
    std::string enc_password = encrypt_field(key(), password);
    std::string enc_comment = encrypt_field(key(), comment);
    try {
        cursor().execute(
            "INSERT INTO accounts (acc_name, login_name, password, comment, created_at) "
            "VALUES (?, ?, ?, ?, DATETIME('now'))",
            {acc_name, login_name, Blob{std::move(enc_password)}, Blob{std::move(enc_comment)}});
        connection().commit();
        return {true, "Success"};
    } catch (const std::exception& e) {
        const std::string text = std::string("Error: Unexpected database error - ") + e.what();
        connection().rollback();
        std::cout << text << std::endl;
        return {false, text};
    }
}

// ---- reading, changing and deleting accounts ------------------------------------

namespace {
const std::string& cell_bytes(const std::optional<std::string>& cell) {
    static const std::string empty;
    return cell ? *cell : empty;
}
}  // namespace

// The answer texts of the changing operations' error chains.
const DatabaseService::ChainTexts DatabaseService::UPDATE_TEXTS{
    "Error: Integrity constraint violation (possibly due to unique constraint or foreign key) - ",
    "Error: Database operational error (e.g., syntax error, table/column not found): - ",
    "Error: Database error - ",
    "Error: Unexpected database error - ",
};
// Deleting has texts of its own: a full-width colon (U+FF1A) in the first, no blank
// after the hyphen in the last.
const DatabaseService::ChainTexts DatabaseService::DELETE_TEXTS{
    "Error\uFF1AIntegrity constraint violation (possibly referenced by other records) - ",
    "Error: Database operation error - ",
    "Error: Database error - ",
    "Error: Unexpected database error -",
};

std::vector<AccountRow> DatabaseService::get_accounts(bool enc_flag) {
    Lock lock(mtx);
    const std::vector<SqlRow> rows = cursor().execute("SELECT * FROM accounts;");
    for (const SqlRow& row : rows)
        if (row.size() != 6)
            throw ValueError("An accounts row has " + std::to_string(row.size()) + " columns, expected 6");
    std::vector<AccountRow> out;
    out.reserve(rows.size());  // no reallocation: no stray copies of decrypted texts
    try {
        for (const SqlRow& row : rows) {
            AccountRow& r = out.emplace_back(AccountRow{cell_bytes(row[0]), cell_bytes(row[1]), {}, {}, row[4], row[5]});
            if (!enc_flag) {
                r.password = cell_bytes(row[2]);
                r.comment = cell_bytes(row[3]);
                continue;
            }
            if (!row[2] || !row[3]) throw ValueError("Invalid encryption data!");
            r.password = decrypt_field(key(), *row[2]);
            r.comment = decrypt_field(key(), *row[3]);
        }
    } catch (...) {
        // No part of the list is returned: wipe what was already decrypted.
        if (enc_flag)
            for (AccountRow& r : out) {
                wipe(r.password);
                wipe(r.comment);
            }
        throw;
    }
    return out;
}

std::vector<std::array<std::string, 4>> DatabaseService::get_accounts_tuple() {
    Lock lock(mtx);
    const std::vector<SqlRow> rows = cursor().execute("SELECT acc_name, login_name, password, comment FROM accounts;");
    std::vector<std::array<std::string, 4>> out;
    out.reserve(rows.size());
    try {
        for (const SqlRow& row : rows) {
            auto& t = out.emplace_back(std::array<std::string, 4>{cell_bytes(row[0]), cell_bytes(row[1]), {}, {}});
            if (!row[2] || !row[3]) throw ValueError("Invalid encryption data!");
            t[2] = decrypt_field(key(), *row[2]);
            t[3] = decrypt_field(key(), *row[3]);
        }
    } catch (...) {
        for (auto& t : out) {
            wipe(t[2]);
            wipe(t[3]);
        }
        throw;
    }
    return out;
}

OpResult DatabaseService::update_account(const std::string& acc_name, const std::optional<std::string>& login_name,
                                         const std::optional<std::string>& password,
                                         const std::optional<std::string>& comment) {
    Lock lock(mtx);
    std::vector<std::string> updates;
    std::vector<SqlParam> params;
    if (login_name) {
        updates.emplace_back("login_name = ?");
        params.emplace_back(*login_name);
    }
    if (password) {
        updates.emplace_back("password = ?");
        params.emplace_back(Blob{encrypt_field(key(), *password)});
    }
    if (comment) {
        updates.emplace_back("comment = ?");
        params.emplace_back(Blob{encrypt_field(key(), *comment)});
    }
    if (updates.empty()) return {false, "No input!"};
    updates.emplace_back("updated_at = DATETIME('now')");
    params.emplace_back(acc_name);

    std::string sql = "UPDATE accounts SET ";
    for (std::size_t i = 0; i < updates.size(); ++i) sql += (i ? ", " : "") + updates[i];
    sql += " WHERE acc_name=?";
    return write_counted(sql, params, "Success", "Account does not exist!", UPDATE_TEXTS);
}

OpResult DatabaseService::delete_account(const std::string& acc_name) {
    Lock lock(mtx);
    return write_counted("DELETE FROM accounts WHERE acc_name=?", {acc_name}, "Delete account success.",
                         "Account does not exist!", DELETE_TEXTS);
}

OpResult DatabaseService::write_counted(const std::string& sql, const std::vector<SqlParam>& params,
                                        const char* changed, const char* unchanged, const ChainTexts& texts) {
    try {
        Cursor& c = cursor();
        c.execute(sql, params);
        connection().commit();
        if (c.rowcount > 0) return {true, changed};
        return {false, unchanged};
    } catch (const std::exception& e) {
        const char* prefix = texts.other;
        switch (error_kind(e)) {
        case ErrorKind::Integrity:
            prefix = texts.integrity;
            break;
        case ErrorKind::Operational:
            prefix = texts.operational;
            break;
        case ErrorKind::Database:
            prefix = texts.database;
            break;
        case ErrorKind::Other:
            break;
        }
        std::string text = std::string(prefix) + e.what();
        connection().rollback();  // not guarded: its own error reaches the caller
        return {false, std::move(text)};
    }
}

// ---- settings and moving the database file --------------------------------------

SysConfigMap DatabaseService::get_sys_config() {
    Lock lock(mtx);
    SysConfigMap out;
    for (const SqlRow& row : cursor().execute("SELECT name, value FROM sys_config;"))
        out[cell_bytes(row.at(0))] = cell_bytes(row.at(1));
    return out;
}

OpResult DatabaseService::update_sys_config(const std::string& name, const std::optional<std::string>& old_value,
                                            const std::optional<std::string>& new_value) {
    Lock lock(mtx);
    if (!new_value) return {false, "No input!"};
    if (name == "LANG" || name == "TZ" || name == "EXPORT_FILE" || name == "IMPORT_FILE") {
        return write_counted("UPDATE sys_config SET value = ? WHERE name=?", {*new_value, name}, "Success",
                             "Error: Setting not found!", UPDATE_TEXTS);
    }
    if (name == "DB_FILE") return move_db_file(old_value, *new_value);
    return {false, "Error: Unknown parameter name!"};
}

// Moving the database file keeps one rule at every instant, so that a crash at any moment
// loses nothing: the configuration names a whole database file that holds the vault.
// 1. place_durable_copy gives the file its new name, complete and flushed; the old one stays.
// 2. The configuration is rewritten atomically to name the new file.
// 3. Only then the old file is removed.
// A crash leaves at worst a whole second copy behind (or a temporary file beside the new
// name), never a partial file under the database's name.
namespace {
// Whether `to` is what a cut-short move of the database `from` leaves behind: a second
// name of the same file (within one file system) or a whole byte-for-byte copy (across
// file systems). The database's own entry, however it is spelled or reached, is not: a
// copy is removed only when its folder is proved to be another one (may_be_same_entry).
bool is_leftover_of_move(const std::string& from, const std::string& to, const KeptFiles& kept) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path f = path_from_utf8(from), t = path_from_utf8(to);
    if (!fs::is_regular_file(fs::symlink_status(f, ec)) || !fs::is_regular_file(fs::symlink_status(t, ec))) return false;
    if (may_be_same_entry(from, to, kept)) return false;
    // A second name leaves the file with two links.
    if (fs::equivalent(f, t, ec)) return !ec && fs::hard_link_count(t, ec) >= 2 && !ec;
    if (ec) return false;
    const auto size = fs::file_size(f, ec);
    if (ec || fs::file_size(t, ec) != size || ec) return false;
    try {
        return read_file_bytes(from) == read_file_bytes(to);
    } catch (const FileError&) {
        return false;
    }
}

// Whether the database still has its old name `from` beside the new one `to`, so that
// dropping `to` cannot cost the vault its last name.
bool old_name_remains(const std::string& from, const std::string& to, const KeptFiles& kept) {
    namespace fs = std::filesystem;
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path_from_utf8(from), ec)) && !ec && !may_be_same_entry(from, to, kept);
}
}  // namespace

OpResult DatabaseService::move_db_file(const std::optional<std::string>& old_value, const std::string& new_value) {
    // Prepare the new configuration first: its errors reach the caller before anything moves.
    std::string old_text;
    try {
        old_text = read_file_bytes(con_file);
    } catch (const FileError& e) {
        throw ConfigError(e.what());
    }
    ordered_json cfg;
    try {
        cfg = ordered_json::parse(old_text);
    } catch (const nlohmann::json::parse_error& e) {
        throw ConfigError(e.what());
    }
    if (!cfg.is_object()) throw ConfigError("The configuration file does not hold a JSON object");
    cfg["db_file"] = new_value;
    const std::string new_text = config_text(cfg, false);

    if (!old_value) return {false, "Error: No current database file was given"};
    {
        // Moving a link would move the link, not the database: the file would stay where
        // it is, or the link would dangle once the configuration names its new place.
        std::error_code ec;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(path_from_utf8(*old_value), ec)))
            return {false, "Error: The database file '" + *old_value +
                               "' is a symbolic link; move the file it points to instead"};
    }
    // Files that no cleanup of leftover temporary files may take during the move: the
    // database under both its names, its journals and the configuration.
    std::vector<std::string> kept = own_files();
    kept.push_back(*old_value);
    kept.push_back(new_value);

    if (path_exists(new_value)) {
        // A move cut short by a crash can leave the database under both names; that
        // second name is dropped instead of blocking every later move to it.
        if (!is_leftover_of_move(*old_value, new_value, kept))
            return {false, "Error: A file already exists at '" + new_value + "'"};
        try {
            remove_file_durably(new_value);
        } catch (const std::exception& e) {
            return {false, std::string("Error: ") + e.what()};
        }
    }

    db_close();
    try {
        place_durable_copy(*old_value, new_value, kept);
    } catch (const std::exception& e) {
        return failed_move(e, new_value);
    }
    try {
        write_file_atomically(con_file, new_text, 0600, kept);
    } catch (...) {
        // The configuration still names the old file, which is untouched.
        if (old_name_remains(*old_value, new_value, kept)) drop_moved_copy(new_value);
        try {
            db_reconnect();
        } catch (...) {
        }
        throw;
    }
    try {
        remove_file_durably(*old_value);
    } catch (const std::exception& e) {
        // Gone already (another running copy of the program, a sync client): the removal
        // is done, and the new name is the vault's only one.
        const auto* fe = dynamic_cast<const FileError*>(&e);
        const bool gone = fe && fe->code() == std::errc::no_such_file_or_directory;
        if (!gone && old_name_remains(*old_value, new_value, kept)) {
            // The old file cannot go: name it again in the configuration, then drop the copy.
            try {
                write_file_atomically(con_file, old_text, 0600, kept);
            } catch (...) {
                // The configuration names the new file, a whole copy: stay with it.
                switch_to_moved_file(new_value);
                throw;
            }
            if (old_name_remains(*old_value, new_value, kept)) {
                drop_moved_copy(new_value);
                return failed_move(e, new_value);
            }
            // The old name went meanwhile: the configuration names the new one again.
            write_file_atomically(con_file, new_text, 0600, kept);
        }
    }
    switch_to_moved_file(new_value);
    return {true, "Success"};
}

OpResult DatabaseService::failed_move(const std::exception& e, const std::string& new_value) {
    const auto* fe = dynamic_cast<const FileError*>(&e);
    OpResult answer{false, fe && fe->is_permission_error() ? std::string("权限不足 no permission")
                                                           : std::string("Error: ") + e.what()};
    try {
        db_reconnect();  // back on the file that did not move
    } catch (const std::exception& r) {
        answer.message += "; the database was not moved to '" + new_value + "' and could not be reopened at '" +
                          db_file.value_or("") + "': " + r.what();
    }
    return answer;
}

void DatabaseService::drop_moved_copy(const std::string& new_value) noexcept {
    try {
        remove_file_durably(new_value);
    } catch (...) {
        // A whole copy left behind loses nothing; the configuration names the other one.
    }
}

void DatabaseService::switch_to_moved_file(const std::string& new_value) {
    db_file = new_value;
    if (written_config) (*written_config)["db_file"] = new_value;
    db_reconnect();
}
