// The API's records as trace parameters: each written as a value tree that
// QZcEncode encodes.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qzcerrors.h"
#include "qzcmapi.h"

namespace {

// Builds trees of QZcValue from API records and has QZcEncode turn them into octets.
// QZdEncodeQZcType picks the tree by type code, a two-part sequence for an attribute or an address
// and the tree of QZdProcessFilter for a filter, and writes through finish into the caller's
// buffer. QZdEncodeObjectInstance builds nested records for a distinguished name and hands back
// octets it has allocated. The trees point into the caller's record and into local storage, so
// encoding has to be done before those locals go out of scope.
void identifier(const QZcAttributeId& id, QZcValue* v) {
    v->t = QZC_VAL_OS;
    if (id.t == QZC_GLOBAL_FORM) {
        v->u.os.t = QZC_OS_OBJECT;
        v->u.os.u.object = id.u.globalForm;
    } else {
        v->u.os.t = QZC_OS_NUMBER;
        v->u.os.u.number = id.u.localForm;
    }
}

// The output is filled in only on success; a negative result of QZcEncode is passed on and leaves
// it untouched. Its pointer is the caller's buffer itself, not a copy, so the encoded value lasts
// only as long as that buffer stays unchanged.
int finish(const QZcValue& tree, QZdEncodedValue* out, unsigned char* buffer, int room) {
    int n = QZcEncode(&tree, buffer, room);
    if (n < 0) return n;
    out->encoded = 1;
    out->length = n;
    out->ptr = buffer;
    return 0;
}

}  // namespace

extern "C" int QZdEncodeQZcType(int type, const void* value, QZdEncodedValue* out, unsigned char* buffer, int room) {
    if (!value || !out || !buffer) return QZC_MAPI_NULL_ARGUMENT;
    QZcValue parts[2];
    std::memset(parts, 0, sizeof parts);
    QZcValue tree{};
    tree.t = QZC_VAL_REC;
    // Record form 0 is a SEQUENCE, 1 a SET.
    tree.u.rec.t = 0;
    tree.u.rec.n = 2;
    tree.u.rec.v = parts;
    if (type == QZD_TYPE_ATTRIBUTE) {
        const QZcAttribute* a = static_cast<const QZcAttribute*>(value);
        identifier(a->attributeId, &parts[0]);
        // This copies the struct only; whatever it points to still belongs to the caller's record,
        // which is enough because the tree is encoded before returning.
        parts[1] = a->attributeValue;
        return finish(tree, out, buffer, room);
    }
    if (type == QZD_TYPE_ADDRESS) {
        const QZcAddress* a = static_cast<const QZcAddress*>(value);
        parts[0].t = QZC_VAL_OS;
        parts[0].u.os.t = QZC_OS_NUMBER;
        parts[0].u.os.u.number = a->t;
        parts[1].t = QZC_VAL_OS;
        switch (a->t) {
            case QZC_ADDR_NODE_NAME:
                if (!a->u.node_name) return QZC_MAPI_NULL_ARGUMENT;
                parts[1].u.os.t = QZC_OS_STRING;
                // The closing NUL is not counted: "abc" is encoded as three octets.
                parts[1].u.os.u.string.length = static_cast<int32_t>(std::strlen(a->u.node_name));
                parts[1].u.os.u.string.value = reinterpret_cast<uint8_t*>(a->u.node_name);
                break;
            case QZC_ADDR_NETWORK:
                if (a->u.network_address.t != QZC_NETADDR_IP) return QZC_MAPI_BAD_FORM;
                parts[1].u.os.t = QZC_OS_ADDRESS;
                parts[1].u.os.u.address = a->u.network_address;
                break;
            case QZC_ADDR_LOCAL:
                parts[1].u.os.t = QZC_OS_NUMBER;
                parts[1].u.os.u.number = static_cast<int32_t>(a->u.laddr);
                break;
            default:
                // For an address kind without a case the record shrinks to one part, so only the
                // kind's number is encoded and the half-set second part is never reached.
                tree.u.rec.n = 1;
                break;
        }
        return finish(tree, out, buffer, room);
    }
    if (type == QZD_TYPE_FILTER) {
        // The value tree goes into the room behind where its octets will be
        // written; QZcEncode writes from the start of the buffer, so the
        // tree is kept in a buffer of its own.
        std::vector<unsigned char> scratch(static_cast<size_t>(room > 0 ? room : 0) + 64);
        // Counts from 0 because the scratch buffer holds this one tree alone; the final offset is
        // not needed afterwards.
        int used = 0;
        QZcValue v{};
        int r = QZdProcessFilter(static_cast<const QZcFilter*>(value), &v, scratch.data(), &used,
                                 static_cast<int>(scratch.size()));
        if (r < 0) return r;
        // The top node is a local and the nodes below it lie in the scratch buffer, so both must
        // live until finish returns.
        return finish(v, out, buffer, room);
    }
    return QZC_MAPI_BAD_FORM;
}

extern "C" int QZcDecodeAsUniversal(const unsigned char* octets, int length, unsigned char* buffer, int room,
                                    QZcValue* value) {
    return QZcDecodeValue(octets, length, buffer, room, value);
}

extern "C" int QZdEncodeObjectInstance(const QZcObjectInstance* instance, unsigned char** octets, int* length) {
    if (!instance || !octets || !length) return QZC_MAPI_NULL_ARGUMENT;
    if (instance->t != QZC_OI_DN || instance->u.dn.n < 0 || instance->u.dn.n > QZC_DN_MAX) return QZC_MAPI_BAD_FORM;
    const int n = instance->u.dn.n;
    // The tree holds raw pointers into these vectors, so each one gets its final size before its
    // data() is taken. Growing one later would leave the parent records pointing at freed memory.
    std::vector<QZcValue> rdns(static_cast<size_t>(n));
    std::vector<std::vector<QZcValue>> avas(static_cast<size_t>(n));
    std::vector<std::vector<QZcValue>> pairs(static_cast<size_t>(n) * QZC_RDN_MAX, std::vector<QZcValue>(2));
    for (int i = 0; i < n; i++) {
        const QZcRelativeDistinguishedName* r = instance->u.dn.v[i];
        if (!r) return QZC_MAPI_NULL_ARGUMENT;
        if (r->n < 0 || r->n > QZC_RDN_MAX) return QZC_MAPI_BAD_FORM;
        avas[i].resize(static_cast<size_t>(r->n));
        for (int k = 0; k < r->n; k++) {
            // Every RDN has a block of QZC_RDN_MAX slots whatever its real size, so no two pairs
            // share one: i = 2, k = 1 gives slot 2 * QZC_RDN_MAX + 1.
            std::vector<QZcValue>& p = pairs[static_cast<size_t>(i) * QZC_RDN_MAX + k];
            p[0] = QZcValue{};
            p[0].t = QZC_VAL_OS;
            p[0].u.os.t = QZC_OS_OBJECT;
            p[0].u.os.u.object = r->ava[k].attributeType;
            p[1] = r->ava[k].attributeValue;
            avas[i][k] = QZcValue{};
            avas[i][k].t = QZC_VAL_REC;
            avas[i][k].u.rec.t = 0;
            avas[i][k].u.rec.n = 2;
            avas[i][k].u.rec.v = p.data();
        }
        rdns[i] = QZcValue{};
        rdns[i].t = QZC_VAL_REC;
        // An RDN is a SET of type and value pairs, while the pairs and the name around them are
        // SEQUENCEs.
        rdns[i].u.rec.t = 1;
        rdns[i].u.rec.n = r->n;
        rdns[i].u.rec.v = avas[i].data();
    }
    QZcValue name{};
    name.t = QZC_VAL_REC;
    name.u.rec.t = 0;
    name.u.rec.n = n;
    name.u.rec.v = rdns.data();
    // The encoded size is not known beforehand, so the room doubles until it fits: a name of 300
    // octets fails at 256 and succeeds at 512. Only a shortage of room is retried; other errors
    // end the loop at once.
    for (int room = 256; room <= (1 << 24); room *= 2) {
        auto* b = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(room)));
        if (!b) return QZC_MAPI_ENCODE_ROOM;
        int r = QZcEncode(&name, b, room);
        if (r == QZC_MAPI_ENCODE_ROOM) {
            std::free(b);
            continue;
        }
        if (r < 0) {
            std::free(b);
            return r;
        }
        *octets = b;
        *length = r;
        // Both outputs are set only on this path. The block comes from malloc and now belongs to
        // the caller, who releases it with free.
        return 0;
    }
    return QZC_MAPI_ENCODE_ROOM;
}
