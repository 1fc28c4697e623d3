/*
 * Builds a character pool from options and draws passwords from it with a byte source, by default
 * OpenSSL's RAND_bytes. draw indexes into build_pool's sequence, reading four bytes per candidate
 * in batches and rejecting values at or above a limit so positions stay uniform. The byte buffer
 * is wiped after a successful draw and when the source fails.
 */
#include "password_generator.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace password_generator {

std::u32string build_pool(const PoolOptions& options) {
    std::u32string pool;
    if (options.uppercase)
        for (char32_t c = U'A'; c <= U'Z'; ++c) pool += c;
    if (options.lowercase)
        for (char32_t c = U'a'; c <= U'z'; ++c) pool += c;
    if (options.digits)
        for (char32_t c = U'0'; c <= U'9'; ++c) pool += c;
    if (options.symbols) pool += options.symbol_chars;
    if (options.exclude_similar)
        std::erase_if(pool, [](char32_t c) { return SIMILAR_CHARS.find(c) != std::u32string_view::npos; });
    return pool;
}

bool secure_random_bytes(unsigned char* buf, std::size_t len) {
    // RAND_bytes takes an int length, so a larger request is reported as failure rather than
    // truncated.
    if (len > static_cast<std::size_t>(INT_MAX)) return false;
    return RAND_bytes(buf, static_cast<int>(len)) == 1;
}

std::optional<std::u32string> draw(std::u32string_view pool, int length, const RandomBytes& random) {
    if (pool.empty()) return std::nullopt;
    std::u32string out;
    if (length <= 0) return out;
    const std::uint64_t n = pool.size();
    // Above 2^32 the remainder would be 2^32 itself, making the limit zero and the loop endless.
    if (n > UINT32_MAX) throw std::length_error("character pool too large");
    // A 32-bit value is kept only below the largest multiple of the pool size,
    // so that every position is equally likely (no modulo bias).
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % n);
    out.reserve(static_cast<std::size_t>(length));
    std::vector<unsigned char> bytes(4 * static_cast<std::size_t>(length));
    // Starting at the end makes the first pass fill the buffer; rejected values can make a refill
    // necessary.
    std::size_t pos = bytes.size();
    const auto wipe = [&bytes] { OPENSSL_cleanse(bytes.data(), bytes.size()); };
    while (out.size() < static_cast<std::size_t>(length)) {
        if (pos == bytes.size()) {
            if (!random(bytes.data(), bytes.size())) {
                wipe();
                throw std::runtime_error("The random source failed.");
            }
            pos = 0;
        }
        const std::uint64_t v = std::uint64_t{bytes[pos]} << 24 | std::uint64_t{bytes[pos + 1]} << 16 |
                                std::uint64_t{bytes[pos + 2]} << 8 | std::uint64_t{bytes[pos + 3]};
        pos += 4;
        // For a pool of 62, 2^32 % 62 is 4, so the limit is 4294967292 and only the top four
        // values are rejected.
        if (v < limit) out += pool[static_cast<std::size_t>(v % n)];
    }
    wipe();
    return out;
}

}  // namespace password_generator
