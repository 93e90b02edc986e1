// What every fuzz target shares: a reader of the input's bytes, and the
// tests' port fakes installed on a fresh AgentState for one input.
//
// One target per reader of outside bytes lives in tests/fuzz/NAME_fuzz.cpp,
// with its seed corpus in tests/fuzz/corpus/NAME/ (small files: replies of the
// demo store and the documented examples). A new reader gets its own target
// and corpus folder; scripts/fuzz.sh finds every NAME_fuzz.cpp. A target asserts
// what must hold for every input with FUZZ_CHECK: a failed check aborts, and
// libFuzzer keeps the input as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "account/session.h"
#include "fakes.h"
#include "platform/platform.h"

#define FUZZ_CHECK(condition)                                                               \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                   \
        }                                                                                   \
    } while (0)

namespace orvane::fuzz {

// Takes the input apart from the front: single bytes for choices, lengths
// and numbers; the rest as text. Reading past the end gives zeros and empty
// texts, so every input means something.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool flag() { return byte() & 1; }
    std::uint64_t number(int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | byte();
        return v;
    }
    // A text of at most max bytes: its length is the next byte (scaled to max).
    std::string text(std::size_t max = 255) {
        std::size_t n = byte();
        if (max > 255) n = n * max / 255;
        return take(n);
    }
    // A text up to the next separator byte (or the end), the separator dropped.
    std::string until(char separator) {
        std::size_t start = pos_;
        while (pos_ < size_ && data_[pos_] != static_cast<std::uint8_t>(separator)) ++pos_;
        std::string t(reinterpret_cast<const char*>(data_) + start, pos_ - start);
        if (pos_ < size_) ++pos_;
        return t;
    }
    std::string take(std::size_t n) {
        n = n < size_ - pos_ ? n : size_ - pos_;
        std::string t(reinterpret_cast<const char*>(data_) + pos_, n);
        pos_ += n;
        return t;
    }
    std::string rest() { return take(size_ - pos_); }
    bool empty() const { return pos_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The tests' fakes as the ports of a fresh AgentState, for one input: the
// unit tests' fixture, set up when made and torn down when it goes.
class Ports : public test::AgentTest {
public:
    Ports() { SetUp(); }
    ~Ports() override { TearDown(); }
    Ports(const Ports&) = delete;
    Ports& operator=(const Ports&) = delete;

    using AgentTest::clock;
    using AgentTest::files;
    using AgentTest::listProduct;
    using AgentTest::protection;
    using AgentTest::remember;
    using AgentTest::settings;
    using AgentTest::transport;
    using AgentTest::ui;
    // The store identity and vendor login of a started store.
    void storeReady() { makeStoreReady(); }
    // A started store and a customer logged in with this accepted login, at
    // a tax rate of 7 %.
    void customerReady(const std::string& email, const std::string& password) {
        makeStoreReady();
        SessionState& s = session();
        s.email = email;
        s.password = password;
        s.loggedIn = true;
        s.credentialsAccepted = true;
        s.taxRate = "0.07";
    }

private:
    void TestBody() override {}
};

}  // namespace orvane::fuzz
