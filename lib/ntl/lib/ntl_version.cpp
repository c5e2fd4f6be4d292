// Placeholder so the library exists before its facility is written.
extern "C" const char* ntl_library_version() { return "1"; }
