// qzobjprint: prints the object database - every object with its values, one
// object by id or selection name, the field definitions, enumeration values,
// the selection names of all objects, or summary counts. It only reads.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzcat.h"
#include "qzusage.h"
#include "qzwdb.h"
#include "zrsec.h"

QZ_DEFINE_MSG_CATALOG(_qzobjprintMsg, "qzobjprint.cat", Program)

namespace {

const char kProgram[] = "qzobjprint";

// Some of these texts are used as printf formats, so a text must keep the conversions its caller
// passes arguments for: number 7 takes one int, number 18 a string.
const char* msg(int n, const char* text) { return _qzobjprintMsg(1, n, text); }

// Field ids seen so far and their names: a report names the same few fields
// once per object, and each lookup is a database query.
struct FieldNameNode {
    FieldNameNode* next;
    QZwFieldId id;
    char* name;
};
// Points to a dummy first node whose own id and name are never read; the cached fields hang from
// its next. fieldName follows it without a check, so main has to allocate it before anything is
// printed.
FieldNameNode* fieldname_head = nullptr;

// Searches the cached nodes and asks the database only on a miss. A missing name is cached as null
// as well, so an unknown field is not asked for again. The text returned is never null and belongs
// to the cache, which lives until the process ends, so callers must not free it.
const char* fieldName(QZwFieldId id) {
    for (FieldNameNode* n = fieldname_head->next; n; n = n->next)
        if (n->id == id) return n->name ? n->name : "";
    auto* node = static_cast<FieldNameNode*>(calloc(1, sizeof(FieldNameNode)));
    // Without memory the report goes on with an empty name; nothing is cached, so the next lookup
    // of this id tries again.
    if (!node) return "";
    node->id = id;
    node->name = QZwDbFieldIdToFieldName(id);
    node->next = fieldname_head->next;
    fieldname_head->next = node;
    return node->name ? node->name : "";
}

// Asked for (-?), the usage ends the tool well; after a command line it
// cannot read, with 1, so that a script never takes a mistyped option for a
// printout.
[[noreturn]] void usage(int status = 1) {
    qzUsageExit(status, "%s",
                "Usage: qzobjprint [[-e [<field id>]]\n"
                "                  [-f [<field id>]]\n"
                "                  [-o <object id>]\n"
                "                  [-s [<selection name>]]\n"
                "                  [-S]]\n");
}

// Set when an object, a field or a name asked for was not there: the tool
// ends with 1 once it has printed the rest.
int nothingFound = 0;

// Compares instead of subtracting, because the difference of two ids can overflow or wrap and then
// carry the wrong sign.
int intcomp(const void* a, const void* b) {
    QZwObjectId x = *static_cast<const QZwObjectId*>(a);
    QZwObjectId y = *static_cast<const QZwObjectId*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The whole list, in ascending order; null when the database has no objects
// or cannot list them.
QZwObjectIdList* allObjects() {
    // The caller owns the list and releases it with QZwDbFreeObjectIdList.
    QZwObjectIdList* ids = QZwDbListObjectsByFieldValues(nullptr);
    // The count is checked before the cast to size_t, where a negative one would turn into a huge
    // length for qsort.
    if (ids && ids->count > 0 && ids->object_ids)
        qsort(ids->object_ids, static_cast<size_t>(ids->count), sizeof(QZwObjectId), intcomp);
    return ids;
}

// The format must take the name first and the number second, as "%s(%d)" does: value 1 named
// "normal" prints as normal(1), and without a name as (1).
void printEnum(QZwFieldId fid, int value, const char* format) {
    char* name = QZwDbGetEnumName(fid, value);
    printf(format, name ? name : "", value);
    free(name);
}

// Continues the line on which printBindings has already put the id and the name; each value
// printed here ends its line.
void printValue(QZwFieldId fid, const QZwFieldValue* v) {
    if (!v) return;
    // is_list decides which member of un holds the value, so it is tested before the type. For a
    // list, field_type is the type of the entries.
    if (!v->is_list) {
        switch (v->field_type) {
        case qzwIntField: printf("\t\t%d\n", v->un.int_val); break;
        case qzwBooleanField: printf("\t\t%-s\n", v->un.bool_val ? "TRUE" : "FALSE"); break;
        case qzwStringField: printf("\t\t\"%s\"\n", v->un.string_val ? v->un.string_val : ""); break;
        case qzwEnumField: printEnum(fid, v->un.enum_val, "\t\t%s(%d)\n"); break;
        default: break;
        }
        return;
    }
    const QZwListFieldValue* l = v->un.list_val;
    if (!l) return;
    for (int i = 0; i < l->count; ++i) {
        const QZwListFieldEntry& e = l->list[i];
        // The first entry stands on the line of the field name, later ones on lines of their own,
        // indented to the value column. Ports 161, 162 and 65535 thus print one value after two
        // tabs and two after seven.
        const char* lead = i == 0 ? "\t\t" : "\t\t\t\t\t\t\t";
        switch (v->field_type) {
        case qzwIntField: printf("%s%d\n", lead, e.un.int_val); break;
        case qzwBooleanField: printf("%s%-s\n", lead, e.un.bool_val ? "TRUE" : "FALSE"); break;
        case qzwStringField: printf("%s\"%s\"\n", lead, e.un.string_val ? e.un.string_val : ""); break;
        case qzwEnumField: {
            // Done here rather than through printEnum, whose format has no place for the changing
            // indent.
            char* name = QZwDbGetEnumName(fid, e.un.enum_val);
            printf("%s%s(%d)\n", lead, name ? name : "", e.un.enum_val);
            free(name);
            break;
        }
        default: break;
        }
    }
}

void printHeader() {
    fputs(msg(8, "\tFIELD ID"), stdout);
    fputs(msg(9, "\tFIELD NAME"), stdout);
    fputs(msg(10, "\t\t\tFIELD VALUE\n"), stdout);
}

// A null list prints nothing; printAllObjects relies on this for an object whose values cannot be
// fetched.
void printBindings(const QZwFieldBindList* b) {
    for (int i = 0; b && i < b->count; ++i) {
        const QZwFieldBinding& f = b->fields[i];
        printf("\t%-5d", static_cast<int>(f.field_id));
        printf("\t\t%-20s", fieldName(f.field_id));
        printValue(f.field_id, f.field_val);
    }
}

// Id 0 stands for "no such object": main passes it for an operand that is no number and
// printSelectionNames for an unknown name. The database is not asked about it, and the message and
// the exit status are the same as for an id it does not know.
void printObject(QZwObjectId id) {
    QZwFieldBindList* b = id ? QZwDbGetFieldValues(id) : nullptr;
    if (!b) {
        fputs(msg(12, "\n****** NO SUCH OBJECT ID ******\n\n"), stderr);
        nothingFound = 1;
        return;
    }
    fputs("\n\n", stdout);
    printf(msg(7, "OBJECT: %d\n\n"), static_cast<int>(id));
    printHeader();
    printBindings(b);
    QZwDbFreeFieldBindList(b);
}

void printAllObjects() {
    QZwObjectIdList* ids = allObjects();
    if (!ids) return;
    printf(msg(11, "Number of objects defined in the database: %d\n"), ids->count);
    for (int i = 0; i < ids->count; ++i) {
        QZwObjectId id = ids->object_ids[i];
        QZwFieldBindList* b = QZwDbGetFieldValues(id);
        fputs("\n\n", stdout);
        printf(msg(7, "OBJECT: %d\n\n"), static_cast<int>(id));
        printHeader();
        // b can be null here. The object then keeps its heading with no values below it, and
        // unlike in printObject the exit status is not touched.
        printBindings(b);
        if (b) QZwDbFreeFieldBindList(b);
    }
    QZwDbFreeObjectIdList(ids);
}

// The first word continues the field's line; a further one starts a new line, with eight tabs to
// bring it under the flags column. A field that is both Locate and Global therefore takes two
// lines.
void printFlagWord(const char* word, bool first) {
    if (first)
        printf("\t%-10s", word);
    else
        printf("\n\t\t\t\t\t\t\t\t%-10s", word);
}

void printFieldInfo(const QZwFieldInfo& f) {
    printf("\t   %-5d", static_cast<int>(f.field_id));
    printf("\t%-20s", f.field_name ? f.field_name : "");
    switch (f.field_type) {
    case qzwIntField: printf("\t%-10s", "Integer"); break;
    case qzwBooleanField: printf("\t%-10s", "Boolean"); break;
    case qzwStringField: printf("\t%-10s", "String"); break;
    case qzwEnumField: printf("\t%-10s", "Enumerated"); break;
    default: break;
    }
    unsigned fl = f.field_flags;
    bool global = fl & QZW_GENERAL_FIELD;
    // The order of the branches is a precedence: a list field shows neither Name, Capability nor
    // Locate, and Name hides Capability. A field with the name, locate and general flags prints
    // Name, Locate and Global, one below the other.
    if (fl & QZW_LIST_FIELD) {
        printFlagWord("List", true);
        if (global) printFlagWord("Global", false);
    } else if (fl & (QZW_NAME_FIELD | QZW_CAPABILITY_FIELD)) {
        printFlagWord((fl & QZW_NAME_FIELD) ? "Name" : "Capability", true);
        if (fl & QZW_LOCATE_FIELD) printFlagWord("Locate", false);
        if (global) printFlagWord("Global", false);
    } else if (fl & QZW_LOCATE_FIELD) {
        printFlagWord("Locate", true);
        if (global) printFlagWord("Global", false);
    } else if (global) {
        printFlagWord("Global", true);
    } else {
        // None of the flags with a word is set, so the number itself is shown; a plain field
        // prints 0.
        printf("\t%-10d", static_cast<int>(fl));
    }
    fputs("\n", stdout);
}

void printFieldHeader() {
    fputs("\n\n", stdout);
    fputs(msg(8, "\tFIELD ID"), stdout);
    fputs(msg(9, "\tFIELD NAME"), stdout);
    fputs(msg(14, "\t        FIELD TYPE"), stdout);
    fputs(msg(15, "\tFIELD FLAGS\n"), stdout);
}

// A field id operand: digits only, within the id range; anything else is no
// field at all, so it is reported like an unknown id.
bool parseId(const char* text, unsigned long* out) {
    if (!text || !*text) return false;
    // Checked by hand because strtoul would accept leading blanks, a sign and trailing text;
    // "12abc" must not pass as 12.
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    // strtoul sets errno on overflow but does not clear it on success, so an older error would
    // otherwise look like a failed conversion.
    errno = 0;
    unsigned long v = strtoul(text, nullptr, 10);
    // Where unsigned long has 64 bits, 4294967296 converts without an error, so the range needs
    // its own test before callers cast the value to an id. 4294967295 is the largest accepted, and
    // out is written only on success.
    if (errno || v > 0xffffffffUL) return false;
    *out = v;
    return true;
}

void printFields(const char* idText) {
    if (!idText) {
        printFieldHeader();
        QZwFieldList* l = QZwDbListFields(0);
        for (int i = 0; l && i < l->count; ++i) printFieldInfo(l->field_list[i]);
        if (l) QZwDbFreeFieldList(l);
        return;
    }
    unsigned long id = 0;
    // An operand that is no number and an id the database does not know both leave f null and
    // share one message.
    QZwFieldInfo* f = parseId(idText, &id) ? QZwDbGetFieldInfo(static_cast<QZwFieldId>(id)) : nullptr;
    if (!f) {
        // The heading is not printed yet, so standard output stays empty on this path. atoi gives
        // the message its number from whatever digits lead the operand: "12abc" is reported as 12.
        fprintf(stderr, msg(16, "\nField id %d, unknown.\n"), atoi(idText));
        exit(1);
    }
    printFieldHeader();
    printFieldInfo(*f);
    QZwDbFreeFieldInfo(f);
}

// Returns false when the field has no constants to show.
bool printEnumValues(QZwFieldId id) {
    QZwEnumConstants* c = QZwDbGetEnumConstants(id);
    // Nothing has been printed at this point, so printEnums can still report the failure with an
    // empty standard output.
    if (!c) return false;
    printf(msg(19, "FIELD ID: %d\n"), static_cast<int>(id));
    if (c->count < 0) {
        fputs(msg(20, "\n ****** NO VALUES DEFINED FOR THIS FIELD ******\n\n"), stdout);
    } else {
        // The position in names is the value itself: names[1] = "normal" prints as normal(1).
        for (int i = 0; i < c->count; ++i) printf("\t\t%s(%d)\n", c->names[i] ? c->names[i] : "", i);
        fputs("\n\n", stdout);
    }
    QZwDbFreeEnumConstants(c);
    return true;
}

void printEnums(const char* idText) {
    if (idText) {
        unsigned long id = 0;
        // An operand that is no number stops at parseId and gets the same message as a field
        // without constants.
        if (!parseId(idText, &id) || !printEnumValues(static_cast<QZwFieldId>(id))) {
            fputs(msg(21, "\n****** FIELD NOT OF TYPE qzwEnumField ******\n\n"), stderr);
            nothingFound = 1;
        }
        return;
    }
    QZwFieldList* l = QZwDbListFields(0);
    // The result is ignored on purpose of the listing: an enumeration without constants is left
    // out and does not change the exit status.
    for (int i = 0; l && i < l->count; ++i)
        if (l->field_list[i].field_type == qzwEnumField) printEnumValues(l->field_list[i].field_id);
    if (l) QZwDbFreeFieldList(l);
}

void printSelectionNames(const char* name) {
    if (name) {
        QZwObjectId id = QZwDbSelectionNameToObjectId(name);
        if (id == 0) {
            fprintf(stderr, msg(18, "Object %s not found.\n"), name);
            nothingFound = 1;
        }
        fputs(msg(17, "\t\tOBJECTID\t\tSELECTION NAME\n"), stdout);
        // After an unknown name id is 0, so printObject adds its own message to the one above;
        // standard output then holds just the heading line.
        printObject(id);
        return;
    }
    fputs(msg(17, "\t\tOBJECTID\t\tSELECTION NAME\n"), stdout);
    QZwObjectIdList* ids = allObjects();
    for (int i = 0; ids && i < ids->count; ++i) {
        char* s = QZwDbObjectIdToSelectionName(ids->object_ids[i]);
        printf("\t\t   %d\t\t\t  \"%s\"\n", static_cast<int>(ids->object_ids[i]), s ? s : "");
        free(s);
    }
    if (ids) QZwDbFreeObjectIdList(ids);
}

void printSummary() {
    QZwObjectIdList* ids = allObjects();
    if (!ids) return;
    printf(msg(11, "Number of objects defined in the database: %d\n"), ids->count);
    QZwFieldList* l = QZwDbListFields(0);
    printf(msg(1, "\nTotal number of fields defined in the database is: %d.\n"), l ? l->count : 0);
    if (l) QZwDbFreeFieldList(l);
    // Indexed by field type, with slot 0 unused. The lines below read 1 as Integer, 2 as Boolean,
    // 3 as String and 4 as Enum, so they depend on the numbering of the qzw...Field constants.
    long counts[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < ids->count; ++i) {
        QZwFieldBindList* b = QZwDbGetFieldValues(ids->object_ids[i]);
        for (int k = 0; b && k < b->count; ++k) {
            const QZwFieldValue* v = b->fields[k].field_val;
            // The range test keeps the index inside counts. A list counts as one value however
            // many entries it has: three ports add 1 to the Integer count.
            if (v && v->field_type >= qzwIntField && v->field_type <= qzwEnumField) ++counts[v->field_type];
        }
        if (b) QZwDbFreeFieldBindList(b);
    }
    QZwDbFreeObjectIdList(ids);
    printf(msg(2, "\nTotal number of field values in the database: %d\n"),
           static_cast<int>(counts[1] + counts[2] + counts[3] + counts[4]));
    printf(msg(3, "\t Number of Integer fields: %d.\n"), static_cast<int>(counts[1]));
    printf(msg(4, "\t Number of Boolean fields: %d.\n"), static_cast<int>(counts[2]));
    printf(msg(5, "\t Number of String fields: %d.\n"), static_cast<int>(counts[3]));
    printf(msg(6, "\t Number of Enum fields: %d.\n"), static_cast<int>(counts[4]));
}

// The operand of -e, -f or -s: the option must be the first argument alone,
// and an operand starting with "-" is another option, not a value.
const char* optionalOperand(int argc, char** argv, const char* option) {
    // getopt knows -e, -f and -s as options without an operand, so the operand is taken from argv
    // here. The exact comparison turns away joined letters such as "-ff", which getopt itself
    // accepts as two options.
    if (strcmp(argv[1], option) != 0) usage();
    if (argc > 2) {
        if (argv[2][0] == '-') usage();
        return argv[2];
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // The usage asked for needs no right of the security service.
    if (argc == 2 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "-?"))) usage(0);
    // Starts at 0, so a call that sets neither variable counts as a refusal.
    int authorized = 0;
    int status = 0;
    zrs_isClientAuthorized(kProgram, "x", &authorized, &status);
    // The check comes before the options are read, so a refused caller gets 2 whatever else is on
    // the command line.
    if (status != 0 || authorized == 0) {
        fprintf(stderr, "zrs_isClientAuthorized(): permission denied for \"%s\".\n", kProgram);
        fprintf(stderr, " %s authorized=%d, status=%d.\n", zrs_SecErrMsg(status), authorized, status);
        exit(2);
    }

    int eCount = 0, fCount = 0, sCount = 0, SCount = 0, oCount = 0;
    bool error = false;
    char mode = 0;
    const char* objectText = nullptr;
    // Silences getopt's own messages; a wrong option then leaves nothing but the usage on standard
    // error.
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, "?o:fseS")) != -1) {
        switch (c) {
        case 'e': ++eCount; break;
        case 'f': ++fCount; break;
        case 's': ++sCount; break;
        case 'S': ++SCount; break;
        case 'o': ++oCount; objectText = optarg; break;
        case '?':
            // getopt returns '?' for a real -? as well as for an unknown option or a missing
            // operand. The word it has just finished tells them apart, so "-S -?" ends with 0 and
            // "-S -x" with 1.
            if (!strcmp(argv[optind - 1], "-?")) usage(0);
            error = true;
            continue;
        default: error = true; continue;
        }
        // The same option may be repeated, as in "-S -S", but two different ones clash: in "-o 5
        // -S" mode is 'o' when 'S' arrives.
        if (mode && mode != c) error = true;
        mode = static_cast<char>(c);
    }
    if (error) usage();

    if (_QZwDbInit() < 0) {
        fputs(msg(13, "\nCould not connect to database.\n"), stderr);
        exit(1);
    }
    // Zeroed memory leaves next null, which is the empty cache fieldName expects.
    fieldname_head = static_cast<FieldNameNode*>(calloc(1, sizeof(FieldNameNode)));
    if (!fieldname_head) exit(1);

    // Tests argc and not the counters, because a stray word such as "extra" leaves all counters at
    // 0 too; that case falls through to the usage at the end.
    if (argc == 1) {
        printAllObjects();
    } else if (oCount) {
        // An id that is not a number names no object.
        unsigned long id = 0;
        printObject(parseId(objectText, &id) ? static_cast<QZwObjectId>(id) : 0);
    } else if (eCount) {
        printEnums(optionalOperand(argc, argv, "-e"));
    } else if (fCount) {
        printFields(optionalOperand(argc, argv, "-f"));
    } else if (sCount) {
        printSelectionNames(optionalOperand(argc, argv, "-s"));
    } else if (SCount) {
        printSummary();
    } else {
        usage();
    }
    exit(nothingFound);
}
