// The CMIS package's pack methods, loaded from the installed module: the
// routing part of each CMIS request written into the PEI message and the
// operation request (message kind, base or managed object class and
// instance, cancel-get identifier, scope and filter flags).
#include <gtest/gtest.h>

#include "cmispkg_fixture.h"

using namespace cmispkgtest;
using xomtest::intDesc;
using xomtest::objDesc;

namespace {

// Holds the message, operation request and IMP_SAF_REQ that one pack call fills. cnfmode has to be
// in the request before packing, because set and action arguments take their confirmed or
// unconfirmed kind from it.
struct CmisRequest : snmppkgtest::PackRequest<PEIMSG> {
    explicit CmisRequest(OM_workspace ws, int cnfmode = 1) : PackRequest(ws) { req.fu.cnfmode = cnfmode; }
};

class CmisMethods : public CmisPackage {
protected:
    // Creates an instance holding the one form asked for; the caller deletes it. The non-specific
    // form takes a string, and both name forms take an object of the DN class.
    OM_private_object instance(OM_type form) {
        OM_private_object i = create(XMP_CMIS_OBJECT_INSTANCE);
        if (form == MP_NON_SPECIFIC_FORM) {
            putAll(i, {xomtest::strDesc(MP_NON_SPECIFIC_FORM, "abc")});
        } else {
            // No values are put into the name, as the tests look only at which form was chosen.
            OM_private_object dn = make(xomtest::oid(IMP_D_MP_C_DS_DN, 10), OM_TRUE);
            putAll(i, {objDesc(form, dn)});
            om_delete(dn);
        }
        return i;
    }
    // A request argument of class s on a base object of the local-form class
    // 7 and the instance form given.
    OM_private_object argument(OM_uint32 s, OM_type form, bool scoped = false) {
        // The get, set, action and delete arguments share these base object attributes, so one
        // builder serves them all. The caller deletes the result.
        OM_private_object a = create(s);
        OM_private_object cls = localForm(XMP_CMIS_OBJECT_CLASS, 7);
        OM_private_object inst = instance(form);
        putAll(a, {objDesc(MP_BASE_MANAGED_OBJECT_CLASS, cls), objDesc(MP_BASE_MANAGED_OBJECT_INSTANCE, inst)});
        // Scope and filter are added together, so the tests expect both supplied flags to be 1 or
        // both 0. The filter gets no values: its presence is enough to set the flag.
        if (scoped) {
            OM_private_object scope = create(XMP_CMIS_SCOPE);
            putAll(scope, {intDesc(MP_NAMED_NUMBERS, 1, OM_S_ENUMERATION)});
            OM_private_object filter = create(XMP_CMIS_CMIS_FILTER);
            putAll(a, {objDesc(MP_SCOPE, scope), objDesc(MP_FILTER, filter)});
            om_delete(scope);
            om_delete(filter);
        }
        om_delete(cls);
        om_delete(inst);
        return a;
    }
};

// Packs each argument with and without scope and filter, and checks that the kind follows from
// class and cnfmode: a set is 0x4005 unconfirmed and 0x4006 confirmed.
TEST_F(CmisMethods, RequestsNameTheirKindAndBaseObject) {
    struct Case {
        const char* what;
        OM_uint32 cls;
        int cnfmode;
        int kind;
    } cases[] = {
        {"get", XMP_CMIS_CMIS_GET_ARGUMENT, 1, 0x4003},
        {"unconfirmed set", XMP_CMIS_CMIS_SET_ARGUMENT, 0, 0x4005},
        {"confirmed set", XMP_CMIS_CMIS_SET_ARGUMENT, 1, 0x4006},
        {"unconfirmed action", XMP_CMIS_CMIS_ACTION_ARGUMENT, 0, 0x4008},
        {"confirmed action", XMP_CMIS_CMIS_ACTION_ARGUMENT, 1, 0x4009},
        {"delete", XMP_CMIS_CMIS_DELETE_ARGUMENT, 1, 0x400D},
    };
    for (const Case& c : cases) {
        for (bool scoped : {false, true}) {
            OM_private_object a = argument(c.cls, MP_NON_SPECIFIC_FORM, scoped);
            // A new request for each pack, so flags set by a scoped argument cannot show up in a
            // later one.
            CmisRequest r(ws, c.cnfmode);
            void* target = nullptr;
            ASSERT_EQ(r.pack(a, &target), OM_SUCCESS) << c.what;
            EXPECT_EQ(r.msg.t, c.kind) << c.what;
            // The get, set and delete arguments live in the message, the action's in a record of its own.
            const PEIGetArgument* head = c.cls == XMP_CMIS_CMIS_ACTION_ARGUMENT
                                             ? reinterpret_cast<const PEIGetArgument*>(r.msg.v.cmisActionRequest)
                                             : &r.msg.v.cmisGetRequest;
            // The set, delete and action records are read through PEIGetArgument, which works only
            // while they begin with the same base class and instance members. A change to the head
            // of one of them would break these checks.
            ASSERT_NE(head, nullptr);
            EXPECT_EQ(target, c.cls == XMP_CMIS_CMIS_ACTION_ARGUMENT ? static_cast<void*>(r.msg.v.cmisActionRequest)
                                                                     : static_cast<void*>(&r.msg));
            ASSERT_NE(head->baseManagedObjectClass, nullptr) << c.what;
            EXPECT_EQ(head->baseManagedObjectClass->t, 0x4001);
            EXPECT_EQ(head->baseManagedObjectClass->v.localForm, 7);
            // The request's shortcuts point into the packed message itself, so they hold only as
            // long as the message does.
            EXPECT_EQ(r.saf.pobc, head->baseManagedObjectClass);
            EXPECT_EQ(head->baseManagedObjectInstance.t, 0x4003);
            EXPECT_EQ(r.saf.pobi, &head->baseManagedObjectInstance);
            EXPECT_EQ(r.req.scope_supplied, scoped ? 1 : 0) << c.what;
            EXPECT_EQ(r.req.filter_supplied, scoped ? 1 : 0) << c.what;
            // Deleted only after the checks, because a non-specific instance in the message points
            // at octets owned by the argument.
            om_delete(a);
        }
    }
}

TEST_F(CmisMethods, ObjectClassesAndInstancesTakeTheirForm) {
    // A global form becomes arcs; neither form is a permanent error.
    OM_private_object global = create(XMP_CMIS_OBJECT_CLASS);
    // Six octets become seven arcs, because the first holds two: 0x52 = 82 = 2 * 40 + 2 gives 2
    // and 2, and the others give 9, 3, 2, 3 and 4.
    putAll(global, {xomtest::strDesc(MP_GLOBAL_FORM, "\x52\x09\x03\x02\x03\x04", OM_S_OBJECT_IDENTIFIER_STRING)});
    CmisRequest r(ws);
    void* target = nullptr;
    ASSERT_EQ(r.pack(global, &target), OM_SUCCESS);
    auto* cls = static_cast<PEIObjectClass*>(target);
    EXPECT_EQ(cls->t, 0x4000);
    ASSERT_EQ(cls->v.globalForm.length, 7);
    const int32_t arcs[] = {2, 2, 9, 3, 2, 3, 4};
    for (int i = 0; i < 7; i++) EXPECT_EQ(cls->v.globalForm.id[i], arcs[i]) << i;
    EXPECT_EQ(r.saf.pobc, cls);

    OM_private_object none = create(XMP_CMIS_OBJECT_CLASS);
    EXPECT_EQ(r.pack(none), OM_PERMANENT_ERROR);
    OM_private_object attrId = localForm(XMP_CMIS_ATTRIBUTE_ID, 12);
    // A fresh request is needed here: r.saf.pobc was already set by the global form, so the null
    // check below would fail on it.
    CmisRequest a(ws);
    target = nullptr;
    ASSERT_EQ(a.pack(attrId, &target), OM_SUCCESS);
    // The identifier's record is read through PEIObjectClass; only its choice is looked at, which
    // is 0x4001 as for a local-form class.
    EXPECT_EQ(static_cast<PEIObjectClass*>(target)->t, 0x4001);
    EXPECT_EQ(a.saf.pobc, nullptr) << "an attribute identifier is no object class";

    // The non-specific form points at the object's own octets.
    OM_private_object nonSpecific = instance(MP_NON_SPECIFIC_FORM);
    target = nullptr;
    ASSERT_EQ(r.pack(nonSpecific, &target), OM_SUCCESS);
    auto* inst = static_cast<PEIObjectInstance*>(target);
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    // Fetches the address of the attribute's stored value, so that the test can compare pointers
    // and not just contents. Equal pointers show that packing made no copy, so the object has to
    // outlive the message.
    ASSERT_EQ(_mp_type_query(rec(nonSpecific), MP_NON_SPECIFIC_FORM, &index, &present, &slot), OM_SUCCESS);
    EXPECT_EQ(inst->v.nonSpecificForm.length, 3);
    EXPECT_EQ(static_cast<void*>(inst->v.nonSpecificForm.value), static_cast<OM_string*>(slot)->elements);
    // Both forms hold a name object of the same class, so the kind can come only from the
    // attribute used: 0x4002 or 0x4004.
    for (auto form : {std::make_pair(MP_DISTINGUISHED_NAME, 0x4002), std::make_pair(MP_LOCAL_DN, 0x4004)}) {
        OM_private_object i = instance(form.first);
        target = nullptr;
        ASSERT_EQ(r.pack(i, &target), OM_SUCCESS);
        EXPECT_EQ(static_cast<PEIObjectInstance*>(target)->t, form.second);
        EXPECT_EQ(r.saf.pobi, target);
        om_delete(i);
    }
    om_delete(nonSpecific);
    om_delete(attrId);
    om_delete(none);
    om_delete(global);
}

TEST_F(CmisMethods, CreatesAreConfirmedAndNameTheirInstanceOrItsSuperior) {
    struct Case {
        const char* what;
        OM_type which;  // MP_MANAGED_OBJECT_INSTANCE or MP_SUPERIOR_OBJECT_INSTANCE; 0: none
        OM_type form;
        // For a managed instance the choice is the form's own kind, such as 0x4004 for a local
        // name. For a superior it is 0x4008, and the form moves into inner. An inner of 0 means
        // there is nothing further to check.
        int choice;
        int inner;
    } cases[] = {
        {"managed, local name", MP_MANAGED_OBJECT_INSTANCE, MP_LOCAL_DN, 0x4004, 0},
        {"managed, non-specific", MP_MANAGED_OBJECT_INSTANCE, MP_NON_SPECIFIC_FORM, 0x4003, 0},
        {"superior, distinguished name", MP_SUPERIOR_OBJECT_INSTANCE, MP_DISTINGUISHED_NAME, 0x4008, 0x4002},
        {"superior, local name", MP_SUPERIOR_OBJECT_INSTANCE, MP_LOCAL_DN, 0x4008, 0x4004},
        {"no instance", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        OM_private_object a = create(XMP_CMIS_CMIS_CREATE_ARGUMENT);
        OM_private_object cls = localForm(XMP_CMIS_OBJECT_CLASS, 3);
        putAll(a, {objDesc(MP_MANAGED_OBJECT_CLASS, cls)});
        // Without an instance the argument gets no choice object at all, and arg->choice.t is
        // expected to be 0.
        if (c.which) {
            OM_private_object inst = instance(c.form);
            OM_private_object choice = create(XMP_CMIS_CREATE_OBJECT_INSTANCE);
            putAll(choice, {objDesc(c.which, inst)});
            putAll(a, {objDesc(MP_CREATE_OBJECT_INSTANCE, choice)});
            om_delete(choice);
            om_delete(inst);
        }
        // Asks for unconfirmed mode on purpose, to show that a create does not take its kind from
        // cnfmode.
        CmisRequest r(ws, 0);
        ASSERT_EQ(r.pack(a), OM_SUCCESS) << c.what;
        EXPECT_EQ(r.msg.t, 0x400B) << "a create is always confirmed";
        PEICreateArgument* arg = r.msg.v.cmisCreateRequest;
        ASSERT_NE(arg, nullptr);
        ASSERT_NE(arg->managedObjectClass, nullptr);
        EXPECT_EQ(arg->managedObjectClass->v.localForm, 3);
        EXPECT_EQ(arg->choice.t, c.choice) << c.what;
        if (c.inner) {
            EXPECT_EQ(arg->choice.v.superiorObjectInstance.t, c.inner) << c.what;
        }
        om_delete(cls);
        om_delete(a);
    }
    // The instance choice packs only into a create argument it is given.
    OM_private_object choice = create(XMP_CMIS_CREATE_OBJECT_INSTANCE);
    CmisRequest r(ws);
    // Packed alone, the choice has no create argument to write into and is refused. In the loop it
    // is reached through its argument.
    EXPECT_EQ(r.pack(choice), OM_POINTER_INVALID);
    om_delete(choice);
}

// Packs the same object before and after the identifier is put: a missing one gives
// OM_NOT_PRESENT, and a present one lands in the operation request as cancelGetId.
TEST_F(CmisMethods, ACancelGetNamesTheInvokeIdItCancels) {
    OM_private_object c = create(XMP_CMIS_CMIS_CANCEL_GET_ARGUMENT);
    CmisRequest r(ws);
    EXPECT_EQ(r.pack(c), OM_NOT_PRESENT);
    putAll(c, {intDesc(MP_GET_INVOKE_ID, 4711)});
    EXPECT_EQ(r.pack(c), OM_SUCCESS);
    EXPECT_EQ(r.req.cancelGetId, 4711);
    om_delete(c);
}

}  // namespace
