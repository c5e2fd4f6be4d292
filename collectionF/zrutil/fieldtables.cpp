#include "fieldtables.h"

#include <cstdio>
#include <cstring>

#include "output.h"
#include "outstring.h"
#include "qzwdb.h"

namespace {

// Which fields a table takes.
struct TableFilter {
    unsigned int anyOf;      // the field must have one of these flags (0: any field)
    unsigned int noneOf;     // and none of these
    int type;                // field type, 0 for any
    int wantBoolean;         // -1, or the boolean value a scalar value must have
};

bool passes(const TableFilter& f, const QZwFieldInfo* info, const QZwFieldValue* value) {
    if (f.anyOf && !(info->field_flags & f.anyOf)) return false;
    if (info->field_flags & f.noneOf) return false;
    if (f.type && info->field_type != f.type) return false;
    if (f.wantBoolean >= 0) {
        if ((info->field_flags & QZW_LIST_FIELD) || !value || value->is_list) return false;
        if ((value->un.bool_val != 0) != (f.wantBoolean != 0)) return false;
    }
    return true;
}

void fieldTable(const QZwFieldBindList* fields, std::vector<QZwFieldInfo*>& defs, const char* format, int mode,
                const TableFilter& filter) {
    std::vector<std::string> parts = splitFormat(format);
    FormatTag tags[kTagCount];
    for (int t = 0; t < kTagCount; ++t) tags[t] = splitTag(parts[t]);
    printNonEmpty(tags[kTableTag].begin);
    for (int i = 0; i < fields->count; ++i) {
        QZwFieldInfo* info = defs[i];
        const QZwFieldValue* value = fields->fields[i].field_val;
        if (!info || !passes(filter, info, value)) continue;
        printNonEmpty(tags[kFieldTag].begin);
        printNonEmpty(tags[kIDTag].begin);
        if (tagPresent(tags[kIDTag])) printf("%d", static_cast<int>(fields->fields[i].field_id));
        printNonEmpty(tags[kIDTag].end);
        printNonEmpty(tags[kNameTag].begin);
        if (tagPresent(tags[kNameTag])) fputs(info->field_name ? info->field_name : "", stdout);
        printNonEmpty(tags[kNameTag].end);
        printNonEmpty(tags[kDataTag].begin);
        // The output element takes the definition over and releases it.
        defs[i] = nullptr;
        TFieldOutput out(info);
        if (tagPresent(tags[kDataTag])) out.PrintValue(value, mode, nullptr, nullptr);
        printNonEmpty(tags[kDataTag].end);
        printNonEmpty(tags[kFieldTag].end);
    }
    printNonEmpty(tags[kTableTag].end);
}

}  // namespace

std::vector<std::string> splitFormat(const char* format) {
    std::vector<std::string> parts(kTagCount);
    const char* p = format ? format : "";
    for (int t = 0; t < kTagCount; ++t) {
        const char* comma = strchr(p, ',');
        if (!comma) {
            parts[t] = p;
            break;
        }
        parts[t].assign(p, comma);
        p = comma + 1;
    }
    return parts;
}

FormatTag splitTag(const std::string& tag) {
    FormatTag t;
    size_t at = tag.find("%s");
    if (at == std::string::npos) return t;
    t.begin = tag.substr(0, at);
    t.end = tag.substr(at + 2);
    return t;
}

bool tagPresent(const FormatTag& tag) { return !tag.begin.empty() || !tag.end.empty(); }

void printNonEmpty(const std::string& text) {
    if (!text.empty()) fputs(text.c_str(), stdout);
}

void fieldInfo(QZwObjectId objectId, const char* outstring) {
    if (outstring) {
        QZwObjectId id = objectId;
        QZwObjectIdList one{1, &id};
        printObjects(&one, outstring, nullptr, false);
        return;
    }
    QZwFieldBindList* fields = QZwDbGetFieldValues(objectId);
    if (!fields) return;
    for (int i = 0; i < fields->count; ++i) {
        QZwFieldInfo* info = QZwDbGetFieldInfo(fields->fields[i].field_id);
        if (!info) continue;
        printf("<tr><td align=center>%d</td><td valign=center>%s</td>", static_cast<int>(info->field_id),
               info->field_name ? info->field_name : "");
        fputs("<td valign=center>", stdout);
        TFieldOutput out(info);
        out.PrintValue(fields->fields[i].field_val, kEscapeNone, nullptr, nullptr);
        fputs("</td></tr>\n", stdout);
    }
    QZwDbFreeFieldBindList(fields);
}

void fieldTables(QZwObjectId objectId, const char* orderString, const char* nameFmt, const char* enumCapFmt,
                 const char* trueCapFmt, const char* falseCapFmt, const char* locateFmt, const char* generalFmt) {
    if (objectId == 0) return;
    QZwFieldBindList* fields = QZwDbGetFieldValues(objectId);
    if (!fields) return;
    std::vector<QZwFieldInfo*> defs(fields->count > 0 ? fields->count : 0, nullptr);
    for (int i = 0; i < fields->count; ++i) defs[i] = QZwDbGetFieldInfo(fields->fields[i].field_id);

    static const TableFilter kName{QZW_NAME_FIELD, 0, 0, -1};
    static const TableFilter kLocate{QZW_LOCATE_FIELD, QZW_NAME_FIELD | QZW_CAPABILITY_FIELD, 0, -1};
    static const TableFilter kEnumCap{QZW_CAPABILITY_FIELD, 0, qzwEnumField, -1};
    static const TableFilter kTrueCap{QZW_CAPABILITY_FIELD, 0, qzwBooleanField, 1};
    static const TableFilter kFalseCap{QZW_CAPABILITY_FIELD, 0, qzwBooleanField, 0};
    static const TableFilter kGeneral{0, 0, 0, -1};
    for (const char* p = orderString ? orderString : ""; *p; ++p) {
        int mode = strchr("NLETFG", *p) ? kEscapeHtml : kEscapeQuoted;
        switch (*p) {
        case 'N':
        case 'n':
            fieldTable(fields, defs, nameFmt, mode, kName);
            break;
        case 'L':
        case 'l':
            fieldTable(fields, defs, locateFmt, mode, kLocate);
            break;
        case 'E':
        case 'e':
            fieldTable(fields, defs, enumCapFmt, mode, kEnumCap);
            break;
        case 'T':
        case 't':
            fieldTable(fields, defs, trueCapFmt, mode, kTrueCap);
            break;
        case 'F':
        case 'f':
            fieldTable(fields, defs, falseCapFmt, mode, kFalseCap);
            break;
        default:
            fieldTable(fields, defs, generalFmt, mode, kGeneral);
            break;
        }
    }
    for (QZwFieldInfo* info : defs) QZwDbFreeFieldInfo(info);
    QZwDbFreeFieldBindList(fields);
}
