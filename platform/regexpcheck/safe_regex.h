// The one way text from outside the process (a rule, a filter text, an
// operator's search) becomes a compiled POSIX regular expression.
//
// The C library's compiler expands every repetition into copies of what it
// repeats, so a short text such as a++++++++++++++++++++ or (a*)* grows it
// into gigabytes before any match is tried, and a back-reference makes the
// match itself exponential. A pattern is compiled only when it keeps to
// these limits:
//   - at most QZ_REGEX_MAX_LENGTH bytes;
//   - no repetition operator (*, +, ?, {m,n}; in basic syntax *, \+, \?,
//     \{m,n\}) that applies to another one (a++, a*?, a{2}*);
//   - no repetition operator that applies to a group holding one ((a+)+,
//     (a*b)*, (a{2}){3}); a group without one may repeat ((ab|cd)+);
//   - no count of a {m,n} above QZ_REGEX_MAX_COUNT;
//   - no back-reference (\1 to \9);
//   - at most QZ_REGEX_MAX_EXPANSION elements added when the repetitions are
//     expanded as the compiler expands them: x{m,n} adds max(m, n) - 1 copies
//     of x, x{m,} adds m copies, x+ one, x* and x? none (an atom, a bracket
//     expression, an anchor and a "|" are one element each, a group its
//     elements and one). The matcher's work grows with the square of the
//     copies: two .{0,255} cost a tenth of a second on a 4 KiB text, four
//     a whole second.
// A "*" where it repeats nothing (at the start, after "(" or "|") is no
// operator here: the compiler takes it as a character or refuses it.
#pragma once

#include <regex.h>
#include <stddef.h>

enum {
    QZ_REGEX_MAX_LENGTH = 1024,
    QZ_REGEX_MAX_COUNT = 255,
    QZ_REGEX_MAX_EXPANSION = 512
};

// Null when text keeps to the limits for the syntax of cflags (REG_EXTENDED
// or basic); otherwise a static text naming the fault, and *at (when given)
// the 0-based offset of the character that broke the limit.
const char* qzRegexFault(const char* text, int cflags, size_t* at = nullptr);

// regcomp after the check. 0 when re holds the compiled pattern (to be
// released with regfree); otherwise nothing is left to release, and *fault
// (when given) is the static text of what was wrong: the check's, or
// "not a valid regular expression" when the compiler refused it. A refused
// pattern gives REG_BADPAT, a text the compiler refused its own code.
int qzRegcomp(regex_t* re, const char* text, int cflags, const char** fault = nullptr);
