// Releasing the map API's object records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "qzwmaprecords.h"

namespace {

// A binding list as the library hands one out: a block per pointer, a string
// value and a list value among them.
QZwFieldBindList* values() {
    auto* text = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
    text->field_type = qzwStringField;
    text->un.string_val = strdup("gateway");
    auto* list = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
    list->is_list = 1;
    list->field_type = qzwStringField;
    list->un.list_val = static_cast<QZwListFieldValue*>(calloc(1, sizeof(QZwListFieldValue)));
    list->un.list_val->count = 2;
    list->un.list_val->list = static_cast<QZwListFieldEntry*>(calloc(2, sizeof(QZwListFieldEntry)));
    list->un.list_val->list[0].un.string_val = strdup("a");
    auto* l = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    l->count = 2;
    l->fields = static_cast<QZwFieldBinding*>(calloc(2, sizeof(QZwFieldBinding)));
    l->fields[0] = {3, text};
    l->fields[1] = {9, list};
    return l;
}

// Each record is freed with everything it holds; the sanitizer's leak check
// at exit fails the program when a block is left behind.
TEST(MapRecords, FreeingReleasesEntriesAndTheirFieldValues) {
    auto* info = static_cast<QZwObjectInfo*>(calloc(1, sizeof(QZwObjectInfo)));
    info->object_id = 12;
    info->field_values = values();
    QZwFreeObjectInfo(info);

    auto* list = static_cast<QZwObjectList*>(calloc(1, sizeof(QZwObjectList)));
    list->count = 3;
    list->objects = static_cast<QZwObjectInfo*>(calloc(3, sizeof(QZwObjectInfo)));
    list->objects[0].field_values = values();
    list->objects[2].field_values = values();   // the middle entry has none
    QZwFreeObjectList(list);

    auto* empty = static_cast<QZwObjectList*>(calloc(1, sizeof(QZwObjectList)));
    QZwFreeObjectList(empty);   // no array
    QZwFreeObjectList(nullptr);
    QZwFreeObjectInfo(nullptr);
}

}  // namespace
