// The country box of the account dialog: a prompt, six favourites, a
// separator and the countries in alphabetical order, in the Windows ANSI code
// page (the store reads the country's bytes as they are sent).
#pragma once

#include <string>
#include <vector>

namespace orvane {

inline constexpr int kCountryPrompt = 0;     // "Select your Country..."
inline constexpr int kCountrySeparator = 7;  // the line between favourites and the rest

// The 248 entries in the order the box shows them.
const std::vector<std::string>& countryEntries();

// The entry the account view's country name selects, or -1 for none. An
// empty name selects nothing. Otherwise an entry equal to the name (letter
// case ignored) wins over one that merely begins with it; either search
// starts after entry 1 and wraps around, so "Canada" is found in the
// alphabetical block and the other favourites among the favourites.
int findCountry(const std::vector<std::string>& entries, const std::string& name);

}  // namespace orvane
