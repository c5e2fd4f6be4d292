// The program generator: the skeleton of the program and one block per entry.
#include "gtmprogram.h"

#include <cstdlib>
#include <cstring>

#include "gtmprogramtables.h"

namespace {

// Writes the source text of a program that rebuilds a dumped topology through the graph API. The
// list overload of printApiProgram prints the heading, the declarations and the opening call,
// hands the entries one by one to the other overload, and prints the closing call. For an entry
// that passes its filter, that overload picks a GenTable and lets a Writer go through its rows; a
// row that applies prints an assignment and the statement that marks the attribute valid. The name
// tables turn stored numbers into identifiers, and a number without a name is printed as it is.
// Nothing is kept between entries, so blocks depend only on the entry and on the declarations
// printed before them.
const char* const vadoNameBindingType[8] = {"GRAPH_NAME_BINDING",
                                            "VERTEX_NAME_BINDING",
                                            "SIMPLE_CONN_GRAPH_NAME_BINDING",
                                            "SIMPLE_CONN_VERTEX_NAME_BINDING",
                                            "ARC_GRAPH_GRAPH_NAME_BINDING",
                                            "ARC_GRAPH_VERTEX_NAME_BINDING",
                                            "ARC_VERTEX_GRAPH_NAME_BINDING",
                                            "ARC_VERTEX_VERTEX_NAME_BINDING"};
// Position 0 is empty because the named values start at 1. nameOf treats the empty word as no
// name, so a 0 is printed as a number.
const char* const vadoLayoutType[10] = {"",
                                        "NONE_LAYOUT",
                                        "USER_DEFINED_LAYOUT",
                                        "POINT_TO_POINT_LAYOUT",
                                        "BUS_LAYOUT",
                                        "STAR_LAYOUT",
                                        "SPOKED_RING_LAYOUT",
                                        "ROWCOL_LAYOUT",
                                        "POINT_TO_POINT_RING_LAYOUT",
                                        "TREE_LAYOUT"};
const char* const vadoGraphType[5] = {"", "OTHER_GRAPH", "INVALID_GRAPH", "GRAPH", "BOX"};
const char* const vadoOperationalStateType[3] = {"", "DISABLED", "ENABLED"};
const char* const vadoUnknownStatusType[3] = {"", "TRUE", "FALSE"};
const char* const vadoOwnerType[3] = {"", "MINE", "NOT_MINE"};
const char* const vadoUnderlyingKindType[3] = {"", "SERIAL", "PARALLEL"};
const char* const vadoServiceType[3] = {"", "USING", "PROVIDING"};
// Positions count bits, not values, when a row reads this table through F_BITSET: 0 is the empty
// set, 1 the lowest bit, 8 the eighth. A value of 4 is 100 in binary, three bits long, and gives
// POWER_OFF.
const char* const vadoAvailabilityStatusType[9] = {"EMPTY_SET_AVAI_ST", "IN_TEST",  "FAILED",
                                                   "POWER_OFF",         "OFF_LINE", "OFF_DUTY",
                                                   "DEPENDENCY",        "DEGRADED", "NOT_INSTALLED"};
// Read through F_BITSET, the value 8 is four bits long and gives MINOR, and 16 gives
// ALARM_OUTSTANDING. A value of 32 or more has no position here and is printed as a number.
const char* const vadoAlarmStatusType[6] = {"EMPTY_SET_ALARM_ST", "UNDER_REPAIR", "CRITICAL", "MAJOR", "MINOR",
                                            "ALARM_OUTSTANDING"};

// Indexed by the protocol number, 0 to 91. Empty words hold the places of numbers that have no
// name, so that later ones keep their index: 56 is IP, while 40 is empty. The last element is a
// null pointer, not an empty word, so it must not be read as text.
const char* const vadoVertexProtocolStr[93] = {"NONEXISTENT",
                                               "OTHER_PROTOCOL",
                                               "REGULAR1822",
                                               "HDH1822",
                                               "DDN_X25",
                                               "RFC877_X25",
                                               "ETHERNET_CSMACD",
                                               "ISO88023_CSMACD",
                                               "ISO88024_TOKENBUS",
                                               "ISO88025_TOKENRING",
                                               "ISO88026_MAN",
                                               "STARLAN",
                                               "PROTEON_10MBIT",
                                               "PROTEON_80MBIT",
                                               "HYPERCHANNEL",
                                               "FDDI",
                                               "LAPB",
                                               "SDLC",
                                               "DSL",
                                               "EL",
                                               "BASIC_ISDN",
                                               "PRIMARY_ISDN",
                                               "PROP_P_P_SERIAL",
                                               "PPP",
                                               "SW_LOOPBACK",
                                               "EON",
                                               "ETHERNET_3MBIT",
                                               "NSIP",
                                               "SLIP",
                                               "ULTRA",
                                               "DS3",
                                               "SIP",
                                               "FRAME_RELAY",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "REMOTE_STATION_80211",
                                               "APPN_END_NODE",
                                               "APPN_NETWORK_NODE",
                                               "SNA_SESSION",
                                               "SNA_TG",
                                               "IP",
                                               "LANFDDI",
                                               "LANTR",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "DATA_LINK_SW",
                                               "",
                                               "",
                                               "",
                                               "",
                                               "HUBX900",
                                               "HUBX900_MOD",
                                               "HUBX900_PORT",
                                               "HUBX900_TRUNK",
                                               "RMX3000",
                                               "BBNS",
                                               "SNA_LINK",
                                               "LANBRIDGE",
                                               "LANTRSNMP",
                                               "RMX3000_CLI",
                                               "OMNIPOINT1",
                                               "M3100",
                                               "LANRMON",
                                               "LANCLAM",
                                               "RMX3000_MGR",
                                               "MS_SMS",
                                               "DECNET_PHASE_IV",
                                               "DECNET_OSI",
                                               "RBMS_MOP",
                                               "TS_MOP",
                                               "IPX",
                                               "NETWARE_SVR",
                                               nullptr};

// Couples a name table with its length, since a bare pointer to the names would leave nameOf
// without a bound to check.
struct EnumTable {
    const char* const* names;
    long size;
};

// The sizes are written by hand and have to follow the arrays above. E_NONE and unlisted values
// get size 0, which makes nameOf reject an index before it touches the null pointer. The vertex
// protocols are left out, as vertexProtocol does its own lookup.
EnumTable enumTable(GenEnum e) {
    switch (e) {
        case E_BINDING:
            return {vadoNameBindingType, 8};
        case E_LAYOUT:
            return {vadoLayoutType, 10};
        case E_GRAPH:
            return {vadoGraphType, 5};
        case E_OPSTATE:
            return {vadoOperationalStateType, 3};
        case E_UNKNOWN:
            return {vadoUnknownStatusType, 3};
        case E_OWNER:
            return {vadoOwnerType, 3};
        case E_KIND:
            return {vadoUnderlyingKindType, 3};
        case E_SERVICE:
            return {vadoServiceType, 3};
        case E_AVAIL:
            return {vadoAvailabilityStatusType, 9};
        case E_ALARM:
            return {vadoAlarmStatusType, 6};
        default:
            return {nullptr, 0};
    }
}

// The name a table gives a value; null for one it has no name for.
const char* nameOf(GenEnum e, long index) {
    EnumTable t = enumTable(e);
    // The order of the tests matters: the range is checked first, and only then is the word read.
    // With E_LAYOUT, index 0 is in range but empty and 10 is out of range, so both give null,
    // while 4 gives BUS_LAYOUT.
    if (index < 0 || index >= t.size || t.names[index][0] == '\0') return nullptr;
    return t.names[index];
}

// Indexed by the notification number. Position 0 is null and must not reach a format string;
// printApiProgram lets only 1 to 4 through before it reads this.
const char* const kOperations[5] = {nullptr, "CREATE_OPERATION", "DELETE_OPERATION", "AVC_OPERATION", "SC_OPERATION"};

const char kBannerEdge[] = "/******************************************************************************/\n";

// Pads the text on the right to 75 characters, which with the comment marks makes a line of 80
// columns. A longer text is not cut but pushes the closing mark to the right.
void bannerLine(FILE* out, const char* text) { fprintf(out, "/* %-75s*/\n", text); }

// Prints the rows of one entry. It holds references to the table and the entry and owns nothing,
// so it must not outlive them; printApiProgram creates one per block.
struct Writer {
    FILE* out;
    const GenTable& t;
    Entry& e;

    // Builds the left side of an assignment as variable, group and field joined by dots. The
    // variable has to be the name that the block declares.
    std::string path(const GenRow& r) const { return std::string(t.variable) + "." + t.group + "." + r.name; }

    // Marks the attribute as set in the generated record and ends the group with an empty line. It
    // is called only after an assignment was printed, so a skipped attribute does not get its bit.
    void valid(const GenRow& r) const { fprintf(out, "   %s.validAttributes |= %s ;\n\n", t.variable, r.constant); }

    // str and num read the same slot in two ways and do not check which one applies. The row's
    // form, or graphEnd for endpoints, has to decide that first.
    const OctetString* str(const GenRow& r) const { return e.getRow().slot[r.slot].str; }
    long num(const GenRow& r) const { return e.getRow().slot[r.slot].num; }
    bool hasText(const GenRow& r) const { return str(r) != nullptr && str(r)->getLen() != 0; }
    std::string text(const GenRow& r) const {
        const OctetString* s = str(r);
        // A missing text becomes an empty one, so F_TEXT still prints a strdup of an empty string.
        // The length comes from the octet string, because the bytes need not end in a zero.
        return s != nullptr ? ProgramGenerator::literal(s->getStrPtr(), s->getLen()) : std::string();
    }

    // The tail is added to the path before the equals sign: nothing for a plain field, or the
    // member for a graph protocol. The text is printed inside strdup so that the generated record
    // owns heap memory that its free call can release.
    void textStatement(const GenRow& r, const char* tail) const {
        fprintf(out, "   %s%s = strdup( \"%s\" ) ;\n", path(r).c_str(), tail, text(r).c_str());
        valid(r);
    }

    // Here the tail includes the equals sign, unlike in textStatement, because the number or the
    // name follows it directly.
    void vertexProtocol(const GenRow& r, const char* tail) const {
        long v = num(r);
        // The bound is 91, one less than the last position, which keeps the closing null out of
        // reach. For example 6 prints ETHERNET_CSMACD with 6 in the comment, while 40 finds an
        // empty word and is printed as the bare number.
        const char* name = v >= 0 && v <= 91 ? vadoVertexProtocolStr[v] : nullptr;
        if (name != nullptr && name[0] != '\0')
            fprintf(out, "   %s%s%s ; /* %ld */\n", path(r).c_str(), tail, name, v);
        else
            fprintf(out, "   %s%s%ld ; /* Not Defined Value */\n", path(r).c_str(), tail, v);
        valid(r);
    }

    // A value outside its table is written as its number, which compiles
    // where the table's name would have indexed past it.
    void enumerator(const GenRow& r, const char* name, long v, bool withComment) const {
        const char* end = r.blankBeforeEnd ? " \n" : "\n";
        if (name == nullptr)
            fprintf(out, "   %s = %ld ; /* Not Defined Value */%s", path(r).c_str(), v, end);
        else if (withComment)
            fprintf(out, "   %s = %s ; /* %ld */%s", path(r).c_str(), name, v, end);
        else
            fprintf(out, "   %s = %s ;%s", path(r).c_str(), name, end);
        // The valid bit is set for a number without a name as well, so the value is still handed
        // on.
        valid(r);
    }

    // The graph API's free call releases the octet record with the
    // record's texts, so the record comes from the heap, not from the
    // program's stack.
    void management(const GenRow& r) const {
        // An absent or empty text prints nothing at all, so the pointer stays null from the zeroed
        // record and the valid bit stays clear.
        if (!hasText(r)) return;
        std::string p = path(r);
        fprintf(out, "   %s = (vadoOctetString *) calloc (1, sizeof (vadoOctetString)) ;\n", p.c_str());
        fprintf(out, "   %s->octetString = strdup( \"%s\" ) ;\n", p.c_str(), text(r).c_str());
        // The length is that of the stored bytes, not of the escaped text. The three bytes a"b are
        // printed as a\"b, yet the length stays 3.
        fprintf(out, "   %s->octetLength = %u ;\n", p.c_str(), str(r)->getLen());
        valid(r);
    }

    // The row's slot holds a graph's protocol as text or a vertex's as a
    // number, as the entry's own layout resolves it for the end's class: a
    // choice of ours that disagreed would print a text's address as a
    // number, or read a number as a text.
    bool graphEnd(const GenRow& r) const {
        dataType kinds[ROW_SLOTS] = {};
        // The layout's answer counts only if it covers this row's slot. In that case the three
        // text kinds mean a graph and any other kind a vertex, and the row's selector is not
        // looked at.
        if (r.slot >= 0 && gtmResolveSlots(e.getTableId(), e.getNameBinding(), e.getRow(), kinds) > r.slot)
            return kinds[r.slot] == OID_STRING || kinds[r.slot] == OCTET_STRING || kinds[r.slot] == DISPLAY_STRING;
        // The fallback when the layout does not reach the slot. A selector other than SEL_BINDING
        // reads selectorSlot, so such a row needs a valid slot index there.
        long v =
            r.selector == SEL_BINDING ? static_cast<long>(e.getNameBinding()) : e.getRow().slot[r.selectorSlot].num;
        // Tests bit v of the mask. With graphWhen 5, binary 101, the values 0 and 2 name a graph
        // end and 1 a vertex end. The range check comes first because shifting a 32-bit value by a
        // negative count or by 32 and more is undefined.
        return v >= 0 && v < 32 && ((r.graphWhen >> v) & 1u) != 0;
    }

    // Prints one attribute, or nothing when the entry does not carry it. Attributes are
    // independent of each other except through onlyWithBit.
    void row(const GenRow& r) const {
        attributeBitmap bits = e.getValidAttributes();
        if ((bits & r.bit) == 0) return;
        // A second condition for rows that make sense only beside another attribute. If
        // onlyWithBit has several bits, one of them in the entry is enough.
        if (r.onlyWithBit != 0 && (bits & r.onlyWithBit) == 0) return;
        switch (r.form) {
            case F_TEXT:
                textStatement(r, "");
                break;
            case F_TEXT_PLUS:
                if (hasText(r)) textStatement(r, "");
                break;
            case F_NUMBER:
                fprintf(out, "   %s = %d ;\n", path(r).c_str(), static_cast<int>(num(r)));
                valid(r);
                break;
            case F_ENUM:
                enumerator(r, nameOf(r.table, num(r)), num(r), true);
                break;
            case F_PLAIN_ENUM:
                enumerator(r, nameOf(r.table, num(r)), num(r), false);
                break;
            // The name covers only the highest bit, while the comment keeps the full value. With
            // the availability table, 5 is 101 in binary, three bits long, so the line reads
            // POWER_OFF with 5 in the comment.
            case F_BITSET: {
                unsigned long v = static_cast<unsigned long>(num(r));
                enumerator(r, nameOf(r.table, static_cast<long>(ProgramGenerator::bitLength(v))), num(r), true);
                break;
            }
            case F_OWN_VPROTO:
                vertexProtocol(r, " = ");
                break;
            case F_GPROTO:
                textStatement(r, ".graphProtocol");
                break;
            case F_ENDPOINT:
            case F_ENDPOINT_PLUS:
                // A vertex end is printed whatever its value. A graph end with an empty text is
                // printed by F_ENDPOINT as an empty string, while F_ENDPOINT_PLUS leaves out both
                // the assignment and the valid bit.
                if (!graphEnd(r))
                    vertexProtocol(r, ".vertexProtocol = ");
                else if (r.form == F_ENDPOINT || hasText(r))
                    textStatement(r, ".graphProtocol");
                break;
            case F_MGMT_EXT:
            case F_MGMT_ADDR:
                management(r);
                break;
        }
    }
};

}  // namespace

// Turns raw bytes into the inside of a C string literal, without the surrounding quotes. It goes
// by length, so a zero byte does not end the work but comes out as \000.
std::string ProgramGenerator::literal(const char* bytes, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        // Without the cast a byte above 0x7f could be a negative char and print as a long octal
        // number. The byte 0xE9 has to come out as \351.
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '?') {
            // Never the start of a trigraph.
            out += "\\?";
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            // Room for the backslash, three digits and the closing zero. Three digits are printed
            // each time because an octal escape ends after three at most: a line feed followed by
            // the character 1 becomes \0121 and is read back as those two bytes.
            char oct[5];
            snprintf(oct, sizeof oct, "\\%03o", c);
            out += oct;
        }
    }
    return out;
}

// Counts the halvings until nothing is left, which is the position of the highest set bit counted
// from 1. 0 gives 0, 1 gives 1, and 5 goes 5, 2, 1, 0 and gives 3.
unsigned int ProgramGenerator::bitLength(unsigned long value) {
    unsigned int n = 0;
    while (value != 0) {
        value /= 2;
        n++;
    }
    return n;
}

// The title is placed inside a comment of the generated program, so it must not contain the mark
// that ends a comment.
void ProgramGenerator::printCommentBanner(FILE* output, const char* title) {
    fputs("\n\n/*************************", output);
    fprintf(output, "\n ** %s", title);
    fputs("\n *************************/\n", output);
}

int ProgramGenerator::printApiProgram(Entry& e, FILE* output) {
    int table = e.getTableId();
    int notif = e.getNotifId();
    // Keeps later lookups in range: notifications 1 to 4 have an operation name, and tables 2 to
    // 13 have rows. Other entries print nothing, and the result is 0 just as after a printed
    // block.
    if (notif < 1 || notif > 4 || table < 2 || table > 13) return 0;
    // For these two tables a delete produces no block; create, AVC and status entries go on.
    if (notif == gtmDelete && (table == addGraphTableId || table == addMembersTableId)) return 0;
    const GenTable* t = genTable(table);
    if (t == nullptr) return 0;
    printCommentBanner(output, t->title);
    // The graph API's free call releases the record itself: each block
    // fills a zeroed record of its own from the heap.
    std::string type = std::string("vado") + (t->freeCall + strlen("vadoFree"));
    // The type name is vado plus what follows vadoFree in the free call, so vadoFreeArc would give
    // vadoArc; a table's freeCall has to start with that prefix. The opened brace gives the block
    // its own scope, so the same variable name can be declared again in the next block.
    fprintf(output, "   { %s &%s = *(%s *) calloc (1, sizeof (%s)) ;\n", type.c_str(), t->variable, type.c_str(),
            type.c_str());
    fprintf(output, "   operation = %s ;\n", kOperations[notif]);
    fprintf(output, "   %s.operation = operation ;\n", t->variable);
    // Has to come before the rows, since each of them only adds its bit to this field.
    fprintf(output, "   %s.validAttributes = 0 ;\n", t->variable);
    if (t->emptyLineAfterZero) fputs("\n", output);
    // The binding is printed outside the rows and adds no valid bit. Binding 2 prints
    // SIMPLE_CONN_GRAPH_NAME_BINDING; one outside 0 to 7 is printed as a number.
    if (t->nameBindingLine) {
        const char* b = nameOf(E_BINDING, e.getNameBinding());
        if (b != nullptr)
            fprintf(output, "   %s.nameBinding = %s ;\n\n", t->variable, b);
        else
            fprintf(output, "   %s.nameBinding = %d ; /* Not Defined Value */\n\n", t->variable,
                    static_cast<int>(e.getNameBinding()));
    }
    Writer w{output, *t, e};
    // The statements appear in the order of the table's rows.
    for (size_t i = 0; i < t->count; ++i) w.row(t->rows[i]);
    // The handler gets the record before the free call below releases it, so the two must stay in
    // this order.
    fprintf(output, "   rc = %s( &%s );\n\n", t->handler, t->variable);
    fprintf(output, "\n%s%s( &%s ) ;\n", t->freeIndentFour ? "    " : "   ", t->freeCall, t->variable);
    fputs("   }\n\n", output);
    return 0;
}

// Prints the whole program around the entry blocks. The pieces form one source text, so their
// order is fixed: includes, definitions, main with its declarations, vadoInit, the blocks,
// vadoDone and the closing brace.
int ProgramGenerator::printApiProgram(EntryLst& list, FILE* output) {
    fputs(kBannerEdge, output);
    bannerLine(output, "This program was generated automatically by topodump Edge Topology Tool");
    bannerLine(output, "It could have some inconsistence depending on when user stops topodump");
    bannerLine(output, "So, may be necessary you to edit it.");
    bannerLine(output, "");
    bannerLine(output, "Generated by the QZ network-management station from a topology dump.");
    bannerLine(output, "Use, copying and changes follow the terms of the station's distribution.");
    fputs(kBannerEdge, output);
    fputs("#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n#include \"vado.h\"\n\n\n\n", output);
    fputs("/*** DATA DEFINITION ***/\n", output);
    const char pad27[] = "                           ";
    // The opening text is 27 characters long, and pad27 puts the remaining elements below the
    // first one. Positions 1 to 4 follow the order of kOperations.
    fputs("const char *nameOper[] = { \"\",\n", output);
    for (const char* element : {"\"CREATE_OPERATION\" ,   /** Create Operation      **/",
                                "\"DELETE_OPERATION\" ,   /** Delete Operation      **/",
                                "\"AVC_OPERATION\"    ,   /** Atribute Value Change **/",
                                "\"SC_OPERATION\"     ,   /** Status Change         **/",
                                "\"GET_OPERATION\"    ,   /** Get Operation         **/", "NULL"})
        fprintf(output, "%s%s\n", pad27, element);
    fputs("                         } ;\n", output);
    fputs("main (int argc, char *argv[])\n{\n\n", output);
    // The blocks assign to operation and rc, so these two declarations have to stay. An empty
    // string in the list prints an empty line.
    for (const char* line :
         {"   vadoVertex               vertex               ;", "   vadoGraph                graph                ;",
          "   vadoArc                  arc                  ;", "   vadoSap                  sap                  ;",
          "   vadoSimpleConnection     simpleConnection     ;", "   vadoUnderlyingConnection underlyingConnection ;",
          "   vadoUnderlyingArc        underlyingArc        ;", "   vadoMembers              member               ;",
          "   vadoMemberArcs           memberArc            ;", "   vadoAttachedArcs         attachedArc          ;",
          "   vadoAdditionalMembers    additionalMember     ;", "   vadoAdditionalGraph      additionalGraph      ;",
          "   vadoOperationType        operation            ;", "",
          "   vadoOctetString          managementExtension  ;", "   vadoOctetString          managementAddr       ;",
          "", "   vadoReturnCode           rc                   ;", ""})
        fprintf(output, "%s\n", line);
    fputs("   /*** Initialization - Open connection to dadi ***/\n", output);
    fputs("   vadoInit (NULL, FALSE, TRUE); /* hostname, arcDirection, checkOn **/\n\n", output);
    fputs("   /* Setting synchronous creation. Uncomment this line if you want to use    */\n", output);
    fputs("   /* synchronous creation mode.                                              */\n", output);
    fputs("   /* vadoSetSynchronousCreation (0);  unset synchronous creation */\n\n", output);
    fputs("   /* Following basic routines calls to create your topology                  */\n\n", output);
    // The cast is not checked at run time, so the list must hold Entry objects; null items are
    // skipped. The result of the call is ignored, and an entry that is filtered out simply leaves
    // no block.
    ObjectLstIter it(list);
    for (it.reset(); !it.atEnd(); it++)
        if (Entry* e = static_cast<Entry*>(it())) printApiProgram(*e, output);
    fputs("   vadoDone() ;\n\n}\n/*** End of program generated by topodump. ***/\n", output);
    return 0;
}

// Appends a copy of the text to a list that ends in a null pointer. The first slot must be null
// before the first call, and the caller provides the room: with two names stored, this writes
// slots 2 and 3. Duplicates are not detected.
void ProgramGenerator::addFreeName(char** names, const char* text) {
    size_t i = 0;
    while (names[i] != nullptr) ++i;
    names[i] = strdup(text);
    names[i + 1] = nullptr;
}

// Prints a free statement for each stored name and empties the list on the way. The name is
// printed before its copy is released, and clearing the slot leaves the list ready for addFreeName
// again. An empty list prints only the two line ends.
void ProgramGenerator::printFreeNames(char** names, FILE* output) {
    for (size_t i = 0; names[i] != nullptr; ++i) {
        fprintf(output, "\n   free( %s ) ;", names[i]);
        free(names[i]);
        names[i] = nullptr;
    }
    fputs("\n\n", output);
}
