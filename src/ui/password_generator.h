// Random passwords drawn from a pool of characters.
//
// The pool is a sequence, not a set: the classes enter it in a fixed order
// (capitals, small letters, digits, then the caller's symbols text, every
// character of it), and a character that enters twice stays twice and is
// drawn twice as often. Characters are Unicode code points.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace password_generator {

// The characters removed from the pool when similar-looking ones are excluded:
// capital O, digit zero, small L, capital I and the vertical bar.
inline constexpr std::u32string_view SIMILAR_CHARS = U"O0lI|";

struct PoolOptions {
    bool uppercase = false;  // A..Z
    bool lowercase = false;  // a..z
    bool digits = false;     // 0..9
    bool symbols = false;    // the text of symbol_chars, in order
    std::u32string symbol_chars;
    bool exclude_similar = false;  // drop every SIMILAR_CHARS character, wherever it came from
};

std::u32string build_pool(const PoolOptions& options);

// Fills the buffer with random bytes; false when the source failed.
using RandomBytes = std::function<bool(unsigned char* buf, std::size_t len)>;

// The operating system's secure random bytes (OpenSSL RAND_bytes).
bool secure_random_bytes(unsigned char* buf, std::size_t len);

// `length` characters (none for length <= 0), each drawn independently and
// uniformly from the positions of the pool. An empty pool gives no value: there
// is nothing to draw from. Throws std::runtime_error when the random source fails.
std::optional<std::u32string> draw(std::u32string_view pool, int length,
                                   const RandomBytes& random = secure_random_bytes);

}  // namespace password_generator
