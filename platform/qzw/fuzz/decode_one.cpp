/*
 * Decodes one buffer as a message, then walks its parameters in order, reading each into a
 * variable of its own type and releasing what comes back. A refused buffer ends with -1, an
 * ordinary result for arbitrary bytes. Once a message has decoded, a parameter that does not read
 * back aborts the process, so a fuzzer or replay run stops on that input. The two helpers release
 * the nested id lists and collection definitions that several parameter types share.
 */
#include "decode_one.h"

#include <cstdlib>

#include "qzwdb.h"
#include "qzwmsgchannel.h"

namespace {

// The array goes first because its pointer lives in the list. A null list is accepted, both for a
// parameter that carried none and for the list inside a change record.
void freeIds(QZwObjectIdList* l) {
    if (!l) return;
    free(l->object_ids);
    free(l);
}

// Frees the three texts but not the definition itself: in a collection list the definitions are
// elements of one array, which is freed as a whole. Absent texts are null, which free() ignores.
void freeDefn(zrCollectionDefn& d) {
    free(d.name);
    free(d.desc);
    free(d.rule);
}

}  // namespace

int qzwDecodeOne(const uint8_t* data, size_t size) {
    _APiMsg m;
    // Only a negative result counts as a refusal. Nothing has been read out at this point, so
    // there is nothing to release.
    if (m.decodeWire(reinterpret_cast<const char*>(data), size) < 0) return -1;
    // parameterType looks a parameter up by index while getNextParameter moves on by itself, so
    // each case has to make exactly one read. A case with none or two would leave the later types
    // out of step with their values.
    for (int i = 0; i < m.parmCount(); ++i) {
        // Starts as a failure, so a type that reaches no read ends in the abort below.
        int rc = -1;
        switch (m.parameterType(i)) {
        case P_int: { int v; rc = m.getNextParameter(v); break; }
        case P_unsigned_int: { unsigned v; rc = m.getNextParameter(v); break; }
        case P_long: { long v; rc = m.getNextParameter(v); break; }
        case P_unsigned_long: { unsigned long v; rc = m.getNextParameter(v); break; }
        // Texts are released with delete[], unlike the records further down, which use free(). The
        // release has to match the type, so the cases cannot share one.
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
        // This record is read by value into a local, so only the buffers it points to are freed.
        // It has no initial value, hence the test of rc before its members are touched.
        case P_ZRSNetMsg: {
            ZRSNetMsg n;
            rc = m.getNextParameter(n);
            if (rc == 0) {
                // The token is freed through the token member for either kind, so that member has
                // to reach the token of a message_kind record as well. The message buffer is
                // looked at only when type says there is one.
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
        // A single definition is its own block: texts first, then the struct. The last free()
        // needs no test, as null is harmless there.
        case P_zrCollectionDefn: {
            zrCollectionDefn* d = nullptr;
            rc = m.getNextParameter(d);
            if (d) freeDefn(*d);
            free(d);
            break;
        }
        // Inner to outer: the texts of each definition, the array that holds them, then the list.
        // Any other order would read freed memory.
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
        // Here collection is one text, not a definition, so it takes a single free().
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
        // The count bounds the loop, not a null entry, so a null name in the middle is passed over
        // and the names after it are still freed.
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
        // From here on most records go to the free function for their type, which is called before
        // rc is tested.
        case P_QZwMapInfo: {
            QZwMapInfo* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeMapInfo(r);
            break;
        }
        case P_QZwAppRegInfo: {
            QZwAppRegInfo* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeAppRegInfo(r);
            break;
        }
        case P_QZwActionRegInfo: {
            QZwActionRegInfo* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeActionRegInfo(r);
            break;
        }
        case P_QZwMenuItemRegInfo: {
            QZwMenuItemRegInfo* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeMenuItemRegInfo(r);
            break;
        }
        case P_QZwToolPalRegInfo: {
            QZwToolPalRegInfo* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeToolPalRegInfo(r);
            break;
        }
        case P_QZwObjectInfo: {
            QZwObjectInfo* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeObjectInfo(r);
            break;
        }
        case P_QZwObjectList: {
            QZwObjectList* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeObjectList(r);
            break;
        }
        case P_QZwObjectStatusList: {
            QZwObjectStatusList* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeObjectStatusList(r);
            break;
        }
        case P_QZwSymbolIdList: {
            QZwSymbolIdList* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeSymbolIdList(r);
            break;
        }
        case P_QZwSymbolInfo: {
            QZwSymbolInfo* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeSymbolInfo(r);
            break;
        }
        case P_QZwSymbolList: {
            QZwSymbolList* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeSymbolList(r);
            break;
        }
        // Released as one block with plain free(), as are the two single status records below.
        case P_QZwSymbolPosition: {
            QZwSymbolPosition* r = nullptr;
            rc = m.getNextParameter(r);
            free(r);
            break;
        }
        case P_QZwSymbolCreateList: {
            QZwSymbolCreateList* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeSymbolCreateList(r);
            break;
        }
        case P_QZwSymbolStatusList: {
            QZwSymbolStatusList* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeSymbolStatusList(r);
            break;
        }
        case P_QZwSymbolVerifyList: {
            QZwSymbolVerifyList* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeSymbolVerifyList(r);
            break;
        }
        case P_QZwSymbolTypeList: {
            QZwSymbolTypeList* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeSymbolTypeList(r);
            break;
        }
        case P_QZwSubmapInfo: {
            QZwSubmapInfo* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeSubmapInfo(r);
            break;
        }
        case P_QZwSubmapList: {
            QZwSubmapList* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeSubmapList(r);
            break;
        }
        case P_QZwSubmapCreateList: {
            QZwSubmapCreateList* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeSubmapCreateList(r);
            break;
        }
        // Field records pair with the QZwDbFree functions, map records with the QZwFree ones.
        case P_QZwFieldBindList: {
            QZwFieldBindList* r = nullptr;
            rc = m.getNextParameter(r);
            QZwDbFreeFieldBindList(r);
            break;
        }
        case P_QZwErrorList: {
            QZwErrorList* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeErrorList(r);
            break;
        }
        case P_QZwFieldInfo: {
            QZwFieldInfo* r = nullptr;
            rc = m.getNextParameter(r);
            QZwDbFreeFieldInfo(r);
            break;
        }
        case P_QZwFieldValue: {
            QZwFieldValue* r = nullptr;
            rc = m.getNextParameter(r);
            QZwDbFreeFieldValue(r);
            break;
        }
        case P_QZwEnumConstants: {
            QZwEnumConstants* r = nullptr;
            rc = m.getNextParameter(r);
            QZwDbFreeEnumConstants(r);
            break;
        }
        case P_QZwSymbolCreateInfo: {
            QZwSymbolCreateInfo* r = nullptr;
            rc = m.getNextParameter(r);
            QZwFreeSymbolCreateInfo(r);
            break;
        }
        case P_QZwFieldIdList: {
            QZwFieldIdList* r = nullptr;
            rc = m.getNextParameter(r);
            QZwDbFreeFieldIdList(r);
            break;
        }
        // The type constant ends in Info but the record read is a plain QZwObjectStatus; the
        // symbol status below follows the same pattern.
        case P_QZwObjectStatusInfo: {
            QZwObjectStatus* r = nullptr;
            rc = m.getNextParameter(r);
            free(r);
            break;
        }
        case P_QZwSymbolStatusInfo: {
            QZwSymbolStatus* r = nullptr;
            rc = m.getNextParameter(r);
            free(r);
            break;
        }
        // rc is still -1 here, so a decoded message with a type not listed above aborts. A new
        // parameter type therefore needs its own case.
        default:
            break;
        }
        // A message that decoded must also read back parameter by parameter.
        if (rc != 0) abort();
    }
    // Also the result for a message with no parameters, where the loop never runs.
    return 0;
}
