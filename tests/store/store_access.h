// The store's internals, for the store tests and the fuzz harnesses: the one
// class that DatabaseService names as its friend.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db_service.h"

// The store's internals for tests and fuzz harnesses (the class's friend).
struct StoreTestAccess {
    static std::string encrypt(std::string_view key, std::string_view text) {
        return DatabaseService::encrypt_field(key, text);
    }
    static std::string decrypt(std::string_view key, std::string_view blob) {
        return DatabaseService::decrypt_field(key, blob);
    }
    static std::string derive(const std::string& master, const std::string& salt_b64, long long iter) {
        return std::string(DatabaseService::_derive_keys(master, salt_b64, iter).view());
    }
    static std::string key(DatabaseService& s) { return std::string(s.field_key->view()); }
    static bool has_key(DatabaseService& s) { return s.field_key.has_value(); }
    static sqlite3* db(DatabaseService& s) { return s.conn ? s.conn->db : nullptr; }
    static bool is_first_run(DatabaseService& s) { return s.is_first_run; }
    // The store's own cursor and connection: the number of rows a statement returns.
    static std::size_t execute(DatabaseService& s, const std::string& sql) { return s.cursor().execute(sql).size(); }
    static void rollback(DatabaseService& s) { s.connection().rollback(); }
    static void commit(DatabaseService& s) { s.connection().commit(); }
    static void reconnect(DatabaseService& s) { s.db_reconnect(); }

    // Opens a store on a first run as open_or_init does, but with a low iteration count
    // (written into the configuration file like any other), so tests stay quick.
    static OpResult open_first_run_quickly(DatabaseService& s, const std::string& master, int iterations = 1000) {
        nlohmann::ordered_json cfg = nlohmann::ordered_json::object();
        cfg["kdf_salt"] = kSalt;
        cfg["kdf_iter"] = iterations;
        cfg["db_file"] = s.default_db_file;
        s.written_config = std::make_unique<nlohmann::ordered_json>(cfg);
        return s.open_or_init(master);
    }
    // Puts raw account rows back as they were: one transaction, committed.
    static void restore_accounts(DatabaseService& s, const std::vector<AccountRow>& raw) {
        auto& c = s.cursor();
        c.execute("DELETE FROM accounts");
        for (const AccountRow& r : raw) {
            using P = DatabaseService::SqlParam;
            auto opt = [](const std::optional<std::string>& v) { return v ? P(*v) : P(nullptr); };
            c.execute("INSERT INTO accounts VALUES (?, ?, ?, ?, ?, ?)",
                      {r.acc_name, r.login_name, DatabaseService::Blob{r.password}, DatabaseService::Blob{r.comment},
                       opt(r.created_at), opt(r.updated_at)});
        }
        s.connection().commit();
    }
    static constexpr const char* kSalt = "AAECAwQFBgcICQoLDA0ODw==";  // the quick first run's salt
};
