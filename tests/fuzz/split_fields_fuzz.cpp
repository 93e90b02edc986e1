// splitFields on any text and delimiter: n delimiters give n + 1 fields, none
// holds the delimiter, joined again they give the text, and the list handed
// in is appended to, not cleared.
#include <algorithm>
#include <string>
#include <vector>

#include "base/text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzz::Input in(data, size);
    const char delimiter = static_cast<char>(in.byte());
    const std::string text = in.rest();

    const std::vector<std::string> fields = orvane::splitFields(text, delimiter);
    FUZZ_CHECK(fields.size() == static_cast<std::size_t>(std::count(text.begin(), text.end(), delimiter)) + 1);
    std::string joined;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        FUZZ_CHECK(fields[i].find(delimiter) == std::string::npos);
        if (i) joined += delimiter;
        joined += fields[i];
    }
    FUZZ_CHECK(joined == text);

    std::vector<std::string> appended{"kept"};
    orvane::splitFields(text, delimiter, appended);
    FUZZ_CHECK(appended.size() == fields.size() + 1 && appended[0] == "kept");
    return 0;
}
