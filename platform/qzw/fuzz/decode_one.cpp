#include "decode_one.h"

#include <cstdlib>

#include "qzwmsgchannel.h"

namespace {

void freeIds(QZwObjectIdList* l) {
    if (!l) return;
    free(l->object_ids);
    free(l);
}

void freeDefn(zrCollectionDefn& d) {
    free(d.name);
    free(d.desc);
    free(d.rule);
}

}  // namespace

int qzwDecodeOne(const uint8_t* data, size_t size) {
    _APiMsg m;
    if (m.decodeWire(reinterpret_cast<const char*>(data), size) < 0) return -1;
    for (int i = 0; i < m.parmCount(); ++i) {
        int rc = -1;
        switch (m.parameterType(i)) {
        case P_int: { int v; rc = m.getNextParameter(v); break; }
        case P_unsigned_int: { unsigned v; rc = m.getNextParameter(v); break; }
        case P_long: { long v; rc = m.getNextParameter(v); break; }
        case P_unsigned_long: { unsigned long v; rc = m.getNextParameter(v); break; }
        case P_string: {
            char* s = nullptr;
            rc = m.getNextParameter(s);
            delete[] s;
            break;
        }
        case P_string_vector: {
            char** v = nullptr;
            rc = m.getNextParameter(v);
            _BaseMsg::freeTextVector(v);
            break;
        }
        case P_ZRSNetMsg: {
            ZRSNetMsg n;
            rc = m.getNextParameter(n);
            if (rc == 0) {
                free(n.sec_data.token.token_value);
                if (n.type == message_kind) free(n.sec_data.message.message_value);
            }
            break;
        }
        case P_QZwObjectIdList: {
            QZwObjectIdList* l = nullptr;
            rc = m.getNextParameter(l);
            freeIds(l);
            break;
        }
        case P_zrCollectionDefn: {
            zrCollectionDefn* d = nullptr;
            rc = m.getNextParameter(d);
            if (d) freeDefn(*d);
            free(d);
            break;
        }
        case P_zrCollectionList: {
            zrCollectionList* l = nullptr;
            rc = m.getNextParameter(l);
            if (l) {
                for (int k = 0; k < l->count; ++k) freeDefn(l->collections[k]);
                free(l->collections);
                free(l);
            }
            break;
        }
        case P_zrCollectionChangeList: {
            zrCollectionChangeList* c = nullptr;
            rc = m.getNextParameter(c);
            if (c) {
                free(c->collection);
                freeIds(c->list);
                free(c);
            }
            break;
        }
        case P_zrCollectionNameList: {
            zrCollectionNameList* n = nullptr;
            rc = m.getNextParameter(n);
            if (n) {
                for (int k = 0; k < n->count; ++k) free(n->names[k]);
                free(n->names);
                free(n);
            }
            break;
        }
        default:
            break;
        }
        // A message that decoded must also read back parameter by parameter.
        if (rc != 0) abort();
    }
    return 0;
}
