// A catalogue row and its list copy. Every field is cut to its capacity when
// it is filled, so an over-long field from the store never spills into the
// next one; the texts grow only as long as they really are.
//
// A store may list tens of thousands of products, so the catalogue keeps the
// store's reply once and each record is the place of its row in it, its
// fields cut to their capacities as they are read; a list copy shares that
// row with its record. A record is two words (the reply, and the place with
// how to read it), a list copy three. A record or copy whose field is changed gets a text
// of its own: its fields, cut, joined by the reply's field separator (which
// no field can hold).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/shared_text.h"

namespace orvane {

// Each field: its getter, its setter and its position in a reply row.
#define ORVANE_PRODUCT_FIELDS(X)                                                                            \
    X(productId, setProductId, 0)                                                                          \
    X(name, setName, 1) X(price, setPrice, 2) X(spare3, setSpare3, 3) X(description, setDescription, 4)    \
    X(summary, setSummary, 5) X(categories, setCategories, 6) X(hidden, setHidden, 7)                       \
    X(spare8, setSpare8, 8) X(spare9, setSpare9, 9) X(spare10, setSpare10, 10) X(spare11, setSpare11, 11)  \
    X(salePrice, setSalePrice, 12) X(spare13, setSpare13, 13) X(cartCode, setCartCode, 14)                  \
    X(spare15, setSpare15, 15) X(supportUrl, setSupportUrl, 16) X(spare17, setSpare17, 17)                 \
    X(bundleOffer, setBundleOffer, 18)

// The fields of a row, read as texts. A setter stores its text as given
// (callers cut it where a capacity applies), up to a first field separator.
class ProductFields {
public:
    static constexpr int kFieldCount = 19;
    static constexpr char kSeparator = '\x01';

#define ORVANE_PRODUCT_FIELD_ACCESS(getter, setter, index) \
    const std::string getter() const { return std::string(field(index)); }  \
    void setter(const std::string& text) { setField(index, text); }
    ORVANE_PRODUCT_FIELDS(ORVANE_PRODUCT_FIELD_ACCESS)
#undef ORVANE_PRODUCT_FIELD_ACCESS

    // Field i; empty when the row has fewer fields.
    std::string_view field(int i) const;
    void setField(int i, std::string_view text);

protected:
    friend class ProductEntry;  // a list copy is made from its record's place

    // How the fields of text_ are read.
    enum class Kind : unsigned char {
        Own,        // the fields as they are
        RecordRow,  // a reply row: cut to the catalogue capacities, nineteen fields
        EntryRow,   // a reply row: cut to the catalogue and the list capacities, nineteen fields
    };
    std::string_view rawField(int i) const;
    Kind kind() const { return static_cast<Kind>(kind_); }
    void setPlace(std::size_t begin, std::size_t end, Kind kind) {
        begin_ = static_cast<std::uint32_t>(begin);
        end_ = static_cast<std::uint32_t>(end);
        kind_ = static_cast<std::uint32_t>(kind);
    }
    // A place ends within the first GiB of its text: the end and the kind
    // share 32 bits, so that a record is two words.
    static constexpr std::size_t kPlaceLimit = std::size_t{1} << 30;

    SharedText text_;
    std::uint32_t begin_ = 0;      // the row within text_: [begin_, end_)
    std::uint32_t end_ : 30 = 0;
    std::uint32_t kind_ : 2 = 0;   // a Kind
};

// One catalogue row as the store sent it (fields cut to the catalogue capacities).
class ProductRecord : public ProductFields {
public:
    // Field i of a reply row goes to position i; missing fields stay empty and
    // fields after the nineteenth are ignored.
    static ProductRecord fromFields(const std::vector<std::string>& fields);
    // Row [begin, end) of a reply kept whole, its fields joined by the field
    // separator; the record shares the reply.
    static ProductRecord fromRow(const SharedText& reply, std::size_t begin, std::size_t end);
};

// The list copy of a record: some capacities differ, and it carries the coupon
// code last applied to the product.
class ProductEntry : public ProductFields {
public:
    static ProductEntry fromRecord(const ProductRecord& record);
    // At most 16 characters, kept as the store sent them (any byte but the
    // reply's separators of code and price).
    const std::string couponCode() const { return couponCode_ ? *couponCode_ : std::string(); }
    void setCouponCode(const std::string& code) { couponCode_ = code.empty() ? SharedText() : SharedText(code); }

private:
    SharedText couponCode_;  // none until a coupon is applied
};

// A bundle's product id: at least 5 characters whose first five, lower-cased,
// are "bndl-".
bool isBundleId(const std::string& text);

}  // namespace orvane
