// Frames per second of the whole panel at native size: every layer
// recomposed by the renderer (with each row kernel this processor runs) and
// by pixman doing the same composition, the renderer keeping unchanged
// layers, and update-and-draw cycles of every module through the stand-in
// host. Prints the ratios at the end.
//
// What limits the renderer's figure: most of a frame is the dial faces,
// about a million pixels copied (four megabytes read and four written a
// frame, more than a core's cache holds), which runs at the memory's speed;
// then the turned bitmaps, sampled bilinearly at some six cycles a pixel
// with AVX2, over each row's part of the bitmap's footprint only (and only
// over the ring of a card that turns about its middle); the heading and
// course indicator's five turned layers are the largest single share.
// pixman, given each bitmap's box, samples every pixel of the turned box.
// Keeping unchanged layers leaves the faces out of most frames.
//
//   build/<tree>/benchmarks/panel_benchmark [--benchmark_filter=panel/]
#include "benchmark_panel.h"
#include "composition.h"
#include "pixman_composition.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace panel_benchmark {
namespace {

using render::detail::kernel_kind;

const char* kernel_name(kernel_kind kind)
{
    switch (kind) {
    case kernel_kind::scalar:
        return "scalar";
    case kernel_kind::sse2:
        return "sse2";
    case kernel_kind::avx2:
        return "avx2";
    }
    return "?";
}

void count_frames(benchmark::State& state)
{
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void renderer_every_layer(benchmark::State& state, kernel_kind kind)
{
    benchmark_panel& panel = benchmark_panel::get();
    const kernel_kind before = render::detail::active_kernel();
    render::detail::use_kernel(kind);
    std::vector<std::unique_ptr<render::gauge_painter>> painters;
    for (size_t i = 0; i < panel.gauges().size(); ++i) {
        painters.push_back(std::make_unique<render::gauge_painter>());
    }
    int frame = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < panel.gauges().size(); ++i) {
            panel_gauge& gauge = *panel.gauges()[i];
            benchmark::DoNotOptimize(painters[i]->draw(gauge.frames[frame], *gauge.bitmaps).pixels.data());
        }
        frame = (frame + 1) % benchmark_panel::frame_count;
    }
    render::detail::use_kernel(before);
    count_frames(state);
}

void pixman_every_layer(benchmark::State& state, bool trimmed)
{
    benchmark_panel& panel = benchmark_panel::get();
    std::vector<std::unique_ptr<pixman_painter>> painters;
    for (size_t i = 0; i < panel.gauges().size(); ++i) {
        painters.push_back(std::make_unique<pixman_painter>(trimmed));
    }
    int frame = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < panel.gauges().size(); ++i) {
            panel_gauge& gauge = *panel.gauges()[i];
            benchmark::DoNotOptimize(painters[i]->draw(gauge.frames[frame], *gauge.bitmaps).pixels.data());
        }
        frame = (frame + 1) % benchmark_panel::frame_count;
    }
    count_frames(state);
}

void renderer_kept_layers(benchmark::State& state)
{
    benchmark_panel& panel = benchmark_panel::get();
    std::vector<std::unique_ptr<render::gauge_painter>> painters;
    for (size_t i = 0; i < panel.gauges().size(); ++i) {
        painters.push_back(std::make_unique<render::gauge_painter>());
    }
    int frame = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < panel.gauges().size(); ++i) {
            panel_gauge& gauge = *panel.gauges()[i];
            benchmark::DoNotOptimize(painters[i]->draw_changed(gauge.frames[frame], *gauge.bitmaps).pixels.data());
        }
        frame = (frame + 1) % benchmark_panel::frame_count;
    }
    count_frames(state);
}

void host_cycles(benchmark::State& state)
{
    benchmark_panel& panel = benchmark_panel::get();
    int frame = 0;
    for (auto _ : state) {
        panel.cycle(frame);
        frame = (frame + 1) % benchmark_panel::frame_count;
    }
    count_frames(state);
}

void host_cycles_drawn(benchmark::State& state)
{
    benchmark_panel& panel = benchmark_panel::get();
    std::vector<std::unique_ptr<render::gauge_painter>> painters;
    for (size_t i = 0; i < panel.gauges().size(); ++i) {
        painters.push_back(std::make_unique<render::gauge_painter>());
    }
    int frame = 0;
    for (auto _ : state) {
        panel.cycle(frame);
        for (size_t i = 0; i < panel.gauges().size(); ++i) {
            panel_gauge& gauge = *panel.gauges()[i];
            benchmark::DoNotOptimize(
                painters[i]->draw_changed(gauge.instance->elements(), *gauge.bitmaps).pixels.data());
        }
        frame = (frame + 1) % benchmark_panel::frame_count;
    }
    count_frames(state);
}

// One gauge alone, by either composition: where the panel's time goes.
template <typename painter_type>
void one_gauge(benchmark::State& state, size_t index)
{
    panel_gauge& gauge = *benchmark_panel::get().gauges()[index];
    painter_type painter;
    int frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(painter.draw(gauge.frames[frame], *gauge.bitmaps).pixels.data());
        frame = (frame + 1) % benchmark_panel::frame_count;
    }
    count_frames(state);
}

// One bitmap turned about its middle onto a picture, frame after frame: the
// row kernels against pixman's transformed composite, in pixels of the
// bitmap a second.
struct turned_bitmap {
    const char* name;
    render::detail::prepared_image image;
};

std::vector<turned_bitmap>& turned_bitmaps()
{
    static std::vector<turned_bitmap> bitmaps = [] {
        render::bitmap card{300, 300, std::vector<uint32_t>(300 * 300)};
        for (int32_t y = 0; y < 300; ++y) {
            for (int32_t x = 0; x < 300; ++x) {
                const double dx = x + 0.5 - 150, dy = y + 0.5 - 150;
                card.pixels[static_cast<size_t>(y) * 300 + x] =
                    dx * dx + dy * dy < 150.0 * 150.0 ? 0x203040u + static_cast<uint32_t>((x ^ y) & 0x3f) : 0u;
            }
        }
        render::bitmap needle{110, 15, std::vector<uint32_t>(110 * 15)};
        for (int32_t y = 0; y < 15; ++y) {
            for (int32_t x = 0; x < 110; ++x) {
                const double half_width = 6.5 * (1 - x / 115.0);
                needle.pixels[static_cast<size_t>(y) * 110 + x] = std::abs(y - 7) <= half_width ? 0xe0e0e0u : 0u;
            }
        }
        std::vector<turned_bitmap> made;
        made.push_back({"card_300", render::detail::prepare(card)});
        made.push_back({"needle_110x15", render::detail::prepare(needle)});
        return made;
    }();
    return bitmaps;
}

render::detail::affine turned_about_middle(const render::detail::prepared_image& image, double degrees)
{
    const double c = std::cos(degrees * 3.14159265358979323846 / 180), s = std::sin(degrees * 3.14159265358979323846 / 180);
    render::detail::affine m;
    m.a = c, m.b = -s, m.c = s, m.d = c;
    const double u = image.width / 2.0, v = image.height / 2.0;
    m.e = 210 - (c * u - s * v);
    m.f = 210 - (s * u + c * v);
    return m;
}

void turned_by_renderer(benchmark::State& state, size_t which, kernel_kind kind)
{
    const render::detail::prepared_image& image = turned_bitmaps()[which].image;
    const kernel_kind before = render::detail::active_kernel();
    render::detail::use_kernel(kind);
    render::picture canvas{420, 420, std::vector<uint32_t>(420 * 420, 0xff101010u)};
    const render::detail::target to = render::detail::target::whole(canvas);
    double degrees = 1.3;
    for (auto _ : state) {
        render::detail::draw_transformed(to, image, turned_about_middle(image, degrees));
        degrees += 7.9;
    }
    render::detail::use_kernel(before);
    benchmark::DoNotOptimize(canvas.pixels.data());
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * image.width * image.height / 1e6,
                                                 benchmark::Counter::kIsRate);
}

void turned_by_pixman(benchmark::State& state, size_t which)
{
    const render::detail::prepared_image& image = turned_bitmaps()[which].image;
    render::picture canvas{420, 420, std::vector<uint32_t>(420 * 420, 0xff101010u)};
    std::vector<render::detail::layer_step> steps(1);
    steps[0].what = render::detail::layer_step::action::transform;
    steps[0].image = &image;
    pixman_step_runner runner(canvas, false);
    double degrees = 1.3;
    for (auto _ : state) {
        steps[0].placement = turned_about_middle(image, degrees);
        runner.run(steps[0]);
        degrees += 7.9;
    }
    benchmark::DoNotOptimize(canvas.pixels.data());
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * image.width * image.height / 1e6,
                                                 benchmark::Counter::kIsRate);
}

// Keeps each run's frames per second and prints the ratios after the table.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            auto fps = run.counters.find("fps");
            if (fps != run.counters.end() && run.run_type == Run::RT_Iteration) {
                fps_[run.benchmark_name()] = fps->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void print_ratios() const
    {
        const auto pixman = find("panel/pixman/every_layer");
        if (pixman <= 0) {
            return;
        }
        std::printf("\nFrames per second of the whole panel, against pixman doing the same composition:\n");
        for (const auto& [name, fps] : fps_) {
            if (name.rfind("panel/renderer", 0) == 0 || name.rfind("panel/pixman_trimmed", 0) == 0) {
                std::printf("  %-40s %9.0f fps  %5.2fx pixman (%.0f fps)\n", name.c_str(), fps, fps / pixman, pixman);
            }
        }
        std::printf("Each gauge alone, every layer recomposed:\n");
        for (const auto& [name, fps] : fps_) {
            const std::string suffix = "/renderer";
            if (name.rfind("gauge/", 0) == 0 && name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                const std::string gauge = name.substr(6, name.size() - 6 - suffix.size());
                const double theirs = find("gauge/" + gauge + "/pixman");
                std::printf("  %-20s %9.0f fps, pixman %9.0f fps: %5.2fx\n", gauge.c_str(), fps, theirs,
                            theirs > 0 ? fps / theirs : 0.0);
            }
        }
        for (const auto& [name, fps] : fps_) {
            if (name.rfind("host/", 0) == 0) {
                std::printf("  %-40s %9.0f update-and-draw cycles of the panel a second\n", name.c_str(), fps);
            }
        }
    }

private:
    double find(const std::string& name) const
    {
        auto found = fps_.find(name);
        return found != fps_.end() ? found->second : 0;
    }

    std::map<std::string, double> fps_;
};

// The two compositions draw the same pictures, give or take the rounding of
// their filters: the benchmark compares like with like.
void print_panel(benchmark_panel& panel)
{
    std::printf("Panel: %zu modules, %ld pixels at native size; row kernel chosen: %s\n", panel.gauges().size(),
                panel.pixels(), kernel_name(render::detail::active_kernel()));
    for (const std::string& name : panel.skipped()) {
        std::printf("  skipped %s: not built in this tree\n", name.c_str());
    }
    int largest = 0, trimmed_differ = 0;
    long differing = 0, pixels = 0;
    for (auto& gauge : panel.gauges()) {
        render::gauge_painter ours;
        pixman_painter theirs, theirs_trimmed(true);
        for (int frame = 0; frame < benchmark_panel::frame_count; frame += 9) {
            const auto& a = ours.draw(gauge->frames[frame], *gauge->bitmaps).pixels;
            const auto& b = theirs.draw(gauge->frames[frame], *gauge->bitmaps).pixels;
            if (theirs_trimmed.draw(gauge->frames[frame], *gauge->bitmaps).pixels != b) {
                ++trimmed_differ;
            }
            for (size_t i = 0; i < a.size(); ++i) {
                int worst = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    worst = std::max(worst, std::abs(static_cast<int>((a[i] >> shift) & 0xff) -
                                                     static_cast<int>((b[i] >> shift) & 0xff)));
                }
                largest = std::max(largest, worst);
                differing += worst > 2;
                ++pixels;
            }
        }
    }
    std::printf("Renderer against pixman over %ld pixels: %ld differ by more than 2 levels, the largest by %d\n", pixels,
                differing, largest);
    std::printf("pixman with trimmed bitmaps against pixman: %d of the compared frames differ\n\n", trimmed_differ);
}

}  // namespace
}  // namespace panel_benchmark

int main(int argc, char** argv)
{
    using namespace panel_benchmark;
    benchmark::Initialize(&argc, argv);
    benchmark_panel& panel = benchmark_panel::get();
    if (panel.gauges().empty()) {
        std::fprintf(stderr, "panel_benchmark: no gauge module is built in this tree yet\n");
        return 1;
    }
    print_panel(panel);

    for (kernel_kind kind : {kernel_kind::avx2, kernel_kind::sse2, kernel_kind::scalar}) {
        if (render::detail::kernel_available(kind)) {
            benchmark::RegisterBenchmark((std::string("panel/renderer/every_layer/") + kernel_name(kind)).c_str(),
                                         renderer_every_layer, kind);
        }
    }
    benchmark::RegisterBenchmark("panel/pixman/every_layer", pixman_every_layer, false);
    benchmark::RegisterBenchmark("panel/pixman_trimmed_bitmaps/every_layer", pixman_every_layer, true);
    benchmark::RegisterBenchmark("panel/renderer/kept_layers", renderer_kept_layers);
    for (size_t i = 0; i < panel.gauges().size(); ++i) {
        const std::string name = "gauge/" + panel.gauges()[i]->name;
        benchmark::RegisterBenchmark((name + "/renderer").c_str(), one_gauge<render::gauge_painter>, i);
        benchmark::RegisterBenchmark((name + "/pixman").c_str(), one_gauge<pixman_painter>, i);
    }
    for (size_t i = 0; i < turned_bitmaps().size(); ++i) {
        const std::string name = std::string("kernel/") + turned_bitmaps()[i].name;
        for (kernel_kind kind : {kernel_kind::avx2, kernel_kind::sse2, kernel_kind::scalar}) {
            if (render::detail::kernel_available(kind)) {
                benchmark::RegisterBenchmark((name + "/" + kernel_name(kind)).c_str(), turned_by_renderer, i, kind);
            }
        }
        benchmark::RegisterBenchmark((name + "/pixman").c_str(), turned_by_pixman, i);
    }
    benchmark::RegisterBenchmark("host/update_and_draw", host_cycles);
    benchmark::RegisterBenchmark("host/update_draw_and_render_kept_layers", host_cycles_drawn);

    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
