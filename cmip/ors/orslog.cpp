// The 52 messages of the registration daemon, in catalogue order.
#include "orslog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "qzdaemon.h"
#include "qztl.h"

namespace {

// Position is meaning here: callers pass an index from 0 to 51, and ORSLog and ORSTrace pass index
// + 1 as the message number beside the text. Inserting, removing or reordering an entry therefore
// renumbers those after it. Placeholders are positional because the values come in one fixed
// order, file, line, v1, v2, while the texts mostly print file and line last. %1$s is the file,
// %2$d the line, %3$s is v1 and %4$s is v2, which index 41 alone uses.
const char* const kMessages[52] = {
    "REGSVCD default message --> file : line = %1$s : %2$d\n",
    "Unexpected failure accessing ORS database, terminating in %3$s.\nfile : line = %1$s : %2$d\n",
    "%3$s can not talk to postmaster; terminating.\nfile : line = %1$s : %2$d\n",
    "Insufficient memory; terminating in %3$s.\nfile : line = %1$s : %2$d\n",
    "Error talking to QZSPMD; terminating in %3$s.\nfile : line = %1$s : %2$d\n",
    "Unrecognized command line arguments.  Terminating.\nfile : line = %1$s : %2$d\n",
    "REGSVCD may only be executed by superuser.  Terminating.\nfile : line = %1$s : %2$d\n",
    "Illegal internal state detected in %3$s; terminating.\nfile : line = %1$s : %2$d\n",
    "Unexpected failure accessing ORS database in %3$s.\nfile : line = %1$s : %2$d\n",
    "Corrupt ORS database detected in %3$s.\nfile : line = %1$s : %2$d\n",
    "%3$s is registered as ORS master,\nbut does not have control of its database.\nfile : line = %1$s : %2$d\n",
    "%3$s is registered as ORS slave,\nbut does not have control of its database.\nfile : line = %1$s : %2$d\n",
    "Unable to properly initialize Tracing/Logging.\nfile : line = %1$s : %2$d\n",
    "Non-fatal error talking to QZSPMD in %3$s.\nfile : line = %1$s : %2$d\n",
    "Got unexpected error from QZcClose.\nfile : line = %1$s : %2$d\n",
    "Got unexpected error from QZcReceive.\nfile : line = %1$s : %2$d\n",
    "Insufficient memory detected in %3$s.\nfile : line = %1$s : %2$d\n",
    "No master ORS node registered in this database.\nfile : line = %1$s : %2$d\n",
    "REGSVCD procedure trace.  Entering %3$s.\n file : line = %1$s : %2$d\n",
    "Unexpected error encoding data in %3$s.\nfile : line = %1$s : %2$d\n",
    "Something strange detected in %3$s.\nfile : line = %1$s : %2$d\n",
    "Unable to create and initialize %3$s object.\nfile : line = %1$s : %2$d\n",
    "Garabage collection requested at inopportune time; rejected.\nfile : line = %1$s : %2$d\n",
    "Removing slave node %3$s from ORS database.\nfile : line = %1$s : %2$d\n",
    "Changing ORS master node to be %3$s.\nfile : line = %1$s : %2$d\n",
    "Unexpected error getting confirmation information in %3$s.\nfile : line = %1$s : %2$d\n",
    "QZSPMD requested a shutdown.  Terminating normally.\nfile : line = %1$s : %2$d\n",
    "REGSVCD leaving master mode.\nfile : line = %1$s : %2$d\n",
    "REGSVCD leaving read-only mode.\nfile : line = %1$s : %2$d\n",
    "REGSVCD starting up on node %3$s.\nfile : line = %1$s : %2$d\n",
    "REGSVCD starting up.\nWARNING: %3$s not found in hosts database.\nfile : line = %1$s : %2$d\n",
    "REGSVCD entering master mode.\nfile : line = %1$s : %2$d\n",
    "REGSVCD entering slave mode.\nfile : line = %1$s : %2$d\n",
    "REGSVCD entering read-only mode.\nfile : line = %1$s : %2$d\n",
    "The ORS database has just had a successful garbage collection.\nfile : line = %1$s : %2$d\n",
    "Unexpected error sending an error resonse.\nfile : line = %1$s : %2$d\n",
    "Unexpected error decoding data in %3$s.\nfile : line = %1$s : %2$d\n",
    "Unexpected error sending a request or response in %3$s.\nfile : line = %1$s : %2$d\n",
    "Bad time information received from CMIS confirmation.\nfile : line = %1$s : %2$d\n",
    "Unexpected CMIS error received in confirm in %3$s.\nfile : line = %1$s : %2$d\n",
    "Unexpected TCP socket error in %3$s.\nfile : line = %1$s : %2$d\n",
    "Node %3$s claims to be my master, but %4$s is my master.\nfile : line = %1$s : %2$d\n",
    "REGSVCD leaving slave mode.\nfile : line = %1$s : %2$d\n",
    "Successfully added my slave entry to master ORS database.\nfile : line = %1$s : %2$d\n",
    "Calling select in %3$s.\nfile : line = %1$s : %2$d\n",
    "Select call returned in %3$s.\nfile : line = %1$s : %2$d\n",
    "Wrong information in indicate detected in %3$s.\nfile : line = %1$s : %2$d\n",
    "Access violation detected in %3$s.\nfile : line = %1$s : %2$d\n",
    "%3$s is owned by or writable by non-superuser.\nfile : line = %1$s : %2$d\n",
    "Failed to create ORS cache.  Performance may be poor.\nfile : line = %1$s : %2$d\n",
    "Adding slave node %3$s to ORS database.\nfile : line = %1$s : %2$d\n",
    "An entry from previous local database failed to get uploaded\non account if inadequate permissions.\nfile : line = %1$s : %2$d\n",
};

// Shared by ORSLog and ORSTrace, so that both pass the same component number.
const int kComponent = 82;

// An index outside the table falls back to 0, the default message, so -1 and 52 both give 0 while
// 51 stays 51. The bound is written out by hand and has to change together with the size of
// kMessages.
int clampIndex(int index) { return index < 0 || index > 51 ? 0 : index; }

// The source file a message names, without the directories of the tree it
// was built in: where the build ran is nothing to the administrator who
// reads the line, and would differ from one build to the next.
const char* sourceName(const char* file) {
    // A null name becomes an empty string, so callers can pass the result on without a test of
    // their own.
    if (!file) return "";
    const char* slash = strrchr(file, '/');
    // The result points into the caller's string and nothing is copied, so it lives only as long
    // as that string. "a/b/x.cpp" gives "x.cpp", and a name without a slash comes back whole.
    return slash ? slash + 1 : file;
}

// The text with its positional values put in, for the daemon's own log.
std::string expand(const char* fmt, const char* file, int line, const char* v1, const char* v2) {
    std::string out;
    for (const char* p = fmt; *p; p++) {
        // Only the exact four-character forms %1$s to %4$s, or the same with d, count as
        // placeholders; any other percent sign is copied as it stands. The tests run left to right
        // and stop at the first mismatch, so a percent sign near the end of the text never leads
        // to a read past the terminator.
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '4' && p[2] == '$' && (p[3] == 's' || p[3] == 'd')) {
            // The digit alone picks the value; the closing s or d is not consulted. With v1 "a"
            // and v2 "b", index 41 begins "Node a claims to be my master, but b is my master."
            switch (p[1]) {
                case '1': out += file ? file : ""; break;
                case '2': out += std::to_string(line); break;
                case '3': out += v1 ? v1 : ""; break;
                case '4': out += v2 ? v2 : ""; break;
            }
            // Three steps here and one from the loop pass the four characters of the placeholder.
            // Inserted values go straight to the output and are not scanned, so a percent sign
            // inside one stays literal.
            p += 3;
        } else {
            out += *p;
        }
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Used for the daemon's own log only; the catalogue call gets the numeric level. A level outside
// the four named ones is still logged, as "LOG".
const char* levelName(int level) {
    switch (level) {
        case ORSLINFO: return "INFO";
        case ORSLWARNING: return "WARNING";
        case ORSLERROR: return "ERROR";
        case ORSLDISASTER: return "DISASTER";
        default: return "LOG";
    }
}

}  // namespace

// Returns the raw text, with placeholders and closing newline still in it. The string is static,
// so the caller must not free it.
const char* ORSMessageText(int index) { return kMessages[clampIndex(index)]; }

// Sends one message to two places: QZuLogS gets the format and all five values, while the daemon's
// log gets text already expanded, which can hold only v1 and v2.
void ORSLog(int level, const char* file, int line, int index, const char* v1, const char* v2, const char* v3,
            const char* v4, const char* v5) {
    // Clamped before anything else, so that the number and the text come from the same entry in
    // both logs.
    index = clampIndex(index);
    file = sourceName(file);
    // Null values are replaced by empty strings on the way out, but v1 and v2 themselves stay
    // unchanged; expand makes its own null test.
    QZuLogS(kComponent, static_cast<unsigned>(level), "regsvcd.cat", 1, index + 1, kMessages[index], file, line,
            v1 ? v1 : "", v2 ? v2 : "", v3 ? v3 : "", v4 ? v4 : "", v5 ? v5 : "");
    // The daemon's log too, one line a record, naming the message by number.
    qzdLog("%s %d: %s", levelName(level), index + 1, expand(kMessages[index], file, line, v1, v2).c_str());
}

// Prepares its arguments just as ORSLog does but hands them to QZuTraceS alone, so a trace leaves
// no record through qzdLog.
void ORSTrace(int level, const char* file, int line, int index, const char* v1, const char* v2, const char* v3,
              const char* v4, const char* v5) {
    index = clampIndex(index);
    file = sourceName(file);
    QZuTraceS(kComponent, static_cast<unsigned>(level), "regsvcd.cat", 1, index + 1, kMessages[index], file, line,
              v1 ? v1 : "", v2 ? v2 : "", v3 ? v3 : "", v4 ? v4 : "", v5 ? v5 : "");
}
