// Writes the seed corpora of the fuzz targets into the folder given (fuzz/corpus):
// our own exports in both modes, configuration files and encrypted fields, all under
// the key the harnesses use. Run once by hand; the output is kept in the repository.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base64.h"
#include "fuzz_support.h"

namespace fs = std::filesystem;

namespace {
void put(const fs::path& dir, const std::string& name, const std::string& bytes) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <corpus folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path dir = fuzz::scratch_dir("seeds");
    std::string enc_export, plain_export;
    {
        DatabaseService s(dir.string());
        if (!StoreTestAccess::open_first_run_quickly(s, fuzz::kMaster, fuzz::kIterations).success) return 1;
        s.add_account("Quotes, \"commas\"", "a,b", "p\"w", "line one\nline two, \"quoted\"");
        s.add_account("中文账户", "用户", "密码🔑", "");
        s.update_account("Netflix", std::nullopt, std::nullopt, "edited");
        const std::string exp = (dir / "export.csv").string();
        s.update_sys_config("EXPORT_FILE", std::nullopt, exp);
        s.export_csv(true);
        enc_export = slurp(exp);
        s.export_csv(false);
        plain_export = slurp(exp);
    }
    fs::remove_all(dir);

    const std::string header = "acc_name,login_name,password,comment,created_at,updated_at\r\n";
    put(out / "csv_parse", "export_plain.csv", plain_export);
    put(out / "csv_parse", "export_encrypted.csv", enc_export);
    put(out / "csv_parse", "odd.csv", "a,\"b\"\"c\",\rd\n\n\"e\r\nf\",g\"h");

    // The first byte chooses the mode: odd = encrypted.
    put(out / "import_csv", "encrypted.csv", "\x01" + enc_export);
    put(out / "import_csv", "plain.csv", std::string(1, '\0') + plain_export);
    put(out / "import_csv", "header_only.csv", std::string(1, '\0') + header);
    put(out / "import_csv", "duplicate_names.csv",
        std::string(1, '\0') + header + "x,l,p,c,,\r\nx,l2,p2,c2,2024-01-01 00:00:00,\r\n");
    // Good records, then one with too few fields: the import fails part-way and must
    // leave the stored accounts as they were.
    put(out / "import_csv", "short_record_encrypted.csv", "\x01" + enc_export + "short,record\r\n");
    put(out / "import_csv", "short_record_plain.csv", std::string(1, '\0') + plain_export + "short,record\r\n");

    put(out / "config", "ok.conf",
        "{\n  \"kdf_salt\": \"" + std::string(StoreTestAccess::kSalt) + "\",\n  \"kdf_iter\": 1,\n  \"db_file\": \"Lockfolio.db\"\n}");
    put(out / "config", "wrong_salt.conf",
        "{\n  \"kdf_salt\": \"AAAAAAAAAAAAAAAAAAAAAA==\",\n  \"kdf_iter\": 1,\n  \"db_file\": \"Lockfolio.db\"\n}");
    put(out / "config", "types.conf", "{\"kdf_salt\": 5, \"kdf_iter\": \"1\", \"db_file\": null, \"x\": [1.5e300]}");

    const std::string key(32, '\x5a');
    put(out / "decrypt_field", "field.bin", std::string(1, '\0') + StoreTestAccess::encrypt(key, "secret ✓"));
    put(out / "decrypt_field", "empty.bin", std::string(1, '\0') + StoreTestAccess::encrypt(key, ""));
    // A text, which the target encrypts afresh and then changes byte by byte.
    put(out / "decrypt_field", "text.bin", std::string(1, '\0') + "secret ✓");

    put(out / "base64", "field.txt", base64_encode(StoreTestAccess::encrypt(key, "secret")));
    put(out / "base64", "pad1.txt", "QUI=");
    put(out / "base64", "pad2.txt", "QQ==");
    put(out / "base64", "bad.txt", "QR==");
    return 0;
}
