// A map application over the XX Map symbol classes for the end-to-end tests
// of the creation queue: the map program starts it from its registration,
// it joins the session, runs the toolkit loop the queue's timer needs, and
// runs the steps the test writes to its command pipe, one a line:
//
//   config TRIGGER TIMEOUT_MS    the queue's length trigger and first delay
//   icon NAME                    queues an icon of a new object NAME on the
//                                root submap (its view is kept)
//   conn NAME A B                queues a connection of a new object NAME
//                                between the queued icons of A and B
//   seq NAME A B                 queues a connection of a new object NAME
//                                from the queued icon of A to that of B,
//                                B to be placed directly after A
//   cancel NAME                  cancels the queued requests of NAME's view
//   flush                        sends the queue now
//   view NAME                    NAME's view made again from the map
//   label NAME TEXT              relabels NAME's symbols and requests
//   status NAME STATUS           sets the status of NAME's symbols, its
//                                view read again from the map first
//   statusbatch begin|end        opens or ends a batch of status changes:
//                                those set in between reach the map at its end
//   delete NAME                  deletes NAME's symbols and requests
//   delconn NAME keep|all        deletes NAME's connection with its ends,
//                                or with those no other connection uses
//   bicon NAME                   queues an icon of a new box NAME under the
//                                protocol "Box" (its view has the box's
//                                symbol-list field for the open map)
//   field NAME [MAP]             the ids in NAME's symbol-list field for
//                                the open map (or MAP) and those it shows
//   watch                        the symbol-list fields follow symbols
//                                deleted on the map (event 14)
//   rawdelete NAME               deletes NAME's symbols by the map API,
//                                behind the view
//   savedas MAP                  as after the open map was saved as MAP
//   deletedmap MAP               as after the map MAP was deleted
//   acknowledge NAME BOX         as after NAME, a member of the box BOX,
//                                was acknowledged on the map, statuses
//                                kept per protocol
//   appconfig TRIGGER SECONDS ON as after the operator set the application's
//                                configuration: the flush settings and
//                                whether box statuses are kept per protocol
//   purge NAME                   removes NAME as a merged object: its
//                                symbols, its child submap, the object
//   list                         the application's symbols on the root
//                                submap and the queue's length
//   shown APP                    the symbols another application APP (none:
//                                any application or the operator) shows,
//                                from the root submap down through the
//                                child submaps of their objects: a line
//                                "symbol PATH type=T status=S" each, and
//                                "submap PATH layout=L bg=B" for each child
//   contents NAME                what the child submap of the object NAME
//                                (its selection name) holds, whoever made
//                                it, down through the child submaps of its
//                                symbols' objects (meta-connections too),
//                                each submap once: "icon PATH type=T
//                                status=S", "conn PATH ends=A|B type=T
//                                status=S" (meta-connections "meta PATH
//                                ends=A|B"), "submap PATH layout=L"
//   display NAME                 shows the child submap of the object NAME
//                                (its selection name) on the screen
//   selected                     the objects selected on the map, by
//                                their selection names: "selected NAME"
//   selectedsymbols              the symbols of the objects selected on the
//                                map: "selected LABEL on=SUBMAP" each, the
//                                name of the submap it is on
//   placed APP                   as shown, each icon's line ending with its
//                                placement "at=P,X,Y obj=OBJECT" and each
//                                connection's with its ends' labels
//                                "ends=A|B"
//   ticks WORD...                in one go, without the toolkit's own timer
//                                between: "+" a tick of the queue's timer
//                                ("tick queued=N" after it), any other word
//                                an icon as "icon" queues it
//   boxsubmaps NAME ALG P,Q...   a new box NAME on the root submap under
//                                the protocols P, Q, ... (one written "-P"
//                                has no name there; the others name it
//                                NAME@P), its layout algorithm ALG, given
//                                its child submaps: "child name=N
//                                layout=L" or "child none"
//   unmember NAME graph|deleted|merged
//                                a new graph NAME of the protocol "IP
//                                Segment" (marked deleted or merged if so
//                                asked) shown on the root submap, then
//                                taken from it as a member leaves its
//                                graph: "unmember NAME symbols=N child=C
//                                object=kept|gone"
//   unprotocol NAME              a new box NAME of "Box" with two icons on
//                                the root submap, one recorded in the
//                                protocol's symbol-list field, its symbols
//                                of that protocol then deleted:
//                                "unprotocol NAME symbols=N"
//   relabel LABEL NEW APP        as the operator does: APP's symbols
//                                labelled LABEL take the label NEW:
//                                "relabel LABEL rc=R"
//   unmanage LABEL APP           unmanages (manage: manages again) the
//   manage LABEL APP             object of APP's symbol labelled LABEL
//
// Each step's lines end with "done STEP"; the report is
// /tmp/xxmap/probe.log, the pipe /tmp/xxmap/probe.cmd.
#include <X11/Intrinsic.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FlushTimer.h"
#include "Map.h"
#include "MapCallbacks.h"
#include "Submap.h"
#include "Symbol.h"
#include "Fields.h"
#include "TableRow.h"
#include "qzwapi.h"
#include "vadoprotocol.h"

namespace {

int reportFd = -1;
int commandFd = -1;
std::string partial;
std::map<std::string, std::unique_ptr<Symbol>> views;
std::map<std::string, int> indexOf;
std::map<std::string, QZwObjectId> objectOf;

void say(const std::string& line) {
    std::string l = line + "\n";
    if (write(reportFd, l.data(), l.size()) < 0) return;
}

QZwObjectId newObject(const std::string& name) {
    QZwObjectId id = QZwDbCreateObjectBySelectionName(name.c_str());
    objectOf[name] = id;
    // A status the creators can read for the request.
    if (id != 0) Fields::oSetEnumFieldI(id, 2, Fields::Status_index);
    return id;
}

int queueLength() {
    // The length the views see: a fresh submap view holds every live
    // request for the submap.
    Symbol all(Map::mapInfo->root_submap_id);
    return all.pendingCount();
}

// The child submap of an object, 0 for none.
QZwSubmapId childOf(QZwObjectId obj) {
    QZwObjectInfo* o = obj != 0 ? QZwGetObjectInfo(Map::mapInfo, obj) : nullptr;
    QZwSubmapId child = o != nullptr ? o->child_submap_id : 0;
    if (o != nullptr) QZwFreeObjectInfo(o);
    return child;
}

// The child submap of the object with that selection name, 0 for none.
QZwSubmapId childOf(const std::string& name) {
    return childOf(QZwDbNameToObjectId(QZwDbFieldNameToFieldId("Selection Name"), name.c_str()));
}

// APP's symbols in a submap and, below each, the child submap of its
// object; deep enough for the tests' topologies, bounded against a map
// whose submaps hold their own parents.
std::string placement(const QZwSymbolInfo& s, const std::map<QZwSymbolId, std::string>& labels) {
    if (s.symbol_variety == 2) {
        auto label = [&](QZwSymbolId id) {
            auto it = labels.find(id);
            return it != labels.end() ? it->second : std::string("?");
        };
        return " ends=" + label(s.var_un.conninfo.endpoint1_id) + "|" + label(s.var_un.conninfo.endpoint2_id);
    }
    const QZwSymbolPosition& p = s.var_un.position;
    std::string out = " at=" + std::to_string(p.placement);
    if (p.placement == 1 || p.placement == 3)
        out += "," + std::to_string(p.un.coords.x) + "," + std::to_string(p.un.coords.y);
    return out + " obj=" + std::to_string(s.object.object_id);
}

void shownFrom(QZwSubmapId submap, const std::string& path, const std::string& app, int depth, bool placed = false) {
    if (depth > 4) return;
    QZwSymbolList* l = QZwListSymbols(Map::mapInfo, submap, 7, app.empty() ? nullptr : app.c_str());
    std::vector<std::pair<std::string, QZwObjectId>> below;
    std::map<QZwSymbolId, std::string> labels;
    for (int i = 0; l != nullptr && i < l->count; ++i)
        labels[l->symbols[i].symbol_id] = l->symbols[i].symbol_label ? l->symbols[i].symbol_label : "";
    for (int i = 0; l != nullptr && i < l->count; ++i) {
        const QZwSymbolInfo& s = l->symbols[i];
        const std::string at = path + "/" + (s.symbol_label ? s.symbol_label : "");
        say("symbol " + at + " type=" + (s.symbol_type ? s.symbol_type : "") +
            " status=" + std::to_string(s.symbol_status) + (placed ? placement(s, labels) : ""));
        below.emplace_back(at, s.object.object_id);
    }
    if (l != nullptr) QZwFreeSymbolList(l);
    for (const auto& b : below) {
        const QZwSubmapId child = childOf(b.second);
        if (child == 0) continue;
        QZwSubmapInfo* info = QZwGetSubmapInfo(Map::mapInfo, child);
        if (info == nullptr) continue;
        say("submap " + b.first + " layout=" + std::to_string(info->layout_style) +
            " bg=" + (info->bg_graphics ? info->bg_graphics : ""));
        QZwFreeSubmapInfo(info);
        shownFrom(child, b.first, app, depth + 1, placed);
    }
}

// Every symbol of a submap, whoever made it, and below each the child
// submap of its object; each submap once, so that an arc shown in the
// submap of one of its own underlying arcs ends the walk.
void contentsFrom(QZwSubmapId submap, const std::string& path, std::set<QZwSubmapId>& seen) {
    if (!seen.insert(submap).second) return;
    QZwSymbolList* l = QZwListSymbols(Map::mapInfo, submap, 7, nullptr);
    std::map<QZwSymbolId, std::string> labels;
    for (int i = 0; l != nullptr && i < l->count; ++i)
        labels[l->symbols[i].symbol_id] = l->symbols[i].symbol_label ? l->symbols[i].symbol_label : "";
    std::vector<std::pair<std::string, QZwObjectId>> below;
    for (int i = 0; l != nullptr && i < l->count; ++i) {
        const QZwSymbolInfo& s = l->symbols[i];
        const std::string at = path + "/" + labels[s.symbol_id];
        const std::string state =
            " type=" + std::string(s.symbol_type ? s.symbol_type : "") + " status=" + std::to_string(s.symbol_status);
        if (s.symbol_variety == 2) {
            const std::string ends = " ends=" + labels[s.var_un.conninfo.endpoint1_id] + "|" +
                                     labels[s.var_un.conninfo.endpoint2_id];
            say(s.var_un.conninfo.is_meta_conn ? "meta " + at + ends : "conn " + at + ends + state);
        } else {
            say("icon " + at + state);
        }
        below.emplace_back(at, s.object.object_id);
    }
    if (l != nullptr) QZwFreeSymbolList(l);
    for (const auto& b : below) {
        const QZwSubmapId child = childOf(b.second);
        if (child == 0 || seen.count(child)) continue;
        QZwSubmapInfo* info = QZwGetSubmapInfo(Map::mapInfo, child);
        if (info == nullptr) continue;
        say("submap " + b.first + " layout=" + std::to_string(info->layout_style));
        QZwFreeSubmapInfo(info);
        contentsFrom(child, b.first, seen);
    }
}

// The object of APP's first symbol labelled so, from the root submap down
// as "shown" walks; 0 when there is none.
QZwObjectId labelled(QZwSubmapId submap, const std::string& label, const std::string& app, int depth) {
    if (depth > 4) return 0;
    QZwSymbolList* l = QZwListSymbols(Map::mapInfo, submap, 7, app.empty() ? nullptr : app.c_str());
    QZwObjectId found = 0;
    std::vector<QZwObjectId> below;
    for (int i = 0; l != nullptr && i < l->count && found == 0; ++i) {
        const QZwSymbolInfo& s = l->symbols[i];
        if (s.symbol_label != nullptr && label == s.symbol_label) found = s.object.object_id;
        below.push_back(s.object.object_id);
    }
    if (l != nullptr) QZwFreeSymbolList(l);
    for (size_t i = 0; i < below.size() && found == 0; ++i) {
        QZwObjectInfo* o = QZwGetObjectInfo(Map::mapInfo, below[i]);
        QZwSubmapId child = o != nullptr ? o->child_submap_id : 0;
        if (o != nullptr) QZwFreeObjectInfo(o);
        if (child != 0) found = labelled(child, label, app, depth + 1);
    }
    return found;
}

// The submap part alone, without a session of its own.
struct SubmapPart : Submap {
    SubmapPart() : XXMap(0), Map(0) {}
};

// The object's child submap as a line: "name=N layout=L", or "none".
std::string childLine(QZwObjectId obj) {
    const QZwSubmapId id = childOf(obj);
    QZwSubmapInfo* child = id != 0 ? QZwGetSubmapInfo(Map::mapInfo, id) : nullptr;
    std::string out = child == nullptr ? "none"
                                       : "name=" + std::string(child->submap_name ? child->submap_name : "") +
                                             " layout=" + std::to_string(child->layout_style);
    if (child != nullptr) QZwFreeSubmapInfo(child);
    return out;
}

int queueIcon(const std::string& name) {
    QZwObjectId obj = newObject(name);
    views[name].reset(new Symbol(obj, false));
    OctetString label(name.c_str());
    int at = views[name]->createIconFromObject(Map::mapInfo->root_submap_id, &label, nullptr, 0, nullptr, 3);
    indexOf[name] = at;
    return at;
}

void run(const std::string& line) {
    std::istringstream in(line);
    std::string step;
    in >> step;
    if (step.empty()) return;
    if (step == "config") {
        in >> Map::FlushTrigger >> Map::FlushTimeOut;
    } else if (step == "icon") {
        std::string name;
        in >> name;
        say("queued " + name + " index=" + std::to_string(queueIcon(name)));
    } else if (step == "ticks") {
        for (std::string word; in >> word;) {
            if (word != "+") {
                queueIcon(word);
                continue;
            }
            enableFlush(nullptr, nullptr);
            say("tick queued=" + std::to_string(queueLength()));
        }
    } else if (step == "conn") {
        std::string name, a, b;
        in >> name >> a >> b;
        QZwObjectId obj = newObject(name);
        views[name].reset(new Symbol(obj, false));
        int at = views[name]->createPendingConnection(name.c_str(), "Connection:Generic", indexOf[a], indexOf[b],
                                                      views[a].get(), views[b].get());
        say("queued " + name + " index=" + std::to_string(at));
    } else if (step == "seq") {
        std::string name, a, b;
        in >> name >> a >> b;
        QZwObjectId obj = newObject(name);
        views[name].reset(new Symbol(obj, false));
        int at = views[name]->createConnection(name.c_str(), "Connection:Generic", 0, 0, indexOf[a], indexOf[b],
                                               views[a].get(), views[b].get(), 0, 1);
        // Queue indexes after a reordering: each icon's view holds its own.
        for (auto& v : views)
            if (v.second->pendingCount() > 0 && indexOf.count(v.first))
                indexOf[v.first] = *static_cast<int*>(v.second->pending.getFirst());
        say("queued " + name + " index=" + std::to_string(at) + " " + a + "=" + std::to_string(indexOf[a]) + " " +
            b + "=" + std::to_string(indexOf[b]));
    } else if (step == "cancel") {
        std::string name;
        in >> name;
        if (views.count(name)) views[name]->cancelPending();
    } else if (step == "flush") {
        Symbol::flushNow();
    } else if (step == "view") {
        std::string name;
        in >> name;
        views[name].reset(new Symbol(objectOf[name], false));
        say("view " + name + " symbols=" + std::to_string(views[name]->symbols ? views[name]->symbols->count : 0) +
            " pending=" + std::to_string(views[name]->pendingCount()));
    } else if (step == "label") {
        std::string name, text;
        in >> name >> text;
        views[name]->setLabel(text.c_str());
    } else if (step == "status") {
        std::string name;
        int status = 0;
        in >> name >> status;
        // A view's copies keep the statuses they were read with: read the
        // map's own first.
        views[name].reset(new Symbol(objectOf[name], false));
        views[name]->setStatus(status);
    } else if (step == "statusbatch") {
        std::string how;
        in >> how;
        if (how == "begin") Symbol::beginStatusBatch();
        else Symbol::endStatusBatch();
    } else if (step == "delete") {
        std::string name;
        in >> name;
        views[name]->deleteSymbols();
    } else if (step == "delconn") {
        std::string name, how;
        in >> name >> how;
        views[name]->deleteConnection(how == "keep");
    } else if (step == "bicon") {
        std::string name;
        in >> name;
        QZwObjectId obj = newObject(name);
        Fields::AppendValToList(obj, "Box", Fields::Protocol_List_index);
        Fields::oSetBoolFieldI(obj, 1, Fields::isBox_index);
        Protocol box(static_cast<nameBinding7603Type>(0), "Box");
        views[name].reset(new Symbol(obj, box, 4, false));
        OctetString label(name.c_str());
        int at = views[name]->createIconFromObject(Map::mapInfo->root_submap_id, &label, nullptr, 0, nullptr, 4);
        indexOf[name] = at;
        say("queued " + name + " index=" + std::to_string(at));
    } else if (step == "field") {
        std::string name, mapName;
        in >> name >> mapName;
        Protocol box(static_cast<nameBinding7603Type>(0), "Box");
        QZwFieldId fid = QZwDbFieldNameToFieldId(box.SymbolListFieldName(mapName.empty() ? Map::mapInfo->map_name
                                                                                          : mapName.c_str()));
        std::string ids, shown;
        if (QZwFieldValue* v = fid != 0 ? QZwDbGetFieldValue(objectOf[name], fid) : nullptr) {
            for (int i = 0; v->is_list && i < v->un.list_val->count; ++i)
                ids += (i ? "," : "") + std::to_string(v->un.list_val->list[i].un.int_val);
            QZwDbFreeFieldValue(v);
        }
        if (QZwSymbolList* l = QZwGetSymbolsByObject(Map::mapInfo, objectOf[name])) {
            for (int i = 0; i < l->count; ++i) shown += (i ? "," : "") + std::to_string(l->symbols[i].symbol_id);
            QZwFreeSymbolList(l);
        }
        say("field " + name + " ids=" + ids + " shown=" + shown);
    } else if (step == "watch") {
        // Through the generic function type: the callbacks answer an int
        // the library does not read.
        auto generic = reinterpret_cast<void (*)()>(xxmap_confirmDeleteSymbolsCallback);
        QZwAddCallback(14, nullptr, reinterpret_cast<QZwCallbackProc>(generic), nullptr);
    } else if (step == "rawdelete") {
        std::string name;
        in >> name;
        if (QZwSymbolList* l = QZwGetSymbolsByObject(Map::mapInfo, objectOf[name])) {
            std::vector<QZwSymbolId> ids;
            for (int i = 0; i < l->count; ++i) ids.push_back(l->symbols[i].symbol_id);
            QZwSymbolIdList del{static_cast<int>(ids.size()), ids.data()};
            say("rawdelete rc=" + std::to_string(QZwDeleteSymbols(Map::mapInfo, &del)));
            QZwFreeSymbolList(l);
        }
    } else if (step == "savedas" || step == "deletedmap") {
        std::string mapName;
        in >> mapName;
        std::vector<QZwObjectId> all;
        for (auto& o : objectOf) all.push_back(o.second);
        QZwObjectIdList objects{static_cast<int>(all.size()), all.data()};
        QZwMapInfo other = *Map::mapInfo;
        other.map_name = const_cast<char*>(mapName.c_str());
        if (step == "savedas") xxmap_confirmSaveMapCallback(nullptr, 36, Map::mapInfo, &other, &objects);
        else xxmap_confirmDeleteMapCallback(nullptr, 37, &other, &objects);
    } else if (step == "acknowledge") {
        std::string name, box;
        in >> name >> box;
        Fields::oSetIntFieldI(objectOf[name], static_cast<int>(objectOf[box]), Fields::TopM_Node_ID_index);
        Fields::oSetBoolFieldI(objectOf[box], 1, Fields::isBox_index);
        QZwObjectInfo acknowledged{};
        acknowledged.object_id = objectOf[name];
        QZwObjectList objects{1, &acknowledged};
        Map::PropagatePerProtocol = true;
        xxmap_confirmAcknowledgeObjectsCallback(nullptr, 33, Map::mapInfo, &objects);
        Map::PropagatePerProtocol = false;
    } else if (step == "appconfig") {
        int trigger = 0, seconds = 0, on = 0;
        in >> trigger >> seconds >> on;
        QZwFieldValue v[3]{};
        QZwFieldBinding b[3]{};
        const char* names[3] = {"XXMAP Flush Trigger", "XXMAP Flush TimeOut", "XXMAP Protocol Status"};
        const int values[3] = {trigger, seconds, on};
        for (int i = 0; i < 3; ++i) {
            b[i].field_id = QZwDbFieldNameToFieldId(names[i]);
            b[i].field_val = &v[i];
            v[i].field_type = i < 2 ? qzwIntField : qzwBooleanField;
            v[i].un.int_val = values[i];
        }
        QZwFieldBindList list{3, b};
        xxmap_confirmAppConfigCallback(nullptr, 6, Map::mapInfo, &list);
        say("config trigger=" + std::to_string(Map::FlushTrigger) + " timeout=" + std::to_string(Map::FlushTimeOut) +
            " perProtocol=" + std::to_string(Map::PropagatePerProtocol ? 1 : 0));
    } else if (step == "purge") {
        std::string name;
        in >> name;
        views.erase(name);
        ObjectLst parents;
        Map(0).deleteMergedObject(objectOf[name], &parents);
        char* left = QZwDbObjectIdToSelectionName(objectOf[name]);
        say("purged " + name + " parents=" + std::to_string(parents.length()) + " object=" + (left ? "kept" : "gone"));
        free(left);
    } else if (step == "shown") {
        std::string app;
        std::getline(in >> std::ws, app);
        shownFrom(Map::mapInfo->root_submap_id, "", app, 0);
    } else if (step == "contents") {
        std::string name;
        std::getline(in >> std::ws, name);
        const QZwSubmapId child = childOf(name);
        if (child != 0) {
            QZwSubmapInfo* info = QZwGetSubmapInfo(Map::mapInfo, child);
            say("submap /" + name + " layout=" + std::to_string(info != nullptr ? info->layout_style : -1));
            if (info != nullptr) QZwFreeSubmapInfo(info);
            std::set<QZwSubmapId> seen;
            contentsFrom(child, "/" + name, seen);
        }
    } else if (step == "display") {
        std::string name;
        std::getline(in >> std::ws, name);
        const QZwSubmapId child = childOf(name);
        say("display rc=" + std::to_string(child != 0 ? QZwDisplaySubmap(Map::mapInfo, child) : -1));
    } else if (step == "selected") {
        QZwObjectIdList* ids = QZwGetSelections(Map::mapInfo, nullptr);
        for (int i = 0; ids != nullptr && i < ids->count; ++i) {
            char* name = QZwDbObjectIdToSelectionName(ids->object_ids[i]);
            say(std::string("selected ") + (name != nullptr ? name : "?"));
            std::free(name);
        }
        if (ids != nullptr) QZwDbFreeObjectIdList(ids);
    } else if (step == "selectedsymbols") {
        QZwObjectIdList* ids = QZwGetSelections(Map::mapInfo, nullptr);
        for (int i = 0; ids != nullptr && i < ids->count; ++i) {
            QZwSymbolList* l = QZwGetSymbolsByObject(Map::mapInfo, ids->object_ids[i]);
            for (int j = 0; l != nullptr && j < l->count; ++j) {
                const QZwSymbolInfo& s = l->symbols[j];
                QZwSubmapInfo* info = QZwGetSubmapInfo(Map::mapInfo, s.submap_id);
                say(std::string("selected ") + (s.symbol_label ? s.symbol_label : "") +
                    " on=" + (info != nullptr && info->submap_name ? info->submap_name : "?"));
                if (info != nullptr) QZwFreeSubmapInfo(info);
            }
            if (l != nullptr) QZwFreeSymbolList(l);
        }
        if (ids != nullptr) QZwDbFreeObjectIdList(ids);
    } else if (step == "placed") {
        std::string app;
        std::getline(in >> std::ws, app);
        shownFrom(Map::mapInfo->root_submap_id, "", app, 0, true);
    } else if (step == "boxsubmaps") {
        std::string name, protocols;
        int algorithm = 0;
        in >> name >> algorithm;
        std::getline(in >> std::ws, protocols);
        QZwObjectId obj = newObject(name);
        Fields::oSetBoolFieldI(obj, 1, Fields::isBox_index);
        Fields::oSetEnumFieldI(obj, algorithm, Fields::XXMAP_Layout_Algorithm_index);
        std::istringstream list(protocols);
        for (std::string p; std::getline(list, p, ',');) {
            const bool unnamed = !p.empty() && p[0] == '-';
            if (unnamed) p.erase(0, 1);
            Fields::AppendValToList(obj, p.c_str(), Fields::Protocol_List_index);
            Protocol proto(static_cast<nameBinding7603Type>(0), p.c_str());
            if (!unnamed)
                Fields::oSetStringFieldI(obj, (name + "@" + p).c_str(), Fields::null_index, proto.ProtocolFieldName(),
                                         Fields::Selection_Name_index);
        }
        views[name].reset(new Symbol(obj, false));
        OctetString label(name.c_str());
        views[name]->createIconFromObject(Map::mapInfo->root_submap_id, &label, nullptr, 0, nullptr, 3);
        Symbol::flushNow();
        Submap::createBoxSubmaps(obj);
        say("child " + childLine(obj));
    } else if (step == "unprotocol") {
        std::string name;
        in >> name;
        QZwObjectId obj = newObject(name);
        Protocol box(static_cast<nameBinding7603Type>(0), "Box");
        Fields::oSetBoolFieldI(obj, 1, Fields::isBox_index);
        Fields::AppendValToList(obj, "Box", Fields::Protocol_List_index);
        OctetString label(name.c_str());
        Symbol recorded(obj, box, Map::mapInfo->root_submap_id, 4, true);
        recorded.createIconFromObject(Map::mapInfo->root_submap_id, &label, nullptr, 0, nullptr, 3);
        Symbol plain(obj, false);
        plain.createIconFromObject(Map::mapInfo->root_submap_id, &label, nullptr, 0, nullptr, 3);
        Symbol::flushNow();
        SubmapPart().removeProtocolSymbols(obj, box);
        QZwSymbolList* l = QZwGetSymbolsByObject(Map::mapInfo, obj);
        say("unprotocol " + name + " symbols=" + std::to_string(l != nullptr ? l->count : 0));
        if (l != nullptr) QZwFreeSymbolList(l);
    } else if (step == "unmember") {
        std::string name, kind;
        in >> name >> kind;
        QZwObjectId obj = newObject(name);
        Protocol segment(static_cast<nameBinding7603Type>(0), "IP Segment");
        Fields::oSetBoolFieldI(obj, 1, Fields::isGraph_index);
        Fields::oSetStringFieldI(obj, "IP Segment", Fields::XXMAP_Protocol_index);
        Fields::oSetStringFieldI(obj, name.c_str(), Fields::null_index, segment.ProtocolFieldName(),
                                 Fields::Selection_Name_index);
        Fields::oSetEnumFieldI(obj, 3, Fields::XXMAP_Layout_Algorithm_index);
        if (kind == "deleted") Fields::oSetBoolFieldI(obj, 1, Fields::XXMAP_isDeleted_index);
        if (kind == "merged") Fields::oSetBoolFieldI(obj, 1, Fields::XXMAP_isMerged_index);
        // Placed as a graph's walk places it: the symbol recorded in the
        // protocol's symbol-list field.
        views[name].reset(new Symbol(obj, segment, Map::mapInfo->root_submap_id, 3, true));
        OctetString label(name.c_str());
        views[name]->createIconFromObject(Map::mapInfo->root_submap_id, &label, nullptr, 0, nullptr, 3);
        Symbol::flushNow();
        views.erase(name);
        SubmapPart().removeMemberObject(obj, segment, Map::mapInfo->root_submap_id);
        Symbol::flushNow();
        QZwSymbolList* l = QZwGetSymbolsByObject(Map::mapInfo, obj);
        const int left = l != nullptr ? l->count : 0;
        if (l != nullptr) QZwFreeSymbolList(l);
        char* kept = QZwDbObjectIdToSelectionName(obj);
        say("unmember " + name + " symbols=" + std::to_string(left) + " child=" + childLine(obj) +
            " object=" + (kept != nullptr ? "kept" : "gone"));
        free(kept);
    } else if (step == "relabel") {
        std::string label, fresh, app;
        in >> label >> fresh;
        std::getline(in >> std::ws, app);
        const QZwObjectId obj = labelled(Map::mapInfo->root_submap_id, label, app, 0);
        QZwSymbolList* l = obj != 0 ? QZwGetSymbolsByObject(Map::mapInfo, obj) : nullptr;
        int rc = l == nullptr ? -1 : 0;
        for (int i = 0; l != nullptr && i < l->count; ++i)
            if (l->symbols[i].symbol_label != nullptr && label == l->symbols[i].symbol_label &&
                QZwSetSymbolLabel(Map::mapInfo, l->symbols[i].symbol_id, fresh.c_str()) < 0)
                rc = -1;
        if (l != nullptr) QZwFreeSymbolList(l);
        say("relabel " + label + " rc=" + std::to_string(rc));
    } else if (step == "unmanage" || step == "manage") {
        std::string label, app;
        in >> label;
        std::getline(in >> std::ws, app);
        QZwObjectId obj = labelled(Map::mapInfo->root_submap_id, label, app, 0);
        QZwObjectIdList one{1, &obj};
        const int rc = obj == 0 ? -1
                       : step == "unmanage" ? QZwUnmanageObjects(Map::mapInfo, &one)
                                            : QZwManageObjects(Map::mapInfo, &one);
        say(step + " " + label + " rc=" + std::to_string(rc));
    } else if (step == "list") {
        QZwSymbolList* l = QZwListSymbols(Map::mapInfo, Map::mapInfo->root_submap_id, 7, XXMap::appName());
        std::map<QZwSymbolId, std::string> labels;
        for (int i = 0; l != nullptr && i < l->count; ++i)
            labels[l->symbols[i].symbol_id] = l->symbols[i].symbol_label ? l->symbols[i].symbol_label : "";
        for (int i = 0; l != nullptr && i < l->count; ++i) {
            const QZwSymbolInfo& s = l->symbols[i];
            std::string out = "symbol " + labels[s.symbol_id] + " status=" + std::to_string(s.symbol_status) +
                              " source=" + std::to_string(s.status_source);
            if (s.symbol_variety == 1 && s.var_un.position.placement == 2)
                out += " after=" + labels[s.var_un.position.un.pred_symbol];
            if (s.symbol_variety == 2)
                out += " from=" + labels[s.var_un.conninfo.endpoint1_id] +
                       " to=" + labels[s.var_un.conninfo.endpoint2_id];
            say(out);
        }
        say("count=" + std::to_string(l != nullptr ? l->count : -1) + " queued=" + std::to_string(queueLength()));
        if (l != nullptr) QZwFreeSymbolList(l);
    }
    say("done " + step);
}

void commandInput(int fd, void*) {
    char buf[512];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return;
    partial.append(buf, static_cast<size_t>(n));
    for (size_t nl; (nl = partial.find('\n')) != std::string::npos;) {
        std::string line = partial.substr(0, nl);
        partial.erase(0, nl + 1);
        run(line);
    }
}

// A probe left behind by a stopped map program would take the next
// program's steps from the shared pipe: it ends with its session.
void sessionEnded(void*, int, ...) { _exit(0); }

}  // namespace

int main() {
    const std::string dir = "/tmp/xxmap";
    mkdir(dir.c_str(), 0755);
    reportFd = open((dir + "/probe.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (reportFd < 0) return 1;
    const std::string pipePath = dir + "/probe.cmd";
    if (mkfifo(pipePath.c_str(), 0600) != 0 && errno != EEXIST) return 1;
    commandFd = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int keepOpen = open(pipePath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    (void)keepOpen;
    if (QZwInit() != 0) {
        say("init failed " + std::to_string(QZwError()));
        return 1;
    }
    Map::mapInfo = QZwGetMapInfo();
    if (Map::mapInfo == nullptr) return 1;
    // The map's record goes with the last map-side object: this one stays.
    Map keeper(0);
    Fields::initStatics();
    XtToolkitInitialize();
    xxmapAppContext = XtCreateApplicationContext();
    QZwAddInput(commandFd, QZwInputReadable, commandInput, nullptr);
    QZwAddCallback(1, nullptr, sessionEnded, nullptr);
    const char* app = XXMap::appName();
    say("ready app=" + std::string(app != nullptr ? app : ""));
    // The loop returns when the map program went without an end of session.
    QZwXtAppMainLoop(xxmapAppContext);
    sessionEnded(nullptr, 1);
}
