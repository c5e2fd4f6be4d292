// The caller's buffer with a running fill offset, and the deep copy of a
// value into it, shared by the filter and name conversions.
#pragma once

#include <cstring>

#include "qzcerrors.h"
#include "qzcmapi.h"

namespace qzcmapi {


// Takes aligned, zeroed blocks out of a fixed buffer and copies a tree of values into them,
// turning the pointers inside the copy to the blocks. Failure is reported by exception: Short when
// the room runs out, Bad with a result code when the value itself is unfit. The copier works
// through a reference to the caller's Buffer, so used() read after a copy counts what the copy
// took. Nothing is given back on a throw, and the offset stays where the last successful block
// ended.
struct Short {};
struct Bad {
    int code;
};

// Values nest at most this deep in the tree that is built.
constexpr int kMaxDepth = 31;

// Borrows the memory and frees nothing. The copied pointers lead into it, so the memory must stay
// in place for as long as the copied value is used.
class Buffer {
public:
    // Both counts must be 0 or more, since the casts would turn a negative one into a huge size.
    Buffer(void* base, int used, int room)
        : base_(static_cast<uint8_t*>(base)), room_(static_cast<size_t>(room)), used_(static_cast<size_t>(used)) {}

    template <class T>
    T* take(size_t count = 1) {
        // Rounds the offset up to a multiple of 8: 13 becomes 16, and 16 stays 16. The rounding is
        // relative to base_, so blocks are aligned in memory when the base is.
        size_t at = (used_ + 7) & ~static_cast<size_t>(7);
        // Dividing the room left avoids a product that could overflow. With a room of 40 and a
        // start at 16, 24 octets remain and three elements of 8 fit. The first test must come
        // first, because room_ - at would wrap round if at were larger.
        if (at > room_ || count > (room_ - at) / sizeof(T)) throw Short{};
        used_ = at + sizeof(T) * count;
        T* p = reinterpret_cast<T*>(base_ + at);
        std::memset(static_cast<void*>(p), 0, sizeof(T) * count);
        return p;
    }
    // A length of 0 gives a null pointer and takes no room, whatever from is. The copy gets no
    // terminating zero, so its length has to travel with it.
    uint8_t* octets(const uint8_t* from, int32_t length) {
        if (length < 0) throw Bad{QZC_MAPI_BAD_FORM};
        if (length == 0) return nullptr;
        if (!from) throw Bad{QZC_MAPI_NULL_ARGUMENT};
        uint8_t* to = take<uint8_t>(static_cast<size_t>(length));
        std::memcpy(to, from, static_cast<size_t>(length));
        return to;
    }
    void arcs(QZcObjectId* id) {
        if (id->length && !id->id) throw Bad{QZC_MAPI_NULL_ARGUMENT};
        if (!id->length) return;
        QZcOIdType* to = take<QZcOIdType>(id->length);
        // The identifier is the one in the copy, whose pointer still leads to the source's arcs,
        // so they must be read before the pointer is replaced.
        std::memcpy(to, id->id, sizeof(QZcOIdType) * id->length);
        id->id = to;
    }
    int used() const { return static_cast<int>(used_); }

private:
    uint8_t* base_;
    size_t room_;
    size_t used_;
};

// Copies values with everything they point to into the buffer.
class Copier {
public:
    explicit Copier(Buffer& b) : b_(b) {}
    // A copy of value with everything it points to in the buffer.
    void copy(const QZcValue* from, QZcValue* to, int depth) {
        if (!from) throw Bad{QZC_MAPI_NULL_ARGUMENT};
        // The outermost value is depth 0, so depths 0 to 30 pass, which makes 31 levels. The limit
        // also bounds the recursion for a value that points back to itself.
        if (depth >= kMaxDepth) throw Bad{QZC_MAPI_TOO_DEEP};
        *to = *from;
        // The assignment above has brought over form codes, numbers and the source's pointers.
        // What is left for the cases is to replace pointers.
        switch (from->t) {
            case QZC_VAL_OS:
                switch (from->u.os.t) {
                    case QZC_OS_STRING:
                        to->u.os.u.string.value = b_.octets(from->u.os.u.string.value, from->u.os.u.string.length);
                        break;
                    case QZC_OS_ARBITRARY:
                        to->u.os.u.arbitrary.value =
                            b_.octets(from->u.os.u.arbitrary.value, from->u.os.u.arbitrary.length);
                        break;
                    case QZC_OS_OBJECT:
                        b_.arcs(&to->u.os.u.object);
                        break;
                    default:
                        break;
                }
                return;
            case QZC_VAL_ANY:
                to->u.any.ptr = b_.octets(from->u.any.ptr, from->u.any.len);
                return;
            case QZC_VAL_SYSID:
                // Proxy and internet ids stay as the assignment copied them. Of the rest, the
                // administrative id is a list of arcs and the others are read through the string
                // member.
                if (from->u.sysid.t == QZC_SYSID_ADMIN)
                    b_.arcs(&to->u.sysid.u.adminId);
                else if (from->u.sysid.t != QZC_SYSID_PROXY && from->u.sysid.t != QZC_SYSID_INET)
                    to->u.sysid.u.string.value =
                        b_.octets(from->u.sysid.u.string.value, from->u.sysid.u.string.length);
                return;
            case QZC_VAL_UNIV:
                if (from->u.univ.t == QZC_UNIV_UTCTIME || from->u.univ.t == QZC_UNIV_GENTIME) {
                    if (!from->u.univ.u.timeVal) throw Bad{QZC_MAPI_NULL_ARGUMENT};
                    QZcGenTime* t = b_.take<QZcGenTime>();
                    *t = *from->u.univ.u.timeVal;
                    to->u.univ.u.timeVal = t;
                } else if (from->u.univ.t != QZC_UNIV_BOOLEAN && from->u.univ.t != QZC_UNIV_REAL &&
                           from->u.univ.t != QZC_UNIV_ENUMERATED) {
                    to->u.univ.u.string.value = b_.octets(from->u.univ.u.string.value, from->u.univ.u.string.length);
                }
                return;
            case QZC_VAL_TAG: {
                QZcValue* inner = b_.take<QZcValue>();
                // The block for the inner value is taken before the recursion, so a parent's block
                // lies ahead of the blocks of its children.
                copy(static_cast<const QZcValue*>(from->u.tag.value), inner, depth + 1);
                to->u.tag.value = inner;
                return;
            }
            case QZC_VAL_REC: {
                int32_t n = from->u.rec.n;
                if (n < 0 || n > 4096) throw Bad{QZC_MAPI_BAD_FORM};
                if (n && !from->u.rec.v) throw Bad{QZC_MAPI_NULL_ARGUMENT};
                // The whole array is taken at once, before any component is copied. Components are
                // found by index, and blocks taken during the recursion would otherwise fall
                // between them.
                QZcValue* parts = n ? b_.take<QZcValue>(static_cast<size_t>(n)) : nullptr;
                for (int32_t i = 0; i < n; i++) copy(&static_cast<const QZcValue*>(from->u.rec.v)[i], &parts[i], depth + 1);
                to->u.rec.v = parts;
                return;
            }
            default:
                throw Bad{QZC_MAPI_BAD_FORM};
        }
    }

private:
    Buffer& b_;
};

}  // namespace qzcmapi
