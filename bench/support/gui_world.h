#pragma once

// The GUI over the real display services and the chip models, started once
// for the benchmark process with the services' own thread bodies, and the
// CPU time of those firmware threads.

#include <atomic>
#include <vector>

#include "back_panel.h"
#include "bench_card.h"
#include "front_panel.h"
#include "host_kernel.h"
#include "service_stand_ins.h"
#include "services/back_display/back_display.h"
#include "services/front_display/front_display.h"
#include "services/gui/gui_i.h"
#include "tovi/core/record.h"
#include "tovi/core/thread.h"
#include "tovi_hal_spi.h"

namespace bench {

struct GuiWorld {
    test::PowerStandIn* power = nullptr;
    Gui* gui = nullptr;
    std::atomic<unsigned> redraws{0};
    std::vector<const PortTask*> firmware_tasks;

    GuiWorld() {
        bench::card();
        tovi_hal_spi_config_init_early();
        test::light_hub();
        test::input_hub();
        power = new test::PowerStandIn;
        sim::back_panel_attach(sim::BackPanelFrameSignal::Running);
        sim::front_panel_attach();
        start("BackDisplaySrv", "back_display", back_display_srv);
        start("FrontDisplaySrv", "front_display", front_display_srv);
        start("Gui", "gui", gui_srv);
        gui = static_cast<Gui*>(tovi_record_open(RECORD_GUI));
    }

    void start(const char* name, const char* appid, ToviThreadCallback body) {
        ToviThread* thread = tovi_thread_alloc_service(name, 8192, body, nullptr);
        tovi_thread_set_appid(thread, appid);
        tovi_thread_start(thread);
        // The thread id is taken as the kernel task that host_task_cpu_seconds reads.
        firmware_tasks.push_back(static_cast<const PortTask*>(tovi_thread_get_id(thread)));
    }

    double firmware_cpu_seconds() const {
        double used = 0;
        // Only the tasks started here are summed, so CPU time of the benchmark thread itself is
        // not counted.
        for(const PortTask* task : firmware_tasks)
            used += host_task_cpu_seconds(task);
        return used;
    }
};

inline GuiWorld& gui_world() {
    // Allocated on the heap and never deleted, so no destructor runs for it at process exit.
    static GuiWorld* instance = new GuiWorld;
    return *instance;
}

}  // namespace bench
