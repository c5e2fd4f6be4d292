// The record printer: the interface's records as indented text on the
// output the stream reader binds, and the request and response calls that
// print what they would send.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qzcmapi.h"
#include "qzefake.h"

namespace {

int32_t g_request_id = 0;

FILE* out() { return fake_out(); }
void put(const char* s) { std::fputs(s, out()); }
template <class... A>
void say(const char* f, A... a) {
    std::fprintf(out(), f, a...);
}

std::string sub(const char* indent) {
    std::string s(indent ? indent : "");
    return s.size() < 38 ? s + "  " : "      ";
}

void ipv4(const uint8_t* a) { say("%d.%d.%d.%d\n", a[0], a[1], a[2], a[3]); }

void rawBytes(const uint8_t* p, int32_t n) {
    if (p && n > 0) std::fwrite(p, 1, static_cast<size_t>(n), out());
}

void titled(const char* indent, const char* title, int32_t length, const uint8_t* value) {
    say("%s%s\n%s  LENGTH: %d\n%s  VALUE: ", indent, title, indent, length, indent);
    rawBytes(value, length);
    put("\n");
}

void classId(const QZcObjectClass* c) {
    if (c && c->t == QZC_GLOBAL_FORM) {
        PrintObjectId(&c->u.globalForm);
    } else if (c && c->t == QZC_LOCAL_FORM) {
        say("%d\n", c->u.localForm);
    } else {
        put("\n");
    }
}

void objectSyntax(const char* in, const QZcObjectSyntax& os) {
    put("Object Syntax\n");
    switch (os.t) {
        case QZC_OS_ADDRESS:
            say("%sOBJECT SYNTAX TYPE:  NetworkAddress\n%s  VALUE: ", in, in);
            ipv4(os.u.address.u.ipAddress);
            return;
        case QZC_OS_COUNTER: say("%sOBJECT SYNTAX TYPE:  Counter\n%s  VALUE: %d\n", in, in, static_cast<int>(os.u.counter)); return;
        case QZC_OS_GAUGE: say("%sOBJECT SYNTAX TYPE:  Gauge\n%s  VALUE: %d\n", in, in, static_cast<int>(os.u.gauge)); return;
        case QZC_OS_TICKS: say("%sOBJECT SYNTAX TYPE:  TimeTicks\n%s  VALUE: %d\n", in, in, static_cast<int>(os.u.ticks)); return;
        case QZC_OS_NUMBER: say("%sOBJECT SYNTAX TYPE:  Integer\n%s  VALUE: %d\n", in, in, os.u.number); return;
        case QZC_OS_ARBITRARY:
        case QZC_OS_STRING:
            say("%sOBJECT SYNTAX TYPE:  %s\n%s  LENGTH: %d\n%s  VALUE: ", in,
                os.t == QZC_OS_STRING ? "Octet String" : "Arbitrary", in, os.u.string.length, in);
            rawBytes(os.u.string.value, os.u.string.length);
            put("\n");
            return;
        case QZC_OS_OBJECT:
            say("%sOBJECT SYNTAX TYPE:  Object\n%s  OBJECT REG ID: ", in, in);
            PrintObjectId(&os.u.object);
            return;
        case QZC_OS_EMPTY: say("%sOBJECT SYNTAX TYPE:  Empty\n", in); return;
        default: return;
    }
}

void systemId(const char* in, const QZcCmotSystemId& s) {
    put("Cmot System Id\n");
    static const char* titles[] = {"CMOT SYSTEMID TYPE: Arbitrary", nullptr, nullptr,
                                   "CMOT SYSTEMID TYPE: Domain Name", "CMOT SYSTEMID TYPE: Mac802 Address",
                                   "CMOT SYSTEMID TYPE: X121 Address", "CMOT SYSTEMID TYPE: NSAP",
                                   "CMOT SYSTEMID TYPE: Net Bios Name", "CMOT SYSTEMID TYPE: SNA Nam"};
    switch (s.t) {
        case QZC_SYSID_PROXY: say("%sCMOT SYSTEM ID TYPE:  Proxy Index\n%s  VALUE: %d\n", in, in, s.u.proxy); return;
        case QZC_SYSID_INET:
            say("%sCMOT SYSTEM ID TYPE:  Network Address\n%s  VALUE: ", in, in);
            ipv4(s.u.inetAddr);
            return;
        case QZC_SYSID_ADMIN:
            say("%sCMOT SYSTEM ID TYPE:  Admin Id\n%s  OBJECT REG ID: ", in, in);
            PrintObjectId(&s.u.adminId);
            return;
        default:
            if (s.t >= 0 && s.t <= 8 && titles[s.t]) titled(in, titles[s.t], s.u.string.length, s.u.string.value);
            return;
    }
}

void universal(const char* in, const QZcASN1UnivType& u) {
    put("ASN1 Universal Type\n");
    static const char* titles[16] = {nullptr,
                                     nullptr,
                                     "UNIV TYPE: Object Descriptor",
                                     nullptr,
                                     nullptr,
                                     "UNIV TYPE: Numeric String",
                                     "UNIV TYPE: Printable String",
                                     "UNIV TYPE: Teletex String",
                                     "UNIV TYPE: Videotex String",
                                     "UNIV TYPE: IA5 String",
                                     nullptr,
                                     nullptr,
                                     "UNIV TYPE: Graphic String",
                                     "UNIV TYPE: Visible String",
                                     "UNIV TYPE: General String",
                                     "UNIV TYPE: Character String"};
    switch (u.t) {
        case QZC_UNIV_BOOLEAN: say("%sUNIV TYPE:  Boolean\n%s  VALUE: %s\n", in, in, u.u.boolVal ? "TRUE" : "FALSE"); return;
        case QZC_UNIV_BITSTRING: {
            say("%sUNIV TYPE:  Bit String\n%s  LENGTH: %d\n%s  VALUE: ", in, in, u.u.bitString.length, in);
            int32_t n = u.u.bitString.length > 0 ? (u.u.bitString.length + 7) / 8 : 0;
            for (int32_t i = 0; u.u.bitString.value && i < n; i++) say("%x ", u.u.bitString.value[i]);
            put("\n");
            return;
        }
        case QZC_UNIV_REAL: say("%sUNIV TYPE:  Real\n%s  VALUE: %f\n", in, in, u.u.realVal); return;
        case QZC_UNIV_ENUMERATED: say("%sUNIV TYPE:  Enumerated\n%s  VALUE: %d\n", in, in, u.u.enumVal); return;
        case QZC_UNIV_UTCTIME:
        case QZC_UNIV_GENTIME:
            say("%sUNIV TYPE:  %s\n", in, u.t == QZC_UNIV_UTCTIME ? "UTC Time" : "Generalized Time");
            if (u.u.timeVal) PrintGenTime(in, u.u.timeVal);
            return;
        default:
            if (u.t >= 0 && u.t < 16 && titles[u.t]) titled(in, titles[u.t], u.u.string.length, u.u.string.value);
            return;
    }
}

void valueAt(const char* indent, const QZcValue* v, int depth) {
    if (!v) {
        put("\n");
        return;
    }
    // Records nest only as deep as the codec reads them.
    if (depth > QZC_MAPI_MAX_DEPTH + 2) {
        put("attribute value not implemented.\n");
        return;
    }
    const char* in = indent ? indent : "";
    std::string s = sub(in);
    switch (v->t) {
        case QZC_VAL_OS: objectSyntax(in, v->u.os); return;
        case QZC_VAL_SYSID: systemId(in, v->u.sysid); return;
        case QZC_VAL_ANY: PrintAnyType(in, &v->u.any); return;
        case QZC_VAL_REC: {
            say("Record Structure\n%sRECORD TYPE:  %s\n%sNBR RECORD COMPONENTS:  %d\n", in,
                v->u.rec.t ? "Set" : "Sequence", in, v->u.rec.n);
            const QZcValue* parts = static_cast<const QZcValue*>(v->u.rec.v);
            for (int32_t i = 0; parts && i < v->u.rec.n; i++) {
                say("%sATTRIBUTE VALUE TYPE: ", s.c_str());
                valueAt(s.c_str(), &parts[i], depth + 1);
            }
            return;
        }
        case QZC_VAL_TAG:
            say("Tagged Type\n%sCLASS:  %d\n%sCLASS NUMBER:  %d\n%sIMPLICIT FLAG:  %s\n", in, v->u.tag.asn1Class, in,
                v->u.tag.asn1ClassNumber, in, v->u.tag.implicitFlag ? "TRUE" : "FALSE");
            say("%sATTRIBUTE VALUE TYPE: ", s.c_str());
            valueAt(s.c_str(), static_cast<const QZcValue*>(v->u.tag.value), depth + 1);
            return;
        case QZC_VAL_UNIV: universal(in, v->u.univ); return;
        default: put("attribute value not implemented.\n"); return;
    }
}

void idLine(const char* title, const QZcObjectClass* c) {
    put(title);
    classId(c);
}

void getListHead(int32_t m, const QZcObjectClass* moc, const QZcObjectInstance* moi, const QZcGenTime* t) {
    if (m & 1) idLine("    OBJECT CLASS: ", moc);
    if ((m & 2) && moi) {
        put("    OBJECT INSTANCE: \n");
        PrintInstance(moi);
    }
    if ((m & 4) && t) {
        put("    CURRENT TIME: \n");
        PrintGenTime("      ", t);
    }
}

void attributeLines(const QZcAttribute* a) {
    if (!a) return;
    idLine("      ATTRIBUTE ID: ", &a->attributeId);
    put("      ATTRIBUTE VALUE TYPE: ");
    PrintValue("        ", &a->attributeValue);
}

void rsp(const char* name, int32_t bind, int32_t req, QZcOpParmsPair* vv) {
    say("COMMAND:  %s\n  BIND ID:  %d\n  REQUEST ID:  %d\n", name, bind, req);
    PrintParmList(vv);
}

}  // namespace

void PrintObjectId(const QZcObjectId* id) {
    for (int i = 0; id && id->id && i < id->length; i++) say(i ? ".%u" : "%u", id->id[i]);
    put("\n");
}

void PrintValue(const char* indent, const QZcValue* value) { valueAt(indent, value, 0); }

void PrintGenTime(const char* indent, const QZcGenTime* t) {
    const char* in = indent ? indent : "";
    if (!t) return;
    say("%s  GENERALIZED TIME: hour:minute:sec:msec = %d : %d : %d : %d\n", in, t->hour, t->minute, t->sec, t->msec);
    say("%s                    mon:mday:year        = %d : %d : %d\n", in, t->mon, t->mday, t->year);
    say("%s                    ofs_hour,ofs_min,utc = %d, %d, %d\n", in, t->ofs_hour, t->ofs_min, t->utc);
}

void PrintAnyType(const char* indent, const QZcAnyType* any) {
    put("Any Type\n");
    if (!any || !any->ptr) {
        put("    No value\n");
        return;
    }
    if (any->len <= 0) {
        say("  Decode as universal error #%d.\n", QZC_MAPI_MALFORMED);
        return;
    }
    for (int room = 10000; room < (1 << 26); room += room < 1000000 ? 10000 : room) {
        auto* work = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(room)));
        if (!work) {
            put("  Malloc out of memory");
            return;
        }
        QZcValue v{};
        int r = QZcDecodeAsUniversal(any->ptr, any->len, work, room, &v);
        if (r == -5) {
            std::free(work);
            continue;
        }
        if (r < 0) {
            std::free(work);
            say("  Decode as universal error #%d.\n", r);
            return;
        }
        std::string s = sub(indent);
        say("%sATTRIBUTE VALUE TYPE: ", s.c_str());
        PrintValue(s.c_str(), &v);
        std::free(work);
        return;
    }
    put("  Malloc out of memory");
}

void PrintInstance(const QZcObjectInstance* oi) {
    if (!oi) {
        put("\n");
        return;
    }
    // Only the two name forms hold relative names. The non-specific form's
    // length and octets lie where the count and the first name would: read
    // as names, a peer's octets became the pointers followed.
    const bool names = oi->t == QZC_OI_DN || oi->t == QZC_OI_LOCALDN;
    int32_t n = names ? oi->u.dn.n : 0;
    for (int32_t i = 0; n > 0 && i < n && i < QZC_DN_MAX; i++) {
        put("      REL DISTING NAME:\n");
        const QZcRelativeDistinguishedName* r = oi->u.dn.v[i];
        for (int32_t k = 0; r && k < r->n && k < QZC_RDN_MAX; k++) {
            put("        ATTRIBUTE ID: ");
            PrintObjectId(&r->ava[k].attributeType);
            put("        ATTRIBUTE VALUE TYPE: ");
            PrintValue("        ", &r->ava[k].attributeValue);
        }
    }
    put("\n");
}

void PrintObject(const QZcObject* o) {
    put("  OBJECT:\n");
    idLine("    OBJECT CLASS REG ID: ", o ? o->oc : nullptr);
    put("    OBJECT INSTANCE:\n");
    PrintInstance(o ? o->oi : nullptr);
}

void PrintCreateObject(const QZcCreateObject* o) {
    put("  OBJECT:\n");
    idLine("    OBJECT CLASS REG ID: ", o ? o->oc : nullptr);
    if (!o) return;
    put("    OBJECT INSTANCE TAG: ");
    if (o->t == 0) put("null object instance\n");
    if (o->t == 1) put("managed object instance\n");
    if (o->t == 8) put("superior object instance\n");
    if (o->t != 0) {
        put("    OBJECT INSTANCE:\n");
        PrintInstance(o->oi);
    }
}

void PrintAttrList(const QZcAttrList* l) {
    put("  ATTRIBUTE LIST:\n");
    for (int32_t i = 0; l && i < l->n && i < QZC_ATTR_LIST_MAX; i++) {
        if (!l->v[i]) continue;
        idLine("    ATTRIBUTE ID: ", &l->v[i]->attributeId);
        put("    ATTRIBUTE VALUE TYPE: ");
        PrintValue("      ", &l->v[i]->attributeValue);
    }
}

void PrintAttrIdList(const QZcAttrIdList* l) {
    put("  ATTRIBUTE ID LIST:\n");
    for (int32_t i = 0; l && i < l->n && i < QZC_ATTR_LIST_MAX; i++) idLine("    ATTRIBUTE ID: ", l->v[i]);
}

void PrintCmisError(const QZcErrors* e) {
    if (!e) {
        put(" NULL\n");
        return;
    }
    const void* d = e->u.noSuchObjectClass;
    switch (e->t) {
        case 0: put("no such object class\n"); idLine("    OBJECT CLASS: ", e->u.noSuchObjectClass); return;
        case 1: put("no such object instance\n"); PrintInstance(e->u.noSuchObjectInstance); return;
        case 2: put("access denied\n"); return;
        case 3: put("sync not supported\n"); if (d) say("    SYNC VALUE: %d\n", *e->u.syncNotSupported); return;
        case 4: put("invalid filter\n"); return;
        case 5: put("no such attribute id\n"); idLine("    ATTRIBUTE ID: ", e->u.noSuchAttribute); return;
        case 6:
            put("invalid attribute value\n");
            if (!d) return;
            idLine("    ATTRIBUTE ID: ", &e->u.invalidAttributeValue->attributeId);
            put("    ATTRIBUTE VALUE TYPE: ");
            PrintValue("      ", &e->u.invalidAttributeValue->attributeValue);
            return;
        case 7: {
            put("get list error\n");
            const QZcGetListError* g = e->u.getListError;
            if (!g) return;
            getListHead(g->m, g->moc, g->moi, g->currentTime);
            for (int32_t i = 0; i < g->n && i < QZC_ATTR_LIST_MAX; i++) {
                const QZcGetInfoStatus* s = g->v[i];
                if (!s) continue;
                if (s->t != 0) {
                    put("    Attribute:  ");
                    attributeLines(s->u.attribute);
                } else if (s->u.attributeIdError) {
                    int st = s->u.attributeIdError->errorStatus;
                    say("    Attribute Id Error:  %s\n", st == 2 ? "ACCESS DENIED" : st == 5 ? "NO SUCH ATTRIBUTE ID" : "invalid case");
                    idLine("      ATTRIBUTE ID: ", s->u.attributeIdError->attributeId);
                }
            }
            return;
        }
        case 8: {
            put("set list error\n");
            const QZcSetListError* g = e->u.setListError;
            if (!g) return;
            getListHead(g->m, g->moc, g->moi, g->currentTime);
            for (int32_t i = 0; i < g->n && i < QZC_ATTR_LIST_MAX; i++) {
                const QZcSetInfoStatus* s = g->v[i];
                if (!s) continue;
                if (s->t != 0) {
                    put("    Attribute:\n");
                    attributeLines(s->u.attribute);
                    continue;
                }
                const QZcAttributeError* ae = s->u.attributeError;
                if (!ae) continue;
                int st = ae->errorStatus;
                say("    Attribute Error:  %s\n", st == 2    ? "ACCESS DENIED"
                                                  : st == 5  ? "NO SUCH ATTRIBUTE ID"
                                                  : st == 6  ? "INVALID ATTRIBUTE VALUE"
                                                  : st == 24 ? "INVALID OPERATOR"
                                                  : st == 25 ? "INVALID OPERATION"
                                                             : "invalid case");
                if (ae->m & 4) {
                    static const char* ops[] = {"  QZc_MOD_REPLACE\n", "  QZc_MOD_ADDVALUES\n",
                                                "  QZc_MOD_REMOVEVALUES\n", "  QZc_MOD_SETTODEFAULT\n"};
                    put("MODIFY OPERATOR\n");
                    put(ae->modifyOperator >= 0 && ae->modifyOperator <= 3 ? ops[ae->modifyOperator]
                                                                           : "  ILLEGAL VALUE FOR MODIFY OPERATOR\n");
                }
                if (ae->attributeInfo) {
                    idLine("      ATTRIBUTE ID: ", ae->attributeInfo->attributeId);
                    if (ae->attributeInfo->m & 2) {
                        put("      ATTRIBUTE VALUE TYPE: ");
                        PrintValue("        ", ae->attributeInfo->attributeValue);
                    }
                }
            }
            return;
        }
        case 9:
            put("no such action\n");
            if (!d) return;
            idLine("    OBJECT CLASS: ", e->u.noSuchAction->moc);
            idLine("    ACTION TYPE ID: ", e->u.noSuchAction->actionType);
            return;
        case 10: {
            put("processing failure\n");
            const QZcProcessingFailure* p = e->u.processingFailure;
            if (!p) return;
            idLine("  OBJECT CLASS: ", p->moc);
            if (p->m == 2) {
                put("  OBJECT INSTANCE: ");
                PrintInstance(p->moi);
            }
            put("  ERROR ID: ");
            for (int i = 0; p->errorId.id && i < p->errorId.length; i++) say(i ? ".%u" : "%u", p->errorId.id[i]);
            put("  ERROR INFO TYPE: ");
            PrintAnyType("", p->errorInfo);
            return;
        }
        case 11: put("duplicate managed object instance\n"); PrintInstance(e->u.duplicateMOI); return;
        case 12: put("no such reference instance\n"); PrintInstance(e->u.noSuchRefObj); return;
        case 13:
            put("no such event type\n");
            if (!d) return;
            idLine("    OBJECT CLASS: ", e->u.noSuchEventType->moc);
            idLine("    EVENT TYPE ID: ", e->u.noSuchEventType->eventType);
            return;
        case 14:
            put("no such argument action\n");
            if (!d) return;
            if (e->u.noSuchArgumentAction->m & 1) idLine("    OBJECT CLASS: ", e->u.noSuchArgumentAction->moc);
            idLine("    ACTION TYPE ID: ", e->u.noSuchArgumentAction->actionType);
            return;
        case 15:
            put("invalid argument value action\n");
            if (!d) return;
            idLine("    ACTION TYPE ID: ", e->u.invalidArgumentValueAction->actionType);
            if (e->u.invalidArgumentValueAction->m & 2) {
                put("    ACTION INFO ARG: ");
                PrintAnyType("", e->u.invalidArgumentValueAction->actionInfoArg);
            }
            return;
        case 16:
            put("invalid scope\n");
            if (d) say("    SCOPE TAG : %d\n    SCOPE VALUE: %d\n", e->u.invalidScope->t, e->u.invalidScope->scope);
            return;
        case 17: put("invalid object instance\n"); PrintInstance(e->u.invalidObjectInstance); return;
        case 18: put("missing attribute value\n"); PrintAttrIdList(e->u.missingAttributeValue); return;
        case 19:
            put("class instance conflict\n");
            if (!d) return;
            idLine("    OBJECT CLASS: ", e->u.classInstanceConflict->oc);
            PrintInstance(e->u.classInstanceConflict->oi);
            return;
        case 20: {
            put("complexity limitation\n");
            const QZcComplexityLimitation* c = e->u.complexityLimitation;
            if (!c) return;
            if (c->m & 1) say("    SCOPE TAG : %d\n    SCOPE VALUE: %d\n", c->scope.t, c->scope.scope);
            if (c->m & 4) say("    SYNC VALUE: %d\n", c->sync);
            return;
        }
        case 102: put("mistyped argument\n"); return;
        case 103: put("unrecognized operation\n"); return;
        case 104: put("resource limitation\n"); return;
        case 141:
            put("no such argument event\n");
            if (!d) return;
            if (e->u.noSuchArgumentEvent->m & 1) idLine("    OBJECT CLASS: ", e->u.noSuchArgumentEvent->moc);
            idLine("    EVENT TYPE ID: ", e->u.noSuchArgumentEvent->eventType);
            return;
        case 151:
            put("invalid argument value event\n");
            if (!d) return;
            idLine("    EVENT TYPE ID: ", e->u.invalidArgumentValueEvent->eventType);
            if (e->u.invalidArgumentValueEvent->m & 2) {
                put("    EVENT INFO ARG: ");
                PrintAnyType("", e->u.invalidArgumentValueEvent->eventInfo);
            }
            return;
        default: say("code %d not implemented\n", e->t); return;
    }
}

void PrintParmList(const QZcOpParmsPair* vv) {
    for (; vv && vv->keyword; ++vv) {
        const void* v = vv->variable;
        switch (vv->keyword) {
            case 3:
                put("  ACTION REPLY :  ");
                if (v) PrintAnyType("    ", static_cast<const QZcAnyType*>(v));
                else put("NULL\n");
                break;
            case 4: {
                if (!v) {
                    put("  ACTION TYPE :  NULL\n");
                    break;
                }
                auto* t = static_cast<const QZcActionType*>(v);
                if (t->t == QZC_GLOBAL_FORM) idLine("  ACTION TYPE (global ID): ", t);
                if (t->t == QZC_LOCAL_FORM) say("  ACTION TYPE (local integer): %d\n", t->u.localForm);
                break;
            }
            case 6:
                if (v) PrintAttrList(static_cast<const QZcAttrList*>(v));
                else put("  ATTR_LIST :  NULL\n");
                break;
            case 7:
            case 11:
                if (v) PrintGenTime("", static_cast<const QZcGenTime*>(v));
                else put("  GENERALIZED TIME :  NULL\n");
                break;
            case 8:
                put("  ERROR: ");
                PrintCmisError(static_cast<const QZcErrors*>(v));
                break;
            case 12: {
                if (!v) {
                    put("  EVENT TYPE :  NULL\n");
                    break;
                }
                auto* t = static_cast<const QZcEventType*>(v);
                if (t->t == QZC_GLOBAL_FORM) idLine("  EVENT TYPE (global ID): ", t);
                if (t->t == QZC_LOCAL_FORM) say("  EVENT TYPE (local integer): %d\n", t->u.localForm);
                if (t->t == QZC_SNMP_TRAP_FORM) put("  EVENT TYPE: SNMP TRAP \n");
                break;
            }
            case 22: {
                if (!v) {
                    put("  DESTINATION ADDRESS :  NULL\n");
                    break;
                }
                auto* a = static_cast<const QZcAddress*>(v);
                if (a->t == QZC_ADDR_NODE_NAME) say("  DESTINATION ADDRESS (nodename): %s \n", a->u.node_name ? a->u.node_name : "");
                if (a->t == QZC_ADDR_NETWORK) {
                    put("  DESTINATION ADDRESS (IP address): ");
                    ipv4(a->u.network_address.u.ipAddress);
                }
                if (a->t == QZC_ADDR_LOCAL) say("  DESTINATION ADDRESS (local address): %d \n", static_cast<int>(a->u.laddr));
                break;
            }
            case 25:
                if (v) say("  LINKED_ID:  %d\n", *static_cast<const int32_t*>(v));
                else put("  LINKED_ID :  NULL\n");
                break;
            case 26:
                if (v) PrintObject(static_cast<const QZcObject*>(v));
                else put("  OBJECT :  NULL\n");
                break;
            default: break;
        }
    }
}

int FakeActionRsp(int32_t b, int32_t r, QZcOpParmsPair* vv) { return rsp("QZcActionRsp", b, r, vv), 0; }
int FakeCreateRsp(int32_t b, int32_t r, QZcOpParmsPair* vv) { return rsp("QZcCreateRsp", b, r, vv), 0; }
int FakeDeleteRsp(int32_t b, int32_t r, QZcOpParmsPair* vv) { return rsp("QZcDeleteRsp", b, r, vv), 0; }
int FakeEventRsp(int32_t b, int32_t r, QZcOpParmsPair* vv) { return rsp("QZcEventRsp", b, r, vv), 0; }
int FakeGetRsp(int32_t b, int32_t r, QZcOpParmsPair* vv) { return rsp("QZcGetRsp", b, r, vv), 0; }
int FakeSetRsp(int32_t b, int32_t r, QZcOpParmsPair* vv) { return rsp("QZcSetRsp", b, r, vv), 0; }

int FakeCreateReq(int32_t bind, QZcCreateObject* o, QZcOpParmsPair* vv, QZcRcvHandle* rcv, int32_t* status) {
    say("COMMAND:  QZcCreateReq\n  BIND ID:  %d\n", bind);
    PrintCreateObject(o);
    PrintParmList(vv);
    if (rcv) *rcv = 0;
    if (status) *status = 0;
    return ++g_request_id;
}

int FakeOperationReq(int kind, int32_t bind, QZcObject* o, QZcOpParmsPair* vv, QZcRcvHandle* rcv, int32_t* status) {
    static const char* names[] = {"QZcGetReq", nullptr, "QZcSetReq", "QZcEventReq", "QZcActionReq", nullptr, "QZcDeleteReq"};
    if (kind >= 0 && kind <= 6 && names[kind]) say("COMMAND:  %s\n", names[kind]);
    say("  BIND ID:  %d\n", bind);
    PrintObject(o);
    PrintParmList(vv);
    if (rcv) *rcv = 0;
    if (status) *status = 0;
    return ++g_request_id;
}

int FakeOpen(const char*, const char*, const char*, const char*, QZcRcvHandle* rcv) {
    if (rcv) *rcv = 0;
    g_request_id = 0;
    return 0;
}

int FakeClose(int32_t) { return 0; }
