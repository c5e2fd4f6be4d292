// Linked by the tests that parse over the registry's recording fakes: the
// records a parse hands to the registry belong to it for the life of the
// process, and the fakes drop them, so the leak checker is off there. The
// corpus replay and the fuzz target parse over the real records and keep it.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
