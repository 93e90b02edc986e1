// The program's version information and manifest as Windows reads them from
// OrvanePurchase.exe (beside this test): the numbers and texts of the
// version resource agree with the project's one version, and the manifest
// declares the screen-resolution awareness.
#include <windows.h>

#include <cstdio>
#include <string>

#include "orvane_version.h"
#include "wtest.h"

namespace {

// Reads the version resource and the manifest of OrvanePurchase.exe, found in the same folder as
// the running test, and compares them with the macros of orvane_version.h. programPath builds that
// path once per use. versionBlock loads the whole version block, which the fixed-number test and
// stringValue then query. A missing program leaves the block empty, so each query fails instead of
// reading past it. The manifest test does not load the program as code: it maps it as a data file
// and looks up the manifest resource directly.
std::string programPath() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string exe(path);
    return exe.substr(0, exe.find_last_of('\\') + 1) + "OrvanePurchase.exe";
}

std::string versionBlock() {
    const std::string exe = programPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &ignored);
    std::string block(size, '\0');
    // A size of zero means the file is missing or has no version resource; the empty block
    // returned makes each later check fail.
    if (!size || !GetFileVersionInfoA(exe.c_str(), 0, size, block.data())) {
        std::printf("    no version information in %s (%lu)\n", exe.c_str(), GetLastError());
        return {};
    }
    return block;
}

// The key path fixes the US English, Unicode string table, so texts stored under another language
// read as "<missing>".
std::string stringValue(std::string& block, const char* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (block.empty() || !VerQueryValueA(block.data(), path.c_str(), &value, &length) || !value) return "<missing>";
    return std::string(static_cast<const char*>(value));
}

}  // namespace

WTEST(fixed_version_is_the_projects_version) {
    std::string block = versionBlock();
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    CHECK(!block.empty() && VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // If the root query fails, fixed stays null; returning here avoids dereferencing it.
    if (!fixed) return;
    CHECK_EQ(fixed->dwSignature, 0xFEEF04BDul);
    const DWORD ms = MAKELONG(ORVANE_VERSION_MINOR, ORVANE_VERSION_MAJOR);
    const DWORD ls = MAKELONG(ORVANE_VERSION_TWEAK, ORVANE_VERSION_PATCH);
    CHECK_EQ(fixed->dwFileVersionMS, ms);
    CHECK_EQ(fixed->dwFileVersionLS, ls);
    CHECK_EQ(fixed->dwProductVersionMS, ms);
    CHECK_EQ(fixed->dwProductVersionLS, ls);
    CHECK_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    char text[64];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                  HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    CHECK_EQ(std::string(text), std::string(ORVANE_VERSION_TEXT));
    std::printf("    version %s\n", text);
}

WTEST(texts_name_the_company_product_and_file) {
    std::string block = versionBlock();
    const struct {
        const char* name;
        std::string expected;
    } values[] = {
        {"CompanyName", "Tollan Studios"},
        {"ProductName", "Orvane Tamo-Agent"},
        {"FileDescription", "Orvane Tamo-Agent for Tollan Studios"},
        {"OriginalFilename", "OrvanePurchase.exe"},
        {"InternalName", "OrvanePurchase"},
        {"FileVersion", ORVANE_VERSION_TEXT},
        {"ProductVersion", ORVANE_VERSION_TEXT},
    };
    for (const auto& v : values) {
        const std::string got = stringValue(block, v.name);
        // Reports each wrong text and keeps going, so one run lists every mismatch.
        if (got != v.expected) wtest::fail(__FILE__, __LINE__, std::string(v.name) + " is \"" + got + "\"");
    }
}

WTEST(manifest_declares_per_monitor_v2_with_the_system_aware_fallback) {
    // LOAD_LIBRARY_AS_DATAFILE maps the resources without running any of the program's code.
    HMODULE program = LoadLibraryExA(programPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    CHECK(program != nullptr);
    if (!program) return;
    HRSRC found = FindResourceA(program, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
    CHECK(found != nullptr);
    if (found) {
        const char* bytes = static_cast<const char*>(LockResource(LoadResource(program, found)));
        // The resource has no terminating zero, so its length comes from SizeofResource.
        const std::string manifest(bytes, SizeofResource(program, found));
        // Plain substring search: each marker must appear exactly as spelled, closing tag
        // included.
        for (const std::string& part :
             {std::string(">PerMonitorV2</dpiAwareness>"), std::string(">true</dpiAware>"),
              std::string("Microsoft.Windows.Common-Controls"),
              std::string("assemblyIdentity version=\"") + ORVANE_VERSION_TEXT + "\""})
            if (manifest.find(part) == std::string::npos) wtest::fail(__FILE__, __LINE__, "manifest lacks " + part);
    }
    // The manifest bytes point into this mapping, so they are copied into the string before the
    // library is freed.
    FreeLibrary(program);
}

WTEST_MAIN("version_resource")
