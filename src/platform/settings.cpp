#include "platform/settings.h"

#include "platform/platform.h"

namespace orvane {

int writeSetting(const std::string& text, const std::string& name) {
    Settings* settings = platform().settings;
    if (!settings) return kSettingNoKey;
    if (text.size() > kSettingMaxChars) return kSettingNotSet;
    return settings->write(name, text);
}

int readSetting(const std::string& name, std::string& out) {
    Settings* settings = platform().settings;
    return settings ? settings->read(name, out) : 0;
}

}  // namespace orvane
