/*
 * Installs the firmware runtime as a gtest global environment that logs to stderr, and supplies
 * two test helpers. LogCapture appends every log chunk to its string under a mutex for as long as
 * its handler is registered. HeapLeakCheck compares the firmware's free heap at the start and at
 * the end of each test.
 */
#include "test_runtime.h"

#include <unistd.h>

#include "runtime_start.h"
#include "tovi/core/memmgr.h"
#include "tovi/core/thread.h"

namespace test {
namespace {

void write_stderr(const uint8_t* data, size_t size, void*) {
    (void)!write(STDERR_FILENO, data, size);
}

class RuntimeEnvironment : public testing::Environment {
public:
    void SetUp() override { start_firmware_runtime("TestMain", {write_stderr, nullptr}); }
};

}  // namespace

LogCapture::LogCapture() {
    tovi_log_add_handler({on_output, this});
}

LogCapture::~LogCapture() {
    // Removal passes the same function and context pair that the constructor registered.
    tovi_log_remove_handler({on_output, this});
}

std::string LogCapture::text() const {
    std::lock_guard guard(lock_);
    return text_;
}

void LogCapture::clear() {
    std::lock_guard guard(lock_);
    text_.clear();
}

void LogCapture::on_output(const uint8_t* data, size_t size, void* context) {
    auto* self = static_cast<LogCapture*>(context);
    std::lock_guard guard(self->lock_);
    // Chunks may come from any firmware thread, so the append is guarded by the same lock text()
    // and clear() take.
    self->text_.append(reinterpret_cast<const char*>(data), size);
}

void HeapLeakCheck::OnTestStart(const testing::TestInfo&) {
    free_at_start_ = memmgr_get_free_heap();
}

void HeapLeakCheck::OnTestEnd(const testing::TestInfo&) {
    // Any difference fails the test, whether there are more free bytes or fewer.
    EXPECT_EQ(memmgr_get_free_heap(), free_at_start_) << "the firmware heap leaked or lost blocks";
}

}  // namespace test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Tests run many threads; the threadsafe style re-runs the binary for
    // each death test instead of forking a threaded process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // gtest takes ownership of both the environment and the listener and deletes them itself.
    testing::AddGlobalTestEnvironment(new test::RuntimeEnvironment);
    testing::UnitTest::GetInstance()->listeners().Append(new test::HeapLeakCheck);
    return RUN_ALL_TESTS();
}
