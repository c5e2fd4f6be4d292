#include "cron_table.h"

#include <stdio.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// An entry: its five time fields and its command part (from the first "/").
struct Entry {
    std::string fields[5];
    std::string command;
};

bool isEntry(const std::string& line)
{
    return !line.empty() && line[0] != '#';
}

Entry splitEntry(const std::string& line)
{
    Entry e;
    std::istringstream words(line);
    for (auto& f : e.fields)
        words >> f;
    size_t slash = line.find('/');
    if (slash != std::string::npos)
        e.command = line.substr(slash);
    return e;
}

// A field of up to two characters as a number; anything else never matches.
int fieldNumber(const std::string& f)
{
    if (f.empty() || f.size() > 2)
        return -1;
    for (char c : f) {
        if (!isdigit(static_cast<unsigned char>(c)))
            return -1;
    }
    return std::atoi(f.c_str());
}

bool matchesTime(const Entry& e, const TimeRange& r, bool atEnd)
{
    if (r.wholeDay)
        return true;
    int minute = atEnd ? r.endMinute : r.startMinute;
    int hour = atEnd ? r.endHour : r.startHour;
    return fieldNumber(e.fields[0]) == minute && fieldNumber(e.fields[1]) == hour;
}

// The command part runs this command: the text is the whole command or is
// followed by a blank, so a socket or name that merely begins with another's
// does not count.
bool runsCommand(const Entry& e, const std::string& command)
{
    return e.command.compare(0, command.size(), command) == 0 &&
           (e.command.size() == command.size() || e.command[command.size()] == ' ');
}

void readDays(const std::string& field, bool days[7])
{
    if (field == "*") {
        for (int d = 0; d < 7; ++d)
            days[d] = true;
        return;
    }
    const char* p = field.c_str();
    while (*p) {
        if (!isdigit(static_cast<unsigned char>(*p))) {
            ++p;
            continue;
        }
        long first = std::strtol(p, const_cast<char**>(&p), 10);
        long last = first;
        if (*p == '-' && isdigit(static_cast<unsigned char>(p[1]))) {
            ++p;
            last = std::strtol(p, const_cast<char**>(&p), 10);
        }
        for (long d = first; d <= last; ++d) {
            if (d >= 0 && d <= 6)
                days[d] = true;
        }
    }
}

std::string dayField(const bool days[7])
{
    std::string f;
    int n = 0;
    for (int d = 0; d < 7; ++d) {
        if (days[d]) {
            ++n;
            if (!f.empty())
                f += ',';
            f += static_cast<char>('0' + d);
        }
    }
    return n == 7 ? "*" : f;
}

// Sets one day of the entry on or off. False when the entry is left with no
// day (the caller deletes it).
bool setDay(std::string& line, int day, bool on)
{
    Entry e = splitEntry(line);
    bool days[7] = {};
    readDays(e.fields[4], days);
    if (days[day] == on)
        return true;
    days[day] = on;
    std::string field = dayField(days);
    if (field.empty())
        return false;
    line = e.fields[0] + " " + e.fields[1] + " " + e.fields[2] + " " + e.fields[3] + " " +
           field + "\t" + e.command;
    return true;
}

}  // namespace

bool CronTable::read()
{
    FILE* p = popen("crontab -l 2>/dev/null", "r");
    if (!p)
        return false;
    lines_.clear();
    lines_.reserve(100);
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t n;
    bool first = true;
    while ((n = getline(&buf, &cap, p)) >= 0) {
        std::string line(buf, static_cast<size_t>(n));
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (first && line.compare(0, 8, "crontab:") == 0) {
            free(buf);
            pclose(p);
            return false;
        }
        first = false;
        lines_.push_back(line);
    }
    free(buf);
    // A user without a table yet gets none, with a non-zero status: that is
    // an empty table, not a failure.
    return pclose(p) != -1;
}

bool CronTable::write() const
{
    FILE* p = popen("crontab -", "w");
    if (!p)
        return false;
    for (const auto& line : lines_) {
        fputs(line.c_str(), p);
        fputc('\n', p);
    }
    int status = pclose(p);
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void CronTable::schedule(const std::string& command, const TimeRange& r, bool atEnd)
{
    for (auto& line : lines_) {
        if (!isEntry(line))
            continue;
        Entry e = splitEntry(line);
        if (!runsCommand(e, command) || !matchesTime(e, r, atEnd))
            continue;
        for (int d = 0; d < 7; ++d) {
            if (r.everyDay || r.days[d])
                setDay(line, d, true);
        }
        return;
    }
    lines_.push_back((atEnd ? r.endHead() : r.startHead()) + "\t" + command);
}

void CronTable::cancel(const std::string& command, const TimeRange& r)
{
    for (size_t i = 0; i < lines_.size();) {
        if (!isEntry(lines_[i])) {
            ++i;
            continue;
        }
        Entry e = splitEntry(lines_[i]);
        bool hit = runsCommand(e, command) &&
                   (matchesTime(e, r, false) || (r.timeValues == 2 && matchesTime(e, r, true)));
        if (!hit) {
            ++i;
            continue;
        }
        bool deleted = r.everyDay;
        for (int d = 0; d < 7 && !deleted; ++d) {
            if (r.days[d] && !setDay(lines_[i], d, false))
                deleted = true;
        }
        if (deleted)
            lines_.erase(lines_.begin() + static_cast<long>(i));
        else
            ++i;
    }
}
