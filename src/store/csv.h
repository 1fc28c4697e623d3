// CSV in the one dialect the store reads and writes: UTF-8 without signature,
// comma separator, double quotes only where a field needs them (comma, quote,
// CR or LF; quotes doubled), CR LF after every record.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "secret.h"

namespace csv {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fields hold clear text (a plain file's passwords): every buffer they and their
// records ever had is wiped when it is given back.
using Field = SecretString;
using Record = std::vector<Field, WipingAllocator<Field>>;
using Records = std::vector<Record, WipingAllocator<Record>>;

// Appends one record, CR LF included, to `out` (a std::string or a SecretString).
template <class String>
void append_record(String& out, std::span<const std::string_view> fields) {
    bool first = true;
    for (std::string_view f : fields) {
        if (!first) out.push_back(',');
        first = false;
        if (f.find_first_of(",\"\r\n") == std::string_view::npos) {
            out.append(f);
            continue;
        }
        out.push_back('"');
        for (char c : f) {
            if (c == '"') out.push_back('"');
            out.push_back(c);
        }
        out.push_back('"');
    }
    out.append("\r\n");
}

// Reads every record of `text`.
// - The text must be valid UTF-8; a signature at its start is kept as text.
// - LF, CR LF and CR all end a record, and inside a quoted field each reads as LF.
// - A blank line is a record without fields. A final line end adds no record.
// - A double quote inside an unquoted field is kept as it is.
// Throws csv::Error for text after a closing quote, an unterminated quoted
// field or invalid UTF-8, and csv::Error with an empty text for an empty input
// (there is no first record to read).
Records parse(std::string_view text);

}  // namespace csv
