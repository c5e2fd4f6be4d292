#include "commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "outstring.h"
#include "qzwdb.h"
#include "zrcollection.h"
#include "zrutil.h"

namespace {

const char* errorText() { return zrCollectionErrorMsg(zrCollectionError()); }
const char* orEmpty(const char* s) { return s ? s : ""; }

// The list calls answer an empty list with null and code 0.
bool listFailed(const zrCollectionList* l) { return !l && zrCollectionError() != 0; }

void badFormat(const char* format) {
    fflush(stdout);
    fprintf(stderr,
            "Invalid format \"%s\": its conversions must be a leading part of %%s %%d %%s %%s "
            "(name, size, description, rule)\n",
            format);
    markFailed();
}

void printFieldNumber(const char* name, const QZwFieldValue* v) {
    printf("\t%s: ", name);
    if (!v->is_list) {
        printf("%d\n", v->un.int_val);
        return;
    }
    const QZwListFieldValue* l = v->un.list_val;
    for (int i = 0; l && l->list && i < l->count; ++i) printf(i ? ", %d" : "%d", l->list[i].un.int_val);
    putchar('\n');
}

void printFieldString(const char* name, const QZwFieldValue* v) {
    printf("\t%s: ", name);
    if (!v->is_list) {
        printf("%s\n", orEmpty(v->un.string_val));
        return;
    }
    const QZwListFieldValue* l = v->un.list_val;
    for (int i = 0; l && l->list && i < l->count; ++i) printf(i ? ", %s" : "%s", orEmpty(l->list[i].un.string_val));
    putchar('\n');
}

}  // namespace

bool getinfoFormatFits(const char* format) {
    static const char kConversions[] = "sdss";
    int used = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && strchr("-+ #0'", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        if (used >= 4 || *p != kConversions[used]) return false;
        ++used;
    }
    return true;
}

void list() {
    zrCollectionList* l = zrCollectionListCollections();
    if (listFailed(l)) {
        reportFailure("zrCollectionListCollections() in list failed: %s\n", errorText());
        return;
    }
    for (int i = 0; l && i < l->count; ++i) printf("%s\n", orEmpty(l->collections[i].name));
    zrCollectionFreeList(l);
}

void detailList(const char* format) {
    zrCollectionList* l = zrCollectionListCollections();
    if (listFailed(l)) {
        reportFailure("zrCollectionListCollections() in detailList failed: %s\n", errorText());
        return;
    }
    if (format && !getinfoFormatFits(format)) {
        // Said once, not once per collection.
        badFormat(format);
    } else {
        for (int i = 0; l && i < l->count; ++i) getinfo(l->collections[i].name, format);
    }
    zrCollectionFreeList(l);
}

void getinfo(const char* name, const char* format) {
    char* desc = nullptr;
    char* rule = nullptr;
    if (zrCollectionGetInfo(name, &desc, &rule) < 0)
        reportFailure("zrCollectionGetInfo() in getinfo failed: %s\n", errorText());
    QZwObjectIdList* members = zrCollectionResolve(name);
    if (!members) {
        reportFailure("zrCollectionResolve() in getinfo failed: %s\n", errorText());
    } else if (format) {
        if (getinfoFormatFits(format))
            printf(format, orEmpty(name), members->count, orEmpty(desc), orEmpty(rule));
        else
            badFormat(format);
    } else {
        printf(_zrcoldMsg(5, 1, "Kohort: %s\n\tDescription: %s\n\tRule: %s\n"), orEmpty(name), orEmpty(desc),
               orEmpty(rule));
    }
    if (members) QZwDbFreeObjectIdList(members);
    free(desc);
    free(rule);
}

void printMembers(QZwObjectIdList* members, const char* failMsg, const char* outstring) {
    if (!members) {
        reportFailure(failMsg, errorText());
        return;
    }
    printObjects(members, outstring, nullptr, false);
    QZwDbFreeObjectIdList(members);
}

void evalstring(const char* rule, const char* outstring) {
    QZwObjectIdList* result = zrCollectionEvaluate(rule);
    if (!result) {
        reportFailure("zrCollectionEvaluate() in evalstring failed: %s\n", errorText());
        return;
    }
    printObjects(result, outstring, nullptr, false);
    QZwDbFreeObjectIdList(result);
}

void evalfield(const char* rule) {
    QZwObjectIdList* result = zrCollectionEvaluate(rule);
    if (!result) reportFailure("zrCollectionEvaluate() in evalfield failed: %s\n", errorText());
    printf(_zrcoldMsg(5, 3, "Evaluation of rule %s:\n"), orEmpty(rule));
    for (int i = 0; result && result->object_ids && i < result->count; ++i) {
        QZwObjectId id = result->object_ids[i];
        QZwFieldBindList* fields = QZwDbGetFieldValues(id);
        char* selName = QZwDbObjectIdToSelectionName(id);
        printf("%d (%s)\n", static_cast<int>(id), orEmpty(selName));
        free(selName);
        for (int k = 0; fields && k < fields->count; ++k) {
            const QZwFieldValue* v = fields->fields[k].field_val;
            if (!v) continue;
            char* fieldName = QZwDbFieldIdToFieldName(fields->fields[k].field_id);
            switch (v->field_type) {
            case qzwIntField:
            case qzwBooleanField:
            case qzwEnumField:
                printFieldNumber(orEmpty(fieldName), v);
                break;
            case qzwStringField:
                printFieldString(orEmpty(fieldName), v);
                break;
            default:
                break;
            }
            free(fieldName);
        }
        if (fields) QZwDbFreeFieldBindList(fields);
    }
    if (result) QZwDbFreeObjectIdList(result);
}

void deleteAll() {
    zrCollectionList* l = zrCollectionListCollections();
    if (listFailed(l)) {
        reportFailure("zrCollectionListCollections() in deleteAll failed: %s\n", errorText());
        return;
    }
    for (int i = 0; l && i < l->count; ++i)
        if (zrCollectionDelete(l->collections[i].name, 1) < 0) reportFailure("Delete failed in deleteAll: %s\n", errorText());
    zrCollectionFreeList(l);
}

void modify(const char* name, const char* desc, const char* rule) {
    if (zrCollectionModify(name, desc, rule) < 0) reportFailure("zrCollectionModify() in modify failed: %s\n", errorText());
}

void modifyKeeping(const char* name, const char* text, bool textIsDesc) {
    char* curDesc = nullptr;
    char* curRule = nullptr;
    if (zrCollectionGetInfo(name, &curDesc, &curRule) < 0) {
        reportFailure("zrCollectionGetInfo() in main failed: %s\n", errorText());
        exitProgram(1);
    }
    if (textIsDesc) modify(name, text, curRule);
    else modify(name, curDesc, text);
    free(curDesc);
    free(curRule);
}

void getallforobject(QZwObjectId oid) {
    zrCollectionList* l = zrCollectionGetAllForObject(oid);
    if (listFailed(l)) reportFailure("zrCollectionGetAllForObject() in getallforobject failed: %s\n", errorText());
    printf(_zrcoldMsg(5, 2, "OID %d is found in the following Kohorts:\n"), static_cast<int>(oid));
    for (int i = 0; l && i < l->count; ++i) printf("   %s\n", orEmpty(l->collections[i].name));
    zrCollectionFreeList(l);
}

void membershipTest(const char* rule, const std::vector<QZwObjectId>& oids) {
    std::vector<QZwObjectId> ids(oids);
    QZwObjectIdList list{static_cast<int>(ids.size()), ids.empty() ? nullptr : ids.data()};
    QZwObjectIdList* result = zrCollectionTestObjects(rule, &list);
    if (!result) reportFailure("zrCollectionTestObjects() failed: %s\n", errorText());
    printf("Membership includes:\n");
    for (int i = 0; result && result->object_ids && i < result->count; ++i)
        printf("\t%d\n", static_cast<int>(result->object_ids[i]));
    if (result) QZwDbFreeObjectIdList(result);
}

const char* defaultFormat(int n) {
    switch (n) {
    case 4:
        return _zrcoldMsg(5, 4,
                          "<table border=1><tr><th colspan=2><a name='NameFields'>Name Fields</a></th></tr>%s</table>"
                          "<p>,<tr>%s</tr>,,<td><b>%s:</b></td>,<td align=center>%s</td>,,");
    case 5:
        return _zrcoldMsg(5, 5,
                          "<table border=1><tr><th colspan=2><a name='EnumeratedCapabilities'>Enumerated "
                          "Capabilities</a></th></tr>%s</table><p>,<tr>%s</tr>,,<td><b>%s:</b></td>,<td "
                          "align=center>%s</td>,,");
    case 6:
        return _zrcoldMsg(5, 6,
                          "<table border=1><tr><th colspan=2><a name='TrueCapabilities'>True "
                          "Capabilities</a></th></tr><tr><td>%s</td></tr></table></P>,%s,,  %s  ,,,");
    case 7:
        return _zrcoldMsg(5, 7,
                          "<table border=1><tr><th colspan=2><a name='FalseCapabilities'>False "
                          "Capabilities</a></th></tr><tr><td>%s</td></tr></table><p>,%s,, %s ,,,");
    case 8:
        return _zrcoldMsg(5, 8,
                          "<table border=1><tr><th colspan=2><a name='LocateFields'>Locate "
                          "Fields</a></th></tr>%s</table><p>,<tr>%s</tr>,,<td><b>%s</b>:</td>,<td>%s</td>,,");
    case 9:
        return _zrcoldMsg(5, 9,
                          "<table border=1><tr><th colspan=2><a name='GeneralFields'>General "
                          "Fields</a></th></tr>%s</table><p>,<tr>%s</tr>,,<th>%s</th>,<td>%s</td>,%s<br>,");
    default:
        return "";
    }
}
