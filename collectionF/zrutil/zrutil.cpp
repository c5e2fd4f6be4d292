// zrUtil: the command-line utility for collections. Each run performs one
// command, chosen by the first character of the first argument, against the
// collection daemon (through the collection API) and the object database.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands.h"
#include "fieldfile.h"
#include "fieldtables.h"
#include "output.h"
#include "qzwdb.h"
#include "zrcollection.h"
#include "zrutil.h"

namespace {

// Maps a command letter and its positional parameters to one call into the command modules. main
// opens the object database and then the daemon connection, looks up the selection name field,
// lets runCommand do the work, closes both and exits with the collected program status. Helpers in
// between turn parameter text into numbers and object ids, and end the program themselves on input
// they reject, in which case main's closing calls are not reached. Optional parameters travel as
// null pointers, and defaults are filled in just before the call.
const char kUsage1[] =
    "QZ Kohort Utility\n"
    "\n"
    "Usage:\n"
    "\n"
    "zrUtil <option letter> <required parameters> [additional parameters]\n"
    "\n"
    "The valid options are:\n"
    "\n"
    "LIST all Kohorts                  : L\n"
    "GET ALL Kohorts and rules         : G [printfString(%s,%d,%s,%s) <name, size, description, rule>] \n"
    "GET description and rule              : g name\n"
    "LIST members of a Kohort          : l name [outstring]\n"
    "EVALUATE a rule                       : e rule [outstring]\n"
    "EVALUATE a rule, print field values   : p rule\n"
    "ADD a new Kohort                  : a name desc rule [force]\n"
    "DELETE a single Kohort            : D name [force]\n"
    "DELETE ALL Kohorts (BE CAREFUL!)  : X\n"
    "MODIFY the description of a Kohort: d name desc\n"
    "MODIFY the rule of a Kohort       : r name rule\n"
    "MODIFY desc and rule                  : m name desc rule\n"
    "SHOW ALL Kohorts containing object: s oid\n"
    "UNION of two Kohorts              : u name1 name2 [outstring]\n"
    "UNION of a Kohort and oid         : c name oid\n"
    "INTERSECT two Kohorts             : i name1 name2 [outstring]\n"
    "INTERSECT a Kohort and oid        : t name oid\n"
    "Object field information              : n SelectionName [outstring]\n"
    "Object field information              : o oid [outstring]\n"
    "Object Field information              : f SelectionName OrderString nameFmt,\n"
    "                                        enumCapFmt, trueCapFmt, falseCapFmt\n"
    "                                        locateFmt, generalFmt\n"
    "                                          OrderString is the letters NETFLG\n"
    "                                          (corresponding to each Fmt string)\n"
    "                                          in the preferred order\n"
    "Object field information              : F SelectionName fieldFileName outstring [separator defaults]\n"
    "Process file                          : P SelectionName fieldFileName outstring [separator defaults]\n"
    "\n";

const char kUsage2[] =
    "Note that if a parameter does not appear within square braces it\n"
    "is required.\n"
    "\n"
    "The following is a description of the required/additional parameters:\n"
    "\n"
    "name*           - the name of a Kohort\n"
    "desc            - the description of a Kohort\n"
    "rule            - the rule for a Kohort\n"
    "force           - 0 or 1; force operation to occur even if dependencies exist\n"
    "oid             - the object id of an object from the object database\n"
    "SelectionName   - the Selection Name of an object from the object database\n"
    "outstring       - a string in which substrings of the form:\n"
    "\t\t%<fieldname>% will be replaced by the value of the field,\n"
    "\t\ti.e.%Selection Name% is replaced by the selection name\n"
    "\t\tfor every object in the specified list of objects.\n"
    "\t\t%OBJECT ID% will be replaced with the object's qzw object ID.\n"
    "printfstring(x) - a printf-style string where x indicates fixed paramters\n"
    "xFmt (i.e., nameFmt, enumCapFmt, etc.) - a field format specification\n"
    "\t\tof the form 'tableTag,fieldTag,\n"
    "\t\tIDTag,NameTag,DataTag,ElementData' where each tag has the form\n"
    "\t\tBEGIN%sEND; the BEGIN and END strings are printed before and\n"
    "\t\tafter the actual data in the tag.\n"
    "\t\tThe ElementData tag is used only for fields which are lists;\n"
    "\t\tin this case the DataTag wraps the entire field, while the\n"
    "\t\tElementData tag wraps around each member of the list\n"
    "\t\tThis is used by the QZ Web Interface.\n"
    "fieldFileName    - a file containing up to 16 fieldname/outstring pairs\n"
    "\t\tseparated by newlines. If the (capability) field for the selected\n"
    "\t\tobject exists and is true the outstring line will be processed. Lines\n"
    "\t\tin the file beginning with the # character are treated as comments.\n"
    "\n";

// Also the answer to a plain help request, so help exits with status 1 too. The texts contain "%s"
// and similar sequences, so they must go through fputs and never serve as a printf format.
[[noreturn]] void usage() {
    fputs(kUsage1, stdout);
    fputs(kUsage2, stdout);
    exitProgram(1);
}

[[noreturn]] void badParameterCount() {
    // Flushing first keeps earlier buffered output ahead of the error message when both streams go
    // to the same place.
    fflush(stdout);
    fprintf(stderr, "Invalid number of parameters\n");
    usage();
}

// The command's parameters, counted from 1; absent ones are null.
struct Params {
    // values starts at the command argument itself, so values[1] is the first parameter. For
    // "zrUtil l routers" argc is 3 and count is 1: p[1] is "routers" and p[2] is null.
    int count;
    char** values;
    const char* operator[](int k) const { return k >= 1 && k <= count ? values[k] : nullptr; }
};

// A force value: decimal; anything else counts as 0.
int readForce(const char* text) {
    if (!text) return 0;
    errno = 0;
    long v = strtol(text, nullptr, 10);
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN) return 0;
    return static_cast<int>(v);
}

// An object id parameter: decimal digits only. A missing or malformed one
// is a bad command line, not object 0.
QZwObjectId readOid(const char* text) {
    if (!text) badParameterCount();
    // An empty string fails here. The digit check also keeps out signs and blanks, which strtoull
    // would accept: it would turn "-1" into a huge positive number.
    bool digits = *text != 0;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') digits = false;
    errno = 0;
    unsigned long long v = digits ? strtoull(text, nullptr, 10) : 0;
    // The upper limit is tested before the narrowing cast, so 4294967296 is refused instead of
    // being cut to another id. "0" passes as a number.
    if (!digits || errno == ERANGE || v > 0xffffffffULL) {
        fflush(stdout);
        fprintf(stderr, "Invalid object id \"%s\"\n", text);
        exitProgram(1);
    }
    return static_cast<QZwObjectId>(v);
}

// Id 0 means the lookup found nothing; the program then ends with 255 and prints no message here.
// With numbersAccepted a number may come back as an id that no object has: "o 4000" gets past this
// check, prints nothing and exits with 0.
QZwObjectId objectOrExit(const char* text, bool numbersAccepted) {
    QZwObjectId id = objectIdFromName(text, numbersAccepted);
    if (id == 0) exitProgram(255);
    return id;
}

const char* kDefaultOutstring = "%Selection Name%";

// Only an absent outstring is replaced; an empty one is passed on as given.
const char* orDefault(const char* outstring) { return outstring ? outstring : kDefaultOutstring; }

// Only the first character of the command argument arrives here, so "list" acts as "l", and an
// empty argument falls through to the usage text. Most cases pass parameters on unchecked, which
// means a callee receives null for each one left out.
void runCommand(char option, const Params& p) {
    switch (option) {
    case 'L':
        list();
        break;
    case 'G':
        detailList(p[1]);
        break;
    case 'g':
        getinfo(p[1], p[2]);
        break;
    case 'l':
        printMembers(zrCollectionResolve(p[1]), "Resolve failed: %s\n", orDefault(p[2]));
        break;
    case 'e':
        evalstring(p[1], orDefault(p[2]));
        break;
    case 'p':
        evalfield(p[1]);
        break;
    case 'a':
        if (zrCollectionAdd(p[1], p[2], p[3], readForce(p[4])) < 0)
            reportFailure("Add failed: %s\n", zrCollectionErrorMsg(zrCollectionError()));
        break;
    case 'D':
        if (zrCollectionDelete(p[1], readForce(p[2])) < 0)
            reportFailure("Delete failed: %s\n", zrCollectionErrorMsg(zrCollectionError()));
        break;
    case 'X':
        deleteAll();
        break;
    case 'd':
        // The exact count catches a description typed without quotes: "d routers the routers" has
        // three parameters and is refused instead of storing just "the".
        if (p.count != 2) badParameterCount();
        // The flag says what p[2] is: true for a new description, false for a new rule, as in case
        // r.
        modifyKeeping(p[1], p[2], true);
        break;
    case 'r':
        modifyKeeping(p[1], p[2], false);
        break;
    case 'm':
        modify(p[1], p[2], p[3]);
        break;
    case 's':
        getallforobject(readOid(p[1]));
        break;
    case 'u':
        printMembers(zrCollectionUnion(p[1], p[2]), "Union failed: %s\n", orDefault(p[3]));
        break;
    case 'c':
    case 't': {
        QZwObjectId oid = readOid(p[2]);
        // A list of one that points at the local oid, so it is valid only inside this case.
        // readOid comes first, so a bad id ends the program before the daemon is asked.
        QZwObjectIdList one{1, &oid};
        if (option == 'c')
            printMembers(zrCollectionListUnion(p[1], &one), "zrCollectionListUnion() in unionlist failed: %s\n",
                         orDefault(p[3]));
        else
            printMembers(zrCollectionListIntersect(p[1], &one),
                         "zrCollectionListIntersect() in unionlist failed: %s\n", orDefault(p[3]));
        break;
    }
    case 'i':
        printMembers(zrCollectionIntersect(p[1], p[2]), "zrCollectionIntersect() in intersection failed: %s\n",
                     orDefault(p[3]));
        break;
    case 'T': {
        std::vector<QZwObjectId> oids;
        // Every id is checked before the test starts, so one malformed id stops the command before
        // membershipTest is called.
        for (int k = 2; k <= p.count; ++k) oids.push_back(readOid(p[k]));
        membershipTest(p[1], oids);
        break;
    }
    case 'n':
        // Digits are a name for n but an id for o, which is the only difference between the two
        // commands.
        fieldInfo(objectOrExit(p[1], false), p[2]);
        break;
    case 'o':
        fieldInfo(objectOrExit(p[1], true), p[2]);
        break;
    case 'f': {
        QZwObjectId id = objectOrExit(p[1], true);
        // The formats have fixed positions, name, enum, true, false, locate, general, whatever
        // order the letters in p[2] ask for. Each defaultFormat number is the argv index of the
        // parameter it replaces: p[3] is argv[4]. An empty string counts as given, so an empty
        // order prints no table.
        fieldTables(id, p[2] ? p[2] : "NLETFG", p[3] ? p[3] : defaultFormat(4), p[4] ? p[4] : defaultFormat(5),
                    p[5] ? p[5] : defaultFormat(6), p[6] ? p[6] : defaultFormat(7), p[7] ? p[7] : defaultFormat(8),
                    p[8] ? p[8] : defaultFormat(9));
        break;
    }
    case 'F':
        if (p.count < 3) badParameterCount();
        processFile(p[1], p[2], p[3], p[4], p[5]);
        break;
    case 'P':
        if (p.count < 2) badParameterCount();
        // P names no object, so null takes its place and every parameter sits one position earlier
        // than in F. The last two stay null when absent.
        processFile(nullptr, p[1], p[2], p[3], p[4]);
        break;
    default:
        usage();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argv[0]) ProgramName = argv[0];
    // argc is tested first because argv[1] is null without arguments. Help is answered before
    // anything is opened, so it works without a database or daemon.
    if (argc < 2 || strcmp(argv[1], "help") == 0 || strcmp(argv[1], "-help") == 0 || strcmp(argv[1], "-?") == 0)
        usage();
    if (QZwDbInit() < 0) {
        printf("QZwDbInit() in main failed: %s\n", QZwErrorMsg(QZwError()));
        exitProgram(1);
    }
    if (zrCollectionOpen() < 0) {
        printf("zrCollectionOpen() in main failed: %s\n", zrCollectionErrorMsg(zrCollectionError()));
        exitProgram(1);
    }
    // Needs the open database, and must come before runCommand so that the commands find selFid
    // set.
    selFid = QZwDbFieldNameToFieldId("Selection Name");
    Params params{argc - 2, argv + 1};
    runCommand(argv[1][0], params);
    // Closed in the reverse order of opening; the exit status is read last, after the command has
    // finished.
    zrCollectionDone();
    QZwDone();
    exitProgram(programStatus());
}
