// Releasing the map API's map, submap and symbol records; printing a field.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qzwmapinfo.h"

namespace {

// Zero-filled blocks from the C heap, the same heap strdup uses for the strings in them. Fields a
// test leaves alone are null or zero, and the tests lean on that for their partly filled records.
template <class T>
T* zalloc(int n = 1) {
    return static_cast<T*>(calloc(n, sizeof(T)));
}

// Builds four separate blocks: the value, its string, the list and the list's array. Whoever takes
// the result owns them all, so one missed by a free function shows up as a leak.
QZwFieldBindList* oneValue() {
    auto* v = zalloc<QZwFieldValue>();
    v->field_type = qzwStringField;
    v->un.string_val = strdup("router");
    auto* l = zalloc<QZwFieldBindList>();
    l->count = 1;
    l->fields = zalloc<QZwFieldBinding>();
    l->fields[0] = {4, v};
    return l;
}

// The target must be zeroed beforehand: without full, apps is not touched and its count has to be
// 0 already. The type string is set either way, so even the sparse entry holds one block to
// release.
void fillSymbol(QZwSymbolInfo* s, bool full) {
    s->object.field_values = full ? oneValue() : nullptr;
    s->symbol_label = full ? strdup("gw1") : nullptr;
    s->symbol_type = strdup("Connector:Router");
    if (full) {
        s->apps.count = 2;
        s->apps.names = zalloc<char*>(2);
        s->apps.names[0] = strdup("IP Map");
        s->apps.names[1] = strdup("Viewer");
    }
}

// Every record goes with all it holds; the sanitizer's leak check at exit
// fails the program when a block is left behind, and a double free fails it
// at once.
TEST(MapInfoRecords, FreeingReleasesEverythingHeld) {
    auto* map = zalloc<QZwMapInfo>();
    map->map_name = strdup("default");
    QZwFreeMapInfo(map);

    auto* sub = zalloc<QZwSubmapInfo>();
    sub->submap_name = strdup("Root");
    sub->bg_graphics = strdup("/usr/QZ/bitmaps/world");   // app_name stays null
    QZwFreeSubmapInfo(sub);

    auto* subs = zalloc<QZwSubmapList>();
    subs->count = 2;
    subs->submaps = zalloc<QZwSubmapInfo>(2);
    // Entry 0 holds nothing and entry 1 a single string, so the release has to walk past an empty
    // entry.
    subs->submaps[1].app_name = strdup("IP Map");
    QZwFreeSubmapList(subs);

    auto* sym = zalloc<QZwSymbolInfo>();
    fillSymbol(sym, true);
    QZwFreeSymbolInfo(sym);

    auto* syms = zalloc<QZwSymbolList>();
    syms->count = 2;
    syms->symbols = zalloc<QZwSymbolInfo>(2);
    fillSymbol(&syms->symbols[0], true);
    fillSymbol(&syms->symbols[1], false);
    QZwFreeSymbolList(syms);

    auto* types = zalloc<QZwSymbolTypeList>();
    types->count = 2;
    types->symbol_types = zalloc<char*>(2);
    // The second slot stays null although count is 2; the release has to cope with a gap in the
    // array.
    types->symbol_types[0] = strdup("Computer:Workstation");
    QZwFreeSymbolTypeList(types);

    auto* ids = zalloc<QZwSymbolIdList>();
    ids->count = 1;
    ids->symbol_ids = zalloc<QZwSymbolId>();
    QZwFreeSymbolIdList(ids);
    auto* st = zalloc<QZwSymbolStatusList>();
    // The count is left at 0 while the array exists, so the array must be released by its pointer
    // and not by the count. The verify list below is built the same way.
    st->symbols = zalloc<QZwSymbolStatus>(3);
    QZwFreeSymbolStatusList(st);
    auto* ver = zalloc<QZwSymbolVerifyList>();
    ver->symbols = zalloc<QZwSymbolVerify>(2);
    QZwFreeSymbolVerifyList(ver);

    // An entry inside another record: its contents go, the entry stays usable.
    QZwSymbolInfo held = {};
    // This record lives on the stack; releasing the record itself, as the list and pointer
    // versions do with theirs, would hand free a block that calloc never gave out.
    fillSymbol(&held, true);
    QZwFreeSymbolInfoContents(&held);
    EXPECT_EQ(held.symbol_label, nullptr);
    EXPECT_EQ(held.apps.count, 0);
    QZwFreeSymbolInfoContents(&held);   // twice is harmless

    QZwFreeMapInfo(nullptr);
    QZwFreeSubmapInfo(nullptr);
    QZwFreeSubmapList(nullptr);
    QZwFreeSymbolInfo(nullptr);
    QZwFreeSymbolList(nullptr);
    QZwFreeSymbolIdList(nullptr);
    QZwFreeSymbolStatusList(nullptr);
    QZwFreeSymbolTypeList(nullptr);
    QZwFreeSymbolVerifyList(nullptr);
}

// The request records travel in fixed sizes between programs.
TEST(MapInfoRecords, VerifyEntryIsSixteenBytes) {
    EXPECT_EQ(sizeof(QZwSymbolVerify), 16u);
}

// The stream's buffer and length are settled once fclose has flushed it, so the copy comes after
// the close. The buffer then belongs to this function, which frees it.
std::string printed(const QZwFieldInfo* info, int verbose) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    QZwPrintFieldInfoTo(f, info, verbose);
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

TEST(MapInfoRecords, PrintFieldInfo) {
    char name[] = "IP Address";
    QZwFieldInfo f = {17, name, qzwStringField, QZW_NAME_FIELD | QZW_GENERAL_FIELD};
    EXPECT_EQ(printed(&f, 0), "IP Address\n");
    EXPECT_EQ(printed(&f, 1), "Field 17 \"IP Address\": type String, flags name+general\n");
    // A null name prints as empty quotes, a type number without a name as Unknown, and no flags as
    // none.
    QZwFieldInfo odd = {3, nullptr, 9, 0};
    EXPECT_EQ(printed(&odd, 1), "Field 3 \"\": type Unknown, flags none\n");
    EXPECT_EQ(printed(nullptr, 1), "(no field)\n");
}

}  // namespace
