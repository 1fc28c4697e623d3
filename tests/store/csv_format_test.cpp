// The CSV dialect and Base64 that the store's export and import rely on.
#include "base64.h"
#include "csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Records = csv::Records;

// Builds one record into a fresh string, so each case checks a whole record, its line end
// included, on its own.
std::string write(std::vector<std::string_view> fields) {
    std::string out;
    csv::append_record(out, fields);
    return out;
}

// A field is quoted only when it holds a comma, a quote, a CR or an LF. Spaces at either end, tabs
// and non-ASCII text stay bare. Every record ends with CR LF, even one whose last field is empty.
TEST(CsvWriter, QuotesOnlyWhereNeededAndEndsEveryRecordWithCrLf) {
    struct Case {
        std::vector<std::string_view> fields;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"acc_name", "login_name", "password", "comment", "created_at", "updated_at"},
         "acc_name,login_name,password,comment,created_at,updated_at\r\n"},
        {{"a", "", "b"}, "a,,b\r\n"},                      // empty field bare
        {{"x", ""}, "x,\r\n"},                             // trailing empty field
        {{"one, two"}, "\"one, two\"\r\n"},                // comma
        {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},        // quotes doubled
        {{"l1\nl2"}, "\"l1\nl2\"\r\n"},                    // LF kept inside quotes
        {{"l1\r\nl2"}, "\"l1\r\nl2\"\r\n"},                // CR LF kept as written
        {{"cr\r"}, "\"cr\r\"\r\n"},                        // lone CR needs quotes too
        {{" padded ", "tab\there", "Zoë 密码 🔑"}, " padded ,tab\there,Zoë 密码 🔑\r\n"},
        {{"\""}, "\"\"\"\"\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(write(c.fields), c.expected);
}

// The reader accepts CR LF, LF or a lone CR as a record end, and a missing final end is fine. Any
// of them inside quotes comes back as LF, so a written "\r\n" inside a field reads back as "\n". A
// blank line is a record with no fields, which differs from one empty quoted field. The byte-order
// signature is not stripped.
TEST(CsvReader, ReadsTheDialectAndUniversalLineEnds) {
    struct Case {
        std::string text;
        Records expected;
    };
    const std::vector<Case> cases = {
        {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}},          // LF, no final line end
        {"a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},        // CR alone
        {"a,\r\n,\r\n", {{"a", ""}, {"", ""}}},
        {"\"x, y\",\"q\"\"q\"\r\n", {{"x, y", "q\"q"}}},
        {"\"1\r\n2\",\"3\r4\",\"5\n6\"\r\n", {{"1\n2", "3\n4", "5\n6"}}},  // line ends inside quotes read as LF
        {"\"\"\r\n", {{""}}},                            // one empty quoted field
        {"h\r\n\r\nx\r\n", {{"h"}, {}, {"x"}}},          // blank line: record without fields
        {"h\r\nx\r\n\r\n", {{"h"}, {"x"}, {}}},          // blank line at the very end
        {"\n", {{}}},
        {"5\" screen,a\"b\r\n", {{"5\" screen", "a\"b"}}},  // quote inside an unquoted field kept
        {"\xEF\xBB\xBF" "acc_name,b\r\n", {{"\xEF\xBB\xBF" "acc_name", "b"}}},  // signature stays text
        {"Zoë,密码,🔑\r\n", {{"Zoë", "密码", "🔑"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(csv::parse(c.text), c.expected) << c.text;
}

// Structural errors name a line counted from 1, while encoding errors name a byte offset counted
// from 0. In "ok\r\n\xFF" the bad byte follows o, k, CR and LF, so it is byte 4. Overlong forms,
// surrogates and values past U+10FFFF are refused the same way as broken sequences.
TEST(CsvReader, RejectsMalformedInputWithAClearText) {
    struct Case {
        std::string text, needle;
    };
    const std::vector<Case> cases = {
        {"a\r\n\"ab\"cd\r\n", "line 2: unexpected character after a closing quote"},
        {"a\r\n\"open\r\nstill open", "line 2: quoted field not closed"},
        {"ok\r\n\xFF\r\n", "not valid UTF-8 (byte 4)"},
        {"\xC3(", "not valid UTF-8 (byte 0)"},           // broken sequence
        {"\xC0\xAF", "not valid UTF-8"},                  // overlong
        {"\xED\xA0\x80", "not valid UTF-8"},              // surrogate
        {"\xF4\x90\x80\x80", "not valid UTF-8"},          // beyond U+10FFFF
        {"ab\xE2\x82", "not valid UTF-8 (byte 2)"},       // truncated at the end
    };
    for (const auto& c : cases) {
        try {
            csv::parse(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const csv::Error& e) {
            // This is a substring match, so the message may carry more text around the expected
            // part.
            EXPECT_NE(std::string(e.what()).find(c.needle), std::string::npos) << e.what();
        }
    }
}

// Empty input is an error rather than zero records, and its message is empty, so a caller cannot
// rely on what() to explain this case.
TEST(CsvReader, EmptyInputFailsWithAnEmptyText) {
    try {
        csv::parse("");
        FAIL() << "empty input accepted";
    } catch (const csv::Error& e) {
        EXPECT_STREQ(e.what(), "");
    }
}

// Each field is followed by "tail" so that even the empty field gives a two-field record. Alone it
// would be written as a bare line end, which reads back as a record without fields. The fields
// hold only LF line ends, because a CR inside quotes would read back as LF.
TEST(CsvRoundTrip, EveryWrittenFieldReadsBack) {
    const std::vector<std::string> fields = {
        "", "plain", "a,b", "\"", "\"\"", "x\"y", "line1\nline2", ",\n\"", " lead", "trail ",
        "Ünïcödé 中文 😀", "=SUM(A1)", "ends with,", "\n"};
    std::string text;
    for (const auto& f : fields) {
        std::vector<std::string_view> rec = {f, "tail"};
        csv::append_record(text, rec);
    }
    const auto back = csv::parse(text);
    ASSERT_EQ(back.size(), fields.size());
    for (size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(back[i], (csv::Record{csv::Field(fields[i]), "tail"}));
}

// The vectors cover every padding case: inputs of 1, 2 and 0 bytes modulo 3 give "==", "=" and no
// padding.
TEST(Base64, EncodesAndDecodesTheRfcVectors) {
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},         {"f", "Zg=="},        {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xff\xfe\x3e\x3f", 5), "AP/+Pj8="},  // '+' and '/' of the standard alphabet
    };
    for (const auto& [raw, b64] : vectors) {
        EXPECT_EQ(base64_encode(raw), b64);
        EXPECT_EQ(base64_decode(b64), raw);
    }
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    // Lengths 0, 37, 74 and so on up to 222 have remainders 0, 1 and 2 modulo 3 in turn, so each
    // padding case runs over a prefix of every byte value.
    for (size_t n = 0; n <= all.size(); n += 37) {
        const auto part = all.substr(0, n);
        EXPECT_EQ(base64_decode(base64_encode(part)), part);
    }
}

// Length is checked first, so "Zm9v\nYmFy" (9 characters) fails on length, while "Zm9vYmF\n" (8
// characters) reaches the alphabet check. Positions count from 0. Printable characters are quoted
// and others are shown as hex bytes. "=" is refused anywhere but the final padding, as in
// "Zg==Zg==". In "Zh==", 'h' sets a bit beyond the one decoded byte, where 'g' would not.
TEST(Base64, DecodingIsStrict) {
    struct Case {
        std::string text, needle;
    };
    const std::vector<Case> cases = {
        {"Zm9", "length 3 is not a multiple of 4"},
        {"Zm9vY", "not a multiple of 4"},
        {"Zm9v\nYmFy", "not a multiple of 4"},
        {"Zm9vYmF\n", "byte 0x0A at position 7 is outside the alphabet"},
        {"Zm-v", "'-' at position 2 is outside the alphabet"},   // URL-safe alphabet refused
        {"Zm_v", "'_' at position 2"},
        {"Zm 9", "byte 0x20 at position 2"},
        {"Z===", "padding at position 1"},
        {"====", "padding at position 0"},
        {"Zg==Zg==", "padding at position 2"},
        {"Zm=v", "padding at position 2"},
        {"Zh==", "non-zero bits"},
        {"Zm9=", "non-zero bits"},
        {"Zm9v\xC3\xA9Zg", "byte 0xC3 at position 4"},
    };
    for (const auto& c : cases) {
        try {
            base64_decode(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const Base64Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.needle), std::string::npos)
                << c.text << " -> " << e.what();
        }
    }
}

}  // namespace
