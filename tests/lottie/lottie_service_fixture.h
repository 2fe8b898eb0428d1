#pragma once

// The Lottie service over a card in a data folder, its kernel clock fast;
// tasks made here are freed at the end of the test.

#include <memory>
#include <string>
#include <vector>

#include "lottie_test_support.h"
#include "storage_fixture.h"

namespace test {

class LottieServiceTest : public StorageTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `content` to "/ext/lottie/<name>"; that path.
    std::string card_file(const std::string& name, const std::string& content);
    // A fetched real animation on the card; skips the test without it.
    std::string card_real(const char* name);
    LottieServiceTask* task(FrameSink* sink = nullptr);
    // The task's source and its frame size told to `sink`.
    bool load(LottieServiceTask* task, const std::string& path, FrameSink* sink = nullptr);

    std::unique_ptr<LottieServiceRunner> runner;
    std::vector<LottieServiceTask*> tasks;
};

}  // namespace test
