// The object-class record and its parts, as the definition parser fills them,
// the class table links them and mib.odi stores them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int OC_MAX_COMPONENTS = 32;
constexpr int OC_MAX_NAME = 31;
constexpr int OC_MAX_SNMP_DAS = 10;

// An object identifier's arcs run to 2^32-1; a wider number is refused where
// it is read.
struct oid_value {
    int count;
    uint32_t ids[OC_MAX_COMPONENTS];
};

struct oc_attr {
    oid_value oid;
    int syntax;
    oc_attr* next;
};

struct oc_attr_list {
    int count;
    oc_attr* first;
};

struct oc_snmp_da {
    uint32_t id;
    int syntax;
};

struct oc_template {
    oid_value registered_as;
    char name[OC_MAX_NAME + 1];
    int has_dist_attrs;
    oc_attr_list* dist_attrs;
    int attr_count;
    oc_attr* attrs;
    oc_template* next;
    int snmp_da_count;
    oc_snmp_da snmp_das[OC_MAX_SNMP_DAS];
    oid_value table_entry;
};

// The syntax names a definition may give and the codes mib.odi stores.
struct syntax_def {
    const char* name;
    int code;
};
extern const syntax_def oc_syntaxes[];

// 1 and the code of the named syntax; -1 and code 0 when there is none.
int lookup_syntax(const char* word, int* code);
// True for one of the six codes above.
bool known_syntax(int code);

// Every record, node and list header of a run comes from here and is released
// only when the run ends: a rejected record is simply abandoned, and the
// tables never need to know who still points at what. Null when memory ran
// out; the blocks are zero-filled.
void* oc_alloc(size_t size);
template <class T>
T* oc_new() {
    return static_cast<T*>(oc_alloc(sizeof(T)));
}
void oc_free_all();
