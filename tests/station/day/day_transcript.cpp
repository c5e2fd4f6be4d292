/*
 * Gathers the transcript's lines in memory, each public call that adds one passing through add,
 * which rewrites the file; step and fault reset the instant that saw measures from.
 */
#include "day_transcript.h"

#include <cstdio>

#include "qztest.h"

namespace operatorday {

namespace {

std::string seconds(Transcript::Clock::duration d) {
    char text[32];
    // The cast drops what is below a millisecond: 1234.9 ms prints as "1.234 s".
    std::snprintf(text, sizeof text, "%.3f s",
                  std::chrono::duration_cast<std::chrono::milliseconds>(d).count() / 1000.0);
    return text;
}

}  // namespace

void Transcript::step(const std::string& title) {
    fault_ = Clock::now();
    add("");
    add("== " + title + " (" + seconds(fault_ - start_) + " into the day)");
}

void Transcript::fault(const std::string& what) {
    fault_ = Clock::now();
    add("   fault: " + what);
}

// Leaves fault_ as it is, so several effects in a row all count from the same fault.
void Transcript::saw(const std::string& effect) { add("   +" + seconds(Clock::now() - fault_) + "  " + effect); }

void Transcript::later(const std::string& what) { add("   (not yet joined: " + what + ")"); }

std::string Transcript::text() const {
    std::string all;
    for (const std::string& l : lines_) all += l + "\n";
    return all;
}

void Transcript::add(const std::string& line) {
    lines_.push_back(line);
    // Written whole after each line, so that a day cut short keeps its steps.
    qztest::writeFile(file_, text(), 0644);
}

}  // namespace operatorday
