// What the trap and alert definition tools share: the super-user start with
// the configuration loaded (and locked), the reading of trap numbers and
// enterprise identifiers, and the notice to trapd.
#pragma once

#include <cstdint>

#include "qzwtrapconf.h"

// Ends the program unless the caller is root (status 1: a script must see
// that nothing was changed); loads the trap configuration and, with lock,
// takes its lock, both let go of when the program ends. A failure prints the
// call's text and ends with status 1.
TrapdConfLock* trapdefStart(bool lock);

enum class SpecificNumber { Ok, OutOfRange, NotANumber };
// Unsigned decimal digits and nothing else.
SpecificNumber readSpecificNumber(const char* text, uint32_t* value);

// The -s value, or the end of the program (status 1) with "ERROR: Specific
// Trap ... is out of range." or "... must be a number."; namedInText: the
// range text names the value.
uint32_t specificOrExit(const char* text, bool namedInText);

// A decimal int, an optional sign and digits and nothing else.
bool readNumber(const char* text, int* value);

// Writes trapd.conf (write_trapspec_file) or ends the program with status 1
// and the reason: "trapd.conf access error.", "trapd.conf lock error.", or,
// when the new file would not read back, what was wrong with it; the file is
// then as it was.
void writeTrapdConfOrExit(TrapdConfLock* lock);

// A dotted identifier, a leading "." optional. False when it is none.
bool readEnterpriseId(const char* text, ObjectID* oid, int* len);

// Tells trapd the file changed and waits until trapd has taken the notice
// (so the change is in force when the tool ends); a failure is only a
// warning (printed with the texts given, which differ between the tools).
void notifyTrapd(const char* notice, const char* cannotConnect, const char* cannotSend);
