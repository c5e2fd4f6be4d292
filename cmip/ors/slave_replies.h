// The master's replies as a slave takes them into a database: one line of
// a recent-updates or download transfer, SEQUENCE { OCTET STRING line,
// BOOLEAN live }. Only a line of the file's own form is written.
#pragma once

#include <functional>
#include <string>

#include "orsfrw.h"
#include "qzcrecords.h"

enum class OrsReply {
    kMalformed,  // not a reply of that form, or not a line of the file's form
    kAdded,      // a live line added
    kDeleted,    // a live line marked deleted
    kUnchanged   // already there, no longer live, or refused by the file
};

// fresh: the file is a download being built, which takes live lines only
// and no deletions. changed(line, deleted) follows every change.
OrsReply applyUpdateReply(const QZcValue* reply, ORSfrw& db, bool fresh,
                          const std::function<void(const std::string&, bool)>& changed);
