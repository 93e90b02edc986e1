#include "win32/registry_settings.h"

#include <windows.h>

#include <cstring>

#include "platform/settings.h"

namespace orvane {

namespace {

HKEY openKey() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Opens the key, or creates it when missing, and sets one value: 1 stored,
// -1 not set, 0 no key.
int setValue(const std::string& name, DWORD type, const std::string& data) {
    HKEY key = openKey();
    if (!key) {
        DWORD disposition = 0;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition) != ERROR_SUCCESS)
            return 0;
    }
    LONG rc = RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? 1 : -1;
}

}  // namespace

int RegistrySettings::write(const std::string& name, const std::string& text) {
    // Stored without a terminating NUL: the value's length is the text's length.
    return setValue(name, REG_SZ, text);
}

int RegistrySettings::read(const std::string& name, std::string& value) {
    HKEY key = openKey();
    if (!key) return 0;
    char buffer[255] = {};
    DWORD size = sizeof buffer;
    LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    // The buffer was zero-filled, so a text of at most 254 characters ends in
    // it whether or not the registry stored a terminator; a longer value fails
    // the read or fills the buffer and reads as absent, like an empty one.
    if (rc == ERROR_SUCCESS) {
        const void* end = std::memchr(buffer, '\0', sizeof buffer);
        std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - buffer) : 0;
        if (length > 0) value.assign(buffer, length);
    }
    return 1;
}

bool RegistrySettings::remove(const std::string& name) {
    HKEY key = openKey();
    if (!key) return false;
    RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);
    return true;
}

int RegistrySettings::writeBytes(const std::string& name, const std::string& bytes) {
    return setValue(name, REG_BINARY, bytes);
}

int RegistrySettings::readBytes(const std::string& name, std::string& bytes) {
    HKEY key = openKey();
    if (!key) return 0;
    std::string buffer(kSettingMaxBytes, '\0');
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(buffer.size());
    LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
    RegCloseKey(key);
    // A longer value fails the read (ERROR_MORE_DATA) and reads as absent, as
    // do an empty one and a value of another type.
    if (rc == ERROR_SUCCESS && type == REG_BINARY && size > 0) bytes.assign(buffer.data(), size);
    return 1;
}

}  // namespace orvane
