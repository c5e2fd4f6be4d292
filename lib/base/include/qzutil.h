// The lowest layer of libqz: null-safe forms of the standard string, memory,
// printing and address calls, the system's operator new and its new-handler,
// number conversion and a few platform shims.
//
// Throughout the system the _new forms are called in place of the plain ones:
// a null text is taken as an empty one instead of crashing the process.
#pragma once

#include <netinet/in.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>

// ---- null-safe strings -----------------------------------------------------

size_t strlen_new(const char* a);                         // 0 for null
char* strcpy_new(char* s1, const char* s2);               // null s2: s1 becomes ""
char* strncpy_new(char* s1, const char* s2, size_t n);    // null s2: s1[0] = NUL
char* strcat_new(char* s1, const char* s2);               // either null: null
char* strchr_new(const char* s, int c);                   // null for null
char* strdup_new(const char* s);                          // free() the copy
int strcmp_new(const char* s1, const char* s2);           // null compares as ""
int strncmp_new(const char* s1, const char* s2, size_t n);
int strcoll_new(const char* s1, const char* s2);
size_t strspn_new(const char* s1, const char* s2);        // either null: 0

// ---- memory ----------------------------------------------------------------

// A size (count) of 0 is taken as 1, so a success is never null. null when
// memory is short.
void* malloc_new(size_t size);
void* calloc_new(size_t size, size_t elsize);
// A null ptr allocates afresh. A size of 0 keeps a 1-byte block instead of
// freeing ptr, so that null always means "failed, ptr is still yours".
void* realloc_new(void* ptr, size_t size);

// The system's operator new: a valid unique block (size 0 included), or null
// when memory is exhausted, after calling the new-handler once. Never throws:
// callers test the result for null. The global operator new and new[] of every
// program that links libqz come here.
void* __builtin_new(size_t size);
// The system's operator delete: frees ptr, ignores null.
void __builtin_delete(void* ptr);
// Installs the new-handler that __builtin_new calls on exhaustion; returns the
// previous one (null at start).
void (*set_new_handler(void (*handler)()))();
// Reached by a call of a pure virtual function: aborts the process.
[[noreturn]] void __pure_virtual_called();

namespace qzinternal {
// The decision logic of __builtin_new with the raw allocator given, so that
// exhaustion can be exercised without exhausting the process.
void* allocateForNew(size_t size, void* (*rawAllocate)(size_t));
}  // namespace qzinternal

// ---- printing --------------------------------------------------------------

// printf family in which a null text for %s (and %ls) prints as an empty one.
// printf_new and fprintf_new return what the standard calls return;
// sprintf_new returns the number of characters written into string, its NUL
// not counted. A null format prints nothing and returns 0; a null file or
// string gives -1.
int printf_new(const char* format, ...) __attribute__((format(printf, 1, 2)));
int fprintf_new(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
int sprintf_new(char* string, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Plain vfprintf (no null-text protection); a format without any % is written
// out as it is.
int vfprintf_new(FILE* stream, const char* format, va_list ap);

// ---- numbers and addresses -------------------------------------------------

// Decimal text of n on the heap (free() it); null when memory is short.
char* ltoa(long n);

// The library's 32-bit text-to-unsigned conversion: as strtoul, but a value
// beyond 32 bits sets ERANGE and gives 4294967295, and a '-' negates modulo
// 2^32. *ptr (when ptr is given) is set to str first, so a failed conversion
// reports no characters used. A bad base sets EINVAL and gives 0.
unsigned long _QZstrtoul(const char* str, char** ptr, int base);

in_addr_t inet_addr_new(const char* c);   // 0 for null
char* inet_ntoa_new(struct in_addr c);    // the standard shared buffer

// ---- platform shims --------------------------------------------------------

// The number of descriptors a daemon may hold open: always 1024; changes nothing.
int QZup_limit();

// Signal vector of the sigvector call: handler, mask of signals blocked during
// the handler (bit sig-1 for signal sig, signals 1 to 32) and flags.
struct sigvec {
    void (*sv_handler)(int);
    int sv_mask;
    int sv_flags;
};
#define SV_ONSTACK 0x1    // run the handler on the alternate signal stack
#define SV_INTERRUPT 0x2  // interrupted system calls fail with EINTR, not restart
#define SV_RESETHAND 0x4  // reset to the default action on delivery

// Installs Invec (when not null) as the action of Signal and gives the previous
// action in Outvec (when not null). 0, or -1 with errno as sigaction sets it.
int sigvector(int Signal, const struct sigvec* Invec, struct sigvec* Outvec);
