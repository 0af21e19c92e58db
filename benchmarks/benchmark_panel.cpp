/*
 * Sets up one shared panel of gauges for benchmarks and drives it through a repeatable flight. The
 * constructor loads the modules found on disk, then runs every frame and records the elements each
 * gauge ends up with. cycle sets the host variables for a frame before the gauges update and draw,
 * so a frame number fully determines the inputs. restart_in replaces the instances but keeps the
 * modules, bitmaps and recorded frames.
 */
#include "benchmark_panel.h"

#include "module_folders.h"
#include "panel_host.h"

#include <cmath>
#include <filesystem>

namespace panel_benchmark {

benchmark_panel& benchmark_panel::get()
{
    // Built on first use, so the loading and the recorded flight happen once, inside the first
    // call.
    static benchmark_panel panel;
    return panel;
}

benchmark_panel::benchmark_panel()
{
    // Clears the shared host before any module is loaded, so that earlier state does not leak into
    // the recorded frames.
    standin::panel_host::get().reset();
    for (const module_catalogue::module& listed : module_catalogue::modules) {
        const std::filesystem::path file =
            std::filesystem::path(module_catalogue::module_folder) / (std::string(listed.gauge) + ".gau");
        // A module that has not been built is noted in skipped_ and left out of gauges_, so the
        // two together cover the catalogue.
        if (!std::filesystem::exists(file)) {
            skipped_.push_back(listed.gauge);
            continue;
        }
        auto gauge = std::make_unique<panel_gauge>();
        gauge->name = listed.gauge;
        gauge->module = std::make_unique<standin::gauge_module>(file);
        gauge->instance = started(*gauge->module);
        gauge->bitmaps = render::module_bitmaps(*gauge->module, module_catalogue::bitmap_folder(listed.gauge));
        gauges_.push_back(std::move(gauge));
    }
    for (int frame = 0; frame < frame_count; ++frame) {
        cycle(frame);
        for (auto& gauge : gauges_) {
            // Recorded after the whole cycle, one entry per frame, so frames[i] matches fly_to(i).
            gauge->frames.push_back(gauge->instance->elements());
        }
    }
}

std::unique_ptr<standin::gauge_instance> benchmark_panel::started(standin::gauge_module& module)
{
    auto instance = std::make_unique<standin::gauge_instance>(module);
    // install must come before initialize, and both before the first update.
    instance->install();
    instance->initialize();
    return instance;
}

void benchmark_panel::restart_in(const std::filesystem::path& folder)
{
    // Every old instance is killed before the folder changes, and no new one starts until all are
    // gone, so old and new never run side by side.
    for (auto& gauge : gauges_) {
        gauge->instance->kill();
        gauge->instance.reset();
    }
    std::filesystem::current_path(folder);
    for (auto& gauge : gauges_) {
        gauge->instance = started(*gauge->module);
    }
    // Draws once, so that the new instances have elements before anyone measures them.
    cycle(0);
}

long benchmark_panel::pixels() const
{
    long total = 0;
    for (const auto& gauge : gauges_) {
        // The first element of the first recorded frame gives the gauge's background size. This
        // needs at least one frame and one element per gauge; a bitmap that is not found adds 0.
        const render::bitmap* root = gauge->bitmaps->find(gauge->frames.front().front().bitmap_id);
        total += root != nullptr ? static_cast<long>(root->width) * root->height : 0;
    }
    return total;
}

void benchmark_panel::fly_to(int frame)
{
    // Eighteen frames make one second. At frame 18 t is 1, so the altitude is 4580 and the heading
    // 312.
    const double t = frame / 18.0;
    standin::panel_host& host = standin::panel_host::get();
    // One slow sine moves several inputs together, between -1 and 1: variable 65 swings from 600
    // to 2400.
    const double wave = std::sin(t * 1.3);
    host.set_variable(65, 1500 + 900 * wave);             // climbing
    host.set_variable(74, 4200 + 380 * t);                // altitude
    host.set_variable(76, 29.92);
    host.set_variable(349, 22017 + 2500 * wave);          // angle of attack
    host.set_variable(351, 1524 + 450 * wave);            // load factor
    host.set_variable(84, std::fmod(300 + 12 * t, 360));  // heading, turning
    host.set_variable(83, std::fmod(300 + 12 * t, 360));
    host.set_variable(854, 75);
    host.set_variable(107, 320);
    host.set_variable(31, 12.3 - 0.05 * t);
    host.set_variable(40, 60 * wave);
    host.set_variable(3, 13);
    host.set_variable(4, 45);
    host.set_variable(5, std::floor(30 + t));  // the seconds step once a second
    host.set_variable(633, 6100 + 150 * wave);
    host.set_variable(652, 6050 + 140 * wave);
    host.set_variable(567, 1180 + 40 * wave);
    host.set_variable(577, 1175 + 38 * wave);
    host.set_variable(304, 92 - 0.02 * t);
    host.set_variable(303, 90 - 0.02 * t);
    host.set_variable(332, 16383);
    host.set_variable(333, 16383);
    host.set_variable(334, 16383);
    host.set_variable(331, 16383);
    host.set_variable(14, 0);
    host.set_variable(60, 0);
    host.write_named("collextive", 1);
}

void benchmark_panel::cycle(int frame)
{
    // The inputs come first, and are set once for all gauges, so each gauge sees the same moment.
    fly_to(frame);
    for (auto& gauge : gauges_) {
        gauge->instance->update();
        gauge->instance->draw();
    }
}

}  // namespace panel_benchmark
