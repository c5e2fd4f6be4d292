// The relational-database interface's entries for builds without one.
#include "qzerecords.h"

extern "C" const char* ems_sql_error_text(void) { return "SQL was not compiled into this module"; }
extern "C" int ems_sql_connect(void) { return -1; }
extern "C" int ems_sql_disconnect(void) { return 0; }
extern "C" int ems_sql_execute(const char*) { return 0; }
extern "C" int ems_sql_fetch(void*, void*, void*, void*, void*) { return 0; }
extern "C" int ems_sql_begin(void*, void*) { return 0; }
extern "C" int ems_sql_commit(void*, void*) { return 0; }
