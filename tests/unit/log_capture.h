// A fixture with the ports of AgentTest (and a download mirror) and the
// program's diagnostic log on files of its own, for the tests of what the
// program logs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_range_source.h"
#include "fakes.h"
#include "platform/diag_log.h"

namespace orvane::test {

inline constexpr const char* kLogFolder = "C:\\Users\\dana\\AppData\\Local\\OrvanePurchase\\Logs";

class LoggedTest : public MirrorTest {
protected:
    FakeFiles logFiles;
    std::unique_ptr<DiagLog> log;

    void SetUp() override {
        MirrorTest::SetUp();
        DiagLog::Options options;
        options.folder = kLogFolder;
        options.utcMs = [] { return std::int64_t{0}; };
        log = std::make_unique<DiagLog>(logFiles, options);
        platform().log = log.get();
    }
    void TearDown() override {
        MirrorTest::TearDown();
        log.reset();
    }
    // The lines so far, each without its time and thread.
    std::vector<std::string> lines() {
        EXPECT_TRUE(log->flush());
        std::vector<std::string> out;
        const std::string& text = logFiles.files[logFilePath(kLogFolder, 0)];
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find("\r\n", start);
            const std::string line = text.substr(start, end - start);
            out.push_back(line.substr(line.find("] ") + 2));
            start = end + 2;
        }
        return out;
    }
};

}  // namespace orvane::test
