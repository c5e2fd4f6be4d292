// Stands in for the support library's link and error traces while that
// library is not part of the tree; CMake compiles it only then.
#include "pm_support.h"

extern "C" {
void ps_init(void) {}
void api_trace(int, int, int, int, int, const unsigned char*, long) {}
void api_err_trace(int, const char*, int, int, int, const unsigned char*, const char*) {}
}

namespace {
char first_entry[QZC_PRINT_FIRST_ROOM];
vector_buf_type vec[4];
}  // namespace

extern "C" {
int QZcPrintParms(const QZcPrintData*, vector_buf_type** vector) {
  vec[0] = vector_buf_type{first_entry, 0};
  *vector = vec;
  return 1;
}
void QZcPrintFree(void) {}
const char* QZcStrErr(int, int) { return "error"; }
}
