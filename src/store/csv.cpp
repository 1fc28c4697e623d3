/*
 * Splits UTF-8 text into records of fields in one pass, using a five-state machine. Commas and
 * line ends close fields through the shared lambdas. After the last character, the pending state
 * decides whether a final field and record are closed or an open quote is reported.
 */
#include "csv.h"

#include "utf8.h"

namespace csv {

Records parse(std::string_view text) {
    // The empty message marks an input with no first record, which callers can tell apart from a
    // parse error.
    if (text.empty()) throw Error("");
    if (size_t bad = 0; !valid_utf8(text, &bad))
        throw Error("the file is not valid UTF-8 (byte " + std::to_string(bad) + ")");

    enum class State { RecordStart, FieldStart, Unquoted, Quoted, QuoteInQuoted };
    Records records;
    Record record;
    Field field;
    State state = State::RecordStart;
    // Every line end counts, including those inside quoted fields, so error lines are physical
    // lines. quote_line keeps the line where an unclosed quote opened.
    size_t line = 1, quote_line = 0;

    auto end_field = [&] {
        record.push_back(std::move(field));
        field.clear();
    };
    auto end_record = [&] {
        records.push_back(std::move(record));
        record.clear();
        state = State::RecordStart;
    };
    // A comma or a line end ends the field (and a line end the record): true
    // when `c` was one of them.
    auto field_ends = [&](char c, bool line_end) {
        if (c == ',') {
            end_field();
            state = State::FieldStart;
            return true;
        }
        if (line_end) {
            end_field();
            end_record();
            return true;
        }
        return false;
    };

    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        const bool line_end = c == '\n' || c == '\r';
        // CR LF is consumed as one line end by skipping the LF, and a lone CR also ends a line.
        // Both become '\n', so "\"e\r\nf\"" gives the field "e\nf".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (line_end) c = '\n';

        switch (state) {
        case State::RecordStart:
            if (line_end) {
                end_record();  // blank line: a record without fields
                break;
            }
            [[fallthrough]];
        case State::FieldStart:
            if (c == '"') {
                state = State::Quoted;
                quote_line = line;
            } else if (!field_ends(c, line_end)) {
                field.push_back(c);
                state = State::Unquoted;
            }
            break;
        case State::Unquoted:
            if (!field_ends(c, line_end)) field.push_back(c);
            break;
        case State::Quoted:
            if (c == '"')
                state = State::QuoteInQuoted;
            else
                field.push_back(c);
            break;
        case State::QuoteInQuoted:
            // A doubled quote inside a quoted field is kept as one quote: "b""c" reads as b"c. Any
            // other character after a closing quote, as in "\"a\"x", throws.
            if (c == '"') {
                field.push_back('"');
                state = State::Quoted;
            } else if (!field_ends(c, line_end)) {
                throw Error("CSV line " + std::to_string(line) +
                            ": unexpected character after a closing quote");
            }
            break;
        }
        if (line_end) ++line;
    }

    // RecordStart means the last line end already closed the record, so a trailing newline adds
    // nothing. Other states close the final field, so "a," gives the fields "a" and "".
    switch (state) {
    case State::RecordStart:
        break;
    case State::Quoted:
        throw Error("CSV line " + std::to_string(quote_line) +
                    ": quoted field not closed before the end of the file");
    default:
        end_field();
        end_record();
        break;
    }
    return records;
}

}  // namespace csv
