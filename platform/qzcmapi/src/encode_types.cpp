// The API's records as trace parameters: each written as a value tree that
// QZcEncode encodes.
#include <cstring>
#include <vector>

#include "qzcerrors.h"
#include "qzcmapi.h"

namespace {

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
    tree.u.rec.t = 0;
    tree.u.rec.n = 2;
    tree.u.rec.v = parts;
    if (type == QZD_TYPE_ATTRIBUTE) {
        const QZcAttribute* a = static_cast<const QZcAttribute*>(value);
        identifier(a->attributeId, &parts[0]);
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
        int used = 0;
        QZcValue v{};
        int r = QZdProcessFilter(static_cast<const QZcFilter*>(value), &v, scratch.data(), &used,
                                 static_cast<int>(scratch.size()));
        if (r < 0) return r;
        return finish(v, out, buffer, room);
    }
    return QZC_MAPI_BAD_FORM;
}
