// Shared by the configuration database's tests: entries that set nothing but
// their name, and another process that keeps the database open for reading.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "qzsnmp_conf.h"

namespace qzsnmptest {

// An entry named name, with the community if one is given, and every number
// unset so that resolution fills it from the later sources.
QZsnmpConfEntry* entry(const char* name, const char* community = nullptr);

// A forked process that opens the database for reading and keeps it open
// for as long as this object lives. Each ask() has it call answer once and
// returns what answer gave, as it came over a pipe (at most 256 bytes).
class ConfReader {
public:
    explicit ConfReader(const std::function<std::string()>& answer);
    ConfReader(const ConfReader&) = delete;
    ConfReader& operator=(const ConfReader&) = delete;
    ~ConfReader();

    bool started() const { return child_ > 0; }
    std::string ask();

private:
    pid_t child_ = -1;
    int ask_ = -1;
    int answer_ = -1;
};

}  // namespace qzsnmptest
