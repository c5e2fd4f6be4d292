// Placeholder; removed when the library has its first real source.
extern "C" const char* containers_library_version() { return "1"; }
