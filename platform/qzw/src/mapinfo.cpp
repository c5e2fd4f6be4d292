// Releasing the map API's map, submap and symbol records, and printing a
// field's description.
#include "qzwmapinfo.h"

#include <cstdlib>
#include <string>

#include "qzwdb.h"

extern "C" void QZwFreeMapInfo(QZwMapInfo* info) {
    if (!info) return;
    free(info->map_name);
    free(info);
}

// Releases the texts but not the record, because the record may be an element of a QZwSubmapList
// array. The pointers are cleared, so a second call on the same record frees nothing twice.
extern "C" void QZwFreeSubmapInfoContents(QZwSubmapInfo* info) {
    if (!info) return;
    free(info->submap_name);
    free(info->app_name);
    free(info->bg_graphics);
    info->submap_name = info->app_name = info->bg_graphics = nullptr;
}

// Null needs no test here: the contents function returns at once and free accepts null.
extern "C" void QZwFreeSubmapInfo(QZwSubmapInfo* info) {
    QZwFreeSubmapInfoContents(info);
    free(info);
}

extern "C" void QZwFreeSubmapList(QZwSubmapList* list) {
    if (!list) return;
    // The submaps are one allocated block, so each element is only emptied and the block is freed
    // once afterwards. QZwFreeSubmapInfo would be wrong for an element, as it would free an
    // address inside the block.
    if (list->submaps)
        for (int i = 0; i < list->count; ++i) QZwFreeSubmapInfoContents(&list->submaps[i]);
    free(list->submaps);
    free(list);
}

extern "C" void QZwFreeSymbolInfoContents(QZwSymbolInfo* info) {
    if (!info) return;
    // The field values are a nested record of the database API, so that API's own function
    // releases them rather than a plain free.
    QZwDbFreeFieldBindList(info->object.field_values);
    info->object.field_values = nullptr;
    free(info->symbol_label);
    free(info->symbol_type);
    info->symbol_label = info->symbol_type = nullptr;
    // The count is used only when there is a names array, and both are reset below so that the
    // emptied record stays consistent.
    if (info->apps.names)
        for (int i = 0; i < info->apps.count; ++i) free(info->apps.names[i]);
    free(info->apps.names);
    info->apps.names = nullptr;
    info->apps.count = 0;
}

extern "C" void QZwFreeSymbolInfo(QZwSymbolInfo* info) {
    QZwFreeSymbolInfoContents(info);
    free(info);
}

extern "C" void QZwFreeSymbolList(QZwSymbolList* list) {
    if (!list) return;
    if (list->symbols)
        for (int i = 0; i < list->count; ++i) QZwFreeSymbolInfoContents(&list->symbols[i]);
    free(list->symbols);
    free(list);
}

extern "C" void QZwFreeSymbolIdList(QZwSymbolIdList* list) {
    if (!list) return;
    free(list->symbol_ids);
    free(list);
}

extern "C" void QZwFreeSymbolStatusList(QZwSymbolStatusList* list) {
    if (!list) return;
    free(list->symbols);
    free(list);
}

extern "C" void QZwFreeSymbolTypeList(QZwSymbolTypeList* list) {
    if (!list) return;
    // Each type text is an allocation of its own, so the texts must go before the array that holds
    // their addresses.
    if (list->symbol_types)
        for (int i = 0; i < list->count; ++i) free(list->symbol_types[i]);
    free(list->symbol_types);
    free(list);
}

extern "C" void QZwFreeSymbolVerifyList(QZwSymbolVerifyList* list) {
    if (!list) return;
    free(list->symbols);
    free(list);
}

namespace {

const char* typeName(int type) {
    switch (type) {
    case qzwIntField: return "Integer32";
    case qzwBooleanField: return "Boolean";
    case qzwStringField: return "String";
    case qzwEnumField: return "Enumeration";
    default: return "Unknown";
    }
}

std::string flagNames(unsigned int flags) {
    static const struct { unsigned int bit; const char* name; } names[] = {
        {QZW_LIST_FIELD, "list"},         {QZW_NAME_FIELD, "name"},
        {QZW_CAPABILITY_FIELD, "capability"}, {QZW_LOCATE_FIELD, "locate"},
        {QZW_GENERAL_FIELD, "general"},
    };
    std::string out;
    // The names follow the order of the table, not the bit values: list and locate together give
    // "list+locate". Bits that are not in the table add nothing, so a value made up of such bits
    // alone gives "none".
    for (const auto& n : names)
        if (flags & n.bit) {
            if (!out.empty()) out += "+";
            out += n.name;
        }
    return out.empty() ? "none" : out;
}

}  // namespace

extern "C" void QZwPrintFieldInfoTo(FILE* out, const QZwFieldInfo* info, int verbose) {
    if (!out) return;
    if (!info) {
        fputs("(no field)\n", out);
        return;
    }
    const char* name = info->field_name ? info->field_name : "";
    if (!verbose) {
        fprintf(out, "%s\n", name);
        return;
    }
    // The string from flagNames is a temporary that lives until the end of this whole statement,
    // so its c_str stays valid while fprintf reads it.
    fprintf(out, "Field %u \"%s\": type %s, flags %s\n", info->field_id, name, typeName(info->field_type),
            flagNames(info->field_flags).c_str());
}

extern "C" void QZwPrintFieldInfo(const QZwFieldInfo* info, int verbose) {
    QZwPrintFieldInfoTo(stdout, info, verbose);
}
