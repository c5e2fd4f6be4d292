// QZeRegister and QZeDeregister: event sieves created and deleted over the
// postmaster with the library's own CMIS request primitives, one confirmed
// asynchronous request per node; the confirmations come later through
// mp_receive.
//
// The request objects are public descriptor lists built on the stack for
// each node, so concurrent calls share nothing but the session.
#include <qzhost.h>
#include <qzlookup.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "mpapi_int.h"
#include "xmp_at.h"
#include "xmp_cmis.h"
#include "xmp_sieve.h"
#include "xmp_tables.h"

namespace {

constexpr OM_type kLqnInetAddr = 21089;

struct Oid {
    OM_object_identifier id{0, nullptr};
    Oid() = default;
    Oid(const Oid&) = delete;
    Oid& operator=(const Oid&) = delete;
    ~Oid() {
        if (id.elements) at_free(id.elements);
    }
    bool make(OM_uint32 n, const uint32_t* arcs) { return at_array_to_oid(n, arcs, &id) == OM_SUCCESS; }
    OM_string str() const { return OM_string{id.length, id.elements}; }
};

OM_string classOf(const OM_uint8* octets) { return OM_string{10, const_cast<OM_uint8*>(octets)}; }

OM_descriptor classDesc(const OM_string& s) {
    OM_descriptor d{OM_CLASS, OM_S_OBJECT_IDENTIFIER_STRING, {}};
    d.value.string = s;
    return d;
}
OM_descriptor stringDesc(OM_type t, OM_syntax syntax, const OM_string& s) {
    OM_descriptor d{t, syntax, {}};
    d.value.string = s;
    return d;
}
OM_descriptor objectDesc(OM_type t, OM_object o) {
    OM_descriptor d{t, OM_S_OBJECT, {}};
    d.value.object = OM_padded_object{0, o};
    return d;
}
constexpr OM_descriptor kEnd{OM_NO_MORE_TYPES, OM_S_NO_MORE_SYNTAXES, {}};

// The context of every request: confirmed and asynchronous, private.
struct Context {
    OM_private_object obj = nullptr;
    OM_sint32 make(OM_workspace ws, OM_return_code* omError) {
        *omError = om_create(xomClass(IMP_D_MP_C_CONTEXT), OM_TRUE, ws, &obj);
        if (*omError != OM_SUCCESS) {
            obj = nullptr;
            return QZE_REG_CREATE_CONTEXT;
        }
        OM_descriptor v[3] = {{MP_MODE, OM_S_ENUMERATION, {}}, {MP_ASYNCHRONOUS, OM_S_BOOLEAN, {}}, kEnd};
        v[0].value.enumeration = MP_T_CONFIRMED;
        v[1].value.boolean = OM_TRUE;
        *omError = om_put(obj, OM_REPLACE_ALL, v, nullptr, 0, 0);
        return *omError == OM_SUCCESS ? 0 : QZE_REG_PUT_CONTEXT;
    }
    // Deleting it; the failure code or 0.
    OM_sint32 release(OM_return_code* omError) {
        if (!obj) return 0;
        OM_return_code rc = om_delete(obj);
        obj = nullptr;
        if (rc != OM_SUCCESS) {
            *omError = rc;
            return QZE_REG_DELETE_CONTEXT;
        }
        return 0;
    }
    ~Context() {
        if (obj) om_delete(obj);
    }
    static OM_object_identifier xomClass(const OM_uint8* octets) {
        return OM_object_identifier{10, const_cast<OM_uint8*>(octets)};
    }
};

// The first IPv4 address of a host name, or false.
bool resolve(const char* name, OM_uint8 out[4]) {
    struct hostent* h = name ? gethostbyname_new(name) : nullptr;
    if (!h || h->h_addrtype != AF_INET || h->h_length < 4 || !h->h_addr_list || !h->h_addr_list[0]) return false;
    memcpy(out, h->h_addr_list[0], 4);
    return true;
}

// The name of the manager's own system: the server's on a client station,
// this host's otherwise.
bool selfName(std::string* name) {
    if (ZRisClient()) {
        char* server = QZDefaultServerName();
        if (!server) return false;
        name->assign(server, strnlen(server, 255));
        free(server);
    } else {
        char host[257] = {};
        if (gethostname(host, 256) != 0) return false;
        name->assign(host);
    }
    return !name->empty();
}

// A confirm entry at the front of the list; 0 or the memory failure.
OM_sint32 addConfirm(QZeConvConfirm** list, const QZeConvAddress& address, OM_sint invoke, MP_status status) {
    auto* c = static_cast<QZeConvConfirm*>(malloc(sizeof(QZeConvConfirm)));
    if (!c) return QZE_REG_NO_MEMORY;
    c->address = address;
    c->invoke_id = invoke;
    c->status = status;
    c->next = *list;
    *list = c;
    return 0;
}

// A sieve created at the system of address; its request's invoke id and
// status in *invoke and *status.
OM_sint32 buildSieve(OM_private_object session, OM_workspace ws, const QZeConvAddress& address,
                     OM_private_object filter, OM_sint* invoke, MP_status* status, OM_return_code* omError) {
    Context ctx;
    OM_sint32 rc = ctx.make(ws, omError);
    if (rc != 0) return rc;
    Oid sieveClass, systemId;
    if (!sieveClass.make(11, EVENT_SIEVE_OBJECT_ID) || !systemId.make(8, CMOT_SYSTEM_ID_ATTRIBUTE_ID))
        return QZE_CONV_BAD_OID;
    OM_uint8 inet[4];
    if (address.t == 0)
        memcpy(inet, address.u.ipaddr, 4);
    else if (address.t == 1) {
        if (!resolve(address.u.host, inet)) return QZE_REG_NO_HOST;
    } else
        return QZE_REG_BAD_KIND;

    const OM_uint8 objectClass[10] = XMP_CMIS_CLASS_OID(XMP_CMIS_OBJECT_CLASS);
    const OM_uint8 createInstance[10] = XMP_CMIS_CLASS_OID(XMP_CMIS_CREATE_OBJECT_INSTANCE);
    const OM_uint8 objectInstance[10] = XMP_CMIS_CLASS_OID(XMP_CMIS_OBJECT_INSTANCE);
    const OM_uint8 createArgument[10] = XMP_CMIS_CLASS_OID(XMP_CMIS_CMIS_CREATE_ARGUMENT);
    OM_descriptor systemValue[] = {classDesc(OM_string{C_LQN_CMOT_SYSTEM_ID.length, C_LQN_CMOT_SYSTEM_ID.elements}),
                                   stringDesc(kLqnInetAddr, OM_S_OCTET_STRING, OM_string{4, inet}), kEnd};
    OM_descriptor ava[] = {classDesc(classOf(IMP_D_MP_C_AVA)),
                           stringDesc(MP_NAMING_ATTRIBUTE_ID, OM_S_OBJECT_IDENTIFIER_STRING, systemId.str()),
                           objectDesc(MP_NAMING_ATTRIBUTE_VALUE, systemValue), kEnd};
    OM_descriptor rdn[] = {classDesc(classOf(IMP_D_MP_C_DS_RDN)), objectDesc(MP_AVAS, ava), kEnd};
    OM_descriptor dn[] = {classDesc(classOf(IMP_D_MP_C_DS_DN)), objectDesc(MP_RDNS, rdn), kEnd};
    OM_descriptor superior[] = {classDesc(classOf(objectInstance)), objectDesc(MP_DISTINGUISHED_NAME, dn), kEnd};
    OM_descriptor instance[] = {classDesc(classOf(createInstance)), objectDesc(MP_SUPERIOR_OBJECT_INSTANCE, superior),
                                kEnd};
    OM_descriptor cls[] = {classDesc(classOf(objectClass)),
                           stringDesc(MP_GLOBAL_FORM, OM_S_OBJECT_IDENTIFIER_STRING, sieveClass.str()), kEnd};
    OM_descriptor arg[] = {classDesc(classOf(createArgument)), objectDesc(MP_MANAGED_OBJECT_CLASS, cls),
                           objectDesc(MP_CREATE_OBJECT_INSTANCE, instance), kEnd, kEnd};
    if (filter) arg[3] = objectDesc(MP_ATTRIBUTE_LIST, filter);

    OM_private_object result = nullptr;
    *status = mp_create_req(session, ctx.obj, arg, &result, invoke);
    if (result) om_delete(result);
    return ctx.release(omError);
}

// The sieve of node deleted; its request's invoke id and status.
OM_sint32 deleteSieve(OM_private_object session, OM_workspace ws, const QZeConvDeregNode& node, OM_sint* invoke,
                      MP_status* status, OM_return_code* omError) {
    Context ctx;
    OM_sint32 rc = ctx.make(ws, omError);
    if (rc != 0) return rc;
    Oid sieveClass;
    if (!sieveClass.make(11, EVENT_SIEVE_OBJECT_ID)) return QZE_CONV_BAD_OID;
    const OM_uint8 objectClass[10] = XMP_CMIS_CLASS_OID(XMP_CMIS_OBJECT_CLASS);
    const OM_uint8 deleteArgument[10] = XMP_CMIS_CLASS_OID(XMP_CMIS_CMIS_DELETE_ARGUMENT);
    OM_descriptor cls[] = {classDesc(classOf(objectClass)),
                           stringDesc(MP_GLOBAL_FORM, OM_S_OBJECT_IDENTIFIER_STRING, sieveClass.str()), kEnd};
    OM_descriptor arg[] = {classDesc(classOf(deleteArgument)), objectDesc(MP_BASE_MANAGED_OBJECT_CLASS, cls),
                           objectDesc(MP_BASE_MANAGED_OBJECT_INSTANCE, node.instance), kEnd};
    OM_private_object result = nullptr;
    *status = mp_delete_req(session, ctx.obj, arg, &result, invoke);
    if (result) om_delete(result);
    return ctx.release(omError);
}

}  // namespace

extern "C" {

OM_sint32 QZeRegister(OM_private_object session, OM_workspace workspace, QZeConvRegNode* node_list,
                      OM_private_object filter_attribute, QZeConvConfirm** confirm_list, OM_return_code* om_error) {
    OM_return_code ignored = OM_SUCCESS;
    OM_return_code& omError = om_error ? *om_error : ignored;
    omError = OM_SUCCESS;
    if (!confirm_list) return QZE_NULL_ARGUMENT;
    std::string self;
    QZeConvAddress own{};
    own.t = 0;
    if (!selfName(&self) || !resolve(self.c_str(), own.u.ipaddr)) return QZE_REG_NO_SELF;

    OM_sint32 result = 0;
    *confirm_list = nullptr;
    auto handle = [&](const QZeConvAddress& address) {
        OM_sint invoke = -1;
        MP_status status = MP_SUCCESS;
        OM_return_code nodeError = OM_SUCCESS;
        OM_sint32 rc = buildSieve(session, workspace, address, filter_attribute, &invoke, &status, &nodeError);
        if (nodeError != OM_SUCCESS) omError = nodeError;
        if (rc != 0) result = rc;
        rc = addConfirm(confirm_list, address, invoke, status);
        if (rc != 0) result = rc;
    };
    handle(own);
    for (QZeConvRegNode* n = node_list; n; n = n->next) {
        const QZeConvAddress& a = n->address;
        if (a.t == 0 && memcmp(a.u.ipaddr, own.u.ipaddr, 4) == 0) continue;
        if (a.t == 1 && a.u.host && self == a.u.host) continue;
        if (a.t != 0 && a.t != 1) continue;
        handle(a);
    }
    return result;
}

OM_sint32 QZeDeregister(OM_private_object session, OM_workspace workspace, QZeConvDeregNode* sieve_list,
                        QZeConvConfirm** confirm_list, OM_return_code* om_error) {
    OM_return_code ignored = OM_SUCCESS;
    OM_return_code& omError = om_error ? *om_error : ignored;
    omError = OM_SUCCESS;
    if (!confirm_list) return QZE_NULL_ARGUMENT;
    char host[257] = {};
    OM_uint8 inet[4];
    if (gethostname(host, 256) != 0 || !resolve(host, inet)) return QZE_REG_NO_SELF;
    OM_sint32 result = 0;
    *confirm_list = nullptr;
    for (QZeConvDeregNode* n = sieve_list; n; n = n->next) {
        OM_sint invoke = -1;
        MP_status status = MP_SUCCESS;
        OM_return_code nodeError = OM_SUCCESS;
        OM_sint32 rc = deleteSieve(session, workspace, *n, &invoke, &status, &nodeError);
        if (nodeError != OM_SUCCESS) omError = nodeError;
        if (rc != 0) result = rc;
        rc = addConfirm(confirm_list, n->address, invoke, status);
        if (rc != 0) result = rc;
    }
    return result;
}

}  // extern "C"
