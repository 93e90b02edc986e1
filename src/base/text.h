// Text helpers shared by every store request and reply.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

// Appends the fields of text cut at every delimiter byte: n delimiters give
// n + 1 fields, empty ones kept. The list is not cleared first.
void splitFields(const std::string& text, char delimiter, std::vector<std::string>& fields);
std::vector<std::string> splitFields(const std::string& text, char delimiter);

// Encodes a value for a form body: letters, digits and -_.!~*'() unchanged,
// space as '+', every other byte as %xx in lower-case hexadecimal.
std::string formEncode(const std::string& text);

// A value that the store takes as typed (an e-mail, a password, a code, an
// id): every byte goes out as it is, except "%", "&", "+", "=" and control
// bytes, which are percent-encoded so that a form parser gives the value back
// unchanged. A value without those bytes comes out byte-identical.
std::string rawValue(const std::string& text);
// The bytes rawValue percent-encodes.
bool rawValueEncodes(unsigned char c);

// A button's caption shows a text as it is: every "&" doubled, so that none
// is taken for the mark of an underlined access key.
std::string literalCaption(const std::string& text);

std::string int64ToText(std::int64_t value);
std::string uint64ToText(std::uint64_t value);

// Copies at most capacity characters of text (a fixed-capacity record field).
std::string cutTo(const std::string& text, std::size_t capacity);

// The standard leading-number conversions (strtoll / strtoull with base 0 or 10,
// atoi); no number gives 0.
std::int64_t parseInt64Auto(const std::string& text);   // base 0: 0x hex, leading 0 octal
std::uint64_t parseUint64Auto(const std::string& text);
std::int64_t parseInt64Decimal(const std::string& text);
std::uint64_t parseUint64Decimal(const std::string& text);

bool startsWith(const std::string& text, const std::string& prefix);

// Overwrites every byte the text holds (its whole capacity) with zeros in a
// way the compiler keeps, then empties it: for card data and request bodies
// that must not outlive their use in memory.
void wipe(std::string& text);
std::string toLower(std::string text);

// The text as it is to be kept for long, without room it does not use: a
// text read into a buffer that grew as it came (up to twice its size) is
// copied into one of its own size; one with little room to spare is moved.
std::string trimmedToSize(std::string text);

// Every line break as CR LF, the only break a multi-line edit shows: a bare
// LF and a bare CR each become CR LF, a CR LF stays one break.
std::string crlfLineBreaks(const std::string& text);

}  // namespace orvane
