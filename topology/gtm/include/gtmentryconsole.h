// The console of the table entry: the manual constructor that reads an entry
// from a file or, with prompts and menus, from the standard input; the
// readable dump of an entry and of a list; and the test-send notation, a
// compact text of statements that reproduces a topology.
//
// They are the entry module's console part, kept with the model so that
// libzrotwire, which every daemon links, carries no console code.
#pragma once

#include <cstdio>

#include "zrotentry.h"

enum : uint32_t { GTM_ENTRY_ABORTED = 0xE8000009u };

class EntryConsole {
public:
    // Reads one entry into e (which starts empty). rc becomes 0, or
    // 0xe8000009 after "  Entry constructor aborted \n": a name binding
    // outside 0 to 11, or an input that ends or holds no number where one is
    // due. Strings read belong to the entry.
    static void construct(Entry& e, FILE* input, int& rc);

    static int readTableId(FILE* input, bool& ok);
    static int readNotifId(FILE* input, bool& ok);
    static unsigned int readValidAttributes(FILE* input, bool& ok);
    static unsigned int readApplVarId(FILE* input, bool& ok);
    static int readNameBinding(FILE* input, bool& ok);

    // 0, or the code of getMask.
    static gtmReturnCode print(Entry& e, FILE* output);
    static void printNameBinding(FILE* output, unsigned int binding);
    static gtmReturnCode printForTestSend(Entry& e, FILE* output, bool separatorFirst);
    static void printList(EntryLst& list, FILE* output);
    static void printTestSend(EntryLst& list, FILE* output);
};
