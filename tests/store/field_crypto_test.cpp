// Key derivation and field encryption.
#include <openssl/evp.h>

#include <algorithm>
#include <functional>

#include "store_test_support.h"

namespace {

using A = StoreTestAccess;

// Reads two hex digits per byte with std::stoi in base 16, so the input must have even length.
std::string from_hex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Lowercase, high nibble first: byte 0x4f becomes "4f".
std::string to_hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// The default 32-byte key, which selects the 256-bit cipher.
const std::string KEY32(32, '\x42');

// A record as another AES-GCM implementation would write it, for arbitrary bytes.
std::string raw_gcm_record(const std::string& key, const std::string& bytes) {
    // The layout is a 12-byte nonce, then ciphertext as long as the input, since GCM does not pad,
    // then a 16-byte tag. The nonce is left as the zeros from construction, and passing p as the
    // IV reads them. The tag is written at offset 12 plus the input length.
    std::string out(12 + bytes.size() + 16, '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), p);
    EVP_EncryptUpdate(ctx, p + 12, &len, reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()));
    EVP_EncryptFinal_ex(ctx, p + 12 + len, &len);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, p + 12 + bytes.size());
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

// Returns the what() text of any std::exception, or "<no error>", so tests can compare whole
// messages with EXPECT_EQ.
template <class F>
std::string error_of(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

// The overhead is 12 nonce bytes plus 16 tag bytes, which gives 28. All three AES key sizes work,
// and the embedded NUL survives because the string is built with an explicit length of 10.
TEST(FieldCrypto, RoundTripKeepsTextAndLengthIsUtf8BytesPlus28) {
    const std::string texts[] = {"", "mangos741", "密码", "café crème", "emoji \xF0\x9F\x98\x80", std::string(5000, 'x'),
                                 std::string("nul\0inside", 10)};
    for (const std::string& key : {std::string(16, 'a'), std::string(24, 'b'), KEY32}) {
        for (const std::string& t : texts) {
            const std::string blob = A::encrypt(key, t);
            EXPECT_EQ(blob.size(), 28 + t.size());
            EXPECT_EQ(A::decrypt(key, blob), t);
        }
    }
}

// Each call draws a fresh nonce, so equal texts cannot be recognised from their stored values.
TEST(FieldCrypto, SameTextTwiceGivesDifferentValues) {
    const std::string a = A::encrypt(KEY32, "same");
    const std::string b = A::encrypt(KEY32, "same");
    EXPECT_NE(a, b);
    EXPECT_NE(a.substr(0, 12), b.substr(0, 12));  // fresh nonce
    EXPECT_EQ(A::decrypt(KEY32, a), "same");
    EXPECT_EQ(A::decrypt(KEY32, b), "same");
}

// Flipping one bit anywhere in the nonce, ciphertext or tag fails authentication with the same
// message as a wrong key, so the caller cannot tell which part was damaged.
TEST(FieldCrypto, AnyChangedByteOrOtherKeyFailsAsDecryptionError) {
    const std::string blob = A::encrypt(KEY32, "secret!");
    for (std::size_t i = 0; i < blob.size(); ++i) {
        std::string bad = blob;
        bad[i] = static_cast<char>(bad[i] ^ 0x01);
        EXPECT_THROW(
            {
                try {
                    A::decrypt(KEY32, bad);
                } catch (const DecryptionError& e) {
                    EXPECT_STREQ(e.what(), "Decryption failed (invalid key or corrupted data)");
                    throw;
                }
            },
            DecryptionError)
            << "byte " << i;
    }
    EXPECT_THROW(A::decrypt(std::string(32, '\x43'), blob), DecryptionError);
}

// Bad arguments raise ValueError rather than DecryptionError. The key length is checked before the
// blob length, and 27 is one byte short of the 28-byte minimum. DecryptionError is caught first so
// that a decryption failure is reported as such instead of being compared with the expected text.
TEST(FieldCrypto, ArgumentErrors) {
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {"27-byte value", [] { A::decrypt(KEY32, std::string(27, '\0')); }, "Invalid encryption data!"},
        {"31-byte key, decrypt (checked before the length)", [] { A::decrypt(std::string(31, 'k'), "x"); },
         "Key must be 16, 24, or 32 bytes long"},
        {"31-byte key, encrypt", [] { A::encrypt(std::string(31, 'k'), "x"); }, "Key must be 16, 24, or 32 bytes long"},
        {"empty key", [] { A::encrypt("", "x"); }, "Key must be 16, 24, or 32 bytes long"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const DecryptionError&) {
            ADD_FAILURE() << c.what << ": reported as a decryption failure";
        } catch (const ValueError& e) {
            EXPECT_EQ(std::string(e.what()), c.text) << c.what;
        }
    }
    // 28 bytes is the smallest valid value: the empty text.
    const std::string empty = A::encrypt(KEY32, "");
    EXPECT_EQ(empty.size(), 28u);
    EXPECT_EQ(A::decrypt(KEY32, empty), "");
}

TEST(FieldCrypto, ReadsStandardGcmRecords) {
    // NIST SP 800-38D test case 14: zero key, zero nonce, 16 zero bytes of plaintext.
    const std::string blob = from_hex("000000000000000000000000") + from_hex("cea7403d4d606b6e074ec5d3baf39d18") +
                             from_hex("d0d1c8a799996bf0265b98b5d48ab919");
    // The blob is assembled as nonce, ciphertext, tag, which confirms that decrypt expects that
    // order.
    EXPECT_EQ(A::decrypt(std::string(32, '\0'), blob), std::string(16, '\0'));
}

TEST(FieldCrypto, PlaintextThatIsNotUtf8IsRefused) {
    // Stored text must read back: encrypting bytes that are not UTF-8 is refused ...
    EXPECT_THROW(A::encrypt(KEY32, "bad \xFF byte"), ValueError);
    EXPECT_THROW(A::encrypt(KEY32, "\xED\xA0\x80"), ValueError);  // a UTF-16 surrogate
    // ... and a record whose plaintext is not UTF-8 fails with the decoder's text.
    const std::string zero_key(32, '\0');
    // Built with raw_gcm_record, which bypasses encrypt's UTF-8 check, so the record authenticates
    // but its plaintext does not decode. Position 3 is the offset of 0xFF in "ok \xFF".
    const std::string blob = raw_gcm_record(zero_key, "ok \xFF");
    EXPECT_EQ(error_of([&] { A::decrypt(zero_key, blob); }),
              "'utf-8' codec can't decode byte 0xff in position 3: invalid UTF-8 data");
}

TEST(KeyDerivation, SecondHalfOfPbkdf2Sha512) {
    // Expected values from an independent PBKDF2-HMAC-SHA512 (64 bytes, bytes 32..63).
    const std::string salt = "AAECAwQFBgcICQoLDA0ODw==";
    // derive returns 32 bytes, and the salt is given as Base64 text. Passwords that differ only in
    // letter case give unrelated keys.
    EXPECT_EQ(to_hex(A::derive("Pässwörd", salt, 1000)),
              "a374e8bafab568a4315c93deb6036cc968dab2d649326cbaa63b270df9b2c2d3");
    EXPECT_EQ(to_hex(A::derive("pässwörd", salt, 1000)),
              "339e24b8a591f26f4807e990961cc80dd68149ee6a519752d5b214128fba1857");
    EXPECT_EQ(A::derive("", salt, 1000).size(), 32u);  // the empty password is accepted
    // The iteration count takes part in the result, so 1000 and 1001 give different keys.
    EXPECT_NE(A::derive("", salt, 1000), A::derive("", salt, 1001));
}

TEST(KeyDerivation, SaltThatIsNotBase64FailsWithDecoderText) {
    // The three salts are one short of a multiple of 4, contain a character outside the alphabet,
    // and contain a space.
    for (const std::string bad : {"AAECAwQFBgcICQoLDA0ODw=", "AAECAwQFBgcICQoLDA0OD*==", "AAEC AwQFBgcICQoLDA0ODw="}) {
        const std::string text = error_of([&] { A::derive("pw", bad, 1000); });
        // rfind with position 0 checks only that the message begins with the prefix.
        EXPECT_EQ(text.rfind("invalid Base64: ", 0), 0u) << bad << " -> " << text;
    }
}

}  // namespace
