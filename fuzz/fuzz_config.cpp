// The configuration file on arbitrary bytes, read through open_or_init: the answer is
// always an OpResult with one of the three failure prefixes, or a success that only
// the right salt, iteration count and database can give: the store then reads back
// an account the harness stored, decrypted as it was written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz_support.h"

namespace {

// The account stored before the run; a success must read it back as it is here.
const AccountRow kKnown{"known account", "known login", "known password ✓", "known comment", {}, {}};

struct Harness {
    std::filesystem::path dir = fuzz::scratch_dir("config");
    std::filesystem::path conf = dir / "Lockfolio.conf";
    std::filesystem::path db = dir / "Lockfolio.db";

    Harness() {
        std::freopen("/dev/null", "w", stdout);  // the store's failure lines
        DatabaseService s(dir.string());
        const OpResult r = StoreTestAccess::open_first_run_quickly(s, fuzz::kMaster, fuzz::kIterations);
        if (!r.success) fuzz::fail("opening: " + r.message);
        if (!s.add_account(kKnown.acc_name, kKnown.login_name, kKnown.password, kKnown.comment).success)
            fuzz::fail("adding the known account");
        // Relative database names in the input stay inside the scratch folder.
        std::filesystem::current_path(dir);
    }

    // Removes whatever an opening created beside the two files.
    void tidy() {
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path() != conf && e.path() != db) std::filesystem::remove_all(e.path());
    }
};

// Inputs that would slow the run down or reach outside the scratch folder are skipped:
// a high iteration count, and a database path that names another folder.
bool skipped(const std::string& text, const std::filesystem::path& db) {
    const auto cfg = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!cfg.is_object()) return false;
    if (const auto it = cfg.find("kdf_iter"); it != cfg.end() && it->is_number_integer()) {
        if (it->is_number_unsigned() ? it->get<std::uint64_t>() > 1000 : it->get<std::int64_t>() > 1000) return true;
    }
    if (const auto it = cfg.find("db_file"); it != cfg.end() && it->is_string()) {
        const std::string p = it->get<std::string>();
        if (p != db.string() && p.find_first_of("/\\") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness h;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (skipped(text, h.db)) return 0;
    fuzz::write_file(h.conf, data, size);

    OpResult r;
    std::vector<AccountRow> read_back;
    try {
        DatabaseService s(h.dir.string());
        r = s.open_or_init(fuzz::kMaster);
        if (r.success) read_back = s.get_accounts(true);
    } catch (const std::exception& e) {
        fuzz::fail(std::string(r.success ? "reading the accounts after a success" : "open_or_init") +
                   " threw: " + e.what());
    }
    if (r.success) {
        if (r.message != "Success") fuzz::fail("success answer: " + r.message);
        const auto known = std::find_if(read_back.begin(), read_back.end(),
                                        [](const AccountRow& a) { return a.acc_name == kKnown.acc_name; });
        if (known == read_back.end()) fuzz::fail("a success without the known account");
        if (std::tie(known->login_name, known->password, known->comment) !=
            std::tie(kKnown.login_name, kKnown.password, kKnown.comment))
            fuzz::fail("a success that reads the known account differently");
    } else if (r.message.rfind("Incorrect master key! ", 0) != 0 && r.message.rfind("Database Error: ", 0) != 0 &&
               r.message.rfind("Unknown Error: ", 0) != 0) {
        fuzz::fail("failure answer: " + r.message);
    }
    h.tidy();
    return 0;
}
