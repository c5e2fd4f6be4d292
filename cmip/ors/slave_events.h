// The master's update events as a slave applies them to its copy: a new
// entry event (NE) carries whole database lines, a deleted entry event (DE)
// lines with their deletion times, both with the master's checksum after
// the change. Elements of another form are passed over one by one, so a
// part the slave cannot use never costs it the rest.
#pragma once

#include <functional>
#include <string>

#include "orsfrw.h"
#include "qzcrecords.h"

struct OrsEventResult {
    bool shapeOk = false;        // a SEQUENCE of the checksum Text and a SEQUENCE of lines
    int applied = 0;             // lines added or deleted
    int unchanged = 0;           // lines already there, or no longer live
    int skipped = 0;             // elements of another form
    int failed = 0;              // lines the database refused
    bool checksumAgrees = false; // the copy's checksum is the master's after it all
};

// action 7 (NE) or 8 (DE); changed(line, deleted) follows every line that
// changed the database (for the registration cache).
OrsEventResult applyUpdateEvent(int action, const QZcValue* info, ORSfrw& db,
                                const std::function<void(const std::string&, bool)>& changed);

// A time as the master writes it into a line: eight lower-case hexadecimal
// digits.
bool orsTimeText(const std::string& t);
