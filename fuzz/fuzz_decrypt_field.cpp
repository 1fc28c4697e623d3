// decrypt_field on arbitrary blobs and keys: it answers a text or one of its
// documented errors; a text it accepts is valid UTF-8, and a blob made by
// encrypt_field decrypts to its text.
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
    }
    return 0;
}
