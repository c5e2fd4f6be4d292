// The readable report of a framework exception, line by line, shared by the
// programs that print or log one: the type line, and for the relational
// interface's own errors the record's fields and the block of its subtype.
#pragma once

#include "qdl.h"

#include <functional>
#include <string>

enum class QdlReportLine {
    kType,    // "Exception: <type>"
    kName,    // "Exception Name: <name>"
    kField,   // the record's catalog, key, default message and time stamp
    kBlock,   // the lines of the subtype's block
};

// Calls `line` once per report line, without a line feed. `type` is the
// type name the report is about (eh_current_type, or the record's name);
// only when it agrees with the relational interface's error type over the
// shorter of the two does the record's content follow. Empty or null texts
// give no line; the key and time stamp lines always appear.
void qdlReportException(const char* type, const QDL_ExceptionRecord* record,
                        const std::function<void(QdlReportLine, const std::string&)>& line);
