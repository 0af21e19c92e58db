/*
 * Streams the module calls of a run to trace.jsonl and prepares the x-ray parts of the report
 * page. The constructor opens the file and hooks a sink into the process-wide call_trace, so that
 * write gets each entry as it happens. write keeps totals and a bounded sample for the page but
 * doesn't throw; check, called between frames, turns overflow and file errors into bench_error.
 * finish must come before the report is taken as complete, since it closes the file and counts the
 * last bytes.
 */
#include "run_trace.h"

#include "bench_error.h"
#include "bench_web_files.h"
#include "call_trace.h"
#include "module_declarations.h"
#include "text_file.h"
#include "trace_format.h"

namespace bench {

namespace {

// One frame whose calls outgrow this is refused rather than filling the disk
// before the budget is next counted.
constexpr int64_t most_bytes_a_frame = 256ll << 20;

const char* const trace_file_name = "trace.jsonl";

std::string embedded_text(const char* name)
{
    const embedded_file* file = bench_web_files.find(name);
    if (file == nullptr) {
        throw bench_error(std::string("the program lacks its copy of ") + name);
    }
    return std::string(file->bytes);
}

}  // namespace

// The file is opened before the sink is set: a constructor that throws runs no destructor, and a
// sink holding `this` would be left behind. every_ is at least 1 because write divides by it.
run_trace_file::run_trace_file(report_folder& folder, int frames, int every)
    : folder_(folder), frames_(frames), every_(std::max(1, every))
{
    file_.open(folder.path() / trace_file_name, std::ios::binary | std::ios::trunc);
    if (!file_) {
        throw bench_error((folder.path() / trace_file_name).string() + ": cannot be written");
    }
    standin::call_trace::clear();
    standin::call_trace::set_sink([this](const standin::trace_entry& entry) { write(trace_entry_json(entry), entry.frame); });
    // Kept in the file, not in memory.
    standin::call_trace::start(1);
}

// The sink holds `this`, so it must be gone before the object is, also when an exception skipped
// finish.
run_trace_file::~run_trace_file()
{
    standin::call_trace::stop();
    standin::call_trace::set_sink(nullptr);
}

void run_trace_file::write(const nlohmann::ordered_json& line, int64_t frame)
{
    if (overflowed_) {
        return;
    }
    std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    text += '\n';
    pending_bytes_ += static_cast<int64_t>(text.size());
    // The line that crosses the limit isn't written, nor is any after it; the flag waits for check
    // to throw.
    if (pending_bytes_ > most_bytes_a_frame) {
        overflowed_ = true;
        return;
    }
    file_.write(text.data(), static_cast<std::streamsize>(text.size()));
    ++entries_;
    ++kinds_[line["kind"].get<std::string>()];
    // With every_ 10 and frames_ 96, the sampled frames are 0, 10, up to 90, and the last one, 95.
    const bool sampled = frame % every_ == 0 || frame >= frames_ - 1;
    if (sampled && shown_.size() < most_trace_entries_on_the_page) {
        shown_.push_back(nlohmann::json::parse(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)));
    } else if (sampled) {
        ++not_shown_;
    }
}

void run_trace_file::check()
{
    // Reset before count_bytes, which may throw, so that a later check doesn't count the same
    // bytes twice.
    const int64_t bytes = pending_bytes_;
    pending_bytes_ = 0;
    folder_.count_bytes(overflowed_ ? 0 : bytes);
    if (overflowed_) {
        throw bench_error(std::string("run --trace: the calls of one frame grew past ") +
                          std::to_string(most_bytes_a_frame >> 20) + " MB of " + trace_file_name);
    }
    if (!file_) {
        throw bench_error((folder_.path() / trace_file_name).string() + ": cannot be written");
    }
}

void run_trace_file::finish()
{
    if (finished_) {
        return;
    }
    finished_ = true;
    standin::call_trace::stop();
    standin::call_trace::set_sink(nullptr);
    // Closing flushes what is buffered; a failure there sets the stream's fail state, which check
    // then reports.
    file_.close();
    check();
}

nlohmann::json run_trace_file::report_json() const
{
    return {{"file", trace_file_name},
            {"entries", entries_},
            {"kinds", kinds_},
            {"every", every_},
            {"not_shown", not_shown_},
            {"shown", shown_}};
}

nlohmann::json report_tables_json(const panel_session& session)
{
    nlohmann::json tables = nlohmann::json::array();
    for (const session_gauge& gauge : session.gauges()) {
        tables.push_back(loaded_gauge_tables(gauge));
    }
    return tables;
}

std::string with_report_xray(std::string page)
{
    const std::string script = "<script src=\"dial_tables.js\"></script>\n<script src=\"xray.js\"></script>\n";
    // The last match is taken, as the page's own data may hold the same text earlier.
    const size_t end = page.rfind("</body>");
    if (end == std::string::npos) {
        throw bench_error("the report's page has no end of its body for the x-ray's script");
    }
    page.insert(end, script);
    return page;
}

void write_report_xray_files(const std::filesystem::path& folder)
{
    write_text_file(folder / "dial_tables.js", embedded_text("live/dial_tables.js"));
    write_text_file(folder / "xray.js", embedded_text("report/xray.js"));
}

}  // namespace bench
