// A small driver of the registration parse for tests: the tokens of a text,
// the outcome and messages of a parse, and the function table and fake
// records the parse's meaning works on.
#pragma once

#include <string>
#include <vector>

#include "registration/Parser.h"

namespace regtest {

// The tokens of a text, "NAME" or "NAME(value)" joined by spaces, then
// "@line" with the line count after the last token. With `accelAfter` n >= 0
// the scanner is asked for accelerator mode right after the n-th token.
std::string tokens(const std::string& text, int accelAfter = -1);

struct Outcome {
    int errors = 0;
    int warnings = 0;
    int succeeded = 0;
    std::vector<std::string> messages;  // the queued entries, taken
};

Outcome parseText(const std::string& text, int kind = parseAppText);
Outcome parseFile(const std::string& path, int kind = parseAppFile, int verbose = 0, int verifyOnly = 0);
// The queued entries, in order; the queue is emptied.
std::vector<std::string> takeMessages();
// A message body without its separators, "File:"/"Line:" lines kept.
std::string body(const std::string& entry);

// Writes a file below the test's private /tmp and gives its path.
std::string writeFile(const std::string& name, const std::string& content);

// The rows the tests name: action, menu, nothing, exit (no argument) and
// new_map; and handlers that make the fake records keep their texts.
void installWorld();
// Forgets every application, class and type the parses of this process
// defined, so each test starts from empty tables.
void forgetRegistry();

// A cached field the fake atlas answers for (id, name, type, flags).
void addField(unsigned int id, const char* name, int type, unsigned int flags);
void clearFields();

}  // namespace regtest
