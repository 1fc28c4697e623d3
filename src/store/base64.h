// Base64 of RFC 4648, section 4: standard alphabet, padded, one line.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// Raised by base64_decode for text that is not canonical padded Base64.
class Base64Error : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

std::string base64_encode(std::string_view bytes);

// Strict: the length must be a multiple of four, every character must come
// from the alphabet, '=' may only end the text (at most two of them), and the
// bits that padding leaves over must be zero. Anything else throws Base64Error.
std::string base64_decode(std::string_view text);
