#include "catalog/product_record.h"

#include <algorithm>

#include "base/text.h"

namespace orvane {

namespace {

struct Capacity {
    std::size_t record;  // 0: the text is kept whole (money texts are never cut)
    std::size_t entry;
};

const Capacity kCapacities[ProductFields::kFieldCount] = {
    {16, 20},   {100, 100}, {0, 0},     {10, 10},   {15000, 15000}, {200, 200}, {150, 150},
    {3, 3},     {2, 2},     {150, 100}, {150, 100}, {100, 11},      {0, 0},     {4, 4},
    {2, 2},     {2, 2},     {255, 255}, {2, 1},     {180, 180},
};

std::string_view keep(std::string_view text, std::size_t capacity) {
    return capacity == 0 || text.size() <= capacity ? text : text.substr(0, capacity);
}

// A field ends at the first separator: a reply's field can hold none, and a
// text given from elsewhere must not shift the fields after it.
std::string_view asField(std::string_view text) { return text.substr(0, text.find(ProductFields::kSeparator)); }

// Field i of a row whose fields are joined by the separator; empty when the
// row has fewer.
std::string_view nthField(std::string_view row, int i) {
    for (; i > 0; --i) {
        const std::size_t end = row.find(ProductFields::kSeparator);
        if (end == std::string_view::npos) return {};
        row.remove_prefix(end + 1);
    }
    return row.substr(0, row.find(ProductFields::kSeparator));
}

// Joins fields into a text of their own, leaving out the empty fields at its end.
class RowText {
public:
    // At most `size` characters will be added: one buffer serves the whole row.
    explicit RowText(std::size_t size) { text_.reserve(size); }
    void add(std::string_view field) {
        if (!field.empty()) {
            // Field n follows exactly n separators.
            text_.append(fields_ - separators_, ProductFields::kSeparator);
            separators_ = fields_;
            text_.append(field);
        }
        ++fields_;
    }
    SharedText done() {
        if (text_.empty()) return SharedText();
        // A copy holds exactly the text, without what the buffer reserved.
        return SharedText(std::string(text_));
    }

private:
    std::string text_;
    std::size_t fields_ = 0;
    std::size_t separators_ = 0;
};

}  // namespace

std::string_view ProductFields::rawField(int i) const {
    if (!text_ || i < 0) return {};
    return nthField(std::string_view(*text_).substr(begin_, end_ - begin_), i);
}

std::string_view ProductFields::field(int i) const {
    switch (kind()) {
    case Kind::Own:
        return rawField(i);
    case Kind::RecordRow:
        return i < kFieldCount ? keep(rawField(i), kCapacities[i].record) : std::string_view();
    case Kind::EntryRow:
        return i < kFieldCount ? keep(keep(rawField(i), kCapacities[i].record), kCapacities[i].entry)
                               : std::string_view();
    }
    return {};
}

void ProductFields::setField(int i, std::string_view text) {
    if (i < 0) return;
    if (i >= kFieldCount) return;
    const int count = kFieldCount;
    std::size_t size = static_cast<std::size_t>(count) + text.size();
    for (int f = 0; f < count; ++f) size += field(f).size();
    RowText row(size);
    for (int f = 0; f < count; ++f) row.add(f == i ? asField(text) : field(f));
    text_ = row.done();
    setPlace(0, text_ ? text_->size() : 0, Kind::Own);
}

ProductRecord ProductRecord::fromRow(const SharedText& reply, std::size_t begin, std::size_t end) {
    if (end < kPlaceLimit) {
        ProductRecord record;
        record.text_ = reply;
        record.setPlace(begin, end, Kind::RecordRow);
        return record;
    }
    // A row beyond what a place in the reply can say: the record takes its
    // fields into a text of its own.
    std::vector<std::string> fields;
    const std::string_view row = std::string_view(*reply).substr(begin, end - begin);
    for (int i = 0; i < kFieldCount; ++i) fields.emplace_back(nthField(row, i));
    return fromFields(fields);
}

ProductRecord ProductRecord::fromFields(const std::vector<std::string>& fields) {
    std::size_t size = fields.size();
    for (const std::string& f : fields) size += f.size();
    RowText text(size);
    for (int i = 0; i < kFieldCount && i < static_cast<int>(fields.size()); ++i)
        text.add(keep(asField(fields[static_cast<std::size_t>(i)]), kCapacities[i].record));
    ProductRecord record;
    record.text_ = text.done();
    record.setPlace(0, record.text_ ? record.text_->size() : 0, Kind::Own);
    return record;
}

ProductEntry ProductEntry::fromRecord(const ProductRecord& record) {
    ProductEntry entry;
    if (record.kind() == Kind::RecordRow) {
        // The usual case: the copy is the record's place in the reply, read
        // with the list's capacities.
        static_cast<ProductFields&>(entry) = record;
        entry.kind_ = static_cast<std::uint32_t>(Kind::EntryRow);
        return entry;
    }
    std::size_t size = kFieldCount;
    for (int i = 0; i < kFieldCount; ++i) size += record.field(i).size();
    RowText text(size);
    for (int i = 0; i < kFieldCount; ++i) text.add(keep(record.field(i), kCapacities[i].entry));
    entry.text_ = text.done();
    entry.setPlace(0, entry.text_ ? entry.text_->size() : 0, Kind::Own);
    return entry;
}

bool isBundleId(const std::string& text) { return text.size() >= 5 && toLower(text.substr(0, 5)) == "bndl-"; }

}  // namespace orvane
