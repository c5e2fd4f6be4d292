// Interface events, sent as part of their node's update.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qzwdb.h"
#include "send_common.h"
#include "topo_format.h"
#include "topo_log.h"
#include "topo_print.h"
#include "topo_util.h"

using namespace topmev;

namespace {

// Compared with the whole masked value, so flags with only 0x20 or only 0x40 set do not match.
constexpr flag_t kCompoundPorts = 0x60;

// Shared by all the functions below: prepare fills the prefix and the label, each event function
// then writes ifText and, when it has more to say, ifData. A second interface must not be started
// before the first one's events are out.
char ifText[kTextSize], ifPrefix[kIfPrefixSize], ifData[kDataSize], ifLabel[kLabelSize];
// The database name the events go under: the handle's, or " " for region
// events, which no receiver takes.
const char* dbArg = "";

bool compound(IfInfo p) { return (p->if_obj.obj_flags & TOPO_SEGKIND_MASK) == kCompoundPorts; }

// For events whose data is the prefix alone. The text's format must take exactly one string, the
// label.
int labelled(TopoHandle th, IfInfo p, qzwevent_t id, int number, const char* fallback) {
    fmt(ifText, sizeof ifText, catalogueText(number, fallback), ifLabel);
    return sendIfEventData(th, p, id, ifPrefix);
}

// Added or deleted: by address, else by segment, else bare.
int connection(TopoHandle th, IfInfo p, qzwevent_t id, int base, const char* withLabel, const char* withSeg,
               const char* bare) {
    // An IP address or a link address is enough for the labelled text. The three texts have
    // consecutive catalogue numbers from base: for added 36 with the label, 37 with the segment,
    // 38 bare; for deleted 33, 34 and 35.
    if (p->if_obj.obj_addr != 0 || p->if_physaddr_len != 0) {
        fmt(ifText, sizeof ifText, catalogueText(base, withLabel), ifLabel);
    } else if (p->if_seg) {
        const char* seg = p->if_seg->seg_obj.obj_name;
        fmt(ifText, sizeof ifText, catalogueText(base + 1, withSeg), seg ? seg : "");
    } else {
        // The bare text goes in as an argument, so a percent sign in it would not be read as a
        // format.
        fmt(ifText, sizeof ifText, "%s", catalogueText(base + 2, bare));
    }
    return sendIfEventData(th, p, id, ifPrefix);
}

int added(TopoHandle th, IfInfo p) {
    return connection(th, p, TOPM_EV_IF_ADDED, 36, "Interface %s Added", "Connection Added to %s", "Connection Added");
}

// Reached in two ways: through the event table, and from prepare for a removed interface whose
// deletion has not been reported yet.
int deleted(TopoHandle th, IfInfo p) {
    return connection(th, p, TOPM_EV_IF_DELETED, 33, "Interface %s Deleted", "Connection Deleted to %s",
                      "Connection Deleted");
}

int descr(TopoHandle th, IfInfo p) {
    // Control characters would break the event's text: the record itself
    // keeps blanks in their place.
    for (char* c = p->if_obj.obj_name; c && *c; ++c)
        if (!isprint(static_cast<unsigned char>(*c))) *c = ' ';
    // A record without a name sends an empty description; the data then ends with the blank after
    // the prefix.
    const char* d = p->if_obj.obj_name ? p->if_obj.obj_name : "";
    fmt(ifText, sizeof ifText, catalogueText(49, "Interface Descriptor for %s changed to \"%s\"."), ifLabel, d);
    fmt(ifData, sizeof ifData, "%s %s", ifPrefix, d);
    return sendIfEventData(th, p, TOPM_EV_IF_DESCR, ifData);
}

int status(TopoHandle th, IfInfo p) {
    switch (p->if_obj.obj_status) {
        case TOPO_STATUS_UNKNOWN: return labelled(th, p, TOPM_EV_IF_MANAGED, 41, "Interface %s managed.");
        case TOPO_STATUS_UP: return labelled(th, p, TOPM_EV_IF_UP, 39, "Interface %s up.");
        case TOPO_STATUS_DOWN:
            // Only the wording changes for a compound interface: the event id is still the down
            // event, so whoever goes by the id sees it as down.
            if (compound(p)) return labelled(th, p, TOPM_EV_IF_DOWN, 0, "Interface %s marginal.");
            return labelled(th, p, TOPM_EV_IF_DOWN, 40, "Interface %s down.");
        case TOPO_STATUS_UNMANAGED: return labelled(th, p, TOPM_EV_IF_UNMANAGED, 42, "Interface %s unmanaged.");
        case TOPO_STATUS_USER1:
            return labelled(th, p, TOPM_EV_IF_USER1, 43, "Interface %s Administrative Down.");
        case TOPO_STATUS_USER2:
            return labelled(th, p, TOPM_EV_IF_USER2, 44, "Interface %s Set to User 2 Status.");
        case TOPO_STATUS_UNREACHABLE:
            return labelled(th, p, TOPM_EV_IF_UNREACHABLE, 77, "Interface %s Unreachable.");
        default:
            fprintf(stderr,
                    "Received request to send Interface Status event with an unknown or invalid status value (%d)\n",
                    static_cast<int>(p->if_obj.obj_status));
            // Marginal and Acknowledged are statuses an interface can have,
            // they just have no event: the interface's other events and its
            // node's still go out.
            if (p->if_obj.obj_status == TOPO_STATUS_MARGINAL || p->if_obj.obj_status == TOPO_STATUS_ACKNOWLEDGED)
                return 0;
            // Any other status counts as a failure, like a send that did not go out.
            return -1;
    }
}

int flags(TopoHandle th, IfInfo p) {
    Obj o = &p->if_obj;
    std::string words = ifFlagWords(p);
    fmt(ifText, sizeof ifText, catalogueText(45, "Flags for Interface %s changed to \"%s\""), ifLabel, words.c_str());
    // The data ends with the new flags and then the old ones, in decimal: obj_oflags 0x1 and
    // obj_flags 0x41 give "65 1".
    fmt(ifData, sizeof ifData, "%s %d %d", ifPrefix, static_cast<int>(o->obj_flags), static_cast<int>(o->obj_oflags));
    int r = sendIfEventData(th, p, TOPM_EV_IF_FLAGS, ifData);
    // The old flags catch up only after a successful send. After a failure they stay, so a later
    // flags event still reports the change from the value last sent.
    if (r >= 0) o->obj_oflags = o->obj_flags;
    return r;
}

int mask(TopoHandle th, IfInfo p) {
    // Holds the dotted text for both the description and the data, so it has to live until both
    // are formatted.
    Dotted m(p->if_mask);
    fmt(ifText, sizeof ifText, catalogueText(47, "Network Mask for %s Changed to %s, see rizeri trace for details"),
        ifLabel, m.text);
    fmt(ifData, sizeof ifData, "%s %s", ifPrefix, m.text);
    return sendIfEventData(th, p, TOPM_EV_IF_MASK, ifData);
}

int type(TopoHandle th, IfInfo p) {
    std::string name = ifTypeName(static_cast<int>(p->if_iftype));
    fmt(ifText, sizeof ifText, catalogueText(48, "Interface Type for %s Changed to %s."), ifLabel, name.c_str());
    // The description names the type, while the data carries its number for programs to read.
    fmt(ifData, sizeof ifData, "%s %u", ifPrefix, static_cast<unsigned>(p->if_iftype));
    return sendIfEventData(th, p, TOPM_EV_IF_TYPE, ifData);
}

int linkAddress(TopoHandle th, IfInfo p) {
    // The length is capped before the bytes are formatted, so a record claiming more than
    // TOPO_MAX_LLA bytes does not cause a read past that many.
    int len = static_cast<int>(p->if_physaddr_len > TOPO_MAX_LLA ? TOPO_MAX_LLA : p->if_physaddr_len);
    std::string hex = formatHexBytes(p->if_physaddr, len);
    fmt(ifText, sizeof ifText, catalogueText(46, "Link Address For %s Changed to %s"), ifLabel, hex.c_str());
    fmt(ifData, sizeof ifData, "%s %s", ifPrefix, hex.c_str());
    return sendIfEventData(th, p, TOPM_EV_IF_LLA, ifData);
}

int segment(TopoHandle th, IfInfo p) {
    // The id decides whether there is a segment at all; the pointer only supplies its name. An id
    // without a pointer is reported by number, and an id of 0 means disconnected even if if_seg is
    // set.
    if (p->if_segid != 0 && p->if_seg) {
        const char* seg = p->if_seg->seg_obj.obj_name;
        fmt(ifText, sizeof ifText, catalogueText(50, "Interface %s Transferred to Segment %s."), ifLabel,
            seg ? seg : "");
    } else if (p->if_segid != 0) {
        fmt(ifText, sizeof ifText, catalogueText(51, "Interface %s Transferred to Segment %d."), ifLabel,
            static_cast<int>(p->if_segid));
    } else {
        fmt(ifText, sizeof ifText, catalogueText(52, "Interface %s no longer connected to segment."), ifLabel);
    }
    // The id is sent in all three cases, so 0 in the data tells the receiver that the interface
    // has no segment.
    fmt(ifData, sizeof ifData, "%s %d", ifPrefix, static_cast<int>(p->if_segid));
    return sendIfEventData(th, p, TOPM_EV_IF_SEGMENT, ifData);
}

// Pairs each change bit with the function that sends its event. sendIfEvents walks it with
// obj_mflags only; obj_mflags2 selects nothing here.
const EventEntry<IfInfo> ifTable[] = {
    {TOPO_CHG_NEW, added, true},
    {TOPO_CHG_DELETED, deleted, true},
    {TOPO_CHG_NAME, descr, false},
    {TOPO_CHG_STATUS, status, false},
    {TOPO_CHG_FLAGS, flags, false},
    {TOPO_CHG_IF_MASK, mask, false},
    {TOPO_CHG_IF_IFTYPE, type, false},
    {TOPO_CHG_IF_LLA, linkAddress, false},
    {TOPO_CHG_IF_SEGID, segment, false},
};

// prepare reads the node and sending uses the channel, so without either there is no event.
// Otherwise the handle's flag allows events for every interface, while 0x2000 in the change mask
// allows them for this record alone.
bool wanted(TopoHandle th, IfInfo p) {
    if (!p->if_node || !th || !th->ei) return false;
    return (th->gflags & TOPO_GF_SEND_EVENTS) || (p->if_obj.obj_mflags & 0x2000);
}

// The prefix and the label; then a pending deleted event of a removed
// interface. 1 when the interface is removed (nothing more is sent), 0
// otherwise, -1 when the deleted event failed.
int prepare(TopoHandle th, IfInfo p) {
    Obj o = &p->if_obj;
    fmt(ifPrefix, sizeof ifPrefix, "%s %u %d %d", Dotted(o->obj_addr).text, sendTime(),
        static_cast<int>(p->if_node->node_obj.obj_id), static_cast<int>(o->obj_id));
    fmt(ifLabel, sizeof ifLabel, "%s", interfaceLabel(p));
    if (!(o->obj_flags & TOPO_REMOVED)) return 0;
    // TOPO_REMOVED in the flags but not in the old flags means the deletion is still unreported. A
    // failed send returns before the old flags are updated, so it stays pending; after a success
    // both have the bit and later calls send nothing.
    if (!(o->obj_oflags & TOPO_REMOVED) && deleted(th, p) < 0) return -1;
    o->obj_oflags = o->obj_flags;
    return 1;
}

}  // namespace

// The description and the database name are not parameters: they come from ifText and dbArg, which
// must be set before the call.
int sendIfEventData(TopoHandle th, IfInfo ifp, qzwevent_t id, const char* data) {
    char* sel = QZwDbObjectIdToSelectionName(ifp->if_obj.obj_id);
    // Copied into a string because the Dotted temporary, and its text with it, is gone after this
    // statement.
    std::string addr = Dotted(ifp->if_obj.obj_addr).text;
    std::string idText = std::to_string(static_cast<int>(ifp->if_obj.obj_id));
    const char* nodeName = ifp->if_node ? ifp->if_node->node_obj.obj_name : nullptr;
    int r = send_event_ex(th->ei, id, nodeName, ifText, data, dbArg, sel ? sel : "no_selectionname", addr.c_str(),
                          idText.c_str());
    if (r < 0)
        dblogPrint(th, DBLOG_DEBUG, "sendIfEventData(%s(%s)) failed: %s\n", addr.c_str(), nodeName ? nodeName : "",
                   ifText);
    // The selection name belongs to this function; free also accepts the null for which the
    // placeholder was sent.
    free(sel);
    return r;
}

int sendIfEvents(TopoHandle th, IfInfo ifp) {
    if (!ifp || !th) return 0;
    dbArg = th->dbname;
    Obj o = &ifp->if_obj;
    // Checked before prepare, so a record without any change mask sends nothing, not even a
    // pending deleted event.
    if (o->obj_mflags == 0 && o->obj_mflags2 == 0) return 0;
    if (!wanted(th, ifp)) return 0;
    int r = prepare(th, ifp);
    // A removed interface (1) is a success with nothing more to send; only a failed deleted event
    // (-1) is reported as an error.
    if (r != 0) return r < 0 ? -1 : 0;
    return walkEvents(th, ifp, o->obj_mflags, ifTable);
}

int sendIfRegionEvent(TopoHandle th, IfInfo ifp, int reason) {
    // wanted also turns down a null handle, so th can be used from here on. Unlike sendIfEvents,
    // empty change masks do not end the call, as the event does not stem from a stored change.
    if (!ifp || !wanted(th, ifp)) return 0;
    // A pending deleted event goes under this handle's name, never under
    // one left from an earlier (possibly closed) handle.
    dbArg = th->dbname;
    int r = prepare(th, ifp);
    if (r != 0) return r < 0 ? -1 : 0;
    // Switched only after prepare, so a deleted event keeps the real database name and just the
    // region event goes under " ". Both entry points set dbArg anew, so the blank does not carry
    // over into their next call.
    dbArg = " ";
    if (reason == 4) {
        fmt(ifText, sizeof ifText, "Interface %s has no connectivity in unreachable region", ifLabel);
        return sendIfEventData(th, ifp, TOPM_EV_IF_DOWN, ifPrefix);
    }
    fmt(ifText, sizeof ifText, "Interface %s triggered recovery in unreachable region", ifLabel);
    return sendIfEventData(th, ifp, TOPM_EV_IF_UP, ifPrefix);
}
