// The message box laid out for any text, caption, style, custom captions and
// screen metrics, with a font that measures every character (a store's
// message is shown in it as it came): the box gets the buttons of its style
// and its default button, holds at most its item count, every control lies
// inside the box, the message never takes it beyond the work area (when the
// box without a message fits there), and the template and the copied text
// can be made of it.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "msgbox/box_copy_text.h"
#include "msgbox/box_template.h"
#include "msgbox/message_box_layout.h"

namespace {

using namespace orvane;

// Every byte 1 to 12 pixels wide (by its value), lines 13 high; the message
// wraps at blanks, a word wider than the limit keeps a line of its own.
int charWidth(char c) { return 1 + static_cast<unsigned char>(c) % 12; }

TextExtent measureLine(const std::string& text) {
    int width = 0;
    for (char c : text) width += c == '&' ? 0 : charWidth(c);
    return {width, 13};
}

TextExtent measureBlock(const std::string& text, int limit) {
    int widest = 0, lines = text.empty() ? 0 : 1, line = 0;
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            line = 0;
            continue;
        }
        line += charWidth(c);
        if (line > limit && c == ' ') {
            ++lines;
            line = 0;
        }
        widest = std::max(widest, line);
    }
    return {widest, lines * 13};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    BoxMetrics metrics;
    metrics.baseX = 1 + in.byte() % 32;
    metrics.baseY = 1 + in.byte() % 64;
    metrics.screenWidth = 160 + static_cast<int>(in.number(2) % 7680);
    metrics.iconWidth = 1 + in.byte() % 96;
    metrics.iconHeight = 1 + in.byte() % 96;
    metrics.workWidth = 160 + static_cast<int>(in.number(2) % 7680);
    metrics.workHeight = 120 + static_cast<int>(in.number(2) % 4320);
    metrics.frameWidth = in.byte() % 16;
    metrics.frameHeight = in.byte() % 64;

    BoxRequest request;
    request.style = static_cast<std::uint32_t>(in.number(4));
    AppMessageBoxParams given;
    given.options = in.byte() & 3;
    given.backgroundColour = in.flag() ? -1 : static_cast<std::int32_t>(in.number(3));
    given.useCustomCaptions = in.flag();
    for (int slot : {kSlotCancel, kSlotNo, kSlotOk, kSlotYes}) {
        const std::string caption = in.text(kCaptionBytes);  // may fill all 260 bytes, without a NUL
        std::memcpy(given.customCaptions[slot], caption.data(), caption.size());
    }
    const int windowsMajor = in.flag() ? 10 : 5;
    request.params = effectiveParams(in.flag() ? &given : nullptr, windowsMajor);
    request.caption = in.text();
    request.text = in.rest();

    const StringLoader table = [](int id, std::string& text) {
        if (id % 2) return false;
        text = "String " + std::to_string(id);
        return true;
    };
    TextMeasurer measure;
    measure.line = measureLine;
    measure.block = measureBlock;

    BoxTemplate box;
    layoutBox(request, metrics, measure, table, box);

    const ButtonSet& set = buttonSetFor(request.style);
    FUZZ_CHECK(box.items.size() <= kMaxBoxItems);
    int buttons = 0;
    bool defaultFound = false;
    for (const BoxItem& item : box.items) {
        if (item.classAtom == kButtonClass) {
            ++buttons;
            defaultFound = defaultFound || item.id == box.defaultButtonId;
        }
        FUZZ_CHECK(item.pixels.left >= 0 && item.pixels.top >= 0);
        FUZZ_CHECK(item.pixels.right <= box.widthPx && item.pixels.bottom <= box.heightPx);
    }
    FUZZ_CHECK(buttons == set.count);
    FUZZ_CHECK(defaultFound);
    FUZZ_CHECK(box.message.size() <= kMaxBoxTextChars && box.caption.size() <= kMaxBoxTextChars);

    BoxRequest empty = request;
    empty.text.clear();
    BoxTemplate frame;
    layoutBox(empty, metrics, measure, table, frame);
    const auto fits = [&metrics](const BoxTemplate& b) {
        return b.widthPx + metrics.frameWidth <= metrics.workWidth &&
               b.heightPx + metrics.frameHeight <= metrics.workHeight;
    };
    FUZZ_CHECK(!fits(frame) || fits(box));

    serializeBoxTemplate(box, widenLatin1);
    std::vector<std::string> captions;
    for (const BoxItem& item : box.items)
        if (item.classAtom == kButtonClass) captions.push_back(item.text);
    boxCopyText(box.caption, box.message, captions);
    return 0;
}
