/*
 * Provides the file and clock services on Windows through the ANSI Win32 calls. openForAppend
 * opens or creates a file, moves to its end and wraps the handle in Win32OutFile, which counts the
 * file's length as it appends. That object's readAt seeks back into the file and then returns to
 * the end, so later writes still append. The path operations report failure as false or -1 and
 * treat a directory as no file. The clock gives the tick count, the local time and the user's
 * decimal separator.
 */
#include "win32/win32_files.h"

#include <windows.h>

#include <cstdint>

namespace orvane {

namespace {

// Owns the handle. close and the destructor both close it, and a second close does nothing because
// the handle is reset to INVALID_HANDLE_VALUE.
class Win32OutFile : public OutFile {
public:
    // length is the file's size at the moment it was opened, and each write adds to it.
    Win32OutFile(HANDLE file, std::uint64_t length) : file_(file), length_(length) {}
    ~Win32OutFile() override { close(); }
    std::uint64_t length() override { return length_; }
    bool write(const char* data, std::size_t size) override {
        while (size > 0) {
            // At most 0x40000000 bytes (1 GiB) go into one WriteFile call, which takes a DWORD
            // count. For example, 3 GiB takes three calls.
            DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
            DWORD written = 0;
            // A write of zero bytes counts as a failure, so the loop cannot spin. Bytes written
            // before a failure are still counted in length_.
            if (!WriteFile(file_, data, chunk, &written, nullptr) || written == 0) return false;
            length_ += written;
            data += written;
            size -= written;
        }
        return true;
    }
    // Reads exactly size bytes starting at offset. Reaching the end of the file first, where
    // ReadFile gives 0 bytes, fails the call.
    bool readAt(std::uint64_t offset, char* data, std::size_t size) override {
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(offset);
        bool ok = SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) != 0;
        while (ok && size > 0) {
            DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
            DWORD got = 0;
            ok = ReadFile(file_, data, chunk, &got, nullptr) && got > 0;
            data += got;
            size -= got;
        }
        // Writing goes on at the end.
        LARGE_INTEGER zero{};
        // The pointer goes back to the end even when the read failed. True only when the read
        // succeeded and the seek succeeded.
        return SetFilePointerEx(file_, zero, nullptr, FILE_END) && ok;
    }
    void close() override {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE file_;
    std::uint64_t length_;
};

}  // namespace

// False both for a missing path and for a directory.
bool Win32Files::exists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// -1 for a missing path or a directory. The two halves combine into one 64-bit size; for example,
// high 1 and low 0 give 4294967296.
std::int64_t Win32Files::size(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A path for which exists is false, whether missing or a directory, returns true without deleting
// anything.
bool Win32Files::remove(const std::string& path) {
    if (!exists(path)) return true;
    return DeleteFileA(path.c_str()) != 0;
}

// Any name that already exists counts as success.
bool Win32Files::createFolder(const std::string& path) {
    if (CreateDirectoryA(path.c_str(), nullptr)) return true;
    return GetLastError() == ERROR_ALREADY_EXISTS;
}

// Other processes may read and write the file while it is open. Reading stops at the first call
// that fails or returns nothing, and true only means that the file opened.
bool Win32Files::readText(const std::string& path, std::string& text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    text.clear();
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(file);
    return true;
}

// CREATE_ALWAYS empties an existing file or creates a new one. Success needs the whole text
// written in a single call.
bool Win32Files::writeText(const std::string& path, const std::string& text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size();
    CloseHandle(file);
    return ok;
}

// OPEN_ALWAYS creates the file when it is missing, so a new file starts with length 0.
std::unique_ptr<OutFile> Win32Files::openForAppend(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    LARGE_INTEGER end{};
    LARGE_INTEGER zero{};
    // The pointer is moved to the end so that the first write appends. The resulting offset
    // becomes the starting length.
    SetFilePointerEx(file, zero, &end, FILE_END);
    return std::make_unique<Win32OutFile>(file, static_cast<std::uint64_t>(end.QuadPart));
}

bool Win32Files::rename(const std::string& from, const std::string& to) {
    // Written through before it returns: a name given is a name kept, also
    // when the machine stops right after.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

std::int64_t Win32Files::freeSpace(const std::string& folder) {
    ULARGE_INTEGER available{};
    // Counts only the space available to the current user. -1 on failure.
    if (!GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr)) return -1;
    // Capped at INT64_MAX so the unsigned count fits the signed result.
    return available.QuadPart > static_cast<ULONGLONG>(INT64_MAX) ? INT64_MAX
                                                                   : static_cast<std::int64_t>(available.QuadPart);
}

std::uint64_t Win32Clock::ticksMs() { return GetTickCount64(); }

// The fields are copied from SYSTEMTIME as they are: month runs 1 to 12 and weekday runs 0
// (Sunday) to 6.
LocalTime Win32Clock::localTime() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    LocalTime lt;
    lt.year = t.wYear;
    lt.month = t.wMonth;
    lt.day = t.wDay;
    lt.weekday = t.wDayOfWeek;
    lt.hour = t.wHour;
    lt.minute = t.wMinute;
    lt.second = t.wSecond;
    return lt;
}

char Win32Clock::decimalSeparator() {
    char buffer[8] = {};
    // Only the first character of the user's separator is kept. '.' is used when the lookup fails
    // or gives an empty text.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, sizeof buffer) > 0 && buffer[0]) return buffer[0];
    return '.';
}

}  // namespace orvane
