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
