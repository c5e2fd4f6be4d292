// Double-byte-aware character searches and tokenisers, and the splitting of a
// command text into an argument vector and back.
//
// Texts may mix single-byte and double-byte characters. A character at a
// position is double-byte when the current locale's multibyte length of the
// bytes there, looking at no more than 2 bytes, is 2; otherwise it is one
// byte (the POSIX locale makes every character single-byte). These routines
// step over a double-byte character as one character, so the second byte of
// such a character is never taken for a match.
//
// Character values (the `c` arguments): a single-byte character is its byte
// value (0 to 255), a double-byte character is first byte * 256 + second
// byte. Characters of a text and of a character set are compared by the
// locale's wide-character values.
//
// Null texts and sets give null or zero results; the tokenisers return null.
#pragma once

#include <cstddef>

// ---- searches and lengths ----------------------------------------------------

// First position whose character equals c; c == 0 finds the terminator.
const char* _QZstrchr(const char* s, unsigned int c);
// Last position whose character equals c; c == 0 finds the terminator.
const char* _QZstrrchr(const char* s, unsigned int c);
// The position of c only when it is the text's last character, else null.
const char* _QZstrlchr(const char* s, unsigned int c);
// Number of characters before the terminator (a double-byte character counts
// once); 0 for null.
size_t _QZstrnumc(const char* s);
// First character of string that is in brkset; null when none.
const char* _QZstrpbrk(const char* string, const char* brkset);
// Length in bytes of the leading part made of characters in charset.
size_t _QZstrspn(const char* string, const char* charset);
// Length in bytes of the leading part made of characters not in charset.
size_t _QZstrcspn(const char* string, const char* charset);
// First position, at a character start, where subStr begins. An empty or null
// subStr gives string.
const char* _QZstrstr(const char* string, const char* subStr);
// Earliest position at which any of the sepCnt texts of sepList starts (of
// two at the same place, the one earlier in the list); *sepLen gets its
// length, 0 when none is found. Null entries of the list are passed over.
const char* _QZstrSstr(const char* string, const char* const* sepList, int sepCnt,
                       int* sepLen);
// Length in bytes of the leading part made of whole separators of the list.
size_t _QZstrSspn(const char* string, const char* const* sepList, int sepCnt);

// The same searches on a writable text give a writable position.
inline char* _QZstrchr(char* s, unsigned int c)
{
    return const_cast<char*>(_QZstrchr(static_cast<const char*>(s), c));
}
inline char* _QZstrrchr(char* s, unsigned int c)
{
    return const_cast<char*>(_QZstrrchr(static_cast<const char*>(s), c));
}
inline char* _QZstrlchr(char* s, unsigned int c)
{
    return const_cast<char*>(_QZstrlchr(static_cast<const char*>(s), c));
}
inline char* _QZstrpbrk(char* string, const char* brkset)
{
    return const_cast<char*>(_QZstrpbrk(static_cast<const char*>(string), brkset));
}
inline char* _QZstrstr(char* string, const char* subStr)
{
    return const_cast<char*>(_QZstrstr(static_cast<const char*>(string), subStr));
}
inline char* _QZstrSstr(char* string, const char* const* sepList, int sepCnt, int* sepLen)
{
    return const_cast<char*>(
        _QZstrSstr(static_cast<const char*>(string), sepList, sepCnt, sepLen));
}

// ---- tokenisers ----------------------------------------------------------------
//
// Each tokeniser cuts the text it scans with NUL bytes and keeps its own
// process-wide position: a non-null string starts a new scan, a null string
// goes on from the kept position. Finish one scan before starting another with
// the same function, and keep the text alive and unchanged in between. They
// are for one thread at a time.
//
// flags: QZSTR_SKIPSEP skips leading separators before each token; without it
// adjacent separators give empty tokens, and a text that ends with a separator
// gives a last, empty token.

constexpr int QZSTR_SKIPSEP = 1;   // skip leading separators
constexpr int QZSTR_COPYARGS = 2;  // _QZstrToArgv*: every argument a heap copy

// Separators: any character of sepset (null counts as empty).
char* _QZstrtok(char* string, const char* sepset, int flags);
// Separators: any character of sepSet. A token that begins with a character of
// delimSet is quoted: that character is dropped and the token runs to its next
// occurrence (separators included), or to the end of the text. No escapes.
// The scan goes on directly behind the closing quote: without QZSTR_SKIPSEP a
// separator there ends an empty token (`a "b c" d` gives a, b c, "", d).
char* _QZstrarg(char* string, const char* sepSet, const char* delimSet, int flags);
// Separators: any of the sepCnt texts of sepList (multi-character separators).
char* _QZstrStok(char* string, const char* const* sepList, int sepCnt, int flags);
// Separators: any character of sepset; leading separators always skipped.
char* nl_strtok(char* string, const char* sepset);
// Separators: any character of sepset; each separator ends one field, so
// adjacent separators give empty fields; an empty rest gives null.
char* nl_strtok_mod(char* string, const char* sepset);

// ---- argument vectors -----------------------------------------------------------
//
// An argument vector is a count and an array of exactly that many text
// pointers (no terminating null entry).

// Working item of the splitter; begins with the two links of struct qelem.
struct _ArgListItem {
    _ArgListItem* next;
    _ArgListItem* prev;
    char* arg;
};

// Splits string with _QZstrarg into *argc arguments in a new array *argv
// (free the array with free, or with _QZfreeArgv when the arguments are
// copies). flags: QZSTR_SKIPSEP as for the tokenisers; QZSTR_COPYARGS makes
// every argument a heap copy (otherwise they point into string). string is
// cut up with NUL bytes in both cases. An empty or null string gives 0
// arguments and a null array. Returns 0, or -1 with *argc 0 and *argv null
// when memory is short or argc or argv is null. Does not disturb a scan of
// _QZstrarg in progress.
int _QZstrToArgv(char* string, int* argc, char*** argv, const char* sepSet,
                 const char* delimSet, int flags);
// The same with _QZstrStok: multi-character separators, no quotes.
int _QZstrToArgvS(char* string, int* argc, char*** argv, const char* const* sepList,
                  int sepCnt, int flags);
// Frees each non-null entry and then the array (nothing when argc <= 0). For
// vectors made with QZSTR_COPYARGS.
void _QZfreeArgv(int argc, char** argv);

// Bytes needed to hold the arguments joined by separator, terminating NUL
// included. Null arguments count as empty texts; a null separator as "".
size_t _QZsizeofArgv(int argc, const char* const* argv, const char* separator);
// Writes the arguments joined by separator (none after the last) into string,
// which holds size bytes. Returns the length written, or -1 (string made empty
// when size > 0) when string is null or too small.
int _QZargvToStr(int argc, const char* const* argv, char* string, size_t size,
                 const char* separator);
// The joined text in new heap memory (free with free), or null.
char* _QZargvToAllocStr(int argc, const char* const* argv, const char* separator);

// Bytes needed by _QZargvDelimToStr for the same arguments, NUL included.
size_t _QZsizeofArgvDelim(int argc, const char* const* argv, const char* sepset,
                          const char* delimiter);
// Writes the arguments joined by the first character of sepset; when delimiter
// is not null or empty, an argument that contains any character of sepset is
// enclosed in two copies of the first character of delimiter. Characters are
// written whole. Returns the length written, or -1 (string made empty when
// size > 0) when string is null or too small.
int _QZargvDelimToStr(int argc, const char* const* argv, char* string, size_t size,
                      const char* sepset, const char* delimiter);
// The same text in new heap memory (free with free), or null.
char* _QZargvDelimToAllocStr(int argc, const char* const* argv, const char* sepset,
                             const char* delimiter);
