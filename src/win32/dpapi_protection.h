// Secrets protected by the Windows data protection API (CryptProtectData) for
// the current user.
#pragma once

#include "platform/platform.h"

namespace orvane {

class DpapiProtection : public Protection {
public:
    bool protect(const std::string& plain, std::string& sealed) override;
    bool unprotect(const std::string& sealed, std::string& plain) override;
};

// The entropy that every protection of ours is sealed with: a blob opens
// only when it is given again, so another program of the same user that
// opens protected data without it cannot open ours.
extern const char kProtectionEntropy[];

}  // namespace orvane
