// Event sieves: a filter written as text (the grammar of libems) made into
// the filter attribute that an event sieve's creation carries.
#pragma once

#include <qzems.h>

#include "xmp.h"

extern "C" {

// Results of the sieve calls besides 0 and the non-zero results of
// QZeDefineFilter, which come back unchanged.
enum {
    QZE_CONV_NO_MEMORY = -3015,     // memory for a conversion buffer is short
    QZE_CONV_BAD_OID = -3100,       // an identifier could not be made from its arcs
    QZE_CONV_CREATE_ATTR = -3102,   // creating the filter attribute object failed
    QZE_CONV_PUT_ATTR = -3103,      // filling the filter attribute object failed
    QZE_CONV_BAD_FILTER = -3107     // converting or encoding the filter failed
};

// A private MP_C_ATTRIBUTE of the workspace (the CMIS package must be known
// there) holding the BER encoding of the filter under the sieve-construct
// attribute identifier, through out_filter_attribute; it is the caller's.
// err_ptr (or null) receives where a refused text went wrong; om_error the
// code of the last object operation, OM_WRONG_VALUE_MAKEUP for a filter
// that does not convert or encode, 0 when there was none.
OM_sint32 QZeFilterAttr(OM_workspace workspace, const char* filter_string, OM_private_object* out_filter_attribute,
                        QZeFilterError* err_ptr, OM_return_code* om_error);

}  // extern "C"
