// The frame the five collection tools share: the option conventions, the
// start-up (initialise, connect, the output file), the verbose printer, the
// output writer, and the ending with its exit status.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "zrcolayer.h"

// The texts in which the tools' frames differ.
struct ColToolTexts {
    const char* app;            // application id and program name
    const char* initFailed;     // "Could not initialize database\n"
    const char* openFailed;     // "Could not open database. See logfile %s for details\n"
    const char* openFailedLog;  // "Could not open database."
    const char* connected;      // "Connected to %s Server\n"
    const char* connectedLog;   // "Connected to database"
    const char* executing;      // "Executing zrDataSumCol utility"
    const char* opening;        // verbose line before the output file opens, or null
    const char* closing;        // "Closing the output log file\n"
    const char* disconnecting;  // "Disconnecting from database server\n"
    const char* closeFailed;    // verbose "Could not close database.\n"
    const char* closeFailedLog; // log line on a failed close, or null
    const char* succeeded;      // "zrDataSumCol completed successfully\n"
    const char* failedLine;     // "zrDataSumCol failed.See logfile %s for details\n"
};

class ColTool {
public:
    ColTool(const ColToolTexts& texts, std::vector<const char*> usage) : t_(texts), usage_(std::move(usage)) {}

    // The option loop of the frame; letter gets the tool's own letters
    // (false: "Not a Valid option.\n" and the usage). -l, -t, -m, -v, -h
    // and -O (when allowO) are the frame's.
    void parse(int argc, char** argv, const char* optstring, bool allowO,
               const std::function<bool(int letter, const char* value)>& letter);
    [[noreturn]] void usage();

    // Initialise, connect, open the output file: exits 1 on failure.
    void start() {
        init();
        connect();
    }
    void init();
    void connect();
    // The ending: close the output file and the database, the final line;
    // returns the exit status (closeStatus: what a failed close gives when
    // the run did not fail).
    int end(int closeStatus);

    void trace(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void writeOutput(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void log(const std::string& text) { zrLog(&extcma, text); }

    zrDbHandle extcma;
    zrDbSettings db;
    int verbose = 0;
    const char* outfileName = nullptr;
    FILE* fp = nullptr;
    bool failed = false;
    const char* program = "";  // base name of argv[0]

private:
    [[noreturn]] void outputFailed();
    ColToolTexts t_;
    std::vector<const char*> usage_;
};

// The database failure line the tools print when a selection or deletion fails.
extern const char* const kColDbFailure;

// The selection options of the query and deletion tools: -V, -E, -F, -T,
// -I, -H into the selection record. A value longer than its field is kept
// aside (tooLong) so that the selection fails with error 28 as the layer's
// length check would have it.
struct ColSelection {
    ColDataSel sel{};
    int varInfoData = 0;
    int expInfoData = 0;
    std::string tooLong;  // the first value that does not fit
    size_t tooLongLimit = 0;
    // false: not a selection letter.
    bool option(ColTool& tool, int letter, const char* value);
    // After -V/-E: the message and the usage when neither was given.
    void require(ColTool& tool);
    // true when the selection may go to the layer; else error 28 recorded.
    bool fits(zrDbHandle* h) const;
};
