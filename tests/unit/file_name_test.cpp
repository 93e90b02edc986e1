/*
 * Checks isSafeFileName against a table of names. Plain names pass, including ones with two dots
 * inside them. These fail: dot names, path steps, drive prefixes, trailing dots or blanks, stream
 * colons, control and wildcard characters, reserved device names, the empty name, and names over
 * 255 characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/file_name.h"

namespace orvane::test {
namespace {

TEST(FileName, PlainNamesOfTheProductFolderOnly) {
    struct Case {
        std::string name;
        bool safe;
    } cases[] = {
        {"Setup.exe", true},
        // Two dots inside a name are part of it, not a step out of the folder.
        {"Setup..v2.exe", true},
        {"..Setup.exe", true},
        {"a..b.zip", true},
        {"..", false},
        {".", false},
        {"..\\evil.exe", false},
        {"../evil.exe", false},
        {"sub\\..\\evil.exe", false},
        {"C:evil.exe", false},
        {"Setup.exe.", false},
        {"Setup.exe ", false},
        {"Setup.exe:stream", false},
        {"evil\x01.zip", false},
        {"a*b.zip", false},
        {"CON", false},
        {"nul.txt", false},
        {"COM1.zip", false},
        {"", false},
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
    };
    // The name is streamed after each check, so a failing row names itself.
    for (const Case& c : cases) EXPECT_EQ(isSafeFileName(c.name), c.safe) << c.name;
}

}  // namespace
}  // namespace orvane::test
