#include "qdlreport.h"

#include "qdl_report.h"

#include <cstdio>

std::string qdlExceptionReportText(const char* type, const QDL_ExceptionRecord* record) {
    std::string out;
    qdlReportException(type, record, [&](QdlReportLine kind, const std::string& text) {
        bool warning = kind == QdlReportLine::kType || kind == QdlReportLine::kName;
        std::string line = warning ? "WARNING: " + text : text;
        // The line's 512-byte buffer: 510 characters, the line feed and the zero.
        out += line.substr(0, 510);
        // The name and the record's fields are each followed by a blank line.
        out += kind == QdlReportLine::kName || kind == QdlReportLine::kField ? "\n\n" : "\n";
    });
    return out;
}

void printQdlException(int frame) {
    fputs(qdlExceptionReportText(eh_current_type(), eh_current(frame)).c_str(), stderr);
}
