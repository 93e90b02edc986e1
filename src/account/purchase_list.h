// The account's purchase records, held as the catalogue is held: the store's
// reply is kept once, and each record is the place of its row in it. An
// account may own tens of thousands of products; a text of its own for each
// record would cost half as much again as the reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class PurchaseList {
public:
    PurchaseList() = default;
    PurchaseList(std::initializer_list<std::string_view> records);

    // The records of a purchases reply: every row after the first ("|"-separated)
    // without its first character, the store's line break. A row whose record
    // has fewer than three "*"-separated fields (a product id, a name and a
    // file field) is no purchase and is left out. The reply is kept.
    static PurchaseList fromReply(std::string reply);

    // Appends a record (its text is kept beside the reply's).
    void push_back(std::string_view record);
    void clear();

    std::size_t size() const { return places_.size(); }
    bool empty() const { return places_.empty(); }
    std::string_view operator[](std::size_t i) const {
        const Place& place = places_[i];
        return std::string_view(text_).substr(place.begin, place.end - place.begin);
    }

    class Iterator {
    public:
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const PurchaseList* list, std::size_t i) : list_(list), i_(i) {}
        std::string_view operator*() const { return (*list_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++i_;
            return before;
        }
        bool operator==(const Iterator& other) const { return i_ == other.i_; }

    private:
        const PurchaseList* list_ = nullptr;
        std::size_t i_ = 0;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

    // The positions of the records whose product id (field 0) equals
    // productId without regard to letter case (A-Z), in reply order. Found by
    // a search in an index of the records sorted by product id, made at the
    // first question after a change.
    std::span<const std::uint32_t> recordsOf(std::string_view productId) const;

    // The bytes the list holds: the kept text and the places (with the index
    // once made), room held for growth included.
    std::size_t bytesHeld() const {
        return text_.capacity() + places_.capacity() * sizeof(Place) + byId_.capacity() * sizeof(std::uint32_t);
    }

private:
    struct Place {
        std::uint32_t begin, end;  // the record within text_
    };
    void add(std::size_t begin, std::size_t end);

    std::string text_;
    std::vector<Place> places_;
    mutable std::vector<std::uint32_t> byId_;  // positions sorted by product id; empty: to be made
};

// Field i of a purchase record ("*"-separated); empty when it has fewer.
std::string_view purchaseRecordField(std::string_view record, int index);

}  // namespace orvane
