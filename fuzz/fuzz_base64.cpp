// Strict Base64 on arbitrary text: what decodes must encode back to the same text
// (only canonical text is accepted), and every byte string survives a round trip.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base64.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    try {
        const std::string bytes = base64_decode(input);
        if (base64_encode(bytes) != input) fuzz::fail("accepted Base64 that is not canonical");
    } catch (const Base64Error&) {
    }
    const std::string encoded = base64_encode(input);
    if (encoded.size() != 4 * ((size + 2) / 3)) fuzz::fail("encoded length");
    if (base64_decode(encoded) != input) fuzz::fail("round trip of the encoding");
    return 0;
}
