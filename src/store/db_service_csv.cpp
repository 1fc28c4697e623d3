// CSV export and import of the whole account list.
#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base64.h"
#include "csv.h"
#include "db_service.h"
#include "file_util.h"
#include "secret.h"

namespace {

constexpr std::array<std::string_view, 6> kHeader = {"acc_name",   "login_name", "password",
                                                     "comment",    "created_at", "updated_at"};

constexpr const char* kInsertSql =
    "INSERT OR REPLACE INTO accounts (acc_name, login_name, password, comment, created_at, updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?)";

std::string setting(const SysConfigMap& cfg, const std::string& name) {
    const auto it = cfg.find(name);
    return it == cfg.end() ? std::string() : it->second;
}

// An existing file that may not be written is refused rather than replaced: the
// export writes beside it and renames, which would otherwise get past its mode.
void require_writable_if_present(const std::string& path) {
    if (!path_exists(path)) return;
#ifdef _WIN32
    if (::_waccess(path_from_utf8(path).c_str(), 2) != 0) throw FileError(errno, path);
#else
    if (::access(path_from_utf8(path).c_str(), W_OK) != 0) throw FileError(errno, path);
#endif
}

// The file the export replaces: a symbolic link at the path is followed, so the file it
// points to gets the new content and the link stays in place. A link is followed only
// where the system itself would follow it for this user: in a world-writable sticky
// folder (like /tmp) another user's link is refused unless it is the folder owner's, so
// that nobody can send the export into a file of their choosing.
std::string export_target(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path p = path_from_utf8(path);
    for (int hops = 0;; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return path_to_utf8(p);
        if (hops == 40) throw FileError(ELOOP, path);
#ifndef _WIN32
        const fs::path folder = p.parent_path().empty() ? fs::path(".") : p.parent_path();
        struct stat link {}, dir {};
        if (::lstat(p.c_str(), &link) != 0) throw FileError(errno, path);
        if (::stat(folder.c_str(), &dir) != 0) throw FileError(errno, path);
        const bool shared_sticky = (dir.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
        if (shared_sticky && link.st_uid != ::geteuid() && link.st_uid != dir.st_uid)
            throw FileError(EACCES, path,
                            "'" + path_to_utf8(p) +
                                "' is another user's link in a shared folder and is not followed");
#endif
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) throw FileError(ec, path);
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
}

// Refuses an export file that is one of the store's own files: writing over the open
// database, its journal or the configuration (with the salt) would destroy the vault.
// Their folder reached a second way (a mirror with a device number of its own) counts as
// theirs unless a probe file proves the target's folder to be another one.
void refuse_own_file(const std::string& target, const std::string& db_file, const std::string& con_file,
                     const KeptFiles& kept) {
    namespace fs = std::filesystem;
    const fs::path p = path_from_utf8(target);
    std::error_code ec;
    const bool folder_exists = fs::is_directory(p.parent_path().empty() ? fs::path(".") : p.parent_path(), ec);
    const std::pair<std::string, const char*> own[] = {
        {db_file, "database file"},           {db_file + "-journal", "database journal"},
        {db_file + "-wal", "database journal"}, {db_file + "-shm", "database journal"},
        {con_file, "configuration file"},
    };
    for (const auto& [path, what] : own)
        if (same_file_or_place(target, path) || (folder_exists && may_be_same_entry(path, target, kept)))
            throw std::runtime_error("the export file is the store's own " + std::string(what) + " '" + path +
                                     "'; choose another file");
}

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

}  // namespace

OpResult DatabaseService::export_csv(bool enc_flag) {
    std::lock_guard<std::recursive_mutex> lock(mtx);

    std::vector<AccountRow> accounts = get_accounts(!enc_flag);
    SecretString text;  // a plain export's clear text: no buffer it grows out of keeps a copy
    // A plain export holds every password in the clear: wipe those copies when done.
    const OnExit wipe_on_exit{[&] {
        if (enc_flag) return;
        for (auto& row : accounts) {
            wipe(row.password);
            wipe(row.comment);
        }
        wipe(text);
    }};

    if (accounts.empty()) return {false, "No data in table!"};
    const std::string path = setting(get_sys_config(), "EXPORT_FILE");
    if (path.empty()) return {false, "Error: Invalid export dir!"};

    if (enc_flag) {
        for (auto& row : accounts) {
            row.password = base64_encode(row.password);
            row.comment = base64_encode(row.comment);
        }
    }

    std::size_t size = kHeader.size() * 12;
    for (const auto& row : accounts)
        size += row.acc_name.size() + row.login_name.size() + row.password.size() + row.comment.size() +
                (row.created_at ? row.created_at->size() : 0) + (row.updated_at ? row.updated_at->size() : 0) + 8;
    text.reserve(2 * size);  // room for quoting
    csv::append_record(text, kHeader);
    for (const auto& row : accounts) {
        const std::array<std::string_view, 6> fields = {
            row.acc_name, row.login_name, row.password, row.comment,
            row.created_at ? std::string_view(*row.created_at) : std::string_view(),
            row.updated_at ? std::string_view(*row.updated_at) : std::string_view()};
        csv::append_record(text, fields);
    }

    try {
        const std::string target = export_target(path);
        refuse_own_file(target, db_file.value_or(""), con_file, own_files());
        require_writable_if_present(target);
        try {
            // Private from the start in both modes: a plain export holds every password
            // in the clear, an encrypted one every name and login.
            write_file_atomically(target, text, 0600, own_files());
        } catch (const FileError& e) {
            // A folder that takes no new file: the existing regular file that the user
            // may write is written in place instead (in a shared sticky folder only the
            // user's own, see write_file_in_place).
            std::error_code ec;
            if (!e.is_permission_error() || !std::filesystem::is_regular_file(path_from_utf8(target), ec)) throw;
            write_file_in_place(target, text);
        }
    } catch (const std::exception& e) {
        return {false, std::string("Export failed: ") + e.what()};
    }
    return {true, "Export to " + path + " success."};
}

OpResult DatabaseService::import_csv(bool enc_flag) {
    std::lock_guard<std::recursive_mutex> lock(mtx);

    const std::string path = setting(get_sys_config(), "IMPORT_FILE");
    if (path.empty()) return {false, "Error: Invalid import dir!"};

    SecretString bytes;
    csv::Records records;
    // A plain file holds every password in the clear: wipe the copies read from it.
    const OnExit wipe_on_exit{[&] {
        if (enc_flag) return;
        wipe(bytes);
        for (auto& rec : records)
            for (auto& field : rec) wipe(field);
    }};

    try {
        // Every stored account goes; the rollback below brings them back on any failure.
        cursor().execute("DELETE FROM accounts");

        bytes = read_secret_file(path);
        records = csv::parse(bytes);

        // An encrypted export read in plain mode would store every Base64 text as the
        // password or comment. Only proof counts: the file is refused when any of its
        // non-empty password and comment values decrypts, tag verified, under this
        // vault's key, which no plain text does by chance. Plain rows added to such a
        // file change nothing.
        const auto sealed_under_key = [&] {
            for (size_t i = 1; i < records.size(); ++i) {
                if (records[i].size() != 6) continue;  // refused below
                for (int col : {2, 3}) {
                    const auto& value = records[i][col];
                    if (value.empty()) continue;
                    std::string bytes;
                    try {
                        bytes = base64_decode(value);
                        std::string text = decrypt_field(key(), bytes);
                        wipe(text);
                        wipe(bytes);
                        return true;
                    } catch (const std::exception&) {
                        wipe(bytes);  // a plain value's bytes, decoded
                    }
                }
            }
            return false;
        };
        if (!enc_flag && sealed_under_key())
            throw ValueError("the file is encrypted (an encrypted export of this vault): import it in "
                             "encrypted mode");

        // Convert every record before the first insert. The first record is the
        // header and is skipped unread; columns are taken by position.
        for (size_t i = 1; i < records.size(); ++i) {
            csv::Record& rec = records[i];
            const std::string where = "record " + std::to_string(i + 1);
            if (rec.size() != 6)
                throw ValueError(where + " has " + std::to_string(rec.size()) + " fields, expected 6" +
                                 (rec.empty() ? " (blank line)" : ""));
            for (int col : {2, 3}) {
                const char* what = col == 2 ? "password" : "comment";
                if (!enc_flag) {
                    const std::string encrypted = encrypt_field(key(), rec[col]);
                    wipe(rec[col]);
                    rec[col].assign(encrypted);
                    continue;
                }
                try {
                    rec[col].assign(base64_decode(rec[col]));
                } catch (const Base64Error&) {
                    // The decoder's own text would quote the field: a plain file read as
                    // encrypted must not show a password's characters or length.
                    throw ValueError(where + ", " + what + ": invalid Base64 text");
                }
                // Fields that do not decrypt under this store's key would make every
                // later read of the list fail, so such a file is refused whole.
                try {
                    std::string text = decrypt_field(key(), rec[col]);
                    wipe(text);
                } catch (const DecryptionError&) {
                    throw ValueError("the file was encrypted with another key (another master password, "
                                     "salt or iteration count): the " + std::string(what) + " of " + where +
                                     " does not decrypt");
                } catch (const ValueError& e) {
                    throw ValueError(where + ", " + what + " is not an encrypted field: " + e.what());
                }
            }
        }

        // One prepared statement for every row, inside the transaction the deletion opened.
        sqlite3* db = connection().db;
        sqlite3_stmt* raw = nullptr;
        if (const int rc = sqlite3_prepare_v2(db, kInsertSql, -1, &raw, nullptr); rc != SQLITE_OK)
            raise_sqlite_error(rc, sqlite3_errmsg(db));
        std::unique_ptr<sqlite3_stmt, StmtDeleter> stmt(raw);
        for (size_t i = 1; i < records.size(); ++i) {
            const csv::Record& rec = records[i];
            for (int col = 0; col < 6; ++col) {
                const auto& v = rec[col];
                const int idx = col + 1;
                const int rc = (col == 2 || col == 3)
                                   ? sqlite3_bind_blob64(stmt.get(), idx, v.data(), v.size(), SQLITE_STATIC)
                                   : sqlite3_bind_text64(stmt.get(), idx, v.data(), v.size(), SQLITE_STATIC,
                                                         SQLITE_UTF8);
                if (rc != SQLITE_OK) raise_sqlite_error(rc, sqlite3_errmsg(db));
            }
            if (const int rc = sqlite3_step(stmt.get()); rc != SQLITE_DONE) {
                const std::string text = sqlite3_errmsg(db);
                raise_sqlite_error(sqlite3_reset(stmt.get()), text);
            }
            sqlite3_reset(stmt.get());
        }
        stmt.reset();
        connection().commit();
    } catch (const std::exception& e) {
        std::string message = "Import from " + path + " failed: " + e.what();
        try {
            if (conn) conn->rollback();
        } catch (const std::exception& r) {
            message += std::string(" (rollback failed: ") + r.what() + ")";
        }
        return {false, message};
    }
    return {true, "Import from " + path + " success."};
}
