#include "xxmd_catchup.h"

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Fields.h"
#include "gtmproxy.h"
#include "qzdaemon.h"
#include "qzwdb.h"
#include "vadoprotocol.h"
#include "zrotsession.h"

namespace {

// Objects before the rows that name them, as dadi stores its own.
const tableIds kTables[] = {vertexTableId, graphTableId, simpleConnTableId, arcTableId, sapTableId, membersTableId};

// A vertex or graph as both sides can name it: its binding, its protocol's
// configured name and its own name.
std::string key(nameBinding7603Type b, const char* protocol, const char* name) {
    return std::to_string(static_cast<int>(b)) + '\n' + (protocol != nullptr ? protocol : "") + '\n' +
           (name != nullptr ? name : "");
}

std::string text(OctetString* s) { return s != nullptr ? std::string(static_cast<char*>(*s)) : std::string(); }

// The key of a vertex or graph row; empty for other rows and for rows the
// mirror refuses (a protocol without a configured name).
std::string keyOf(Entry& e) {
    if (e.getTableId() == vertexTableId) {
        vertexEntryType& v = e.getRow().vertexEntry;
        Protocol p(static_cast<int>(v.vertexProtocol));
        const char* n = p;
        if (n == nullptr || *n == '\0') return std::string();
        return key(_VERTEX_NAME_BINDING, n, text(v.vertexName).c_str());
    }
    if (e.getTableId() == graphTableId) {
        graphEntryType& g = e.getRow().graphEntry;
        Protocol p(g.graphProtocol);
        const char* n = p;
        if (n == nullptr || *n == '\0') return std::string();
        return key(_GRAPH_NAME_BINDING, n, text(g.graphName).c_str());
    }
    return std::string();
}

// The protocol names an object was mirrored under.
std::set<std::string> protocolsOf(QZwObjectId obj, bool graph) {
    std::set<std::string> out;
    if (graph) {
        if (char* p = Fields::oGetStringField(obj, Fields::XXMAP_Protocol_index)) {
            out.insert(p);
            free(p);
        }
        // A box lists its protocols as a vertex does.
        if (Fields::oGetBoolField(obj, Fields::isBox_index) != 1) return out;
    }
    QZwFieldValue* list = Fields::oGetListField(obj, Fields::Protocol_List_index);
    for (int i = 0; list != nullptr && list->is_list && list->un.list_val != nullptr && i < list->un.list_val->count;
         ++i)
        if (const char* s = list->un.list_val->list[i].un.string_val) out.insert(s);
    QZwDbFreeFieldValue(list);
    return out;
}

// The deletion dadi would have sent for the row the object mirrors.
Entry deletion(nameBinding7603Type b, Protocol& p, const std::string& name) {
    Entry e;
    e.setNotifId(gtmDelete);
    e.setNameBinding(b);
    e.setValidAttributes(0x3);
    if (b == _VERTEX_NAME_BINDING) {
        e.setTableId(vertexTableId);
        e.getRow().vertexEntry.vertexProtocol = static_cast<vertexProtocol7603Type>(p);
        e.getRow().vertexEntry.vertexName = new OctetString(name.data(), static_cast<unsigned>(name.size()));
    } else {
        e.setTableId(graphTableId);
        OctetString* oid = p;
        e.getRow().graphEntry.graphProtocol = oid != nullptr ? new OctetString(*oid) : new OctetString("");
        e.getRow().graphEntry.graphName = new OctetString(name.data(), static_cast<unsigned>(name.size()));
    }
    return e;
}

// Deletes, through the mirror and the applications, every mirrored vertex
// and graph that held does not name; the count deleted.
int dropStale(const std::set<std::string>& held, XxmapDispatcher& proxy) {
    QZwObjectIdList* mirrored = Fields::SearchForObjects(1, Fields::isXXMAP_index, 1);
    int dropped = 0;
    for (int i = 0; mirrored != nullptr && i < mirrored->count; ++i) {
        QZwObjectId obj = mirrored->object_ids[i];
        bool graph = Fields::oGetBoolField(obj, Fields::isGraph_index) == 1 ||
                     Fields::oGetBoolField(obj, Fields::isBox_index) == 1;
        if (!graph && Fields::oGetBoolField(obj, Fields::isVertex_index) != 1) continue;
        // Deleted already, kept for the maps that still show it.
        if (Fields::oGetBoolField(obj, Fields::XXMAP_isDeleted_index) == 1) continue;
        nameBinding7603Type b = graph ? _GRAPH_NAME_BINDING : _VERTEX_NAME_BINDING;
        for (const std::string& pname : protocolsOf(obj, graph)) {
            Protocol p(b, pname.c_str());
            char* name = Fields::oGetStringField(obj, p.ProtocolFieldName());
            if (name == nullptr) continue;
            std::string n(name);
            free(name);
            if (held.count(key(b, pname.c_str(), n.c_str())) != 0) continue;
            Entry gone = deletion(b, p, n);
            gone.setApplVarId(static_cast<uint32_t>(obj));
            proxy.spread(gone);
            ++dropped;
        }
    }
    QZwDbFreeObjectIdList(mirrored);
    return dropped;
}

}  // namespace

int xxmdCatchUp(TopoTables& tables, XxmapDispatcher& proxy) {
    // Read whole before anything is queued: a table that cannot be read
    // leaves the mirror as it was, deleting nothing.
    std::vector<std::unique_ptr<EntryLst>> read;
    for (tableIds t : kTables) {
        Entry all;
        all.setTableId(t);
        all.setNotifId(gtmGet);
        all.setValidAttributes(0);
        read.emplace_back(new EntryLst);
        if (gtmReturnCode rc = tables.queryEntry(all, *read.back(), gtmQueryTable)) {
            qzdLog("could not read the tables of dadi to catch up: its rows are mirrored as they change");
            return rc;
        }
    }
    auto held = std::make_shared<std::set<std::string>>();
    int rows = 0;
    for (auto& got : read) {
        got->reset();
        for (Entry* e; (e = (*got)++) != nullptr; ++rows) {
            std::string k = keyOf(*e);
            if (!k.empty()) held->insert(k);
            // Made where missing. The map draws a vertex from the members
            // that hold it and takes its creation for nothing: it hears of
            // a vertex read here as a change.
            e->setNotifId(gtmCreate);
            e->setApplVarId(0);
            if (e->getTableId() == vertexTableId) proxy.queueAsChange(e);
            else proxy.queue(e);
        }
        got->actualRestart();
    }
    // Mirrored in turns with the notifications behind them: the stale
    // objects are looked for once every row read here is in.
    proxy.queue([held, rows, &proxy] {
        int dropped = dropStale(*held, proxy);
        qzdLog("caught up with dadi: %d rows read, %d objects it no longer holds deleted", rows, dropped);
    });
    return 0;
}
