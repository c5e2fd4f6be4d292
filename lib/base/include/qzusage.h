// The manners of a command line: a command refuses an option or an argument
// it does not know before it acts, with its usage on standard error and a
// non-zero status, so that a mistyped word never runs as the plain command.
#pragma once

// Writes the usage (a printf format and its arguments) on standard error and
// ends the process with `status`; standard output is flushed first, so that
// what the command printed before stays in front.
[[noreturn]] void qzUsageExit(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));

// True for an option word ("-x", "--name"); "-" alone, which names standard
// input for many commands, and the empty word are operands.
bool qzIsOptionWord(const char* arg);
