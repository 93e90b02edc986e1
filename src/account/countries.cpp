/*
 * Holds the entries of the country box and finds the entry that a stored country name selects.
 * countryEntries builds the list once, on its first call, and returns the same vector after that.
 * findCountry can search any such list; it compares letters through foldCase, so the upper and
 * lower case of the same letter match.
 */
#include "account/countries.h"

namespace orvane {

namespace {

// Letter case folded for ASCII and the accented letters of Windows-1252.
char foldCase(char ch) {
    // Working on the unsigned byte keeps bytes above 127 comparable with the ranges below, since a
    // plain char may be negative there.
    const unsigned char c = static_cast<unsigned char>(ch);
    // 'A' (65) becomes 'a' (97). The bytes 0xC0 to 0xDE move up by 32 in the same way, so 0xC0
    // becomes 0xE0, except 0xD7, which comes back unchanged. Lower-case letters and all other
    // bytes pass through as they are.
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char>(c + 32);
    return ch;
}

// Compares only the first length bytes; the caller must make sure both strings are at least that
// long.
bool sameLetters(const std::string& entry, const std::string& name, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (foldCase(entry[i]) != foldCase(name[i])) return false;
    return true;
}

}  // namespace

// The first eight entries are the prompt, six favourites and the separator. Canada, Germany,
// France, Italy, the United Kingdom and the United States therefore each appear twice.
const std::vector<std::string>& countryEntries() {
    static const std::vector<std::string> entries = {
        "Select your Country...", "Canada", "Germany", "France", "Italy", "United Kingdom", "United States",
        "--------------------",
        "Afghanistan", "Aland Islands", "Albania", "Algeria", "American Samoa", "Andorra", "Angola", "Anguilla",
        "Antarctica", "Antigua and Barbuda", "Argentina", "Armenia", "Aruba", "Australia", "Austria", "Azerbaijan",
        "Bahamas", "Bahrain", "Bangladesh", "Barbados", "Belarus", "Belgium", "Belize", "Benin", "Bermuda",
        "Bhutan", "Bolivia", "Bonaire, Sint Eustatius and Saba", "Bosnia and Herzegovina", "Botswana",
        "Bouvet Island", "Brazil", "British Indian Ocean Territory", "Brunei Darussalam", "Bulgaria",
        "Burkina Faso", "Burundi", "Cabo Verde", "Cambodia", "Cameroon", "Canada", "Cayman Islands",
        "Central African Republic", "Chad", "Chile", "China", "Christmas Island", "Cocos (Keeling) Islands",
        "Colombia", "Comoros", "Congo", "Cook Islands", "Costa Rica", "C\xF4te d'Ivoire", "Croatia",
        "Cura\xE7" "ao", "Cyprus", "Czechia", "Denmark", "Djibouti", "Dominica", "Dominican Republic", "Ecuador",
        "Egypt", "El Salvador", "Equatorial Guinea", "Eritrea", "Estonia", "Eswatini", "Ethiopia",
        "Falkland Islands", "Faroe Islands", "Fiji", "Finland", "France", "French Guiana", "French Polynesia",
        "French Southern Territories", "Gabon", "Gambia", "Georgia", "Germany", "Ghana", "Gibraltar", "Greece",
        "Greenland", "Grenada", "Guadeloupe", "Guam", "Guatemala", "Guernsey", "Guinea", "Guinea-Bissau", "Guyana",
        "Haiti", "Honduras", "Hong Kong", "Hungary", "Iceland", "India", "Indonesia", "Iraq", "Ireland",
        "Isle of Man", "Israel", "Italy", "Jamaica", "Japan", "Jersey", "Jordan", "Kazakhstan", "Kenya", "Kiribati",
        "Kuwait", "Kyrgyzstan", "Laos", "Latvia", "Lebanon", "Lesotho", "Liberia", "Libya", "Liechtenstein",
        "Lithuania", "Luxembourg", "Macao", "Madagascar", "Malawi", "Malaysia", "Maldives", "Mali", "Malta",
        "Marshall Islands", "Martinique", "Mauritania", "Mauritius", "Mayotte", "Mexico", "Micronesia", "Moldova",
        "Monaco", "Mongolia", "Montenegro", "Montserrat", "Morocco", "Mozambique", "Myanmar", "Namibia", "Nauru",
        "Nepal", "Netherlands", "New Caledonia", "New Zealand", "Nicaragua", "Niger", "Nigeria", "Niue",
        "Norfolk Island", "North Macedonia", "Northern Mariana Islands", "Norway", "Oman", "Pakistan", "Palau",
        "Palestine", "Panama", "Papua New Guinea", "Paraguay", "Peru", "Philippines", "Pitcairn", "Poland",
        "Portugal", "Puerto Rico", "Qatar", "Reunion", "Romania", "Russian Federation", "Rwanda",
        "Saint Barth\xE9lemy", "Saint Helena, Ascension and Tristan da Cunha", "Saint Kitts and Nevis",
        "Saint Lucia", "Saint Martin", "Saint Pierre and Miquelon", "Saint Vincent and the Grenadines", "Samoa",
        "San Marino", "Sao Tome and Principe", "Saudi Arabia", "Senegal", "Serbia", "Seychelles", "Sierra Leone",
        "Singapore", "Sint Maarten", "Slovakia", "Slovenia", "Solomon Islands", "Somalia", "South Africa",
        "South Georgia and the South Sandwich Islands", "South Korea", "South Sudan", "Spain", "Sri Lanka",
        "Suriname", "Svalbard and Jan Mayen", "Sweden", "Switzerland", "Taiwan", "Tajikistan", "Tanzania",
        "Thailand", "Timor-Leste", "Togo", "Tokelau", "Tonga", "Trinidad and Tobago", "Tunisia", "Turkey",
        "Turkmenistan", "Turks and Caicos Islands", "Tuvalu", "Uganda", "Ukraine", "United Arab Emirates",
        "United Kingdom", "United States Minor Outlying Islands", "United States", "Uruguay", "Uzbekistan",
        "Vanuatu", "Venezuela", "Viet Nam", "Virgin Islands (British)", "Virgin Islands (U.S.)",
        "Wallis and Futuna", "Yemen", "Zambia", "Zimbabwe"
    };
    return entries;
}

int findCountry(const std::vector<std::string>& entries, const std::string& name) {
    const int count = static_cast<int>(entries.size());
    // An empty name selects nothing. An empty list also returns here, before the modulo below
    // would divide by zero.
    if (name.empty() || count == 0) return -1;
    // From entry 2 to the end, then entries 0 and 1.
    auto nth = [count](int step) { return (2 + step) % count; };
    // First pass: same length and same letters. "united states" matches entry 6, the favourite,
    // before the alphabetical entry. "Canada" skips entry 1 and matches its alphabetical entry.
    for (int step = 0; step < count; ++step) {
        const std::string& entry = entries[nth(step)];
        if (entry.size() == name.size() && sameLetters(entry, name, name.size())) return nth(step);
    }
    // Second pass: the name is a prefix of the entry. "United" finds nothing in the first pass,
    // then matches entry 5, United Kingdom, because entries 2 to 4 do not begin with it.
    for (int step = 0; step < count; ++step) {
        const std::string& entry = entries[nth(step)];
        if (entry.size() >= name.size() && sameLetters(entry, name, name.size())) return nth(step);
    }
    return -1;
}

}  // namespace orvane
