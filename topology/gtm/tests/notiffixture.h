// What the builders' tests share: the table set up for each test, the
// names and texts a test's objects hold, and a flush caught as text.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gtmnotif.h"
#include "gtmreports.h"
#include "gtmtesttext.h"
#include "nametreefixture.h"
#include "notifqueue.h"

namespace gtmtest {

// A text handed to a builder as an old value, which the builder then owns.
inline OctetString* text(const char* t) { return new OctetString(t, static_cast<unsigned int>(strlen(t))); }

class NotifFixture : public ::testing::Test {
protected:
    void SetUp() override { InitNotifTable(); }
    void TearDown() override {
        setSentStream(nullptr);
        resetNotifQueue();
        for (Dn* d : names) releaseDn(d);
        for (OctetString* s : objectTexts) delete s;
    }
    // The entries of one flush, printed with their name binding.
    std::string flush() {
        return captured([](FILE* f) {
            setSentStream(f);
            SendNotif();
            setSentStream(nullptr);
        });
    }
    // A name the test's object holds; builders other than deletion ones
    // only point at it.
    Dn* keep(Dn* dn) {
        names.push_back(dn);
        return dn;
    }
    // A text the object holds: the builders only look at it.
    OctetString* objectText(const char* t) {
        objectTexts.push_back(text(t));
        return objectTexts.back();
    }
    template <class B>
    B* builder(int slot, Dn* dn) {
        return static_cast<B*>(GetNotifPtr(slot, dn));
    }

    std::vector<Dn*> names;
    std::vector<OctetString*> objectTexts;
    GtmReports reports;
};

}  // namespace gtmtest
