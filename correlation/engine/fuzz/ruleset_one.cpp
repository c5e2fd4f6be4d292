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

std::string written(CorrelationDef& def, int* rc = nullptr) {
    DnodeTag::resetCounter();
    std::ostringstream out;
    const int r = def.store(out);
    if (rc != nullptr) *rc = r;
    // A refused store writes nothing.
    check(r == 0 || out.str().empty());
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
    int stored = 0;
    const std::string once = written(first, &stored);
    // What loaded whole is written back whole.
    if (rc == 0) check(stored == 0);

    CorrelationDef second;
    std::istringstream again(once);
    check(second.load(again) == 0);
    check(written(second) == once);
    return 0;
}
