// Classes printed back in the definition language, so that a listing reads
// again as a definition file.
#pragma once

#include <cstdio>

#include "oc_types.h"

void oc_list_class(FILE* out, const oc_template* rec);
// Every class from head on.
void oc_list_all(FILE* out, const oc_template* head);
