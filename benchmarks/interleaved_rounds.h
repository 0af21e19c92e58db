#pragma once

// Timing that stays honest on a shared, noisy machine: every contender of a
// comparison runs in each round, in an order turned by one each round, so
// that a slow spell of the machine falls on all of them; figures are medians
// of the rounds with their lowest and highest, and a ratio is the median of
// the rounds' own ratios.

#include <functional>
#include <string>
#include <vector>

namespace panel_benchmark {

struct contender {
    std::string name;
    std::function<void()> one_frame;  // one unit of work: a frame, a cycle, a copy
    std::function<void()> before_round = {};  // untimed, before each of its rounds
};

struct spread {
    double median = 0, lowest = 0, highest = 0;
};

spread spread_of(std::vector<double> values);

class interleaved_rounds {
public:
    // Each contender runs for at least `seconds` a round, after one unmeasured
    // warm-up of `warm_up_frames` frames.
    interleaved_rounds(std::vector<contender> contenders, int rounds, double seconds, int warm_up_frames);

    // Frames a second of the contender.
    spread rate(const std::string& name) const;
    // The rounds' ratios of one contender's rate to another's.
    spread ratio(const std::string& name, const std::string& against) const;
    const std::vector<contender>& contenders() const { return contenders_; }
    int rounds() const { return rounds_; }

private:
    const std::vector<double>& rates(const std::string& name) const;

    std::vector<contender> contenders_;
    std::vector<std::vector<double>> rates_;  // per contender, per round
    int rounds_;
};

// "1234 (1200-1260)" and "4.21x (4.10-4.35)".
std::string rate_text(const spread& figure);
std::string ratio_text(const spread& figure);

}  // namespace panel_benchmark
