// The COMMON package: its tables as workspaces know them, the class methods
// that pack titles, names, addresses, the community name and the context
// into the postmaster's records (read back through libqzc's PSERVER writer
// and reader), the init methods and the library error's validation.
#include <qzc_asn_table.h>
#include <qzc_ber.h>

#include <ctime>
#include <functional>
#include <memory>

#include "ber_fixture.h"
#include "xmp_saf.h"

using namespace bertest;
using xomtest::intDesc;
using xomtest::lenDesc;
using xomtest::objDesc;
using xomtest::strDesc;

namespace {

// The identifier arrays hold eleven octets but ten are passed on as the length, so the last octet
// is not part of the class identifier. The array reference in the parameter makes the compiler
// refuse an array of another size.
OM_object_identifier comn(const OM_uint8 (&id)[11]) { return xomtest::oid(id, 10); }

OM_descriptor boolDesc(OM_type t, OM_boolean b) {
    OM_descriptor d{};
    d.type = t;
    d.syntax = OM_S_BOOLEAN;
    d.value.boolean = b;
    return d;
}

// {1 3 6 1 2 1 1 5} as BER contents.
const std::string kSysName("\x2B\x06\x01\x02\x01\x01\x05", 7);

// Fixture of the package's tests: each one starts with a zeroed operation request joined to a
// zeroed pack state, so a field found set after a pack was set by that test. Objects are made and
// filled through the helpers of Codec.
class Common : public Codec {
protected:
    // The pack methods reach the operation request through saf_.preq, so the link has to be there
    // before a test packs anything. Tests that want the refusal use an IMP_SAF_REQ of their own
    // without it and get OM_FUNCTION_DECLINED.
    void SetUp() override {
        Codec::SetUp();
        req_ = P_OP_REQ{};
        saf_ = IMP_SAF_REQ{};
        saf_.preq = &req_;
    }
    // Whatever packing has put on saf_.pmem is given back here, after the test body, so a body may
    // go on reading packed records up to its last line. The pointer is cleared so that no stale
    // list stays in the fixture.
    void TearDown() override {
        _mp_free_list(saf_.pmem);
        saf_.pmem = nullptr;
        Codec::TearDown();
    }
    OM_private_object with(const OM_uint8 (&cls)[11], std::initializer_list<OM_descriptor> d,
                           OM_boolean init = OM_FALSE) {
        OM_private_object o = make(comn(cls), init);
        // An empty list leaves the object as its creation made it, with no put at all.
        if (d.size()) put(o, d);
        return o;
    }
    // The pack call takes the address of a pointer, and this helper gives it a local copy. A
    // record that the caller owns is filled in place, but one that the method allocates for a null
    // target would be lost with the copy. Tests that need such a record call _mp_sub_object_pack
    // with a pointer of their own.
    OM_return_code pack(OM_private_object o, void* target) {
        void* t = target;
        return _mp_sub_object_pack(o, &saf_, &t);
    }
    // The attribute type is the same in every assertion made here, so tests tell assertions apart
    // by their values.
    OM_private_object ava(const char* value) {
        return with(IMP_D_MP_C_AVA, {lenDesc(MP_NAMING_ATTRIBUTE_ID, kSysName, OM_S_OBJECT_IDENTIFIER_STRING),
                                     strDesc(MP_NAMING_ATTRIBUTE_VALUE, value, OM_S_PRINTABLE_STRING)});
    }
    // Puts one assertion for each string, in list order, which the order checks on packed names
    // rely on. The descriptor list needs its end descriptor, as om_put is given no count.
    OM_private_object rdn(std::initializer_list<const char*> values) {
        OM_private_object r = make(comn(IMP_D_MP_C_DS_RDN));
        std::vector<OM_descriptor> d;
        for (const char* v : values) d.push_back(objDesc(MP_AVAS, ava(v)));
        d.push_back(xomtest::endDesc());
        // EXPECT and not ASSERT: a fatal googletest assertion returns without a value, which a
        // function with a result cannot do.
        EXPECT_EQ(om_put(r, OM_REPLACE_ALL, d.data(), nullptr, 0, 0), OM_SUCCESS);
        return r;
    }
    // Many pack results land here and not in the target: the destination address, the community
    // name, the confirmation mode and the connection parameters.
    P_OP_REQ req_;
    // Carries the request pointer, the memory list and the async flag from one pack call to the
    // next within a test.
    IMP_SAF_REQ saf_;
};

// A record through libqzc's PSERVER writer and back through its reader.
template <class T>
T roundTrip(const qzc::asn::Type& type, const T& rec, Bytes* keep) {
    // Room for 65536 octets of encoding, far more than the small records of these tests need.
    const size_t room = 1 << 16;
    std::unique_ptr<unsigned char[]> buf(new unsigned char[room]);
    setf(buf.get(), static_cast<int>(room));
    int len = 0;
    // The writer runs inside aarecover, and a result of 0 is what counts as success. len stays 0
    // if the writer does not get as far as returning.
    EXPECT_EQ(aarecover([&] { len = qzc::asn::writeValue(&type, &rec); }), 0);
    // The start of the encoding is asked from getf() after the write and not taken to be buf. The
    // octets are copied because buf is gone at return, while the caller's keep lives on: should
    // decoded values point into their input, they stay readable.
    keep->assign(getf(), getf() + len);
    T back{};
    setp(keep->data(), static_cast<int>(keep->size()));
    // With false as the last argument the value is read into the record passed in. The context
    // test passes true with the address of a null pointer and gets a record back through it.
    EXPECT_EQ(aarecover([&] { qzc::asn::readValue(&type, &back, false); }), 0);
    return back;
}

// Three outcomes of om_create are told apart: abstract classes are not concrete, error classes are
// known but declined to an application, and the rest can be made. After that the class table
// itself is checked for size and order.
TEST_F(Common, TablesKnowEveryClassAndRefuseWhatTheMasksRefuse) {
    struct Case {
        const OM_uint8* id;
        OM_return_code create;
    } cases[] = {
        {IMP_D_MP_C_GET_ARGUMENT, OM_NOT_CONCRETE},
        {IMP_D_MP_C_ERROR, OM_NOT_CONCRETE},
        {IMP_D_MP_C_LIBRARY_ERROR, OM_FUNCTION_DECLINED},
        {IMP_D_MP_C_SYSTEM_ERROR, OM_FUNCTION_DECLINED},
        {IMP_D_MP_C_COMMUNICATIONS_ERROR, OM_FUNCTION_DECLINED},
        {IMP_D_MP_C_CONTEXT, OM_SUCCESS},
        {IMP_D_MP_C_AE_TITLE, OM_SUCCESS},
        {IMP_D_MP_C_PRESENTATION_ADDRESS, OM_SUCCESS},
        {IMP_D_MP_C_SESSION, OM_SUCCESS},
    };
    for (const Case& c : cases) {
        OM_private_object o = nullptr;
        // The last identifier octet names the failing case in the output. The cast to int prints
        // it as a number and not as a character.
        EXPECT_EQ(om_create(xomtest::oid(c.id, 10), OM_TRUE, ws, &o), c.create) << int(c.id[9]);
        // A refused creation leaves o null, so there is something to delete just for the classes
        // that can be made.
        if (o) om_delete(o);
    }
    EXPECT_EQ(_comn_pkg_table.min_class_subid, 1001u);
    EXPECT_EQ(_comn_pkg_table.num_class, 42u);
    // Each entry is compared with the one before it, 41 comparisons for 42 classes. The comparison
    // is strict, so a duplicate fails as well as a class out of order. The bound repeats the count
    // checked above, and a class added to the table means changing both.
    for (OM_uint32 i = 1; i < 42; i++) {
        OM_uint32 prev = 0, cur = 0;
        ASSERT_EQ(_mp_get_class_sub_id(_comn_pkg_table.oid, _comn_class_table[i - 1]->subclass, &prev), OM_SUCCESS);
        ASSERT_EQ(_mp_get_class_sub_id(_comn_pkg_table.oid, _comn_class_table[i]->subclass, &cur), OM_SUCCESS);
        EXPECT_LT(prev, cur) << _comn_class_table[i]->pname;
    }
}

TEST_F(Common, ValueLimitsOfTheTablesHold) {
    OM_private_object n = make(comn(IMP_D_MP_C_NETWORK_ADDRESS));
    // Three and five octets lie on either side of the one length that is accepted, four.
    for (const char* bad : {"abc", "abcde"}) {
        xomtest::Source s{strDesc(MP_IP_ADDRESS, bad)};
        EXPECT_EQ(om_put(n, OM_REPLACE_ALL, s.obj(), nullptr, 0, 0), OM_WRONG_VALUE_LENGTH) << bad;
    }
    // The length is given explicitly because the address contains zero octets, at which a C string
    // would end.
    put(n, {lenDesc(MP_IP_ADDRESS, std::string("\x0A\x00\x00\x01", 4), OM_S_OCTET_STRING)});

    OM_private_object e = make(comn(IMP_D_MP_C_ENTITY_NAME));
    // 251 characters is the last length accepted and 252 the first refused.
    std::string longest(251, 'x'), over(252, 'x');
    put(e, {lenDesc(MP_ENTITY, longest, OM_S_PRINTABLE_STRING)});
    xomtest::Source too{lenDesc(MP_ENTITY, over, OM_S_PRINTABLE_STRING)};
    EXPECT_EQ(om_put(e, OM_REPLACE_ALL, too.obj(), nullptr, 0, 0), OM_WRONG_VALUE_LENGTH);

    OM_private_object r = make(comn(IMP_D_MP_C_DS_RDN));
    // Seven assertions are one too many. Removing the first descriptor leaves six with the end
    // descriptor still last, and the same object then takes them, so the refused put did not spoil
    // it.
    std::vector<OM_descriptor> seven;
    for (int i = 0; i < 7; i++) seven.push_back(objDesc(MP_AVAS, ava("v")));
    seven.push_back(xomtest::endDesc());
    EXPECT_EQ(om_put(r, OM_REPLACE_ALL, seven.data(), nullptr, 0, 0), OM_TOO_MANY_VALUES);
    seven.erase(seven.begin());
    EXPECT_EQ(om_put(r, OM_REPLACE_ALL, seven.data(), nullptr, 0, 0), OM_SUCCESS);

    // At most 16 relative names in a distinguished name, 5 extensions in a context.
    struct Limit {
        const OM_uint8* cls;
        OM_type type;
        int most;
        // Makes a new sub-object at each call, so the values in a list are separate objects.
        std::function<OM_private_object()> value;
    } limits[] = {
        {IMP_D_MP_C_DS_DN, MP_RDNS, 16, [&] { return make(comn(IMP_D_MP_C_DS_RDN)); }},
        {IMP_D_MP_C_CONTEXT, MP_EXTENSIONS, 5, [&] { return make(comn(IMP_D_MP_C_EXTENSION), OM_TRUE); }},
    };
    for (const Limit& l : limits) {
        OM_private_object o = make(xomtest::oid(l.cls, 10), OM_TRUE);
        std::vector<OM_descriptor> d;
        // The condition is <=, which gives one value more than the limit: 17 relative names or 6
        // extensions. The erase further down brings the list to exactly 16 or 5, which has to be
        // accepted.
        for (int i = 0; i <= l.most; i++) d.push_back(objDesc(l.type, l.value()));
        d.push_back(xomtest::endDesc());
        EXPECT_EQ(om_put(o, OM_REPLACE_ALL, d.data(), nullptr, 0, 0), OM_TOO_MANY_VALUES) << l.type;
        d.erase(d.begin());
        EXPECT_EQ(om_put(o, OM_REPLACE_ALL, d.data(), nullptr, 0, 0), OM_SUCCESS) << l.type;
    }
}

// The two forms exclude each other. Putting form 2 takes away a form 1 that is already there,
// without an explicit remove, so a title filled this way holds a single form when it is packed.
TEST_F(Common, PuttingOneAeTitleFormRemovesTheOther) {
    OM_private_object dn = make(comn(IMP_D_MP_C_DS_DN));
    OM_private_object t = with(IMP_D_MP_C_AE_TITLE, {objDesc(MP_AE_TITLE_FORM1, dn)});
    put(t, {lenDesc(MP_AE_TITLE_FORM2, kSysName, OM_S_OBJECT_IDENTIFIER_STRING)});
    EXPECT_TRUE(has(t, MP_AE_TITLE_FORM2));
    EXPECT_FALSE(has(t, MP_AE_TITLE_FORM1));
}

TEST_F(Common, InitMethodsGiveTheDefaults) {
    OM_private_object c = make(comn(IMP_D_MP_C_CONTEXT), OM_TRUE);
    EXPECT_EQ(intOf(c, MP_MODE), MP_T_CONFIRMED);
    EXPECT_EQ(intOf(c, MP_PRIORITY), MP_T_MEDIUM);
    EXPECT_TRUE(has(c, MP_ASYNCHRONOUS));
    // The default is a value that is present and false, not an absent attribute. Hence the
    // presence check before the slot is read.
    EXPECT_EQ(*static_cast<OM_boolean*>(slot(c, MP_ASYNCHRONOUS)), OM_FALSE);
    OM_private_object x = make(comn(IMP_D_MP_C_EXTENSION), OM_TRUE);
    EXPECT_TRUE(has(x, MP_CRITICAL));
    EXPECT_EQ(*static_cast<OM_boolean*>(slot(x, MP_CRITICAL)), OM_FALSE);

    // Error objects are the library's: made inside it, with initialisation.
    for (const OM_uint8* id : {IMP_D_MP_C_LIBRARY_ERROR, IMP_D_MP_C_SYSTEM_ERROR, IMP_D_MP_C_COMMUNICATIONS_ERROR}) {
        // The creation time is held between two clock readings: not earlier than this one and not
        // later than the one taken when it is checked.
        time_t before = time(nullptr);
        IMP_OBJECT* o = nullptr;
        OM_object_identifier cls = xomtest::oid(id, 10);
        // om_create declines these classes, so the objects are made with the library's internal
        // call and are also deleted with its internal counterpart.
        ASSERT_EQ(_mp_internal_create(&cls, OM_TRUE, reinterpret_cast<IMP_WS_TABLE*>(ws), &o, OM_FALSE, OM_TRUE), OM_SUCCESS);
        OM_uint32 index = 0, present = 0;
        void* s = nullptr;
        // The query gives the attribute's index, its presence flag and the address of its slot,
        // which allows a hidden attribute to be read directly.
        ASSERT_EQ(_mp_hidden_type_query(o, IMP_ERR_TIME, &index, &present, &s), OM_SUCCESS);
        EXPECT_TRUE(present);
        EXPECT_GE(*static_cast<time_t*>(s), before);
        EXPECT_LE(*static_cast<time_t*>(s), time(nullptr));
        EXPECT_EQ(_mp_internal_delete(o, OM_TRUE), OM_SUCCESS);
    }
}

TEST_F(Common, AeTitlePacksTheFormItHoldsAndReusesTheRecord) {
    // Zeroed, so the first pack finds no AE title record and has to supply one. The second pack
    // finds that record and must keep using it.
    PSERVERConnectionTitle title{};
    OM_private_object t = with(IMP_D_MP_C_AE_TITLE, {objDesc(MP_AE_TITLE_FORM1, with(IMP_D_MP_C_DS_DN, {objDesc(MP_RDNS, rdn({"a"}))}))});
    ASSERT_EQ(pack(t, &title), OM_SUCCESS);
    ASSERT_EQ(title.t, IMP_TITLE_AETITLE);
    PSERVERAETitle* first = title.v.aetitle;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->t, IMP_AETITLE_FORM1);
    EXPECT_EQ(first->v.form1.apTitle.n, 1);

    // Form 2 over the record that held form 1: the same record, no qualifier or invocations.
    first->v.form2.m = 0xE;
    // The mask was set to 0xE just above, so the zero expected after this pack has to be written
    // by the pack itself and cannot be left over from clear memory.
    put(t, {lenDesc(MP_AE_TITLE_FORM2, kSysName, OM_S_OBJECT_IDENTIFIER_STRING)});
    ASSERT_EQ(pack(t, &title), OM_SUCCESS);
    EXPECT_EQ(title.v.aetitle, first);
    EXPECT_EQ(first->t, IMP_AETITLE_FORM2);
    EXPECT_EQ(first->v.form2.m, 0);
    EXPECT_EQ(first->v.form2.aeQualifier, 0);
    // Seven content octets give eight components, because the first octet holds two of them: 0x2B
    // is 43, which is 1 * 40 + 3. The remaining six octets are one component each, ending in 5.
    ASSERT_EQ(first->v.form2.apTitle.length, 8);
    EXPECT_EQ(first->v.form2.apTitle.id[0], 1);
    EXPECT_EQ(first->v.form2.apTitle.id[7], 5);

    // A title with neither form has nothing to pack and is a permanent error. A null target is
    // declined even for a title that is filled.
    OM_private_object empty = make(comn(IMP_D_MP_C_AE_TITLE));
    PSERVERConnectionTitle other{};
    EXPECT_EQ(pack(empty, &other), OM_PERMANENT_ERROR);
    EXPECT_EQ(pack(t, nullptr), OM_FUNCTION_DECLINED);
}

// Packs both forms with optional parts, checks the records field by field, then sends them through
// the writer and reader. Form 1 has a relative name as its qualifier, form 2 an integer.
TEST_F(Common, FormsCarryQualifiersAndInvocationsThroughLibqzc) {
    OM_private_object f1 = with(IMP_D_MP_C_FORM1,
                                {objDesc(MP_AP_TITLE_FORM1, with(IMP_D_MP_C_DS_DN, {objDesc(MP_RDNS, rdn({"x", "y", "z"}))})),
                                 objDesc(MP_AE_QUALIFIER_FORM1, rdn({"q"})), intDesc(MP_AP_INVOCATION, 7)});
    PSERVERConnectionTitle title{};
    ASSERT_EQ(pack(f1, &title), OM_SUCCESS);
    PSERVERAETitle_form1& f = title.v.aetitle->v.form1;
    // The mask names just the optional parts that were put. No AE invocation was given, so its bit
    // must be missing here, and in form 2 below it is the AP invocation's bit.
    EXPECT_EQ(f.m, IMP_AET_QUALIFIER | IMP_AET_AP_INVOC);
    ASSERT_NE(f.aeQualifier, nullptr);
    EXPECT_EQ(f.aeQualifier->n, 1);
    EXPECT_EQ(f.apInvoc, 7);
    // Three assertions inline, in list order.
    ASSERT_EQ(f.apTitle.n, 1);
    // The name holds pointers to its relative names, while a relative name holds its assertions in
    // place, hence v[0] here and v[i] with a dot below.
    PSERVERRelativeDistinguishedName* r = f.apTitle.v[0];
    ASSERT_EQ(r->n, 3);
    const char* want[] = {"x", "y", "z"};
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(r->v[i].attributeValue.t, IMP_AV_AV) << i;
        const any_type& av = r->v[i].attributeValue.v.av;
        // The length uses the long form even for one character: tag 13, then 82 for two length
        // octets, then 00 01, then the character itself at index 4.
        ASSERT_EQ(av.len, 5) << i;  // 13 82 00 01 <c>: PrintableString in the postmaster form
        EXPECT_EQ(av.ptr[4], want[i][0]);
    }

    Bytes keep;
    PSERVERConnectionTitle back = roundTrip(qzc::asn::tables::T_PSERVERConnectionTitle, title, &keep);
    ASSERT_EQ(back.t, IMP_TITLE_AETITLE);
    ASSERT_NE(back.v.aetitle, nullptr);
    EXPECT_EQ(back.v.aetitle->t, IMP_AETITLE_FORM1);
    EXPECT_EQ(back.v.aetitle->v.form1.apInvoc, 7);
    ASSERT_EQ(back.v.aetitle->v.form1.apTitle.n, 1);
    EXPECT_EQ(back.v.aetitle->v.form1.apTitle.v[0]->n, 3);
    // The third assertion and the eighth component of its type are looked at because a reader that
    // stopped early would lose these first.
    EXPECT_EQ(back.v.aetitle->v.form1.apTitle.v[0]->v[2].attributeType.id[7], 5);

    OM_private_object f2 = with(IMP_D_MP_C_FORM2, {lenDesc(MP_AP_TITLE_FORM2, kSysName, OM_S_OBJECT_IDENTIFIER_STRING),
                                                   intDesc(MP_AE_QUALIFIER_FORM2, 3), intDesc(MP_AE_INVOCATION, 9)});
    PSERVERConnectionTitle t2{};
    ASSERT_EQ(pack(f2, &t2), OM_SUCCESS);
    EXPECT_EQ(t2.v.aetitle->t, IMP_AETITLE_FORM2);
    EXPECT_EQ(t2.v.aetitle->v.form2.m, IMP_AET_QUALIFIER | IMP_AET_AE_INVOC);
    // The encoding of form 1 in keep is overwritten here, so back must not be read from this point
    // on.
    PSERVERConnectionTitle back2 = roundTrip(qzc::asn::tables::T_PSERVERConnectionTitle, t2, &keep);
    ASSERT_NE(back2.v.aetitle, nullptr);
    EXPECT_EQ(back2.v.aetitle->v.form2.aeQualifier, 3);
    EXPECT_EQ(back2.v.aetitle->v.form2.aeInvoc, 9);
    EXPECT_EQ(back2.v.aetitle->v.form2.apTitle.length, 8);
}

TEST_F(Common, EntityAndEmptyNamesPack) {
    PSERVERConnectionTitle title{};
    ASSERT_EQ(pack(with(IMP_D_MP_C_ENTITY_NAME, {strDesc(MP_ENTITY, "station-1", OM_S_PRINTABLE_STRING)}), &title),
              OM_SUCCESS);
    EXPECT_EQ(title.t, IMP_TITLE_ENTITY);
    // The name is counted, so the string is built from value and length and does not depend on a
    // terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title.v.entityname.value), title.v.entityname.length), "station-1");
    Bytes keep;
    PSERVERConnectionTitle back = roundTrip(qzc::asn::tables::T_PSERVERConnectionTitle, title, &keep);
    EXPECT_EQ(back.t, IMP_TITLE_ENTITY);
    EXPECT_EQ(back.v.entityname.length, 9);

    PSERVERRDNSequence* seq = nullptr;
    // A null target asks the pack method to supply the record and return it through the pointer.
    // An empty distinguished name still yields a sequence, with no relative names in it, and not a
    // null pointer.
    void* target = nullptr;
    ASSERT_EQ(_mp_sub_object_pack(make(comn(IMP_D_MP_C_DS_DN)), &saf_, &target), OM_SUCCESS);
    seq = static_cast<PSERVERRDNSequence*>(target);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->n, 0);
    // A class without a pack method cannot stand in a packed record.
    EXPECT_EQ(pack(make(comn(IMP_D_MP_C_NAME_STRING)), &title), OM_POINTER_INVALID);
}

// Packing a network address has two results: the address record, and a destination address in the
// operation request. Both are checked, and then the record is unpacked into a new object.
TEST_F(Common, NetworkAddressMakesTheRequestRemoteAndUnpacks) {
    void* target = nullptr;
    ASSERT_EQ(_mp_sub_object_pack(with(IMP_D_MP_C_NETWORK_ADDRESS, {lenDesc(MP_IP_ADDRESS, std::string("\x0A\x01\x02\x03", 4), OM_S_OCTET_STRING)}),
                                  &saf_, &target),
              OM_SUCCESS);
    auto* ca = static_cast<PSERVERConnectionAddress*>(target);
    EXPECT_EQ(ca->t, IMP_CADDR_NETWORK);
    EXPECT_EQ(ca->v.networkaddress.length, 4);
    // The request started out zeroed, so a destination that is not null here was made by the pack.
    ADDR_T* d = req_.destination_address;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->t, 0);
    EXPECT_EQ(d->u.rm_addr.t, 1);
    EXPECT_EQ(d->u.rm_addr.u.addr.sin_family, AF_INET);
    EXPECT_EQ(d->u.rm_addr.u.addr.sin_port, 0);
    // The socket address is in network order. After conversion the octets 0A 01 02 03 read as
    // 0x0A010203, that is 10.1.2.3.
    EXPECT_EQ(ntohl(d->u.rm_addr.u.addr.sin_addr.s_addr), 0x0A010203u);
    // A second address into the same request overwrites the destination's.
    d->u.rm_addr.u.addr.sin_port = htons(161);
    // Cleared so that the second address gets a record of its own. ca then still holds the first
    // address, which the unpack at the end expects.
    target = nullptr;
    ASSERT_EQ(_mp_sub_object_pack(with(IMP_D_MP_C_NETWORK_ADDRESS, {lenDesc(MP_IP_ADDRESS, std::string("\xC0\xA8\x00\x09", 4), OM_S_OCTET_STRING)}),
                                  &saf_, &target),
              OM_SUCCESS);
    // The destination is updated in place: the same record, a new IP address, and the port 161 set
    // by hand above left alone. A pack that rebuilt the whole record would lose that port.
    EXPECT_EQ(req_.destination_address, d);
    EXPECT_EQ(ntohl(d->u.rm_addr.u.addr.sin_addr.s_addr) >> 24, 0xC0u);
    EXPECT_EQ(ntohs(d->u.rm_addr.u.addr.sin_port), 161);

    OM_private_object n = make(comn(IMP_D_MP_C_NETWORK_ADDRESS));
    ASSERT_EQ(_comn_n_addr_unpack(ca, rec(n), nullptr, nullptr), MP_SUCCESS);
    const OM_string* s = stringSlot(n, MP_IP_ADDRESS);
    ASSERT_EQ(s->length, 4u);
    EXPECT_EQ(static_cast<OM_uint8*>(s->elements)[0], 0x0A);
    // A zero octet follows the four of the address, and the length of 4 does not count it.
    EXPECT_EQ(static_cast<OM_uint8*>(s->elements)[4], 0);
    EXPECT_TRUE(has(n, MP_IP_ADDRESS));
}

// Each case builds an address, packs it into a fresh record and compares the return code. The
// successful one also goes through the writer and reader.
TEST_F(Common, PresentationAddressResults) {
    std::string longSel(40, '1'), longNet(200, '1');
    struct Case {
        const char* what;
        std::vector<std::string> naddrs;
        std::string psel;
        OM_return_code want;
    } cases[] = {
        {"one address", {"T10.1.2.3+102"}, "psel", OM_SUCCESS},
        {"two addresses", {"T10.1.2.3+102", "T10.1.2.4+102"}, "", OM_TOO_MANY_VALUES},
        {"selector over 9 octets", {"T10.1.2.3+102"}, "1234567890", OM_WRONG_VALUE_LENGTH},
        {"unknown kind letter", {"Q123"}, "", OM_WRONG_VALUE_MAKEUP},
        {"malformed network address", {"T1.2.3.4"}, "", OM_WRONG_VALUE_MAKEUP},
        {"selector beyond its buffer", {"T10.1.2.3+102"}, longSel, OM_WRONG_VALUE_LENGTH},
        {"network address beyond its buffer", {longNet}, "", OM_WRONG_VALUE_LENGTH},
    };
    for (const Case& c : cases) {
        OM_private_object p = make(comn(IMP_D_MP_C_PRESENTATION_ADDRESS));
        std::vector<OM_descriptor> d;
        for (const std::string& a : c.naddrs) d.push_back(lenDesc(MP_N_ADDRESSES, a, OM_S_OCTET_STRING));
        // An empty string in the table means that the selector attribute is left out, not that an
        // empty selector is put.
        if (!c.psel.empty()) d.push_back(lenDesc(MP_P_SELECTOR, c.psel, OM_S_OCTET_STRING));
        d.push_back(xomtest::endDesc());
        // om_put has to accept every case, the oversized and malformed ones included. These limits
        // are the pack method's to enforce, so a wrong value shows up when the request is built.
        ASSERT_EQ(om_put(p, OM_REPLACE_ALL, d.data(), nullptr, 0, 0), OM_SUCCESS) << c.what;
        PSERVERConnectionAddress ca{};
        EXPECT_EQ(pack(p, &ca), c.want) << c.what;
        if (c.want == OM_SUCCESS) {
            EXPECT_EQ(ca.t, IMP_CADDR_PRESENTATION);
            ASSERT_NE(ca.v.presentationaddress, nullptr);
            Bytes keep;
            PSERVERConnectionAddress back = roundTrip(qzc::asn::tables::T_PSERVERConnectionAddress, ca, &keep);
            ASSERT_EQ(back.t, IMP_CADDR_PRESENTATION);
            ASSERT_NE(back.v.presentationaddress, nullptr);
            // Lengths are compared before contents, since the memcmp below runs over the length of
            // the packed value.
            EXPECT_EQ(back.v.presentationaddress->nsuf.length, ca.v.presentationaddress->nsuf.length);
            EXPECT_EQ(0, memcmp(back.v.presentationaddress->nsuf.value, ca.v.presentationaddress->nsuf.value,
                                static_cast<size_t>(ca.v.presentationaddress->nsuf.length)));
        }
    }
    OM_private_object none = make(comn(IMP_D_MP_C_PRESENTATION_ADDRESS));
    PSERVERConnectionAddress ca{};
    // An address object without a network address is wrongly made up. With a null target the same
    // object is declined instead, so the missing target is what gets reported.
    EXPECT_EQ(pack(none, &ca), OM_WRONG_VALUE_MAKEUP);
    EXPECT_EQ(pack(none, nullptr), OM_FUNCTION_DECLINED);
}

TEST_F(Common, CommunityAndContextFillTheOperationRequest) {
    OM_private_object cn = with(IMP_D_MP_C_COMMUNITY_NAME, {strDesc(MP_COMMUNITY, "public")});
    PSERVERConnectionAddress untouched{};
    // The community name goes to the request's SNMP information and leaves the target alone. The
    // 77 is a marker that shows any write to it.
    untouched.t = 77;
    ASSERT_EQ(pack(cn, &untouched), OM_SUCCESS);
    EXPECT_EQ(untouched.t, 77);
    // Masked first, so other bits in the SNMP mask do not matter to this check.
    EXPECT_EQ(req_.snmp_info.mask & P_SNMP_COMMUNITY, P_SNMP_COMMUNITY);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(req_.snmp_info.community_name.value),
                          req_.snmp_info.community_name.length),
              "public");

    OM_private_object c = make(comn(IMP_D_MP_C_CONTEXT), OM_TRUE);
    // A context writes to the request and to saf_, so it needs no target. With the defaults alone
    // it asks for confirmed mode, creates no connection parameters and marks the missing
    // association id with -1.
    ASSERT_EQ(pack(c, nullptr), OM_SUCCESS);
    EXPECT_EQ(req_.fu.cnfmode, 1);
    EXPECT_EQ(req_.connectparms, nullptr);
    EXPECT_EQ(req_.fwd_evt_to_laddr, -1);
    EXPECT_EQ(saf_.async, OM_FALSE);

    // Each value differs from its default, so the second pack has to change the request: cnfmode
    // from 1 to 0, the association from -1 to 12, async from false to true. The responder's title
    // and address are what bring connection parameters into being.
    put(c, {intDesc(MP_MODE, 2, OM_S_ENUMERATION), boolDesc(MP_ASYNCHRONOUS, OM_TRUE), intDesc(MP_ASSOCIATION_ID, 12),
            objDesc(MP_RESPONDER_TITLE, with(IMP_D_MP_C_ENTITY_NAME, {strDesc(MP_ENTITY, "peer", OM_S_PRINTABLE_STRING)})),
            objDesc(MP_RESPONDER_ADDRESS,
                    with(IMP_D_MP_C_NETWORK_ADDRESS, {lenDesc(MP_IP_ADDRESS, std::string("\x7F\x00\x00\x01", 4), OM_S_OCTET_STRING)}))});
    ASSERT_EQ(pack(c, nullptr), OM_SUCCESS);
    EXPECT_EQ(req_.fu.cnfmode, 0);
    EXPECT_EQ(req_.fwd_evt_to_laddr, 12);
    EXPECT_EQ(saf_.async, OM_TRUE);
    ASSERT_NE(req_.connectparms, nullptr);
    EXPECT_EQ(req_.connectparms->m, IMP_CP_RESPONDER_ADDRESS | IMP_CP_RESPONDER_TITLE);
    EXPECT_EQ(req_.connectparms->respondertitle.t, IMP_TITLE_ENTITY);
    EXPECT_EQ(req_.connectparms->responderaddress.t, IMP_CADDR_NETWORK);

    Bytes keep;
    PSERVERConnectionParms* cp = req_.connectparms;
    // The same steps as roundTrip, written out because here the record is read through a pointer
    // and the reader supplies it.
    const size_t room = 1 << 16;
    std::unique_ptr<unsigned char[]> buf(new unsigned char[room]);
    setf(buf.get(), static_cast<int>(room));
    int len = 0;
    ASSERT_EQ(aarecover([&] { len = qzc::asn::writeValue(&qzc::asn::tables::T_PSERVERConnectionParms, cp); }), 0);
    keep.assign(getf(), getf() + len);
    PSERVERConnectionParms* back = nullptr;
    setp(keep.data(), static_cast<int>(keep.size()));
    ASSERT_EQ(aarecover([&] { qzc::asn::readValue(&qzc::asn::tables::T_PSERVERConnectionParms, &back, true); }), 0);
    ASSERT_NE(back, nullptr);
    // Just the two bits of interest are compared, so others in the mask that was read back do not
    // matter.
    EXPECT_EQ(back->m & 0x30, 0x30);
    EXPECT_EQ(back->responderaddress.v.networkaddress.value[0], 0x7F);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back->respondertitle.v.entityname.value),
                          back->respondertitle.v.entityname.length),
              "peer");

    // Without a request to fill, the context method declines and does not go on to the object's
    // values.
    IMP_SAF_REQ bare{};
    EXPECT_EQ(_comn_context_pack(rec(c), &bare, nullptr), OM_FUNCTION_DECLINED);
}

// Classes with no element of their own are written as their one member and
// read back from it, at the top of an encoding as inside another object.
TEST_F(Common, ClassesWithoutAnElementOfTheirOwnReadBack) {
    const std::string ip("\x0A\x00\x00\x01", 4);
    struct Case {
        const OM_uint8* cls;
        OM_descriptor value;
        const char* octets;
    } cases[] = {
        {IMP_D_MP_C_ENTITY_NAME, strDesc(MP_ENTITY, "me", OM_S_PRINTABLE_STRING), "13 02 6D 65"},
        {IMP_D_MP_C_COMMUNITY_NAME, strDesc(MP_COMMUNITY, "public"), "81 06 70 75 62 6C 69 63"},
        {IMP_D_MP_C_NETWORK_ADDRESS, lenDesc(MP_IP_ADDRESS, ip, OM_S_OCTET_STRING), "04 04 0A 00 00 01"},
        {IMP_D_MP_C_NAME_STRING, strDesc(MP_NAME_STRING, "x", OM_S_IA5_STRING), "16 01 78"},
        {IMP_D_MP_C_SNMP_OBJECT_NAME, lenDesc(MP_OBJECT_NAME, kSysName, OM_S_OBJECT_IDENTIFIER_STRING),
         "06 07 2B 06 01 02 01 01 05"},
    };
    // For the entity name "me" the object must encode as 13 02 6D 65, its PrintableString with no
    // element around it. Those octets are decoded for the class and encoded again, and the result
    // must be the same.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.octets);
        // The table keeps the identifier as a plain pointer, which has lost the array's size. The
        // cast restores the eleven-octet array that comn takes.
        OM_private_object o = make(comn(*reinterpret_cast<const OM_uint8(*)[11]>(c.cls)));
        put(o, {c.value});
        Bytes b = encode(o);
        EXPECT_EQ(show(b), show(hex(c.octets)));
        OM_private_object back = nullptr;
        ASSERT_EQ(decode(comn(*reinterpret_cast<const OM_uint8(*)[11]>(c.cls)), b, &back), OM_SUCCESS);
        EXPECT_EQ(show(encode(back)), show(b));
        // The decoded object is released before the next decode is given the same variable.
        om_delete(back);
        // Something after the member is no part of it.
        Bytes longer = b;
        // 05 00 is a well-formed NULL element, so the refusal comes from there being a second
        // element and not from damaged octets.
        longer.push_back(0x05);
        longer.push_back(0x00);
        EXPECT_EQ(decode(comn(*reinterpret_cast<const OM_uint8(*)[11]>(c.cls)), longer, &back), OM_ENCODING_INVALID);
        om_delete(o);
    }
}

// Marks a session bound or unbound as a bind and an unbind do.
void setBound(OM_private_object s, bool bound) {
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    // A failure here leaves this helper and not the test that called it, which runs on with the
    // session unmarked.
    ASSERT_EQ(_mp_hidden_type_query(_mp_handle_obj(s), IMP_SESSION_BIND_ID, &index, &present, &slot), OM_SUCCESS);
    *static_cast<OM_sint32*>(slot) = 0x00070002;
    // The bind id is written to the slot in both cases. What tells bound from unbound is the
    // presence flag alone.
    _mp_attr_set_present(_mp_handle_obj(s), index, bound ? OM_TRUE : OM_FALSE);
}

// Follows one session through three states: unbound, where the role can be set; bound, where put
// and remove are declined but reading works; and unbound again, where both work.
TEST_F(Common, SessionStartsUnboundAndCannotChangeWhileBound) {
    OM_private_object s = make(comn(IMP_D_MP_C_SESSION), OM_TRUE);
    // The default role 15 has its four low bits set, matching the four role flags that a packed
    // session carries.
    EXPECT_EQ(values(s, MP_ROLE), std::vector<std::string>{"15"});
    EXPECT_EQ(values(s, MP_FILE_DESCRIPTOR), std::vector<std::string>{"-1"});
    // The hidden attributes are not the application's to see or set.
    EXPECT_TRUE(values(s, IMP_SESSION_BIND_ID).empty());
    xomtest::Source hidden{intDesc(IMP_SESSION_BIND_ID, 5)};
    // What matters is that the put is refused; the particular code is left open.
    EXPECT_NE(om_put(s, OM_REPLACE_ALL, hidden.obj(), nullptr, 0, 0), OM_SUCCESS);
    // A session is no encoding's subject.
    OM_private_object e = nullptr;
    EXPECT_EQ(om_encode(s, kBer, &e), OM_FUNCTION_DECLINED);

    xomtest::Source role{intDesc(MP_ROLE, MP_T_MANAGING)};
    EXPECT_EQ(om_put(s, OM_REPLACE_ALL, role.obj(), nullptr, 0, 0), OM_SUCCESS);
    setBound(s, true);
    xomtest::Source other{intDesc(MP_ROLE, MP_T_REPORTING)};
    EXPECT_EQ(om_put(s, OM_REPLACE_ALL, other.obj(), nullptr, 0, 0), OM_FUNCTION_DECLINED);
    EXPECT_EQ(om_remove(s, MP_ROLE, 0, OM_ALL_VALUES), OM_FUNCTION_DECLINED);
    // Still 1, the managing role put before the bind, so neither declined call changed the value.
    EXPECT_EQ(values(s, MP_ROLE), std::vector<std::string>{"1"});
    // Reading a bound session is fine.
    EXPECT_EQ(values(s, MP_FILE_DESCRIPTOR), std::vector<std::string>{"-1"});
    setBound(s, false);
    // The same source that was declined above is now accepted, which shows that the bound state
    // caused the refusal and not the value.
    EXPECT_EQ(om_put(s, OM_REPLACE_ALL, other.obj(), nullptr, 0, 0), OM_SUCCESS);
    EXPECT_EQ(om_remove(s, MP_ROLE, 0, OM_ALL_VALUES), OM_SUCCESS);
    om_delete(s);
}

TEST_F(Common, SessionPacksItsConnectionParameters) {
    OM_private_object s = make(comn(IMP_D_MP_C_SESSION), OM_TRUE);
    put(s, {intDesc(MP_ROLE, MP_T_MANAGING | MP_T_PERFORMING),
            objDesc(MP_REQUESTOR_TITLE, with(IMP_D_MP_C_ENTITY_NAME, {strDesc(MP_ENTITY, "me", OM_S_PRINTABLE_STRING)})),
            objDesc(MP_RESPONDER_ADDRESS,
                    with(IMP_D_MP_C_NETWORK_ADDRESS, {lenDesc(MP_IP_ADDRESS, std::string("\x0A\x01\x02\x03", 4), OM_S_OCTET_STRING)}))});
    // Called directly and with no target, as the results go to the connection parameters of the
    // request.
    ASSERT_EQ(_comn_session_pack(rec(s), &saf_, nullptr), OM_SUCCESS);
    PSERVERConnectionParms* cp = req_.connectparms;
    ASSERT_NE(cp, nullptr);
    // Three parameters were put and three bits are expected, so the mask must name nothing that
    // the session does not hold.
    EXPECT_EQ(cp->m, 0x2 | 0x4 | IMP_CP_RESPONDER_ADDRESS);
    // The role's mask says which flags are carried, not which are true: all four bits are set
    // although monitoring and reporting are false.
    EXPECT_EQ(cp->role.m, 15);
    EXPECT_TRUE(cp->role.managing);
    EXPECT_FALSE(cp->role.monitoring);
    EXPECT_TRUE(cp->role.performing);
    EXPECT_FALSE(cp->role.reporting);
    EXPECT_EQ(cp->requestortitle.t, IMP_TITLE_ENTITY);
    EXPECT_EQ(cp->responderaddress.t, IMP_CADDR_NETWORK);

    // libqzc writes the record and reads back the same parameters.
    Bytes keep;
    PSERVERConnectionParms back = roundTrip(qzc::asn::tables::T_PSERVERConnectionParms, *cp, &keep);
    EXPECT_EQ(back.m & 0x16, 0x16);
    EXPECT_TRUE(back.role.managing && back.role.performing && !back.role.monitoring && !back.role.reporting);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.requestortitle.v.entityname.value),
                          back.requestortitle.v.entityname.length),
              "me");
    EXPECT_EQ(back.responderaddress.v.networkaddress.value[3], 0x03);

    // A second pack reuses the record; an access control with no pack method
    // of its class is refused.
    OM_private_object ext = make(xomtest::oid(IMP_D_OM_C_EXTERNAL, 6));
    OM_private_object ac = with(IMP_D_MP_C_EXTERNAL_AC, {objDesc(MP_EXTERNAL_AC, ext)});
    // ext and later ac are deleted as soon as they have been put. The pack below still comes upon
    // the access control, so the session does not depend on these handles.
    om_delete(ext);
    put(s, {objDesc(MP_ACCESS_CONTROL, ac)});
    om_delete(ac);
    EXPECT_EQ(_comn_session_pack(rec(s), &saf_, nullptr), OM_POINTER_INVALID);
    // The failed pack leaves the request pointing at the record of the first one.
    EXPECT_EQ(req_.connectparms, cp);

    IMP_SAF_REQ bare{};
    EXPECT_EQ(_comn_session_pack(rec(s), &bare, nullptr), OM_FUNCTION_DECLINED);
    om_delete(s);
}

// The rule under test joins problem and parameter: without a parameter 1005 is valid, 1017 is
// valid with a multiple reply, 1018 is not with another class, and 1005 is not even with a
// multiple reply. The attributes are written straight into their slots, since the error object is
// the library's own.
TEST_F(Common, LibraryErrorValidation) {
    struct Case {
        const char* what;
        OM_sint32 problem;
        bool param;
        bool multipleReply;
        OM_boolean want;
    } cases[] = {
        {"no parameter", 1005, false, false, OM_TRUE},
        {"1017 with a multiple reply", 1017, true, true, OM_TRUE},
        {"1018 with another object", 1018, true, false, OM_FALSE},
        {"1005 with a parameter", 1005, true, true, OM_FALSE},
    };
    static const OM_uint8 kMultipleReply[11] = {0x2A, 0x86, 0x3A, 0x00, 0x88, 0x1A, 0x01, 0x02, 0x8F, 0x79, 0x00};
    for (const Case& c : cases) {
        IMP_OBJECT* o = nullptr;
        OM_object_identifier cls = xomtest::oid(IMP_D_MP_C_LIBRARY_ERROR, 10);
        ASSERT_EQ(_mp_internal_create(&cls, OM_TRUE, reinterpret_cast<IMP_WS_TABLE*>(ws), &o, OM_FALSE, OM_TRUE),
                  OM_SUCCESS);
        OM_uint32 index = 0, present = 0;
        void* s = nullptr;
        // index and s are reused for the parameter further down, so the problem has to be marked
        // present before the next query.
        ASSERT_EQ(_mp_hidden_type_query(o, MP_PROBLEM, &index, &present, &s), OM_SUCCESS);
        *static_cast<OM_sint32*>(s) = c.problem;
        _mp_attr_set_present(o, index, OM_TRUE);
        IMP_OBJECT* sub = nullptr;
        if (c.param) {
            // A stand-in of the CMIS class: a record whose class entry names it.
            OM_object_identifier subcls = comn(IMP_D_MP_C_CONTEXT);
            ASSERT_EQ(_mp_internal_create(&subcls, OM_FALSE, reinterpret_cast<IMP_WS_TABLE*>(ws), &sub, OM_FALSE, OM_FALSE),
                      OM_SUCCESS);
            // A copy of the class entry is altered, so the table entry that other objects of the
            // class use keeps its own identifier. Without multipleReply the copy stays equal to
            // the original and the parameter is seen as a context.
            IMP_PACKAGE_CLASS_ENTRY fake = *sub->pri.pce;
            if (c.multipleReply) fake.subclass = xomtest::oid(kMultipleReply, 10);
            const IMP_PACKAGE_CLASS_ENTRY* saved = sub->pri.pce;
            sub->pri.pce = &fake;
            ASSERT_EQ(_mp_hidden_type_query(o, MP_PARAMETER, &index, &present, &s), OM_SUCCESS);
            auto* d = static_cast<OM_descriptor*>(s);
            d->syntax = OM_S_OBJECT;
            // The parameter refers to the sub-object through its external descriptor, the form in
            // which object values are held.
            d->value.object.object = &sub->ext_desc;
            _mp_attr_set_present(o, index, OM_TRUE);
            EXPECT_EQ(_comn_liberr_validation(o), c.want) << c.what;
            // The real class entry has to be back before the sub-object is deleted and before fake
            // goes out of scope, or the object would be left with a pointer to a dead local.
            sub->pri.pce = saved;
            // The parameter is marked absent and its descriptor cleared before sub is deleted, so
            // that deleting the error object afterwards cannot reach a sub-object that is already
            // gone.
            _mp_attr_set_present(o, index, OM_FALSE);
            *d = OM_descriptor{};
            EXPECT_EQ(_mp_internal_delete(sub, OM_TRUE), OM_SUCCESS);
        } else {
            EXPECT_EQ(_comn_liberr_validation(o), c.want) << c.what;
        }
        EXPECT_EQ(_mp_internal_delete(o, OM_TRUE), OM_SUCCESS);
    }
}

TEST_F(Common, AnyValuePackEncodesTheValueItIsGiven) {
    any_type a{};
    // The descriptor carries type 0 and no object, so the encoding comes from its syntax and value
    // alone: integer 5 becomes 02 01 05, three octets.
    OM_descriptor d = intDesc(0, 5);
    ASSERT_EQ(_mp_any_value_pack(&saf_, &d, &a), OM_SUCCESS);
    ASSERT_EQ(a.len, 3);
    EXPECT_EQ(a.ptr[0], 0x02);
    EXPECT_EQ(a.ptr[2], 0x05);
    PEIAttributeValue v{};
    ASSERT_EQ(_mp_attribute_value_pack(&saf_, &d, 0x4000, &v), OM_SUCCESS);
    EXPECT_EQ(v.t, IMP_AV_AV);
}

// Needs no fixture: both methods succeed with a null object and a null pack state. The 5 is a
// marker in the target that must survive the pack.
TEST(CmolAddress, MethodsLeaveTheTargetAsItWas) {
    PSERVERConnectionAddress ca{};
    ca.t = 5;
    void* target = &ca;
    EXPECT_EQ(_comn_cmol_addr_pack(nullptr, nullptr, &target), OM_SUCCESS);
    EXPECT_EQ(ca.t, 5);
    EXPECT_EQ(_comn_cmol_addr_unpack(nullptr, nullptr, nullptr, nullptr), MP_SUCCESS);
}

}  // namespace
