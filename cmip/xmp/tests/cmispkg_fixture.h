// Both package modules installed and named in xmpcfg.dat by the station's
// install step, and a workspace whose registry loaded them from there.
#pragma once

#include "snmppkg_fixture.h"
#include "xmp_cmis.h"

namespace cmispkgtest {

inline OM_object_identifier cmisClass(OM_uint32 s) {
    static OM_uint8 ids[60][11];
    OM_uint8* p = ids[s - 2001];
    const OM_uint8 octets[10] = XMP_CMIS_CLASS_OID(s);
    memcpy(p, octets, 10);
    return OM_object_identifier{10, p};
}

class CmisPackage : public xomtest::XomTest {
protected:
    void SetUp() override {
        snmppkgtest::installModule();
        if (HasFatalFailure()) return;
        snmppkgtest::installModule(XMP_CMISPKG_FILE, "xmpcmispkg");
        if (HasFatalFailure()) return;
        ASSERT_EQ(snmppkgtest::runInstallStep(), 0);
        unsetenv("LAN_ZORVANE_PATH");
        xomtest::XomTest::SetUp();
    }
    IMP_WS_TABLE* pws() { return reinterpret_cast<IMP_WS_TABLE*>(ws); }

public:
    OM_private_object create(OM_uint32 s, OM_boolean init = OM_TRUE) { return make(cmisClass(s), init); }

protected:
    void putAll(OM_private_object o, std::initializer_list<OM_descriptor> d) {
        xomtest::Source s(d);
        ASSERT_EQ(om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_SUCCESS);
    }
    OM_return_code tryPut(OM_private_object o, std::initializer_list<OM_descriptor> d) {
        xomtest::Source s(d);
        return om_put(o, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0);
    }
    // An object class or attribute identifier of the local form.
    OM_private_object localForm(OM_uint32 s, OM_sint32 v) {
        OM_private_object o = create(s);
        putAll(o, {xomtest::intDesc(MP_LOCAL_FORM, v)});
        return o;
    }
};

}  // namespace cmispkgtest
