// A running dadi with a small topology graph, and the object-database
// objects that describe its parts the way the topology map application
// leaves them, for the model's paths that write labels and backgrounds
// through to the graph service.
//
//   graph "net" (IP Network, root)
//     vertex "alpha" (ethernet-csmacd)
//     graph "sub" (IP Segment)
//     box "rack" (Box)
//       vertex "beta" (ethernet-csmacd)
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "qztest.h"
#include "qzwdb.h"
#include "vado.h"

namespace graphtest {

// Starts a dadi process, fills it with a small graph through the vado calls, writes matching
// objects into the object database, and reads labels and backgrounds back out of dadi. start() has
// to succeed before build() or a reader is called, since each of those opens a vado session of its
// own. build() returns the object ids, while the readers find their rows by protocol and name, so
// a test passes them the same constants and names that build() used. The free helpers each write
// one field of an object.
const char* const kSocket = "/usr/QZ/sockets/gtm.socket";
const char* const kNet = "1.3.6.1.4.1.99.13.2";  // "IP Network"
const char* const kSegment = "1.3.6.1.4.1.99.13.3";  // "IP Segment"
const char* const kBox = "1.3.6.1.4.1.99.13.5";  // "Box"
const int kEthernet = 6;                          // ethernet-csmacd

// The lookup comes first, so repeated calls with one name share one field. The type and flags
// count only when the field is created; an existing field keeps its own.
inline QZwFieldId field(const char* name, int type, unsigned flags = 0) {
    QZwFieldId id = QZwDbFieldNameToFieldId(name);
    return id != 0 ? id : QZwDbCreateField(name, type, flags);
}

inline void setText(QZwObjectId id, const char* name, const char* text) {
    QZwFieldValue v = {};
    v.field_type = qzwStringField;
    v.un.string_val = const_cast<char*>(text);
    // A fatal assertion leaves only this helper, so after a failed write build() still goes on to
    // the next field.
    ASSERT_EQ(QZwDbSetFieldValue(id, field(name, qzwStringField), &v), 0) << name;
}

inline void setFlag(QZwObjectId id, const char* name) {
    QZwFieldValue v = {};
    v.field_type = qzwBooleanField;
    v.un.bool_val = 1;
    ASSERT_EQ(QZwDbSetFieldValue(id, field(name, qzwBooleanField), &v), 0) << name;
}

inline void setProtocolList(QZwObjectId id, const char* protocol) {
    QZwListFieldEntry e = {};
    e.un.string_val = const_cast<char*>(protocol);
    // The value points at l and l points at e, all on the stack, so the three have to live until
    // the set call returns.
    QZwListFieldValue l = {1, &e};
    QZwFieldValue v = {};
    v.is_list = 1;
    v.field_type = qzwStringField;
    v.un.list_val = &l;
    ASSERT_EQ(QZwDbSetFieldValue(id, field("XXMAP Protocol List", qzwStringField, QZW_LIST_FIELD), &v), 0);
}

// The object ids of the graph's parts in the object database.
struct Parts {
    QZwObjectId net = 0, alpha = 0, sub = 0, rack = 0, beta = 0;
};

class GraphService {
public:
    // Starts dadi over an object database already open; the test's own
    // protocol mapping is the one the station ships.
    void start() {
        qztest::writeFile("/usr/QZ/conf/oid_to_protocol", qztest::readFile(SEED_OID_TO_PROTOCOL));
        unsetenv("ZRSERVER");
        pid_ = qztest::startProgram({qztest::binPath("dadi")}, {"QZD_IDLE_DEADLINE_MS=60000"});
        ASSERT_GT(pid_, 0);
        // The process id is back before dadi listens, hence the wait of up to 20 seconds. If it
        // runs out, pid_ is already set, so the destructor still stops the process.
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000)) << qztest::readFile("/usr/QZ/log/dadi.log");
    }
    void stop() {
        if (pid_ > 0) qztest::stopProgram(pid_);
        // With -1 here a second stop(), such as the destructor's after an explicit one, does
        // nothing.
        pid_ = -1;
    }
    ~GraphService() { stop(); }

    // Builds the graph in dadi and describes its parts in the object
    // database.
    Parts build() {
        Parts p;
        // The checks in build() are EXPECT because gtest's ASSERT needs a function returning void.
        // After a failure the remaining calls still run and the ids are still returned.
        EXPECT_EQ(vadoInit(nullptr, 0, 1), 0u) << vadoGetErrorMsg(vadoErrno);
        vadoCreateRootGraph(const_cast<char*>(kNet), "net", STAR_LAYOUT, "world.gif", nullptr, "Net", nullptr);
        EXPECT_EQ(vadoErrno, 0u);
        vadoCreateVertexInGraph(const_cast<char*>(kNet), "net", kEthernet, "alpha", nullptr, "Alpha", nullptr,
                                STATUS_NORMAL);
        EXPECT_EQ(vadoErrno, 0u);
        vadoCreateGraphInGraph(const_cast<char*>(kNet), "net", const_cast<char*>(kSegment), "sub", STAR_LAYOUT,
                               nullptr, nullptr, "Sub", nullptr);
        EXPECT_EQ(vadoErrno, 0u);
        vadoCreateBoxInGraph(const_cast<char*>(kNet), "net", const_cast<char*>(kBox), "rack", STAR_LAYOUT, nullptr,
                             nullptr, "Rack", nullptr);
        EXPECT_EQ(vadoErrno, 0u);
        // The box is addressed by protocol and name, so it has to exist before its vertex, just as
        // "net" had to exist before its members.
        vadoCreateVertexInBox(const_cast<char*>(kBox), "rack", kEthernet, "beta", nullptr, "Beta", nullptr,
                              STATUS_NORMAL);
        EXPECT_EQ(vadoErrno, 0u);
        vadoDone();

        p.net = object("net object");
        setFlag(p.net, "isGraph");
        setFlag(p.net, "isRoot");
        setText(p.net, "XXMAP Protocol", "IP Network");
        // The name field is called after the protocol: "IP Network" gives "IP Network Name" here,
        // and "IP Segment" gives "IP Segment Name" below. Changing one text means changing the
        // other.
        setText(p.net, "IP Network Name", "net");
        p.sub = object("sub object");
        setFlag(p.sub, "isGraph");
        setText(p.sub, "XXMAP Protocol", "IP Segment");
        setText(p.sub, "IP Segment Name", "sub");
        p.rack = object("rack object");
        setFlag(p.rack, "isBox");
        setProtocolList(p.rack, "Box");
        setText(p.rack, "Box Name", "rack");
        p.alpha = vertex("alpha");
        p.beta = vertex("beta");
        return p;
    }

    // The label a container shows for one of its members.
    static std::string memberLabel(const char* protocol, const char* container, const char* member) {
        return readRows(
            MEMBERS_TABLE, "(no member)",
            [&](vadoGenericAttrType& a) {
                a.membersAttr.memberProtocol.graphProtocol = const_cast<char*>(protocol);
                a.membersAttr.memberName = const_cast<char*>(container);
            },
            [&](vadoGenericList* l, std::string* out) {
                for (int i = 0; i < l->count; i++) {
                    vadoMembersAttrType& m = l->element[i].genericAttr.membersAttr;
                    // A member found without a label gives an empty string, and a missing one
                    // leaves "(no member)", so a test can tell the two apart. If several rows
                    // match, the last one counts.
                    if (m.memberComponentName != nullptr && strcmp(m.memberComponentName, member) == 0)
                        *out = m.memberLabel != nullptr ? m.memberLabel : "";
                }
            });
    }

    // The root graph's own label.
    static std::string rootLabel(const char* protocol, const char* name) {
        return readRows(
            ADDITIONAL_GRAPH_TABLE, "(no row)",
            [&](vadoGenericAttrType& a) {
                a.addGraphAttr.addGraphProtocol.graphProtocol = const_cast<char*>(protocol);
                a.addGraphAttr.addGraphName = const_cast<char*>(name);
            },
            [](vadoGenericList* l, std::string* out) {
                // A single row without a label also reads as "(no row)" here, whereas background()
                // turns a null file into an empty string.
                const char* label = l->count == 1 ? l->element[0].genericAttr.addGraphAttr.rootGraphLabel : nullptr;
                if (label != nullptr) *out = label;
            });
    }

    // The background a graph or box keeps.
    static std::string background(const char* protocol, const char* name) {
        return readRows(
            GRAPH_TABLE, "(no row)",
            [&](vadoGenericAttrType& a) {
                a.graphAttr.graphProtocol = const_cast<char*>(protocol);
                a.graphAttr.graphName = const_cast<char*>(name);
            },
            [](vadoGenericList* l, std::string* out) {
                if (l->count != 1) return;
                const char* file = l->element[0].genericAttr.graphAttr.backgroundMap;
                *out = file != nullptr ? file : "";
            });
    }

private:
    // Reads the rows of one table by its index in a session of its own.
    template <class Index, class Read>
    static std::string readRows(vadoTableType table, const char* none, Index index, Read read) {
        // The fallback text stands unless read replaces it, which covers both a null list and a
        // list without a fitting row.
        std::string out = none;
        if (vadoInit(nullptr, 0, 1) != 0) return "(no dadi)";
        vadoGeneric scope;
        memset(&scope, 0, sizeof scope);
        scope.table = table;
        scope.validAttributes = 0x3;
        index(scope.genericAttr);
        if (vadoGenericList* l = vadoGet(&scope)) {
            // The rows' strings belong to the list, so read copies what it needs into out before
            // the list is freed.
            read(l, &out);
            vadoFreeGenericList(l);
        }
        vadoDone();
        return out;
    }
    static QZwObjectId object(const std::string& name) {
        static int made = 0;
        // The counter runs for the whole process, so build() can be repeated without a name clash.
        // In the first build the names run from "net object-1" through "sub object-2" and "rack
        // object-3" to "alpha object-4" and "beta object-5".
        std::string unique = name + "-" + std::to_string(++made);
        QZwObjectId id = QZwDbCreateObjectBySelectionName(unique.c_str());
        EXPECT_NE(id, 0u) << name;
        return id;
    }
    static QZwObjectId vertex(const char* name) {
        QZwObjectId id = object(std::string(name) + " object");
        setFlag(id, "isVertex");
        setProtocolList(id, "ethernet-csmacd");
        QZwFieldValue members = {};
        members.field_type = qzwIntField;
        // The same number was given to dadi when the vertex was created, so both descriptions
        // agree.
        members.un.int_val = kEthernet;
        EXPECT_EQ(QZwDbSetFieldValue(id, field("XXMAP Protocol Members", qzwIntField), &members), 0);
        setText(id, "ethernet-csmacd Address", name);
        return id;
    }

    pid_t pid_ = -1;
};

}  // namespace graphtest
