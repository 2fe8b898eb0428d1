/*
 * Prepares each Lottie service test and cleans up after it. Before each test the kernel clock is
 * sped up and a service runner is made. Afterwards every task made through task() is freed, then
 * the runner is dropped and the clock restored. Files go into the storage fixture's ext area and
 * are addressed by their card path.
 */
#include "lottie_service_fixture.h"

#include <fstream>
#include <sstream>

#include "host_kernel.h"

namespace test {

namespace {

// Frame periods of about 8 ms of real time.
constexpr double kClockScale = 4.0;

}  // namespace

void LottieServiceTest::SetUp() {
    StorageTest::SetUp();
    host_clock_set_scale(kClockScale);
    runner = std::make_unique<LottieServiceRunner>();
}

void LottieServiceTest::TearDown() {
    // Tasks are freed before the runner they were made on is reset.
    for(LottieServiceTask* each : tasks)
        lottie_service_task_free(each);
    runner.reset();
    host_clock_set_scale(1.0);
    StorageTest::TearDown();
}

std::string LottieServiceTest::card_file(const std::string& name, const std::string& content) {
    put(area("ext") / "lottie" / name, content);
    return "/ext/lottie/" + name;
}

std::string LottieServiceTest::card_real(const char* name) {
    const std::filesystem::path path = real_animation(name);
    if(path.empty()) {
        // A missing file fails the test and yields a path that does not exist, so the load that
        // follows fails too.
        ADD_FAILURE() << name << " not fetched: run tools/setup.sh";
        return "/ext/missing.json";
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return card_file(name, text.str());
}

LottieServiceTask* LottieServiceTest::task(FrameSink* sink) {
    LottieServiceTask* made =
        lottie_service_task_alloc(runner->get(), sink ? FrameSink::on_frame : nullptr, sink);
    tasks.push_back(made);
    return made;
}

bool LottieServiceTest::load(LottieServiceTask* task, const std::string& path, FrameSink* sink) {
    if(!lottie_service_task_set_source(task, path.c_str())) return false;
    LottieServiceTaskInfo info{};
    if(!lottie_service_task_get_info(task, &info)) return false;
    // The sink learns the frame buffer size only after a successful load.
    if(sink) sink->set_frame_size(info.canvas_buf_size);
    return true;
}

}  // namespace test
