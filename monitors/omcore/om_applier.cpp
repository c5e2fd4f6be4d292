#include "om_applier.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "om_arcs.h"
#include "om_text.h"
#include "vado.h"

namespace {

constexpr int kRefused = -999;

// The decimal value of a text's leading digits (no check).
int leadingInt(const std::string& s) {
    long v = strtol(s.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

// The record's parameters turned into graph API arguments by kind; any
// failed check marks the record refused.
struct TopologyApplier::Parms {
    const ParsedRecord& rec;
    bool bad = false;
    // The protocol buffers of a record: parent, own (and an arc's A end),
    // an arc's Z end.
    std::string protoParent, protoOwn, protoZ;
    std::string detailText;
    vadoOctetString detail{nullptr, 0};
    bool hasDetail = false;

    explicit Parms(const ParsedRecord& r) : rec(r) {}
    const std::string& t(int i) const { return rec.inparm[i]; }
    const char* text(int i) const { return rec.inparm[i].c_str(); }
    // Kind G into one of the buffers.
    char* graph(int i, std::string& buf) {
        const std::string& p = rec.inparm[i];
        buf = p.size() <= 3 ? "1.3.6.1.2.1.2.2.1.3." + p : p;
        // A protocol that the graph API's buffers could not hold refuses the record.
        if (buf.size() > 29) bad = true;
        return &buf[0];
    }
    int number(int i) {
        if (chknumeric(rec.inparm[i]) != 0) {
            bad = true;
            return 0;
        }
        return leadingInt(rec.inparm[i]);
    }
    const char* optional(int i) const { return rec.inparm[i] == "0" ? nullptr : rec.inparm[i].c_str(); }
    // Kind D of a creation: cut to 250.
    vadoOctetString* creationDetails(int i) {
        if (rec.inparm[i] == "0") return nullptr;
        detailText = rec.inparm[i].substr(0, 250);
        detail = {&detailText[0], static_cast<int32_t>(detailText.size())};
        return &detail;
    }
    // Kind D of a change: the whole text.
    vadoOctetString* changeDetails(int i) {
        if (rec.inparm[i] == "0") return nullptr;
        detailText = rec.inparm[i];
        detail = {&detailText[0], static_cast<int32_t>(detailText.size())};
        return &detail;
    }
    // An arc end's protocol by the binding.
    vadoProtocolType end(int binding, bool aEnd, int i, std::string& buf) {
        vadoProtocolType p;
        bool graphEnd = aEnd ? (binding == 4 || binding == 5) : (binding == 4 || binding == 6);
        if (graphEnd) {
            p.graphProtocol = graph(i, buf);
        } else {
            p.vertexProtocol = number(i);
        }
        return p;
    }
    int binding(int i) {
        int b = number(i);
        if (b < 4 || b > 7) bad = true;
        return b;
    }
};

template <class Call>
int TopologyApplier::withRetry(Call call, const char* failLine, int alsoOk) {
    int budget = 2;
    for (;;) {
        int result = static_cast<int>(call());
        int code = static_cast<int>(vadoGetError());
        if (code == 0 || code == alsoOk) return result;
        bool again = false;
        while (budget > 0) {
            --budget;
            if (zrotreconnect(code) == 0) {
                again = true;
                break;
            }
        }
        if (!again) {
            trace_.tracef(failLine, trace_.program().c_str(), vadoGetErrorMsg(code));
            return -code;
        }
    }
}

int TopologyApplier::zrotreconnect(int code) {
    if ((code == 29 || code == 24) && zrotinit_done == 1) {
        trace_.tracef("%s: VADO connection lost (%d) - will retry\n", trace_.program().c_str(), code);
        omVadoInit(arcDirect, zrotcheckon);
        int e = static_cast<int>(vadoGetError());
        if (e != 0 && e != 28) {
            trace_.tracef("%s: re-vadoInit failed: %s\n", trace_.program().c_str(), vadoGetErrorMsg(e));
            return -e;
        }
        int rc = static_cast<int>(vadoSetSynchronousCreation(static_cast<unsigned>(set_syn_st)));
        zrotinit_done = 1;
        return rc;
    }
    return code;
}

void TopologyApplier::close() {
    if (zrotinit_done) vadoDone();
    zrotinit_done = 0;
}

void TopologyApplier::setgdetails(const char* role, const std::string& value) {
    if ((strcmp(role, "ADDR") == 0 || strcmp(role, "DETAIL") == 0) && value != "0") {
        gdetailsText_ = value.substr(0, 250);
        gdetails_ = {&gdetailsText_[0], static_cast<int32_t>(gdetailsText_.size())};
    } else {
        gdetailsText_.clear();
        gdetails_ = {nullptr, 0};
    }
}

int TopologyApplier::sendvertexdetails(int protocol, const std::string& name) {
    vadoVertex v;
    memset(&v, 0, sizeof v);
    v.operation = AVC_OPERATION;
    v.validAttributes = VERTEXPROTOCOL_ATTR | VERTEXNAME_ATTR | VERTEXMANAGEMENTADDR_ATTR;
    v.vertexAttr.vertexProtocol = protocol;
    v.vertexAttr.vertexName = const_cast<char*>(name.c_str());
    v.vertexAttr.vertexManagementAddr = &gdetails_;
    return static_cast<int>(vadoVertexHandler(&v));
}

int TopologyApplier::sendgraphdetails(const char* protocol, const std::string& name) {
    vadoGraph g;
    memset(&g, 0, sizeof g);
    g.operation = AVC_OPERATION;
    g.validAttributes = GRAPHPROTOCOL_ATTR | GRAPHNAME_ATTR | GRAPHMANAGEMENTADDR_ATTR;
    g.graphAttr.graphProtocol = const_cast<char*>(protocol);
    g.graphAttr.graphName = const_cast<char*>(name.c_str());
    g.graphAttr.graphManagementAddr = &gdetails_;
    return static_cast<int>(vadoGraphHandler(&g));
}

int TopologyApplier::sendarcdetails(int binding, vadoProtocolType a, const std::string& aName, vadoProtocolType z,
                                    const std::string& zName, int arcNumber) {
    // The arc as the graph API keeps it: the handler takes its ends as given.
    std::string an = aName, zn = zName;
    if (omArcDirectionOn()) omCanonicalArcEnds(binding, a, an, z, zn);
    vadoArc arc;
    memset(&arc, 0, sizeof arc);
    arc.operation = AVC_OPERATION;
    arc.validAttributes = AENDPOINTPROTOCOL_ATTR | AENDPOINTNAME_ATTR | ZENDPOINTPROTOCOL_ATTR | ZENDPOINTNAME_ATTR |
                          ARCINDEXID_ATTR | ARCMANAGEMENTADDR_ATTR;
    arc.nameBinding = binding;
    arc.arcAttr.aEndpointProtocol = a;
    arc.arcAttr.aEndpointName = const_cast<char*>(an.c_str());
    arc.arcAttr.zEndpointProtocol = z;
    arc.arcAttr.zEndpointName = const_cast<char*>(zn.c_str());
    arc.arcAttr.arcIndexId = arcNumber;
    arc.arcAttr.arcManagementAddr = &gdetails_;
    return static_cast<int>(vadoArcHandler(&arc));
}

int TopologyApplier::procattrs(QZwObjectId obj, int nparms, const std::string* parms, int countIndex) {
    if (!attrsSeen_) {
        attrsSeen_ = true;
        vadoSetSynchronousCreation(4);
    }
    if (obj == 0) return 0;
    const std::string& count = parms[countIndex];
    if (chknumeric(count) != 0) {
        trace_.tracef("*** Invalid attribute count (%s) in data record\n", count.c_str());
        return -1;
    }
    long long n = strtoll(count.c_str(), nullptr, 10);
    if (n == 0) return 0;
    if (n < 0) {
        trace_.tracef("*** Invalid attribute count (%s) in data record\n", count.c_str());
        return -2;
    }
    int behind = nparms - countIndex - 1;
    if (trace_.level == 99) trace_.tracef("*** parmcnt (%d) attrcnt (%lld)\n", behind, n);
    int rc = fields_.ensuredb();
    if (rc != 0) return rc;
    int at = countIndex + 1;
    for (long long i = 0; i < n; ++i, at += 4) {
        if (nparms - at < 4) {
            trace_.writetrace("*** Invalid or not sufficient attribute parameters in data record\n");
            return -5;
        }
        const std::string& name = parms[at];
        const std::string& type = parms[at + 1];
        const std::string& length = parms[at + 2];
        if (name.empty() || name.size() > 240) {
            trace_.tracef("*** Invalid attribute name (%s) in data record\n", name.c_str());
            return -6;
        }
        if (type.empty() || chknumeric(type) != 0) {
            trace_.tracef("*** Invalid attribute type (%s) in data record\n", type.c_str());
            return -7;
        }
        if (length.empty() || chknumeric(length) != 0) {
            trace_.tracef("*** Invalid attribute value length (%s) in data record\n", length.c_str());
            return -7;
        }
        rc = fields_.setfield(obj, name, type, length, parms[at + 3]);
        if (rc < 0) return rc;
    }
    return 0;
}

int TopologyApplier::zrotcall(const ParsedRecord& record, const std::string& recline) {
    if (trace_.level == 99) trace_.writetrace("*** in zrotcall...\n");
    ParsedRecord rec = record;
    const int pi = rec.pi;
    for (int i = 0; i <= pi; ++i) {
        if (rec.inparm[i].empty()) return kRefused;
        unescparm(rec.inparm[i]);
    }
    Parms p(rec);
    const std::string& type = rec.inparm[0];
    const bool debug = trace_.level == 99;
    const int nparms = pi + 1;

    // The address and the attribute groups of a created or changed object.
    auto trailing = [&](int result, int addrIndex, int countIndex, auto sendDetails) {
        if (addrIndex > 0 && pi >= addrIndex) {
            setgdetails("ADDR", rec.inparm[addrIndex]);
            if (gdetails_.octetString) sendDetails();
        }
        if (pi >= countIndex && procattrs(topoObjectId, nparms, rec.inparm, countIndex) < 0) return kRefused;
        return result;
    };

    if (type == "01") {
        if (pi != 3) {
            dumpbadrec(trace_, recline);
            return kRefused;
        }
        arcDirect = leadingInt(rec.inparm[2]);
        zrotcheckon = leadingInt(rec.inparm[3]);
        if (zrotinit_done == 1) return 0;
        int rc = withRetry([&] { return omVadoInit(arcDirect, zrotcheckon); }, "%s: vadoInit failed: %s\n", 28);
        if (rc >= 0) zrotinit_done = 1;
        return rc;
    }
    if (type == "02") {
        if (pi != 0) return kRefused;
        if (zrotinit_done != 1) return 0;
        int rc = static_cast<int>(vadoDone());
        zrotinit_done = 0;
        return rc;
    }
    if (type == "04") {
        if (pi != 1) return kRefused;
        int v = p.number(1);
        if (p.bad) return kRefused;
        set_syn_st = v;
        int rc = static_cast<int>(vadoSetSynchronousCreation(static_cast<unsigned>(v)));
        int code = static_cast<int>(vadoGetError());
        if (code != 0) {
            trace_.tracef("%s: vadoSetSyn failed: %s\n", trace_.program().c_str(), vadoGetErrorMsg(code));
            return -code;
        }
        if (v == 0) {
            trace_.writetrace("*** vadoSetSyn value is Zero. Attribute data will not be processed\n");
            trace_.tracef("*** topo record=(%s)\n", recline.c_str());
        }
        return rc;
    }
    if (type == "10") {
        if (pi < 7) return kRefused;
        char* proto = p.graph(1, p.protoOwn);
        int layout = p.number(3);
        if (p.bad) return kRefused;
        vadoOctetString* det = p.creationDetails(7);
        if (debug) trace_.writetrace("*** calling vado cr-root..\n");
        int rc = withRetry(
            [&] { return vadoCreateRootGraph(proto, p.text(2), layout, p.optional(4), p.optional(5), p.optional(6), det); },
            "%s: vadoCreateRoot failed: %s\n", 20);
        if (debug) trace_.writetrace("*** back from vado cr-root..\n");
        if (rc < 0) return rc;
        topoObjectId = static_cast<QZwObjectId>(rc);
        return trailing(rc, 8, 9, [&] { sendgraphdetails(proto, rec.inparm[2]); });
    }
    if (type == "11" || type == "12") {
        if (pi < 9) return kRefused;
        char* parent = p.graph(1, p.protoParent);
        char* proto = p.graph(3, p.protoOwn);
        int layout = p.number(5);
        if (p.bad) return kRefused;
        vadoOctetString* det = p.creationDetails(9);
        bool box = type == "12";
        if (debug) trace_.writetrace(box ? "*** calling vado cr-big...\n" : "*** calling vado cr-graph..\n");
        int rc = withRetry(
            [&] {
                return box ? vadoCreateBoxInGraph(parent, p.text(2), proto, p.text(4), layout, p.optional(6),
                                                  p.optional(7), p.optional(8), det)
                           : vadoCreateGraphInGraph(parent, p.text(2), proto, p.text(4), layout, p.optional(6),
                                                    p.optional(7), p.optional(8), det);
            },
            box ? "%s: vadoCreateBIG failed: %s\n" : "%s: vadoCreateGIG failed: %s\n");
        if (debug) trace_.writetrace(box ? "*** back from vado cr-big...\n" : "*** back from vado cr-graph..\n");
        if (rc < 0) return rc;
        topoObjectId = static_cast<QZwObjectId>(rc);
        return trailing(rc, 10, 11, [&] { sendgraphdetails(proto, rec.inparm[4]); });
    }
    if (type == "13" || type == "16") {
        if (pi < 8) return kRefused;
        char* proto = p.graph(1, p.protoOwn);
        int vproto = p.number(3);
        int status = p.number(8);
        if (p.bad) return kRefused;
        vadoOctetString* det = p.creationDetails(7);
        bool inBox = type == "13";
        if (debug && inBox) trace_.writetrace("*** calling vado cr-vib...\n");
        int rc = withRetry(
            [&] {
                return inBox ? vadoCreateVertexInBox(proto, p.text(2), vproto, p.text(4), p.optional(5), p.optional(6),
                                                     det, status)
                             : vadoCreateVertexInGraph(proto, p.text(2), vproto, p.text(4), p.optional(5),
                                                       p.optional(6), det, status);
            },
            inBox ? "%s: vadoCreateVIB failed: %s\n" : "%s: vadoCreateVIG failed: %s\n");
        if (debug && inBox) trace_.writetrace("*** back from vado cr-vib...\n");
        if (rc < 0) return rc;
        topoObjectId = static_cast<QZwObjectId>(rc);
        return trailing(rc, 9, 10, [&] { sendvertexdetails(vproto, rec.inparm[4]); });
    }
    if (type == "15") {
        if (pi < 12) return kRefused;
        char* proto = p.graph(1, p.protoParent);
        int binding = p.binding(3);
        if (p.bad) return kRefused;
        vadoProtocolType a = p.end(binding, true, 4, p.protoOwn);
        vadoProtocolType z = p.end(binding, false, 6, p.protoZ);
        int arcNumber = p.number(8);
        int status = p.number(12);
        if (p.bad) return kRefused;
        vadoOctetString* det = p.creationDetails(11);
        if (debug) trace_.writetrace("*** calling vado cr-graph..\n");
        int rc = withRetry(
            [&] {
                return vadoCreateArcInGraph(proto, p.text(2), binding, a, p.text(5), z, p.text(7), arcNumber,
                                            p.optional(9), p.optional(10), det, status);
            },
            "%s: vadoCreateAIG failed: %s\n");
        if (rc < 0) return rc;
        topoObjectId = static_cast<QZwObjectId>(rc);
        return trailing(rc, 13, 14,
                        [&] { sendarcdetails(binding, a, rec.inparm[5], z, rec.inparm[7], arcNumber); });
    }
    if (type == "14" || type == "39") {
        if (pi < 4) return kRefused;
        int vproto = p.number(1);
        int sproto = p.number(3);
        if (p.bad) return kRefused;
        bool create = type == "14";
        return withRetry(
            [&] {
                return create ? vadoCreateUsingSap(vproto, p.text(2), sproto, p.text(4))
                              : vadoDeleteUsingSap(vproto, p.text(2), sproto, p.text(4));
            },
            create ? "%s: vadoCreateUSap failed: %s\n" : "%s: vadoDeleteUSap failed: %s\n");
    }
    if (type == "30" || type == "33") {
        if (pi < 2) return kRefused;
        char* proto = p.graph(1, p.protoOwn);
        if (p.bad) return kRefused;
        bool box = type == "33";
        return withRetry([&] { return box ? vadoDeleteBox(proto, p.text(2)) : vadoDeleteGraph(proto, p.text(2)); },
                         box ? "%s: vadoDeleteBox failed: %s\n" : "%s: vadoDeleteG failed: %s\n");
    }
    if (type == "31" || type == "32") {
        if (pi < 4) return kRefused;
        char* parent = p.graph(1, p.protoParent);
        char* proto = p.graph(3, p.protoOwn);
        if (p.bad) return kRefused;
        bool box = type == "32";
        return withRetry(
            [&] {
                return box ? vadoDeleteBoxFromGraph(parent, p.text(2), proto, p.text(4))
                           : vadoDeleteGraphFromGraph(parent, p.text(2), proto, p.text(4));
            },
            box ? "%s: vadoDeleteBFG failed: %s\n" : "%s: vadoDeleteGFG failed: %s\n");
    }
    if (type == "34" || type == "35") {
        if (pi < 4) return kRefused;
        char* proto = p.graph(1, p.protoOwn);
        int vproto = p.number(3);
        if (p.bad) return kRefused;
        bool box = type == "34";
        return withRetry(
            [&] {
                return box ? vadoDeleteVertexFromBox(proto, p.text(2), vproto, p.text(4))
                           : vadoDeleteVertexFromGraph(proto, p.text(2), vproto, p.text(4));
            },
            box ? "%s: vadoDeleteVFB failed: %s\n" : "%s: vadoDeleteVFG failed: %s\n");
    }
    if (type == "36") {
        if (pi < 2) return kRefused;
        int vproto = p.number(1);
        if (p.bad) return kRefused;
        return withRetry([&] { return vadoDeleteVertex(vproto, p.text(2)); }, "%s: vadoDeleteVertex failed: %s\n");
    }
    if (type == "37" || type == "51" || type == "55") {
        int need = type == "37" ? 6 : 7;
        if (pi < need) return kRefused;
        int binding = p.binding(1);
        if (p.bad) return kRefused;
        vadoProtocolType a = p.end(binding, true, 2, p.protoOwn);
        vadoProtocolType z = p.end(binding, false, 4, p.protoZ);
        int arcNumber = p.number(6);
        if (p.bad) return kRefused;
        if (type == "37")
            return withRetry(
                [&] { return vadoDeleteArc(binding, a, p.text(3), z, p.text(5), arcNumber); },
                "%s: vadoDeleteArc failed: %s\n");
        if (type == "51") {
            int status = p.number(7);
            if (p.bad) return kRefused;
            return withRetry(
                [&] { return vadoChangeArcStatus(binding, a, p.text(3), z, p.text(5), arcNumber, status); },
                "%s: vadoChangeAS failed: %s\n");
        }
        vadoOctetString* det = p.changeDetails(7);
        int rc = withRetry(
            [&] { return vadoChangeArcDetails(binding, a, p.text(3), z, p.text(5), arcNumber, det); },
            "%s: vadoChangeADet failed: %s\n");
        if (rc < 0 || pi < 8) return rc;
        // Looked up under the ends the graph API keeps it by.
        std::string an = rec.inparm[3], zn = rec.inparm[5];
        int b = binding;
        if (omArcDirectionOn()) omCanonicalArcEnds(b, a, an, z, zn);
        topoObjectId = vadoGetArcObjectId(b, a, an.c_str(), z, zn.c_str(), arcNumber);
        if (topoObjectId != 0 && procattrs(topoObjectId, nparms, rec.inparm, 8) < 0) return kRefused;
        return rc;
    }
    if (type == "38") {
        if (pi < 8) return kRefused;
        char* proto = p.graph(1, p.protoParent);
        int binding = p.binding(3);
        if (p.bad) return kRefused;
        vadoProtocolType a = p.end(binding, true, 4, p.protoOwn);
        vadoProtocolType z = p.end(binding, false, 6, p.protoZ);
        int arcNumber = p.number(8);
        if (p.bad) return kRefused;
        return withRetry(
            [&] { return vadoDeleteArcFromGraph(proto, p.text(2), binding, a, p.text(5), z, p.text(7), arcNumber); },
            "%s: vadoDeleteAFG failed: %s\n");
    }
    if (type == "50") {
        if (pi != 3) return kRefused;
        int vproto = p.number(1);
        if (p.bad) return kRefused;
        int status = leadingInt(rec.inparm[3]);
        return withRetry([&] { return vadoChangeVertexStatus(vproto, p.text(2), status); },
                         "%s: vadoChangeVS failed: %s\n");
    }
    if (type == "52") {
        if (pi < 3) return kRefused;
        int vproto = p.number(1);
        if (p.bad) return kRefused;
        vadoOctetString* det = p.changeDetails(3);
        int rc = withRetry([&] { return vadoChangeVertexDetails(vproto, p.text(2), det); },
                           "%s: vadoChangeVDet failed: %s\n");
        if (rc < 0 || pi < 4) return rc;
        topoObjectId = vadoGetVertexObjectId(vproto, p.text(2));
        if (topoObjectId != 0 && procattrs(topoObjectId, nparms, rec.inparm, 4) < 0) return kRefused;
        return rc;
    }
    if (type == "53" || type == "54") {
        if (pi < 3) return kRefused;
        char* proto = p.graph(1, p.protoOwn);
        if (p.bad) return kRefused;
        vadoOctetString* det = p.changeDetails(3);
        bool box = type == "53";
        int rc = withRetry(
            [&] {
                return box ? vadoChangeBoxDetails(proto, p.text(2), det) : vadoChangeGraphDetails(proto, p.text(2), det);
            },
            box ? "%s: vadoChangeBDet failed: %s\n" : "%s: vadoChangeGDet failed: %s\n");
        if (rc < 0 || pi < 4) return rc;
        topoObjectId = box ? vadoGetBoxObjectId(proto, p.text(2)) : vadoGetGraphObjectId(proto, p.text(2));
        if (topoObjectId != 0 && procattrs(topoObjectId, nparms, rec.inparm, 4) < 0) return kRefused;
        return rc;
    }
    return kRefused;
}
