// Start-up calls of the run time and its allocator. The relational interface
// needs no service of its own, so start-up only records that it happened.
#include <clocale>
#include <cstdlib>

#include "qdl.h"

const wqx_TypeRepository qdl_type_repository = {"qdl"};
const wqx_TypeRepository KVR_type_repository = {"KVR"};
const wqx_TypeRepository type_repository_null = {nullptr};

extern "C" {

wqx_Environment* wqx_init(const wqx_TypeRepository* const* repositories) {
    static wqx_Environment environment;
    (void)repositories;
    return &environment;
}

int wqx_client_init(void) { return 0; }

int wep_init(void) { return 0; }

void mg_free(const void* block) { std::free(const_cast<void*>(block)); }

}  // extern "C"
