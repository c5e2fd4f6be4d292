// What the nine SQL tools share: the verbose flag and its messages, the usage
// text, option parsing into the settings record, the error report, the
// output file named with -O, and signals recorded for the tools to act on
// between steps.
#pragma once

#include <csignal>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "zrdbapi.h"

namespace sqltool {

// ---- verbose messages

void setVerbose(bool on);
bool verbose();
// The verbose message: written to standard output and flushed at once when
// -v was given, nothing otherwise.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- usage

// The three blocks of the common options (functions, so that the tools'
// usage texts built at start-up find them made).
const std::vector<const char*>& commonBlock1();
const std::vector<const char*>& commonBlock2();
const std::vector<const char*>& commonBlock3();

struct Usage {
    FILE* (*stream)();                 // the tool's usage stream
    std::vector<const char*> lines;    // line one takes the program name as %1$s
};
// The lines of several blocks, in order.
std::vector<const char*> joinLines(std::initializer_list<std::vector<const char*>> blocks);
FILE* toStdout();
FILE* toStderr();

// Prints the usage text, one formatted write a line, and exits with 1.
[[noreturn]] void usage(const Usage& u, const char* program);

// ---- options

struct ToolOptions {
    const char* optionString;          // ":vhl:t:m:..."
    const char* notAccepted;           // "Not a Valid option.\n"
    const Usage* usageText;
    bool sayDefaultOptions = true;     // "Using default options.\n" with no arguments
};

// Parses the command line: the common options go into the settings record
// (an argument too long for its field is refused with the usage text), every
// other accepted option goes to `own` with its argument (null for a flag).
// An argument beginning with '-' gives the usage text; a missing argument and
// an option not accepted are reported, then the usage text.
void parseOptions(int argc, char** argv, const ToolOptions& tool, zrDbSettings* settings,
                  const std::function<void(int option, const char* argument)>& own);

// A number option: all digits (zrIsNumeric), else `invalidText` with the
// argument on standard error and status 1, without the usage text. Numbers
// too large for an int are refused the same way.
int numberArgument(const char* argument, const char* invalidText);

// The -C criterion of the query tools: a number option as above, from 1 to
// `last`, else "%d is not a valid value of criterion" and status 1.
int criterionArgument(const char* argument, const char* invalidText, int last);

// A text option that must be all digits (the time texts): the same test and
// text, the argument kept as it is.
const char* digitsArgument(const char* argument, const char* invalidText);

// The settings options -Z, -U, -P, -S that only some tools take, each into
// its field; false when the letter is none of them.
bool settingsOption(int option, const char* argument, zrDbSettings* settings, const ToolOptions& tool,
                    const char* program);

// ---- the run

struct RunTexts {
    const char* applicationId;
    const char* startText;        // to the trace
    const char* connecting;       // verbose
    const char* openFailure;      // verbose
    const char* errorLine;        // the tool's error line format (" %1$s\n" mostly)
    bool closeAfterOpenFailure = true;
};

// zrInitDb and the start trace (steps 3 and 4 of the frame); exits 1 on a
// failed initialisation.
void initDatabase(zrDbHandle* h, zrDbSettings* settings, const RunTexts& t);
// The connecting text, zrOpenDb, and on failure the report, the open-failure
// text, the close and status 1.
void openDatabase(zrDbHandle* h, const RunTexts& t);

// The handle's server message (error 51) or its error text, each with its
// format, then the database's own message when it gave one, on standard
// error.
void reportError(const zrDbHandle* h, const char* serverFormat, const char* textFormat);

// The long text that precedes a failed operation's report when the server
// gave the error.
extern const char kLongServerText[];

// zrCloseDb at the end; on failure the report in the given formats and the
// verbose close-failure text. The close's result (0 or -1).
int closeDatabase(zrDbHandle* h, const char* serverFormat, const char* textFormat);

// ---- the output file of -O

// Without a path: the screen text, records to standard output. With one:
// "Opening output log file.\n", the file made new (never an existing file or
// a link: `existsText` with the name, close, status 1), records there.
FILE* openOutputFile(zrDbHandle* h, const char* path, const char* screenText, const char* existsText);

// ---- signals

// The steps the signal clean-ups share: zrCancelSelect, with "Could not
// release linked list" logged and shown on failure (false then); and, when
// the handle is connected, the logged disconnect and zrCloseDb.
bool releaseSelection(zrDbHandle* h);
void disconnect(zrDbHandle* h);

// SIGINT, SIGQUIT and SIGTERM are only recorded; the tool looks at
// pendingSignal() between its steps.
void recordSignals();
int pendingSignal();
// "SIGINT", "SIGQUIT", "SIGTERM", else "<null>".
const char* signalName(int signal);

}  // namespace sqltool
