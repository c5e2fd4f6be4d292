/*
 * Deletes from the topology the object that a selection name stands for, together with what it
 * holds. run() resolves the name in the object database, checks that the object belongs to the
 * topology and loads the protocol tables; deleteObject() then turns the object's flags and fields
 * into the protocols and names the vado calls take. Graphs recurse through their members, and the
 * vado session is opened at the first deletion. The counters grow only with deletions that
 * succeeded, so summary() belongs after run().
 */
#include "topo_delete.h"

#include <cstdlib>
#include <cstring>

#include "extmon_msg.h"
#include "qzwdb.h"
#include "vado.h"
#include "vadoprotocol.h"

namespace {

const char kIfTypePrefix[] = "1.3.6.1.2.1.2.2.1.3.";

// Copies by the stored length, not up to a terminating zero. Null and zero length both give the
// empty string, which graphProtocol() reads as not found.
std::string octets(const OctetString* s) {
    if (!s || s->getLen() == 0) return std::string();
    return std::string(s->getStrPtr(), s->getLen());
}

}  // namespace

// Closes the session only if connect() opened one; a run that stopped before any deletion has
// nothing to close.
TopoDelete::~TopoDelete() {
    if (connected_) vadoDone();
}

// Returns 0 on failure and leaves QZwError() for the caller, as run() reads it to tell a missing
// field from other failures. A failed lookup is not cached, so the next call asks the database
// again.
QZwFieldId TopoDelete::fieldId(const std::string& name, bool report) {
    auto it = fieldIds_.find(name);
    if (it != fieldIds_.end()) return it->second;
    QZwFieldId fid = QZwDbFieldNameToFieldId(name.c_str());
    if (fid == 0) {
        if (report)
            std::fputs(omFormat("><Cannot get field ID for (%1$s) : %2$s\n", name.c_str(), QZwErrorMsg(QZwError()))
                           .c_str(),
                       err_);
        return 0;
    }
    // The cache holds as many names as the program asks for (a few dozen).
    if (fieldIds_.size() < 30) fieldIds_[name] = fid;
    // Past 30 names the id is still correct, it is just looked up anew each time. Names built from
    // a protocol, such as "<protocol> Name", take places in the cache too.
    return fid;
}

// The result says whether the field could be read, not what it holds; *value is set only when the
// result is true.
bool TopoDelete::boolField(QZwObjectId obj, const char* name, bool* value) {
    QZwFieldId fid = fieldId(name);
    if (fid == 0) return false;
    int v = QZwDbGetFieldBooleanValue(obj, fid);
    if (v < 0) {
        // No value is false.
        if (QZwError() == QZW_ERR_NO_VALUE) {
            *value = false;
            return true;
        }
        std::fputs(omFormat("><Cannot get field value for (%1$s) in object (%2$s) : %3$s\n", name, selection_.c_str(),
                            QZwErrorMsg(QZwError()))
                       .c_str(),
                   err_);
        return false;
    }
    *value = v == 1;
    return true;
}

// Unlike in boolField(), a field without a value is an error here, since callers need the text as
// a protocol or a name. The database's string is copied and then freed.
bool TopoDelete::stringField(QZwObjectId obj, const std::string& name, std::string* value) {
    QZwFieldId fid = fieldId(name);
    if (fid == 0) return false;
    char* v = QZwDbGetFieldStringValue(obj, fid);
    if (!v) {
        std::fputs(omFormat("><Cannot get string value for (%1$s) in object (%2$s) : %3$s\n", name.c_str(),
                            selection_.c_str(), QZwErrorMsg(QZwError()))
                       .c_str(),
                   err_);
        return false;
    }
    *value = v;
    std::free(v);
    return true;
}

bool TopoDelete::intField(QZwObjectId obj, const char* name, int* value) {
    QZwFieldId fid = fieldId(name);
    if (fid == 0) return false;
    int v = QZwDbGetFieldIntegerValue(obj, fid);
    // A negative number alone is no failure, as the field may hold one: -3 with QZwError() at 0 is
    // passed on as -3.
    if (v < 0 && QZwError() != 0) {
        const std::string line = omFormat("><Cannot get integer value for (%1$s) in object (%2$s) : %3$s\n", name,
                                          selection_.c_str(), QZwErrorMsg(QZwError()));
        std::fputs(line.c_str(), err_);
        std::fputs(omFormat("error in (%s)\n", line.c_str()).c_str(), out_);
        return false;
    }
    *value = v;
    return true;
}

// Appends to *names and does not clear it, so callers pass an empty vector.
bool TopoDelete::protocolList(QZwObjectId obj, std::vector<std::string>* names) {
    QZwFieldId fid = fieldId("XXMAP Protocol List");
    if (fid == 0) return false;
    QZwFieldValue* v = QZwDbGetFieldValue(obj, fid);
    if (!v) {
        std::fputs(omFormat("><Cannot get field value for (%1$s) in object (%2$s) : %3$s\n", "XXMAP Protocol List",
                            selection_.c_str(), QZwErrorMsg(QZwError()))
                       .c_str(),
                   err_);
        return false;
    }
    // The list flag and the element type are checked before the union is read as a list of
    // strings; with another type its members would mean something else.
    bool ok = v->is_list == 1 && v->field_type == qzwStringField && v->un.list_val;
    if (!ok) {
        std::fputs(omFormat("Field name (%1$s) is not (%2$s)\n", "XXMAP Protocol List", "list of strings").c_str(),
                   out_);
    } else {
        for (int i = 0; i < v->un.list_val->count; ++i)
            if (const char* s = v->un.list_val->list[i].un.string_val) names->push_back(s);
    }
    // Frees the strings of the list as well, which is why the loop above stores copies. This runs
    // on the mismatch path too.
    QZwDbFreeFieldValue(v);
    return ok;
}

// Gives the protocol's number, above 0, or -1 after printing a line to out_. Callers therefore
// need no message of their own.
int TopoDelete::vertexProtocol(const std::string& name) {
    int n = Protocol::stringToVertexProtocol(name.c_str());
    if (n > 0) return n;
    std::fputs(omFormat("Protocol name (%s) is invalid\n", name.c_str()).c_str(), out_);
    return -1;
}

// Gives the identifier as text, or an empty string when the name is in neither table. An interface
// type of number 6, for example, becomes "1.3.6.1.2.1.2.2.1.3.6". The "invalid" line appears only
// after both lookups have failed, because vertexProtocol() comes second.
std::string TopoDelete::graphProtocol(const std::string& name) {
    // The station names its graph protocols in the same table; a name of
    // an interface type stands for that type's identifier.
    OctetString* oid = Protocol::stringToGraphProtocol(name.c_str());
    std::string text = octets(oid);
    // The caller owns the looked-up object. Its bytes are already copied into text, and deleting
    // null does nothing.
    delete oid;
    if (!text.empty()) return text;
    int n = vertexProtocol(name);
    return n > 0 ? kIfTypePrefix + std::to_string(n) : std::string();
}

// Called at the start of each deletion, it opens the session once and later returns at once. Code
// 28 is accepted like 0.
bool TopoDelete::connect() {
    if (connected_) return true;
    int rc = vadoInit(nullptr, 0, 0);
    if (rc != 0 && rc != 28) return !failed("VADOInit");
    connected_ = true;
    return true;
}

// Reads the error of the latest vado call, so it has to come straight after the call it names,
// before another one can replace that error. True means failed, with the reason already printed to
// out_.
bool TopoDelete::failed(const char* call) {
    int rc = vadoGetError();
    if (rc == 0) return false;
    std::fputs(omMsg(0, "Function (%1$s) failed: %2$s\n", call, vadoGetErrorMsg(rc)).c_str(), out_);
    return true;
}

// Returns 5 for a database failure, 9 for an object outside the topology, 19 when the protocol
// tables are not there, and otherwise 0. That 0 means the deletion was attempted: how it went
// shows in the printed lines and the counters.
int TopoDelete::run(const std::string& selectionName) {
    // Kept for the error lines of the field readers, which get only the object's id.
    selection_ = selectionName;
    if (QZwDbInit() < 0 && QZwError() != 20) {
        std::fputs(omFormat("><QZwDbInit failed: %1$s\n", QZwErrorMsg(QZwError())).c_str(), err_);
        return 5;
    }
    QZwObjectId obj = QZwDbSelectionNameToObjectId(selectionName.c_str());
    if (obj == 0) {
        std::fputs(omFormat("><Cannot get object ID for (%1$s) : %2$s\n", selectionName.c_str(),
                            QZwErrorMsg(QZwError()))
                       .c_str(),
                   err_);
        return 5;
    }
    QZwFieldId xx = fieldId("isXXMAP");
    if (xx == 0) {
        // A database that does not define isXXMAP at all gets the same text as an object outside
        // the topology, but the status stays 5.
        if (QZwError() == QZW_ERR_NO_SUCH_FIELD)
            std::fputs(omMsg(101, "Selected Object is not in GTM database\n").c_str(), err_);
        return 5;
    }
    int v = QZwDbGetFieldBooleanValue(obj, xx);
    // A missing value is not a failure here. v stays negative and the next check turns the object
    // down with 9.
    if (v < 0 && QZwError() != QZW_ERR_NO_SUCH_FIELD && QZwError() != QZW_ERR_NO_VALUE) {
        std::fputs(omFormat("Get value error for (%1$s) : %2$s\n", "isXXMAP", QZwErrorMsg(QZwError())).c_str(), err_);
        return 5;
    }
    if (v != 1) {
        std::fputs(omMsg(101, "Selected Object is not in GTM database\n").c_str(), err_);
        return 9;
    }
    // Has to run before deleteObject(), since vertexProtocol() and graphProtocol() look names up
    // in these tables. An empty interface table counts as a failure too.
    Protocol::initStatics();
    if (!Protocol::oidTree || !Protocol::interfaceEnums || Protocol::interfaceEnums->count < 1) {
        std::fputs(omFormat("Open file (%s) error: %s\n", "/usr/QZ/conf/oid_to_protocol", "no protocol read").c_str(),
                   err_);
        return 19;
    }
    std::fputs(omMsg(102, "Selected object name=(%s) id=(%d)\n", selectionName.c_str(), static_cast<int>(obj)).c_str(),
               out_);
    deleteObject(obj);
    return 0;
}

// All four flags are read before anything is deleted, so an unreadable one stops the work with the
// topology untouched. If several are set, the first match in the order graph, box or vertex, arc
// decides. With none set, nothing happens.
void TopoDelete::deleteObject(QZwObjectId obj) {
    bool isGraph = false, isBox = false, isVertex = false, isArc = false;
    if (!boolField(obj, "isGraph", &isGraph) || !boolField(obj, "isBox", &isBox) ||
        !boolField(obj, "isVertex", &isVertex) || !boolField(obj, "isArc", &isArc))
        return;
    if (isGraph) {
        std::string p, name;
        if (!stringField(obj, "XXMAP Protocol", &p)) return;
        std::string g = graphProtocol(p);
        if (g.empty() || !stringField(obj, p + " Name", &name)) return;
        deleteGraph(g, name);
    } else if (isBox || isVertex) {
        std::vector<std::string> protocols;
        if (!protocolList(obj, &protocols)) return;
        // An object can carry several protocols, and the box or vertex is deleted under each one.
        // A protocol that cannot be resolved is passed over and the rest still get their turn.
        for (const std::string& p : protocols) {
            if (p == "IP") continue;
            std::string name;
            // An object that is both box and vertex is handled as a box.
            if (isBox) {
                std::string g = graphProtocol(p);
                if (!g.empty() && stringField(obj, p + " Name", &name)) deleteBox(g, name);
            } else {
                int n = vertexProtocol(p);
                if (n > 0 && stringField(obj, p + " Address", &name)) deleteVertex(n, name);
            }
        }
    } else if (isArc) {
        std::string pa, pz, na, nz;
        int binding = 0, index = 0;
        if (!stringField(obj, "XXMAP Protocol", &pa) || !stringField(obj, "XXMAP Protocol z", &pz) ||
            !stringField(obj, "XXMAP Name a", &na) || !stringField(obj, "XXMAP Name z", &nz) ||
            !intField(obj, "XXMAP Name Binding", &binding) || !intField(obj, "XXMAP Index Id", &index))
            return;
        // The binding says which ends are graphs: 4 both, 5 only the a end, 6 only the z end. With
        // any other value, such as 7, both ends are vertices.
        const bool aGraph = binding == 4 || binding == 5, zGraph = binding == 4 || binding == 6;
        // Declared outside the branches because a and z keep pointers into these strings, which
        // must stay alive until vadoDeleteArc() has returned.
        std::string ga, gz;
        vadoProtocolType a{}, z{};
        if (aGraph) {
            if ((ga = graphProtocol(pa)).empty()) return;
            a.graphProtocol = const_cast<char*>(ga.c_str());
        } else if ((a.vertexProtocol = vertexProtocol(pa)) < 0) {
            return;
        }
        if (zGraph) {
            if ((gz = graphProtocol(pz)).empty()) return;
            z.graphProtocol = const_cast<char*>(gz.c_str());
        } else if ((z.vertexProtocol = vertexProtocol(pz)) < 0) {
            return;
        }
        // The session is opened only once all fields are read and both protocols resolved, so an
        // incomplete arc never reaches vado.
        if (!connect()) return;
        vadoDeleteArc(binding, a, na.c_str(), z, nz.c_str(), index);
        if (failed("VADODeleteArc")) return;
        std::fputs(omMsg(93, "Arc object (%1$s %2$s) deleted\n", na.c_str(), nz.c_str()).c_str(), out_);
        ++arcs;
    }
}

// Also called for each member of a box or graph. A failure is printed and not returned, so the
// caller's loop goes on to the next vertex.
void TopoDelete::deleteVertex(int protocol, const std::string& name) {
    if (!connect()) return;
    vadoDeleteVertex(protocol, name.c_str());
    if (failed("VADODeleteVertex")) return;
    std::fputs(omMsg(94, "Vertex object (%d %s) deleted\n", protocol, name.c_str()).c_str(), out_);
    ++vertices;
}

// Deletes the vertices first, then the box itself. Error 3 from the list call is taken as nothing
// to delete and the box still goes, while another error leaves the box in place.
void TopoDelete::deleteBox(const std::string& protocol, const std::string& name) {
    if (!connect()) return;
    std::string p = protocol;
    vadoVertexList* vl = vadoGetVerticesInGraph(const_cast<char*>(p.c_str()), name.c_str());
    if (vl) {
        for (int i = 0; i < vl->count; ++i)
            deleteVertex(vl->vertex[i].vertexAttr.vertexProtocol, vl->vertex[i].vertexAttr.vertexName);
        vadoFreeVertexList(vl);
    } else if (vadoGetError() != 3 && failed("VADOGetVerticesInGraph")) {
        return;
    }
    vadoDeleteBox(const_cast<char*>(p.c_str()), name.c_str());
    if (failed("VADODeleteBox")) return;
    std::fputs(omMsg(95, "Box object (%1$s %2$s) deleted\n", protocol.c_str(), name.c_str()).c_str(), out_);
    ++boxes;
}

// Relies on deleteGraph() having called connect(), as it does not do so itself. Error 2 is passed
// over in silence here, where the vertex list calls pass over 3.
void TopoDelete::deleteArcs(const std::string& protocol, const std::string& name) {
    std::string p = protocol;
    vadoArcList* al = vadoGetArcsInGraph(const_cast<char*>(p.c_str()), name.c_str());
    if (!al) {
        if (vadoGetError() != 2) failed("VADOGetArcsInGraph");
        return;
    }
    for (int i = 0; i < al->count; ++i) {
        vadoArc& arc = al->arc[i];
        vadoDeleteArc(arc.nameBinding, arc.arcAttr.aEndpointProtocol, arc.arcAttr.aEndpointName,
                      arc.arcAttr.zEndpointProtocol, arc.arcAttr.zEndpointName, arc.arcAttr.arcIndexId);
        // One arc that cannot be deleted does not keep the others from being tried.
        if (failed("VADODeleteArc")) continue;
        std::fputs(omMsg(93, "Arc object (%1$s %2$s) deleted\n", arc.arcAttr.aEndpointName, arc.arcAttr.zEndpointName)
                       .c_str(),
                   out_);
        ++arcs;
    }
    // Freed only after the loop, because the delete calls and the printed lines use names that lie
    // inside the list.
    vadoFreeArcList(al);
}

// Works from the inside out: arcs, vertices, boxes, nested graphs, then the graph itself. A list
// that cannot be read ends the work before the graph is deleted, but a single member that fails
// does not.
void TopoDelete::deleteGraph(const std::string& protocol, const std::string& name) {
    if (!connect()) return;
    // Marked before its members are followed, so two graphs that contain each other cannot recurse
    // without end. The line feed separates protocol and name in the key.
    if (!visited_.insert(protocol + "\n" + name).second) return;
    std::string p = protocol;
    char* g = const_cast<char*>(p.c_str());
    deleteArcs(protocol, name);
    if (vadoVertexList* vl = vadoGetVerticesInGraph(g, name.c_str())) {
        for (int i = 0; i < vl->count; ++i)
            deleteVertex(vl->vertex[i].vertexAttr.vertexProtocol, vl->vertex[i].vertexAttr.vertexName);
        vadoFreeVertexList(vl);
    } else if (vadoGetError() != 3 && failed("VADOGetVerticesInGraph")) {
        return;
    }
    if (vadoBoxList* bl = vadoGetBoxesInGraph(g, name.c_str())) {
        // The names are copied out so that the list can be freed before the deletions, which make
        // further vado calls.
        std::vector<std::pair<std::string, std::string>> inner;
        for (int i = 0; i < bl->count; ++i)
            inner.emplace_back(bl->box[i].boxAttr.graphProtocol, bl->box[i].boxAttr.graphName);
        vadoFreeBoxList(bl);
        for (const auto& [bp, bn] : inner) deleteBox(bp, bn);
    } else if (vadoGetError() != 2 && failed("VADOGetBoxesInGraph")) {
        return;
    }
    if (vadoGraphList* gl = vadoGetGraphsInGraph(g, name.c_str())) {
        std::vector<std::pair<std::string, std::string>> inner;
        for (int i = 0; i < gl->count; ++i)
            inner.emplace_back(gl->graph[i].graphAttr.graphProtocol, gl->graph[i].graphAttr.graphName);
        vadoFreeGraphList(gl);
        // A nested graph is emptied and deleted in the same way, with its own lines and counts.
        for (const auto& [gp, gn] : inner) deleteGraph(gp, gn);
    } else if (vadoGetError() != 2 && failed("VADOGetGraphsInGraph")) {
        return;
    }
    vadoDeleteGraph(g, name.c_str());
    if (failed("VADODeleteGraph")) return;
    std::fputs(omMsg(96, "Graph object (%1$s %2$s) deleted\n", protocol.c_str(), name.c_str()).c_str(), out_);
    ++graphs;
}

// Prints one line for each kind with deletions, in the order of the table; kinds at 0 are left
// out. Two vertices and one graph give "(2) vertex objects deleted." and "(1) graph objects
// deleted."
void TopoDelete::summary() {
    const std::pair<int, const char*> kinds[] = {
        {arcs, "arc"}, {vertices, "vertex"}, {boxes, "box graph"}, {graphs, "graph"}};
    bool any = false;
    for (const auto& [count, kind] : kinds) {
        if (count <= 0) continue;
        any = true;
        std::fputs(omMsg(91, "(%d) %s objects deleted.\n", count, kind).c_str(), out_);
    }
    // The same message with an empty kind, which leaves two spaces: "(0)  objects deleted." The
    // tests compare this text exactly.
    if (!any) std::fputs(omMsg(91, "(%d) %s objects deleted.\n", 0, "").c_str(), out_);
}
