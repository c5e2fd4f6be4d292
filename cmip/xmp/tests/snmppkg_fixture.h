// The SNMP package module as a station ships it: the built module installed
// in the test's /usr/QZ/lib, xmpcfg.dat written by the station's own install
// step, and a workspace whose registry loaded the module from there. Also
// a request record for the pack methods and a text form of objects.
#pragma once

#include <gtest/gtest.h>
#include <qzc_pei.h>

#include <cstdlib>
#include <string>

#include "mpapi_int.h"
#include "qztest.h"
#include "xmp_at.h"
#include "xmp_saf.h"
#include "xmp_snmp.h"
#include "xom_fixture.h"

namespace snmppkgtest {

inline const char kConfig[] = "/usr/QZ/conf/xmpcfg.dat";

// Runs the station's install step for the library; its exit status.
inline int runInstallStep() {
    return system("PREFIX=/usr/QZ sh " XMP_INSTALL_STEP " >/dev/null 2>&1");
}

// The built module at path installed as /usr/QZ/lib/<name>.so.
inline void installModule(const char* path = XMP_SNMPPKG_FILE, const char* name = "xmpsnmppkg") {
    std::string content = qztest::readFile(path);
    ASSERT_FALSE(content.empty()) << "the module was not built: " << path;
    ASSERT_EQ(system("mkdir -p /usr/QZ/lib /usr/QZ/conf"), 0);
    qztest::writeFile(std::string("/usr/QZ/lib/") + name + ".so", content, 0755);
}

inline OM_object_identifier snmpClass(OM_uint32 s) {
    static OM_uint8 ids[MP_SNMP_CLASS_COUNT][11];
    OM_uint8* p = ids[s - MP_SNMP_FIRST_CLASS];
    const OM_uint8 octets[10] = XMP_SNMP_CLASS_OID(s);
    memcpy(p, octets, 10);
    return OM_object_identifier{10, p};
}

enum : OM_uint32 {
    kApplicationSyntax = 3001, kObjectSyntax, kSimpleSyntax, kGetArgument, kGetResult, kResponse, kServiceError,
    kSetArgument, kSetResult, kTrapArgument, kVarBind
};

// One operation being built, as a request primitive sets it up, with the
// presentation message Msg of its protocol.
template <class Msg>
struct PackRequest {
    P_OP_REQ req{};
    Msg msg{};
    IMP_SAF_REQ saf{};
    explicit PackRequest(OM_workspace ws) {
        saf.preq = &req;
        saf.ppeimsg = &msg;
        saf.pws = reinterpret_cast<IMP_WS_TABLE*>(ws);
    }
    ~PackRequest() { _mp_free_list(saf.pmem); }
    PackRequest(const PackRequest&) = delete;
    PackRequest& operator=(const PackRequest&) = delete;
    // Packs o by its class's method into the target given, or into a null one.
    OM_return_code pack(OM_object o, void** target = nullptr) {
        void* t = nullptr;
        return _mp_sub_object_pack(o, &saf, target ? target : &t);
    }
    std::string destination() const {
        if (!req.destination_address) return "none";
        const auto& a = req.destination_address->u.rm_addr.u.addr.sin_addr;
        char text[32];
        const auto* b = reinterpret_cast<const OM_uint8*>(&a);
        snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
        return text;
    }
};

struct Request : PackRequest<PEISNMPMsg> {
    explicit Request(OM_workspace ws, int op = 0) : PackRequest(ws) { req.fu.op = op; }
};

inline std::string hexOf(const void* p, size_t n) {
    std::string s;
    char t[4];
    for (size_t i = 0; i < n; i++) {
        snprintf(t, sizeof t, "%02X", static_cast<const OM_uint8*>(p)[i]);
        s += t;
    }
    return s;
}

// An object as text: each present attribute that is not hidden by its table
// name, in table order; sub-objects in braces, value lists in brackets;
// integers signed, strings in hexadecimal.
inline std::string describe(OM_object h);
inline std::string valueText(OM_uint32 syntax, const void* slot) {
    switch (syntax) {
        case OM_S_OBJECT: return describe(*static_cast<const OM_object*>(slot));
        case OM_S_NULL: return "null";
        case OM_S_INTEGER:
        case OM_S_ENUMERATION: return std::to_string(*static_cast<const OM_sint32*>(slot));
        default: {
            const auto* s = static_cast<const OM_string*>(slot);
            return hexOf(s->elements, s->length);
        }
    }
}
inline std::string describe(OM_object h) {
    if (!h) return "{null}";
    IMP_OBJECT* o = mpapi::recordOf(h);
    const IMP_CONCRETE_DATA* cd = o->pri.pce->pdata;
    std::string out = "{";
    for (OM_uint32 i = 0; i < cd->num_attr; i++) {
        const IMP_ATTRIBUTE& a = cd->pattr_table[i];
        if (a.attr_syntax & IMP_HIDDEN) continue;
        OM_uint32 index = 0, present = 0;
        void* slot = nullptr;
        if (_mp_type_query(o, a.attr_type, &index, &present, &slot) != OM_SUCCESS || !present) continue;
        if (out.size() > 1) out += " ";
        out += std::string(a.pname) + "=";
        OM_uint32 syntax = a.attr_syntax & OM_S_SYNTAX;
        if (a.attr_syntax & IMP_MULTIVALUE) {
            out += "[";
            auto* list = static_cast<IMP_MVA*>(slot);
            for (LINK_element* e = list->next; e; e = e->next) {
                const auto* v = reinterpret_cast<IMP_MVA_VALUE*>(e);
                if (e != list->next) out += " ";
                out += syntax == OM_S_OBJECT ? describe(v->element.value.object.object)
                                             : valueText(syntax, &v->element.value);
            }
            out += "]";
        } else {
            out += valueText(syntax, slot);
        }
    }
    return out + "}";
}

class SnmpPackage : public xomtest::XomTest {
protected:
    void SetUp() override {
        installModule();
        if (HasFatalFailure()) return;
        ASSERT_EQ(runInstallStep(), 0);
        unsetenv("LAN_ZORVANE_PATH");
        xomtest::XomTest::SetUp();
    }
    OM_private_object create(OM_uint32 s, OM_boolean init = OM_TRUE) { return make(snmpClass(s), init); }
    void putAll(OM_private_object o, std::initializer_list<OM_descriptor> d) {
        xomtest::Source s(d);
        ASSERT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
    }
    OM_private_object ipAddress(const char* octets) {
        OM_private_object a = make(xomtest::oid(IMP_D_MP_C_NETWORK_ADDRESS, 10), OM_TRUE);
        putAll(a, {xomtest::lenDesc(MP_IP_ADDRESS, std::string(octets, 4), OM_S_OCTET_STRING)});
        return a;
    }
    // A binding of name (BER octets) to a value of the simple or the
    // application-wide syntax holding the descriptor given.
    OM_private_object binding(const std::string& name, OM_uint32 syntaxClass, OM_descriptor value) {
        OM_private_object inner = create(syntaxClass);
        putAll(inner, {value});
        OM_private_object outer = create(kObjectSyntax);
        putAll(outer, {xomtest::objDesc(syntaxClass == kSimpleSyntax ? MP_SIMPLE : MP_APPLICATION_WIDE, inner)});
        OM_private_object b = create(kVarBind);
        putAll(b, {xomtest::lenDesc(MP_NAME, name, OM_S_OBJECT_IDENTIFIER_STRING), xomtest::objDesc(MP_VALUE, outer)});
        om_delete(inner);
        om_delete(outer);
        return b;
    }
};

}  // namespace snmppkgtest
