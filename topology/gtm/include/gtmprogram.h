// The program generator of the dump tool: a list of entries as the text of a
// program that recreates them through the graph API ("vado.h"), one block
// of assignments and one handler call per entry.
//
// Every text of an entry goes into the program as an escaped C string
// literal, so that no name can end a literal or a comment early; a value
// that no enumerator names is written as its number, with the comment
// "/* Not Defined Value */". The graph API's free calls release the record
// they are given, so each block fills a zeroed record of its own from the
// heap, and a management record is allocated, not taken from the stack.
#pragma once

#include <cstdio>
#include <string>

#include "zrotentry.h"

class ProgramGenerator {
public:
    // The whole program. Result 0.
    static int printApiProgram(EntryLst& list, FILE* output);
    // The block of one entry (none for entries the program cannot make).
    static int printApiProgram(Entry& e, FILE* output);
    static void printCommentBanner(FILE* output, const char* title);
    static unsigned int bitLength(unsigned long value);
    // The bytes as the body of a C string literal: quotes, backslashes and
    // bytes that are not printable escaped, octal for the latter.
    static std::string literal(const char* bytes, size_t length);

    // A collector of texts to release at the end of a program: stores a
    // copy of text in the first free place of names (null-terminated, with
    // room for one more) ...
    static void addFreeName(char** names, const char* text);
    // ... and writes a free call for each, releasing and clearing them.
    static void printFreeNames(char** names, FILE* output);
};
