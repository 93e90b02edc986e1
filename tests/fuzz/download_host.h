// A download host for the targets of the download readers: answers Yes to
// the replace question, brings no login, chooses a given file entry, and
// checks what the flow shows.
#pragma once

#include <string>

#include "download/flow.h"
#include "fuzz_support.h"

namespace orvane::fuzz {

class CheckingHost : public DownloadHost {
public:
    int fileEntry = 1;
    int errors = 0;
    int started = 0;

    void showError(const char* text) override {
        FUZZ_CHECK(text != nullptr && *text != '\0');
        ++errors;
    }
    bool askReplaceExisting() override { return true; }
    void askForLogin() override {}
    int chosenFileEntry() override { return fileEntry; }
    void showFetching(const std::string&) override {}
    void showStarting() override { ++started; }
    void lockProductChoice(bool) override {}
    void startPolling() override {}
    void stopPolling() override {}
    void showProgress(int percent, const std::string&) override { FUZZ_CHECK(percent >= 0 && percent <= 100); }
    void showCanceled() override {}
    void showFailed() override {}
    void showCompleted() override {}
    void showFinished() override {}
    void refreshFileStatus() override {}
    void openFile(const std::string&) override {}
};

}  // namespace orvane::fuzz
