// decrypt_field on arbitrary blobs and keys: it answers a text or one of its
// documented errors; a text it accepts is valid UTF-8, a blob made by encrypt_field
// decrypts to its text, and that blob with one byte of its nonce, its text or its tag
// changed does not decrypt.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the key: the store's 32 bytes, the other AES lengths, or a
    // wrong length.
    static const size_t key_lengths[] = {32, 32, 32, 32, 16, 24, 31, 0};
    const size_t key_len = key_lengths[data[0] % 8];
    const std::string key(key_len, '\x5a');
    const std::string blob(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        const std::string text = StoreTestAccess::decrypt(key, blob);
        if (!valid_utf8(text)) fuzz::fail("decrypted text is not UTF-8");
        if (blob.size() != text.size() + 28) fuzz::fail("decrypted length");
    } catch (const ValueError&) {
    }
    if (key_len == 32 && valid_utf8(blob)) {
        const std::string enc = StoreTestAccess::encrypt(key, blob);
        if (enc.size() != blob.size() + 28) fuzz::fail("encrypted length");
        if (StoreTestAccess::decrypt(key, enc) != blob) fuzz::fail("round trip");
        // One byte of each part flipped in turn, at a place and with bits the input picks.
        const size_t n = blob.size();
        const unsigned char bits = static_cast<unsigned char>(data[0] | 1);
        const struct {
            const char* part;
            size_t from, length;
        } parts[] = {{"nonce", 0, 12}, {"text", 12, n}, {"tag", 12 + n, 16}};
        for (const auto& p : parts) {
            if (p.length == 0) continue;
            std::string tampered = enc;
            tampered[p.from + (n + data[0]) % p.length] ^= static_cast<char>(bits);
            try {
                StoreTestAccess::decrypt(key, tampered);
                fuzz::fail(std::string("a blob with a changed byte of its ") + p.part + " decrypted");
            } catch (const DecryptionError&) {
            } catch (const std::exception& e) {
                fuzz::fail(std::string("a changed byte of the ") + p.part + " gave another error: " + e.what());
            }
        }
    }
    return 0;
}
