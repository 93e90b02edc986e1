// A text that does not change once made, shared by whoever holds it and freed
// with its last holder. The count of holders lives in the text's own block,
// so a holder is one pointer (a std::shared_ptr is two): tens of thousands of
// catalogue records each hold the reply they are places in.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace orvane {

class SharedText {
public:
    SharedText() = default;
    explicit SharedText(std::string text) : block_(new Block{{1}, std::move(text)}) {}
    SharedText(const SharedText& other) noexcept : block_(other.block_) { hold(); }
    SharedText(SharedText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    SharedText& operator=(SharedText other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    ~SharedText() { release(); }

    explicit operator bool() const { return block_ != nullptr; }
    const std::string& operator*() const { return block_->text; }
    const std::string* operator->() const { return &block_->text; }
    // How many hold the text (0 for none).
    std::uint32_t holders() const { return block_ ? block_->holders.load() : 0; }

private:
    struct Block {
        std::atomic<std::uint32_t> holders;
        const std::string text;
    };
    void hold() {
        if (block_) block_->holders.fetch_add(1, std::memory_order_relaxed);
    }
    void release() {
        if (block_ && block_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
        block_ = nullptr;
    }

    Block* block_ = nullptr;
};

}  // namespace orvane
