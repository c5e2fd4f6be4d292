// Scheduling a console command once, some minutes from now, through the
// system's `at` job service.
//
// `at` hands its input to a shell when the job runs, so the command text that
// Java gives is checked before it gets there: it must start with the absolute
// path of a station program and hold nothing a shell would read as more than
// plain words.
#pragma once

namespace servmon {

// The directory whose programs a scheduled command may start.
constexpr const char* kScheduledProgramDir = "/usr/QZ/bin";

// True when the command may be handed to `at`: one line, made only of
// letters, digits, blanks and ._/-=,:@+% characters, whose first word is the
// absolute path of an executable file directly in kScheduledProgramDir.
bool atCommandAcceptable(const char* command);

// Starts `at` (found on PATH, without a shell) with the time "now + N
// minutes" and writes the command and a line end to its standard input.
// 1 when the command was acceptable, N is not negative and `at` exited with
// status 0; 0 otherwise (`at` missing included).
int scheduleWithAt(int minutes, const char* command);

}  // namespace servmon
