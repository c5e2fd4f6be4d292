// The graph-topology tables and their file.
#include "tablestore.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include "qzsafesqlite.h"
#include "zrotwire.h"

namespace {

// A new tables file belongs to group qz, 0660, set through its descriptor;
// SQLite gives its -wal and -shm files the same owner and mode.
void shareWithGroup(int fd) {
    // A uid of -1 leaves the owner alone and changes just the group. Both results are discarded,
    // so a station without the group, or a refused chown, does not stop the tables file from being
    // opened.
    if (struct group* g = getgrnam("qz")) (void)!fchown(fd, static_cast<uid_t>(-1), g->gr_gid);
    (void)fchmod(fd, 0660);
}

bool isString(dataType t) { return gtmIsStringKind(t); }

// Writes a tag byte and the raw bytes of the long in host order. Keys are kept in the file as
// built here, and load takes them back unchanged, so another width or byte order would make stored
// rows unfindable by key.
void appendNumber(std::string& key, long v) {
    key.push_back('#');
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The length before the bytes keeps neighbouring strings apart: "ab" then "c" and "a" then "bc"
// would otherwise give one key. A null string and an empty one both write length 0 and so name the
// same row.
void appendString(std::string& key, const OctetString* s) {
    uint32_t n = s != nullptr ? s->getLen() : 0;
    key.push_back('$');
    key.append(reinterpret_cast<const char*>(&n), sizeof n);
    if (n) key.append(s->getStrPtr(), n);
}

// Tables whose rows are named by what they refer to: a membership by the
// graph and the member, a member or attached arc by the graph and the arc, a
// SAP by its vertex and address, an underlying arc or connection by the
// upper one and the one beneath. Their row number is the client's own and
// clients may leave it out, so the referred object names the row instead.
struct Identity {
    // Slot of the client's row number, which indexKey leaves out of the key.
    unsigned int rowIdPos;
    // Slots that stand in for it, appended to the key in this order.
    std::vector<unsigned int> attrs;
};

const Identity* identityOf(tableIds t) {
    // For a membership, slot 2 is skipped and slots 4, 5 and 6 are added to the key. These numbers
    // and their order shape the keys already in the file, so changing them cuts existing rows off
    // from lookup by key.
    static const Identity members{2, {4, 5, 6}}, memberArcs{2, {4, 5, 6, 7, 8, 9}}, attachedArcs{2, {4, 5, 6, 7, 8, 9}},
        addMembers{2, {8, 9, 10}}, saps{2, {3, 4, 5}}, ulArcs{5, {6, 7, 8, 11, 12, 13}}, ulConns{3, {6, 7, 8, 9}};
    switch (t) {
    case membersTableId: return &members;
    case maGraphTableId: return &memberArcs;
    case aaGraphTableId: return &attachedArcs;
    case addMembersTableId: return &addMembers;
    case sapTableId: return &saps;
    case ulArcTableId: return &ulArcs;
    case ulConnectionTableId: return &ulConns;
    default: return nullptr;
    }
}

// A null string counts as empty here, as it does in appendString, so comparison and key agree on
// which rows are the same.
bool sameSlot(bool string, const gtmSlot& a, const gtmSlot& b) {
    if (!string) return a.num == b.num;
    OctetString empty;
    return *(a.str ? a.str : &empty) == *(b.str ? b.str : &empty);
}

// Whether the carried index attributes of the query equal the row's.
bool matches(const Entry& query, const Entry& row) {
    unsigned int count = 0, index = 0;
    const dataType* mask = nullptr;
    if (getMask(query.getTableId(), count, index, mask) != 0 || mask == nullptr) return false;
    dataType qk[ROW_SLOTS], rk[ROW_SLOTS];
    Entry& q = const_cast<Entry&>(query);
    Entry& r = const_cast<Entry&>(row);
    // What a slot holds can depend on the bindings, so the kinds are resolved for the query and
    // the row separately before any slot is read.
    gtmResolveSlots(q.getTableId(), q.getNameBinding(), q.getRow(), qk);
    gtmResolveSlots(r.getTableId(), r.getNameBinding(), r.getRow(), rk);
    // This table holds a single row, so there is nothing to compare.
    if (query.getTableId() == trapGenerationId) return true;
    for (unsigned int i = 0; i < index; i++) {
        // An index attribute the query does not carry matches any value; this is how a query for a
        // graph alone gets all its members.
        if ((query.getValidAttributes() & gtmAttributeBit(query.getTableId(), i)) == 0) continue;
        // A slot is either a number or a string pointer. When the two sides differ in kind they
        // cannot be equal, and reading one as the other would follow a number as a pointer.
        if (isString(qk[i]) != isString(rk[i])) return false;
        if (isString(qk[i])) {
            const OctetString* a = q.getRow().slot[i].str;
            const OctetString* b = r.getRow().slot[i].str;
            OctetString empty;
            if (!(*(a ? a : &empty) == *(b ? b : &empty))) return false;
        } else if (q.getRow().slot[i].num != r.getRow().slot[i].num) {
            return false;
        }
    }
    // The naming attributes may lie beyond the index, so the loop above can miss them. They follow
    // the same rule: compared if carried, ignored if not.
    if (const Identity* id = identityOf(query.getTableId())) {
        for (unsigned int i : id->attrs) {
            if ((query.getValidAttributes() & gtmAttributeBit(query.getTableId(), i)) == 0) continue;
            if (isString(qk[i]) != isString(rk[i])) return false;
            if (!sameSlot(isString(qk[i]), q.getRow().slot[i], r.getRow().slot[i])) return false;
        }
    }
    return true;
}

// The attributes of a table (bits below its count), without the flags a
// client adds on top.
attributeBitmap tableBits(tableIds t) {
    // An unknown table gives 0, so a caller masking with the result keeps no attribute at all.
    unsigned int count = 0, index = 0;
    const dataType* mask = nullptr;
    if (getMask(t, count, index, mask) != 0) return 0;
    attributeBitmap bits = 0;
    for (unsigned int i = 0; i < count; i++) bits |= gtmAttributeBit(t, i);
    return bits;
}

// Copies the attributes that `change` carries into `row` (both of one table).
bool mergeInto(Entry& row, const Entry& change) {
    tableIds t = row.getTableId();
    attributeBitmap bits = change.getValidAttributes() & tableBits(t);
    // The merge is built on a copy and assigned to the row at the very end, so a refused change
    // leaves the caller's row as it was.
    Entry merged(row);
    rowType src;
    // A plain byte copy: src shares its string pointers with the change and owns none of them.
    // That is why a string is cloned below before it goes into the merged row.
    std::memcpy(&src, &const_cast<Entry&>(change).getRow(), sizeof src);
    dataType kinds[ROW_SLOTS];
    int n = gtmResolveSlots(t, change.getNameBinding(), src, kinds);
    rowType& dst = merged.getRow();
    for (int i = 0; i < n; i++) {
        attributeBitmap bit = gtmAttributeBit(t, static_cast<unsigned>(i));
        if (kinds[i] == CLASS_TYPE) {
            // A binding travels with the protocol after it.
            continue;
        }
        if ((bits & bit) == 0) continue;
        if (isString(kinds[i])) {
            // The old string is released only if its bit says the slot was filled. A carried null
            // is stored as an empty string, so a string slot merged here is never null.
            if ((merged.getValidAttributes() & bit) != 0) delete dst.slot[i].str;
            dst.slot[i].str = src.slot[i].str != nullptr ? new OctetString(*src.slot[i].str) : new OctetString();
        } else {
            dst.slot[i].num = src.slot[i].num;
        }
        merged.setValidAttributes(merged.getValidAttributes() | bit);
    }
    // The bindings that govern what was copied come along.
    for (int i = 0; i < n; i++) {
        // Bindings are taken whatever their bit says, and the merged row's valid bits do not
        // record them. A caller that changes just one attribute must therefore still fill in the
        // bindings, or it overwrites those of the row.
        if (kinds[i] == CLASS_TYPE) dst.slot[i].num = src.slot[i].num;
    }
    dataType check[ROW_SLOTS];
    gtmResolveSlots(t, merged.getNameBinding(), dst, check);
    for (int i = 0; i < n; i++) {
        // A slot that the new binding reads differently than it was stored
        // cannot be kept: the change is refused.
        if ((merged.getValidAttributes() & gtmAttributeBit(t, static_cast<unsigned>(i))) != 0 &&
            isString(check[i]) != isString(kinds[i])) {
            return false;
        }
    }
    row = merged;
    return true;
}

}  // namespace

// Builds the name under which a row is kept in memory and in the file: name binding, index
// attributes in order, then the slots from identityOf. It returns false as soon as a needed
// attribute is not carried, and the key is then half built and must not be used.
bool indexKey(const Entry& e, std::string& key) {
    key.clear();
    tableIds t = e.getTableId();
    unsigned int count = 0, index = 0;
    const dataType* mask = nullptr;
    if (getMask(t, count, index, mask) != 0 || mask == nullptr) return false;
    // The single row of this table lives under the empty key, so a change to it needs no index
    // attributes.
    if (t == trapGenerationId) return true;
    dataType kinds[ROW_SLOTS];
    Entry& r = const_cast<Entry&>(e);
    gtmResolveSlots(t, e.getNameBinding(), r.getRow(), kinds);
    // With the binding in front, rows with equal attributes but different name bindings stay
    // apart.
    appendNumber(key, e.getNameBinding());
    const Identity* id = identityOf(t);
    for (unsigned int i = 0; i < index; i++) {
        if (id != nullptr && i == id->rowIdPos) continue;
        if ((e.getValidAttributes() & gtmAttributeBit(t, i)) == 0) return false;
        if (isString(kinds[i])) appendString(key, r.getRow().slot[i].str);
        else appendNumber(key, r.getRow().slot[i].num);
    }
    if (id != nullptr) {
        for (unsigned int i : id->attrs) {
            // A binding names the kind of what follows whatever its bit.
            if (kinds[i] != CLASS_TYPE && (e.getValidAttributes() & gtmAttributeBit(t, i)) == 0) return false;
            if (isString(kinds[i])) appendString(key, r.getRow().slot[i].str);
            else appendNumber(key, r.getRow().slot[i].num);
        }
    }
    return true;
}

TableStore::~TableStore() {
    if (db != nullptr) sqlite3_close(db);
}

bool TableStore::open(const std::string& path, std::string* why) {
    // shareWithGroup is handed over to set group and mode on the file. If opening fails, the
    // destructor still closes whatever handle db holds.
    if (QZsqliteOpenNoFollow(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, shareWithGroup) !=
        SQLITE_OK) {
        *why = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : strerror(errno));
        return false;
    }
    char* err = nullptr;
    // The primary key on table and index is what lets the INSERT OR REPLACE in store overwrite a
    // row rather than add a second one.
    if (sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE IF NOT EXISTS gtm_rows (tbl INTEGER NOT NULL, idx BLOB NOT NULL,"
                     " body BLOB NOT NULL, PRIMARY KEY (tbl, idx));",
                     nullptr, nullptr, &err) != SQLITE_OK) {
        *why = std::string("cannot set up ") + path + ": " + (err ? err : "?");
        sqlite3_free(err);
        return false;
    }
    return load(why);
}

// Fills the in-memory tables from the file, dropping what they held. The stored index is used as
// the key without being computed again from the row.
bool TableStore::load(std::string* why) {
    for (Rows& r : tables) r.clear();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT tbl, idx, body FROM gtm_rows", -1, &st, nullptr) != SQLITE_OK) {
        *why = sqlite3_errmsg(db);
        return false;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        int t = sqlite3_column_int(st, 0);
        std::string key(static_cast<const char*>(sqlite3_column_blob(st, 1)), sqlite3_column_bytes(st, 1));
        Entry* e = decodeEntryBytes(static_cast<const char*>(sqlite3_column_blob(st, 2)),
                                    static_cast<size_t>(sqlite3_column_bytes(st, 2)));
        // The table number is checked before it is used as an array index. A body that does not
        // decode, or that belongs to another table than its column says, is left out of memory
        // while its record stays in the file.
        if (t < 0 || t > 14 || e == nullptr || e->getTableId() != t) {
            delete e;
            continue;
        }
        tables[t][key].reset(e);
    }
    sqlite3_finalize(st);
    return true;
}

// apply writes a change to the file before it touches its row in memory, so reading again does not
// lose changes already accepted.
bool TableStore::reload(std::string* why) { return load(why); }

// Each change is already committed to the write-ahead log by its own statement; this moves the
// log's content into the main database file.
void TableStore::flush() { sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr); }

size_t TableStore::rowCount() const {
    size_t n = 0;
    for (const Rows& r : tables) n += r.size();
    return n;
}

// Writes one row, or deletes it when row is null. Each call is its own transaction. Deleting a key
// that is not there also succeeds, so apply checks for the row first.
bool TableStore::store(tableIds t, const std::string& key, const Entry* row) {
    sqlite3_stmt* st = nullptr;
    const char* sql = row != nullptr ? "INSERT OR REPLACE INTO gtm_rows (tbl, idx, body) VALUES (?, ?, ?)"
                                     : "DELETE FROM gtm_rows WHERE tbl = ? AND idx = ?";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_int(st, 1, t);
    sqlite3_bind_blob(st, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    std::vector<char> body;
    if (row != nullptr) {
        if (!encodeEntryBytes(*row, body)) {
            sqlite3_finalize(st);
            return false;
        }
        sqlite3_bind_blob(st, 3, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
    }
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return ok;
}

void TableStore::copyMemberGraphics(const Entry& object, attributeBitmap bits) {
    // A vertex's or graph's label and icon are also the ones it shows as a
    // member of its graphs.
    tableIds t = object.getTableId();
    Entry& o = const_cast<Entry&>(object);
    bool vertex = t == vertexTableId;
    // Slots of label and icon, which differ between the two tables: 3 and 8 for a vertex, 11 and 9
    // for a graph. The caller passes no other table.
    int labelSlot = vertex ? 3 : 11, iconSlot = vertex ? 8 : 9;
    bool label = (bits & gtmAttributeBit(t, labelSlot)) != 0, icon = (bits & gtmAttributeBit(t, iconSlot)) != 0;
    if (!label && !icon) return;
    for (auto& kv : tables[membersTableId]) {
        Entry& m = *kv.second;
        membersEntryType& r = m.getRow().membersEntry;
        long b = r.memberNameBinding;
        bool graphComponent = b == 0 || b == 2 || b == 4 || b == 5;
        // Bindings 0, 2, 4 and 5 mark a graph as the member, the others a vertex. For a vertex
        // object, a row with binding 2 gives true on both sides and is skipped; a graph object
        // skips binding 1, where both are false.
        if (vertex == graphComponent) continue;
        if (r.memberComponentName == nullptr || o.getRow().slot[1].str == nullptr ||
            !(*r.memberComponentName == *o.getRow().slot[1].str)) {
            continue;
        }
        // The protocol is a number for a vertex and a string for a graph. Reading the right one
        // relies on the kind check above having passed.
        if (vertex ? r.memberComponentProtocol.vertex != o.getRow().slot[0].num
                   : (r.memberComponentProtocol.graph == nullptr || o.getRow().slot[0].str == nullptr ||
                      !(*r.memberComponentProtocol.graph == *o.getRow().slot[0].str))) {
            continue;
        }
        Entry change;
        change.setTableId(membersTableId);
        change.setNameBinding(m.getNameBinding());
        // 0x80 selects the member's label and 0x100 its icon, so a change of both carries 0x180.
        change.setValidAttributes((label ? 0x80u : 0u) | (icon ? 0x100u : 0u));
        // mergeInto copies bindings regardless of their bits, so the row's own value is repeated
        // here; a 0 would turn a vertex member into a graph member.
        change.getRow().membersEntry.memberNameBinding = r.memberNameBinding;
        // The string is present whenever its bit is: object is the row mergeInto has just filled,
        // and that never leaves a carried string null.
        if (label) change.getRow().membersEntry.memberLabel = new OctetString(*o.getRow().slot[labelSlot].str);
        if (icon) change.getRow().membersEntry.memberIcon = new OctetString(*o.getRow().slot[iconSlot].str);
        if (mergeInto(m, change)) store(membersTableId, kv.first, &m);
    }
}

// Checks the change, builds the new row aside, writes it to the file and only then puts it in
// memory, so a refusal leaves the row as it was in both places. applied is set on success alone,
// why on failure.
bool TableStore::apply(const Entry& change, std::unique_ptr<Entry>& applied, std::string* why) {
    tableIds t = change.getTableId();
    if (t < vertexTableId || t > trapGenerationId) {
        *why = "no such table";
        return false;
    }
    std::string key;
    if (!indexKey(change, key)) {
        *why = "the index attributes are missing";
        return false;
    }
    Rows& rows = tables[t];
    auto it = rows.find(key);
    switch (change.getNotifId()) {
        case gtmCreate:
        case gtmAVC:
        case gtmStatus: {
            // Only a create may start a row. A create for a row that exists merges into it, and
            // attributes it does not carry keep their values.
            if (it == rows.end() && change.getNotifId() != gtmCreate) {
                *why = "no such row";
                return false;
            }
            std::unique_ptr<Entry> row;
            if (it == rows.end()) {
                row.reset(new Entry());
                row->setTableId(t);
                row->setNameBinding(change.getNameBinding());
                row->setNotifId(gtmGet);
            } else {
                row.reset(new Entry(*it->second));
            }
            if (!mergeInto(*row, change)) {
                *why = "an endpoint attribute does not fit its binding";
                return false;
            }
            if (!store(t, key, row.get())) {
                *why = std::string("cannot store the row: ") + sqlite3_errmsg(db);
                return false;
            }
            // A create never reaches the member rows. Nor does a change flagged OWN_GRAPHIC_ONLY,
            // which keeps the new label or icon to the object itself.
            if ((t == vertexTableId || t == graphTableId) && change.getNotifId() != gtmCreate &&
                (change.getValidAttributes() & OWN_GRAPHIC_ONLY) == 0) {
                copyMemberGraphics(*row, change.getValidAttributes());
            }
            // This has to follow copyMemberGraphics, since the move leaves row empty.
            rows[key] = std::move(row);
            break;
        }
        case gtmDelete:
            if (it == rows.end()) {
                *why = "no such row";
                return false;
            }
            if (!store(t, key, nullptr)) {
                *why = std::string("cannot delete the row: ") + sqlite3_errmsg(db);
                return false;
            }
            // Just this row goes. Memberships that name a deleted graph remain, and memberOf
            // passes over them.
            rows.erase(it);
            break;
        default:
            *why = "not a change";
            return false;
    }
    // Other sessions are sent the change itself, not the merged row, so they see just the
    // attributes that were carried. Masking with tableBits takes off the client's extra flags.
    // Member rows altered by copyMemberGraphics are not reported here.
    applied.reset(new Entry(change));
    applied->setValidAttributes(change.getValidAttributes() & tableBits(t));
    return true;
}

std::vector<std::unique_ptr<Entry>> TableStore::get(const Entry& query) const {
    std::vector<std::unique_ptr<Entry>> out;
    tableIds t = query.getTableId();
    if (t < vertexTableId || t > trapGenerationId) return out;
    // A query that names a whole row finds it by its key; only partial
    // indexes (all members of a graph) walk the table.
    std::string key;
    // The key holds the name binding, which matches does not compare, and lacks the row number,
    // which matches does. A miss on either count therefore falls through to the walk instead of
    // ending the search.
    if (t != trapGenerationId && indexKey(query, key)) {
        auto it = tables[t].find(key);
        if (it != tables[t].end() && matches(query, *it->second)) {
            out.emplace_back(new Entry(*it->second));
            out.back()->setNotifId(gtmGet);
            return out;
        }
    }
    for (const auto& kv : tables[t]) {
        if (matches(query, *kv.second)) {
            out.emplace_back(new Entry(*kv.second));
            out.back()->setNotifId(gtmGet);
        }
    }
    return out;
}

std::vector<std::unique_ptr<Entry>> TableStore::membershipOf(const Entry& query) const {
    // The member rows (members table for vertices and graphs, member arcs
    // for arcs) that name the object.
    std::vector<std::unique_ptr<Entry>> out;
    Entry& q = const_cast<Entry&>(query);
    const rowType& r = q.getRow();
    // Unlike sameSlot, a null equals nothing here, not even another null, so a query without a
    // name finds no memberships.
    auto same = [](const OctetString* a, const OctetString* b) {
        return a != nullptr && b != nullptr && *a == *b;
    };
    if (query.getTableId() == vertexTableId || query.getTableId() == graphTableId) {
        bool vertex = query.getTableId() == vertexTableId;
        for (const auto& kv : tables[membersTableId]) {
            const membersEntryType& m = kv.second->getRow().membersEntry;
            long b = m.memberNameBinding;
            // The same split of bindings as in copyMemberGraphics; the two must change together.
            bool graphComponent = b == 0 || b == 2 || b == 4 || b == 5;
            if (vertex == graphComponent || !same(m.memberComponentName, r.slot[1].str)) continue;
            if (vertex ? m.memberComponentProtocol.vertex != r.slot[0].num
                       : !same(m.memberComponentProtocol.graph, r.slot[0].str)) {
                continue;
            }
            out.emplace_back(new Entry(*kv.second));
        }
    } else if (query.getTableId() == arcTableId) {
        const arcEntryType& a = r.arcEntry;
        for (const auto& kv : tables[maGraphTableId]) {
            const maGraphEntryType& m = kv.second->getRow().maGraphEntry;
            if (!same(m.maAendpointName, a.aEndpointName) || !same(m.maZendpointName, a.zEndpointName)) continue;
            // 0x10 is the arc index. If two arcs join the same endpoints with indexes 1 and 2, a
            // query carrying index 1 finds the first one's rows, and a query without it finds
            // those of both.
            if ((query.getValidAttributes() & 0x10) != 0 && m.maArcIndexId != a.arcIndexId) continue;
            out.emplace_back(new Entry(*kv.second));
        }
    }
    return out;
}

std::vector<std::unique_ptr<Entry>> TableStore::memberOf(const Entry& query) const {
    std::vector<std::unique_ptr<Entry>> out;
    // An object can be named by several rows of one graph; the graph's key is remembered so that
    // it is answered once.
    std::set<std::string> seen;
    for (const auto& m : membershipOf(query)) {
        // Both member tables begin with the graph's protocol and name.
        Entry graph;
        graph.setTableId(graphTableId);
        graph.setNameBinding(_GRAPH_NAME_BINDING);
        // Marks protocol and name as carried; without these bits indexKey would refuse to build
        // the graph's key.
        graph.setValidAttributes(0x3);
        graph.getRow().graphEntry.graphProtocol = m->getRow().slot[0].str;
        graph.getRow().graphEntry.graphName = m->getRow().slot[1].str;
        std::string key;
        bool ok = indexKey(graph, key);
        // The two strings belong to the member row and are only lent to graph for indexKey to
        // read. restart comes before the result is tested so that both paths pass through it.
        graph.restart();
        if (!ok) continue;
        auto it = tables[graphTableId].find(key);
        if (it == tables[graphTableId].end()) continue;
        if (!seen.insert(key).second) continue;
        out.emplace_back(new Entry(*it->second));
        out.back()->setNotifId(gtmGetMemberOf);
    }
    return out;
}

// Sends the query back with the verdict in its application variable: 1 if no member row names the
// object, 0 if one does. Objects other than vertices, graphs and arcs have no memberships to find,
// so they get 1.
std::unique_ptr<Entry> TableStore::deleteable(const Entry& query) const {
    std::unique_ptr<Entry> answer(new Entry(query));
    answer->setNotifId(gtmGetDeleteable);
    answer->setApplVarId(membershipOf(query).empty() ? 1 : 0);
    return answer;
}
