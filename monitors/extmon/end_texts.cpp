/*
 * Turns an exit status into the words that tell why a feeder ended. The status is looked up in a
 * table whose wording serves as the built-in text for the message catalogue, and the placeholders
 * are then filled in; a status outside the table gets a general text that depends on whether a
 * signal came.
 */
#include "end_texts.h"

#include <cstdio>

#include "extmon_msg.h"

namespace {

// One exit status with its message number in set 1, the built-in text and, for some causes, a
// trace line; null means no such line.
struct Row {
    int status;
    int message;
    const char* text;
    const char* traceLine;  // with the program name (and host and port for 15)
};

const Row kRows[] = {
    {0, 1, "Processing completed successfully", nullptr},
    {9, 3, "Processing terminated: invalid community name", "%s: Invalid community name\n"},
    {10, 2, "Processing terminated: QZSTOP command received", "%s: QZSTOP command received\n"},
    {14, 4, "Processing terminated: invalid update sequence ID", "%s: Invalid update sequence ID\n"},
    {15, 5, "%1$s: Error in sending request to host(%2$s) port(%3$s)\n",
     "%s: Error in sending request to host(%s) port(%s)\n"},
    {50, 6, "Processing terminated: topology bulk load file error", nullptr},
    {55, 7, "Processing terminated: update application object field error", nullptr},
    {99, 8, "Processing terminated: signal received", nullptr},
};

// Passes all three values whatever the format uses; printf ignores the surplus ones. A result
// longer than 1023 characters is cut.
std::string filled(const char* fmt, const std::string& a, const std::string& b, const std::string& c) {
    char buf[1024];
    snprintf(buf, sizeof buf, fmt, a.c_str(), b.c_str(), c.c_str());
    return buf;
}

}  // namespace

FeederEndText feederEndText(int status, bool signalled, const std::string& program, const std::string& host,
                            const std::string& port) {
    FeederEndText out;
    for (const Row& r : kRows) {
        if (r.status != status) continue;
        // Status 99 also ends a feeder that received no signal (its
        // notification socket); the table's text is the signal's.
        out.text = filled(extmonMsg(1, r.message, r.text), program, host, port);
        if (r.traceLine) out.traceLine = filled(r.traceLine, program, host, port);
        return out;
    }
    // Reached by statuses without a row: 16 or 28, say, give message 9 unless a signal was
    // received.
    out.text = signalled ? extmonMsg(1, 8, "Processing terminated: signal received")
                         : extmonMsg(1, 9, "Processing terminated: error encountered");
    return out;
}
