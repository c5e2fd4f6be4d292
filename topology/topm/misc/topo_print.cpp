// printObject and the list printers: one-line, detailed and layer-2 forms.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "topo_events.h"
#include "topo_format.h"
#include "topo_handle.h"
#include "topo_lists.h"
#include "topo_print.h"
#include "topo_util.h"

namespace {

// Print state, one printing thread.
bool firstLine = false;
// Set while the members of a network are printed. printInterface then leaves out interfaces that
// lie in other networks; null means no such filter.
Network curNet = nullptr;
// The same kind of filter for the members of a segment.
Segment curSeg = nullptr;
// Keeps the layer-2 heading from being printed again before each node.
bool l2HeaderDone = false;

const char* const kL2Header =
    "Node ID  Object                  IP Status  L2 Status   IP Address       SNMP OID                        "
    "Layer 2 OID?\n";

bool removed(const obj_struct& o) {
    return (o.obj_flags & 0x1) != 0;
}

bool present(const char* s) {
    return s != nullptr && s[0] != '\0';
}

// Returns a copy, because formatIpAddress reuses its buffer. A zero address becomes an empty text,
// which leaves the column blank instead of showing 0.0.0.0.
std::string dotted(ipAddr_t a) {
    return a == 0 ? std::string() : std::string(formatIpAddress(a));
}

std::string oidText(NodeInfo n) {
    int len = static_cast<int>(n->node_sysobjid_len);
    // The stored length is held to the size limit before it is used to read the id array.
    if (len > TOPO_MAX_OID) len = TOPO_MAX_OID;
    return formatOid(n->node_sysobjid, len);
}

// A record without a handle of its own falls back to the global db_th, which may be null as well;
// callers test the result.
TopoHandle handleOf(const obj_struct& o) {
    return o.obj_th != nullptr ? o.obj_th : db_th;
}

// ---- one-line entries -------------------------------------------------------

void oneLine(Obj o, NodeInfo onBehalf, int flags) {
    std::string cls;
    // The class word is shown on the first entry of a list alone. Whoever starts a list sets
    // firstLine, and the first entry printed clears it.
    if (firstLine) {
        cls = topoClassWord(o->obj_ttype);
        firstLine = false;
    }
    // Copies are needed here: formatInt returns the same buffer each time, so the two ids of an
    // interface line would otherwise show the same number.
    std::string id, sub, name;
    // An interface is listed under its node: interface 34 of node 12 shows 12/34 and the node's
    // name. Status and address still come from the interface.
    if (onBehalf != nullptr) {
        id = formatInt(static_cast<int>(onBehalf->node_obj.obj_id));
        sub = std::string("/") + formatInt(static_cast<int>(o->obj_id));
        name = onBehalf->node_obj.obj_name ? onBehalf->node_obj.obj_name : "";
    } else {
        id = formatInt(static_cast<int>(o->obj_id));
        // The summary record has a fixed name here, and its status column below stays blank.
        name = o->obj_ttype == TOPO_TOPINFO ? "IP Internet" : (o->obj_name ? o->obj_name : "");
    }
    const char* marker = removed(*o) ? "*" : " ";
    std::string status = o->obj_ttype == TOPO_TOPINFO ? "" : statusName(static_cast<int>(o->obj_status));
    std::string addr = dotted(o->obj_addr);
    std::string extra;
    bool withExtra = false;
    // The last column depends on the record: nodes can show their object id and interfaces their
    // link address. With both flags set, one list mixes the two.
    if ((flags & TOPO_PRINT_OID) && o->obj_ttype == TOPO_NODE) {
        extra = oidText(reinterpret_cast<NodeInfo>(o));
        withExtra = !extra.empty();
    }
    if (!withExtra && (flags & TOPO_PRINT_LLA) && o->obj_ttype == TOPO_IF) {
        IfInfo i = reinterpret_cast<IfInfo>(o);
        int len = static_cast<int>(i->if_physaddr_len);
        if (len > TOPO_MAX_LLA) len = TOPO_MAX_LLA;
        extra = len > 0 ? formatHexBytes(i->if_physaddr, len) : "";
        withExtra = !extra.empty();
    }
    // Without an extra value a shorter format is used, so the line does not end in a separating
    // blank after the address column.
    if (withExtra)
        printf("%-8s %6s%-7s %-1.1s%-20s %-9s %-15s %s\n", cls.c_str(), id.c_str(), sub.c_str(), marker, name.c_str(),
               status.c_str(), addr.c_str(), extra.c_str());
    else
        printf("%-8s %6s%-7s %-1.1s%-20s %-9s %-15s\n", cls.c_str(), id.c_str(), sub.c_str(), marker, name.c_str(),
               status.c_str(), addr.c_str());
}

// ---- detailed listings --------------------------------------------------------

void optional(const char* fmt, const char* text) {
    // The first argument is used as a format, so it has to be a literal with exactly one %s. A
    // null or empty text drops the whole line.
    if (present(text)) printf(fmt, text);
}

void pollLines(const uint32_t* polls, const char* indent) {
    // Unset slots get a line too, so the position of a line tells which slot it shows.
    for (int i = 0; i < TOPO_NUM_POLLS; ++i) {
        if (polls[i] != 0)
            printf("%s%d (%s)\n", indent, static_cast<int>(polls[i]), formatTime(static_cast<long>(polls[i])));
        else
            printf("%s0 (<unset>)\n", indent);
    }
}

// The lines are indented by a tab, since printNode lists the interfaces right below the details of
// their node.
void detailInterface(IfInfo i) {
    const obj_struct& o = i->if_obj;
    printf("\n");
    optional("\tINTERFACE:  %s\n", o.obj_name);
    printf("\tINTERFACE ID:  %d\n", static_cast<int>(o.obj_id));
    printf("\tCREATE TIME: %s\n", formatTime(o.obj_ctime));
    printf("\tMODIFIED TIME: %s\n", formatTime(o.obj_mtime));
    printf("\tSYMBOL CHANGE TIME: %s\n", formatTime(o.obj_stime));
    printf("\tSEGMENT CHANGE TIME: %s\n", formatTime(i->if_segchangetime));
    // The dormant bit is shown here because ifFlagWords has no word for it.
    printf("\tSTATUS:  %s %s\n", statusName(static_cast<int>(o.obj_status)),
           (i->if_boolfields & 0x2) ? "(DORMANT)" : "");
    printf("\tIF FLAGS: %s\n", ifFlagWords(i));
    optional("\tIF LABEL: %s\n", o.obj_label);
    optional("\tIF COMMENTS: %s\n", o.obj_comments);
    optional("\tIF ALIAS:  %s\n", i->if_alias);
    if (o.obj_xkqtype != 0) printf("\tIF QZ SYMBOL TYPE: 0x%8x\n", o.obj_xkqtype);
    printf("\tIP ADDR:  %s\n", formatIpAddress(o.obj_addr));
    // Address and mask are printed by separate calls, as both texts would share one static buffer.
    // Unlike in the one-line form, zero shows as 0.0.0.0.
    printf("\tIP MASK:  %s\n", formatIpAddress(i->if_mask));
    printf("\tIF NUMBER:  %d\n", static_cast<int>(i->if_ifnumber));
    printf("\tIF TYPE:  %s\n", ifTypeName(static_cast<int>(i->if_iftype)));
    int len = static_cast<int>(i->if_physaddr_len);
    // Limits the read to the array of the record. A length of 0 is left to formatHexBytes, which
    // returns its word for none.
    if (len > TOPO_MAX_LLA) len = TOPO_MAX_LLA;
    printf("\tPHYSICAL ADDRESS: %s\n", formatHexBytes(i->if_physaddr, len));
    printf("\tIF SPEED:  %d\n", static_cast<int>(o.obj_extra[0]));
    printf("\tNODE/SEG/NET IDS: %d/%d/%d\n", static_cast<int>(i->if_nodeid), static_cast<int>(i->if_segid),
           static_cast<int>(i->if_netid));
    printf("\tPOSITION: %d\n", static_cast<int>(i->if_position));
    // The coordinates count when the USE_XY bit is set, so they are left out otherwise.
    if (o.obj_flags & 0x8) printf("\tIF X/Y COORDS: %d/%d\n", o.obj_x, o.obj_y);
    printf("\tLEFT NEIGHBOR NODE/IF IDS: %d/%d\n", static_cast<int>(i->if_neighbornode),
           static_cast<int>(i->if_neighborif));
    printf("\tRIZERI FLAGS: 0x%x\n", i->if_snmpstate);
    printf("\tTIMEOUT INTERVAL: %s\n", formatDuration(i->if_timeout));
    printf("\tLAST SUCCESSFUL POLL: %s\n", formatTime(i->if_lastpoll));
    printf("\tNEXT NETMASK POLL: %s\n", formatTime(i->if_maskpoll));
    printf("\tPOLLING INTERVALS/TIMES:\n");
    pollLines(i->if_polls, "\t\t");
    printf("\tCONSECUTIVE FAILED POLLS: %d\n", static_cast<int>(i->if_badpolls));
    printf("\tLLA SOURCE: 0x%x\n", i->if_llafrom);
    printf("\tMASK FROM: 0x%x\n", i->if_maskfrom);
    printf("\tPORT CLASS: %d\n", static_cast<int>(i->if_portclass));
}

// Each line of a multi-line text under its caption word; a missing or empty
// text as one blank line. The text itself is left as it is.
void multiLine(const char* caption, const char* text) {
    if (!present(text)) {
        printf("%s: ", caption);
        printf("%s\n", " ");
        return;
    }
    const char* p = text;
    while (true) {
        const char* nl = strchr(p, '\n');
        std::string line = nl ? std::string(p, nl) : std::string(p);
        printf("%s: ", caption);
        printf("%s\n", line.c_str());
        // A newline at the very end does not start another line: a text of two lines, each ended
        // by a newline, prints two captions, not three.
        if (nl == nullptr || nl[1] == '\0') break;
        p = nl + 1;
    }
}

void detailNode(NodeInfo n) {
    const obj_struct& o = n->node_obj;
    printf("\n");
    optional("HOSTNAME: %s\n", o.obj_name);
    printf("NODE ID: %d\n", static_cast<int>(o.obj_id));
    printf("CREATE TIME: %s\n", formatTime(o.obj_ctime));
    printf("MODIFIED TIME: %s\n", formatTime(o.obj_mtime));
    printf("SYMBOL CHANGE TIME: %s\n", formatTime(o.obj_stime));
    printf("STATUS: %s\n", statusName(static_cast<int>(o.obj_status)));
    // A zero layer-2 status leaves the value blank instead of asking statusName for a word.
    printf("L2 STATUS: %s\n", n->node_l2status == 0 ? "" : statusName(static_cast<int>(n->node_l2status)));
    printf("FLAGS: %s\n", nodeFlagWords(n));
    multiLine("DESCRIPTION", n->node_sysdescr);
    multiLine("LOCATION", n->node_syslocation);
    multiLine("CONTACT", n->node_syscontact);
    optional("ZVQ System Name: %s\n", n->node_zvqsystemname);
    optional("ZVQ Clustrel Name: %s\n", n->node_zvqclustrelname);
    optional("ZVQ Proc Name: %s\n", n->node_zvqprocname);
    optional("NODE LABEL: %s\n", o.obj_label);
    optional("NODE COMMENTS: %s\n", o.obj_comments);
    if (o.obj_xkqtype != 0) printf("NODE QZ SYMBOL TYPE: 0x%8x\n", o.obj_xkqtype);
    if (o.obj_flags & 0x8) printf("NODE X/Y COORDS: %d/%d\n", o.obj_x, o.obj_y);
    // The temporary string lives until printf has returned, so its pointer is valid for the whole
    // call.
    printf("SNMP OBJECT ID: %s\n", oidText(n).c_str());
    printf(n->node_ipforwarding == 1 ? "DOES IP FORWARDING: YES\n" : "DOES IP FORWARDING: NO\n");
    printf(n->node_snmpstate != 0 ? "SUPPORTS SNMP: YES\n" : "SUPPORTS SNMP: NO\n");
    printf((n->node_flags2 & 0x20) ? "SUPPORTS MPLS: YES\n" : "SUPPORTS MPLS: NO\n");
    // Bit 0x200 is read when 0x100 is set; alone it prints nothing.
    if (n->node_flags2 & 0x100)
        printf("SUPPORTS PIX Firewall failover: %s\n",
               (n->node_flags2 & 0x200) ? "Secondary is Active" : "Primary is Active");
    printf("RIZERI FLAGS: 0x%x\n", n->node_snmpstate);
    printf("SNMP ADDRESS: %s\n", formatIpAddress(n->node_snmpaddr));
    if (n->node_flags2 & 0x400) printf("\t(Address for SNMP is locked)\n");
    printf("SNMP TIMEOUT: %s\n", formatDuration(n->node_snmptimeout));
    printf("CYCLE TIME: %s\n", formatDuration(n->node_atcycletime));
    printf("INIT CONFIG POLL: %s\n", formatTime(n->node_initpoll));
    printf("CONFIG POLL: %s\n", formatTime(n->node_configpoll));
    printf("NEW NODE POLL: %s\n", formatTime(n->node_atpoll));
    printf("TOPOLOGY POLL: %s\n", formatTime(n->node_topopoll));
    // Slot 4 gets a captioned line here, while pollLines goes through the array again from slot 0.
    printf("SNMP STATUS POLL: %s\n", formatTime(static_cast<long>(n->node_polls[4])));
    printf("OTHER POLLING INTERVALS/TIMES:\n");
    pollLines(n->node_polls, "\t");
    if (n->node_vendor != 0) printf("NODE VENDOR: %s\n", vendorEnumName(nullptr, n->node_vendor));
    if (n->node_agent != 0) printf("NODE AGENT: %s\n", snmpAgentEnumName(nullptr, n->node_agent));
    printf("NUMBER OF INTERFACES:%d\n", static_cast<int>(n->node_ifcnt));
}

void detailSegment(Segment s) {
    const obj_struct& o = s->seg_obj;
    printf("\n");
    optional("SEGMENT NAME: %s\n", o.obj_name);
    printf("SEGMENT ID: %d\n", static_cast<int>(o.obj_id));
    printf("CREATE TIME: %s\n", formatTime(o.obj_ctime));
    printf("MODIFIED TIME: %s\n", formatTime(o.obj_mtime));
    printf("SYMBOL CHANGE TIME: %s\n", formatTime(o.obj_stime));
    printf("STATUS: %s\n", statusName(static_cast<int>(o.obj_status)));
    printf("FLAGS: %s\n", segFlagWords(s));
    printf("SEGMENT SEGID: %d\n", static_cast<int>(s->seg_segid));
    printf("NET ID: %d\n", static_cast<int>(s->seg_netid));
    printf("HUB INTERFACE ID: %d\n", static_cast<int>(s->seg_hubifid));
    printf("NUM NODES: %d\n", static_cast<int>(s->seg_ifcnt));
    // The label line appears even when there is no label, whereas empty comments drop their line.
    printf("SEG LABEL: %s\n", o.obj_label ? o.obj_label : "");
    optional("SEG COMMENTS: %s\n", o.obj_comments);
    if (o.obj_xkqtype != 0) printf("SEG QZ SYMBOL TYPE: 0x%8x\n", o.obj_xkqtype);
    if (o.obj_flags & 0x8) printf("SEG X/Y COORDS: %d/%d\n", o.obj_x, o.obj_y);
    printf("\n");
}

void detailNetwork(Network n) {
    const obj_struct& o = n->net_obj;
    printf("\n");
    optional("NETWORK NAME: %s\n", o.obj_name);
    printf("NETWORK ID: %d\n", static_cast<int>(o.obj_id));
    printf("CREATE TIME: %s\n", formatTime(o.obj_ctime));
    printf("MODIFY TIME: %s\n", formatTime(o.obj_mtime));
    printf("SYMBOL CHANGE TIME: %s\n", formatTime(o.obj_stime));
    printf("STATUS: %s\n", statusName(static_cast<int>(o.obj_status)));
    printf("FLAGS: %s\n", netFlagWords(n));
    printf("NETWORK NUMBER: %s\n", formatIpAddress(o.obj_addr));
    printf("NETWORK MASK: %s\n", formatIpAddress(n->net_mask));
    printf("NUM SEGMENTS: %d\n", static_cast<int>(n->net_segcnt));
    printf("NUM NODES: %d\n", static_cast<int>(n->net_ifcnt));
    printf("NEXT NET-SEG ID: %d\n", static_cast<int>(n->net_nextsegid));
    printf("DEFAULT SEG ID: %d\n", static_cast<int>(n->net_defsegid));
    printf("ROOT DEVICE: %s\n", formatIpAddress(n->net_rootdev));
    printf("NET LABEL: %s\n", o.obj_label ? o.obj_label : "");
    optional("NET COMMENTS: %s\n", o.obj_comments);
    if (o.obj_xkqtype != 0) printf("NET QZ SYMBOL TYPE: 0x%8x\n", o.obj_xkqtype);
    if (o.obj_flags & 0x8) printf("NET X/Y COORDS: %d/%d\n", o.obj_x, o.obj_y);
    // One non-zero factor is enough to print the pair, so a line can show 0 for the other.
    if (n->net_scale_x != 0 || n->net_scale_y != 0) printf("NET X/Y SCALE: %d/%d\n", n->net_scale_x, n->net_scale_y);
}

void detailTopo(TopoInfo t) {
    const obj_struct& o = t->topo_obj;
    optional("TOPO NAME: %s\n", o.obj_name);
    printf("TOPO OBJECT ID: %d\n", static_cast<int>(o.obj_id));
    printf("TIME CREATED: %s\n", formatTime(o.obj_ctime));
    printf("TIME MODIFIED: %s\n", formatTime(o.obj_mtime));
    printf("GLOBAL FLAGS: %s\n", topoFlagWords(t));
    printf("NUMBER OF NETWORKS: %d\n", static_cast<int>(t->topo_netcnt));
    printf("NUMBER OF SEGMENTS: %d\n", static_cast<int>(t->topo_segcnt));
    printf("NUMBER OF NODES: %d\n", static_cast<int>(t->topo_nodecnt));
    printf("NUMBER OF INTERFACES: %d\n", static_cast<int>(t->topo_ifcnt));
    printf("NUMBER OF GATEWAYS: %d\n", static_cast<int>(t->topo_gwcnt));
    printf("LABEL: %s\n", o.obj_label ? o.obj_label : "");
    optional("COMMENTS: %s\n", o.obj_comments);
    if (o.obj_flags & 0x8) printf("X/Y COORDS: %d/%d\n", o.obj_x, o.obj_y);
    if (t->topo_scale_x != 0 || t->topo_scale_y != 0) printf("GLOBAL SCALE: %d/%d\n", t->topo_scale_x, t->topo_scale_y);
}

// ---- layer-2 report -------------------------------------------------------------

void l2Header() {
    if (l2HeaderDone) return;
    l2HeaderDone = true;
    fputs(kL2Header, stdout);
}

// Prints one row of the layer-2 report. Without the one-line flag it keeps to managed SNMP
// connectors that are not gateways; with the flag each node passed in gets a row, with the reason
// it would otherwise be left out.
void l2Line(NodeInfo n, int flags) {
    const obj_struct& o = n->node_obj;
    bool connector = (o.obj_flags & 0x10) != 0;
    bool gateway = (o.obj_flags & 0x20) != 0;
    bool snmp = n->node_sysobjid_len != 0;
    // Status 5 is what the verdict below calls not managed.
    bool managed = o.obj_status != 5;
    if (!(connector && !gateway && snmp && managed) && !(flags & TOPO_PRINT_ONELINE)) return;
    std::string oid = oidText(n);
    std::string addr = dotted(n->node_snmpaddr);
    // Looks in the table that loadL2OidTable fills, so printTopo and printNode load it before any
    // row is printed. Without a matching entry the verdict is No.
    L2OidEntry* e = findL2OidEntry(oid.c_str(), addr.c_str());
    std::string verdict = e != nullptr && e->isLayer2 == 1 ? "Yes" : "No";
    // The first failing test gives the reason: a node that is neither a connector nor reachable by
    // SNMP is reported as not a connector.
    if (!connector)
        verdict += " (node is not a connector)";
    else if (gateway)
        verdict += " (node is a gateway)";
    else if (!snmp)
        verdict += " (node is not SNMP)";
    else if (!managed)
        verdict += " (node is not managed)";
    std::string id = formatInt(static_cast<int>(o.obj_id));
    std::string status = statusName(static_cast<int>(o.obj_status));
    std::string l2 = statusName(static_cast<int>(n->node_l2status));
    // The general word for an undetermined status is replaced in this column, so that a missing
    // layer-2 status reads as Unset.
    if (l2 == "Unknown") l2 = "Unset";
    printf("%6s %-1.1s %-22s  %-9s  %-9s   %-15s  %-30s  %-3s\n", id.c_str(), removed(o) ? "*" : " ",
           o.obj_name ? o.obj_name : "", status.c_str(), l2.c_str(), addr.c_str(), oid.c_str(), verdict.c_str());
}

// ---- members ----------------------------------------------------------------------

// Prints a handle's pair list and frees it.
void printHandleList(Wrapper list, int flags, bool once) {
    // The pair list is gone after this call, so nothing may keep a pointer into it. With once set,
    // a node that occurs in several pairs is printed a single time.
    if (once)
        printNodeListOnce(list, flags);
    else
        printObjectList(list, flags);
    // The store's lists and the records in them are the caller's.
    if (list != nullptr) wrapperListFreeAll(list);
}

void members(TopoObjList set, Wrapper (*fromHandle)(TopoHandle), TopoHandle th, int flags, const char* caption,
             const char* warning) {
    // Prints one group of members from the first source available: the set held by the record,
    // else the list the handle supplies, else a warning. A set that is present is used without
    // asking the handle.
    bool l2 = (flags & TOPO_PRINT_LAYER2) != 0;
    // The report heading takes the place of the caption. The caption's text is not used then, but
    // it must not be null, which is why printTopo passes an empty one.
    if (l2 && caption != nullptr)
        l2Header();
    else if (!(flags & TOPO_PRINT_ONELINE) && caption != nullptr)
        fputs(caption, stdout);
    if (set != nullptr) {
        // Set here for the set's entries; on the other branch printPairs does it.
        firstLine = true;
        printObjList(set, flags);
    } else if (th != nullptr && th->swtch != nullptr && fromHandle != nullptr) {
        printHandleList(fromHandle(th), flags, false);
    } else {
        fputs(warning, stderr);
    }
}

// These three follow swtch without a test, which members has done before calling. When the handle
// lacks the function they return null, which printPairs reports as an empty list in the detailed
// form.
Wrapper allNets(TopoHandle th) { return th->swtch->listNetworks ? th->swtch->listNetworks(th) : nullptr; }
Wrapper allSegs(TopoHandle th) { return th->swtch->listSegments ? th->swtch->listSegments(th) : nullptr; }
Wrapper allNodes(TopoHandle th) { return th->swtch->listNodes ? th->swtch->listNodes(th) : nullptr; }

void printTopo(TopoInfo t, int flags) {
    TopoHandle th = handleOf(t->topo_obj);
    if (flags & TOPO_PRINT_LAYER2) {
        // The layer-2 report goes straight to the nodes, whether or not members were asked for,
        // and skips the summary, networks and segments.
        loadL2OidTable();
        members(t->topo_nodes, allNodes, th, flags & ~TOPO_PRINT_MEMBERS, "", "WARNING: Could not get nodes.\n");
        return;
    }
    if (flags & TOPO_PRINT_ONELINE)
        oneLine(&t->topo_obj, nullptr, flags);
    else
        detailTopo(t);
    if (!(flags & TOPO_PRINT_MEMBERS)) return;
    // The members flag is taken off, so the networks and segments listed below do not expand in
    // turn and repeat the nodes.
    int sub = flags & ~TOPO_PRINT_MEMBERS;
    members(t->topo_nets, allNets, th, sub, "\nNETWORKS:\n\n", "WARNING: Could not get networks.\n");
    members(t->topo_segs, allSegs, th, sub, "\nSEGMENTS:\n\n", "WARNING: Could not get segments.\n");
    members(t->topo_nodes, allNodes, th, sub, "\nNODES:\n\n", "WARNING: Could not get nodes.\n");
}

void printNetwork(Network n, int flags) {
    if (flags & TOPO_PRINT_LAYER2) {
        printf("%s is not a Layer 2 node.\n", n->net_obj.obj_name ? n->net_obj.obj_name : "");
        return;
    }
    // Set before any member is printed, so that nodes reached from here show their interfaces in
    // this network alone. It is cleared at the end; if it stayed set, later listings would
    // silently lose interfaces.
    curNet = n;
    if (flags & TOPO_PRINT_ONELINE)
        oneLine(&n->net_obj, nullptr, flags);
    else
        detailNetwork(n);
    if (flags & TOPO_PRINT_MEMBERS) {
        int sub = flags & ~TOPO_PRINT_MEMBERS;
        bool detailed = !(flags & TOPO_PRINT_ONELINE);
        TopoHandle th = handleOf(n->net_obj);
        // Tested once for both lists below, which ask the handle when the record holds no set of
        // its own.
        bool canAsk = th != nullptr && th->swtch != nullptr;
        if (detailed) fputs("\n SEGMENTS:\n\n", stdout);
        if (n->net_segs != nullptr) {
            firstLine = true;
            printObjList(n->net_segs, sub);
        } else if (canAsk && th->swtch->listSegsInNet) {
            printHandleList(th->swtch->listSegsInNet(th, n->net_obj.obj_id), sub, false);
        } else {
            fputs("WARNING: Could not get segments for network.\n", stderr);
        }
        if (detailed) fputs("\nNODES:\n\n", stdout);
        if (n->net_ifs != nullptr) {
            firstLine = true;
            printObjList(n->net_ifs, sub | TOPO_PRINT_SECOND);
        } else if (canAsk && th->swtch->listNodesInNet) {
            // Printed once per node: printNode walks all its interfaces and the filter keeps those
            // of this network, so a repeated node would show the same interfaces again.
            printHandleList(th->swtch->listNodesInNet(th, n->net_obj.obj_id), sub, true);
        } else {
            fputs("WARNING: Could not get nodes for network.\n", stderr);
        }
    }
    curNet = nullptr;
}

void printSegment(Segment s, int flags) {
    if (flags & TOPO_PRINT_LAYER2) {
        printf("%s is not a Layer 2 node.\n", s->seg_obj.obj_name ? s->seg_obj.obj_name : "");
        return;
    }
    // Works like curNet in printNetwork: set around the members and cleared before leaving. The
    // layer-2 return above comes before it is set.
    curSeg = s;
    if (flags & TOPO_PRINT_ONELINE)
        oneLine(&s->seg_obj, nullptr, flags);
    else
        detailSegment(s);
    if (flags & TOPO_PRINT_MEMBERS) {
        int sub = flags & ~TOPO_PRINT_MEMBERS;
        if (!(flags & TOPO_PRINT_ONELINE)) fputs("\nNODES:\n\n", stdout);
        TopoHandle th = handleOf(s->seg_obj);
        if (s->seg_members != nullptr) {
            // The second object of each pair is wanted here. printPairs does not look for repeats
            // in that case, so each pair's object is printed.
            printNodeListOnce(s->seg_members, sub | TOPO_PRINT_SECOND);
        } else if (th != nullptr && th->swtch != nullptr && th->swtch->listNodesInSeg) {
            printHandleList(th->swtch->listNodesInSeg(th, s->seg_obj.obj_id), sub, true);
        } else {
            fputs("WARNING: Could not get nodes for segment.\n", stdout);
        }
    }
    curSeg = nullptr;
}

void printNode(NodeInfo n, int flags) {
    if (flags & TOPO_PRINT_LAYER2) {
        loadL2OidTable();
        l2Header();
        l2Line(n, flags);
        return;
    }
    if (flags & TOPO_PRINT_ONELINE) {
        // In the one-line form the node has a line of its own when object ids are asked for.
        // Otherwise its interfaces stand for it, as their lines carry its id and name, and a node
        // without interfaces leaves no line.
        if (flags & TOPO_PRINT_OID) oneLine(&n->node_obj, nullptr, flags);
    } else {
        detailNode(n);
    }
    // The chain is walked to its end, whatever it holds.
    for (IfInfo i = n->node_ifs; i != nullptr; i = i->if_next) printObject(&i->if_obj, flags & ~TOPO_PRINT_MEMBERS);
}

void printInterface(IfInfo i, int flags) {
    if (flags & TOPO_PRINT_LAYER2) {
        printf("Interface %s is not a Layer 2 node.\n", formatIpAddress(i->if_obj.obj_addr));
        return;
    }
    // Both filters may apply. For a node with interfaces in networks 5 and 7, listing network 5
    // prints the first and passes over the second.
    if (curNet != nullptr && i->if_netid != curNet->net_obj.obj_id) return;
    if (curSeg != nullptr && i->if_segid != curSeg->seg_obj.obj_id) return;
    if (flags & TOPO_PRINT_ONELINE)
        oneLine(&i->if_obj, i->if_node, flags);
    else
        detailInterface(i);
}

// Walks a list whose first element is a mere head: printing starts at its successor and stops on
// coming back to the head or at a null link. A null list gets a message in the detailed form,
// while a lone head prints nothing.
void printPairs(Wrapper list, int flags, bool once) {
    if (list == nullptr) {
        if (!(flags & TOPO_PRINT_ONELINE)) fputs("\nEMPTY LIST\n", stdout);
        return;
    }
    firstLine = true;
    bool second = (flags & TOPO_PRINT_SECOND) != 0;
    std::vector<TopoObjectId> printed;
    printed.reserve(1024);
    for (Wrapper w = list->next; w != nullptr && w != list; w = w->next) {
        Obj o = static_cast<Obj>(second ? w->second : w->first);
        if (o == nullptr) continue;
        // Nodes are compared by object id, not by pointer, so two records with the same id count
        // as one. Other kinds of record are never held back.
        if (once && !second && o->obj_ttype == TOPO_NODE) {
            bool seen = false;
            // A plain search through the ids printed so far, so the cost grows with the square of
            // the number of nodes.
            for (TopoObjectId id : printed)
                if (id == o->obj_id) {
                    seen = true;
                    break;
                }
            if (seen) continue;
            // Grows in steps of 128 once the first 1024 places are used up.
            if (printed.size() == printed.capacity()) printed.reserve(printed.size() + 128);
            printed.push_back(o->obj_id);
        }
        // The flag for the second object belongs to this list, so it is taken off before the
        // record is printed and cannot affect lists nested below it.
        printObject(o, flags & ~TOPO_PRINT_SECOND);
    }
}

}  // namespace

// Entry point for a single record, and also used by printNode for each interface and by printPairs
// for each list element, so the rule on removed records holds at those levels too.
void printObject(Obj record, int flags) {
    if (record == nullptr) return;
    // A removed record is skipped together with what hangs below it: the interfaces of a removed
    // node are not visited.
    if (removed(*record) && !(flags & TOPO_PRINT_REMOVED)) return;
    switch (record->obj_ttype) {
        // The casts rely on the common part standing at the start of each kind of record, and on
        // obj_ttype naming the true kind.
        case TOPO_TOPINFO: printTopo(reinterpret_cast<TopoInfo>(record), flags); break;
        case TOPO_NETWORK: printNetwork(reinterpret_cast<Network>(record), flags); break;
        case TOPO_SEGMENT: printSegment(reinterpret_cast<Segment>(record), flags); break;
        case TOPO_NODE: printNode(reinterpret_cast<NodeInfo>(record), flags); break;
        case TOPO_IF: printInterface(reinterpret_cast<IfInfo>(record), flags); break;
        default: break;
    }
}

void printObjectList(Wrapper list, int flags) {
    printPairs(list, flags, false);
}

// Repeats are held back for nodes in the first place of a pair; with TOPO_PRINT_SECOND set this
// behaves like printObjectList.
void printNodeListOnce(Wrapper list, int flags) {
    printPairs(list, flags, true);
}

void printListHeader(int flags) {
    // Detailed listings caption each value themselves, so they need no column heading.
    if (!(flags & TOPO_PRINT_ONELINE)) return;
    // The combined case has to come first, or the test for object ids alone would catch it and the
    // heading would not mention link addresses.
    if ((flags & TOPO_PRINT_OID) && (flags & TOPO_PRINT_LLA))
        fputs("CLASS    OBJECT ID(S)   OBJECT               STATUS    IP ADDRESS      SNMP OID/LLA\n", stdout);
    else if (flags & TOPO_PRINT_OID)
        fputs("CLASS    OBJECT ID(S)   OBJECT               STATUS    IP ADDRESS      SNMP OID\n", stdout);
    else if (flags & TOPO_PRINT_LLA)
        fputs("CLASS    OBJECT ID(S)   OBJECT               STATUS    IP ADDRESS      LINK ADDRESS\n", stdout);
    else if (flags & TOPO_PRINT_LAYER2)
        fputs(kL2Header, stdout);
    else
        fputs("CLASS    OBJECT ID      OBJECT               STATUS    IP ADDRESS\n", stdout);
}
