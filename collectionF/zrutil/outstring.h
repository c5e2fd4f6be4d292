// Outstrings: texts printed once per object in which references such as
// "%Selection Name%" are replaced by that object's values. The scanner and
// parser turn an outstring into a TCompositeOutput; printObjects prints it.
#pragma once

#include <string>

#include "output.h"
#include "qzwrecords.h"

// Parses outstring and prints it for each object of objects (a newline after
// each object that printed anything), or once without an object when objects
// is null and withoutObjects is set. A composite that the caller prepared
// (with argument values) is filled and printed and stays the caller's; else
// one is made for the call. Not reentrant: the scanner's state is global.
void printObjects(const QZwObjectIdList* objects, const char* outstring, TCompositeOutput* composite,
                  bool withoutObjects);

// The scanner, exposed for its tests: the tokens of an outstring, each as
// "KIND:text", and what the scanner wrote for stray percent signs.
enum OutstringToken { kTokEnd = 0, kTokDelim, kTokWord, kTokReference, kTokSpace };
struct OutstringScan {
    std::string tokens;   // "WORD:ab|SPACE: |..." (kinds joined with '|')
    std::string echoed;   // the stray percent signs, in order
};
OutstringScan scanOutstringForTest(const char* outstring);
