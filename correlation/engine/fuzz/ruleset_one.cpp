#include "ruleset_one.h"

#include <cstdlib>
#include <sstream>
#include <string>

#include "corrdef.h"
#include "corrstore.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::string written(CorrelationDef& def) {
    DnodeTag::resetCounter();
    std::ostringstream out;
    def.store(out);
    return out.str();
}

}  // namespace

int zrcorrRuleSetOne(const uint8_t* data, size_t size) {
    // Escapes written back may double a line: inputs stay below half the
    // line limit so every written line reads again.
    if (size > 4096) return 0;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    CorrelationDef first;
    int rc = first.load(in);
    check(rc == 0 || rc == -1);
    if (rc != 0) check(first.getRuleSet() == nullptr || first.root().childCount() <= 1);
    const std::string once = written(first);

    CorrelationDef second;
    std::istringstream again(once);
    check(second.load(again) == 0);
    check(written(second) == once);
    return 0;
}
