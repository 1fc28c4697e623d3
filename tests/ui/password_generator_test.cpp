// The password drawing unit: the pool's order and duplicates, the exclusion of
// look-alike characters, the empty pool, and the uniformity of the draw.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "password_generator.h"

namespace {

namespace pg = password_generator;

const std::u32string UPPER = U"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::u32string LOWER = U"abcdefghijklmnopqrstuvwxyz";
const std::u32string DIGITS = U"0123456789";

std::string utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

TEST(PasswordPool, EveryClassCombinationInClassOrderKeepingDuplicates) {
    // A symbols text with a letter and a digit already in the other classes,
    // and a symbol twice: all of them stay.
    const std::u32string symbols = U"!A!7é";
    for (int mask = 0; mask < 16; ++mask) {
        pg::PoolOptions o;
        o.uppercase = mask & 1;
        o.lowercase = mask & 2;
        o.digits = mask & 4;
        o.symbols = mask & 8;
        o.symbol_chars = symbols;
        std::u32string expected;
        if (o.uppercase) expected += UPPER;
        if (o.lowercase) expected += LOWER;
        if (o.digits) expected += DIGITS;
        if (o.symbols) expected += symbols;
        EXPECT_EQ(utf8(pg::build_pool(o)), utf8(expected)) << "classes " << mask;
    }
}

TEST(PasswordPool, ExclusionRemovesLookAlikesWhereverTheyComeFrom) {
    struct Case {
        const char* what;
        pg::PoolOptions options;
        std::u32string expected;
    };
    const Case cases[] = {
        {"all classes, look-alikes typed among the symbols",
         {true, true, true, true, U"|x|O0lIy", true},
         U"ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz123456789xy"},
        {"digits only", {false, false, true, false, U"", true}, U"123456789"},
        {"symbols made only of look-alikes", {false, false, false, true, U"O0lI||", true}, U""},
        {"exclusion off keeps them", {false, false, false, true, U"O0lI|", false}, U"O0lI|"},
        {"lower-case o and upper-case L are not look-alikes", {false, false, false, true, U"oL1i", true}, U"oL1i"},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8(pg::build_pool(c.options)), utf8(c.expected)) << c.what;
}

TEST(PasswordPool, NothingTickedOrAnEmptySymbolsTextGivesAnEmptyPool) {
    EXPECT_TRUE(pg::build_pool({}).empty());
    EXPECT_TRUE(pg::build_pool({false, false, false, true, U"", false}).empty());
    EXPECT_TRUE(pg::build_pool({false, false, false, false, U"abc", false}).empty()) << "symbols box off";
}

TEST(PasswordDraw, EmptyPoolIsReportedNotDrawnFrom) {
    bool asked = false;
    const auto source = [&asked](unsigned char*, std::size_t) { return asked = true; };
    EXPECT_FALSE(pg::draw(U"", 16, source).has_value());
    EXPECT_FALSE(asked) << "no random bytes are needed for an empty pool";
}

TEST(PasswordDraw, LengthsFromPoolOnly) {
    const std::u32string pool = U"ab😀é";
    for (int length : {4, 16, 50}) {
        const auto password = pg::draw(pool, length);
        ASSERT_TRUE(password.has_value());
        ASSERT_EQ(password->size(), std::size_t(length));
        for (char32_t c : *password) EXPECT_NE(pool.find(c), std::u32string::npos) << utf8(*password);
    }
    EXPECT_EQ(pg::draw(pool, 0), std::u32string());
}

// Hands out the given 32-bit values, big-endian, as the random bytes; zeros
// once they are used up (a draw asks for a whole batch at a time).
struct ScriptedSource {
    std::deque<std::uint32_t> values;
    bool operator()(unsigned char* buf, std::size_t len) {
        for (std::size_t i = 0; i + 4 <= len; i += 4) {
            std::uint32_t v = 0;
            if (!values.empty()) {
                v = values.front();
                values.pop_front();
            }
            buf[i] = v >> 24;
            buf[i + 1] = v >> 16;
            buf[i + 2] = v >> 8;
            buf[i + 3] = v;
        }
        return true;
    }
};

TEST(PasswordDraw, ValuesInTheIncompleteTopRangeAreDrawnAgain) {
    // 2^32 = 429496729 * 10 + 6: the six values from 4294967290 up would favour
    // positions 0 to 5, so they are thrown away; 4294967289 is the last one kept.
    struct Case {
        std::size_t pool_size;
        std::vector<std::uint32_t> values;
        std::u32string expected;
    };
    const std::u32string ten = U"0123456789";
    const Case cases[] = {
        {10, {4294967290u, 12}, U"2"},
        {10, {4294967295u, 4294967291u, 4294967289u}, U"9"},
        {10, {0, 4294967289u, 4294967290u, 3}, U"093"},
        {3, {4294967295u, 4294967294u}, U"2"},  // 2^32 = 3 * 1431655765 + 1
        {1, {4294967295u}, U"0"},                // a one-character pool takes every value
    };
    for (const Case& c : cases) {
        ScriptedSource source{{c.values.begin(), c.values.end()}};
        const auto password = pg::draw(ten.substr(0, c.pool_size), int(c.expected.size()), std::ref(source));
        ASSERT_TRUE(password.has_value());
        EXPECT_EQ(utf8(*password), utf8(c.expected)) << "pool of " << c.pool_size;
        EXPECT_TRUE(source.values.empty()) << "every scripted value used";
    }
}

TEST(PasswordDraw, FailingRandomSourceThrows) {
    const auto failing = [](unsigned char*, std::size_t) { return false; };
    EXPECT_THROW(pg::draw(U"abc", 8, failing), std::runtime_error);
}

// Pearson's chi-square statistic of the counts against the expected shares.
double chi_square(const std::map<char32_t, int>& counts, const std::map<char32_t, double>& shares, int total) {
    double chi2 = 0;
    for (const auto& [c, share] : shares) {
        const double expected = share * total;
        const auto it = counts.find(c);
        const double observed = it == counts.end() ? 0 : it->second;
        chi2 += (observed - expected) * (observed - expected) / expected;
    }
    return chi2;
}

std::map<char32_t, int> count_draws(const std::u32string& pool, int n) {
    const auto drawn = pg::draw(pool, n);
    EXPECT_TRUE(drawn.has_value());
    std::map<char32_t, int> counts;
    for (char32_t c : drawn.value_or(U"")) ++counts[c];
    return counts;
}

// The bounds are far above the 0.999999 quantiles (32.9 for 4 degrees of
// freedom, 24.0 for 1): a correct draw fails them about once in ten million
// runs, a clearly skewed one every time.
TEST(PasswordDraw, HundredThousandDrawsAreUniformOverThePositions) {
    constexpr int N = 100000;
    const auto counts = count_draws(U"abcde", N);
    EXPECT_EQ(counts.size(), 5u);
    const std::map<char32_t, double> shares = {{U'a', .2}, {U'b', .2}, {U'c', .2}, {U'd', .2}, {U'e', .2}};
    EXPECT_LT(chi_square(counts, shares, N), 40.0);
}

TEST(PasswordDraw, CharacterTwiceInThePoolIsDrawnTwiceAsOften) {
    constexpr int N = 100000;
    const auto counts = count_draws(U"xyx", N);
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_LT(chi_square(counts, {{U'x', 2.0 / 3}, {U'y', 1.0 / 3}}, N), 30.0);
    // And not merely "more often": a plain uniform draw over the two distinct
    // characters is rejected by the same statistic.
    EXPECT_GT(chi_square(counts, {{U'x', .5}, {U'y', .5}}, N), 1000.0);
}

}  // namespace
