/*
 * Checks the text in one pass. An ASCII byte passes alone. A lead byte sets the sequence length
 * and the allowed range of its first continuation byte. Any failure reports the offset of the
 * sequence's lead byte.
 */
#include "utf8.h"

bool valid_utf8(std::string_view text, std::size_t* bad_offset) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;  // overlong
            if (c == 0xED) hi = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;  // overlong
            if (c == 0xF4) hi = 0x8F;  // beyond U+10FFFF
        } else {
            // Bytes 0x80–0xC1 (continuation bytes, or leads that could only make overlong two-byte
            // forms) and 0xF5–0xFF never start a sequence.
            if (bad_offset) *bad_offset = i;
            return false;
        }
        for (std::size_t k = 1; k < len; ++k) {
            // A sequence cut short by the end of the text also fails here. For example, E0 9F 80
            // fails at k=1, because 0x9F is below 0xA0.
            const bool ok = i + k < n && s[i + k] >= (k == 1 ? lo : 0x80) &&
                            s[i + k] <= (k == 1 ? hi : 0xBF);
            if (!ok) {
                if (bad_offset) *bad_offset = i;
                return false;
            }
        }
        i += len;
    }
    return true;
}
