/*
 * Parses the options, writes the trace and deletes the objects of one protocol through vado. The
 * constructor derives the protocol's names from the options, and lookUpFields must then succeed
 * before purge is called, since the delete methods read objects through the ids it stores. For
 * each call purge opens a vado session, lets processObject choose vertex, arc or graph for one
 * object after another, and closes the session. A failed object is traced and the next one is
 * taken. lastVertex_ links the objects of a run: deleteVertex sets it and deleteGraph uses it to
 * avoid deleting a box's vertex twice.
 */
#include "purge.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "extmon_msg.h"
#include "om_text.h"
#include "om_trace.h"
#include "qzwdb.h"
#include "vado.h"
#include "qzsafefile.h"

namespace {

std::string dbError() { return QZwErrorMsg(QZwError()); }

}  // namespace

// name_ keeps the program as it was called, for messages; the trace path needs the part after the
// last slash. Called as /usr/QZ/bin/extmonpurge, the path becomes /usr/QZ/log/extmonpurge.trace.
void PurgeTrace::setProgram(const std::string& program) {
    name_ = program;
    size_t slash = program.rfind('/');
    program_ = slash == std::string::npos ? program : program.substr(slash + 1);
    path_ = "/usr/QZ/log/" + program_ + ".trace";
}

// Opens, appends and closes on each call, so no descriptor stays open between lines. No newline is
// added: the text must bring its own. A failure goes to stderr and is not reported to the caller,
// so a broken trace never stops a deletion.
void PurgeTrace::line(const std::string& text) {
    if (!on) return;
    // Never through a link, only to the runner's own file: the trace is
    // written as whoever runs the map, in the directory the station's group
    // may make names in.
    std::string found;
    int fd = QZopenNoFollow(path_.c_str(), QZ_SAFE_APPEND, 0640, static_cast<uid_t>(-1), &found);
    if (fd < 0) {
        std::fputs(omFormat("%1$s: error in trace file (%2$s) : %3$s\n", program_.c_str(), path_.c_str(),
                            found.empty() ? std::strerror(errno) : found.c_str())
                       .c_str(),
                   stderr);
        return;
    }
    // found can hold a message even when the open succeeded; it is shown and the line is still
    // written.
    if (!found.empty()) std::fprintf(stderr, "%s: %s\n", program_.c_str(), found.c_str());
    // A short write counts as a failure too and is not continued.
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::fputs(omFormat("%1$s: fputs function error on %2$s\n", program_.c_str(), path_.c_str()).c_str(), stderr);
    close(fd);
}

void PurgeTrace::banner() {
    const std::string stars(53, '*');
    line(stars + "\n" + omDateText() + "\n" + stars + "\n");
}

// Returns 0, or 247 after a refusal, when o may be partly filled. The trace must already have its
// program name, because a refusal writes to it.
int parsePurgeOptions(int argc, char** argv, PurgeOptions* o, PurgeTrace& trace) {
    const std::string prog = argv[0];
    const std::string syntax =
        omFormat("Correct syntax: %s -Pprotocolname -Nprotocolnumber [-t]\n", prog.c_str());
    // Turns the trace on itself, since -t may not have been given or reached yet. An empty reason
    // prints the syntax alone.
    auto refuse = [&](const std::string& why) {
        trace.on = true;
        if (!why.empty()) {
            trace.line(why);
            std::fputs(why.c_str(), stderr);
        }
        trace.line(syntax);
        std::fputs(syntax.c_str(), stderr);
        return 247;
    };
    // argc counts the program name, so one to three arguments pass. A single one passes here but
    // is refused after the loop, as -P and -N are both required.
    if (argc < 2 || argc > 4) return refuse("");
    bool haveP = false, haveN = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.compare(0, 2, "-P") == 0) {
            if (a.size() == 2) return refuse(omFormat("%s: invalid input protocol name\n", prog.c_str()));
            // P and " Address" must fit a field name of 20.
            if (a.size() - 2 > 11) return refuse(omFormat("%s: invalid input protocol name\n", prog.c_str()));
            // Eleven characters and the eight of " Address" make 19, which leaves one for the
            // terminator. The first -P is kept, whereas a later -N replaces an earlier one.
            if (!haveP) o->protocol = a.substr(2);
            haveP = true;
        } else if (a.compare(0, 2, "-N") == 0) {
            const std::string n = a.substr(2);
            // Four characters at most keep the number within 9999, far inside an int. Zero is
            // refused however it is spelled: 0000 fails like 0.
            if (n.empty() || n.size() > 4 || chknumeric(n) != 0 || std::atoi(n.c_str()) == 0)
                return refuse(omFormat("%s: invalid input protocol number\n", prog.c_str()));
            // The text completes the graph protocol string; the integer goes to the vado calls for
            // vertices.
            o->number = n;
            o->protocolNumber = std::atoi(n.c_str());
            haveN = true;
        } else if (a == "-t") {
            o->trace = true;
        } else {
            return refuse("");
        }
    }
    if (!haveP || !haveN) return refuse("");
    return 0;
}

// With -Pfoo -N6 the field is isfoo and the graph protocol 1.3.6.1.2.1.2.2.1.3.6.
ProtocolPurge::ProtocolPurge(const PurgeOptions& o, PurgeTrace& trace)
    : o_(o), trace_(trace), isField_("is" + o.protocol), graphProtocol_("1.3.6.1.2.1.2.2.1.3." + o.number) {}

// Returns 0, or 255 at the first name that has no id; an id of 0 means the name was not found. The
// protocol's own field is only checked here, not stored.
int ProtocolPurge::lookUpFields() {
    const std::string& prog = trace_.name();
    if (QZwDbFieldNameToFieldId(isField_.c_str()) == 0) {
        trace_.on = true;
        const std::string e = dbError();
        trace_.line(omFormat("%s: (%s) field Id error from QZwDb: %s\n", prog.c_str(), isField_.c_str(), e.c_str()));
        trace_.line(omFormat("%s: ensure that (%s) topology has been loaded\n", prog.c_str(), o_.protocol.c_str()));
        std::fputs(omFormat("%1$s: (%2$s) field Id error from QZwDb: %3$s\n", prog.c_str(), isField_.c_str(), e.c_str())
                       .c_str(),
                   stderr);
        std::fputs(omFormat("%1$s: ensure that (%2$s) topology has been loaded\n", prog.c_str(), o_.protocol.c_str())
                       .c_str(),
                   stderr);
        return 255;
    }
    const std::pair<const char*, QZwFieldId*> ids[] = {
        {"isVertex", &isVertex_},           {"isBox", &isBox_},
        {"isArc", &isArc_},                 {"XXMAP Name Binding", &binding_},
        {"XXMAP Name a", &nameA_},          {"XXMAP Name z", &nameZ_},
        {"XXMAP Index Id", &index_},
    };
    // Stops at the first missing name and leaves the later ids unset, so no purge may follow a
    // 255.
    for (const auto& [name, id] : ids) {
        *id = QZwDbFieldNameToFieldId(name);
        if (*id == 0) {
            trace_.on = true;
            trace_.line(omFormat("%s: (%s) field Id error from QZwDb: %s\n", prog.c_str(), name, dbError().c_str()));
            return 255;
        }
    }
    return 0;
}

// Takes over the returned buffer and frees it. A null value becomes an empty string, and the
// callers answer both by falling back to another name.
std::string ProtocolPurge::stringValue(QZwObjectId obj, QZwFieldId fid) {
    char* v = QZwDbGetFieldStringValue(obj, fid);
    std::string out = v ? v : "";
    std::free(v);
    return out;
}

// Returns 255 only when the session cannot be opened; failed deletions still give 0. A result of
// 28 from vadoInit is accepted like 0, and vadoDone follows in both cases.
int ProtocolPurge::purge(const QZwObjectId* objects, int count) {
    int rc = vadoInit(nullptr, 1, 1);
    if (rc != 0 && rc != 28) {
        trace_.on = true;
        trace_.line(omFormat("%s: vadoInit failed: %s\n", trace_.name().c_str(), vadoGetErrorMsg(rc)));
        return 255;
    }
    trace_.line(omFormat("%s: connected to VADO\n", trace_.name().c_str()));
    for (int i = 0; i < count; ++i) processObject(objects[i]);
    vadoDone();
    return 0;
}

void ProtocolPurge::processObject(QZwObjectId obj) {
    char* sel = QZwDbObjectIdToSelectionName(obj);
    if (!sel) {
        trace_.on = true;
        trace_.line(omFormat("%s: object id (%d) to selection name error from QZwDb: %s\n", trace_.name().c_str(),
                             static_cast<int>(obj), dbError().c_str()));
        return;
    }
    const std::string selection = sel;
    std::free(sel);
    trace_.line(omFormat("object (%d/%s) is being processed\n", static_cast<int>(obj), selection.c_str()));
    // Only an answer of exactly 1 counts. Any other value, an error included, falls to the next
    // test, and what is neither vertex nor arc is treated as a graph.
    if (QZwDbGetFieldBooleanValue(obj, isVertex_) == 1) {
        deleteVertex(obj, selection);
    } else if (QZwDbGetFieldBooleanValue(obj, isArc_) == 1) {
        deleteArc(obj, selection);
    } else {
        deleteGraph(obj, selection);
    }
}

// An obj of 0 means there is no object to read, and fallback is then the vertex name; deleteGraph
// calls it so for a box.
void ProtocolPurge::deleteVertex(QZwObjectId obj, const std::string& fallback) {
    const std::string field = o_.protocol + " Address";
    QZwFieldId fid = QZwDbFieldNameToFieldId(field.c_str());
    if (fid == 0) {
        trace_.on = true;
        trace_.line(omFormat("%s: (%s) field Id error from QZwDb: %s\n", trace_.name().c_str(), field.c_str(),
                             dbError().c_str()));
        return;
    }
    std::string name = obj ? stringValue(obj, fid) : "";
    if (name.empty()) name = fallback;
    trace_.line(omFormat("Deleting vertex (%s)\n", name.c_str()));
    int rc = vadoDeleteVertex(o_.protocolNumber, name.c_str());
    // Set before the result is tested, so a vertex whose deletion failed is not tried again for
    // its box.
    lastVertex_ = name;
    if (rc != 0) {
        trace_.on = true;
        trace_.line(omFormat("%s: vadoDeleteVertex object failed: %s\n", trace_.name().c_str(), vadoGetErrorMsg(rc)));
    } else {
        trace_.line(omFormat("%s: vertex deleted\n", trace_.name().c_str()));
    }
}

// Reads everything that identifies the arc before calling vado; one value that cannot be read
// abandons this arc alone. For the integers a negative value is the error, so an index of 0 is
// valid.
void ProtocolPurge::deleteArc(QZwObjectId obj, const std::string& selection) {
    int binding = QZwDbGetFieldIntegerValue(obj, binding_);
    if (binding < 0) {
        trace_.on = true;
        trace_.line(omFormat("%s: (%s) get name binding error from QZwDb: %s\n", trace_.name().c_str(),
                             selection.c_str(), dbError().c_str()));
        return;
    }
    int index = QZwDbGetFieldIntegerValue(obj, index_);
    if (index < 0) {
        trace_.on = true;
        trace_.line(omFormat("%s: (%s) get Arc index error from QZwDb: %s\n", trace_.name().c_str(), selection.c_str(),
                             dbError().c_str()));
        return;
    }
    // Read directly and not through stringValue, because here null is an error while an empty name
    // is passed on.
    char* a = QZwDbGetFieldStringValue(obj, nameA_);
    if (!a) {
        trace_.on = true;
        trace_.line(omFormat("%s: (%s) get XX Name A error from QZwDb: %s\n", trace_.name().c_str(), selection.c_str(),
                             dbError().c_str()));
        return;
    }
    const std::string nameA = a;
    std::free(a);
    char* z = QZwDbGetFieldStringValue(obj, nameZ_);
    if (!z) {
        trace_.on = true;
        trace_.line(omFormat("%s: (%s) get XX Name Z error from QZwDb: %s\n", trace_.name().c_str(), selection.c_str(),
                             dbError().c_str()));
        return;
    }
    const std::string nameZ = z;
    std::free(z);
    // The binding tells what each end is: 4 graph and graph, 5 graph and vertex, 6 vertex and
    // graph, 7 vertex and vertex. Any other value leaves the arc alone without a trace line.
    if (binding < 4 || binding > 7) return;
    vadoProtocolType pa{}, pz{};
    // Both ends may point into this one string, so it must live until vadoDeleteArc has returned.
    std::string g = graphProtocol_;
    if (binding == 4 || binding == 5) pa.graphProtocol = const_cast<char*>(g.c_str());
    else pa.vertexProtocol = o_.protocolNumber;
    if (binding == 4 || binding == 6) pz.graphProtocol = const_cast<char*>(g.c_str());
    else pz.vertexProtocol = o_.protocolNumber;
    int rc = vadoDeleteArc(binding, pa, nameA.c_str(), pz, nameZ.c_str(), index);
    if (rc != 0) {
        trace_.on = true;
        trace_.line(omFormat("%s: vadoDeleteArc object(%s) failed: %s\n", trace_.name().c_str(), selection.c_str(),
                             vadoGetErrorMsg(rc)));
    } else {
        trace_.line(omFormat("%s: arc (%s) deleted\n", trace_.name().c_str(), selection.c_str()));
    }
}

void ProtocolPurge::deleteGraph(QZwObjectId obj, const std::string& selection) {
    const bool box = QZwDbGetFieldBooleanValue(obj, isBox_) == 1;
    const std::string field = o_.protocol + " Name";
    QZwFieldId fid = QZwDbFieldNameToFieldId(field.c_str());
    if (fid == 0) {
        trace_.on = true;
        trace_.line(omFormat("%s: (%s) Name field Id error from QZwDb: %s\n", trace_.name().c_str(), field.c_str(),
                             dbError().c_str()));
        return;
    }
    std::string name = stringValue(obj, fid);
    // Without a value in the name field, the object's selection name stands in.
    if (name.empty()) name = selection;
    trace_.line(omFormat("Deleting graph (%s)\n", name.c_str()));
    std::string g = graphProtocol_;
    // The result is kept and tested only after the box's vertex is dealt with, so that vertex is
    // attempted even if the graph could not be deleted. For a box lan1 it is vlan1, skipped if
    // vlan1 was the last vertex handled.
    int rc = vadoDeleteGraph(const_cast<char*>(g.c_str()), name.c_str());
    // A box stands on the map with a vertex of its own, "v" and its name,
    // unless this deletion took it already.
    if (box && "v" + name != lastVertex_) deleteVertex(0, "v" + name);
    if (rc != 0) {
        trace_.on = true;
        trace_.line(omFormat("%s: vadoDeletegraph object failed: %s\n", trace_.name().c_str(), vadoGetErrorMsg(rc)));
    } else {
        trace_.line(omFormat("%s: graph deleted\n", trace_.name().c_str()));
    }
    // The remembered name serves one graph only. deleteArc does not touch it, so vertex, arc,
    // graph in that order still matches.
    lastVertex_.clear();
}
