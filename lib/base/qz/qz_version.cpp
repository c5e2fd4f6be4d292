// Placeholder; removed when the library has its first real source.
extern "C" const char* qz_library_version() { return "1"; }
