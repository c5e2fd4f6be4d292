// The map API's records as message parameters: every record survives the trip
// field by field (rich, empty, null and long forms), every cut of its bytes
// and every hostile count is refused without a leak, and the free calls
// release what callers assemble.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "apirecord_fixtures.h"
#include "qzwmsgchannel.h"

using namespace qzwapitest;

namespace {

void put32(std::vector<char>& w, size_t at, uint32_t v) {
    uint32_t be = htonl(v);
    memcpy(&w[at], &be, 4);
}

uint32_t get32(const std::vector<char>& w, size_t at) {
    uint32_t be;
    memcpy(&be, &w[at], 4);
    return ntohl(be);
}

// A message of one parameter whose value bytes are `bytes`.
std::vector<char> oneParameterWire(uint32_t type, const char* bytes, uint32_t n) {
    _APiMsg m(70);
    std::vector<char> w;
    m.encodeWire(w);
    w.resize(QZW_MSG_HEADER_SIZE + 8 + n);
    put32(w, 20, 1);
    put32(w, 24, 8 + n);
    put32(w, QZW_MSG_HEADER_SIZE, type);
    put32(w, QZW_MSG_HEADER_SIZE + 4, n);
    if (n) memcpy(&w[QZW_MSG_HEADER_SIZE + 8], bytes, n);
    return w;
}

// The record goes out between two ints (so the cursor is seen to move past
// it), comes back equal in every field, and no strict prefix of its bytes
// decodes. The sanitizers' leak check covers the half-decoded records.
template <class R>
::testing::AssertionResult roundTrips(R* rec, void (*release)(R*), ParmMemType mem) {
    std::string before = dump(rec);
    _APiMsg out(70);
    if (out.setParameter(7) < 0 || out.setParameter(const_cast<const R*>(rec), mem) < 0 || out.setParameter(-9) < 0)
        return ::testing::AssertionFailure() << "setParameter refused " << before;
    // The message holds its own copy from here on.
    release(rec);
    std::vector<char> wire;
    out.encodeWire(wire);

    _APiMsg in;
    if (in.decodeWire(wire.data(), wire.size()) < 0) return ::testing::AssertionFailure() << "not decoded";
    int first = 0, last = 0;
    R* back = nullptr;
    if (in.getFirstParameter(first) < 0 || in.getNextParameter(back) < 0 || in.getNextParameter(last) < 0)
        return ::testing::AssertionFailure() << "not read back";
    std::string after = dump(back);
    release(back);
    if (first != 7 || last != -9) return ::testing::AssertionFailure() << "cursor lost";
    if (after != before) return ::testing::AssertionFailure() << "\n sent " << before << "\n got  " << after;

    // The record's own bytes, cut short.
    size_t at = QZW_MSG_HEADER_SIZE + 12;
    uint32_t type = get32(wire, at);
    uint32_t n = get32(wire, at + 4);
    const char* bytes = &wire[at + 8];
    uint32_t step = n > 4096 ? 61 : 1;
    for (uint32_t cut = 0; cut < n; cut = (cut + step < n && n - cut > 64) ? cut + step : cut + 1) {
        std::vector<char> w = oneParameterWire(type, bytes, cut);
        _APiMsg bad;
        if (bad.decodeWire(w.data(), w.size()) == 0)
            return ::testing::AssertionFailure() << "a cut at " << cut << " of " << n << " decoded";
    }
    // And the whole of them alone decodes.
    std::vector<char> whole = oneParameterWire(type, bytes, n);
    _APiMsg good;
    if (good.decodeWire(whole.data(), whole.size()) < 0) return ::testing::AssertionFailure() << "alone refused";
    return ::testing::AssertionSuccess();
}

template <class R>
::testing::AssertionResult nullTravels() {
    _APiMsg out(70);
    if (out.setParameter(static_cast<const R*>(nullptr)) < 0) return ::testing::AssertionFailure() << "refused";
    std::vector<char> wire;
    out.encodeWire(wire);
    _APiMsg in;
    R* back = reinterpret_cast<R*>(&in);
    if (in.decodeWire(wire.data(), wire.size()) < 0 || in.getFirstParameter(back) < 0)
        return ::testing::AssertionFailure() << "not read";
    if (back) return ::testing::AssertionFailure() << "not null";
    return ::testing::AssertionSuccess();
}

const std::string kLong(70000, 'L');

QZwMapInfo* mapInfo(const char* name, long created) {
    auto* m = calloced<QZwMapInfo>();
    m->map_name = dup(name);
    m->permissions = 2;
    m->creation_time = created;
    m->last_closed_time = -1;
    m->root_submap_id = 0xfffffffeu;
    return m;
}

char** texts(std::initializer_list<const char*> l) {
    auto** v = calloced<char*>(l.size() + 1);
    size_t i = 0;
    for (const char* s : l) v[i++] = dup(s);
    return v;
}

QZwAppRegInfo* appInfo(bool rich) {
    auto* a = calloced<QZwAppRegInfo>();
    if (!rich) return a;
    a->parent_name = dup("Parent");
    a->reg_file = dup("/usr/QZ/registration/C/app");
    a->command = dup(kLong.c_str());
    a->process_flags = QZwProcessInitial | QZwProcessRestart | (1UL << 40);
    a->description = texts({"line one", "", "line \xc3\xa9"});
    a->copyright = texts({});
    a->version = dup("");
    a->name_fields = richBindings();
    return a;
}

QZwActionRegInfo* actionInfo(bool rich) {
    auto* a = calloced<QZwActionRegInfo>();
    a->min_selected = -1;
    a->max_selected = -1;
    if (!rich) return a;
    a->selection_rule = dup("isNode && (isIP || !isBridge)");
    a->min_selected = 0;
    a->max_selected = INT_MAX;
    a->command = dup("ping $QZwSelection1");
    a->process_flags = QZwProcessShared;
    a->name_fields = oneName("IP Hostname");
    a->callback_args = dup("-a b");
    a->help_file = dup("act.html");
    return a;
}

QZwMenuItemRegInfo* menuItem(const char* label, int prec) {
    auto* m = calloced<QZwMenuItemRegInfo>();
    m->label = dup(label);
    m->mnemonic = dup(label ? "M" : nullptr);
    m->accelerator = dup(label ? "Ctrl<Key>M" : nullptr);
    m->precedence = prec;
    return m;
}

QZwToolPalRegInfo* tool(bool rich) {
    auto* p = calloced<QZwToolPalRegInfo>();
    p->precedence = -1;
    if (!rich) return p;
    p->precedence = 100;
    p->label = dup("Ping");
    p->iconType = QZwToolIconGif;
    p->iconFile = dup("ping.gif");
    p->dragBitmap = dup("ping.xbm");
    p->labelColor = dup("red");
    p->selMechanism = QZwToolSingleClick | QZwToolDragDrop;
    p->actionId = dup("Ping");
    return p;
}

QZwObjectInfo* objectInfo(bool values) {
    auto* o = calloced<QZwObjectInfo>();
    *o = {4711, 12, 3, 5, 9, 2, values ? richBindings() : nullptr};
    return o;
}

QZwObjectList* objectList(int count) {
    auto* l = calloced<QZwObjectList>();
    l->count = count;
    l->objects = count ? calloced<QZwObjectInfo>(static_cast<size_t>(count)) : nullptr;
    for (int i = 0; i < count; ++i) {
        l->objects[i].object_id = static_cast<QZwObjectId>(i + 1);
        if (i % 3 == 1) l->objects[i].field_values = oneName("node");
    }
    return l;
}

QZwObjectStatusList* statusList(int count) {
    auto* l = calloced<QZwObjectStatusList>();
    l->count = count;
    l->objects = count ? calloced<QZwObjectStatus>(static_cast<size_t>(count)) : nullptr;
    for (int i = 0; i < count; ++i) l->objects[i] = {static_cast<QZwObjectId>(i * 7), i % 10, -i};
    return l;
}

QZwSymbolIdList* symbolIds(int count) {
    auto* l = calloced<QZwSymbolIdList>();
    l->count = count;
    l->symbol_ids = count ? calloced<QZwSymbolId>(static_cast<size_t>(count)) : nullptr;
    for (int i = 0; i < count; ++i) l->symbol_ids[i] = 0xffffffffu - static_cast<unsigned>(i);
    return l;
}

void fillSymbol(QZwSymbolInfo& s, int i, bool rich) {
    s.symbol_id = static_cast<QZwSymbolId>(100 + i);
    s.submap_id = 3;
    s.object.object_id = static_cast<QZwObjectId>(i);
    s.symbol_status = 4;
    s.status_source = 3;
    s.plane = 0x80000000u;
    s.hidden = i & 1;
    s.behavior = 2;
    if (i % 2) {
        s.symbol_variety = 2;
        s.var_un.conninfo = {7, 8, 1};
    } else {
        s.symbol_variety = 1;
        s.var_un.position.placement = i % 4 == 2 ? 2 : 1;
        if (s.var_un.position.placement == 2)
            s.var_un.position.un.pred_symbol = 99;
        else
            s.var_un.position.un.coords = {-5, 6, 7, 8};
    }
    if (!rich) return;
    s.object.field_values = richBindings();
    s.symbol_label = dup("router\nlabel");
    s.symbol_type = dup("Connector:Gateway");
    s.apps.count = 2;
    s.apps.names = texts({"IP Map", ""});
}

QZwSymbolInfo* symbolInfo(int variant) {
    auto* s = calloced<QZwSymbolInfo>();
    fillSymbol(*s, variant, variant != 3);
    return s;
}

QZwSymbolList* symbolList(int count, bool rich) {
    auto* l = calloced<QZwSymbolList>();
    l->count = count;
    l->symbols = count ? calloced<QZwSymbolInfo>(static_cast<size_t>(count)) : nullptr;
    for (int i = 0; i < count; ++i) fillSymbol(l->symbols[i], i, rich);
    return l;
}

QZwSymbolPosition* position(int placement) {
    auto* p = calloced<QZwSymbolPosition>();
    p->placement = placement;
    if (placement == 2)
        p->un.pred_symbol = 0xabcdef01u;
    else
        p->un.coords = {INT_MIN, INT_MAX, 0, -1};
    return p;
}

QZwFieldBinding* nameBinding(const char* name) {
    auto* b = calloced<QZwFieldBinding>();
    b->field_id = 2;
    b->field_val = stringValue(name);
    return b;
}

// Icons by id, by name and by parent; connections by id and by index; a
// description whose name binding and position are absent.
QZwSymbolCreateList* createList(int count) {
    auto* l = calloced<QZwSymbolCreateList>();
    l->count = count;
    l->symbols = count ? calloced<QZwSymbolCreateInfo>(static_cast<size_t>(count)) : nullptr;
    for (int i = 0; i < count; ++i) {
        QZwSymbolCreateInfo& s = l->symbols[i];
        s.submap_name_style = i % 3 == 2 ? QZwSubmapByParent : QZwSubmapById;
        if (s.submap_name_style == QZwSubmapByParent)
            s.submap_un.parent_id = 55;
        else
            s.submap_un.submap_id = 1;
        s.object_name_style = i % 2 ? QZwObjectByName : QZwObjectById;
        if (s.object_name_style == QZwObjectByName)
            s.obj_un.object_name = i % 5 == 3 ? nullptr : nameBinding(i % 4 == 1 ? "host-a" : "");
        else
            s.obj_un.object_id = static_cast<QZwObjectId>(1000 + i);
        s.label = i % 4 ? dup("lbl") : nullptr;
        s.status = static_cast<QZwStatusType>(1 + i % 9);
        s.status_source = 1 + i % 3;
        s.symbol_variety = i % 5 == 4 ? 2 : 1;
        if (s.symbol_variety == 2) {
            s.symbol_type = i % 2 ? nullptr : dup("Connection:Generic");
            s.sc_var_un.endpoints.endpoint1_name_style = QZwEndpointByIndex;
            s.sc_var_un.endpoints.un_endpoint1.symbol_index = i - 1;
            s.sc_var_un.endpoints.endpoint2_name_style = QZwEndpointById;
            s.sc_var_un.endpoints.un_endpoint2.symbol_id = 0xfffffff0u;
        } else {
            s.symbol_type = dup("Network:IP Network");
            s.sc_var_un.position = i % 3 == 1 ? nullptr : position(i % 4);
        }
        s.flags = 1 | 4;
        s.object_comments = i == 0 ? dup(kLong.c_str()) : nullptr;
        s.error = -1;
        s.symbol_id = static_cast<QZwSymbolId>(i);
    }
    return l;
}

QZwSymbolStatusList* symbolStatuses(int count) {
    auto* l = calloced<QZwSymbolStatusList>();
    l->count = count;
    l->symbols = count ? calloced<QZwSymbolStatus>(static_cast<size_t>(count)) : nullptr;
    for (int i = 0; i < count; ++i) l->symbols[i] = {static_cast<QZwSymbolId>(i + 1), 9 - i % 9, i == 1 ? 92 : 0};
    return l;
}

QZwSymbolVerifyList* verifyList(int count) {
    auto* l = calloced<QZwSymbolVerifyList>();
    l->count = count;
    l->symbols = count ? calloced<QZwSymbolVerify>(static_cast<size_t>(count)) : nullptr;
    for (int i = 0; i < count; ++i) l->symbols[i] = {static_cast<QZwSymbolId>(i), 2, 3, i & 1};
    return l;
}

QZwSymbolTypeList* typeList(std::initializer_list<const char*> names) {
    auto* l = calloced<QZwSymbolTypeList>();
    l->count = static_cast<int>(names.size());
    l->symbol_types = l->count ? texts(names) : nullptr;
    return l;
}

void fillSubmap(QZwSubmapInfo& s, int i, bool rich) {
    s.submap_id = static_cast<QZwSubmapId>(i + 1);
    s.submap_policy = 1 + i % 3;
    s.submap_type = i;
    s.parent_object_id = static_cast<QZwObjectId>(i * 2);
    s.layout_style = i % 8;
    s.layout_on = i & 1;
    if (!rich) return;
    s.submap_name = dup("Internet");
    s.app_name = dup(i ? "IP Map" : nullptr);
    s.bg_graphics = dup("/usr/QZ/backgrounds/world.gif");
}

QZwSubmapInfo* submapInfo(bool rich) {
    auto* s = calloced<QZwSubmapInfo>();
    fillSubmap(*s, 1, rich);
    return s;
}

QZwSubmapList* submapList(int count) {
    auto* l = calloced<QZwSubmapList>();
    l->count = count;
    l->submaps = count ? calloced<QZwSubmapInfo>(static_cast<size_t>(count)) : nullptr;
    for (int i = 0; i < count; ++i) fillSubmap(l->submaps[i], i, i % 2 == 0);
    return l;
}

QZwSubmapCreateList* submapCreates(int count) {
    auto* l = calloced<QZwSubmapCreateList>();
    l->count = count;
    l->submaps = count ? calloced<QZwSubmapCreateInfo>(static_cast<size_t>(count)) : nullptr;
    for (int i = 0; i < count; ++i)
        l->submaps[i] = {static_cast<QZwObjectId>(i), 1 + i % 2, 0, i ? dup("child") : nullptr, 7, 2u, 0, 0};
    return l;
}

QZwErrorList* errorList(int count) {
    auto* l = calloced<QZwErrorList>();
    l->result = count ? -1 : 0;
    l->count = count;
    l->errors = count ? calloced<QZwErrorInfo>(static_cast<size_t>(count)) : nullptr;
    for (int i = 0; i < count; ++i) l->errors[i] = {i % 2 ? 108 : 0, static_cast<QZwSymbolId>(i % 2 ? 0 : i + 1)};
    return l;
}

// The single records of the parameter types after the lists, and the object
// database's records that travel beside them.
QZwFieldInfo* fieldInfo(const char* name) {
    auto* f = calloced<QZwFieldInfo>();
    f->field_id = 0xfffffffeu;
    f->field_name = dup(name);
    f->field_type = qzwEnumField;
    f->field_flags = QZW_LIST_FIELD | 0x80000000u;
    return f;
}

QZwEnumConstants* enumNames(std::initializer_list<const char*> names) {
    auto* c = calloced<QZwEnumConstants>();
    c->count = static_cast<int>(names.size());
    c->names = c->count ? texts(names) : nullptr;
    return c;
}

QZwFieldIdList* fieldIds(int count) {
    auto* l = calloced<QZwFieldIdList>();
    l->count = count;
    l->field_ids = count ? calloced<QZwFieldId>(static_cast<size_t>(count)) : nullptr;
    for (int i = 0; i < count; ++i) l->field_ids[i] = i % 2 ? 0xffffffffu - static_cast<QZwFieldId>(i) : 1u + i;
    return l;
}

// Description i of a create list, taken out on its own.
QZwSymbolCreateInfo* createInfo(int i) {
    QZwSymbolCreateList* l = createList(i + 1);
    auto* one = calloced<QZwSymbolCreateInfo>();
    *one = l->symbols[i];
    memset(&l->symbols[i], 0, sizeof l->symbols[i]);
    l->symbols[i].symbol_variety = 2;  // nothing left for the list's release to free
    QZwFreeSymbolCreateList(l);
    return one;
}

QZwObjectStatus* objectStatus(int status) {
    auto* s = calloced<QZwObjectStatus>();
    *s = {0xffffffffu, status, -1};
    return s;
}

QZwSymbolStatus* symbolStatus(int status) {
    auto* s = calloced<QZwSymbolStatus>();
    *s = {7u, status, 92};
    return s;
}

void freeValue(QZwFieldValue* v) { QZwDbFreeFieldValue(v); }
void freeFieldInfo(QZwFieldInfo* f) { QZwDbFreeFieldInfo(f); }
void freeEnumNames(QZwEnumConstants* c) { QZwDbFreeEnumConstants(c); }
void freeFieldIds(QZwFieldIdList* l) { QZwDbFreeFieldIdList(l); }
void freePlain(void* p) { free(p); }
void freeObjectStatus(QZwObjectStatus* s) { freePlain(s); }
void freeSymbolStatus(QZwSymbolStatus* s) { freePlain(s); }

void freeBindings(QZwFieldBindList* l) { QZwDbFreeFieldBindList(l); }
// A position is a single block.
void freePosition(QZwSymbolPosition* p) { free(p); }

struct Case {
    const char* name;
    std::function<::testing::AssertionResult(ParmMemType)> run;
};

template <class R>
Case make(const char* name, std::function<R*()> build, void (*release)(R*)) {
    return {name, [build, release](ParmMemType mem) { return roundTrips<R>(build(), release, mem); }};
}

std::vector<Case> cases() {
    return {
        make<QZwMapInfo>("map", [] { return mapInfo("Default", 1700000000L); }, QZwFreeMapInfo),
        make<QZwMapInfo>("map unnamed, far times", [] { return mapInfo(nullptr, LONG_MIN); }, QZwFreeMapInfo),
        make<QZwMapInfo>("map long name", [] { return mapInfo(kLong.c_str(), 0); }, QZwFreeMapInfo),
        make<QZwAppRegInfo>("app rich", [] { return appInfo(true); }, QZwFreeAppRegInfo),
        make<QZwAppRegInfo>("app empty", [] { return appInfo(false); }, QZwFreeAppRegInfo),
        make<QZwActionRegInfo>("action rich", [] { return actionInfo(true); }, QZwFreeActionRegInfo),
        make<QZwActionRegInfo>("action empty", [] { return actionInfo(false); }, QZwFreeActionRegInfo),
        make<QZwMenuItemRegInfo>("menu item", [] { return menuItem("Map->Open", 0); }, QZwFreeMenuItemRegInfo),
        make<QZwMenuItemRegInfo>("menu item empty", [] { return menuItem(nullptr, -1); }, QZwFreeMenuItemRegInfo),
        make<QZwToolPalRegInfo>("tool rich", [] { return tool(true); }, QZwFreeToolPalRegInfo),
        make<QZwToolPalRegInfo>("tool empty", [] { return tool(false); }, QZwFreeToolPalRegInfo),
        make<QZwObjectInfo>("object with values", [] { return objectInfo(true); }, QZwFreeObjectInfo),
        make<QZwObjectInfo>("object without", [] { return objectInfo(false); }, QZwFreeObjectInfo),
        make<QZwObjectList>("objects", [] { return objectList(5); }, QZwFreeObjectList),
        make<QZwObjectList>("objects none", [] { return objectList(0); }, QZwFreeObjectList),
        make<QZwObjectList>("objects many", [] { return objectList(3000); }, QZwFreeObjectList),
        make<QZwObjectStatusList>("object statuses", [] { return statusList(4); }, QZwFreeObjectStatusList),
        make<QZwObjectStatusList>("object statuses none", [] { return statusList(0); }, QZwFreeObjectStatusList),
        make<QZwSymbolIdList>("symbol ids", [] { return symbolIds(3); }, QZwFreeSymbolIdList),
        make<QZwSymbolIdList>("symbol ids many", [] { return symbolIds(40000); }, QZwFreeSymbolIdList),
        make<QZwSymbolIdList>("symbol ids none", [] { return symbolIds(0); }, QZwFreeSymbolIdList),
        make<QZwSymbolInfo>("icon", [] { return symbolInfo(0); }, QZwFreeSymbolInfo),
        make<QZwSymbolInfo>("connection", [] { return symbolInfo(1); }, QZwFreeSymbolInfo),
        make<QZwSymbolInfo>("icon after another", [] { return symbolInfo(2); }, QZwFreeSymbolInfo),
        make<QZwSymbolInfo>("connection bare", [] { return symbolInfo(3); }, QZwFreeSymbolInfo),
        make<QZwSymbolList>("symbols", [] { return symbolList(6, true); }, QZwFreeSymbolList),
        make<QZwSymbolList>("symbols bare", [] { return symbolList(4, false); }, QZwFreeSymbolList),
        make<QZwSymbolList>("symbols none", [] { return symbolList(0, true); }, QZwFreeSymbolList),
        make<QZwSymbolPosition>("position coordinates", [] { return position(1); }, freePosition),
        make<QZwSymbolPosition>("position after", [] { return position(2); }, freePosition),
        make<QZwSymbolPosition>("position star centre", [] { return position(3); }, freePosition),
        make<QZwSymbolCreateList>("create list", [] { return createList(15); }, QZwFreeSymbolCreateList),
        make<QZwSymbolCreateList>("create list none", [] { return createList(0); }, QZwFreeSymbolCreateList),
        make<QZwSymbolCreateList>("create list 1000", [] { return createList(1000); }, QZwFreeSymbolCreateList),
        make<QZwSymbolStatusList>("symbol statuses", [] { return symbolStatuses(3); }, QZwFreeSymbolStatusList),
        make<QZwSymbolStatusList>("symbol statuses none", [] { return symbolStatuses(0); },
                                  QZwFreeSymbolStatusList),
        make<QZwSymbolVerifyList>("verify list", [] { return verifyList(3); }, QZwFreeSymbolVerifyList),
        make<QZwSymbolVerifyList>("verify list none", [] { return verifyList(0); }, QZwFreeSymbolVerifyList),
        make<QZwSymbolTypeList>("types", [] { return typeList({"Network:Bus", "", "Cards:IP"}); },
                                QZwFreeSymbolTypeList),
        make<QZwSymbolTypeList>("types none", [] { return typeList({}); }, QZwFreeSymbolTypeList),
        make<QZwSubmapInfo>("submap", [] { return submapInfo(true); }, QZwFreeSubmapInfo),
        make<QZwSubmapInfo>("submap bare", [] { return submapInfo(false); }, QZwFreeSubmapInfo),
        make<QZwSubmapList>("submaps", [] { return submapList(5); }, QZwFreeSubmapList),
        make<QZwSubmapList>("submaps none", [] { return submapList(0); }, QZwFreeSubmapList),
        make<QZwSubmapCreateList>("submap creates", [] { return submapCreates(3); }, QZwFreeSubmapCreateList),
        make<QZwSubmapCreateList>("submap creates none", [] { return submapCreates(0); },
                                  QZwFreeSubmapCreateList),
        make<QZwFieldBindList>("bindings", [] { return richBindings(); }, freeBindings),
        make<QZwFieldBindList>("bindings none", [] { return calloced<QZwFieldBindList>(); }, freeBindings),
        make<QZwFieldBindList>("bindings long value", [] { return oneName(kLong.c_str()); }, freeBindings),
        make<QZwErrorList>("errors", [] { return errorList(3); }, QZwFreeErrorList),
        make<QZwErrorList>("errors none", [] { return errorList(0); }, QZwFreeErrorList),
        make<QZwFieldInfo>("field", [] { return fieldInfo("IP Address"); }, freeFieldInfo),
        make<QZwFieldInfo>("field unnamed", [] { return fieldInfo(nullptr); }, freeFieldInfo),
        make<QZwFieldValue>("value text", [] { return stringValue("10.1.2.3"); }, freeValue),
        make<QZwFieldValue>("value integer", [] { return intValue(qzwIntField, INT_MIN, 1); }, freeValue),
        make<QZwFieldValue>("value text list", [] { return stringListValue("a", nullptr); }, freeValue),
        make<QZwFieldValue>("value integer list", [] { return intListValue(5); }, freeValue),
        make<QZwEnumConstants>("names", [] { return enumNames({"up", "", "down"}); }, freeEnumNames),
        make<QZwEnumConstants>("names none", [] { return enumNames({}); }, freeEnumNames),
        make<QZwSymbolCreateInfo>("create icon by id", [] { return createInfo(0); }, QZwFreeSymbolCreateInfo),
        make<QZwSymbolCreateInfo>("create icon by name", [] { return createInfo(1); }, QZwFreeSymbolCreateInfo),
        make<QZwSymbolCreateInfo>("create by parent", [] { return createInfo(2); }, QZwFreeSymbolCreateInfo),
        make<QZwSymbolCreateInfo>("create, no name binding", [] { return createInfo(3); },
                                  QZwFreeSymbolCreateInfo),
        make<QZwSymbolCreateInfo>("create connection", [] { return createInfo(4); }, QZwFreeSymbolCreateInfo),
        make<QZwFieldIdList>("field ids", [] { return fieldIds(4); }, freeFieldIds),
        make<QZwFieldIdList>("field ids none", [] { return fieldIds(0); }, freeFieldIds),
        make<QZwObjectStatus>("object status", [] { return objectStatus(9); }, freeObjectStatus),
        make<QZwSymbolStatus>("symbol status", [] { return symbolStatus(1); }, freeSymbolStatus),
    };
}

}  // namespace

TEST(ApiRecords, EveryRecordSurvivesTheTripAndNoCutOfItDecodes) {
    for (ParmMemType mem : {dynamicParm, StaticParm})
        for (const Case& c : cases()) EXPECT_TRUE(c.run(mem)) << c.name;
}

// Parameter types that name no record of the library are refused on
// arrival, whatever bytes they carry.
TEST(ApiRecords, TypesWithoutARecordAreRefused) {
    const char bytes[8] = {0, 0, 0, 1, 0, 0, 0, 5};
    for (ParameterType type : {P_QZwSubmapIdList, P_QZwSymbolTypeInfo, P_QZwAppInfo, P_QZwReserved39})
        for (uint32_t n : {0u, 4u, 8u}) {
            std::vector<char> w = oneParameterWire(type, bytes, n);
            _APiMsg m;
            EXPECT_LT(m.decodeWire(w.data(), w.size()), 0) << type << " with " << n << " bytes";
        }
}

TEST(ApiRecords, NullRecordsTravelAsNull) {
    EXPECT_TRUE(nullTravels<QZwMapInfo>());
    EXPECT_TRUE(nullTravels<QZwAppRegInfo>());
    EXPECT_TRUE(nullTravels<QZwActionRegInfo>());
    EXPECT_TRUE(nullTravels<QZwMenuItemRegInfo>());
    EXPECT_TRUE(nullTravels<QZwToolPalRegInfo>());
    EXPECT_TRUE(nullTravels<QZwObjectInfo>());
    EXPECT_TRUE(nullTravels<QZwObjectList>());
    EXPECT_TRUE(nullTravels<QZwObjectStatusList>());
    EXPECT_TRUE(nullTravels<QZwSymbolIdList>());
    EXPECT_TRUE(nullTravels<QZwSymbolInfo>());
    EXPECT_TRUE(nullTravels<QZwSymbolList>());
    EXPECT_TRUE(nullTravels<QZwSymbolPosition>());
    EXPECT_TRUE(nullTravels<QZwSymbolCreateList>());
    EXPECT_TRUE(nullTravels<QZwSymbolStatusList>());
    EXPECT_TRUE(nullTravels<QZwSymbolVerifyList>());
    EXPECT_TRUE(nullTravels<QZwSymbolTypeList>());
    EXPECT_TRUE(nullTravels<QZwSubmapInfo>());
    EXPECT_TRUE(nullTravels<QZwSubmapList>());
    EXPECT_TRUE(nullTravels<QZwSubmapCreateList>());
    EXPECT_TRUE(nullTravels<QZwFieldBindList>());
    EXPECT_TRUE(nullTravels<QZwErrorList>());
    EXPECT_TRUE(nullTravels<QZwFieldInfo>());
    EXPECT_TRUE(nullTravels<QZwFieldValue>());
    EXPECT_TRUE(nullTravels<QZwEnumConstants>());
    EXPECT_TRUE(nullTravels<QZwSymbolCreateInfo>());
    EXPECT_TRUE(nullTravels<QZwFieldIdList>());
    EXPECT_TRUE(nullTravels<QZwObjectStatus>());
    EXPECT_TRUE(nullTravels<QZwSymbolStatus>());
}

// The reader's type check holds for records as for scalars: a record read as
// another record type fails and leaves the cursor where it was.
TEST(ApiRecords, ARecordReadAsAnotherTypeFailsWithoutMoving) {
    _APiMsg m(70);
    QZwErrorList* e = errorList(2);
    ASSERT_EQ(0, m.setParameter(e));
    QZwFreeErrorList(e);
    QZwSymbolIdList* wrong = nullptr;
    EXPECT_EQ(-1, m.getFirstParameter(wrong));
    QZwErrorList* right = nullptr;
    ASSERT_EQ(0, m.getFirstParameter(right));
    EXPECT_EQ("-1 2 0:1 108:0", dump(right));
    QZwFreeErrorList(right);
}

// Records a sender cannot encode are refused at setParameter, never sent half.
TEST(ApiRecords, RecordsThatDoNotEncodeAreRefused) {
    _APiMsg m(70);
    QZwErrorList badCount{0, -1, nullptr};
    EXPECT_EQ(-1, m.setParameter(&badCount));
    QZwSymbolIdList missing{3, nullptr};
    EXPECT_EQ(-1, m.setParameter(&missing));
    QZwFieldValue notAList{};
    notAList.is_list = 2;
    QZwFieldBinding b{1, &notAList};
    QZwFieldBindList l{1, &b};
    EXPECT_EQ(-1, m.setParameter(&l));
    EXPECT_EQ(0, m.parmCount());
}

// Hand-made bytes: counts that the message cannot hold, bad discriminants and
// flags, a null entry inside a text vector. Each is refused as a whole.
TEST(ApiRecords, HostileBytesAreRefused) {
    struct Bad {
        const char* name;
        uint32_t type;
        std::vector<uint32_t> words;
    };
    const std::vector<Bad> bad = {
        {"object list count beyond the bytes", P_QZwObjectList, {1, 0x10000000u, 1, 2, 3, 4, 5, 6, 0}},
        {"symbol list count of the whole range", P_QZwSymbolList, {1, 0xffffffffu}},
        {"id list count one too many", P_QZwSymbolIdList, {1, 3, 1, 2}},
        {"error list count beyond", P_QZwErrorList, {1, 0, 2, 0, 1}},
        {"binding count beyond", P_QZwFieldBindList, {1, 2, 5, 0}},
        {"value with is_list 7", P_QZwFieldBindList, {1, 1, 5, 1, 7, 1, 0, 0}},
        {"list value count beyond", P_QZwFieldBindList, {1, 1, 5, 1, 1, 1, 1, 0x7fffffffu, 0}},
        {"text longer than the record", P_QZwMapInfo, {1, 1, 0x00100000u, 0x41414141u}},
        {"text vector count beyond", P_QZwAppRegInfo, {1, 0, 0, 0, 0, 0, 1, 0x20000000u}},
        {"text vector with a null entry", P_QZwAppRegInfo, {1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"create list, name text beyond", P_QZwSymbolCreateList, {1, 1, 1, 1, 2, 1, 9, 1, 0, 3, 1, 0xffffu, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"bytes left over", P_QZwSymbolPosition, {1, 2, 5, 0}},
    };
    for (const Bad& b : bad) {
        std::vector<char> bytes(4 * b.words.size());
        for (size_t i = 0; i < b.words.size(); ++i) put32(bytes, 4 * i, b.words[i]);
        std::vector<char> w = oneParameterWire(b.type, bytes.data(), static_cast<uint32_t>(bytes.size()));
        _APiMsg m;
        EXPECT_EQ(-1, m.decodeWire(w.data(), w.size())) << b.name;
        EXPECT_EQ(0, m.parmCount()) << b.name;
    }
}

// The free calls take records that callers assemble, every pointer null or
// set; the leak check at exit fails the program when a block is left.
TEST(ApiRecords, FreeCallsReleaseAssembledRecordsAndIgnoreNull) {
    QZwFreeAppRegInfo(appInfo(true));
    QZwFreeAppRegInfo(appInfo(false));
    QZwFreeActionRegInfo(actionInfo(true));
    QZwFreeMenuItemRegInfo(menuItem("x", 1));
    QZwFreeToolPalRegInfo(tool(true));
    QZwFreeErrorList(errorList(4));
    QZwFreeSymbolCreateList(createList(20));
    QZwFreeSubmapCreateList(submapCreates(4));
    QZwFreeObjectStatusList(statusList(2));
    QZwFreeAppRegInfo(nullptr);
    QZwFreeActionRegInfo(nullptr);
    QZwFreeMenuItemRegInfo(nullptr);
    QZwFreeToolPalRegInfo(nullptr);
    QZwFreeErrorList(nullptr);
    QZwFreeSymbolCreateList(nullptr);
    QZwFreeSubmapCreateList(nullptr);
    QZwFreeObjectStatusList(nullptr);
}
