// UTF-8 well-formedness, shared by the field encryption and the CSV reader.
#pragma once

#include <cstddef>
#include <string_view>

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing beyond U+10FFFF). On failure `bad_offset` gets the first bad byte.
bool valid_utf8(std::string_view text, std::size_t* bad_offset = nullptr);
