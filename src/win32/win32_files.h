// Files and the clock on Windows.
#pragma once

#include "platform/platform.h"

namespace orvane {

// File service on the Windows file system. Paths are narrow strings in the ANSI code page, because
// they go to the A functions unchanged.
class Win32Files : public Files {
public:
    bool exists(const std::string& path) override;
    std::int64_t size(const std::string& path) override;
    bool remove(const std::string& path) override;
    bool createFolder(const std::string& path) override;
    bool readText(const std::string& path, std::string& text) override;
    bool writeText(const std::string& path, const std::string& text) override;
    std::unique_ptr<OutFile> openForAppend(const std::string& path) override;
    bool rename(const std::string& from, const std::string& to) override;
    std::int64_t freeSpace(const std::string& folder) override;
};

// Clock service made of the system's 64-bit millisecond tick count, the user's local time and the
// user's decimal separator.
class Win32Clock : public Clock {
public:
    std::uint64_t ticksMs() override;
    LocalTime localTime() override;
    char decimalSeparator() override;
};

}  // namespace orvane
