// A set of texts that remembers the order in which they came, held compactly:
// the texts one after another in one buffer, found again through an
// open-addressed table of their positions. Ten thousand short texts (a
// category box's entries) cost their bytes and 8 to 14 more each, where a set
// of strings costs some 80 bytes each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class TextSet {
public:
    // Adds the text unless an equal one (same bytes) is there: true when added.
    bool insert(std::string_view text);
    // Adds the text unless it is there; its position either way.
    std::size_t add(std::string_view text);
    bool contains(std::string_view text) const;

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // The texts in the order they were first added.
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(texts_).substr(begin, ends_[i] - begin);
    }
    std::vector<std::string_view> views() const;
    void clear();
    // Gives back the room kept for more texts (the table stays as it is).
    void shrinkToFit();

private:
    std::size_t slotOf(std::string_view text) const;  // its slot, or the empty one where it would go
    void grow();

    std::string texts_;
    std::vector<std::uint32_t> ends_;   // where text i ends in texts_ (it begins where i - 1 ends)
    std::vector<std::uint32_t> slots_;  // 0: empty; else the position of a text plus one
};

}  // namespace orvane
