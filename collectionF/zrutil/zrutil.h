// What the parts of zrUtil share: the program's name, the end of the program
// and the object lookup by name.
#pragma once

#include "qzwrecords.h"

// argv[0]; the prefix of system error texts.
extern const char* ProgramName;

// The object named by text: with numbersAccepted a text of decimal digits is
// the object id itself; else the object of that selection name or host name,
// or of the host the text names or whose address it is. 0 when none.
QZwObjectId objectIdFromName(const char* text, bool numbersAccepted);

// Flushes the output and ends the program.
[[noreturn]] void exitProgram(int status);

// Prints a failed call's message (printf format, one %s for the reason) to
// standard output and makes the program end with status 1, so scripts see
// what a reader of the output sees.
void reportFailure(const char* format, const char* reason);

// Makes the program end with status 1 after a failure already reported.
void markFailed();

// 1 after a reported failure, else 0.
int programStatus();
