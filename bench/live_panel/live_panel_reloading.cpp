// The live panel's modules reloaded as their files are rebuilt.
#include "live_panel.h"

#include "bench_error.h"
#include "host_error.h"
#include "message_text.h"
#include "program_paths.h"

#include <ctime>

namespace bench {

using json = nlohmann::json;

namespace {

constexpr size_t reloads_kept = 20;

std::string time_of_day()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // The text takes 8 characters and its terminator, well within the 16.
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

}  // namespace

// The newest entry is at the back. The limit is applied after adding, so the 21st entry pushes out
// the oldest.
void live_panel::note_reload(const std::filesystem::path& file, const std::string& outcome, const std::string& message)
{
    reloads_.push_back({time_of_day(), file.filename().string(), outcome, with_paths_shown(message)});
    if (reloads_.size() > reloads_kept) {
        reloads_.pop_front();
    }
}

// Each rebuilt change must end in one call of loaded() or refused(), since these decide what
// becomes of its copy: loaded() keeps it and deletes the one before, refused() deletes it. Removed
// and unreadable changes carry no copy, so they are only noted. The result is true for a refused
// or removed module as well, not just for a reload.
bool live_panel::reload_changed_modules()
{
    std::vector<module_watch::change> changes = modules_.look();
    for (const module_watch::change& change : changes) {
        std::vector<std::string> running;
        for (const session_gauge& gauge : session_->gauges()) {
            // Compared as absolute paths with their dots resolved, so "mods/../a.dll" equals
            // "a.dll" from the same folder. Only the text of the normalised paths is compared, so
            // this also works for a file that was just removed; links are not followed.
            if (std::filesystem::absolute(gauge.module_file).lexically_normal() ==
                std::filesystem::absolute(change.file).lexically_normal()) {
                running.push_back(gauge.name);
            }
        }
        if (running.empty()) {
            // Its gauges were taken out of the panel: nothing runs from it to reload.
            if (change.what == module_watch::change::rebuilt) {
                modules_.refused(change);
            }
            continue;
        }
        const std::string name = message_excerpt(change.file.filename().string());
        // The ending shared by the messages of a module that was not replaced, for example ";
        // altimeter, compass keep running as loaded".
        const std::string kept = "; " + joined(running) + (running.size() == 1 ? " keeps" : " keep") + " running as loaded";
        if (change.what == module_watch::change::removed) {
            note_reload(change.file, "removed", name + " was removed at " + time_of_day() + kept);
            continue;
        }
        if (change.what == module_watch::change::unreadable) {
            note_reload(change.file, "refused", name + " refused at " + time_of_day() + ": " + change.problem + kept);
            continue;
        }
        try {
            std::vector<std::string> reloaded = session_->replace_module(change.file, change.copy);
            // Only after replace_module() has returned: loaded() deletes the earlier copy, which
            // the gauges ran from until then.
            modules_.loaded(change);
            hand_made("modules reloaded while the panel ran");
            note_reload(change.file, "reloaded", joined(reloaded) + " reloaded at " + time_of_day());
        } catch (const bench_error& error) {
            modules_.refused(change);
            note_reload(change.file, "refused", name + " refused at " + time_of_day() + ": " + error.what() + kept);
        } catch (const standin::host_error& error) {
            modules_.refused(change);
            note_reload(change.file, "refused", name + " refused at " + time_of_day() + ": " + error.what() + kept);
        }
    }
    // Once for the whole batch, however many modules changed.
    if (!changes.empty()) {
        changed();
    }
    return !changes.empty();
}

json live_panel::reloads_json() const
{
    json reloads = json::array();
    for (const reload_entry& entry : reloads_) {
        reloads.push_back(
            {{"time", entry.time}, {"module", entry.module}, {"outcome", entry.outcome}, {"message", entry.message}});
    }
    return reloads;
}

}  // namespace bench
