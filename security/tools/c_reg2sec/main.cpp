// c_reg2sec arf_name ...: registers the menus and tools of map applications
// with the security service.
#include "authorize.h"
#include "reg2sec.h"

int main(int argc, char** argv) {
    return reg2sec::run(argc, argv, reg2sec::libraryAuthorize, reg2sec::libraryCloseContext);
}
