// What the trap-table tests share: a model emptied after each test, rows'
// strings made and read, a trap applied on its own, an instance looked up.
#pragma once

#include <memory>
#include <string>

#include "gtmtrapmethod.h"
#include "notiffixture.h"

namespace gtmtest {

// A new string for a row, which the entry then owns.
inline OctetString* str(const char* t) { return new OctetString(t, static_cast<unsigned int>(strlen(t))); }
inline std::string text(const OctetString* s) {
    return s == nullptr ? "<none>" : std::string(s->getStrPtr() != nullptr ? s->getStrPtr() : "", s->getLen());
}

class TrapTableFixture : public NotifFixture {
protected:
    void SetUp() override {
        NotifFixture::SetUp();
        GtmError(0, "");
    }
    void TearDown() override {
        _rootName.removeSubtree();
        NotifFixture::TearDown();
    }
    // A trap applied with no error left over from before.
    static int apply(std::unique_ptr<Entry> e) {
        GtmError(0, "");
        return TrapToMethod(*e);
    }
    // The instance of the name, which is released.
    static Top* instance(Dn* dn) {
        Top* t = _rootName.getInstance(dn);
        releaseDn(dn);
        return t;
    }
};

}  // namespace gtmtest
