/*
 * Runs competing pieces of work in turns and reports how fast each one went. The constructor does
 * all the timing and fills one list of rates per contender, indexed by round; the queries then
 * look those lists up by name and reduce them to a median with its extremes. Entry r of every list
 * comes from round r, which is what lets two contenders be compared round by round.
 */
#include "interleaved_rounds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace panel_benchmark {

spread spread_of(std::vector<double> values)
{
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An even count has no middle value: 1, 2, 4, 8 gives (2 + 4) / 2 = 3.
    const double median = values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {median, values.front(), values.back()};
}

interleaved_rounds::interleaved_rounds(std::vector<contender> contenders, int rounds, double seconds, int warm_up_frames)
    : contenders_(std::move(contenders)), rates_(contenders_.size()), rounds_(rounds)
{
    using clock = std::chrono::steady_clock;
    for (contender& each : contenders_) {
        if (each.before_round) {
            each.before_round();
        }
        for (int frame = 0; frame < warm_up_frames; ++frame) {
            each.one_frame();
        }
    }
    for (int round = 0; round < rounds; ++round) {
        for (size_t turn = 0; turn < contenders_.size(); ++turn) {
            // With three contenders round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0. Rates are filed
            // under which, not turn, so they stay with their contender.
            const size_t which = (turn + static_cast<size_t>(round)) % contenders_.size();
            contender& each = contenders_[which];
            if (each.before_round) {
                each.before_round();
            }
            const auto start = clock::now();
            const auto until = start + std::chrono::duration<double>(seconds);
            long frames = 0;
            auto now = start;
            do {
                each.one_frame();
                ++frames;
                now = clock::now();
            } while (now < until);
            // Divides by the time really taken, since the last frame usually ends after until.
            rates_[which].push_back(static_cast<double>(frames) / std::chrono::duration<double>(now - start).count());
        }
    }
}

const std::vector<double>& interleaved_rounds::rates(const std::string& name) const
{
    for (size_t i = 0; i < contenders_.size(); ++i) {
        if (contenders_[i].name == name) {
            return rates_[i];
        }
    }
    throw std::logic_error("no contender named " + name);
}

spread interleaved_rounds::rate(const std::string& name) const
{
    return spread_of(rates(name));
}

spread interleaved_rounds::ratio(const std::string& name, const std::string& against) const
{
    const std::vector<double>& ours = rates(name);
    const std::vector<double>& theirs = rates(against);
    std::vector<double> ratios;
    // Dividing within a round cancels a slowdown shared by both: 100 and 50 against 50 and 25 give
    // 2 twice.
    for (size_t round = 0; round < ours.size() && round < theirs.size(); ++round) {
        ratios.push_back(ours[round] / theirs[round]);
    }
    return spread_of(ratios);
}

std::string rate_text(const spread& figure)
{
    char text[96];
    std::snprintf(text, sizeof text, "%9.0f (%.0f-%.0f)", figure.median, figure.lowest, figure.highest);
    return text;
}

std::string ratio_text(const spread& figure)
{
    char text[96];
    std::snprintf(text, sizeof text, "%5.2fx (%.2f-%.2f)", figure.median, figure.lowest, figure.highest);
    return text;
}

}  // namespace panel_benchmark
