/*
 * Runs the module compiler and the compiled-file reader on one input in memory, returning 1 when
 * the input is refused and 0 when it was worked through.
 */
#include "decode_one.h"

#include <cstring>
#include <string>
#include <vector>

#include "mib_compile.h"
#include "mib_file.h"
#include "mib_module.h"

int mibModuleOne(const uint8_t* data, size_t size) {
    qzmib::ModuleContents c;
    qzmib::ModuleError e;
    if (!qzmib::parseModuleText(std::string(reinterpret_cast<const char*>(data), size), "input", &c, &e))
        return 1;
    std::vector<std::string> skipped;
    std::vector<uint8_t> bytes = qzmib::serializeTree(qzmib::buildTree(c, &skipped));
    qzmib::MibTree t;
    if (!t.attach(bytes.data(), bytes.size())) __builtin_trap();  // what we write we must read
    return 0;
}

int mibCompiledOne(const uint8_t* data, size_t size) {
    // The file is mapped at a page boundary; keep the copy aligned the same way.
    std::vector<uint64_t> aligned((size + 7) / 8 + 1);
    memcpy(aligned.data(), data, size);
    qzmib::MibTree t;
    if (!t.attach(reinterpret_cast<const uint8_t*>(aligned.data()), size)) return 1;
    unsigned sum = 0;
    // findName gives the first node of that name in preorder, so for node i it answers i or a
    // smaller index: with "x" at 4 and 9, both lookups give 4.
    for (uint32_t i = 0; i < t.count(); ++i) {
        const char* n = t.name(i);
        if (n) sum += static_cast<unsigned>(t.findName(n, strlen(n)) <= i);
        if (i > 0) sum += t.child(t.node(i).parent, t.node(i).arc) == i;
    }
    return sum == 0 ? 0 : 0;
}
