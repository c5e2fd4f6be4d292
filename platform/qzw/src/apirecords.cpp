// Releasing the map API's registration, creation and answer records.
#include "qzwapirecords.h"

#include <cstdlib>

#include "qzwdb.h"

namespace {

void freeTexts(char** v) {
    if (!v) return;
    for (char** p = v; *p; ++p) free(*p);
    free(v);
}

}  // namespace

extern "C" void QZwFreeAppRegInfo(QZwAppRegInfo* info) {
    if (!info) return;
    free(info->parent_name);
    free(info->reg_file);
    free(info->command);
    freeTexts(info->description);
    freeTexts(info->copyright);
    free(info->version);
    free(info->help_directory);
    QZwDbFreeFieldBindList(info->name_fields);
    free(info);
}

extern "C" void QZwFreeActionRegInfo(QZwActionRegInfo* info) {
    if (!info) return;
    free(info->selection_rule);
    free(info->command);
    QZwDbFreeFieldBindList(info->name_fields);
    free(info->callback_args);
    free(info->help_file);
    free(info);
}

extern "C" void QZwFreeMenuItemRegInfo(QZwMenuItemRegInfo* info) {
    if (!info) return;
    free(info->label);
    free(info->mnemonic);
    free(info->accelerator);
    free(info);
}

extern "C" void QZwFreeToolPalRegInfo(QZwToolPalRegInfo* info) {
    if (!info) return;
    free(info->label);
    free(info->iconColor);
    free(info->iconFile);
    free(info->dragBitmap);
    free(info->labelColor);
    free(info->actionId);
    free(info);
}

extern "C" void QZwFreeErrorList(QZwErrorList* list) {
    if (!list) return;
    free(list->errors);
    free(list);
}

// The unions are read through the member their discriminant selects, as the
// message codec writes and reads them.
namespace {

void freeSymbolCreateFields(QZwSymbolCreateInfo& s) {
    if (s.object_name_style == QZwObjectByName) QZwDbFreeFieldBinding(s.obj_un.object_name);
    free(s.label);
    free(s.symbol_type);
    if (s.symbol_variety != 2) free(s.sc_var_un.position);
    free(s.object_comments);
}

}  // namespace

extern "C" void QZwFreeSymbolCreateList(QZwSymbolCreateList* list) {
    if (!list) return;
    if (list->symbols)
        for (int i = 0; i < list->count; ++i) freeSymbolCreateFields(list->symbols[i]);
    free(list->symbols);
    free(list);
}

extern "C" void QZwFreeSymbolCreateInfo(QZwSymbolCreateInfo* info) {
    if (!info) return;
    freeSymbolCreateFields(*info);
    free(info);
}

extern "C" void QZwFreeSubmapCreateList(QZwSubmapCreateList* list) {
    if (!list) return;
    if (list->submaps)
        for (int i = 0; i < list->count; ++i) free(list->submaps[i].submapName);
    free(list->submaps);
    free(list);
}

extern "C" void QZwFreeObjectStatusList(QZwObjectStatusList* list) {
    if (!list) return;
    free(list->objects);
    free(list);
}
