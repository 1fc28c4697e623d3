// The CSV reader on arbitrary bytes: it answers records or csv::Error, and what it
// reads, written out again in the export's dialect, reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "csv.h"
#include "fuzz_support.h"

namespace {
// A record of one empty field is written as a blank line, which reads as a record
// without fields: the one shape the dialect cannot tell apart.
bool same(const csv::Record& a, const csv::Record& b) {
    const auto blank = [](const csv::Record& r) { return r.empty() || (r.size() == 1 && r[0].empty()); };
    if (blank(a) || blank(b)) return blank(a) && blank(b);
    return a == b;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    csv::Records records;
    try {
        records = csv::parse(input);
    } catch (const csv::Error&) {
        return 0;
    }
    if (records.empty()) fuzz::fail("non-empty input read as no record");
    std::string text;
    for (const csv::Record& r : records) {
        std::vector<std::string_view> fields(r.begin(), r.end());
        csv::append_record(text, fields);
    }
    csv::Records again;
    try {
        again = csv::parse(text);
    } catch (const csv::Error& e) {
        fuzz::fail(std::string("written records do not read back: ") + e.what());
    }
    if (again.size() != records.size()) fuzz::fail("record count changed on a round trip");
    for (size_t i = 0; i < records.size(); ++i)
        if (!same(records[i], again[i])) fuzz::fail("record " + std::to_string(i) + " changed on a round trip");
    return 0;
}
