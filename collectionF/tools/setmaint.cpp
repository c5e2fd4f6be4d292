// setmaint: carries the collection definitions (Kohorts) between the object
// database and a text file, removes one definition, or lists them.
//
// It works on the object database directly; the collection daemon is only
// asked whether it runs, because removing a definition behind a running
// daemon would leave the daemon evaluating a definition that no longer
// exists. The definition file holds records of eleven lines: "name:",
// "desc:", eight "rule:" lines (one per rule field, as the database holds
// them) and an empty separator line.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qzwdb.h"
#include "zrcollection.h"
#include "zrsec.h"

namespace {

const char kDefaultFile[] = "/usr/QZ/conf/collection.conf";
const char* const kFieldNames[11] = {"isCollection",      "zrCollectionName",  "zrCollectionDescription",
                                     "zrCollectionRule",  "zrCollectionRule2", "zrCollectionRule3",
                                     "zrCollectionRule4", "zrCollectionRule5", "zrCollectionRule6",
                                     "zrCollectionRule7", "zrCollectionRule8"};
enum { kIsColl = 0, kName = 1, kDesc = 2, kRule = 3, kFieldCount = 11 };
// Rule lines are at most 2040 characters after "rule:"; 2047 and the line
// end leave room for that.
enum { kLineMax = 2048 };

QZwFieldId fid[kFieldCount];

const char* dbError() { return QZwErrorMsg(QZwError()); }

void usage() {
    static const char* const pieces[] = {
        "Usage: setmaint -d | -l [filename]\n",
        "\t -d [filename]  Dump Kohorts from the ", "object database.\n",
        "\t -l [filename]  Load Kohorts into the ", "object database.\n",
        "\tNote: The default filename is ", "/usr/QZ/conf/collection.conf.\n",
        "\tYou can specify an alternative filename by ", "specifying [filename].\n",
        "\n",
        "Usage: setmaint -r <Kohort name> [-o <oid>]\n",
        "\tUse the -r option to remove a Kohort entry\n",
        "\tfrom the database.  Use -o to specify the object\n",
        "\tid of the Kohort.\n",
        "\tzrcold must not be running to use this option.\n",
        "\n",
        "Usage: setmaint -v\n",
        "\tUse the -v option to view the Kohort entries\n",
        "\tin the object database.\n",
    };
    for (const char* p : pieces) fputs(p, stderr);
    exit(1);
}

// May this user run setmaint? The security service decides: the user's
// group needs "x" on "setmaint" (with security off everybody may).
void checkAuthorized() {
    int authorized = 0;
    int status = 0;
    zrs_isClientAuthorized("setmaint", "x", &authorized, &status);
    if (authorized && status == 0) return;
    fprintf(stderr, "zrs_isClientAuthorized(): permission denied for \"%s\".\n", "setmaint");
    fprintf(stderr, " %s authorized=%d, status=%d.\n", zrs_SecErrMsg(status), authorized, status);
    zrs_deleteSecContext();
    exit(1);
}

// Opens the database and looks the eleven fields up; ends the tool when
// either fails.
void openDatabase(const char* initFailure) {
    if (QZwDbInit() < 0) {
        printf(initFailure, dbError());
        exit(1);
    }
    for (int i = 0; i < kFieldCount; ++i) {
        fid[i] = QZwDbFieldNameToFieldId(kFieldNames[i]);
        if (!fid[i]) {
            printf("Unable to get %s field id: %s.\n", kFieldNames[i], dbError());
            exit(1);
        }
    }
}

QZwObjectIdList* definitions() {
    QZwFieldValue v{};
    v.field_type = qzwBooleanField;
    v.un.bool_val = 1;
    QZwFieldBinding b{fid[kIsColl], &v};
    return QZwDbListObjectsByFieldValue(&b);
}

void closeFile(FILE* f) {
    if (fclose(f) != 0) perror("fclose");
}

// ---- dump --------------------------------------------------------------------

// Reads a string field; false when the read failed for another reason than
// the field having no value (which gives an empty text).
bool readOptional(QZwObjectId o, QZwFieldId f, std::string& out) {
    out.clear();
    char* s = QZwDbGetFieldStringValue(o, f);
    if (s) {
        out = s;
        free(s);
        return true;
    }
    return QZwError() == QZW_ERR_NO_VALUE;
}

int dump(const char* path) {
    FILE* f = fopen(path, "w");
    if (!f) {
        perror("fopen");
        exit(1);
    }
    openDatabase("QZwDbInit failed: %s\n");
    QZwObjectIdList* list = definitions();
    if (!list) {
        printf("QZwDbListObjectsByFieldValue failed: %s\n", dbError());
        exit(1);
    }
    for (int i = 0; i < list->count; ++i) {
        QZwObjectId o = list->object_ids[i];
        char* name = QZwDbGetFieldStringValue(o, fid[kName]);
        if (!name) {
            printf("QZwDbGetFieldStringValue(name) failed: %s\n", dbError());
            continue;
        }
        std::string desc, rules[8];
        bool ok = readOptional(o, fid[kDesc], desc);
        if (!ok) printf("QZwDbGetFieldStringValue(desc) failed: %s\n", dbError());
        for (int k = 0; ok && k < 8; ++k) {
            ok = readOptional(o, fid[kRule + k], rules[k]);
            if (!ok) printf("QZwDbGetFieldStringValue(rule%d) failed: %s\n", k, dbError());
        }
        if (ok) {
            fprintf(f, "name:%s\n", name);
            fprintf(f, "desc:%s\n", desc.c_str());
            // A newline inside a rule would end its line and put the file out
            // of step; the rule language reads a blank the same way.
            for (std::string& r : rules) {
                for (char& c : r)
                    if (c == '\n') c = ' ';
                fprintf(f, "rule:%s\n", r.c_str());
            }
            fputs("\n", f);
        }
        free(name);
    }
    QZwDbFreeObjectIdList(list);
    QZwDone();
    closeFile(f);
    return 0;
}

// ---- load --------------------------------------------------------------------

// The next line into buf without its line end; false at the end of the file.
bool readLine(FILE* f, char* buf) {
    if (!fgets(buf, kLineMax, f)) {
        if (ferror(f)) {
            perror("fgets");
            exit(1);
        }
        return false;
    }
    size_t n = strlen(buf);
    if (n && buf[n - 1] == '\n') buf[n - 1] = '\0';
    return true;
}

// The value after "keyword:" on the line, or null when the line is not one.
const char* valueOf(const char* line, const char* keyword) {
    size_t n = strlen(keyword);
    if (strncmp(line, keyword, n) != 0 || line[n] != ':') return nullptr;
    return line + n + 1;
}

// The definitions called name.
QZwObjectIdList* definitionsNamed(const char* name) {
    QZwFieldValue v{};
    v.field_type = qzwStringField;
    v.un.string_val = const_cast<char*>(name);
    QZwFieldBinding b{fid[kName], &v};
    return QZwDbListObjectsByFieldValue(&b);
}

// Gives the existing definition o the description and rules of a loaded
// record, so that loading a dump back into a database that still holds those
// definitions leaves one of each, under its old object id.
void replaceDefinition(QZwObjectId o, const std::string& name, const std::string& desc,
                       const std::string rules[8]) {
    bool ok = QZwDbSetFieldBooleanValue(o, fid[kIsColl], 1) >= 0;
    const std::string* values[9] = {&desc};
    for (int k = 0; k < 8; ++k) values[k + 1] = &rules[k];
    for (int k = 0; ok && k < 9; ++k) {
        QZwFieldId f = fid[kDesc + k];
        if (!values[k]->empty())
            ok = QZwDbSetFieldStringValue(o, f, values[k]->c_str()) >= 0;
        else if (QZwDbUnsetFieldValue(o, f) < 0 && QZwError() != QZW_ERR_NO_VALUE)
            ok = false;
    }
    if (ok)
        printf("setmaint: Kohort %s replaced.\n", name.c_str());
    else
        printf("setmaint: Unable to replace Kohort %s: %s.\n", name.c_str(), dbError());
}

void createDefinition(const std::string& name, const std::string& desc, const std::string rules[8]) {
    QZwObjectId o = QZwDbCreateObject(nullptr);
    if (!o) {
        printf("Unable to create object: %s.\n", dbError());
        return;
    }
    const char* failure = nullptr;
    if (QZwDbSetFieldBooleanValue(o, fid[kIsColl], 1) < 0)
        failure = "Unable to set isCollection field: %s.\n";
    else if (QZwDbSetFieldStringValue(o, fid[kName], name.c_str()) < 0)
        failure = "Unable to set name field: %s.\n";
    else if (!desc.empty() && QZwDbSetFieldStringValue(o, fid[kDesc], desc.c_str()) < 0)
        failure = "Unable to set desc field: %s.\n";
    for (int k = 0; !failure && k < 8; ++k)
        if (!rules[k].empty() && QZwDbSetFieldStringValue(o, fid[kRule + k], rules[k].c_str()) < 0)
            failure = "Unable to set rule field: %s.\n";
    if (!failure) return;
    printf(failure, dbError());
    for (int k = 0; k < kFieldCount; ++k) QZwDbUnsetFieldValue(o, fid[k]);
    QZwDbDeleteObject(o);
}

// Loads one record: a new definition, or the replacement of the one
// definition of that name. Several of that name are left alone, since which
// one the record means is unknown; false then.
bool loadDefinition(const std::string& name, const std::string& desc, const std::string rules[8]) {
    QZwObjectIdList* same = definitionsNamed(name.c_str());
    if (!same) {
        printf("setmaint: QZwDbListObjectsByFieldValue failed: %s\n", dbError());
        exit(1);
    }
    bool ok = true;
    if (same->count == 0) {
        createDefinition(name, desc, rules);
    } else if (same->count == 1) {
        replaceDefinition(same->object_ids[0], name, desc, rules);
    } else {
        printf("setmaint: More than one Kohort named %s; %s not loaded.\n", name.c_str(), name.c_str());
        printf("          Remove the extra ones with setmaint -r %s -o <oid> first.\n", name.c_str());
        ok = false;
    }
    QZwDbFreeObjectIdList(same);
    return ok;
}

int load(const char* path) {
    FILE* f = fopen(path, "r");
    if (!f) {
        perror("fopen");
        exit(1);
    }
    openDatabase("QZwDbInit failed: %s\n");
    int status = 0;
    char line[kLineMax];
    while (readLine(f, line)) {
        const char* v = valueOf(line, "name");
        if (!v) {
            printf("Error parsing the file. Kohort name expected.\n");
            exit(1);
        }
        if (!*v) {
            printf("The Kohort name is missing.\n");
            exit(1);
        }
        std::string name = v;
        if (!readLine(f, line) || !(v = valueOf(line, "desc"))) {
            printf("Error parsing the file.  Kohort desc expected.\n");
            exit(1);
        }
        // An empty description is a definition without one: the dump writes
        // such a definition this way, so it must load back.
        std::string desc = v;
        std::string rules[8];
        for (std::string& r : rules) {
            if (!readLine(f, line) || !(v = valueOf(line, "rule"))) {
                printf("Error parsing the file.  Kohort rule expected.\n");
                exit(1);
            }
            r = v;
        }
        bool more = readLine(f, line);   // the separator
        if (!loadDefinition(name, desc, rules)) status = 1;
        if (!more) break;
    }
    QZwDone();
    closeFile(f);
    return status;
}

// ---- remove and view ------------------------------------------------------------

void removeDefinition(QZwObjectId o, const char* name) {
    for (int k = 0; k < kFieldCount; ++k) QZwDbUnsetFieldValue(o, fid[k]);
    QZwDbDeleteObject(o);
    printf("setmaint: Kohort %s deleted.\n", name);
}

// Removes the definition called name; oid 0 when no object id was given.
// False when nothing was removed.
bool removeByName(const char* name, QZwObjectId oid) {
    if (zrCollectionOpen() >= 0) {
        printf("zrcold is running.  You must stop it (qzstop zrcold) before using this option.");
        fflush(stdout);
        exit(1);
    }
    openDatabase("QZwDbInit failed: %s\n");
    QZwObjectIdList* list = definitionsNamed(name);
    if (!list) {
        printf("setmaint: QZwDbListObjectsByFieldValue failed.\n");
        exit(1);
    }
    bool removed = false;
    if (list->count == 0) {
        printf("setmaint: No Kohorts found with specified name.\n");
    } else if (oid == 0 && list->count > 1) {
        printf("setmaint: More than one Kohort with the same name.\n");
        printf("          Specify the oject id of which Kohort you\n");
        printf("          wanted deleted using -o.\n");
        printf("%s\n", name);
        for (int i = 0; i < list->count; ++i) printf("\t%u\n", list->object_ids[i]);
    } else {
        QZwObjectId found = 0;
        for (int i = 0; i < list->count; ++i)
            if (oid == 0 || list->object_ids[i] == oid) found = list->object_ids[i];
        if (found)
            removeDefinition(found, name);
        else
            printf("setmaint: ObjectId %u is not a Kohort object.\n", oid);
        removed = found != 0;
    }
    QZwDbFreeObjectIdList(list);
    QZwDone();
    return removed;
}

int view() {
    openDatabase("setmaint: QZwDbInit failed: %s\n");
    QZwObjectIdList* list = definitions();
    if (!list) {
        printf("setmaint: QZwDbListObjectsByFieldValue failed: %s\n", dbError());
        exit(1);
    }
    if (list->count == 0) printf("setmaint: No Kohort entries found.\n");
    for (int i = 0; i < list->count; ++i) {
        char* name = QZwDbGetFieldStringValue(list->object_ids[i], fid[kName]);
        printf("ObjectId: %u\n", list->object_ids[i]);
        printf("    Name: %s\n", name ? name : "");
        free(name);
    }
    QZwDbFreeObjectIdList(list);
    QZwDone();
    return 0;
}

// A decimal object id; 0 (no object, which -o refuses) for anything else.
QZwObjectId objectId(const char* text) {
    char* end = nullptr;
    errno = 0;
    unsigned long v = strtoul(text, &end, 10);
    if (errno || end == text || *end || v > 0xFFFFFFFFul) return 0;
    return QZwObjectId(v);
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    checkAuthorized();
    if (argc != 2 && argc != 3 && argc != 5) usage();
    std::string pending;
    bool havePending = false;
    int status = 0;
    opterr = 0;
    int opt;
    while ((opt = getopt(argc, argv, ":l:d:r:o:v")) != -1) {
        switch (opt) {
        case 'd': dump(optarg); break;
        case 'l': status |= load(optarg); break;
        case ':':
            if (optopt == 'l' && strcmp(argv[1], "-l") == 0)
                status |= load(kDefaultFile);
            else if (optopt == 'd' && strcmp(argv[1], "-d") == 0)
                dump(kDefaultFile);
            else
                usage();
            break;
        case 'r':
            pending = optarg;
            havePending = true;
            break;
        case 'o':
            // An object id names one of the definitions of the name given
            // before it; without such a name there is nothing to choose from.
            if (!havePending || !objectId(optarg)) usage();
            if (!removeByName(pending.c_str(), objectId(optarg))) status = 1;
            havePending = false;
            break;
        case 'v': view(); break;
        default: usage();
        }
    }
    if (havePending && !removeByName(pending.c_str(), 0)) status = 1;
    return status;
}
