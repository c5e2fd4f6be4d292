// The report of a framework exception on standard error, as the clearing
// tool prints it: every line cut to 510 characters, and a blank line after
// each line of the record's content.
#pragma once

#include "qdl.h"

#include <string>

// The report's text, for the type name and record given.
std::string qdlExceptionReportText(const char* type, const QDL_ExceptionRecord* record);

// Prints the report of the exception that the frame holds.
void printQdlException(int frame);
