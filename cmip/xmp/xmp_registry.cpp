// The package registry: the process-wide list of package features (the
// three built-in packages and those xmpcfg.dat names), the search and
// reading of xmpcfg.dat, the lookup of a package module's table, each
// workspace's package copies and OID hash, and mp_version.
//
// A package module is looked for only as /usr/QZ/lib/<name>.so, its name made
// of letters, digits, "_" and "-": a configuration file can never make the
// library load code from elsewhere.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "xmp_at.h"
#include "xmp_config.h"
#include "xmp_registry.h"
#include "xmp_saf.h"
#include "xmp_util_int.h"

namespace {

// The identifiers of the built-in packages.
const OM_uint8 kLqnOid[] = {0x2B, 0x12, 0x00, 0x00, 0x99, 0x73, 0x44};
const OM_uint8 kXomOid[] = {0x56, 0x06, 0x01, 0x02, 0x04};
const OM_uint8 kCommonOid[] = {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x01};

// Writes of a feature's table after initialisation (by _mp_version_package).
std::mutex gFeatureTableLock;

constexpr size_t kMaxModuleName = 200;

// Valid only while the link element is the first member of IMP_PACKAGE_FEATURE; the freeing of
// list elements in _mp_package_init relies on the same layout.
IMP_PACKAGE_FEATURE* featureOf(LINK_element* e) { return reinterpret_cast<IMP_PACKAGE_FEATURE*>(e); }

// A hash entry's poid points either at a feature's oid or at a whole row of a package table. One
// cast serves both because each row is taken to begin with its identifier.
const OM_object_identifier* entryOid(const IMP_OIDHASH* h) {
    return static_cast<const OM_object_identifier*>(h->poid);
}

// Compares the lengths as they stand, so both must be explicit octet counts. Two empty identifiers
// are equal whatever their elements pointers are.
bool sameOid(const OM_object_identifier* a, const OM_object_identifier* b) {
    if (a->length != b->length) return false;
    if (a->length == 0) return true;
    const OM_uint8* x = static_cast<const OM_uint8*>(a->elements);
    const OM_uint8* y = static_cast<const OM_uint8*>(b->elements);
    // From the last octet: identifiers of one package share their leading ones.
    for (OM_uint32 i = a->length; i-- > 0;)
        if (x[i] != y[i]) return false;
    return true;
}

// One line of xmpcfg.dat's [PACKAGE] section becomes a feature.
void addConfiguredPackage(void*, OM_object_identifier* poid, const char* module, bool preload) {
    // Stays null for a line without PRELOAD. Such a feature is still registered; _mp_package_init
    // passes over it, and _mp_version_package loads its module when it is first asked for.
    const IMP_PACKAGE_ENTRY* table = nullptr;
    if (preload) {
        table = _mp_dynamic_pkg_addr(module);
        // Kept only when the table is the package the line names.
        if (table && !at_oid_match(&table->oid, poid)) {
            MPU_TRACE1(LEVEL_MP, DEBUG_ERROR, "_mp_config_init - module holds another package", DT_STRING, module,
                       1);
            table = nullptr;
        }
    }
    // A failed preload does not lose the line, as a null table is accepted here. The call copies
    // both the identifier and the name, so the identifier can be freed below and the name may
    // vanish with the reader's line buffer.
    if (!_mp_package_feature_add(poid, module, table))
        MPU_TRACE1(LEVEL_MP, DEBUG_ERROR, "_mp_config_init - package not added", DT_STRING, module, 1);
    at_free(poid->elements);
}

void releaseHeap(IMP_WS_TABLE* pws) {
    for (IMP_OIDHEAP* h = pws->poid_heap; h;) {
        IMP_OIDHEAP* next = h->pnext;
        _mp_free(h);
        h = next;
    }
    pws->poid_heap = nullptr;
    // The chained entries lie inside the blocks just freed, so every bucket has to be emptied with
    // them.
    for (IMP_OIDHASH*& b : pws->poid_list) b = nullptr;
}

// A copy of a process-wide feature for a workspace: the copy alone belongs
// to the workspace, its identifier and name stay the feature's.
IMP_PACKAGE_FEATURE* copyFeature(const IMP_PACKAGE_FEATURE* f) {
    auto* c = static_cast<IMP_PACKAGE_FEATURE*>(_mp_malloc(sizeof(IMP_PACKAGE_FEATURE), OM_TRUE));
    if (c) {
        // The list links are left out, because the copy goes onto another list than the feature.
        // The table pointer is taken as it is at this moment, which is why callers make the copy
        // under gFeatureTableLock.
        c->ppt = f->ppt;
        c->oid = f->oid;
        c->pdll = f->pdll;
    }
    return c;
}

// Walks the workspace's list without locking it; _mp_version_package holds the list lock around
// each call.
bool workspaceHas(IMP_WS_TABLE* pws, const OM_object_identifier* poid) {
    for (LINK_element* e = pws->ppackage_ll->next; e; e = e->next)
        if (at_oid_match(&featureOf(e)->oid, poid)) return true;
    return false;
}

}  // namespace

extern "C" {

// Null until _mp_package_feature_init has run, and until then _mp_package_feature_add refuses
// everything.
LINK_list_head* ppackages = nullptr;

// Exclusive-or of the last four octets at most, so the result is 0 to 255 and indexes poid_list
// directly. The octets 10 01 02 04 08 (hexadecimal) drop the first and give 01 ^ 02 ^ 04 ^ 08 =
// 0F, bucket 15. An empty identifier falls in bucket 0. The length must be explicit, as it is used
// unmeasured.
OM_uint32 _mp_oid_bucket(const OM_object_identifier* poid) {
    const OM_uint8* p = static_cast<const OM_uint8*>(poid->elements);
    OM_uint32 n = poid->length, from = n > 4 ? n - 4 : 0;
    OM_uint8 bucket = 0;
    for (OM_uint32 i = from; i < n; ++i) bucket ^= p[i];
    return bucket;
}

OM_boolean _mp_package_feature_add(const OM_object_identifier* poid, const char* pdll_name,
                                   const IMP_PACKAGE_ENTRY* ppt) {
    if (ppackages == nullptr || poid == nullptr || pdll_name == nullptr) return OM_FALSE;
    // The measured length, not poid->length, is what the feature stores.
    OM_uint32 length = _mp_om_str_len(poid);
    auto* f = static_cast<IMP_PACKAGE_FEATURE*>(_mp_malloc(sizeof(IMP_PACKAGE_FEATURE), OM_TRUE));
    // The extra octet holds a closing zero that oid.length does not count, and it keeps the
    // request above zero for an empty identifier.
    auto* octets = static_cast<OM_uint8*>(_mp_malloc(length + 1, OM_FALSE));
    size_t nameLength = std::strlen(pdll_name);
    auto* name = static_cast<char*>(_mp_malloc(nameLength + 1, OM_FALSE));
    // The three allocations are checked together, so a shortage in one gives back the others and
    // the list stays as it was.
    if (!f || !octets || !name) {
        _mp_free(f);
        _mp_free(octets);
        _mp_free(name);
        return OM_FALSE;
    }
    if (length) std::memcpy(octets, poid->elements, length);
    octets[length] = 0;
    std::memcpy(name, pdll_name, nameLength + 1);
    f->ppt = ppt;
    f->oid.length = length;
    f->oid.elements = octets;
    f->pdll = name;
    // Linked last, when all fields are set, so the list never holds a half-filled feature.
    _mp_link_insert_at_pos(&f->ll, ppackages, 0);
    MPU_TRACE2(LEVEL_MP, DEBUG_PROCESS, "_mp_package_feature_add", DT_OID, &f->oid, 1, DT_STRING, name, 1);
    return OM_TRUE;
}

// The list pointer doubles as the mark that this has run: a later call finds it set and neither
// adds the built-in packages nor reads the configuration again.
OM_boolean _mp_package_feature_init(void) {
    MPU_TRACE0(LEVEL_MP, DEBUG_ENTRY, "_mp_package_feature_init");
    if (ppackages == nullptr) {
        ppackages = _mp_link_create(OM_TRUE, reinterpret_cast<uintptr_t>(&ppackages));
        if (ppackages == nullptr) {
            MPU_TRACE0(LEVEL_MP, DEBUG_ERROR, "_mp_package_feature_init - no list");
            return OM_FALSE;
        }
        // The const_cast only satisfies the type of elements; _mp_package_feature_add copies the
        // octets and does not write to them.
        const OM_object_identifier lqn{sizeof kLqnOid, const_cast<OM_uint8*>(kLqnOid)};
        const OM_object_identifier xom{sizeof kXomOid, const_cast<OM_uint8*>(kXomOid)};
        const OM_object_identifier common{sizeof kCommonOid, const_cast<OM_uint8*>(kCommonOid)};
        if (!_mp_package_feature_add(&lqn, "LQN", &LQN_pkg_table) ||
            !_mp_package_feature_add(&xom, "XOM", &_xom_pkg_table) ||
            !_mp_package_feature_add(&common, "XMP", &_comn_pkg_table)) {
            MPU_TRACE0(LEVEL_MP, DEBUG_ERROR, "_mp_package_feature_init - built-in package not added");
            return OM_FALSE;
        }
        // Has to follow the creation of the list, because the [PACKAGE] lines are added to it
        // during the reading.
        _mp_config_init();
    }
    MPU_TRACE1(LEVEL_MP, DEBUG_EXIT, "_mp_package_feature_init", DT_BOOLEAN, OM_TRUE, 1);
    return OM_TRUE;
}

}  // extern "C"

// Being local to the function, the string is constructed on the first call, whichever code makes
// it. Callers read and assign the one shared string through the reference.
std::string& mpapi::postmasterPassword() {
    static std::string password;
    return password;
}

extern "C" {

void _mp_config_init(void) {
    MpConfigSettings s;
    // Starts from the values in force rather than the defaults of MpConfigSettings: all fields are
    // written back at the end, so a setting the file does not name must carry its present value
    // through.
    s.confirm_requestor_thread = static_cast<OM_sint32>(mpP_confirm_requestor_thread);
    s.long_string_threshold = static_cast<OM_sint32>(mpP_long_string_threshold);
    s.max_objects = static_cast<OM_sint32>(mpP_max_objects);
    s.max_outstanding_operations = static_cast<OM_sint32>(mpP_max_outstanding_operations);
    s.mp_wait_indefinite_timeout = static_cast<OM_sint32>(mpP_mp_wait_indefinite_timeout);
    s.om_put_atomic = static_cast<OM_sint32>(mpP_om_put_atomic);
    s.response_timeout = static_cast<OM_sint32>(mpP_response_timeout);
    s.postmaster_password = mpapi::postmasterPassword();
    FILE* file = nullptr;
    try {
        // An unset variable gives a null pointer, which _mp_config_candidates takes as an empty
        // search list. The first file that opens is the only one read; later candidates add
        // nothing to it.
        for (const std::string& candidate : _mp_config_candidates(std::getenv("LAN_ZORVANE_PATH"))) {
            // The "e" is glibc's close-on-exec flag: a program started by exec while the file is
            // open does not inherit it.
            file = std::fopen(candidate.c_str(), "re");
            if (file) {
                MPU_TRACE1(LEVEL_MP, DEBUG_PROCESS, "_mp_config_init - reading", DT_STRING, candidate.c_str(), 1);
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        // Memory short for the search list: the defaults stay.
        if (file) std::fclose(file);
        return;
    }
    if (file == nullptr) return;
    // Packages are registered line by line during this call, whereas the settings collect in s and
    // reach the process-wide variables only after the file is closed.
    _mp_config_read(file, &s, addConfiguredPackage, nullptr);
    std::fclose(file);
    mpP_confirm_requestor_thread = static_cast<OM_uint32>(s.confirm_requestor_thread);
    mpP_long_string_threshold = static_cast<OM_uint32>(s.long_string_threshold);
    mpP_max_objects = static_cast<OM_uint32>(s.max_objects);
    mpP_max_outstanding_operations = static_cast<OM_uint32>(s.max_outstanding_operations);
    mpP_mp_wait_indefinite_timeout = static_cast<OM_uint32>(s.mp_wait_indefinite_timeout);
    mpP_om_put_atomic = static_cast<OM_uint32>(s.om_put_atomic);
    mpP_response_timeout = static_cast<OM_uint32>(s.response_timeout);
    mpapi::postmasterPassword() = s.postmaster_password;
}

// Refusing "/" and "." is what keeps the path built by _mp_dynamic_pkg_addr inside its directory:
// "../x" fails at its first character.
OM_boolean _mp_module_name_valid(const char* pdll_name) {
    if (pdll_name == nullptr || *pdll_name == '\0') return OM_FALSE;
    size_t n = 0;
    for (const char* p = pdll_name; *p; ++p, ++n) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        // n is the index of the current character, so 200 characters pass and the 201st is
        // refused.
        if (!ok || n >= kMaxModuleName) return OM_FALSE;
    }
    return OM_TRUE;
}

// Every failure, from a refused name to a wrong table version, ends in null with a trace; callers
// cannot tell them apart.
const IMP_PACKAGE_ENTRY* _mp_dynamic_pkg_addr(const char* pdll_name) {
    MPU_TRACE1(LEVEL_MP, DEBUG_ENTRY, "_mp_dynamic_pkg_addr", DT_STRING, pdll_name, 1);
    if (!_mp_module_name_valid(pdll_name)) {
        MPU_TRACE0(LEVEL_MP, DEBUG_ERROR, "_mp_dynamic_pkg_addr - module name refused");
        return nullptr;
    }
    std::string path = std::string(MP_PACKAGE_MODULE_DIR "/") + pdll_name + ".so";
    // RTLD_NOW resolves the module's symbols here, so an unresolved one shows as a null handle
    // instead of failing at a later call. RTLD_LOCAL keeps its symbols from resolving references
    // in other modules, which may all export a table of the same name.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        MPU_TRACE1(LEVEL_MP, DEBUG_ERROR, "_mp_dynamic_pkg_addr - not loaded", DT_STRING, dlerror(), 1);
        return nullptr;
    }
    // The second name is tried only when the module does not export the first.
    auto* table = static_cast<const IMP_PACKAGE_ENTRY*>(dlsym(handle, "_snmp_pkg_table"));
    if (table == nullptr) table = static_cast<const IMP_PACKAGE_ENTRY*>(dlsym(handle, "_cmis_pkg_table"));
    // Only the low 16 bits of status are compared with the version; the upper bits may hold
    // anything.
    if (table == nullptr || (table->status & 0xFFFFu) != IMP_PKG_VERSION) {
        MPU_TRACE0(LEVEL_MP, DEBUG_ERROR, "_mp_dynamic_pkg_addr - no table of this version");
        // The table lies in the module's memory, so no pointer to it may outlive this close.
        dlclose(handle);
        return nullptr;
    }
    // The module stays loaded for the life of the process.
    MPU_TRACE1(LEVEL_MP, DEBUG_EXIT, "_mp_dynamic_pkg_addr", DT_ADDRESS, table, 0);
    return table;
}

// Makes room for needed more entries by appending blocks, never by moving one, because bucket
// chains and callers hold pointers into them. Blocks appended before a failure stay on the chain
// for later use or for releaseHeap.
OM_boolean _mp_expand_hash_heap(IMP_WS_TABLE* pws, OM_uint32 needed) {
    IMP_OIDHEAP* last = pws->poid_heap;
    while (last && last->pnext) last = last->pnext;
    // Only the last block is counted, as _mp_hash_add fills the blocks in chain order. If blocks
    // held 100 entries, 30 were free and 250 were needed, three would be appended: 130, 230, 330.
    OM_uint32 free = last ? IMP_OIDHEAP_ENTRIES - last->bottom : 0;
    while (free < needed) {
        auto* block = static_cast<IMP_OIDHEAP*>(_mp_malloc(sizeof(IMP_OIDHEAP), OM_FALSE));
        if (block == nullptr) {
            MPU_TRACE0(LEVEL_HASH, DEBUG_ERROR, "_mp_expand_hash_heap - no memory");
            return OM_FALSE;
        }
        block->pnext = nullptr;
        block->bottom = 0;
        block->preuse = nullptr;
        if (last)
            last->pnext = block;
        else
            pws->poid_heap = block;
        last = block;
        free += IMP_OIDHEAP_ENTRIES;
    }
    return OM_TRUE;
}

// Room must have been made by _mp_expand_hash_heap. The entry keeps the poid pointer itself, so
// what it points at must live as long as the hash.
void _mp_hash_add(IMP_WS_TABLE* pws, const void* poid, OM_uint32 type, IMP_PACKAGE_FEATURE* pwp) {
    IMP_OIDHEAP* block = pws->poid_heap;
    while (block && block->bottom >= IMP_OIDHEAP_ENTRIES) block = block->pnext;
    if (block == nullptr) return;  // no room was made: nothing to add to
    IMP_OIDHASH* h = &block->oid_entry[block->bottom++];
    h->pnext = nullptr;
    h->poid = poid;
    h->type = type;
    h->pwp = pwp;
    // Following the address of each link lets an empty bucket and a filled one share one path.
    // Adding at the tail means that of two equal identifiers the one added first is found, and the
    // reordering in _mp_locate_oid does not change that.
    IMP_OIDHASH** at = &pws->poid_list[_mp_oid_bucket(static_cast<const OM_object_identifier*>(poid))];
    while (*at) at = &(*at)->pnext;
    *at = h;
    MPU_TRACE2(LEVEL_HASH, DEBUG_PROCESS, "_mp_hash_add", DT_OID, poid, 1, DT_INT_DEC, type, 1);
}

OM_boolean _mp_hash_oids(IMP_WS_TABLE* pws, IMP_PACKAGE_FEATURE* pwp) {
    const IMP_PACKAGE_ENTRY* t = pwp->ppt;
    // The 1 is for the package's own identifier: 2 classes and 3 attributes need 6 entries. The
    // sum must match the additions below.
    OM_uint32 needed = t->num_class + t->num_action + t->num_attr + t->num_event + t->num_param + 1;
    // The only step that can fail comes before the first addition, so on failure no entry refers
    // to pwp and the caller may free it.
    if (!_mp_expand_hash_heap(pws, needed)) return OM_FALSE;
    _mp_hash_add(pws, &pwp->oid, IMP_OID_PACKAGE, pwp);
    for (OM_uint32 i = 0; i < t->num_class; ++i) _mp_hash_add(pws, t->pclass_tbl[i], IMP_OID_CLASS, pwp);
    for (OM_uint32 i = 0; i < t->num_action; ++i) _mp_hash_add(pws, t->paction_tbl[i], IMP_OID_ACTION, pwp);
    for (OM_uint32 i = 0; i < t->num_attr; ++i) _mp_hash_add(pws, t->pattr_tbl[i], IMP_OID_ATTRIBUTE, pwp);
    for (OM_uint32 i = 0; i < t->num_event; ++i) _mp_hash_add(pws, t->pevent_tbl[i], IMP_OID_EVENT, pwp);
    for (OM_uint32 i = 0; i < t->num_param; ++i) _mp_hash_add(pws, t->pparam_tbl[i], IMP_OID_PARAMETER, pwp);
    return OM_TRUE;
}

// Gives the workspace a copy of every feature that has a table at this time. It is all or nothing:
// one failure removes the copies and hash entries already made.
OM_boolean _mp_package_init(IMP_WS_TABLE* pws) {
    MPU_TRACE0(LEVEL_UTIL, DEBUG_ENTRY, "_mp_package_init");
    if (ppackages == nullptr || pws == nullptr || pws->ppackage_ll == nullptr) {
        MPU_TRACE0(LEVEL_UTIL, DEBUG_ERROR, "_mp_package_init");
        return OM_FALSE;
    }
    for (LINK_element* e = ppackages->next; e; e = e->next) {
        IMP_PACKAGE_FEATURE* c = nullptr;
        {
            // A table another thread's mp_version finds is written under this lock.
            std::lock_guard<std::mutex> hold(gFeatureTableLock);
            // A feature without a table is no error; _mp_version_package can still activate it
            // later. Leaving the block by continue releases the lock.
            if (featureOf(e)->ppt == nullptr) continue;
            c = copyFeature(featureOf(e));
        }
        if (c == nullptr || !_mp_hash_oids(pws, c)) {
            _mp_free(c);  // null or not yet on the list
            // The link address is also the address of the copy, so freeing it frees the whole
            // feature. The identifier and name belong to the process-wide list and are left alone.
            while (LINK_element* done = pws->ppackage_ll->next) {
                _mp_link_remove(done);
                _mp_free(done);
            }
            releaseHeap(pws);
            MPU_TRACE0(LEVEL_UTIL, DEBUG_ERROR, "_mp_package_init");
            return OM_FALSE;
        }
        _mp_link_add_to_end(&c->ll, pws->ppackage_ll);
    }
    MPU_TRACE1(LEVEL_UTIL, DEBUG_EXIT, "_mp_package_init", DT_BOOLEAN, OM_TRUE, 1);
    return OM_TRUE;
}

// Even a lookup needs the list lock, because it may reorder the chain. Null means not found,
// unusable arguments or a lock not obtained in time. The entry is used by callers after the
// unlock, which relies on entries staying in place.
IMP_OIDHASH* _mp_locate_oid(IMP_WS_TABLE* pws, const OM_object_identifier* poid) {
    if (pws == nullptr || poid == nullptr || pws->ppackage_ll == nullptr) return nullptr;
    // The length must be explicit here.
    if (poid->length == OM_LENGTH_UNSPECIFIED || (poid->length && poid->elements == nullptr)) return nullptr;
    if (_mp_link_lock(pws->ppackage_ll, IMP_LOCK_TIMEOUT) != OM_SUCCESS) return nullptr;
    IMP_OIDHASH** head = &pws->poid_list[_mp_oid_bucket(poid)];
    IMP_OIDHASH* prev = nullptr;
    IMP_OIDHASH* h = *head;
    while (h && !sameOid(entryOid(h), poid)) {
        prev = h;
        h = h->pnext;
    }
    // Found entries move to the front, so repeated lookups are short.
    if (h && prev) {
        // With the chain A, B, C, finding C gives C, A, B. A null prev means the entry is already
        // first and nothing moves.
        prev->pnext = h->pnext;
        h->pnext = *head;
        *head = h;
    }
    _mp_link_unlock(pws->ppackage_ll);
    MPU_TRACE2(LEVEL_HASH, DEBUG_PROCESS, "_mp_locate_oid", DT_OID, poid, 1, DT_ADDRESS, h, 0);
    return h;
}

// searchopt selects both the kind of entry expected and the part returned: 0, 16 and 64 an
// attribute or parameter, 1 and 2 an action's pinfo and preply, 4 and 8 the same two for an event.
// An identifier of another kind is OM_WRONG_VALUE_MAKEUP.
OM_return_code _mp_oid_attr(IMP_WS_TABLE* pws, const OM_object_identifier* poi, OM_uint32 searchopt,
                            const IMP_ATTRIBUTE** pa) {
    if (pa == nullptr) return OM_POINTER_INVALID;
    *pa = nullptr;
    const IMP_OIDHASH* h = _mp_locate_oid(pws, poi);
    if (h == nullptr) return OM_NOT_PRESENT;
    OM_uint32 wanted;
    switch (searchopt) {
        case 0:
        case 16:
        case 64:
            if (h->type != IMP_OID_ATTRIBUTE && h->type != IMP_OID_PARAMETER) return OM_WRONG_VALUE_MAKEUP;
            *pa = static_cast<const IMP_PACKAGE_ATTR_ENTRY*>(h->poid)->pdata;
            // A row can exist without a description; that is reported like an unknown identifier.
            return *pa ? OM_SUCCESS : OM_NOT_PRESENT;
        case 1:
        case 2: wanted = IMP_OID_ACTION; break;
        case 4:
        case 8: wanted = IMP_OID_EVENT; break;
        default: return OM_NOT_PRESENT;
    }
    if (h->type != wanted) return OM_WRONG_VALUE_MAKEUP;
    // Event rows are read through the action type too, so both row types must keep pinfo and
    // preply at the same offsets.
    auto* entry = static_cast<const IMP_PACKAGE_ACTION_ENTRY*>(h->poid);
    *pa = (searchopt == 1 || searchopt == 4) ? entry->pinfo : entry->preply;
    return *pa ? OM_SUCCESS : OM_NOT_PRESENT;
}

// Accepts nothing, so mp_version goes on to _mp_version_package for every feature.
OM_boolean _mp_version_feature(IMP_WS_TABLE*, const OM_object_identifier*) { return OM_FALSE; }

// Activates a package in a workspace, loading its module if no table is known yet. True also when
// the package was already there, so repeated requests are harmless.
OM_boolean _mp_version_package(IMP_WS_TABLE* pws, const OM_object_identifier* poid) {
    MPU_TRACE1(LEVEL_MP, DEBUG_ENTRY, "_mp_version_package", DT_OID, poid, 1);
    auto done = [](OM_boolean ok) {
        MPU_TRACE1(LEVEL_MP, DEBUG_EXIT, "_mp_version_package", DT_BOOLEAN, ok, 1);
        return ok;
    };
    if (_mp_link_lock(pws->ppackage_ll, IMP_LOCK_TIMEOUT) != OM_SUCCESS) return done(OM_FALSE);
    bool present = workspaceHas(pws, poid);
    // Released before the search and a possible dlopen, so lookups in this workspace do not wait
    // for a module to load. The price is the second check further down.
    _mp_link_unlock(pws->ppackage_ll);
    if (present) return done(OM_TRUE);

    IMP_PACKAGE_FEATURE* f = nullptr;
    for (LINK_element* e = ppackages ? ppackages->next : nullptr; e && !f; e = e->next)
        if (at_oid_match(&featureOf(e)->oid, poid)) f = featureOf(e);
    if (f == nullptr) return done(OM_FALSE);
    IMP_PACKAGE_FEATURE* c = nullptr;
    {
        // Held across the load, so that two threads asking for the same package do not both search
        // for and store its table.
        std::lock_guard<std::mutex> hold(gFeatureTableLock);
        // Found once, the table is kept for the workspaces made later.
        if (f->ppt == nullptr) f->ppt = _mp_dynamic_pkg_addr(f->pdll);
        // The null is not remembered as a failure: the next request tries the module again.
        if (f->ppt == nullptr) return done(OM_FALSE);
        c = copyFeature(f);
    }
    if (c == nullptr) return done(OM_FALSE);
    if (_mp_link_lock(pws->ppackage_ll, IMP_LOCK_TIMEOUT) != OM_SUCCESS) {
        _mp_free(c);
        return done(OM_FALSE);
    }
    OM_boolean ok = OM_TRUE;
    if (workspaceHas(pws, poid)) {
        _mp_free(c);  // another thread activated it meanwhile
    } else if (_mp_hash_oids(pws, c)) {
        // Hashing comes before linking, so a shortage of memory leaves the list unchanged. Both
        // happen under the lock that _mp_locate_oid takes, so a lookup sees all of the package or
        // none of it.
        _mp_link_insert_at_pos(&c->ll, pws->ppackage_ll, 0);
    } else {
        _mp_free(c);
        ok = OM_FALSE;
    }
    _mp_link_unlock(pws->ppackage_ll);
    return done(ok);
}

// The array ends at the first feature of length 0, and a null list is accepted. MP_SUCCESS says
// only that the workspace was usable; whether a package is available stands in each element's
// activated.
MP_status mp_version(OM_workspace workspace, MP_feature* feature_list) {
    MPU_TRACE2(LEVEL_MP, DEBUG_ENTRY, "mp_version", DT_ADDRESS, workspace, 0, DT_ADDRESS, feature_list, 0);
    auto* pws = reinterpret_cast<IMP_WS_TABLE*>(workspace);
    if (!_mp_ws_started(pws)) {
        MPU_TRACE1(LEVEL_MP, DEBUG_ERROR, "mp_version", DT_MP_STATUS, MP_NO_WORKSPACE, 1);
        return MP_NO_WORKSPACE;
    }
    for (MP_feature* f = feature_list; f && f->feature.length != 0; ++f) {
        f->activated = (_mp_version_feature(pws, &f->feature) || _mp_version_package(pws, &f->feature)) ? OM_TRUE
                                                                                                       : OM_FALSE;
    }
    MPU_TRACE1(LEVEL_MP, DEBUG_EXIT, "mp_version", DT_MP_STATUS, MP_SUCCESS, 1);
    return MP_SUCCESS;
}

}  // extern "C"
