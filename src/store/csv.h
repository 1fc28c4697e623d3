// CSV in the one dialect the store reads and writes: UTF-8 without signature,
// comma separator, double quotes only where a field needs them (comma, quote,
// CR or LF; quotes doubled), CR LF after every record.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace csv {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Record = std::vector<std::string>;

// Appends one record, CR LF included, to `out`.
void append_record(std::string& out, std::span<const std::string_view> fields);

// Reads every record of `text`.
// - The text must be valid UTF-8; a signature at its start is kept as text.
// - LF, CR LF and CR all end a record, and inside a quoted field each reads as LF.
// - A blank line is a record without fields. A final line end adds no record.
// - A double quote inside an unquoted field is kept as it is.
// Throws csv::Error for text after a closing quote, an unterminated quoted
// field or invalid UTF-8, and csv::Error with an empty text for an empty input
// (there is no first record to read).
std::vector<Record> parse(std::string_view text);

}  // namespace csv
