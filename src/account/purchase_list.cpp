/*
 * Keeps purchase records as 32-bit offset pairs into one kept text rather than as separate
 * strings. fromReply turns a reply's "|"-separated rows into places, push_back appends record text
 * with its place, and operator[] slices text_ by a place. recordsOf builds byId_ on first use, a
 * case-folded sort of record positions by field 0, then binary-searches it; clear releases all
 * three buffers.
 */
#include "account/purchase_list.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "base/text.h"

namespace orvane {

namespace {

constexpr char kRowSeparator = '|';
constexpr char kFieldSeparator = '*';
constexpr std::size_t kFewestFields = 3;

// A place is two 32-bit offsets: a text beyond them cannot be held.
void checkHoldable(std::size_t size) {
    if (size > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("purchases reply too long");
}

bool hasFields(std::string_view record, std::size_t wanted) {
    // Field count is separators plus one: "a*b*c" has two separators, giving 3 and meeting
    // kFewestFields, while an empty record counts as one field.
    return static_cast<std::size_t>(std::count(record.begin(), record.end(), kFieldSeparator)) + 1 >= wanted;
}

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Orders texts as their lower-cased forms compare (bytes as unsigned).
int compareFolded(std::string_view a, std::string_view b) {
    // Compares up to the shorter length, then the shorter text sorts first: "abc" against "ABD"
    // gives -1 at 'c' < 'd', and "ab" against "abc" gives -1 by length.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(lowered(a[i]));
        const auto y = static_cast<unsigned char>(lowered(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

std::string_view purchaseRecordField(std::string_view record, int index) {
    if (index < 0) return {};
    // Each step drops one field and its separator, and running out of separators yields empty:
    // "p1*Name*file" gives "file" for index 2 and empty for index 3.
    for (; index > 0; --index) {
        const std::size_t end = record.find(kFieldSeparator);
        if (end == std::string_view::npos) return {};
        record.remove_prefix(end + 1);
    }
    return record.substr(0, record.find(kFieldSeparator));
}

PurchaseList::PurchaseList(std::initializer_list<std::string_view> records) {
    for (std::string_view record : records) push_back(record);
}

PurchaseList PurchaseList::fromReply(std::string reply) {
    checkHoldable(reply.size());
    PurchaseList list;
    list.text_ = trimmedToSize(std::move(reply));
    const std::string_view text = list.text_;
    list.places_.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), kRowSeparator)));
    // Text before the first '|' is the header and never becomes a record, so a reply without '|'
    // gives an empty list.
    std::size_t row = text.find(kRowSeparator);
    while (row != std::string_view::npos) {
        const std::size_t begin = row + 1;
        row = text.find(kRowSeparator, begin);
        const std::size_t end = row == std::string_view::npos ? text.size() : row;
        // The row's first character is the store's line break, not part of the record.
        const std::size_t first = begin < end ? begin + 1 : end;
        // An empty row has first == end, which is a one-field record, so it fails the three-field
        // test.
        if (hasFields(text.substr(first, end - first), kFewestFields)) list.add(first, end);
    }
    return list;
}

void PurchaseList::add(std::size_t begin, std::size_t end) {
    places_.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)});
}

void PurchaseList::push_back(std::string_view record) {
    // Size is checked before appending, so a throw leaves text_ and places_ untouched.
    checkHoldable(text_.size() + record.size());
    const std::size_t begin = text_.size();
    text_.append(record);
    add(begin, text_.size());
}

void PurchaseList::clear() {
    // Swapping with empty containers frees their capacity, which bytesHeld counts, instead of only
    // zeroing sizes.
    std::string().swap(text_);
    std::vector<Place>().swap(places_);
    std::vector<std::uint32_t>().swap(byId_);
}

std::span<const std::uint32_t> PurchaseList::recordsOf(std::string_view productId) const {
    // The index counts as current while its length matches the record count, so each push_back
    // forces a rebuild here.
    if (byId_.size() != places_.size()) {
        byId_.resize(places_.size());
        for (std::size_t i = 0; i < byId_.size(); ++i) byId_[i] = static_cast<std::uint32_t>(i);
        // Stable: records of one product keep their reply order.
        std::stable_sort(byId_.begin(), byId_.end(), [this](std::uint32_t a, std::uint32_t b) {
            return compareFolded(purchaseRecordField((*this)[a], 0), purchaseRecordField((*this)[b], 0)) < 0;
        });
    }
    const auto below = [this](std::uint32_t record, std::string_view id) {
        return compareFolded(purchaseRecordField((*this)[record], 0), id) < 0;
    };
    const auto above = [this](std::string_view id, std::uint32_t record) {
        return compareFolded(id, purchaseRecordField((*this)[record], 0)) < 0;
    };
    // Both bounds use the same case-folded order as the sort, so "ABC" and "abc" share one range;
    // the span points into byId_, which a later rebuild or clear replaces.
    const auto first = std::lower_bound(byId_.begin(), byId_.end(), productId, below);
    const auto last = std::upper_bound(first, byId_.end(), productId, above);
    return {first, last};
}

}  // namespace orvane
