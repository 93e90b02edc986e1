#include "base/text_set.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace orvane {

namespace {

constexpr std::size_t kFirstSlots = 16;  // a power of two, as every size of the table

}  // namespace

std::size_t TextSet::slotOf(std::string_view text) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = std::hash<std::string_view>{}(text) & mask;
    // Linear probing: the table is never more than three quarters full, so
    // an empty slot always ends the search.
    while (slots_[slot] != 0 && (*this)[slots_[slot] - 1] != text) slot = (slot + 1) & mask;
    return slot;
}

void TextSet::grow() {
    std::vector<std::uint32_t> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? kFirstSlots : old.size() * 2, 0);
    for (std::uint32_t entry : old)
        if (entry != 0) slots_[slotOf((*this)[entry - 1])] = entry;
}

std::size_t TextSet::add(std::string_view text) {
    if ((size() + 1) * 4 > slots_.size() * 3) grow();
    const std::size_t slot = slotOf(text);
    if (slots_[slot] != 0) return slots_[slot] - 1;
    // Positions and ends are 32-bit: beyond that the set takes no more.
    if (texts_.size() + text.size() > std::numeric_limits<std::uint32_t>::max() ||
        size() + 1 >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("text set full");
    texts_.append(text);
    ends_.push_back(static_cast<std::uint32_t>(texts_.size()));
    slots_[slot] = static_cast<std::uint32_t>(size());
    return size() - 1;
}

bool TextSet::insert(std::string_view text) {
    const std::size_t before = size();
    add(text);
    return size() != before;
}

bool TextSet::contains(std::string_view text) const { return !slots_.empty() && slots_[slotOf(text)] != 0; }

std::vector<std::string_view> TextSet::views() const {
    std::vector<std::string_view> all;
    all.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) all.push_back((*this)[i]);
    return all;
}

void TextSet::shrinkToFit() {
    texts_.shrink_to_fit();
    ends_.shrink_to_fit();
}

void TextSet::clear() {
    std::string().swap(texts_);
    std::vector<std::uint32_t>().swap(ends_);
    std::vector<std::uint32_t>().swap(slots_);
}

}  // namespace orvane
