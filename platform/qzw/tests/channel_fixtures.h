// Shared pieces of the channel tests: a message holding one of every
// implemented parameter type, its check, and an echo that reads a message
// parameter by parameter and builds the reply from what it read.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzwmsgchannel.h"

namespace qzwtest {

// Null stays null, so a fixture can hold an absent string apart from an empty one. The copy comes
// from malloc and is released with free.
inline char* mdup(const char* s) { return s ? strdup(s) : nullptr; }

inline void freeIds(QZwObjectIdList* l) {
    if (!l) return;
    free(l->object_ids);
    free(l);
}

// Frees the strings but not the struct, because definitions also lie by value in arrays and in a
// vector, whose owner releases them.
inline void freeDefn(zrCollectionDefn& d) {
    free(d.name);
    free(d.desc);
    free(d.rule);
}

// The definitions are one block of structs, so their strings have to go before that block does.
inline void freeCollList(zrCollectionList* l) {
    if (!l) return;
    for (int i = 0; i < l->count; ++i) freeDefn(l->collections[i]);
    free(l->collections);
    free(l);
}

inline void freeChange(zrCollectionChangeList* c) {
    if (!c) return;
    free(c->collection);
    freeIds(c->list);
    free(c);
}

inline void freeNames(zrCollectionNameList* n) {
    if (!n) return;
    for (int i = 0; i < n->count; ++i) free(n->names[i]);
    free(n->names);
    free(n);
}

// Reads every parameter of `in` by its type and appends it to `out`, each with
// dynamicParm, freeing what it read at once (so a kept pointer would show up
// under the sanitizers). 0, or the index of the first parameter that failed.
inline int echoParameters(_BaseMsg& in, _BaseMsg& out) {
    // The message may have been read before; without the rewind the types, taken by index, would
    // not match the parameters read.
    in.rewindParameters();
    for (int i = 0; i < in.parmCount(); ++i) {
        // Stays -1 for a type without a case, so such a parameter counts as a failure instead of
        // being skipped.
        int rc = -1;
        switch (in.parameterType(i)) {
        case P_int: { int v; if ((rc = in.getNextParameter(v)) == 0) rc = out.setParameter(v, dynamicParm); break; }
        case P_unsigned_int: { unsigned v; if ((rc = in.getNextParameter(v)) == 0) rc = out.setParameter(v, dynamicParm); break; }
        case P_long: { long v; if ((rc = in.getNextParameter(v)) == 0) rc = out.setParameter(v, dynamicParm); break; }
        case P_unsigned_long: { unsigned long v; if ((rc = in.getNextParameter(v)) == 0) rc = out.setParameter(v, dynamicParm); break; }
        case P_string: {
            char* s = nullptr;
            if ((rc = in.getNextParameter(s)) == 0) rc = out.setParameter(s, dynamicParm);
            // Strings are released with delete[], while the structures below are released with
            // free.
            delete[] s;
            break;
        }
        case P_string_vector: {
            char** v = nullptr;
            if ((rc = in.getNextParameter(v)) == 0) rc = out.setParameter(v, dynamicParm);
            _BaseMsg::freeTextVector(v);
            break;
        }
        case P_ZRSNetMsg: {
            ZRSNetMsg n;
            if ((rc = in.getNextParameter(n)) == 0) {
                rc = out.setParameter(n, dynamicParm);
                free(n.sec_data.token.token_value);
                if (n.type == message_kind) free(n.sec_data.message.message_value);
            }
            break;
        }
        case P_QZwObjectIdList: {
            QZwObjectIdList* l = nullptr;
            if ((rc = in.getNextParameter(l)) == 0) rc = out.setParameter(l, dynamicParm);
            freeIds(l);
            break;
        }
        case P_zrCollectionDefn: {
            zrCollectionDefn* d = nullptr;
            if ((rc = in.getNextParameter(d)) == 0) rc = out.setParameter(d, dynamicParm);
            // freeDefn takes a reference, so a null definition must not be dereferenced; the
            // struct itself is freed apart.
            if (d) freeDefn(*d);
            free(d);
            break;
        }
        case P_zrCollectionList: {
            zrCollectionList* l = nullptr;
            if ((rc = in.getNextParameter(l)) == 0) rc = out.setParameter(l, dynamicParm);
            freeCollList(l);
            break;
        }
        case P_zrCollectionChangeList: {
            zrCollectionChangeList* c = nullptr;
            if ((rc = in.getNextParameter(c)) == 0) rc = out.setParameter(c, dynamicParm);
            freeChange(c);
            break;
        }
        case P_zrCollectionNameList: {
            zrCollectionNameList* n = nullptr;
            if ((rc = in.getNextParameter(n)) == 0) rc = out.setParameter(n, dynamicParm);
            freeNames(n);
            break;
        }
        default: break;
        }
        // Counted from one, to keep 0 for success: a failure at i = 0 returns 1. What was appended
        // before it stays in out.
        if (rc != 0) return i + 1;
    }
    return 0;
}

// Sizes that make the lists span several 32764-byte frames.
const int kBigIds = 50000;         // 200 000 bytes of ids
// Three frames hold 98 292 bytes, so 100 000 characters need at least a fourth.
const size_t kBigText = 100000;

// The sender's values, kept so that the received ones can be compared.
struct EveryType {
    std::string bigText = std::string(kBigText, 'T');
    std::vector<QZwObjectId> ids;
    std::vector<zrCollectionDefn> defns;
    std::vector<char*> names;
    // Zero bytes lie at the start, in the middle and at the end: code that took this for a C
    // string would lose data, so the length has to be carried.
    unsigned char token[9] = {0, 1, 2, 0xff, 0, 'k', 'e', 'y', 0};
    char note[6] = "12345";
    EveryType() {
        // The ids count down from 0xfffffff0 to 0xffff3ca1: all differ and have the top bit set,
        // so a lost or swapped entry shows in a comparison.
        for (int i = 0; i < kBigIds; ++i) ids.push_back(0xfffffff0u - static_cast<unsigned>(i));
        defns.push_back(zrCollectionDefn{mdup("routers"), mdup("all routers"), mdup("isRouter")});
        // A null description beside an empty rule: the two have to stay distinct through the
        // channel.
        defns.push_back(zrCollectionDefn{mdup("nodesc"), nullptr, mdup("")});
        names = {mdup("a"), nullptr, mdup("")};
    }
    ~EveryType() {
        for (auto& d : defns) freeDefn(d);
        for (char* n : names) free(n);
    }

    // Parameters are read back in this sequence, so an insertion shifts all that follow, and
    // whatever compares them must change with it.
    void fill(_BaseMsg& m) {
        m.setParameter(INT_MIN);
        m.setParameter(-1);
        m.setParameter(UINT_MAX);
        m.setParameter(static_cast<long>(INT64_MIN));
        m.setParameter(0x123456789abcdef0L);
        m.setParameter(static_cast<unsigned long>(UINT64_MAX));
        m.setParameter("");
        // The cast picks the overload; a bare nullptr would not say which pointer type is meant.
        m.setParameter(static_cast<const char*>(nullptr));
        m.setParameter("h\xc3\xa9llo\tworld");
        m.setParameter(bigText.c_str());
        // The null ends the vector, the empty string inside it does not.
        const char* vec[] = {"a", "", "ccc", nullptr};
        m.setParameter(vec);
        m.setParameter(static_cast<const char* const*>(nullptr));
        const char* empty[] = {nullptr};
        m.setParameter(empty);
        ZRSNetMsg tok{};
        tok.type = token_kind;
        tok.sec_data.token.token_length = sizeof token;
        tok.sec_data.token.token_value = token;
        m.setParameter(tok, StaticParm);
        ZRSNetMsg msg{};
        msg.type = message_kind;
        msg.sec_data.message.token_length = 3;
        msg.sec_data.message.token_value = token;
        msg.sec_data.message.message_length = sizeof note;
        msg.sec_data.message.message_value = note;
        m.setParameter(msg, StaticParm);
        QZwObjectIdList big{kBigIds, ids.data()};
        m.setParameter(&big, dynamicParm);
        QZwObjectIdList none{0, nullptr};
        m.setParameter(&none);
        m.setParameter(static_cast<const QZwObjectIdList*>(nullptr));
        m.setParameter(&defns[1]);
        // Borrows the storage of defns; the strings stay with this object, so cl must not go to
        // freeCollList.
        zrCollectionList cl{static_cast<int>(defns.size()), defns.data()};
        m.setParameter(&cl);
        m.setParameter(static_cast<const zrCollectionList*>(nullptr));
        QZwObjectIdList few{3, ids.data()};
        // The literal and the local list are borrowed too, so freeChange must not be given ch.
        zrCollectionChangeList ch{const_cast<char*>("routers"), &few};
        m.setParameter(&ch);
        zrCollectionChangeList chNull{nullptr, nullptr};
        m.setParameter(&chNull);
        zrCollectionNameList nl{static_cast<int>(names.size()), names.data()};
        m.setParameter(&nl);
    }
};

}  // namespace qzwtest
