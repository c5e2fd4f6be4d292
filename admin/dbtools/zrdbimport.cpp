// zrdbimport: sets field values of existing objects from delimited text
// files. The heading line names the fields; the first column names the
// objects (by a name field) or a collection whose members all take the row.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "importline.h"
#include "qzwdb.h"
#include "zrcollection.h"
#include "zrdbdevelopmentfunctions.h"
#include "zrsec.h"

namespace {

struct ImportOptions {
    std::string program;
    std::string path;
    bool bulk = false;
    bool verbose = false;
};

char delimiter = ',';

// What the tool ends with: 1 once anything it was given was not applied (a
// file whose heading is refused, a row or a value left out), so that a
// script sees the failure the messages tell a person of; 0 when all of it
// went in.
int importStatus = 0;
void notApplied() { importStatus = 1; }

// Ends the tool: at once with 1 when a file or a collection it was given is
// not there, or after the work with importStatus.
[[noreturn]] void ExitImport(int status = 0) {
    fflush(stdout);
    zrCollectionDone();
    QZwDone();
    exit(status);
}

[[noreturn]] void PrintImportUsage(const char* program) {
    fputs("\nUsage: ", stderr);
    fprintf(stderr, "%s [[%s  [<input file>]]", program, "-f");
    fprintf(stderr, "\n\t\t   [%s [<input file>]]", "-fv");
    fprintf(stderr, "\n\t\t   [%s  [<bulk load input file>]]", "-b");
    fprintf(stderr, "\n\t\t   [%s [<bulk load input file>]]", "-bv");
    fprintf(stderr, "\n\t\t   [%s|%s]]\n\n", "-h", "-?");
    exit(1);
}

char GetDelimiter() {
    const char* d = getenv("zrdbimportDelimiter");
    return d && *d ? d[0] : ',';
}

std::vector<ImportField> splitLine(const std::string& line, bool heading) {
    return SplitImportLine(line, delimiter, heading);
}

bool isComment(const std::string& line) { return line.empty() || line[0] == '#'; }

bool readLine(std::ifstream& in, std::string* line) {
    if (!std::getline(in, *line)) return false;
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

void fieldNotFound(const char* name) {
    notApplied();
    fprintf(stderr, "\n\tFieldID Not Found: %s returned %d", name, 0);
    fputs("\n\tSuggestion:  Check spelling of the field or edit files under", stderr);
    fputs("\n\t             /usr/QZ/fields to define a new field.  Then run", stderr);
    fputs("\n\t             qzw_fields to load the new field in the database.", stderr);
}

void applyRow(QZwObjectId object, const std::string& label, const std::vector<ImportField>& headings,
              const std::vector<ImportField>& values, bool verbose) {
    for (size_t k = 1; k < headings.size(); ++k) {
        const char* heading = headings[k].text.c_str();
        QZwFieldId field = QZwDbFieldNameToFieldId(heading);
        if (field == 0) {
            fieldNotFound(heading);
            continue;
        }
        if (values[k].ignored) {
            // Its split already said the value is too long.
            notApplied();
            continue;
        }
        const char* value = values[k].text.c_str();
        const int oid = static_cast<int>(object);
        const int fid = static_cast<int>(field);
        if (verbose) printf("\nObject %d (%s) - SET FieldID %d (%s) to %s", oid, label.c_str(), fid, heading, value);
        QZwFieldInfo* info = QZwDbGetFieldInfo(field);
        int type = info ? info->field_type : 0;
        if (info) QZwDbFreeFieldInfo(info);
        int rc = 0;
        switch (type) {
        case qzwIntField: rc = QZwDbSetFieldIntegerValue(object, field, atoi(value)); break;
        case qzwBooleanField:
            if (strcmp(value, "TRUE") == 0 || strcmp(value, "FALSE") == 0) {
                rc = QZwDbSetFieldBooleanValue(object, field, value[0] == 'T' ? 1 : 0);
            } else {
                notApplied();
                fprintf(stderr, "\n\tInvalid QZwBoolean Failure:\n\tFieldID  %d (%s) for Object %d (%s) when given %s",
                        fid, heading, oid, label.c_str(), value);
            }
            break;
        case qzwStringField: rc = QZwDbSetFieldStringValue(object, field, value); break;
        case qzwEnumField: rc = QZwDbSetFieldEnumByName(object, field, value); break;
        default: break;
        }
        if (rc == -1) {
            notApplied();
            fprintf(stderr, "\n\tDatabase Update Failed:\n\tFieldID  %d (%s) for Object %d (%s) when given %s", fid,
                    heading, oid, label.c_str(), value);
        }
    }
}

std::string labelOf(QZwObjectId id, const std::string& fallback) {
    char* s = QZwDbObjectIdToSelectionName(id);
    std::string label = s ? s : fallback;
    free(s);
    return label;
}

void ImportFile(const std::string& path, bool verbose) {
    if (verbose) printf("\nProcessing file: %s", path.c_str());
    std::ifstream in(path);
    if (!in) {
        fprintf(stderr, "\n\tFile Access Error:\n\tFile '%s' does not exist.", path.c_str());
        ExitImport(1);
    }
    std::string line;
    bool haveHeading = false;
    while (readLine(in, &line))
        if (!isComment(line)) {
            haveHeading = true;
            break;
        }
    if (!haveHeading) return;
    const std::vector<ImportField> headings = splitLine(line, true);
    if (headings.empty()) return;
    const std::string& first = headings[0].text;
    const bool byCollection = first == "Kohort" || first == "Collection";
    QZwFieldId nameField = 0;
    if (!byCollection) {
        nameField = QZwDbFieldNameToFieldId(first.c_str());
        if (nameField == 0) {
            fieldNotFound(first.c_str());
            return;
        }
        QZwFieldInfo* info = QZwDbGetFieldInfo(nameField);
        unsigned flags = info ? info->field_flags : 0;
        if (info) QZwDbFreeFieldInfo(info);
        if (flags != (QZW_NAME_FIELD | QZW_LOCATE_FIELD)) {
            notApplied();
            fputs("\n\tInvalid Identifier Failure:\n\tThe first column heading MUST be of type: qzwNameField.", stderr);
            return;
        }
    }
    int row = 0;
    while (readLine(in, &line)) {
        if (isComment(line)) continue;
        ++row;
        std::vector<ImportField> values = splitLine(line, false);
        if (values.size() != headings.size()) {
            notApplied();
            fprintf(stderr, "\n\tInsufficient number of input values for line %d.", row);
            fputs("\n\tMake sure there is a value presented for each column heading.", stderr);
            continue;
        }
        const std::string& key = values[0].text;
        if (byCollection) {
            QZwObjectIdList* members = zrCollectionResolve(key.c_str());
            if (!members) {
                fprintf(stderr, "\n\nKohort [%s] does not exist.  Exiting.\n", key.c_str());
                ExitImport(1);
            }
            for (int i = 0; i < members->count; ++i)
                applyRow(members->object_ids[i], labelOf(members->object_ids[i], key), headings, values, verbose);
            QZwDbFreeObjectIdList(members);
            continue;
        }
        QZwObjectId object = QZwDbNameToObjectId(nameField, key.c_str());
        if (object == 0) {
            notApplied();
            fprintf(stderr, "\n\tObject Not Found: %s returned %d", key.c_str(), 0);
            fputs("\n\tSuggestion:       Check spelling of the given name or make sure the", stderr);
            fputs("\n\t                  the name is fully qualified if needed.", stderr);
            fputs("\n\t                  (for example 'host.example.com' rather than 'host')", stderr);
            continue;
        }
        applyRow(object, labelOf(object, key), headings, values, verbose);
    }
}

void ImportListFile(const std::string& path, bool verbose) {
    std::ifstream in(path);
    if (!in) {
        fprintf(stderr, "\n\tFile Access Error:\n\tFile '%s' does not exist.", path.c_str());
        ExitImport(1);
    }
    std::string line;
    while (readLine(in, &line))
        if (!isComment(line)) ImportFile(line, verbose);
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    int authorized = 0;
    int status = 0;
    zrs_isClientAuthorized("zrdbimport", "x", &authorized, &status);
    if (status != 0 || authorized == 0) {
        fprintf(stderr, "zrs_isClientAuthorized(): permission denied for \"%s\".\n", "zrdbimport");
        fprintf(stderr, " %s authorized=%d, status=%d.\n", zrs_SecErrMsg(status), authorized, status);
        zrs_deleteSecContext();
        exit(1);
    }
    ImportOptions options;
    options.program = std::string(argv[0]).substr(0, 254);
    if (argc != 3) PrintImportUsage(options.program.c_str());
    const std::string opt = argv[1];
    if (opt == "-f" || opt == "-F") {
    } else if (opt == "-fv" || opt == "-FV") {
        options.verbose = true;
    } else if (opt == "-b" || opt == "-B") {
        options.bulk = true;
    } else if (opt == "-bv" || opt == "-BV") {
        options.bulk = options.verbose = true;
    } else {
        PrintImportUsage(options.program.c_str());
    }
    options.path = argv[2];
    delimiter = GetDelimiter();

    int init = InitObjectDatabase();
    CheckCollectionDaemon();
    CheckObjectDatabase(init);
    if (options.bulk)
        ImportListFile(options.path, options.verbose);
    else
        ImportFile(options.path, options.verbose);
    fputs("\n\n", stdout);
    ExitImport(importStatus);
}
