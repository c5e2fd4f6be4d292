// The manual constructor, the dump and the test-send notation of entries.
#include "gtmentryconsole.h"

#include <cstring>
#include <new>

#include "gtmentrytexts.h"
#include "gtmobjset.h"

namespace {

const char kAborted[] = "  Entry constructor aborted \n";

// The type an attribute resolves to under the current class: a class-
// semantic one is an OID string when its end is a graph, else an integer.
dataType resolved(dataType t, long currentClass) {
    // The first end is a graph under classes 0, 2, 4 and 5, the second under 4 and 6. Class 5,
    // graph to vertex, thus makes the first attribute an OID string and the second a number, and
    // class 6 the reverse. Any other value, even one outside the known classes, gives a number.
    if (t == CLASS_SEMANTIC_1)
        return (currentClass == 0 || currentClass == 2 || currentClass == 4 || currentClass == 5) ? OID_STRING
                                                                                                  : SHORT_FIXED_DATA;
    if (t == CLASS_SEMANTIC_2) return (currentClass == 4 || currentClass == 6) ? OID_STRING : SHORT_FIXED_DATA;
    return t;
}

// Expects a type that has been through resolved; a class-semantic type passed directly would count
// as no string.
bool isString(dataType t) { return t == OCTET_STRING || t == DISPLAY_STRING || t == OID_STRING; }

// One formatted number; false at the end of the input or where none is.
bool readNumber(FILE* in, const char* format, void* out) { return fscanf(in, format, out) == 1; }

// Skips to the start of the next line: the string after a number starts on
// its own line.
void skipRestOfLine(FILE* in) {
    // An int is needed to tell EOF from a character. Whatever else stands on the line after the
    // number is dropped along with the newline.
    int c;
    while ((c = getc(in)) != EOF && c != '\n') {
    }
}

// Indexed by table id. The null in slot 0 is never printed, because construct returns for table 0
// before it comes here.
const char* const kConstructWords[15] = {
    nullptr, " Type AllTable  \n", " Type Vertex \n", " Type SimpleConnection \n", " Type UlConnection \n",
    " Type Arc \n", " Type UlArc \n", " Type Graph \n", " Type Members \n", " Type MaGraph \n", " Type AaGraph \n",
    " Type AddGraph \n", " Type AddMembers \n", " Type Sap \n", " Type Trap Generation Entry \n"};

const char* const kPrintTableWords[15] = {
    "  Unknown Table ID \n", "  All Tables \n", "  Vertex \n", "  SimpleConnection \n", "  UlConnection \n",
    "  Arc \n", "  UlArc \n", "  Graph \n", "  Members \n", "  MaGraph \n", "  AaGraph \n", "  AddGraph \n",
    "  AddMembers \n", "  Sap \n", "  Trap Generation \n"};

const char* const kPrintNotifWords[14] = {
    "  Unknown Notification \n", "  Create Notification \n", "  Delete Notification \n", "  AVC Notification \n",
    "  Status Notification \n", "  Set Notification \n", "  Get Notification \n",
    "  Get Synch. Graph Notification \n", "  Flush \n", "  Retrieve  \n", "  Remove Deleted \n",
    "  Notification Id invalid \n", "  Special Get for xxmap \n", "  Is object deleteable? \n"};

const char* const kBindingLines[8] = {
    " GRAPH_NAME_BINDING \n", " VERTEX_NAME_BINDING \n", " SIMPLE_CONN_GRAPH_NAME_BINDING \n",
    " SIMPLE_CONN_VERTEX_NAME_BINDING \n", " ARC_GRAPH_GRAPH_NAME_BINDING \n", " ARC_GRAPH_VERTEX_NAME_BINDING \n",
    " ARC_VERTEX_GRAPH_NAME_BINDING \n", " ARC_VERTEX_VERTEX_NAME_BINDING \n"};

// Indexed by notification id 1 to 4. printForTestSend rejects other ids first, so the null slot is
// not reached; the same holds for the two null slots of the table names below.
const char* const kStatementWords[5] = {nullptr, "New( ", "Delete( ", "VarValueChange( ", "OperStateChange( "};

const char* const kTestSendTables[14] = {
    nullptr, nullptr, "VERTEX_TABLE,\n", "SIMPLE_CONNECTION_TABLE,\n", "UL_CONNECTION_TABLE,\n", "ARC_TABLE,\n",
    "UL_ARC_TABLE,\n", "GRAPH_TABLE,\n", "MEMBERS_TABLE,\n", "MA_GRAPH_TABLE,\n", "AA_GRAPH_TABLE,\n",
    "ADD_GRAPH_TABLE,\n", "ADD_MEMBERS_TABLE,\n", "SAP_TABLE,\n"};

// Tables 3 to 6 are the two connection and the two arc tables. For these the class is read and
// printed as part of the entry's header; construct gives the others class 0.
bool hasClass(int tableId) { return tableId >= 3 && tableId <= 6; }

}  // namespace

namespace {

// A menu reader: from a file one number; on the terminal the menu of the
// names 0 to 13 again while the value read stays above the bound. The
// start value comes back when nothing can be read.
int readFromMenu(FILE* input, bool& ok, const char* const* names, int start, int bound) {
    // The start value must lie above the bound, or the terminal loop below would end before asking
    // anything.
    int value = start;
    ok = true;
    // Input from a file gets no menu and no second try. The number is returned unchecked, and a
    // failed read leaves the start value in place.
    if (input != stdin) {
        ok = readNumber(input, "%d", &value);
        return value;
    }
    while (value > bound) {
        fputs("  Select one option: \n", stdout);
        for (int i = 0; i <= 13; ++i) printf("      %s - %d \n", names[i], i);
        // Text that is no number stays unread in the stream, so asking again would fail on it for
        // ever. The reader gives up instead.
        if (!readNumber(input, "%d", &value)) {
            ok = false;
            return start;
        }
    }
    return value;
}

}  // namespace

// The start 16 is one above the bound 15, which makes the menu appear at least once; readNotifId
// does the same with 15 and 14.
int EntryConsole::readTableId(FILE* input, bool& ok) { return readFromMenu(input, ok, tableIdName, 16, 15); }

int EntryConsole::readNotifId(FILE* input, bool& ok) { return readFromMenu(input, ok, gtmNotifName, 15, 14); }

// The bitmap is read as hexadecimal, with or without a leading 0x: the input 1f gives 31. A failed
// read returns 0 with ok false, so the caller has to look at ok to tell it from an empty bitmap.
unsigned int EntryConsole::readValidAttributes(FILE* input, bool& ok) {
    unsigned int value = 0;
    ok = readNumber(input, "%x", &value);
    return value;
}

unsigned int EntryConsole::readApplVarId(FILE* input, bool& ok) {
    unsigned int value = 0;
    ok = readNumber(input, "%u", &value);
    return value;
}

// A number outside 2 to 7 causes a message but is still returned with ok true; the decision is
// left to the caller. When nothing can be read, the invalid binding comes back with ok false.
int EntryConsole::readNameBinding(FILE* input, bool& ok) {
    if (input == stdin)
        for (int i = 2; i <= 7; ++i) printf("      %s - %d \n", nameBindingName[i], i);
    int value = _INVALID_NAME_BINDING;
    ok = readNumber(input, "%d", &value);
    if (ok && (value < 2 || value > 7)) fputs(" Invalid table class entered ! \n", stdout);
    return value;
}

// Reads the header fields in a fixed order, then the attributes in the order of the table's mask.
// The same sequence serves terminal and file; only the prompts depend on the input. An unreadable
// value ends the construction with GTM_ENTRY_ABORTED in rc.
void EntryConsole::construct(Entry& e, FILE* input, int& rc) {
    bool interactive = input == stdin;
    e.maLabel = e.maIcon = e.memberLabel = e.memberIcon = nullptr;
    rc = 0;
    e.restart();
    // The lambda returns nothing, which allows "return abort()" in this void method: one statement
    // prints the message, sets the code and leaves.
    auto abort = [&] {
        fputs(kAborted, stdout);
        rc = static_cast<int>(GTM_ENTRY_ABORTED);
    };
    fputs(" \n--------------- Entry Object - Manual Constructor ---------- \n", stdout);
    bool ok = true;
    if (interactive) fputs("  Type: <Table ID> \n", stdout);
    int tableId = readTableId(input, ok);
    if (!ok) return abort();
    e.setTableId(static_cast<tableIds>(tableId));
    if (interactive) fputs("  Type: <Notification ID> \n", stdout);
    int notifId = readNotifId(input, ok);
    if (!ok) return abort();
    e.setNotifId(static_cast<gtmNotification>(notifId));
    if (interactive) fputs("  Type: <Valid Attributes Bitmap> ( Hexa ) \n", stdout);
    // Kept in a local variable for now. Storing it in the entry at once would mark strings as
    // present that have not been read yet.
    unsigned int valid = readValidAttributes(input, ok);
    if (!ok) return abort();
    if (interactive) fputs("  Type: <Application Variable Use> \n", stdout);
    unsigned int applVar = readApplVarId(input, ok);
    if (!ok) return abort();
    e.setApplVarId(applVar);
    e.setTimestamp(0);
    int binding = 0;
    if (hasClass(tableId)) {
        if (interactive) fputs(" Type: <Table Class> \n", stdout);
        binding = readNameBinding(input, ok);
        if (!ok) return abort();
    }
    // This range is wider than the one readNameBinding reports on: 9 draws its message but passes
    // here, whereas 12 aborts.
    if (binding < 0 || binding > 11) return abort();
    e.setNameBinding(static_cast<nameBinding7603Type>(binding));
    unsigned int count = 0, indexCount = 0;
    const dataType* mask = nullptr;
    if (getMask(static_cast<tableIds>(tableId), count, indexCount, mask) != 0) return;
    if (tableId == 0) {
        fputs("  Unknown Table ID \n", stdout);
        return;
    }
    fputs(kConstructWords[tableId], stdout);
    const char* const* names = attributeNames(tableId);
    rowType& row = e.getRow();
    long currentClass = binding;
    // The valid bits go in once each string is held, so that an abort
    // leaves an entry whose destructor frees exactly what was read. Each
    // attribute is read under the bit the entry itself gives it (a members
    // graph swaps bits 6 and 7), or a string read under the other bit would
    // be one the entry never frees.
    attributeBitmap held = 0;
    // A string starts on the line after a number; one after a string starts
    // where that one ended.
    bool afterNumber = true;
    for (unsigned int i = 0; i < count; ++i) {
        // Index attributes are resolved under the entry's own class. Later ones use the class last
        // read: if the index ends at slot 4 and slot 5 is a class attribute read as 7, the
        // endpoints from slot 6 on are numbers.
        if (i < indexCount) currentClass = binding;
        dataType t = resolved(mask[i], currentClass);
        const attributeBitmap bit = gtmAttributeBit(static_cast<tableIds>(tableId), i);
        bool on = (valid & bit) != 0;
        if (t == CLASS_TYPE) {
            if (interactive) printf(" <%s> \n", names[i]);
            // The class is read even when its bit is off, because the types of later attributes
            // depend on it. The input must therefore contain it in every case, while the bit is
            // recorded only if it was asked for.
            int v = readNameBinding(input, ok);
            if (!ok) {
                e.setValidAttributes(held);
                return abort();
            }
            row.slot[i].num = v;
            currentClass = v;
            afterNumber = true;
            if (on) held |= bit;
        } else if (!on) {
            // An attribute that is switched off takes nothing from the input and gets no prompt.
            continue;
        } else if (t == SHORT_FIXED_DATA) {
            if (interactive) printf(" <%s> \n", names[i]);
            int v = 0;
            if (!readNumber(input, "%d", &v)) {
                e.setValidAttributes(held);
                return abort();
            }
            row.slot[i].num = v;
            afterNumber = true;
            held |= bit;
        } else if (isString(t)) {
            if (interactive) printf("    <%s>: \n", names[i]);
            // The newline after a number is still unread, and without this skip the string would
            // be read from the rest of that line. Between two strings nothing may be skipped, or a
            // line of input would be lost.
            if (afterNumber) skipRestOfLine(input);
            afterNumber = false;
            OctetString* s = new (std::nothrow) OctetString;
            if (s == nullptr) {
                GtmError(gtmCode(GTM_MEMORY_ERROR), "Entry: constructor");
                continue;
            }
            if (!readOctetStringLine(input, *s)) {
                // The string is not in the row yet and its bit is not in held, so the entry will
                // not free it and it has to be deleted here.
                delete s;
                e.setValidAttributes(held);
                return abort();
            }
            // From here the entry frees the string, which requires the pointer and its bit to be
            // recorded together.
            row.slot[i].str = s;
            held |= bit;
        }
    }
    // On the normal path the bitmap goes in as it was read, including bits that belong to no
    // attribute of the table.
    e.setValidAttributes(valid);
}

// The unsigned parameter lets one comparison cover both ends: -1 arrives as a very large number
// and prints nothing, just like 8.
void EntryConsole::printNameBinding(FILE* output, unsigned int binding) {
    if (binding <= 7) fputs(kBindingLines[binding], output);
}

// Walks the mask as construct does, with the same tracking of the class, but shows every
// attribute. Those whose bit is off are marked INVALID instead of being left out.
gtmReturnCode EntryConsole::print(Entry& e, FILE* output) {
    fputs("  <--------- Print Entry Object ----------------> \n", output);
    fputs("  ATTRIBUTES: \n\n", output);
    int tableId = e.getTableId();
    fputs("  Table ID:  ", output);
    fputs(tableId >= 0 && tableId <= 14 ? kPrintTableWords[tableId] : "  Table Id Invalid  \n", output);
    fputs(" \n", output);
    fprintf(output, "  Valid Attributes: %X \n", e.getValidAttributes());
    int notif = e.getNotifId();
    fputs("  Notification Id:  ", output);
    fputs(notif >= 0 && notif <= 13 ? kPrintNotifWords[notif] : "  Notification Id invalid \n", output);
    fputs(" \n", output);
    if (hasClass(tableId)) {
        fputs(" Entry Table Name Binding : ", output);
        printNameBinding(output, static_cast<unsigned int>(e.getNameBinding()));
        fputs(" \n", output);
    }
    fprintf(output, "  Application used variable:  %u \n\n", e.getApplVarId());
    fputs("  ENTRY's ROW DATA: \n\n", output);
    unsigned int count = 0, indexCount = 0;
    const dataType* mask = nullptr;
    gtmReturnCode rc = getMask(static_cast<tableIds>(tableId), count, indexCount, mask);
    if (rc != 0) {
        GtmError(rc, " Entry::print");
        return rc;
    }
    const char* const* names = attributeNames(tableId);
    rowType& row = e.getRow();
    const attributeBitmap valid = e.getValidAttributes();
    long currentClass = e.getNameBinding();
    for (unsigned int i = 0; i < count; ++i) {
        if (i < indexCount) currentClass = e.getNameBinding();
        dataType t = resolved(mask[i], currentClass);
        bool on = (valid & gtmAttributeBit(static_cast<tableIds>(tableId), i)) != 0;
        if (!on) fputs(" INVALID --> ", output);
        // After resolved no class-semantic type remains, so the default branch receives the string
        // types.
        switch (t) {
            case SHORT_FIXED_DATA:
            case LONG_FIXED_DATA: fprintf(output, " %s: %d \n", names[i], static_cast<int>(row.slot[i].num)); break;
            case CLASS_TYPE:
                fprintf(output, " %s ", names[i]);
                printNameBinding(output, static_cast<unsigned int>(row.slot[i].num));
                // Taken over even when the attribute is marked INVALID, so that the following
                // endpoints are shown in the type that this class gives them.
                currentClass = row.slot[i].num;
                break;
            default:
                fprintf(output, t == OCTET_STRING     ? " %s - Octet String: \n"
                                : t == DISPLAY_STRING ? " %s - Display String: \n"
                                                      : " %s - Oid String: \n",
                        names[i]);
                // The pointer is followed only when the bit is on, since the bit is what says that
                // the slot holds a string. Otherwise NULL is printed, whatever the slot contains.
                if (on && row.slot[i].str != nullptr) printOctetString(row.slot[i].str, output);
                else fputs(" NULL \n", output);
                break;
        }
    }
    fputs("  \n\n<--------- Print Entry Object End ------------> \n", output);
    return 0;
}

// Writes one entry as a statement with its attributes in brackets. Entries that the notation
// cannot express produce no output and return 0; a non-zero code means the table has no mask.
gtmReturnCode EntryConsole::printForTestSend(Entry& e, FILE* output, bool separatorFirst) {
    int tableId = e.getTableId();
    int notif = e.getNotifId();
    if (notif < 1 || notif > 4 || tableId < 2 || tableId > 13) return 0;
    if (notif == gtmDelete && (tableId == addGraphTableId || tableId == addMembersTableId)) return 0;
    // Written only after the checks above, so an entry that is passed over leaves no separator of
    // its own.
    if (separatorFirst) fputs(";\n", output);
    fputs(kStatementWords[notif], output);
    fputs(kTestSendTables[tableId], output);
    unsigned int count = 0, indexCount = 0;
    const dataType* mask = nullptr;
    gtmReturnCode rc = getMask(static_cast<tableIds>(tableId), count, indexCount, mask);
    if (rc != 0) {
        GtmError(rc, " Entry::print");
        return rc;
    }
    const char* const* names = tableId == sapTableId ? ts_sapDefFieldName : attributeNames(tableId);
    rowType& row = e.getRow();
    const attributeBitmap valid = e.getValidAttributes();
    long currentClass = e.getNameBinding();
    bool first = true;
    for (unsigned int i = 0; i < count; ++i) {
        if (i < indexCount) currentClass = e.getNameBinding();
        dataType declared = mask[i];
        dataType t = resolved(declared, currentClass);
        if (t == CLASS_TYPE) {
            // The class itself is not written out. It shows only in the suffix _G or _V of the
            // endpoints that follow it.
            currentClass = row.slot[i].num;
            continue;
        }
        if ((valid & gtmAttributeBit(static_cast<tableIds>(tableId), i)) == 0) continue;
        // Null and empty strings are omitted even when their bit is on. The comma is written after
        // this test, so an omitted attribute leaves no gap in the list.
        if (isString(t) && (row.slot[i].str == nullptr || row.slot[i].str->getLen() == 0)) continue;
        if (!first) fputs(",\n", output);
        first = false;
        bool semantic = declared == CLASS_SEMANTIC_1 || declared == CLASS_SEMANTIC_2;
        // The name takes 28 columns and the suffix two, which lines up with the 30 columns of the
        // other attributes.
        if (semantic) fprintf(output, "      %28s%s   ", names[i], t == OID_STRING ? "_G" : "_V");
        else fprintf(output, "      %30s   ", names[i]);
        if (isString(t)) {
            fputc('[', output);
            // Written by length, as the content may include zero bytes that would end a normal
            // string output early.
            fwrite(row.slot[i].str->getStrPtr(), 1, row.slot[i].str->getLen(), output);
            fputc(']', output);
        } else {
            fprintf(output, "[%d]", static_cast<int>(row.slot[i].num));
        }
    }
    fputs("\n", output);
    fputs(")", output);
    return 0;
}

// Null elements are skipped without using up a number, and numbering starts at 0. The code from
// print is not looked at, so a failing entry does not stop the list.
void EntryConsole::printList(EntryLst& list, FILE* output) {
    fputs("  <--------- Print EntryList Object ----------------> \n", output);
    fputs("  Following are printed all Entry objects in this list \n\n", output);
    unsigned int n = 0;
    ObjectLstIter it(list);
    for (it.reset(); !it.atEnd(); it++) {
        Entry* e = static_cast<Entry*>(it());
        if (e == nullptr) continue;
        fprintf(output, "  ENTRY NUMBER %u \n", n++);
        print(*e, output);
    }
    fputs("  <--------- Print EntryList Object End ------------> \n", output);
}

void EntryConsole::printTestSend(EntryLst& list, FILE* output) {
    // Starts non-zero so that the first entry is written without a separator before it; after an
    // entry that returns an error the next one gets none either.
    gtmReturnCode previous = 1;
    ObjectLstIter it(list);
    for (it.reset(); !it.atEnd(); it++) {
        Entry* e = static_cast<Entry*>(it());
        if (e == nullptr) continue;
        previous = printForTestSend(*e, output, previous == 0);
    }
    // The closing mark is written for an empty list as well.
    fputs("\n!\n", output);
}
