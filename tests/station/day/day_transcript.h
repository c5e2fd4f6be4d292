// The day's transcript: each step's effect as the operator or a peer saw
// it, with the time since the fault that caused it. Kept whole as an
// artefact beside the screenshots, and printed at the end of the day.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace operatorday {

class Transcript {
public:
    using Clock = std::chrono::steady_clock;

    explicit Transcript(std::string file) : file_(std::move(file)), start_(Clock::now()), fault_(start_) {}

    // A new step: its title, and the fault it starts from now.
    void step(const std::string& title);
    // The fault of the step comes now (the time its effects are measured from).
    void fault(const std::string& what);
    // An effect seen, with the time since the step's fault.
    void saw(const std::string& effect);
    // A step left for later, said as such.
    void later(const std::string& what);

    const std::vector<std::string>& lines() const { return lines_; }
    std::string text() const;

private:
    void add(const std::string& line);

    std::string file_;
    Clock::time_point start_, fault_;
    std::vector<std::string> lines_;
};

}  // namespace operatorday
