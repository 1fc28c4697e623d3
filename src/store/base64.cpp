/*
 * Encodes bytes as padded standard Base64 through OpenSSL's EVP_EncodeBlock, and decodes with its
 * own lookup table under strict rules. The decoder checks everything before it writes anything:
 * first the length, then every character ahead of the padding. It then turns each group of four
 * characters into a 24-bit value and emits three bytes, or fewer for a padded final group.
 */
#include "base64.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps every byte value to its alphabet index, and all other bytes to -1, so the decoder checks
// and converts a character with one lookup.
constexpr std::array<signed char, 256> make_table() {
    std::array<signed char, 256> t{};
    t.fill(-1);
    for (size_t i = 0; i < kAlphabet.size(); ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return t;
}
constexpr auto kValue = make_table();

// Error messages show printable ASCII quoted and any other byte in hex, so control bytes never end
// up in the text.
std::string describe(unsigned char c) {
    char buf[16];
    if (c >= 0x21 && c < 0x7f)
        std::snprintf(buf, sizeof buf, "'%c'", c);
    else
        std::snprintf(buf, sizeof buf, "byte 0x%02X", c);
    return buf;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
    // One four-character group for each started three-byte group: 5 bytes give 4*((5+2)/3) = 8
    // characters, and empty input gives "".
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    if (bytes.empty()) return out;
    // EVP_EncodeBlock takes an int length; fields and salts are far below that.
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string base64_decode(std::string_view text) {
    if (text.size() % 4 != 0)
        throw Base64Error("invalid Base64: length " + std::to_string(text.size()) +
                          " is not a multiple of 4");
    size_t pad = 0;
    // Only the last two characters can count as padding, and a non-empty text is at least 4 long
    // here. "QQ==" gives pad 2 and data_len 2; in "Q===" the '=' at position 1 is caught by the
    // loop below.
    if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
    const size_t data_len = text.size() - pad;
    for (size_t i = 0; i < data_len; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (kValue[c] < 0) {
            if (c == '=')
                throw Base64Error("invalid Base64: padding at position " + std::to_string(i) +
                                  " before the end");
            throw Base64Error("invalid Base64: " + describe(c) + " at position " +
                              std::to_string(i) + " is outside the alphabet");
        }
    }

    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // For "QR==", used is 2 and v = 16<<18 | 17<<12; the low 16 bits are 0x1000, so the
        // padding check below throws. "QQ==" passes and yields the single byte 0x40.
        const size_t used = last ? 4 - pad : 4;  // characters carrying data
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = (v << 6) | static_cast<uint32_t>(k < used ? kValue[static_cast<unsigned char>(text[i + k])] : 0);
        if (used == 2 && (v & 0xFFFF) != 0) throw Base64Error("invalid Base64: non-zero bits in the padding");
        if (used == 3 && (v & 0xFF) != 0) throw Base64Error("invalid Base64: non-zero bits in the padding");
        out.push_back(static_cast<char>(v >> 16));
        if (used >= 3) out.push_back(static_cast<char>((v >> 8) & 0xFF));
        if (used == 4) out.push_back(static_cast<char>(v & 0xFF));
    }
    return out;
}
