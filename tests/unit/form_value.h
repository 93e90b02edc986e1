// Reads a form body as the store's form parser does, for the tests that
// check what a request carries.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orvane::test {

// "+" a blank, "%xx" a byte.
inline std::string formDecode(const std::string& text) {
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            value += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            value += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            value += text[i];
        }
    }
    return value;
}

// The pairs of a body in order, each cut at its first "=" and decoded; a key
// that occurs twice is there twice.
inline std::vector<std::pair<std::string, std::string>> formPairs(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (!pair.empty())
            pairs.emplace_back(formDecode(pair.substr(0, equals)),
                               equals == std::string::npos ? std::string() : formDecode(pair.substr(equals + 1)));
        start = end + 1;
    }
    return pairs;
}

// The value of key in a form body; the first occurrence wins; empty when the
// key is missing.
inline std::string formValue(const std::string& body, const std::string& key) {
    for (const auto& [k, v] : formPairs(body))
        if (k == key) return v;
    return {};
}

}  // namespace orvane::test
