// The records libmpapi and its package modules share: lists, workspaces,
// object records, package, class and attribute tables, the private structure
// of an object, the control records of put, get and write, and the internal
// routines the modules call.
//
// Layouts keep the documented field order at the platform's natural widths;
// every size the library computes (slots, private structures, public copies)
// comes from sizeof, never from a count of 32-bit words.
#pragma once

#include "xmp.h"

extern "C" {

// ---- lists ------------------------------------------------------------------------
typedef uintptr_t MutexHandle;
typedef uintptr_t EventHandle;

struct LINK_list_head_s;
typedef struct LINK_element_s {
    struct LINK_element_s* next;
    struct LINK_element_s* prev;
    struct LINK_list_head_s* head;
} LINK_element;

typedef struct LINK_list_head_s {
    LINK_element* next;
    LINK_element* prev;
    OM_uint32 count;
    MutexHandle SemHandle;  // 0: the list has no lock
    char* psem_name;
} LINK_list_head;

// The value list of a multi-valued attribute: a list head without a lock.
typedef LINK_list_head IMP_MVA;
typedef struct {
    LINK_element link;
    OM_descriptor element;
} IMP_MVA_VALUE;

// ---- tables -----------------------------------------------------------------------
struct IMP_OBJECT_s;
struct IMP_PUTSTRUCT_s;
struct IMP_ATTRIBUTE_s;
struct IMP_SAF_REQ_s;

typedef struct {
    OM_uint32 min;
    OM_uint32 max;
} IMP_LIMITS;
typedef struct {
    OM_uint32 padding;
    OM_object_identifier oid;
} IMP_PADDED_OID;
typedef struct {
    OM_uint32 any_type;
    OM_uint32 any_defined_by;
    OM_uint32 any_control;
} IMP_ANY_DEF;

// Which arm applies follows from the attribute's syntax. The constructors let
// the static tables name the arm they fill.
union IMP_ATTR_LIMITS {
    IMP_LIMITS value;
    IMP_PADDED_OID root_class;
    IMP_ANY_DEF any_def;
    constexpr IMP_ATTR_LIMITS() : value{0xFFFFFFFFu, 0xFFFFFFFFu} {}
    constexpr IMP_ATTR_LIMITS(IMP_LIMITS v) : value(v) {}
    constexpr IMP_ATTR_LIMITS(IMP_PADDED_OID c) : root_class(c) {}
    constexpr IMP_ATTR_LIMITS(IMP_ANY_DEF a) : any_def(a) {}
};

typedef OM_return_code (*IMP_ATTR_VERIFY)(OM_uint32 functype, const struct IMP_ATTRIBUTE_s* pattr,
                                          struct IMP_PUTSTRUCT_s* pput_struct);

// attr_syntax: bits 0-9 the syntax (0 ANY), then the flags below.
#define IMP_HIDDEN 0x0400
#define IMP_EXCLUSIVE 0x3800
#define IMP_MANDATORY 0x4000
#define IMP_MULTIVALUE 0x8000
// The library's own syntaxes.
#define IMP_S_TIME_T 120
#define IMP_S_PLL_HEAD 121

typedef struct IMP_ATTRIBUTE_s {
    OM_uint16 attr_type;
    OM_uint16 attr_syntax;
    const char* pname;
    IMP_ATTR_LIMITS limits;
    OM_uint32 mva_max;  // 0xFFFFFFFF: no bound
    void* attr_copy;
    void* attr_destroy;
    void* attr_get;
    void* attr_put;
    IMP_ATTR_VERIFY attr_verify;
    OM_boolean expand;
    OM_uint32 tag_type;  // 0xFF: no tag of its own
    OM_uint32 tag_value;
} IMP_ATTRIBUTE;

// public_mask bits.
#define IMP_OM_COPY 0x1u
#define IMP_OM_COPY_VALUE 0x2u
#define IMP_OM_CREATE 0x4u
#define IMP_OM_DECODE 0x8u
#define IMP_OM_DELETE 0x10u
#define IMP_OM_ENCODE 0x20u
#define IMP_OM_GET 0x40u
#define IMP_OM_INSTANCE 0x80u
#define IMP_OM_PUT 0x100u
#define IMP_OM_REMOVE 0x400u
#define IMP_OM_ERROR_CLASS 0x80000000u

// class_type.
#define IMP_CLASS_CHOICE 1u
#define IMP_CLASS_EXTERNAL 2u
#define IMP_CLASS_SEQUENCE 3u
#define IMP_CLASS_SET 4u
#define IMP_CLASS_NONE 5u

typedef OM_return_code (*IMP_OBJ_METHOD)(struct IMP_OBJECT_s* pobj);
typedef OM_return_code (*IMP_VERIFY_METHOD)(struct IMP_OBJECT_s* pobj, OM_uint32 method_id);
typedef OM_return_code (*IMP_PACK_METHOD)(struct IMP_OBJECT_s* pobj, struct IMP_SAF_REQ_s* psaf_req,
                                          void** ppeiaddr);
// The received record, the object to fill, a place for the receive
// primitive (which no caller reads) and, for a received SNMP operation's
// top-level object, the postmaster's operation response; null otherwise.
struct P_OP_RSP;
typedef MP_status (*IMP_UNPACK_METHOD)(void* pvalue, struct IMP_OBJECT_s* pobj, OM_sint32* pprimitive,
                                       struct P_OP_RSP* pctrl);
typedef OM_boolean (*IMP_VALIDATION_METHOD)(struct IMP_OBJECT_s* pobj);

typedef struct {
    OM_uint32 num_attr;
    const IMP_ATTRIBUTE* pattr_table;
    OM_uint32 public_mask;
    void* func1;
    void* func2;
    IMP_OBJ_METHOD delete_method;
    IMP_VERIFY_METHOD func_verify;
    IMP_OBJ_METHOD init_method;
    IMP_PACK_METHOD pack_method;
    IMP_UNPACK_METHOD unpack_method;
    IMP_VALIDATION_METHOD validation_method;
    OM_uint32 class_type;
} IMP_CONCRETE_DATA;

typedef struct IMP_PACKAGE_CLASS_ENTRY {
    OM_object_identifier subclass;
    OM_object_identifier superclass;
    const char* pname;
    const IMP_CONCRETE_DATA* pdata;  // null: abstract
} IMP_PACKAGE_CLASS_ENTRY;

typedef struct {
    OM_object_identifier oid;
    const IMP_ATTRIBUTE* pdata;
} IMP_PACKAGE_ATTR_ENTRY;
typedef IMP_PACKAGE_ATTR_ENTRY IMP_PACKAGE_PARAM_ENTRY;
typedef struct {
    OM_object_identifier oid;
    const IMP_ATTRIBUTE* pinfo;
    const IMP_ATTRIBUTE* preply;
} IMP_PACKAGE_ACTION_ENTRY;
typedef IMP_PACKAGE_ACTION_ENTRY IMP_PACKAGE_EVENT_ENTRY;

typedef const IMP_PACKAGE_CLASS_ENTRY* const* IMP_CLASS_TABLE;
typedef const IMP_PACKAGE_ATTR_ENTRY* const* IMP_ATTR_TABLE;
typedef const IMP_PACKAGE_ACTION_ENTRY* const* IMP_ACTION_TABLE;
typedef const IMP_PACKAGE_EVENT_ENTRY* const* IMP_EVENT_TABLE;
typedef const IMP_PACKAGE_PARAM_ENTRY* const* IMP_PARAM_TABLE;

// status: low 16 bits the table version; bit 31 contiguous; bit 30 management.
#define IMP_PKG_VERSION 0x0100u
#define IMP_PKG_CONTIGUOUS 0x80000000u
#define IMP_PKG_MANAGEMENT 0x40000000u

typedef struct IMP_PACKAGE_ENTRY {
    LINK_element ll;
    OM_uint32 status;
    const char* pname;
    OM_object_identifier oid;
    OM_uint32 min_class_subid;
    OM_uint32 num_class;
    IMP_CLASS_TABLE pclass_tbl;
    OM_uint32 min_attr_subid;
    OM_uint32 num_attr;
    IMP_ATTR_TABLE pattr_tbl;
    OM_uint32 min_action_subid;
    OM_uint32 num_action;
    IMP_ACTION_TABLE paction_tbl;
    OM_uint32 min_event_subid;
    OM_uint32 num_event;
    IMP_EVENT_TABLE pevent_tbl;
    OM_uint32 min_param_subid;
    OM_uint32 num_param;
    IMP_PARAM_TABLE pparam_tbl;
} IMP_PACKAGE_ENTRY;

// One known package: the process-wide list ppackages, and each workspace's
// copies of those with a table.
typedef struct {
    LINK_element ll;
    const IMP_PACKAGE_ENTRY* ppt;  // null while the table is not available
    OM_object_identifier oid;
    char* pdll;
} IMP_PACKAGE_FEATURE;

// ---- workspaces ---------------------------------------------------------------------
// Kinds of OID hash entries.
#define IMP_OID_ACTION 1u
#define IMP_OID_ATTRIBUTE 2u
#define IMP_OID_CLASS 3u
#define IMP_OID_EVENT 4u
#define IMP_OID_PARAMETER 5u
#define IMP_OID_PACKAGE 6u

typedef struct IMP_OIDHASH_s {
    struct IMP_OIDHASH_s* pnext;
    const void* poid;  // a table entry whose first member is the identifier
    OM_uint32 type;
    IMP_PACKAGE_FEATURE* pwp;
} IMP_OIDHASH;

#define IMP_OIDHEAP_ENTRIES 254
typedef struct IMP_OIDHEAP_s {
    struct IMP_OIDHEAP_s* pnext;
    OM_uint32 bottom;
    void* preuse;
    IMP_OIDHASH oid_entry[IMP_OIDHEAP_ENTRIES];
} IMP_OIDHEAP;

typedef struct IMP_WS_TABLE_s {
    OMP_functions* functions;  // first: the record is also an OMP_workspace_body
    OM_boolean shutdown;
    OM_uint32 pid;
    LINK_list_head* ppublic_ll;
    LINK_list_head* pprivate_ll;  // in the root workspace: the workspaces
    LINK_list_head* ppackage_ll;
    LINK_element ll;
    IMP_OIDHEAP* poid_heap;
    IMP_OIDHASH* poid_list[256];
} IMP_WS_TABLE;

// ---- object records -------------------------------------------------------------------
// Top-level mark in the hidden descriptor's padding.
#define IMP_TOP_LEVEL_MARK 0x4653444Bu

typedef struct {
    void* ps;
    const IMP_PACKAGE_CLASS_ENTRY* pce;
} IMP_PRI;
typedef struct {
    OM_descriptor desc[1];
} IMP_SPUB;

typedef struct IMP_OBJECT_s {
    union {
        LINK_element ll;
        OM_descriptor dummy;
    } link_desc;
    OM_descriptor int_desc;  // descriptor -1 of the handle
    OM_descriptor ext_desc;  // the handle is the address of this field
    IMP_PRI pri;
    IMP_SPUB spub;
} IMP_OBJECT;

// The hidden descriptor's value seen with the check word the library keeps in
// the room between the padding and the object member.
typedef struct {
    OM_uint32 padding;
    OM_uint32 check;
    IMP_WS_TABLE* object;
} IMP_HIDDEN_VALUE;

// ---- the private structure ---------------------------------------------------------------
// { pce word; mask words; value slots }, each part aligned for a pointer.
#define IMP_VALIDATED_BIT 0x1u

// ---- control records ------------------------------------------------------------------------
struct IMP_UNDO_s;
typedef struct IMP_PUTSTRUCT_s {
    IMP_OBJECT* pdobj;
    IMP_OBJECT* psobj;
    OM_descriptor* psext;
    OM_modification mod;
    OM_type_list ptypes;
    OM_value_position start_pos;
    OM_value_position end_pos;
    OM_uint32 depth;
    LINK_list_head* ptr_list;
    // What an atomic put changed in pdobj, so that a failure can put it back;
    // null for puts that need no undoing (into objects made for the put).
    struct IMP_UNDO_s* pundo;
} IMP_PUTSTRUCT;

typedef struct {
    LINK_element ll;
    OM_descriptor* ptr;
} IMP_PTR_ELEMENT;

typedef struct {
    struct {
        OM_exclusions exclusions;
        OM_type_list included_types;
        OM_boolean local_strings;
        OM_value_position initial_value;
        OM_value_position limiting_value;
    } params;
    struct {
        OM_sint32 cntrl_id;  // 0 counting, 1 filling
        OM_sint32 depth;
        struct {
            char* dataptr;
            OM_descriptor* descptr;
            OM_descriptor* nextobjptr;
        } obj_info;
        struct {
            OM_uint32 obj_count;
            OM_uint32 desc_count;
            OM_uint32 data_count;
        } count;
    } control;
} IMP_GETSTRUCT;

typedef struct {
    const IMP_ATTRIBUTE* pattr;
    void* pattr_value;
    OM_value_position value_position;
    OM_syntax syntax;
    OM_string_length* pstring_offset;
    OM_string* pelements;
    OM_boolean present;
    IMP_OBJECT* pobj;
    OM_uint32 index;
} IMP_WRITE_STRUCT;

typedef struct {
    OM_uint16 len;
    OM_sint32 id[64];
} IMP_PEI_OID;

#define IMP_DEFINED_BY_OID 0x801u
#define IMP_DEFINED_BY_INT 0x808u
typedef struct {
    OM_uint32 id_type;
    union {
        OM_object_identifier* poid;
        OM_uint32 id;
    } id;
} IMP_DEFINED_BY;

// Results of _mp_get_super_class.
#define UTIL_E_SUCCESS 0
#define UTIL_E_NO_MORE_CLASSES 1
#define UTIL_E_PACKAGE_NOT_SUPPORTED 2

// ---- workspaces and handles ------------------------------------------------------------------
IMP_WS_TABLE* _mp_get_root_workspace(void);
OM_boolean _mp_workspace_init(IMP_WS_TABLE* proot_ws, IMP_WS_TABLE* pws);
OM_boolean _mp_ws_valid(const void* pwt);
OM_boolean _mp_ws_started(const void* pwt);
IMP_OBJECT* _mp_malloc_obj(IMP_WS_TABLE* pwt, size_t size, OM_boolean public_obj);
OM_return_code _mp_free_obj(IMP_OBJECT* pobj);
OM_return_code _mp_find_obj(IMP_WS_TABLE* pwt, IMP_OBJECT* pobj);
OM_return_code _mp_priv_obj_valid(IMP_OBJECT* pobj);
OM_return_code _mp_service_obj_valid(IMP_OBJECT* pobj, OM_boolean* pobj_type);
OM_return_code _mp_client_obj_valid(OM_object pext);
void _mp_saf_lock(void);
void _mp_saf_unlock(void);
// The record behind a handle the library made and has not freed; null for
// any other address, which is then never read behind its first descriptor.
IMP_OBJECT* _mp_handle_obj(OM_object handle);
// TRUE when the address is the handle of an object the library freed lately.
OM_boolean _mp_handle_freed(OM_object handle);
// The workspace an object belongs to.
IMP_WS_TABLE* _mp_obj_ws(const IMP_OBJECT* pobj);

// ---- tables and the private structure -----------------------------------------------------------
OM_uint32 _mp_syntax_size(OM_uint16 syntax);
OM_uint32 _mp_ps_size(const IMP_PACKAGE_CLASS_ENTRY* pce);
OM_uint32 _mp_mask_words(OM_uint32 num_attr);
OM_uint32* _mp_ps_mask(void* ps);
void* _mp_ps_first_slot(const IMP_PACKAGE_CLASS_ENTRY* pce, void* ps);
OM_boolean _mp_attr_present(IMP_OBJECT* pobj, OM_uint32 index);
void _mp_attr_set_present(IMP_OBJECT* pobj, OM_uint32 index, OM_boolean present);
OM_type _mp_index_query(IMP_OBJECT* pobj, OM_uint32* pindex, OM_uint32* ppresent, void** paddr);
OM_return_code _mp_type_query(IMP_OBJECT* pobj, OM_type type, OM_uint32* pindex, OM_uint32* ppresent,
                              void** paddr);
OM_return_code _mp_hidden_type_query(IMP_OBJECT* pobj, OM_type type, OM_uint32* pindex,
                                     OM_uint32* ppresent, void** paddr);
const IMP_ATTRIBUTE* _mp_attribute_locate(OM_type type, const IMP_PACKAGE_CLASS_ENTRY* ppce);
OM_boolean _mp_typelist_search(const OM_type* ptypes, OM_type type);
OM_return_code _mp_get_class_sub_id(OM_object_identifier pkg_oid, OM_object_identifier class_oid,
                                    OM_uint32* psubid);
const IMP_ATTRIBUTE* _mp_obj_attr(const IMP_OBJECT* pobj, OM_uint32 index);

// ---- lists, semaphores, memory ------------------------------------------------------------------------
LINK_list_head* _mp_link_create(OM_boolean create_sem, uintptr_t sem_id);
OM_return_code _mp_link_insert_at_pos(LINK_element* pelement, LINK_list_head* phead,
                                      OM_uint32 position);
OM_return_code _mp_link_add_to_end(LINK_element* pelement, LINK_list_head* phead);
LINK_element* _mp_link_get_at_pos(LINK_list_head* phead, OM_uint32 position);
OM_return_code _mp_link_remove(LINK_element* pelement);
OM_uint32 _mp_link_get_count(const LINK_list_head* phead);
OM_return_code _mp_link_lock(LINK_list_head* phead, OM_uint32 timeout);
OM_return_code _mp_link_unlock(LINK_list_head* phead);
OM_return_code _mp_link_destroy(LINK_list_head* phead);

#define IMP_SEM_EVENT 0u
#define IMP_SEM_MUTEX 1u
#define IMP_LOCK_TIMEOUT 30000u
#define IMP_WAIT_FOREVER 0xFFFFFFFFu
char* _mp_create_sem_name(uintptr_t id, OM_uint32 sem_type);
OM_return_code _mp_sem_create(OM_uint32 sem_type, uintptr_t id, OM_uint32 init_state,
                              uintptr_t* psem_handle, char** psem_name);
OM_return_code _mp_sem_query(OM_uint32 sem_type, uintptr_t sem_handle, OM_uint32* sem_state,
                             OM_uint32* pid, OM_uint32* tid);
OM_return_code _mp_sem_close(OM_uint32 sem_type, uintptr_t sem_handle);
OM_return_code _mp_sem_reset(uintptr_t sem_handle);
OM_return_code _mp_sem_post(uintptr_t sem_handle);
OM_return_code _mp_sem_wait(uintptr_t sem_handle, OM_uint32 msec_wait_time);
OM_return_code _mp_sem_lock(uintptr_t sem_handle, OM_uint32 msec_wait_time);
OM_return_code _mp_sem_unlock(uintptr_t sem_handle);

void* _mp_malloc(size_t size, OM_boolean zeroes);
void _mp_free(void* pmem);
// A block of size octets holding the first used octets of pmem (which it replaces).
void* _mp_realloc(void* pmem, size_t used, size_t size);
void* _mp_malloc_list(void** pmem, size_t size, OM_boolean zeroes);
void _mp_free_list(void* pmem);

// ---- create, instance, delete, remove -----------------------------------------------------------------
OM_return_code _mp_create(OM_object_identifier class_, OM_boolean init, OM_workspace pws,
                          OM_private_object* ppriv_obj);
OM_return_code _mp_internal_create(const OM_object_identifier* pclass, OM_boolean finit,
                                   IMP_WS_TABLE* pws, IMP_OBJECT** pobj, OM_boolean client,
                                   OM_boolean top);
OM_return_code _mp_create_serv_obj(size_t size, const OM_object_identifier* pclass,
                                   OM_boolean public_obj, IMP_WS_TABLE* pws, IMP_OBJECT** pobj);
OM_return_code _mp_delete_serv_obj(IMP_OBJECT* pobj);
OM_return_code _mp_ps_alloc(IMP_OBJECT* pobj);
OM_return_code _mp_instance(OM_object subject, OM_object_identifier class_, OM_boolean* pinstance);
OM_return_code _mp_internal_instance(IMP_WS_TABLE* pws, IMP_OBJECT* subject,
                                     const OM_object_identifier* pclass, OM_boolean* pinstance);
OM_return_code _mp_delete(OM_object pext);
OM_return_code _mp_internal_delete(IMP_OBJECT* pobj, OM_boolean private_obj);
OM_return_code _mp_private_structure_empty(IMP_OBJECT* pobj);
OM_return_code _mp_destroy_attribute(IMP_OBJECT* pobj, void* pattr_value, OM_uint32 index,
                                     OM_value_position init_value, OM_value_position limit_value);
OM_return_code _mp_destroy_group(IMP_OBJECT* pobj, void* pattr_value, OM_uint32 index);
OM_return_code _mp_remove(OM_private_object pext, OM_type type, OM_value_position start_pos,
                          OM_value_position end_pos);

// ---- copies ---------------------------------------------------------------------------------------------
OM_return_code _mp_copy(OM_private_object psext, OM_workspace pws, OM_private_object* pcext);
OM_return_code _mp_internal_copy(IMP_OBJECT* psobj, IMP_WS_TABLE* pws, IMP_OBJECT** pcobj,
                                 OM_boolean client, OM_boolean top_obj);
OM_return_code _mp_private_structure_copy(IMP_PUTSTRUCT* pput_struct);
OM_return_code _mp_copy_attribute(IMP_OBJECT* pobj, void* pdata, void* pattr_value,
                                  IMP_PUTSTRUCT* pput_struct, OM_uint32 index);
OM_return_code _mp_copy_value(OM_private_object source, OM_type source_type,
                              OM_value_position source_value_position,
                              OM_private_object destination, OM_type destination_type,
                              OM_value_position destination_value_position);

// ---- get, put, read, write ---------------------------------------------------------------------------------
OM_return_code _mp_get(OM_private_object original, OM_exclusions exclusions,
                       OM_type_list included_types, OM_boolean local_strings,
                       OM_value_position initial_value, OM_value_position limiting_value,
                       OM_public_object* copy, OM_value_position* total_number);
OM_return_code _mp_internal_get(IMP_OBJECT* pobj, IMP_GETSTRUCT* pget_struct);
OM_return_code _mp_get_attribute(const IMP_ATTRIBUTE* pattr, void* pattr_value,
                                 IMP_GETSTRUCT* pget_struct);
OM_return_code _mp_get_mva_attribute(const IMP_ATTRIBUTE* pattr, void* pattr_value,
                                     IMP_GETSTRUCT* pget_struct);
OM_return_code _mp_get_sva_attribute(const IMP_ATTRIBUTE* pattr, void* pattr_value,
                                     IMP_GETSTRUCT* pget_struct);

OM_return_code _mp_put(OM_private_object pdext, OM_modification mod, OM_object psext,
                       OM_type_list ptypes, OM_value_position start_pos, OM_value_position end_pos);
OM_return_code _mp_internal_put(IMP_PUTSTRUCT* pput_struct, OM_boolean verify);
OM_return_code _mp_put_attribute(IMP_OBJECT* pobj, void* pattr_value, OM_uint32 index,
                                 IMP_PUTSTRUCT* pput_struct);
OM_return_code _mp_put_sva_attribute(const IMP_ATTRIBUTE* pattr, void* pattr_value,
                                     IMP_PUTSTRUCT* pput_struct, OM_boolean present);
OM_return_code _mp_put_mva_attribute(const IMP_ATTRIBUTE* pattr, void* pattr_value,
                                     IMP_PUTSTRUCT* pput_struct, OM_boolean present);
OM_boolean _mp_attribute_stuff(IMP_OBJECT* pobj, OM_type attr_type, void* pdata);
OM_return_code _push_ptr(IMP_PUTSTRUCT* pput_struct);
OM_return_code _pop_ptr(IMP_PUTSTRUCT* pput_struct);
OM_boolean _search_ptr_list(IMP_PUTSTRUCT* pput_struct);

OM_return_code _mp_read(OM_private_object subject, OM_type type, OM_value_position value_position,
                        OM_boolean local_strings, OM_string_length* string_offset,
                        OM_string* elements);
OM_return_code _mp_write(OM_private_object subject, OM_type type, OM_value_position value_position,
                         OM_syntax syntax, OM_string_length* string_offset, OM_string elements);
OM_return_code _mp_write_attribute(IMP_WRITE_STRUCT* pwrite_struct);
OM_return_code _mp_write_attr_mva(IMP_WRITE_STRUCT* pwrite_struct);
OM_return_code _mp_write_attr_sva(IMP_WRITE_STRUCT* pwrite_struct);

// ---- values -------------------------------------------------------------------------------------------------
OM_boolean _mp_is_string_syntax(OM_uint32 syntax);
OM_string_length _mp_om_str_len(const OM_string* pstr);
OM_return_code _mp_om_str_cpy(const OM_string* pin_str, OM_string* pout_str);
OM_boolean _mp_oid_match(const OM_string* poid1, const OM_string* poid2);
OM_uint32 _mp_get_super_class(OM_object_identifier class_, OM_object_identifier* psuper,
                              IMP_WS_TABLE* pws);
OM_uint32 _mp_bit_count(OM_uint32 value);
OM_return_code _mp_any_copy(const OM_descriptor* pin, OM_descriptor* pout);
void _mp_any_destroy(OM_descriptor* pdata);
IMP_MVA_VALUE* _mp_build_mv_value(const OM_descriptor* pdesc);
OM_return_code _mp_mva_value_destroy(IMP_MVA_VALUE* pelement);
OM_return_code _mp_mva_destroy(IMP_MVA* pmva, OM_value_position init, OM_value_position limit);
OM_return_code _mp_mva_copy(IMP_MVA* psmva, IMP_MVA* pcmva, OM_modification mod,
                            OM_value_position start_pos, OM_value_position end_pos);
OM_return_code _mp_oid_pack(const OM_object_identifier* poid, IMP_PEI_OID* ppei_oid);
// The class entry of an identifier in a workspace's packages, or null.
const IMP_PACKAGE_CLASS_ENTRY* _mp_class_locate(IMP_WS_TABLE* pws, const OM_object_identifier* pclass);

// ---- validation ---------------------------------------------------------------------------------------------
OM_boolean _mp_obj_validate(IMP_OBJECT* pobj);
OM_return_code _mp_get_defined_by(IMP_OBJECT* pobj, OM_type attr_id, IMP_DEFINED_BY* pany_def);

// ---- the built-in packages ------------------------------------------------------------------------------------
extern const IMP_PACKAGE_ENTRY _xom_pkg_table;
extern const IMP_PACKAGE_CLASS_ENTRY* const _xom_class_table[3];
extern const IMP_PACKAGE_CLASS_ENTRY _encoding_class_entry;
extern const IMP_ATTRIBUTE _encoding_attribute_table[3];
extern const IMP_PACKAGE_CLASS_ENTRY _external_class_entry;
extern const IMP_ATTRIBUTE _external_attribute_table[6];
extern const IMP_PACKAGE_CLASS_ENTRY _object_class_entry;
extern const IMP_PACKAGE_ENTRY LQN_pkg_table;
extern const OM_uint8 OMP_D_C_LQN_CMOT_SYSTEM_ID[11];
extern const OM_uint8 OMP_D_C_LQN_Wyck_SMI[11];
extern const OM_uint8 OMP_D_C_LQN_OBJECT_SYNTAX[11];
extern const OM_object_identifier C_LQN_CMOT_SYSTEM_ID;
extern const OM_object_identifier C_LQN_Wyck_SMI;
extern const OM_object_identifier C_LQN_OBJECT_SYNTAX;
OM_return_code _xom_encoding_init(IMP_OBJECT* pobj);
OM_return_code _xom_encoding_rules_verify(OM_uint32 functype, const IMP_ATTRIBUTE* pattr,
                                          IMP_PUTSTRUCT* pput_struct);
OM_return_code _comn_cmol_addr_pack(IMP_OBJECT* pobj, struct IMP_SAF_REQ_s* psaf_req,
                                    void** ppeiaddr);
MP_status _comn_cmol_addr_unpack(void* pvalue, IMP_OBJECT* pobj, OM_sint32* pprimitive, struct P_OP_RSP* pctrl);

// ---- identifier codec and package registry (built beside this layer) -------------------------------------------
const OM_uint8* _mp_oid_decode(const OM_uint8* ptr, OM_uint32* pvalue);
OM_return_code _mp_oid_decode_array(const OM_object_identifier* poid, OM_uint32 count,
                                    OM_uint32* pint);
OM_return_code _mp_oid_length(const OM_object_identifier* poid, OM_uint32* pcount);
OM_return_code _mp_oid_valid(const OM_object_identifier* poid);
OM_uint8* _mp_oid_encode(OM_uint32 value, OM_uint8* ptr);
OM_uint8* _mp_oid_encode_array(OM_uint32 count, const OM_uint32* pint, OM_uint8* pber);
OM_uint32 _mp_septcount(OM_uint32 value);
OM_uint32 _mp_septcount_array(OM_uint32 count, const OM_uint32* pint);

extern LINK_list_head* ppackages;
OM_boolean _mp_package_feature_init(void);
OM_boolean _mp_package_feature_add(const OM_object_identifier* poid, const char* pdll_name,
                                   const IMP_PACKAGE_ENTRY* ppt);
void _mp_config_init(void);
const IMP_PACKAGE_ENTRY* _mp_dynamic_pkg_addr(const char* pdll_name);
OM_boolean _mp_package_init(IMP_WS_TABLE* pws);
OM_boolean _mp_hash_oids(IMP_WS_TABLE* pws, IMP_PACKAGE_FEATURE* pwp);
OM_boolean _mp_expand_hash_heap(IMP_WS_TABLE* pws, OM_uint32 needed);
void _mp_hash_add(IMP_WS_TABLE* pws, const void* poid, OM_uint32 type, IMP_PACKAGE_FEATURE* pwp);
IMP_OIDHASH* _mp_locate_oid(IMP_WS_TABLE* pws, const OM_object_identifier* poid);
OM_return_code _mp_oid_attr(IMP_WS_TABLE* pws, const OM_object_identifier* poi, OM_uint32 searchopt,
                            const IMP_ATTRIBUTE** pa);
OM_boolean _mp_version_package(IMP_WS_TABLE* pws, const OM_object_identifier* poid);
OM_boolean _mp_version_feature(IMP_WS_TABLE* pws, const OM_object_identifier* poid);

}  // extern "C"
