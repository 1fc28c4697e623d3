// import_csv end to end on arbitrary file contents, in both modes (the first byte
// chooses). The answer is an OpResult; on failure the stored accounts are exactly as
// before, on success they are exactly the file's records.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base64.h"
#include "csv.h"
#include "fuzz_support.h"

namespace {

// One store serves every input. The test access opens it with a reduced iteration count, and it
// records the accounts as they were before any import.
struct Harness {
    std::filesystem::path dir = fuzz::scratch_dir("import");
    std::filesystem::path csv = dir / "import.csv";
    DatabaseService store{dir.string()};
    std::vector<AccountRow> baseline;

    Harness() {
        std::freopen("/dev/null", "w", stdout);  // the store's failure lines
        const OpResult r = StoreTestAccess::open_first_run_quickly(store, fuzz::kMaster, fuzz::kIterations);
        if (!r.success) fuzz::fail("opening: " + r.message);
        fuzz::fast_commits(store);
        // Every input is written to this same path, so the setting is made once.
        if (!store.update_sys_config("IMPORT_FILE", std::nullopt, csv.string()).success) fuzz::fail("setting");
        // get_accounts(false) keeps fields as stored, so a failed import must leave the stored
        // bytes unchanged, not merely their decrypted text.
        baseline = store.get_accounts(false);
    }
};

using Fields = std::tuple<std::string, std::string, std::string, std::optional<std::string>, std::optional<std::string>>;

// The comparison depends on order and covers all six fields of each row.
bool same_raw(const std::vector<AccountRow>& a, const std::vector<AccountRow>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tie(a[i].acc_name, a[i].login_name, a[i].password, a[i].comment, a[i].created_at, a[i].updated_at) !=
            std::tie(b[i].acc_name, b[i].login_name, b[i].password, b[i].comment, b[i].created_at, b[i].updated_at))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness h;
    // The first byte is needed to pick the mode: its low bit chooses the encrypted import, and the
    // remaining bytes are the file.
    if (size == 0) return 0;
    const bool enc = data[0] & 1;
    fuzz::write_file(h.csv, data + 1, size - 1);

    OpResult r;
    try {
        r = h.store.import_csv(enc);
    } catch (const std::exception& e) {
        fuzz::fail(std::string("import_csv threw: ") + e.what());
    }
    // Every answer must begin with "Import from <path>", and a failure must go on with " failed:
    // ".
    const std::string prefix = "Import from " + h.csv.string();
    if (r.message.rfind(prefix, 0) != 0) fuzz::fail("unexpected answer: " + r.message);

    if (!r.success) {
        if (r.message.rfind(prefix + " failed: ", 0) != 0) fuzz::fail("failure answer: " + r.message);
        if (!same_raw(h.store.get_accounts(false), h.baseline)) fuzz::fail("a failed import changed the accounts");
        return 0;
    }

    // What the file holds: later records replace earlier ones of the same name.
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const csv::Records records = csv::parse(text);
    const std::string key = StoreTestAccess::key(h.store);
    std::map<std::string, Fields> expected;
    // Record 0 is the header. Keying by name makes a later record replace an earlier one; two
    // records named "x" leave only the second expected.
    for (size_t i = 1; i < records.size(); ++i) {
        const csv::Record& f = records[i];
        if (f.size() != 6) fuzz::fail("a record of another width was imported");
        std::string pw(f[2]), comment(f[3]);
        // In encrypted mode, these two fields are Base64 of ciphertext under the store's key. They
        // are decoded and decrypted to match what get_accounts(true) returns.
        if (enc) {
            pw = StoreTestAccess::decrypt(key, base64_decode(pw));
            comment = StoreTestAccess::decrypt(key, base64_decode(comment));
        }
        // Both timestamps are expected as present strings, even when empty, so an import that
        // stores them as absent fails the comparison.
        expected[std::string(f[0])] = Fields{std::string(f[1]), pw, comment, std::string(f[4]), std::string(f[5])};
    }
    std::vector<AccountRow> stored;
    try {
        stored = h.store.get_accounts(true);
    } catch (const std::exception& e) {
        fuzz::fail(std::string("imported accounts do not read back: ") + e.what());
    }
    std::map<std::string, Fields> got;
    for (const AccountRow& a : stored) got[a.acc_name] = Fields{a.login_name, a.password, a.comment, a.created_at, a.updated_at};
    // The map merges equal names, so a shorter map means some name was stored more than once.
    if (got.size() != stored.size()) fuzz::fail("an account name is stored twice");
    if (got != expected) fuzz::fail("the stored accounts differ from the file");

    // Putting the baseline back lets the next input start from the same accounts that the failure
    // check compares against.
    StoreTestAccess::restore_accounts(h.store, h.baseline);
    return 0;
}
