#include "fieldfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output.h"
#include "outstring.h"
#include "qzutil.h"
#include "qzwdb.h"
#include "zrcollection.h"
#include "zrutil.h"

namespace {

// Lines are read in pieces of at most this many characters.
enum { kLinePiece = 32767 };

// The next line that is neither a comment nor empty, trailing newlines,
// spaces and tabs removed; false at the end of the file. Every line read
// counts.
bool readRecordLine(FILE* fp, std::vector<char>& buf, int& lineCount) {
    while (fgets(buf.data(), static_cast<int>(buf.size()), fp)) {
        ++lineCount;
        if (buf[0] == '#' || buf[0] == '\n') continue;
        size_t n = strlen(buf.data());
        while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == ' ' || buf[n - 1] == '\t')) buf[--n] = 0;
        return true;
    }
    return false;
}

// A boolean value that is set and true; a list is true when one of its
// elements is.
bool isTrue(const QZwFieldValue* v) {
    if (!v) return false;
    if (!v->is_list) return v->un.bool_val != 0;
    if (!v->un.list_val || !v->un.list_val->list) return false;
    for (int i = 0; i < v->un.list_val->count; ++i)
        if (v->un.list_val->list[i].un.bool_val) return true;
    return false;
}

// Whether the record of this field line applies to the object.
enum Verdict { kApplies, kSkip, kInvalid };

Verdict judge(const char* fieldLine, QZwObjectId objectId, const QZwFieldBindList* fields) {
    QZwFieldId fid = QZwDbFieldNameToFieldId(fieldLine);
    QZwFieldInfo* info = fid ? QZwDbGetFieldInfo(fid) : nullptr;
    if (info) {
        const bool boolean = info->field_type == qzwBooleanField;
        QZwDbFreeFieldInfo(info);
        for (int i = 0; i < fields->count; ++i) {
            const QZwFieldBinding& b = fields->fields[i];
            if (b.field_id != fid) continue;
            if (!boolean) return kApplies;
            return isTrue(b.field_val) ? kApplies : kSkip;
        }
        return kSkip;
    }
    QZwObjectId id = objectId;
    QZwObjectIdList one{1, &id};
    QZwObjectIdList* hit = zrCollectionTestObjects(fieldLine, &one);
    bool satisfied = hit && hit->count == 1;
    if (hit) QZwDbFreeObjectIdList(hit);
    if (satisfied) return kApplies;
    if (strcmp(fieldLine, "TRUE") == 0 || strcmp(fieldLine, "True") == 0 || strcmp(fieldLine, "true") == 0)
        return kApplies;
    return kInvalid;
}

}  // namespace

char** splitValues(const char* text, char separator, int* count) {
    std::vector<std::string> values(1);
    for (const char* p = text ? text : ""; *p; ++p) {
        if (separator && *p == separator) {
            values.emplace_back();
        } else if (separator && *p == '\\' && p[1] == separator) {
            values.back() += separator;
            ++p;
        } else {
            values.back() += *p;
        }
    }
    char** out = static_cast<char**>(calloc(values.size(), sizeof(char*)));
    if (!out) {
        *count = 0;
        return nullptr;
    }
    for (size_t i = 0; i < values.size(); ++i)
        if (!values[i].empty()) out[i] = strdup_new(values[i].c_str());
    *count = static_cast<int>(values.size());
    return out;
}

void processFile(const char* selectionName, const char* path, const char* outstring, const char* separator,
                 const char* defaults) {
    QZwObjectId objectId = 0;
    if (selectionName) {
        objectId = objectIdFromName(selectionName, false);
        if (objectId == 0) exitProgram(255);
    }
    FILE* fp = fopen(path ? path : "", "r");
    if (!fp) {
        int err = errno;
        fprintf(stderr, "Unable to open file %s for reading; error %d:\n", path ? path : "", err);
        errno = err;
        perror(ProgramName);
        return;
    }
    QZwFieldBindList* fields = nullptr;
    if (selectionName) {
        fields = QZwDbGetFieldValues(objectId);
        if (!fields) {
            fclose(fp);
            return;
        }
    }
    const char sep = separator ? separator[0] : '\0';
    std::vector<char> fieldLine(kLinePiece + 1), valueLine(kLinePiece + 1);
    int lineCount = 0;
    for (;;) {
        TCompositeOutput* composite = new TCompositeOutput;
        if (!composite) break;
        if (defaults) {
            int n = 0;
            char** d = splitValues(defaults, sep, &n);
            composite->SetDefaults(d, n);
        }
        if ((selectionName && !readRecordLine(fp, fieldLine, lineCount)) ||
            !readRecordLine(fp, valueLine, lineCount)) {
            delete composite;
            break;
        }
        int n = 0;
        char** v = splitValues(valueLine.data(), sep, &n);
        composite->SetValues(v, n);
        if (!selectionName) {
            printObjects(nullptr, outstring, composite, true);
        } else {
            switch (judge(fieldLine.data(), objectId, fields)) {
            case kApplies: {
                QZwObjectId id = objectId;
                QZwObjectIdList one{1, &id};
                printObjects(&one, outstring, composite, false);
                break;
            }
            case kInvalid:
                fflush(stdout);
                fprintf(stderr, "\"%s\", line %d: Invalid field or rule \"%s\"\n", path, lineCount,
                        fieldLine.data());
                break;
            case kSkip:
                break;
            }
        }
        delete composite;
    }
    fclose(fp);
    if (fields) QZwDbFreeFieldBindList(fields);
}
