// Frames per second of the whole panel at native size, side by side in one
// run in interleaved rounds: the renderer with each row kernel this
// processor runs against pixman arranged as a competent user would, against
// pixman clipped to exactly the renderer's spans, and against a plain copy
// of the frame's bytes (the memory's roof); kept layers against pixman
// under the same keeping; the host's update-and-draw cycles with the sound
// library present and absent, and with the call trace on (as the live
// workbench runs); the row kernels on one turned bitmap; each gauge alone.
//
//   build/<tree>/benchmarks/panel_benchmark [--rounds N] [--seconds S] [--only panel,kept,host,kernel,gauge]
//
// What limits the renderer's figure with every layer recomposed: a frame
// must write every pixel of every picture, nearly all of them the faces'
// own, so the root pass alone is a copy of the frame's bytes (one copy a
// framed row: about 0.8 of a whole-picture memcpy on its own, and some 40 %
// of a panel frame, where the turned bitmaps' reads compete for the caches).
// The rest is the turned and shifted bitmaps, some 66,000 pixels a frame at
// about 3 ns each with AVX2 (the heading card's two turned cards are more
// than half of them), and the setup of each row and each row's last few
// pixels, which on needles of 20 to 100 pixels a row is a sixth of that.
// Tried and measured slower: clearing a face's undrawn ends apart instead
// of copying whole rows, streaming stores for the root pass (the later
// layers then read the frame back from memory), AVX2 masked stores for a
// row's last pixels (fewer instructions than the SSE2 code they replace,
// but slower on this kind of processor), AVX2 gathers for the texel pairs
// (slower than plain loads); skipping groups of eight clear samples would
// skip only 5 % of them.

#include "benchmark_sound_library.h"
#include "benchmark_panel.h"
#include "call_trace.h"
#include "composition.h"
#include "interleaved_rounds.h"
#include "pixman_composition.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace panel_benchmark {
namespace {

namespace fs = std::filesystem;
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

std::vector<kernel_kind> available_kernels()
{
    std::vector<kernel_kind> kinds;
    for (kernel_kind kind : {kernel_kind::avx2, kernel_kind::sse2, kernel_kind::scalar}) {
        if (render::detail::kernel_available(kind)) {
            kinds.push_back(kind);
        }
    }
    return kinds;
}

// Keeps the compiler from dropping work whose result nobody reads.
void keep(const void* pointer)
{
    asm volatile("" : : "r"(pointer) : "memory");
}

struct options {
    int rounds = 7;
    double seconds = 0.25;
    std::string only;  // comma-separated groups; empty for all

    bool wants(const char* group) const
    {
        return only.empty() || ("," + only + ",").find("," + std::string(group) + ",") != std::string::npos;
    }
};

options read_options(int argc, char** argv)
{
    options chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const bool has_value = i + 1 < argc;
        if (word == "--rounds" && has_value) {
            chosen.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (word == "--seconds" && has_value) {
            chosen.seconds = std::max(0.01, std::atof(argv[++i]));
        } else if (word == "--only" && has_value) {
            chosen.only = argv[++i];
        } else {
            throw std::runtime_error("usage: panel_benchmark [--rounds N] [--seconds S] [--only panel,kept,host,kernel,gauge]");
        }
    }
    return chosen;
}

// Two working folders made for this run, one holding the sound library and
// one without it, removed at the end: the host figures do not depend on
// where the benchmark is started.
class sound_folders {
public:
    sound_folders() : started_in_(fs::current_path())
    {
        std::string pattern = (fs::temp_directory_path() / "panel_benchmark.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch folder under " + fs::temp_directory_path().string());
        }
        root_ = pattern;
        fs::create_directory(with());
        fs::create_directory(without());
        fs::copy_file(benchmark_sound_library, with() / fs::path(benchmark_sound_library).filename());
    }
    ~sound_folders()
    {
        std::error_code ignored;
        fs::current_path(started_in_, ignored);
        fs::remove_all(root_, ignored);
    }
    sound_folders(const sound_folders&) = delete;
    sound_folders& operator=(const sound_folders&) = delete;

    fs::path with() const { return root_ / "with_sound"; }
    fs::path without() const { return root_ / "without_sound"; }
    // Whether the library is still mapped, which would make "absent" a lie.
    bool library_loaded() const
    {
        void* handle = dlopen((with() / fs::path(benchmark_sound_library).filename()).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr) {
            dlclose(handle);
        }
        return handle != nullptr;
    }

private:
    fs::path started_in_;
    fs::path root_;
};

// A contender drawing every gauge of the panel, frame after frame of the
// recorded flight, with a painter per gauge.
template <typename painter_type, typename draw_one>
contender panel_contender(const std::string& name, draw_one draw, std::function<void()> before_each = {})
{
    benchmark_panel& panel = benchmark_panel::get();
    auto painters = std::make_shared<std::vector<std::unique_ptr<painter_type>>>();
    for (size_t i = 0; i < panel.gauges().size(); ++i) {
        painters->push_back(std::make_unique<painter_type>());
    }
    auto frame = std::make_shared<int>(0);
    return {name, [&panel, painters, frame, draw, before_each] {
                if (before_each) {
                    before_each();
                }
                for (size_t i = 0; i < panel.gauges().size(); ++i) {
                    panel_gauge& gauge = *panel.gauges()[i];
                    keep(draw(*(*painters)[i], gauge.frames[static_cast<size_t>(*frame)], *gauge.bitmaps).pixels.data());
                }
                *frame = (*frame + 1) % benchmark_panel::frame_count;
            }};
}

const auto every_layer = [](auto& painter, const auto& elements, const auto& bitmaps) -> const render::picture& {
    return painter.draw(elements, bitmaps);
};
const auto kept_layers = [](auto& painter, const auto& elements, const auto& bitmaps) -> const render::picture& {
    return painter.draw_changed(elements, bitmaps);
};

struct spans_painter : pixman_painter {
    spans_painter() : pixman_painter(pixman_arrangement::renderer_spans) {}
};

// The roof: each gauge's picture copied from a buffer of the same size.
contender memcpy_contender(const std::string& name)
{
    benchmark_panel& panel = benchmark_panel::get();
    auto buffers = std::make_shared<std::vector<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>>>();
    for (const auto& gauge : panel.gauges()) {
        const render::picture drawn = render::draw_elements(gauge->frames.front(), *gauge->bitmaps);
        buffers->emplace_back(drawn.pixels, std::vector<uint32_t>(drawn.pixels.size()));
    }
    return {name, [buffers] {
                for (auto& [from, to] : *buffers) {
                    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
                    keep(to.data());
                }
            }};
}

void print_rates(const interleaved_rounds& measured, const char* unit)
{
    for (const contender& each : measured.contenders()) {
        std::printf("  %-34s %s %s\n", each.name.c_str(), rate_text(measured.rate(each.name)).c_str(), unit);
    }
}

void print_ratio(const interleaved_rounds& measured, const std::string& ours, const std::string& theirs, const char* what)
{
    std::printf("  %-34s %s %s\n", ours.c_str(), ratio_text(measured.ratio(ours, theirs)).c_str(), what);
}

void print_agreement(benchmark_panel& panel)
{
    picture_difference footprints, spans;
    for (auto& gauge : panel.gauges()) {
        render::gauge_painter ours;
        pixman_painter theirs;
        spans_painter theirs_on_spans;
        for (int frame = 0; frame < benchmark_panel::frame_count; frame += 9) {
            const auto& elements = gauge->frames[static_cast<size_t>(frame)];
            const render::picture& drawn = ours.draw(elements, *gauge->bitmaps);
            add_difference(drawn, theirs.draw(elements, *gauge->bitmaps), footprints);
            add_difference(drawn, theirs_on_spans.draw(elements, *gauge->bitmaps), spans);
        }
    }
    std::printf("Renderer against pixman over %ld pixels: %ld differ by more than 2 levels (%ld on the renderer's spans), "
                "the largest by %d (%d)\n\n",
                footprints.pixels, footprints.beyond_two, spans.beyond_two, footprints.largest, spans.largest);
}

void panel_every_layer(const options& chosen)
{
    std::vector<contender> contenders;
    for (kernel_kind kind : available_kernels()) {
        contenders.push_back(panel_contender<render::gauge_painter>(std::string("renderer ") + kernel_name(kind),
                                                                    every_layer, [kind] { render::detail::use_kernel(kind); }));
    }
    contenders.push_back(panel_contender<pixman_painter>("pixman, footprints", every_layer));
    contenders.push_back(panel_contender<spans_painter>("pixman, renderer's spans", every_layer));
    contenders.push_back(memcpy_contender("memcpy of the frame's bytes"));
    const kernel_kind fastest = render::detail::active_kernel();
    const interleaved_rounds measured(std::move(contenders), chosen.rounds, chosen.seconds, benchmark_panel::frame_count);
    render::detail::use_kernel(fastest);
    std::printf("Whole panel, every layer recomposed: frames a second, median (lowest-highest) of %d interleaved rounds\n",
                measured.rounds());
    print_rates(measured, "fps");
    std::printf("Ratios, median (lowest-highest) of the rounds' ratios:\n");
    for (kernel_kind kind : available_kernels()) {
        const std::string ours = std::string("renderer ") + kernel_name(kind);
        print_ratio(measured, ours, "pixman, footprints", "pixman as a competent user arranges it");
    }
    for (kernel_kind kind : available_kernels()) {
        const std::string ours = std::string("renderer ") + kernel_name(kind);
        print_ratio(measured, ours, "pixman, renderer's spans", "pixman clipped to the renderer's spans");
    }
    for (kernel_kind kind : available_kernels()) {
        const std::string ours = std::string("renderer ") + kernel_name(kind);
        print_ratio(measured, ours, "memcpy of the frame's bytes", "of the memcpy roof");
    }
    std::printf("\n");
}

void panel_kept_layers(const options& chosen)
{
    std::vector<contender> contenders;
    contenders.push_back(panel_contender<render::gauge_painter>("renderer, kept layers", kept_layers));
    contenders.push_back(panel_contender<pixman_painter>("pixman, footprints, kept layers", kept_layers));
    const interleaved_rounds measured(std::move(contenders), chosen.rounds, chosen.seconds, benchmark_panel::frame_count);
    std::printf("Whole panel, unchanged leading layers kept (the same keeping for both): frames a second\n");
    print_rates(measured, "fps");
    print_ratio(measured, "renderer, kept layers", "pixman, footprints, kept layers", "pixman under the same keeping");
    std::printf("\n");
}

void host_cycles(const options& chosen, const sound_folders& folders)
{
    benchmark_panel& panel = benchmark_panel::get();
    auto frame = std::make_shared<int>(0);
    const auto cycle = [&panel, frame] {
        panel.cycle(*frame);
        *frame = (*frame + 1) % benchmark_panel::frame_count;
    };
    bool absent_was_loaded = false;
    std::vector<contender> contenders;
    contenders.push_back({"sound library present", cycle, [&] {
                              standin::call_trace::stop();
                              panel.restart_in(folders.with());
                          }});
    contenders.push_back({"sound library absent", cycle, [&] {
                              standin::call_trace::stop();
                              panel.restart_in(folders.without());
                              absent_was_loaded = absent_was_loaded || folders.library_loaded();
                          }});
    // What the live workbench pays: every call recorded, the latest kept.
    contenders.push_back({"present, call trace on", cycle, [&] {
                              panel.restart_in(folders.with());
                              standin::call_trace::start();
                          }});
    const interleaved_rounds measured(std::move(contenders), chosen.rounds, chosen.seconds, 10);
    standin::call_trace::stop();
    standin::call_trace::clear();
    panel.restart_in(folders.without());
    std::printf("Host: update-and-draw cycles of every module of the panel a second (the modules look for the sound "
                "library in the working folder)\n");
    print_rates(measured, "cycles/s");
    print_ratio(measured, "sound library present", "sound library absent", "the cycles without it");
    print_ratio(measured, "present, call trace on", "sound library present", "the cycles with the trace off");
    if (absent_was_loaded) {
        std::printf("  (the sound library stayed loaded between rounds: the absent figure is not what it says)\n");
    }
    std::printf("\n");
}

// One bitmap turned about its middle onto a picture, frame after frame.
struct turned_bitmap {
    const char* name;
    render::detail::prepared_image image;
};

std::vector<turned_bitmap> turned_bitmaps()
{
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
    made.push_back({"card 300x300", render::detail::prepare(card)});
    made.push_back({"needle 110x15", render::detail::prepare(needle)});
    return made;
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

void turned_kernels(const options& chosen)
{
    static const std::vector<turned_bitmap> bitmaps = turned_bitmaps();
    std::printf("Row kernels: one bitmap turned about its middle by a new angle each frame, frames a second\n");
    for (const turned_bitmap& turned : bitmaps) {
        const render::detail::prepared_image& image = turned.image;
        std::vector<contender> contenders;
        for (kernel_kind kind : available_kernels()) {
            auto canvas = std::make_shared<render::picture>(render::picture{420, 420, std::vector<uint32_t>(420 * 420, 0xff101010u)});
            auto degrees = std::make_shared<double>(1.3);
            contenders.push_back({std::string(turned.name) + ", " + kernel_name(kind), [&image, kind, canvas, degrees] {
                                      render::detail::use_kernel(kind);
                                      render::detail::draw_transformed(render::detail::target::whole(*canvas), image,
                                                                       turned_about_middle(image, *degrees));
                                      *degrees += 7.9;
                                      keep(canvas->pixels.data());
                                  }});
        }
        auto canvas = std::make_shared<render::picture>(render::picture{420, 420, std::vector<uint32_t>(420 * 420, 0xff101010u)});
        auto runner = std::make_shared<pixman_step_runner>(pixman_arrangement::footprints);
        auto degrees = std::make_shared<double>(1.3);
        contenders.push_back({std::string(turned.name) + ", pixman", [&image, canvas, runner, degrees] {
                                  render::detail::layer_step step;
                                  step.what = render::detail::layer_step::action::transform;
                                  step.image = &image;
                                  step.placement = turned_about_middle(image, *degrees);
                                  runner->run(*canvas, step);
                                  *degrees += 7.9;
                                  keep(canvas->pixels.data());
                              }});
        const kernel_kind fastest = render::detail::active_kernel();
        const interleaved_rounds measured(std::move(contenders), chosen.rounds, chosen.seconds * 0.6, 10);
        render::detail::use_kernel(fastest);
        print_rates(measured, "fps");
        for (kernel_kind kind : available_kernels()) {
            print_ratio(measured, std::string(turned.name) + ", " + kernel_name(kind), std::string(turned.name) + ", pixman",
                        "pixman on its footprint");
        }
    }
    std::printf("\n");
}

void each_gauge(const options& chosen)
{
    benchmark_panel& panel = benchmark_panel::get();
    std::printf("Each gauge alone, every layer recomposed: the renderer (%s) against pixman as a competent user "
                "arranges it\n",
                kernel_name(render::detail::active_kernel()));
    for (auto& gauge : panel.gauges()) {
        panel_gauge* one = gauge.get();
        const auto one_gauge = [one](auto painter) {
            auto frame = std::make_shared<int>(0);
            return [one, painter, frame] {
                keep(painter->draw(one->frames[static_cast<size_t>(*frame)], *one->bitmaps).pixels.data());
                *frame = (*frame + 1) % benchmark_panel::frame_count;
            };
        };
        std::vector<contender> contenders;
        contenders.push_back({"renderer", one_gauge(std::make_shared<render::gauge_painter>())});
        contenders.push_back({"pixman", one_gauge(std::make_shared<pixman_painter>())});
        const interleaved_rounds measured(std::move(contenders), std::max(5, chosen.rounds / 2 + 1), chosen.seconds * 0.4,
                                          benchmark_panel::frame_count);
        std::printf("  %-20s %s fps, pixman %s fps: %s\n", gauge->name.c_str(), rate_text(measured.rate("renderer")).c_str(),
                    rate_text(measured.rate("pixman")).c_str(), ratio_text(measured.ratio("renderer", "pixman")).c_str());
    }
    std::printf("\n");
}

int run(int argc, char** argv)
{
    const options chosen = read_options(argc, argv);
    const sound_folders folders;
    fs::current_path(folders.without());
    benchmark_panel& panel = benchmark_panel::get();
    if (panel.gauges().empty()) {
        std::fprintf(stderr, "panel_benchmark: no gauge module is built in this tree yet\n");
        return 1;
    }
    std::printf("Panel: %zu modules, %ld pixels at native size; row kernel chosen: %s\n", panel.gauges().size(),
                panel.pixels(), kernel_name(render::detail::active_kernel()));
    for (const std::string& name : panel.skipped()) {
        std::printf("  skipped %s: not built in this tree\n", name.c_str());
    }
    print_agreement(panel);
    if (chosen.wants("panel")) {
        panel_every_layer(chosen);
    }
    if (chosen.wants("kept")) {
        panel_kept_layers(chosen);
    }
    if (chosen.wants("host")) {
        host_cycles(chosen, folders);
    }
    if (chosen.wants("kernel")) {
        turned_kernels(chosen);
    }
    if (chosen.wants("gauge")) {
        each_gauge(chosen);
    }
    return 0;
}

}  // namespace
}  // namespace panel_benchmark

int main(int argc, char** argv)
{
    try {
        return panel_benchmark::run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "panel_benchmark: %s\n", error.what());
        return 1;
    }
}
