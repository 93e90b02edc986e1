// A request body that holds a secret (a password, a card): built in one
// buffer that never moves to new memory as it grows without the old one being
// wiped first, with values appended in place instead of through temporaries,
// and wiped when it is dropped unless it was handed on.
#pragma once

#include <cstddef>
#include <string>

namespace orvane {

class SecretBody {
public:
    explicit SecretBody(std::size_t expected = 512);
    ~SecretBody();
    SecretBody(const SecretBody&) = delete;
    SecretBody& operator=(const SecretBody&) = delete;

    // Appends text as it is.
    SecretBody& add(const std::string& text);
    SecretBody& add(const char* text);
    // Appends a value as the store takes it typed (rawValue), byte by byte.
    SecretBody& raw(const std::string& value);

    const std::string& text() const { return text_; }
    // Hands the body on (to the exchange that sends and wipes it); the body is then empty.
    std::string take();

private:
    void room(std::size_t more);
    std::string text_;
};

}  // namespace orvane
