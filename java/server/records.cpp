/*
 * Converts the map library's C records to separated text and parses such text back into records.
 * The list writers call the record writers, and the reply functions wrap the same pieces in the
 * fixed-width numbers and length-prefixed texts of intReply and textReply. Apart from readMapInfo,
 * the readers pull fields off a Tokens cursor passed by reference, so the order of the read calls
 * is the wire format: a skipped or swapped read shifts what follows. List readers bound the count
 * before they allocate, and a list whose array cannot be allocated keeps a count of 0.
 */
#include "records.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace jqzw {

namespace {

std::string num(long v) { return std::to_string(v); }
// Null and empty both become one space, so the field still has a character between its separators:
// an unnamed field gives "7| |..." where orEmpty would give "7||...".
std::string orBlank(const char* s) { return s && *s ? std::string(s) : std::string(" "); }
std::string orEmpty(const char* s) { return s ? std::string(s) : std::string(); }

// calloc leaves pointers null and counts 0, which the readers rely on when they return a partly
// built record. A size of 0 asks for one element, so a null result means that memory ran out.
template <class T>
T* zeroed(size_t n = 1) {
    return static_cast<T*>(std::calloc(n ? n : 1, sizeof(T)));
}

}  // namespace

// The copy comes from malloc, like the records that hold it. Null means out of memory; an empty
// string still gives a one-byte allocation.
char* dupText(const std::string& s) {
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    if (!p) return nullptr;
    std::memcpy(p, s.data(), s.size());
    p[s.size()] = '\0';
    return p;
}

// Zero and negative counts give 0. The extra 1 is there because n separators can part n + 1 empty
// tokens: "|||" is three bytes but four entries. A count of 1000 with 10 bytes left becomes 11.
// The cursor is a reference, so remaining() is taken after the count itself has been read, even
// where both stand in one call.
int boundedCount(int count, const Tokens& t) {
    if (count < 1) return 0;
    const size_t limit = t.remaining() + 1;
    return size_t(count) > limit ? int(limit) : count;
}

// ---- writers ---------------------------------------------------------------------

std::string mapInfoText(const QZwMapInfo& m) {
    // The same five fields, in the same order, that readMapInfo takes back; a change to one needs
    // the other.
    return orEmpty(m.map_name) + " " + num(m.permissions) + " " + num(m.creation_time) + " " +
           num(m.last_closed_time) + " " + num(long(m.root_submap_id));
}

std::string submapInfoText(const QZwSubmapInfo& s) {
    return orBlank(s.app_name) + "| " + orBlank(s.bg_graphics) + "| " + num(s.layout_on) + "| " +
           num(s.layout_style) + "| " + num(long(s.parent_object_id)) + "| " + num(long(s.submap_id)) + "| " +
           orBlank(s.submap_name) + "| " + num(s.submap_policy) + "| " + num(s.submap_type) + "|";
}

std::string objectInfoText(const QZwObjectInfo& o) {
    // No closing bar: symbolInfoText sets these six fields in the middle of its own and adds the
    // bar itself.
    return num(long(o.object_id)) + "|" + num(long(o.child_submap_id)) + "|" + num(o.num_symbols) + "|" +
           num(o.object_status) + "|" + num(o.compound_status) + "|" + num(o.op_scope);
}

std::string positionText(const QZwSymbolPosition& p) {
    // The coordinates and the predecessor are both written whatever the placement. As x and
    // pred_symbol share storage, a symbol at x 40, y 7 ends in 40 again, and readPosition, which
    // stores the sixth number last, gets x back.
    return num(p.placement) + "|" + num(p.un.coords.x) + "|" + num(p.un.coords.y) + "|" + num(p.un.coords.width) +
           "|" + num(p.un.coords.height) + "|" + num(long(p.un.pred_symbol));
}

std::string symbolInfoText(const QZwSymbolInfo& s) {
    const QZwConnInfo& c = s.var_un.conninfo;
    // The names come after their count, so two applications give "2|a|b" and none gives "0". The
    // status follows this run of varying length, so a reader has to use the count to find it.
    std::string apps = num(s.apps.count);
    for (int i = 0; i < s.apps.count && s.apps.names; ++i) apps += "|" + orEmpty(s.apps.names[i]);
    return num(long(s.symbol_id)) + "|" + num(long(s.submap_id)) + "|" + objectInfoText(s.object) + "|" +
           orEmpty(s.symbol_label) + "|" + num(s.status_source) + "|" + num(long(s.plane)) + "|" + num(s.hidden) +
           "|" + orEmpty(s.symbol_type) + "|" + positionText(s.var_un.position) + "|" + num(long(c.endpoint1_id)) +
           "|" + num(long(c.endpoint2_id)) + "|" + num(c.is_meta_conn) + "|" + num(s.behavior) + "|" + apps + "|" +
           num(s.symbol_status);
}

std::string symbolTypeListText(const QZwSymbolTypeList& l) {
    // Bars stand before the names and none closes the text: "2|A|B". enumNamesText differs, with a
    // bar after each name: "2|A|B|".
    std::string t = num(l.count);
    for (int i = 0; i < l.count && l.symbol_types; ++i) t += "|" + orEmpty(l.symbol_types[i]);
    return t;
}

std::string fieldInfoText(const QZwFieldInfo& f) {
    return num(long(f.field_id)) + "|" + orBlank(f.field_name) + "|" + num(f.field_type) + "|" +
           num(long(f.field_flags));
}

std::string enumNamesText(const QZwEnumConstants& e) {
    std::string t = num(e.count) + "|";
    for (int i = 0; i < e.count && e.names; ++i) t += orEmpty(e.names[i]) + "|";
    return t;
}

namespace {
// is_list and modified are 0 or 1 on the wire; other values are written,
// and kept, as 0.
void normalise(QZwFieldValue* v) {
    // Works on the caller's record, which is why the value writers take a non-const pointer. They
    // call it before they branch on is_list, so a flag of 2 takes the single-value path.
    if (v->is_list != 0 && v->is_list != 1) v->is_list = 0;
    if (v->modified != 0 && v->modified != 1) v->modified = 0;
}

std::string entriesText(const QZwFieldValue* v) {
    std::string t;
    const QZwListFieldValue* l = v->un.list_val;
    if (!l) return t;
    for (int i = 0; i < l->count && l->list; ++i) {
        // The field type of the whole value tells which union member the entries hold; reading the
        // wrong one would treat a number as a pointer. Strings are each closed by a bar ("a|b|"),
        // numbers only parted by one ("4|5").
        if (v->field_type == qzwStringField)
            t += orEmpty(l->list[i].un.string_val) + "|";
        else
            t += (i ? "|" : "") + num(l->list[i].un.int_val);
    }
    return t;
}
}  // namespace

std::string fieldValueText(QZwFieldValue* v) {
    if (!v) return std::string();
    normalise(v);
    // The order here is is_list, field_type, modified. readFieldValue expects field_type first and
    // no modified, so this text is not input for it.
    std::string t = num(v->is_list) + "|" + num(v->field_type) + "|" + num(v->modified) + "|";
    if (v->is_list)
        t += num(v->un.list_val ? v->un.list_val->count : 0) + "|" + entriesText(v);
    else if (v->field_type == qzwStringField)
        t += orEmpty(v->un.string_val);
    else
        t += num(v->un.int_val);
    // This bar closes the value in each case, so a list of strings ends in two: entries "a|b|"
    // become "a|b||".
    return t + "|";
}

std::string fieldBindListText(const QZwFieldBindList* l) {
    // A null list reads the same as an empty one.
    if (!l) return "0|";
    std::string t = num(l->count) + "|";
    for (int i = 0; i < l->count && l->fields; ++i)
        t += num(long(l->fields[i].field_id)) + "|" + fieldValueText(l->fields[i].field_val);
    return t;
}

std::string symbolListText(const QZwSymbolList* l) {
    // With a null list n is 0, so the loop condition fails before l is used. The other list
    // writers below count the same way.
    const int n = l ? l->count : 0;
    std::string t = num(n) + "|";
    for (int i = 0; i < n && l->symbols; ++i) t += symbolInfoText(l->symbols[i]) + "|";
    return t;
}

std::string objectListText(const QZwObjectList* l) {
    const int n = l ? l->count : 0;
    std::string t = num(n) + "|";
    for (int i = 0; i < n && l->objects; ++i) t += objectInfoText(l->objects[i]) + "|";
    return t;
}

std::string submapListText(const QZwSubmapList* l) {
    const int n = l ? l->count : 0;
    // A comma closes the count while bars close the entries. submapInfoText already ends in a bar,
    // so each entry ends in "||".
    std::string t = num(n) + ",";
    for (int i = 0; i < n && l->submaps; ++i) t += submapInfoText(l->submaps[i]) + "|";
    return t;
}

std::string objectIdListText(const QZwObjectIdList* l) {
    const int n = l ? l->count : 0;
    // Commas throughout, the last one included: ids 5 and 9 give "2,5,9,".
    std::string t = num(n) + ",";
    for (int i = 0; i < n && l->object_ids; ++i) t += num(long(l->object_ids[i])) + ",";
    return t;
}

std::string symbolVerifyListText(const QZwSymbolVerifyList* l) {
    const int n = l ? l->count : 0;
    std::string t = num(n) + ",";
    for (int i = 0; i < n && l->symbols; ++i) {
        const QZwSymbolVerify& v = l->symbols[i];
        // Four numbers per entry, each closed by a comma: one entry for symbol 7, submap 3, object
        // 4, verified 1 gives "1,7,3,4,1,".
        t += num(long(v.symbol_id)) + "," + num(long(v.submap_id)) + "," + num(long(v.object_id)) + "," +
             num(v.verified) + ",";
    }
    return t;
}

std::vector<std::string> fieldListChunks(const QZwFieldList& l) {
    // Integer division makes this 921.
    const size_t kChunk = 1024 * 9 / 10;
    std::vector<std::string> chunks;
    std::string chunk = num(l.count);
    for (int i = 0; i < l.count && l.field_list; ++i) {
        const QZwFieldInfo& f = l.field_list[i];
        chunk += "| " + num(long(f.field_id)) + "| " + num(f.field_type) + "| " + num(long(f.field_flags)) + "| " +
                 orEmpty(f.field_name);
        // The size is tested after a whole definition has been added, so a definition is never
        // split, and a chunk may pass the limit by up to one definition. Later chunks start with
        // "| ", so joining the chunks in order gives the full text.
        if (chunk.size() > kChunk) {
            chunks.push_back(chunk);
            chunk.clear();
        }
    }
    // Nothing is left over when the last definition has just filled a chunk. An empty list still
    // yields one chunk, "0", because the count is put in before the loop.
    if (!chunk.empty()) chunks.push_back(chunk);
    return chunks;
}

// ---- replies ------------------------------------------------------------------------

std::string fieldValueReply(QZwFieldValue* v) {
    if (!v) return std::string();
    normalise(v);
    // The three flags go out as separate fixed-width numbers, not as barred text; the value then
    // follows as a length and its bytes, numbers included.
    std::string r = intReply(v->is_list) + intReply(v->field_type) + intReply(v->modified);
    if (v->is_list) {
        const QZwListFieldValue* l = v->un.list_val;
        std::string entries;
        // Here each entry gets a closing bar, numbers too: 4 and 5 give "4|5|", where entriesText
        // gives "4|5".
        for (int i = 0; l && i < l->count && l->list; ++i)
            entries += (v->field_type == qzwStringField ? orEmpty(l->list[i].un.string_val)
                                                         : num(l->list[i].un.int_val)) +
                       "|";
        r += intReply(l ? l->count : 0) + textReply(entries);
    } else {
        r += textReply(v->field_type == qzwStringField ? orEmpty(v->un.string_val) : num(v->un.int_val));
    }
    return r;
}

std::string fieldBindListReply(const QZwFieldBindList* l) {
    // A null list is answered as a count of 0 with nothing after it.
    const int n = l ? l->count : 0;
    std::string r = intReply(n);
    for (int i = 0; i < n && l->fields; ++i)
        r += intReply(long(l->fields[i].field_id)) + fieldValueReply(l->fields[i].field_val);
    return r;
}

std::string symbolListReply(const QZwSymbolList* l) {
    const int n = l ? l->count : 0;
    std::string t;
    for (int i = 0; i < n && l->symbols; ++i) t += symbolInfoText(l->symbols[i]) + "|";
    // The count travels as its own number and is not repeated in the text, unlike in
    // symbolListText. An empty list still sends both parts, a count of 0 and a length of 0, 20
    // characters in all.
    return intReply(n) + textReply(t);
}

std::string submapListReply(const QZwSubmapList* l) {
    const int n = l ? l->count : 0;
    std::string t;
    for (int i = 0; i < n && l->submaps; ++i) t += submapInfoText(l->submaps[i]) + "|";
    return intReply(n) + textReply(t);
}

std::string objectIdListReply(const QZwObjectIdList* l) {
    const int n = l ? l->count : 0;
    std::string t;
    for (int i = 0; i < n && l->object_ids; ++i) t += num(long(l->object_ids[i])) + ",";
    return intReply(n) + textReply(t);
}

// ---- readers -------------------------------------------------------------------------

QZwMapInfo* readMapInfo(const std::string& text) {
    // Null also comes back when memory runs out, so a caller cannot tell the two cases apart from
    // the result.
    if (text == "null") return nullptr;
    QZwMapInfo* m = zeroed<QZwMapInfo>();
    if (!m) return nullptr;
    // Scan stays failed after its first miss, and dec() then gives 0: "net 3" yields the name
    // "net", permissions 3 and 0 for the other three fields.
    Scan s(text);
    m->map_name = dupText(s.word());
    m->permissions = s.dec();
    m->creation_time = s.dec();
    m->last_closed_time = s.dec();
    m->root_submap_id = QZwSubmapId(s.dec());
    return m;
}

QZwSymbolPosition readPosition(Tokens& t) {
    QZwSymbolPosition p{};
    // All six numbers are consumed whatever the placement, which keeps the cursor in step for the
    // fields after the position.
    p.placement = t.readInt('|');
    p.un.coords.x = t.readInt('|');
    p.un.coords.y = t.readInt('|');
    p.un.coords.width = t.readInt('|');
    p.un.coords.height = t.readInt('|');
    // x and the predecessor share one word: the sixth number decides both.
    p.un.pred_symbol = QZwSymbolId(t.readInt('|'));
    return p;
}

QZwFieldValue* readFieldValue(Tokens& t) {
    QZwFieldValue* v = zeroed<QZwFieldValue>();
    if (!v) return nullptr;
    v->field_type = t.readInt('|');
    // Any non-zero number counts as a list, and so does the word "true", which tokenNumber reads
    // as 1.
    v->is_list = t.readInt('|') != 0;
    const bool strings = v->field_type == qzwStringField;
    if (v->is_list) {
        const int n = boundedCount(t.readInt('|'), t);
        QZwListFieldValue* l = zeroed<QZwListFieldValue>();
        v->un.list_val = l;
        // When memory runs out the value is returned as far as it was built. The count is set only
        // once the array exists, so it never promises entries behind a null pointer.
        if (!l) return v;
        l->list = n ? zeroed<QZwListFieldEntry>(size_t(n)) : nullptr;
        if (n && !l->list) return v;
        l->count = n;
        for (int i = 0; i < n; ++i) {
            if (strings)
                l->list[i].un.string_val = dupText(t.readString('|'));
            else
                l->list[i].un.int_val = t.readInt('|');
        }
    } else if (strings) {
        v->un.string_val = dupText(t.readString('|'));
    } else {
        v->un.int_val = t.readInt('|');
    }
    return v;
}

void readFieldBinding(Tokens& t, QZwFieldBinding* into) {
    // The id must be read before the value, as both come off the same cursor. field_val is null if
    // its record could not be allocated.
    into->field_id = QZwFieldId(t.readInt('|'));
    into->field_val = readFieldValue(t);
}

QZwFieldBinding* readFieldBindingNew(Tokens& t) {
    QZwFieldBinding* b = zeroed<QZwFieldBinding>();
    if (b) readFieldBinding(t, b);
    return b;
}

QZwFieldBindList* readFieldBindList(Tokens& t) {
    QZwFieldBindList* l = zeroed<QZwFieldBindList>();
    if (!l) return nullptr;
    const int n = boundedCount(t.readInt('|'), t);
    // An empty list is a record with a null array; a null return is kept for a failed allocation.
    if (n == 0) return l;
    l->fields = zeroed<QZwFieldBinding>(size_t(n));
    if (!l->fields) return l;
    l->count = n;
    for (int i = 0; i < n; ++i) readFieldBinding(t, &l->fields[i]);
    return l;
}

QZwEnumConstants* readEnumNames(Tokens& t) {
    QZwEnumConstants* e = zeroed<QZwEnumConstants>();
    if (!e) return nullptr;
    const int n = boundedCount(t.readInt('|'), t);
    if (n == 0) return e;
    e->names = zeroed<char*>(size_t(n));
    if (!e->names) return e;
    e->count = n;
    // Tokens that are missing become empty strings: "5|a|b" has three bytes after the count, so
    // the bound is 4 and the names are "a", "b", "" and "".
    for (int i = 0; i < n; ++i) e->names[i] = dupText(t.readString('|'));
    return e;
}

namespace {
// One body serves the id lists that differ only in the name and type of their array. The member
// pointer says which array to fill; the list type must also have a count.
template <class List, class Id>
List* readIds(Tokens& t, Id* List::*member) {
    List* l = zeroed<List>();
    if (!l) return nullptr;
    const int n = boundedCount(t.readInt('|'), t);
    if (n == 0) return l;
    l->*member = zeroed<Id>(size_t(n));
    if (!(l->*member)) return l;
    l->count = n;
    for (int i = 0; i < n; ++i) (l->*member)[i] = Id(t.readInt('|'));
    return l;
}
}  // namespace

// Passing the member's address lets the compiler deduce both the list type and the id type.
QZwFieldIdList* readFieldIdList(Tokens& t) { return readIds(t, &QZwFieldIdList::field_ids); }
QZwSymbolIdList* readSymbolIdList(Tokens& t) { return readIds(t, &QZwSymbolIdList::symbol_ids); }
QZwObjectIdList* readObjectIdList(Tokens& t) { return readIds(t, &QZwObjectIdList::object_ids); }

QZwObjectStatusList* readObjectStatusList(Tokens& t) {
    QZwObjectStatusList* l = zeroed<QZwObjectStatusList>();
    if (!l) return nullptr;
    const int n = boundedCount(t.readInt('|'), t);
    if (n == 0) return l;
    l->objects = zeroed<QZwObjectStatus>(size_t(n));
    if (!l->objects) return l;
    l->count = n;
    for (int i = 0; i < n; ++i) {
        // Order on the wire: id, status, error.
        l->objects[i].object_id = QZwObjectId(t.readInt('|'));
        l->objects[i].status = t.readInt('|');
        l->objects[i].error = t.readInt('|');
    }
    return l;
}

QZwSymbolStatusList* readSymbolStatusList(Tokens& t) {
    QZwSymbolStatusList* l = zeroed<QZwSymbolStatusList>();
    if (!l) return nullptr;
    const int n = boundedCount(t.readInt('|'), t);
    if (n == 0) return l;
    l->symbols = zeroed<QZwSymbolStatus>(size_t(n));
    if (!l->symbols) return l;
    l->count = n;
    for (int i = 0; i < n; ++i) {
        // The reverse of readObjectStatusList: "0|2|15" is error 0, status 2, symbol 15.
        l->symbols[i].error = t.readInt('|');
        l->symbols[i].status = t.readInt('|');
        l->symbols[i].symbol_id = QZwSymbolId(t.readInt('|'));
    }
    return l;
}

void readSymbolCreateInfo(Tokens& t, QZwSymbolCreateInfo* s) {
    // Pointers already in the record are overwritten, not released, so the caller must hand over
    // storage that owns nothing.
    std::memset(s, 0, sizeof *s);
    s->submap_name_style = t.readInt('|');
    s->submap_un.submap_id = QZwSubmapId(t.readInt('|'));
    // The union's two members share one word: the parent id read second stays.
    s->submap_un.parent_id = QZwObjectId(t.readInt('|'));
    s->object_name_style = t.readInt('|');
    // The request carries an id and a field binding every time, while obj_un keeps one of them.
    // Both are read first, then the name style picks.
    const QZwObjectId objectId = QZwObjectId(t.readInt('|'));
    QZwFieldBinding* name = readFieldBindingNew(t);
    if (s->object_name_style == QZwObjectByName) {
        // The binding now belongs to the record; in the other branch it is released at once, since
        // nothing would point to it.
        s->obj_un.object_name = name;
    } else {
        QZwDbFreeFieldBinding(name);
        s->obj_un.object_id = objectId;
    }
    s->label = dupText(t.readString('|'));
    s->status = QZwStatusType(t.readInt('|'));
    s->status_source = t.readInt('|');
    s->symbol_type = dupText(t.readString('|'));
    s->symbol_variety = t.readInt('|');
    // Position and ends are held in locals because the union has room for one of them, yet both
    // must be consumed to reach the flags.
    const QZwSymbolPosition pos = readPosition(t);
    const int e1style = t.readInt('|');
    const int e1 = t.readInt('|');
    const int e2style = t.readInt('|');
    const int e2 = t.readInt('|');
    // Only a connection keeps its ends: every other variety keeps the
    // position, so that the record is released as what it holds.
    if (s->symbol_variety == 2) {
        s->sc_var_un.endpoints.endpoint1_name_style = e1style;
        s->sc_var_un.endpoints.un_endpoint1.symbol_id = QZwSymbolId(e1);
        s->sc_var_un.endpoints.endpoint2_name_style = e2style;
        s->sc_var_un.endpoints.un_endpoint2.symbol_id = QZwSymbolId(e2);
    } else {
        // The record holds a pointer to its position, so the local is copied to the heap; the
        // pointer stays null if that fails.
        s->sc_var_un.position = zeroed<QZwSymbolPosition>();
        if (s->sc_var_un.position) *s->sc_var_un.position = pos;
    }
    // readInt stops at the largest int, so a mask with the top bit set has to arrive as a negative
    // number: -1 sets all bits.
    s->flags = unsigned(t.readInt('|'));
    s->object_comments = dupText(t.readString('|'));
    s->error = t.readInt('|');
    s->symbol_id = QZwSymbolId(t.readInt('|'));
}

QZwSymbolCreateList* readSymbolCreateList(Tokens& t) {
    QZwSymbolCreateList* l = zeroed<QZwSymbolCreateList>();
    if (!l) return nullptr;
    const int n = boundedCount(t.readInt('|'), t);
    if (n == 0) return l;
    l->symbols = zeroed<QZwSymbolCreateInfo>(size_t(n));
    if (!l->symbols) return l;
    for (int i = 0; i < n; ++i) {
        readSymbolCreateInfo(t, &l->symbols[i]);
        // Unlike in the other list readers, the count grows with each finished record, so it
        // covers only records that have been filled in.
        l->count = i + 1;
    }
    return l;
}

}  // namespace jqzw
