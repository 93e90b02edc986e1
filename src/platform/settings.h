// The user's settings: values of the key
// HKEY_CURRENT_USER\Software\Orvane Software\OrvanePurchase\, texts and
// (for bytes that are no text) binary values.
#pragma once

#include <cstddef>
#include <string>

namespace orvane {

inline constexpr const char* kSettingsKey = "Software\\Orvane Software\\OrvanePurchase\\";

// Results of writeSetting.
enum SettingWrite : int { kSettingStored = 1, kSettingNotSet = -1, kSettingNoKey = 0 };

// A value holds at most 254 characters: a longer one could be stored but
// never read back.
inline constexpr std::size_t kSettingMaxChars = 254;
// A binary value holds at most 2048 bytes (a larger one reads as absent).
inline constexpr std::size_t kSettingMaxBytes = 2048;

// 1 stored, -1 key open but the value could not be set (or too long to be
// read back, in which case nothing is written), 0 no key.
int writeSetting(const std::string& text, const std::string& name);
// 0 when the key cannot be opened, else 1. out changes only when the value is
// a non-empty text of at most 254 characters; a caller that needs a default
// fills out first.
int readSetting(const std::string& name, std::string& out);

}  // namespace orvane
