// Bindings of the library in memory: one block per binding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qzsnmp_pdu.h"

// A binding in one malloc block: the record, a copy of its name and room for
// valueBytes of value (val points there; null when valueBytes is 0). val_len
// is 0 and next_variable null. Null when out of memory.
QZsnmpVarBind* _QZsnmpNewBinding(const ObjectID* name, int nameLen, uint8_t type, size_t valueBytes);

// Frees one binding, made here or filled by hand.
void _QZsnmpFreeBinding(QZsnmpVarBind* vp);
