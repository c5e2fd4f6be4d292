// Reader of configuration lines: comments, blank lines and continuation lines.
#pragma once

#include <cstdio>

// Size of a line buffer handed to getLine, and so the longest logical line
// (continuations included) that can be returned: 8191 characters plus the NUL.
enum { QZ_LINE_BUFSIZE = 8192 };

// Returns the next meaningful line of fp, or null at end of file or on a read
// error (callers treat null as the end).
//  - buf is a buffer of at least QZ_LINE_BUFSIZE bytes, or null for the
//    library's own process-wide buffer; the result points into it.
//  - linecnt, when not null, is incremented for every physical line read.
// Blank lines and comment lines are skipped; text from the first `#` on is
// dropped (a `#` that is the second byte of a double-byte character does not
// start a comment); a backslash at the end of a line joins the next line in
// its place; leading and trailing white space is removed. When a joined line
// runs into a comment, it ends there and keeps the white space before the `#`.
// A line, or a joined line, that does not fit in the buffer is skipped as a
// whole and recorded in the warnings below; it is never returned in pieces.
char* getLine(FILE* fp, char* buf, int* linecnt);

// What getLine had to leave out since the process started or the last reset.
struct LineReaderWarnings {
    unsigned long longLines;  // logical lines skipped because they were too long
    int lastLongLine;         // line counter at the end of the last one (0 without a counter)
};

LineReaderWarnings getLineWarnings();
void getLineResetWarnings();
