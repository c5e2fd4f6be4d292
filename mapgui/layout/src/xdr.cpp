// The map database's records as versioned XDR streams, and the callbacks
// through which the dbm layer stores and fetches them.
//
// Every record codec frees in XDR_FREE mode by releasing the whole record,
// whatever version it was read from: a stream that failed half-way leaves a
// record that is only partly filled, and the free pass must not walk items
// by a version it never read.
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "layout/MapDb.h"
#include "layout/MapDbRecords.h"
#include "mapdb_internal.h"
#include "qzdbm.h"

namespace mapdb {
unsigned codecFailures = 0;
}

namespace {

bool_t fail(int code) {
    _QZwMapDBError = code;
    ++mapdb::codecFailures;
    return FALSE;
}

template <class T>
T* allocRecord() {
    T* r = new (std::nothrow) T();
    if (!r) mapDbNoMemory();
    return r;
}

bool_t xdrInt(XDR* x, int* v) { return xdr_int(x, v); }
bool_t xdrUint(XDR* x, unsigned int* v) { return xdr_u_int(x, v); }

// Reads or writes the version; a version read outside [oldest, newest]
// fails with code 11.
bool_t xdrVersion(XDR* x, unsigned int* version, unsigned int oldest, unsigned int newest) {
    if (x->x_op == XDR_ENCODE) *version = newest;
    if (!xdr_u_int(x, version)) return fail(mapDbCorrupt);
    if (*version < oldest || *version > newest) return fail(mapDbVersionMismatch);
    return TRUE;
}

// Runs a record codec: null address 13; free mode releases the record with
// its free routine; decode allocates; body does the items after the
// version.
template <class T, class Body>
bool_t recordCodec(XDR* x, T** record, unsigned int oldest, unsigned int newest, void (*freeFn)(T*), Body body) {
    if (!x || !record) return fail(mapDbCorrupt);
    if (x->x_op == XDR_FREE) {
        freeFn(*record);
        *record = nullptr;
        return TRUE;
    }
    if (x->x_op == XDR_ENCODE && !*record) return fail(mapDbCorrupt);
    if (x->x_op == XDR_DECODE && !*record) *record = allocRecord<T>();
    unsigned int version = 0;
    if (!xdrVersion(x, &version, oldest, newest)) return FALSE;
    if (!body(**record, version)) return fail(mapDbCorrupt);
    return TRUE;
}

}  // namespace

// ---- item codecs -------------------------------------------------------------

bool_t xdr_recstate(XDR* xdrs, unsigned int* state) {
    if (!xdr_u_int(xdrs, state)) return FALSE;
    // Run-time marks never outlive the process that set them.
    if (xdrs->x_op == XDR_DECODE) *state &= 0xffff0000u;
    return TRUE;
}

bool_t xdr_rectime(XDR* xdrs, time_t* t) {
    int v = 0;
    if (xdrs->x_op == XDR_ENCODE) {
        // Times are kept in 32 bits; one beyond them is refused, not cut.
        if (*t < INT_MIN || *t > INT_MAX) return FALSE;
        v = static_cast<int>(*t);
    }
    if (!xdr_int(xdrs, &v)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) *t = v;
    return TRUE;
}

bool_t xdr_recid(XDR* xdrs, unsigned int* id) { return xdr_u_int(xdrs, id); }

bool_t xdr_recstatus(XDR* xdrs, unsigned int* status) { return xdr_u_int(xdrs, status); }

bool_t xdr_recname(XDR* xdrs, char** name) { return _QZ_xdr_nullstring(xdrs, name, recordStringMax); }

bool_t xdr_QZwAppId(XDR* xdrs, char** appName) { return _QZ_xdr_nullstring(xdrs, appName, recordStringMax); }

bool_t xdr_objidbytes(XDR* xdrs, QZwObjectId* id) {
    unsigned char b[4];
    if (xdrs->x_op == XDR_ENCODE) memcpy(b, mapdb::IdKey(*id).bytes, 4);
    if (!xdr_opaque(xdrs, reinterpret_cast<char*>(b), 4)) return FALSE;
    if (xdrs->x_op == XDR_DECODE) *id = mapdb::idFromBytes(b);
    return TRUE;
}

bool_t xdr_QZwObjectId(XDR* xdrs, QZwObjectId* id) { return xdr_objidbytes(xdrs, id); }

bool_t xdr_compoundstatus(XDR* xdrs, int* scheme, int* marginal, int* critical) {
    return xdr_int(xdrs, scheme) && xdr_int(xdrs, marginal) && xdr_int(xdrs, critical);
}

// A counted array in the form of xdr_array: the count (at most max), then the
// elements. Decoding allocates the array zeroed and counts it before the
// elements, so that a failure half-way leaves something the free pass can
// release.
template <class E, class Proc>
static bool_t countedArray(XDR* xdrs, E** array, unsigned int* count, unsigned int max, Proc elem,
                           void (*freeElem)(E*)) {
    switch (xdrs->x_op) {
    case XDR_FREE:
        if (*array) {
            if (freeElem)
                for (unsigned int i = 0; i < *count; ++i) freeElem(&(*array)[i]);
            free(*array);
        }
        *array = nullptr;
        *count = 0;
        return TRUE;
    case XDR_ENCODE: {
        unsigned int n = *count;
        if (n > max || (n > 0 && !*array)) return FALSE;
        if (!xdr_u_int(xdrs, &n)) return FALSE;
        for (unsigned int i = 0; i < n; ++i)
            if (!elem(xdrs, &(*array)[i])) return FALSE;
        return TRUE;
    }
    case XDR_DECODE: {
        unsigned int n = 0;
        if (!xdr_u_int(xdrs, &n) || n > max) return FALSE;
        *array = nullptr;
        *count = 0;
        if (n == 0) return TRUE;
        E* a = static_cast<E*>(calloc(n, sizeof(E)));
        if (!a) mapDbNoMemory();
        *array = a;
        *count = n;
        for (unsigned int i = 0; i < n; ++i)
            if (!elem(xdrs, &a[i])) return FALSE;
        return TRUE;
    }
    }
    return FALSE;
}

static void freeName(char** name) {
    free(*name);
    *name = nullptr;
}

bool_t xdr_appnamelist(XDR* xdrs, char*** names, unsigned int* count) {
    return countedArray<char*>(xdrs, names, count, appNameListMax, xdr_QZwAppId, freeName);
}

bool_t xdr_targetlist(XDR* xdrs, QZwObjectId** targets, unsigned int* count) {
    return countedArray<QZwObjectId>(xdrs, targets, count, targetListMax, xdr_QZwObjectId, nullptr);
}

bool_t xdr_execinfo(XDR* xdrs, ExecInfo* exec) {
    if (xdrs->x_op == XDR_FREE) {
        freeExecInfo(exec);
        return TRUE;
    }
    return xdr_recname(xdrs, &exec->application) && xdr_recname(xdrs, &exec->action) &&
           xdr_int(xdrs, &exec->targetPolicy) && xdr_targetlist(xdrs, &exec->targets, &exec->numTargets);
}

bool_t xdr_mapappinfo(XDR* xdrs, MapAppInfo** entry) {
    if (!entry) return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeMapAppInfo(*entry);
        *entry = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_ENCODE && !*entry) return FALSE;
    if (xdrs->x_op == XDR_DECODE && !*entry) *entry = allocRecord<MapAppInfo>();
    unsigned int version = mapAppInfoVersion;
    if (!xdr_u_int(xdrs, &version) || version != mapAppInfoVersion) return FALSE;
    return xdr_QZwAppId(xdrs, &(*entry)->appName) && xdr_QZwObjectId(xdrs, &(*entry)->appObjectId);
}

bool_t xdr_mapapplist(XDR* xdrs, MapAppInfo** list) {
    if (!list) return FALSE;
    switch (xdrs->x_op) {
    case XDR_FREE:
        freeMapAppInfoList(*list);
        *list = nullptr;
        return TRUE;
    case XDR_ENCODE: {
        unsigned int n = 0;
        for (MapAppInfo* e = *list; e; e = e->next) ++n;
        if (!xdr_u_int(xdrs, &n)) return FALSE;
        for (MapAppInfo* e = *list; e; e = e->next)
            if (!xdr_mapappinfo(xdrs, &e)) return FALSE;
        return TRUE;
    }
    case XDR_DECODE: {
        unsigned int n = 0;
        if (!xdr_u_int(xdrs, &n)) return FALSE;
        // Appended in stream order; each entry is linked before it is read,
        // so a failure leaves it for the free pass.
        MapAppInfo** tail = list;
        while (*tail) tail = &(*tail)->next;
        for (unsigned int i = 0; i < n; ++i) {
            *tail = allocRecord<MapAppInfo>();
            if (!xdr_mapappinfo(xdrs, tail)) return FALSE;
            tail = &(*tail)->next;
        }
        return TRUE;
    }
    }
    return FALSE;
}

// ---- record codecs -----------------------------------------------------------

bool_t xdr_mapinfo(XDR* xdrs, mapinfo** record) {
    return recordCodec<mapinfo>(xdrs, record, mapInfoOldestVersion, mapInfoVersion, freeMapInfo,
                                [xdrs](mapinfo& r, unsigned int version) {
        if (!(xdr_recname(xdrs, &r.name) && xdr_recname(xdrs, &r.snapshotDir) && xdr_recstate(xdrs, &r.state) &&
              xdr_recname(xdrs, &r.snapshotName) && xdr_recname(xdrs, &r.comments) &&
              xdr_rectime(xdrs, &r.creationTime) && xdr_rectime(xdrs, &r.lastClosedTime) &&
              xdr_recid(xdrs, &r.rootSubmapId) && xdr_recid(xdrs, &r.homeSubmapId) &&
              xdr_compoundstatus(xdrs, &r.compoundScheme, &r.marginalThreshold, &r.criticalThreshold) &&
              xdr_recid(xdrs, &r.lastSymbolId) && xdr_recid(xdrs, &r.lastSubmapId)))
            return false;
        if (version >= 3 && !xdr_mapapplist(xdrs, &r.appList)) return false;
        return xdrInt(xdrs, &r.mapdbTimeStamp) && xdrInt(xdrs, &r.reserved);
    });
}

bool_t xdr_objinfo(XDR* xdrs, objinfo** record) {
    return recordCodec<objinfo>(xdrs, record, objInfoOldestVersion, objInfoVersion, freeObjInfo,
                                [xdrs](objinfo& r, unsigned int version) {
        if (!(xdr_objidbytes(xdrs, &r.objectId) && xdr_recstate(xdrs, &r.state) &&
              xdr_recname(xdrs, &r.comments) && xdr_recstatus(xdrs, &r.status) &&
              xdr_recstatus(xdrs, &r.compoundStatus)))
            return false;
        if (version == 1) {
            // Version 1 carried an int and executable information that
            // objects no longer keep: read and dropped.
            int dropped = 0;
            ExecInfo exec;
            bool ok = xdr_int(xdrs, &dropped) && xdr_execinfo(xdrs, &exec);
            freeExecInfo(&exec);
            if (!ok) return false;
        }
        return xdrInt(xdrs, &r.reserved1) && xdrInt(xdrs, &r.reserved2);
    });
}

bool_t xdr_submapinfo(XDR* xdrs, submapinfo** record) {
    return recordCodec<submapinfo>(xdrs, record, submapInfoOldestVersion, submapInfoVersion, freeSubmapInfo,
                                   [xdrs](submapinfo& r, unsigned int version) {
        if (!(xdr_recid(xdrs, &r.submapId) && xdr_recstate(xdrs, &r.state) && xdr_recname(xdrs, &r.name) &&
              xdr_recname(xdrs, &r.comments) && xdr_recname(xdrs, &r.backgroundFile) &&
              xdr_recname(xdrs, &r.creatingApp) && xdr_objidbytes(xdrs, &r.parentObjectId) &&
              xdr_recid(xdrs, &r.parentSubmapId) && xdrInt(xdrs, &r.policy) && xdrInt(xdrs, &r.type) &&
              xdrInt(xdrs, &r.layoutStyle) && xdrInt(xdrs, &r.width) && xdrInt(xdrs, &r.height) &&
              xdr_float(xdrs, &r.zoomFactor) && xdrInt(xdrs, &r.baseZoomWidth) &&
              xdrInt(xdrs, &r.baseZoomHeight) && xdrInt(xdrs, &r.windowWidth) && xdrInt(xdrs, &r.windowHeight) &&
              xdrInt(xdrs, &r.windowX) && xdrInt(xdrs, &r.windowY)))
            return false;
        if (version >= 2 &&
            !(xdrInt(xdrs, &r.busUpperX) && xdrInt(xdrs, &r.busUpperY) && xdrInt(xdrs, &r.busRowWidth) &&
              xdrInt(xdrs, &r.busRowHeight) && xdrInt(xdrs, &r.busNumRows) && xdrInt(xdrs, &r.busLastX) &&
              xdrInt(xdrs, &r.circleRadius) && xdrInt(xdrs, &r.circleCenterX) && xdrInt(xdrs, &r.circleCenterY)))
            return false;
        return xdrInt(xdrs, &r.reserved1) && xdrInt(xdrs, &r.reserved2);
    });
}

bool_t xdr_syminfo(XDR* xdrs, syminfo** record) {
    return recordCodec<syminfo>(xdrs, record, symInfoOldestVersion, symInfoVersion, freeSymInfo,
                                [xdrs](syminfo& r, unsigned int version) {
        if (!(xdr_recid(xdrs, &r.symbolId) && xdr_recstate(xdrs, &r.state) && xdr_recname(xdrs, &r.label) &&
              xdr_objidbytes(xdrs, &r.objectId) && xdr_recid(xdrs, &r.submapId) && xdrInt(xdrs, &r.variety) &&
              xdr_recname(xdrs, &r.symbolType) && xdr_recid(xdrs, &r.plane) && xdr_recstatus(xdrs, &r.status) &&
              xdrInt(xdrs, &r.statusSource) && xdrInt(xdrs, &r.placementType) && xdrInt(xdrs, &r.x) &&
              xdrInt(xdrs, &r.y) && xdr_recid(xdrs, &r.predecessorId) && xdr_recid(xdrs, &r.end1Id) &&
              xdrUint(xdrs, &r.end2Id)))
            return false;
        if (version >= 2 && !xdr_appnamelist(xdrs, &r.appNames, &r.numAppNames)) return false;
        if (version >= 3) {
            if (!(xdrInt(xdrs, &r.behavior) && xdr_execinfo(xdrs, &r.exec))) return false;
        } else if (xdrs->x_op == XDR_DECODE) {
            r.behavior = 1;
        }
        return xdrInt(xdrs, &r.reserved1) && xdrInt(xdrs, &r.reserved2);
    });
}

// ---- dbm callbacks -----------------------------------------------------------

namespace {

// An empty value is no record: damaged.
void* decodeRecord(char* data, int length, xdrproc_t proc) {
    if (!data || length <= 0) {
        fail(mapDbCorrupt);
        return nullptr;
    }
    return _QZ_decodeit_xdr(data, length, proc);
}

}  // namespace

void* decodeMapInfo(char* data, int length) {
    return decodeRecord(data, length, reinterpret_cast<xdrproc_t>(xdr_mapinfo));
}
void* decodeSubmapInfo(char* data, int length) {
    return decodeRecord(data, length, reinterpret_cast<xdrproc_t>(xdr_submapinfo));
}
void* decodeMapSymbol(char* data, int length) {
    return decodeRecord(data, length, reinterpret_cast<xdrproc_t>(xdr_syminfo));
}
void* decodeMapObject(char* data, int length) {
    return decodeRecord(data, length, reinterpret_cast<xdrproc_t>(xdr_objinfo));
}
int encodeMapInfo(void* record, char** data, int* length) {
    return _QZ_encodeit_xdr(record, data, length, reinterpret_cast<xdrproc_t>(xdr_mapinfo));
}
int encodeSubmapInfo(void* record, char** data, int* length) {
    return _QZ_encodeit_xdr(record, data, length, reinterpret_cast<xdrproc_t>(xdr_submapinfo));
}
int encodeMapSymbol(void* record, char** data, int* length) {
    return _QZ_encodeit_xdr(record, data, length, reinterpret_cast<xdrproc_t>(xdr_syminfo));
}
int encodeMapObject(void* record, char** data, int* length) {
    return _QZ_encodeit_xdr(record, data, length, reinterpret_cast<xdrproc_t>(xdr_objinfo));
}
