/*
 * Writes and reads settings through the settings port; with no port set, both answer as if the key
 * could not be opened, and a write the port did not store is logged.
 */
#include "platform/settings.h"

#include "platform/diag_log.h"
#include "platform/platform.h"

namespace orvane {

int writeSetting(const std::string& text, const std::string& name) {
    Settings* settings = platform().settings;
    if (!settings) return kSettingNoKey;
    // A text too long to read back is never handed to the port: 255 characters returns -1 and is
    // logged.
    const int result = text.size() > kSettingMaxChars ? kSettingNotSet : settings->write(name, text);
    if (result != kSettingStored)
        logEvent(LogEvent::Failure, {{"where", "settings"}, {"what", "the value " + name + " was not stored"},
                                     {"code", result}});
    return result;
}

int readSetting(const std::string& name, std::string& out) {
    Settings* settings = platform().settings;
    return settings ? settings->read(name, out) : 0;
}

}  // namespace orvane
