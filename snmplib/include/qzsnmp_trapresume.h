// Readers of the trap stream that lose nothing across their own restart.
//
// trapd numbers the trap records it passes on and keeps the latest in a
// backlog (qzsnmp_trapstream.h, RESUME and RESUMED). A reader keeps the
// number of the last trap it took in a small state file of its own; when it
// connects again it names that number and gets what came meanwhile, first
// from the backlog and then live. Where the backlog no longer held them, it
// is told how many it missed.
//
// The state file is one line, the number in decimal. It is written through a
// fresh file beside it (made exclusively, owner-only) and a rename, so a
// crash leaves the old number or the new one, never a torn file; neither the
// file nor the directories on the way are reached through a link. A file
// another user owns, or that others may write, is refused.
#pragma once

#include <cstdint>
#include <string>

#include "qzsnmp_session.h"

// The number in path: true with *last (QZ_TRAPSTREAM_FROM_NOW when the file
// does not exist yet: the reader takes the stream from now), false with why
// when the file cannot be trusted or read.
bool QZtrapResumeLoad(const char* path, uint64_t* last, std::string* why);
// Writes the number (the directory is made, owner-only, when missing).
bool QZtrapResumeSave(const char* path, uint64_t last, std::string* why);

// The RESUME record naming last.
std::string QZtrapResumeRequest(uint64_t last);
// The fields of a RESUMED record's message (QZ_TRAPSTREAM_RESUMED_LEN bytes).
void QZtrapResumedFields(const uint8_t* message, uint64_t* next, uint64_t* missed);

// On a trap session (QZsnmpTrapOpen): names the number kept in stateFile to
// trapd, and from then on counts the traps the session returns and keeps the
// count in the file. Once a trap's turn is over (the next receive, or
// QZsnmpTrapResumeSave) it counts as taken: a reader killed while working on
// a trap gets that trap again. 0, or -1 with QZsnmpErrno (9: not a trap
// session; 59: the file cannot be used or the request not sent).
int QZsnmpTrapResume(QZsnmpSession* session, const char* stateFile);
// Counts every trap returned so far as taken and writes the file when that
// changed: call it when a round of receives is done. 0, or -1.
int QZsnmpTrapResumeSave(QZsnmpSession* session);
// The reader holds the traps from number first on (returned, not yet kept:
// its disk is full): until it calls again with 0, the file never goes past
// the number before first, so that a reader killed meanwhile gets them
// again from trapd. 0, or -1 when the file could not be written.
int QZsnmpTrapResumeHeldFrom(QZsnmpSession* session, uint64_t first);
// How many traps trapd could no longer give since the last call (its backlog
// had been overrun); 0 on any other session.
uint64_t QZsnmpTrapMissed(QZsnmpSession* session);
// The number of the last trap returned; 0 before trapd's answer.
uint64_t QZsnmpTrapSequence(QZsnmpSession* session);
