// The encrypted account store: one object per run, on one data folder.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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
    // Filled in with the store's fields and helpers.
};
