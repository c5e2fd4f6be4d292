// The invoking user's cron table, line by line, and the changes the filter
// switch schedules make to it.
#pragma once

#include <string>
#include <vector>

#include "time_range.h"

class CronTable {
public:
    // Reads "crontab -l". False when it cannot run or answers with an error.
    bool read();
    // Hands every line to "crontab". False when crontab cannot be run or
    // refuses the table.
    bool write() const;

    // The first entry of the command that matches the time gets every
    // requested day; without one a line "<head>\t<command>" is appended.
    void schedule(const std::string& command, const TimeRange& r, bool atEnd);
    // Cancels the requested days at every entry of the command (in any of its
    // action forms) that matches the start time or, with two time values, the
    // end time.
    void cancel(const std::string& command, const TimeRange& r);

    const std::vector<std::string>& lines() const { return lines_; }
    void setLines(std::vector<std::string> lines) { lines_ = std::move(lines); }

private:
    std::vector<std::string> lines_;
};
