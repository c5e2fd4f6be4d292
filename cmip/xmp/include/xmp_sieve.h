// Event sieves: a filter written as text (the grammar of libems) made into
// the filter attribute that an event sieve's creation carries.
#pragma once

#include <qzems.h>

#include "xmp.h"
#include "xmp_services.h"

extern "C" {

// Results of the sieve calls besides 0 and the non-zero results of
// QZeDefineFilter, which come back unchanged.
enum {
    QZE_CONV_NO_MEMORY = -3015,     // memory for a conversion buffer is short
    QZE_CONV_BAD_OID = -3100,       // an identifier could not be made from its arcs
    QZE_CONV_CREATE_ATTR = -3102,   // creating the filter attribute object failed
    QZE_CONV_PUT_ATTR = -3103,      // filling the filter attribute object failed
    QZE_CONV_BAD_FILTER = -3107,    // converting or encoding the filter failed
    QZE_REG_NO_SELF = -3201,        // the manager's own system has no name or it does not resolve
    QZE_REG_NO_MEMORY = -3202,      // memory for a node or a confirm entry is short
    QZE_REG_BAD_KIND = -3203,       // a node's address kind is neither 0 nor 1
    QZE_REG_NO_HOST = -3204,        // a node's host name does not resolve
    QZE_REG_CREATE_CONTEXT = -3301, // creating the context object failed
    QZE_REG_PUT_CONTEXT = -3302,    // filling the context object failed
    QZE_REG_DELETE_CONTEXT = -3305  // deleting the context object failed
};

// A node's address: t 0 an IPv4 address (4 octets, network order), 1 a host name.
typedef struct {
    OM_sint32 t;
    union {
        OM_uint8 ipaddr[4];
        char* host;
    } u;
} QZeConvAddress;

// A system at which to create a sieve.
typedef struct QZeConvRegNode {
    QZeConvAddress address;
    struct QZeConvRegNode* next;
} QZeConvRegNode;

// A sieve to delete: instance names its managed object instance.
typedef struct QZeConvDeregNode {
    QZeConvAddress address;
    OM_object instance;
    struct QZeConvDeregNode* next;
} QZeConvDeregNode;

// One per node handled, allocated with malloc: the caller frees each. A
// host name's text is the node's own, not a copy. A node whose request was
// not sent has invoke id -1 and status MP_SUCCESS; the call's result says why.
typedef struct QZeConvConfirm {
    QZeConvAddress address;
    OM_sint invoke_id;
    MP_status status;
    struct QZeConvConfirm* next;
} QZeConvConfirm;

// A private MP_C_ATTRIBUTE of the workspace (the CMIS package must be known
// there) holding the BER encoding of the filter under the sieve-construct
// attribute identifier, through out_filter_attribute; it is the caller's.
// err_ptr (or null) receives where a refused text went wrong; om_error the
// code of the last object operation, OM_WRONG_VALUE_MAKEUP for a filter
// that does not convert or encode, 0 when there was none.
OM_sint32 QZeFilterAttr(OM_workspace workspace, const char* filter_string, OM_private_object* out_filter_attribute,
                        QZeFilterError* err_ptr, OM_return_code* om_error);

// A confirmed asynchronous creation of an event sieve on session for the
// manager's own system and then for each node of node_list (the own system
// named again, by its address or its name's text, is passed over, as is a
// node of an unknown kind), with filter_attribute (or none). confirm_list
// receives one entry per node handled, the last node first; the
// confirmations come through mp_receive. 0 or the last failure met; one
// node's failure does not stop the others.
OM_sint32 QZeRegister(OM_private_object session, OM_workspace workspace, QZeConvRegNode* node_list,
                      OM_private_object filter_attribute, QZeConvConfirm** confirm_list, OM_return_code* om_error);

// A confirmed asynchronous deletion of each sieve of sieve_list, with
// confirm entries as for QZeRegister.
OM_sint32 QZeDeregister(OM_private_object session, OM_workspace workspace, QZeConvDeregNode* sieve_list,
                        QZeConvConfirm** confirm_list, OM_return_code* om_error);

}  // extern "C"
