// Reads a form body as the store's form parser does, for the tests that
// check what a request carries.
#pragma once

#include <string>

namespace orvane::test {

// The value of key in a form body ("+" a blank, "%xx" a byte); empty when
// the key is missing.
inline std::string formValue(const std::string& body, const std::string& key) {
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        if (pair.compare(0, key.size() + 1, key + "=") == 0) {
            std::string value;
            for (std::size_t i = key.size() + 1; i < pair.size(); ++i) {
                if (pair[i] == '+') {
                    value += ' ';
                } else if (pair[i] == '%' && i + 2 < pair.size()) {
                    value += static_cast<char>(std::stoi(pair.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    value += pair[i];
                }
            }
            return value;
        }
        start = end + 1;
    }
    return {};
}

}  // namespace orvane::test
