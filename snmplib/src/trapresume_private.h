// What a resuming trap session keeps, and the calls the stream receive and
// the session's close make.
#pragma once

#include <cstdint>
#include <string>

#include "qzsnmp_session.h"

struct QZtrapResumeState {
    std::string path;
    bool answered = false;  // trapd's RESUMED has come
    // Numbers of the stream (QZ_TRAPSTREAM_FROM_NOW: none yet).
    uint64_t returned = 0;  // the last trap the session returned
    uint64_t taken = 0;     // the last one whose turn is over
    uint64_t saved = 0;     // what the file holds
    long long savedAtMs = 0;
    uint64_t missed = 0;    // not yet asked for
    uint64_t keptBelow = 0; // while not 0: the traps from it on are held by the reader
};

// A RESUMED record's message arrived.
void _QZsnmpTrapResumeAnswered(QZsnmpSession* s, QZtrapResumeState* st, const uint8_t* message);
// A trap record is being returned.
void _QZsnmpTrapResumeCounted(QZsnmpSession* s, QZtrapResumeState* st);
// The session closes: what was taken is written, the state freed.
void _QZsnmpTrapResumeFree(QZtrapResumeState* st);
