#include "win32/dpapi_protection.h"

#include <windows.h>
#include <wincrypt.h>

namespace orvane {

const char kProtectionEntropy[] = "Orvane Tamo-Agent/remembered login/1";

namespace {

// Shown in plain text inside the blob by tools that list protected data.
const wchar_t kDescription[] = L"Orvane Tamo-Agent remembered login";

DATA_BLOB blobOf(const std::string& bytes) {
    return {static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

DATA_BLOB entropy() {
    return {static_cast<DWORD>(sizeof kProtectionEntropy - 1),
            reinterpret_cast<BYTE*>(const_cast<char*>(kProtectionEntropy))};
}

}  // namespace

// For the current user only (no CRYPTPROTECT_LOCAL_MACHINE), and never with a
// prompt: the program asks nothing of the customer here.
bool DpapiProtection::protect(const std::string& plain, std::string& sealed) {
    DATA_BLOB in = blobOf(plain), extra = entropy(), out = {};
    if (!CryptProtectData(&in, kDescription, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    sealed.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    return true;
}

bool DpapiProtection::unprotect(const std::string& sealed, std::string& plain) {
    DATA_BLOB in = blobOf(sealed), extra = entropy(), out = {};
    if (!CryptUnprotectData(&in, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    plain.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    // The opened secret leaves no copy behind in freed memory.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return true;
}

}  // namespace orvane
