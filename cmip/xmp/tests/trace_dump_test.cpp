// The trace dumps of tables and memory: golden texts of a class table entry
// and a list head at several depths, a package entry, descriptors and data
// areas, with addresses normalised; and the depth rules checked directly.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <qzc_pei.h>
#include <qzc_pmclient.h>
#include <qzc_pserver.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>

#include "ber_fixture.h"
#include "qztest.h"
#include "trace_capture.h"
#include "xmp_saf.h"
#include "xmp_trace_dump.h"
#include "xmp_trace_pei_dump.h"
#include "xmp_trace_pm_dump.h"
#include "xmp_trace_value_dump.h"

namespace {

// Addresses (wider than eight digits on this platform) vary from run to run;
// numbers and null addresses stay.
std::string printed(const std::function<void(FILE*)>& print, bool normalised = true) {
    // The text is captured first and changed afterwards, so the dumps themselves know nothing of
    // normalising.
    std::string out = xmpu::captured(print);
    if (!normalised) return out;
    // Nine digits is the lower bound so that eight-digit fields such as 0x00000406 stay as
    // printed, while a twelve-digit address becomes 0xADDR. Only upper-case digits match.
    out = std::regex_replace(out, std::regex("0x[0-9A-F]{9,16}"), "0xADDR");
    // An internal descriptor's value holds the handle's check words, which
    // differ from object to object.
    return std::regex_replace(out, std::regex("(  0x[0-9A-F]{8} 0x[0-9A-F]{8}) 0x[0-9A-F]{8} 0x[0-9A-F]{8}\n"),
                              "$1 CHECK CHECK\n");
}

size_t count(const std::string& s, const std::string& what) {
    size_t n = 0;
    // The search moves on by one character, not by the length of what, so overlapping matches
    // count too: "aa" is found twice in "aaa".
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
    return n;
}

// Compares a dump with its stored text, or stores it as the new text when the variable is set. In
// that mode nothing is compared, so the written files have to be read before they are kept.
void golden(const std::string& name, const std::string& got) {
    std::string path = std::string(XMPU_SOURCE_DIR) + "/tests/golden/dump_" + name + ".txt";
    // Only the variable's presence counts; setting it to 0 still rewrites the files.
    if (std::getenv("XMPU_UPDATE_GOLDEN")) {
        qztest::writeFile(path, got);
        return;
    }
    std::string want = qztest::readFile(path);
    // An empty text is taken as a golden file that is not there. The ASSERT leaves this helper
    // only, and the calling test goes on.
    ASSERT_FALSE(want.empty()) << "no golden dump " << path;
    EXPECT_EQ(got, want) << name;
}

// Finds the entry by the text of its name, not by its position in the table. The answer is null
// when no entry has that name, so the caller asserts before using it.
const IMP_PACKAGE_CLASS_ENTRY* contextEntry() {
    for (const IMP_PACKAGE_CLASS_ENTRY* e : _comn_class_table)
        if (std::string(e->pname) == "MP_C_CONTEXT") return e;
    return nullptr;
}

// Each depth keeps what the one before showed and adds to it: the name at 1, the concrete part
// with num_attr at 2, and the ten attributes at 3.
TEST(TraceDumps, ClassEntryShowsMoreWithEachDepth) {
    const IMP_PACKAGE_CLASS_ENTRY* e = contextEntry();
    ASSERT_NE(e, nullptr);
    struct Case {
        OM_uint32 depth;
        bool concrete, attributes;
    } cases[] = {{1, false, false}, {2, true, false}, {3, true, true}};
    for (const Case& c : cases) {
        // The last argument is the indent, which is why the name is looked for after four blanks.
        std::string got = printed([&](FILE* f) { _mp_debug_class_entry_dump(f, e, c.depth, 4); });
        EXPECT_EQ(count(got, "num_attr"), c.concrete ? 1u : 0u) << c.depth;
        EXPECT_EQ(count(got, "Attribute ["), c.attributes ? 10u : 0u) << c.depth;
        EXPECT_NE(got.find("    pname      : [MP_C_CONTEXT]\n"), std::string::npos) << got;
        golden("class_entry_depth" + std::to_string(c.depth), got);
    }
}

// The count of 2 is printed at either depth, while the elements themselves need depth 2. One list
// is dumped twice, so nothing but the depth differs.
TEST(TraceDumps, ListHeadShowsElementsBelowDepthOne) {
    LINK_list_head* h = _mp_link_create(OM_FALSE, 0);
    ASSERT_NE(h, nullptr);
    LINK_element a{}, b{};
    ASSERT_EQ(_mp_link_add_to_end(&a, h), OM_SUCCESS);
    ASSERT_EQ(_mp_link_add_to_end(&b, h), OM_SUCCESS);
    std::string one = printed([&](FILE* f) { _mp_debug_ll_head_dump(f, h, 1, 0); });
    std::string two = printed([&](FILE* f) { _mp_debug_ll_head_dump(f, h, 2, 0); });
    EXPECT_EQ(count(one, "link_element_address"), 0u);
    EXPECT_EQ(count(two, "link_element_address"), 2u);
    EXPECT_EQ(count(two, "  next  : "), 2u);
    EXPECT_NE(one.find("count      : 2\n"), std::string::npos) << one;
    EXPECT_NE(one.find("semaphore  : NOT CREATED\n"), std::string::npos) << one;
    golden("list_head_depth2", two);
    // The elements are locals of this test, so they are taken off before the head is destroyed.
    _mp_link_remove(&a);
    _mp_link_remove(&b);
    _mp_link_destroy(h);
}

TEST(TraceDumps, PackageEntryDescriptorsAndData) {
    golden("pkg_entry", printed([](FILE* f) { _mp_debug_pkg_entry_dump(f, &_comn_pkg_table, 1, 2); }));
    OM_descriptor d{};
    d.type = 1030;
    d.syntax = OM_S_ENUMERATION;
    d.value.enumeration = 1012;
    // The fields are printed in hexadecimal: 1030 is 0x406, OM_S_ENUMERATION is 0x0A and 1012 is
    // 0x3F4. The value is shown as two words, and the enumeration fills the first. The indent of 1
    // is the single blank before each name.
    EXPECT_EQ(printed([&](FILE* f) { _mp_debug_desc_dump(f, &d, 0, 1); }, false),
              " type   : 0x00000406\n syntax : 0x0000000A\n value  : 0x000003F4 0x00000000\n");

    // Thirteen octets are one more than the twelve a row takes, so both data dumps below have to
    // start a second row with its own address.
    unsigned char area[13];
    for (int i = 0; i < 13; i++) area[i] = static_cast<unsigned char>(i);
    std::string data = printed([&](FILE* f) { _mp_debug_rmem_data_dump(f, area, 13, 2); });
    EXPECT_EQ(data, "  [13 BYTES]\n  0xADDR : 00 01 02 03 04 05 06 07 08 09 0A 0B \n  0xADDR : 0C \n");
    // A length of zero still prints the count and one address, with no octets after it.
    EXPECT_EQ(printed([&](FILE* f) { _mp_debug_rmem_data_dump(f, area, 0, 0); }), "[0 BYTES]\n0xADDR : \n");
    // The other data dump also puts twelve octets in a row, but groups them by four and leaves an
    // empty line after the count.
    EXPECT_EQ(printed([&](FILE* f) { _mp_debug_ram_data_dump(f, area, 13, 0); }),
              "[13 BYTES]\n\n0xADDR : 00010203 04050607 08090A0B\n0xADDR : 0C\n");

    struct Null {
        const char* what;
        std::function<void(FILE*)> dump;
        const char* want;
    } nulls[] = {
        {"list head", [](FILE* f) { _mp_debug_ll_head_dump(f, nullptr, 2, 2); }, "  ERROR a NULL pointer was passed\n"},
        {"class entry", [](FILE* f) { _mp_debug_class_entry_dump(f, nullptr, 2, 0); }, "ERROR a NULL pointer was passed\n"},
        {"descriptor", [](FILE* f) { _mp_debug_desc_dump(f, nullptr, 0, 2); }, "   ERROR a NULL pointer was passed\n"},
    };
    // Each dump has to answer null with its error line instead of reading through it. The blanks
    // before the line differ: with an indent of 2 the list head prints two and the descriptor
    // three.
    for (const Null& n : nulls) EXPECT_EQ(printed(n.dump), n.want) << n.what;
}

}  // namespace

namespace {

// These dumps read real object records, so the fixture's make, put and rec build them in its
// workspace, where the tests above could fill plain structures.
class ObjectDumps : public bertest::Codec {};

TEST_F(ObjectDumps, PrivateObjectsShowEveryAttributeAndTheirSubObjects) {
    // The length of ten is given by hand and has to match the identifier. The cast is there
    // because the elements pointer of OM_object_identifier is not const.
    OM_object_identifier ava{10, const_cast<OM_uint8*>(IMP_D_MP_C_AVA)};
    OM_object_identifier rdn{10, const_cast<OM_uint8*>(IMP_D_MP_C_DS_RDN)};
    std::string sysName("\x2B\x06\x01\x02\x01\x01\x05", 7);
    OM_private_object a1 = make(ava), a2 = make(ava);
    put(a1, {xomtest::lenDesc(MP_NAMING_ATTRIBUTE_ID, sysName, OM_S_OBJECT_IDENTIFIER_STRING),
             xomtest::strDesc(MP_NAMING_ATTRIBUTE_VALUE, "one", OM_S_PRINTABLE_STRING)});
    put(a2, {xomtest::lenDesc(MP_NAMING_ATTRIBUTE_ID, sysName, OM_S_OBJECT_IDENTIFIER_STRING),
             xomtest::strDesc(MP_NAMING_ATTRIBUTE_VALUE, "two", OM_S_PRINTABLE_STRING)});
    OM_private_object r = make(rdn);
    // Two values under the same type make MP_AVAS multi-valued, which is what gives the elements
    // [0] and [1] counted below.
    put(r, {xomtest::objDesc(MP_AVAS, a1), xomtest::objDesc(MP_AVAS, a2)});
    std::string got = printed([&](FILE* f) { _mp_debug_object_dump(f, rec(r), 2, 0); });
    EXPECT_EQ(count(got, "MVA Element [0]"), 1u) << got;
    EXPECT_EQ(count(got, "MVA Element [1]"), 1u) << got;
    // Each element leads to its own AVA record, so the heading appears once for a1 and once for
    // a2.
    EXPECT_EQ(count(got, "MP_C_AVA private structure"), 2u) << "sub-objects in full";
    golden("private_object", got);

    OM_object_identifier ctx{10, const_cast<OM_uint8*>(IMP_D_MP_C_CONTEXT)};
    // Nothing is put into this context, so the dump has to say UNDEFINED for an attribute without
    // a value instead of leaving its line out.
    OM_private_object c = make(ctx, OM_TRUE);
    std::string cd = printed([&](FILE* f) { _mp_debug_generic_ps_dump(f, rec(c), 1, 2); });
    EXPECT_NE(cd.find("  MP_RESPONDER_ADDRESS      : UNDEFINED\n"), std::string::npos) << cd;
    EXPECT_NE(cd.find("  validated                      : NO\n"), std::string::npos) << cd;
}

TEST_F(ObjectDumps, HandlesOfEveryKind) {
    // The empty third element ends the array. A client's array carries no length, so the dump runs
    // until it meets this descriptor, and it prints that one as well, which makes three addresses.
    OM_descriptor pub[3] = {xomtest::intDesc(MP_PROBLEM, 1012, OM_S_ENUMERATION),
                            xomtest::strDesc(MP_COMMUNITY, "public"), {}};
    std::string got = printed([&](FILE* f) { _mp_debug_ext_object_dump(f, pub, 2, 0); });
    EXPECT_EQ(count(got, "address : "), 3u) << "every descriptor up to the terminating one: " << got;
    EXPECT_EQ(got.find("link descriptor"), std::string::npos) << "a client's object has no record";
    golden("public_object", got);
    // This handle is a small number cast to a pointer, not an address. The dump has to recognise
    // it before it reads any descriptor through it.
    EXPECT_EQ(printed([](FILE* f) { _mp_debug_ext_object_dump(f, reinterpret_cast<OM_object>(2), 1, 1); }),
              " MP_INVALID_SESSION\n");
    EXPECT_EQ(printed([](FILE* f) { _mp_debug_ext_object_dump(f, nullptr, 1, 1); }),
              "  ERROR a NULL pointer was passed\n");
    // A public copy the library made: record, descriptors and data area.
    OM_object_identifier ctx{10, const_cast<OM_uint8*>(IMP_D_MP_C_CONTEXT)};
    OM_private_object c = make(ctx, OM_TRUE);
    OM_public_object copy = nullptr;
    OM_value_position total = 0;
    // The library owns this copy, so it has a record that rec() can find, unlike the array above.
    // It is given back with om_delete once the dump has been captured.
    ASSERT_EQ(om_get(c, OM_NO_EXCLUSIONS, nullptr, OM_FALSE, 0, 0, &copy, &total), OM_SUCCESS);
    IMP_OBJECT* crec = rec(copy);
    ASSERT_NE(crec, nullptr);
    std::string sp = printed([&](FILE* f) { _mp_debug_full_spub(f, crec, 5, 0); });
    // The record also holds a descriptor for the handle itself, which this count leaves out: three
    // attributes and the terminating descriptor make four.
    EXPECT_EQ(count(sp, "type   : "), 4u) << "after the handle's own: mode, priority, asynchronous and the end: " << sp;
    EXPECT_NE(sp.find(" data area            :\n  [5 BYTES]"), std::string::npos) << sp;
    om_delete(copy);
    IMP_GETSTRUCT g{};
    g.params.exclusions = OM_NO_EXCLUSIONS;
    // A cntrl_id of 0 is printed as IMP_GET_COUNT, and the dump then shows obj_count from the
    // count part.
    g.control.cntrl_id = 0;
    g.control.count.obj_count = 2;
    std::string gs = printed([&](FILE* f) { _mp_debug_get_struct_dump(f, &g, 0); });
    EXPECT_NE(gs.find(" control:\n     cntrl_id      : IMP_GET_COUNT\n     depth         : 0\n     count:\n"
                      "          obj_count     : 2\n"),
              std::string::npos)
        << gs;
    // An id the dump does not know gives a line saying so.
    g.control.cntrl_id = 7;
    EXPECT_NE(printed([&](FILE* f) { _mp_debug_get_struct_dump(f, &g, 0); }).find("     unknown control type \n"),
              std::string::npos);
    std::string ws_text = printed([&](FILE* f) { _mp_debug_ws_dump(f, reinterpret_cast<IMP_WS_TABLE*>(ws), 3, 0); });
    // Even at depth 3 the workspace dump stops at its list heads: three count lines and no
    // element, although the workspace holds the objects made above.
    EXPECT_EQ(count(ws_text, "link_element_address"), 0u) << "list heads without elements";
    EXPECT_EQ(count(ws_text, "count      : "), 3u) << ws_text;
}

// ---- the postmaster's records ---------------------------------------------------------------

TEST(TraceDumps, PostmasterRequestsShowTheirRouteAndNeverTheCommunity) {
    P_OP_REQ req{};
    // These three values are accepted by the dump; the set assigned further down is not, and
    // yields one illegal value line for each field.
    req.fu = FU_T{0, 1, 6};
    ADDR_T dest{};
    // A t of 0 goes with the remote member of the address union. The response test uses 1 with the
    // local member.
    dest.t = 0;
    dest.u.rm_addr.t = RM_ADDR;
    dest.u.rm_addr.u.addr.sin_family = AF_INET;
    // Port and address are stored in network byte order, as sockaddr_in requires.
    dest.u.rm_addr.u.addr.sin_port = htons(161);
    inet_pton(AF_INET, "10.0.0.7", &dest.u.rm_addr.u.addr.sin_addr);
    req.destination_address = &dest;
    req.transactid_supplied = 1;
    req.transactid = 42;
    req.scope_supplied = 1;
    req.cancelGetId = -1;
    req.pei_type = PEI_CMASNMP;
    req.snmp_info.mask = 1;
    unsigned char secret[] = "s3cret";
    req.snmp_info.community_name = octstgv{6, secret};
    std::string got = printed([&](FILE* f) { _mp_debug_p_op_req_dump(f, &req, 3, 2); });
    // This is checked apart from the golden text, because a run that rewrites the golden files
    // would otherwise accept a dump that shows the community.
    EXPECT_EQ(got.find("s3cret"), std::string::npos) << got;
    golden("p_op_req_snmp", got);
    // The same request is used again with its SNMP fields still filled. The protocol type alone
    // has to keep them out of the text, and the null destination must not add a fourth illegal
    // value.
    req.destination_address = nullptr;
    req.pei_type = PEI_CMACMIS;
    req.fu = FU_T{7, 2, 10};
    std::string cmis = printed([&](FILE* f) { _mp_debug_p_op_req_dump(f, &req, 3, 0); });
    EXPECT_EQ(count(cmis, "illegal value ["), 3u) << cmis;
    EXPECT_EQ(count(cmis, "SNMP info"), 0u) << cmis;
    EXPECT_EQ(printed([](FILE* f) { _mp_debug_p_op_req_dump(f, nullptr, 3, 4); }),
              "    ERROR a NULL pointer was passed\n");
}

// Fills a response that carries an error and a local source address, then checks that the error is
// described without its contents.
TEST(TraceDumps, PostmasterResponsesShowErrorLengthsAndTheirSource) {
    P_OP_RSP rsp{};
    rsp.transactid = 9;
    rsp.length = 120;
    rsp.fu = FU_T{3, 1, 0};
    rsp.qos = 2;
    rsp.stack = 2;
    rsp.t = 1;
    rsp.error_supplied = 1;
    rsp.error.source = 6;
    rsp.error.reason = -1;
    rsp.error.id = 3;
    rsp.error.data.length = 3;
    // Only the three octets are copied, with no terminating zero; length is what tells where they
    // end.
    memcpy(rsp.error.data.value, "abc", 3);
    rsp.source_address.t = 1;
    rsp.source_address.u.lc_addr.t = LC_UNIX;
    rsp.source_address.u.lc_addr.u.unx.sun_family = AF_UNIX;
    strcpy(rsp.source_address.u.lc_addr.u.unx.sun_path, "/usr/QZ/sockets/QZcPMDSocket");
    rsp.pei_type = PEI_CMACMIS;
    std::string got = printed([&](FILE* f) { _mp_debug_p_op_rsp_dump(f, &rsp, 3, 0); });
    // Searched for separately, so that rewriting the golden file cannot let the octets in.
    EXPECT_EQ(got.find("abc"), std::string::npos) << "the error's octets stay out";
    golden("p_op_rsp_error", got);
}

// Runs one dump over presentation addresses and both forms of title, then over a local address and
// an unknown kind. The ae record is used for both forms by pointing it at another title.
TEST(TraceDumps, AddressesShowEachSelectorsLengthAndTitleParts) {
    remoteaddr_t pa{};
    pa.t = RM_PADDR;
    // Only the selector lengths are filled in, with one of them zero so that an empty selector is
    // printed too.
    pa.u.paddr.psufl = 2;
    pa.u.paddr.ssufl = 0;
    pa.u.paddr.tsufl = 4;
    pa.u.paddr.nsufl = 9;
    golden("remote_paddr", printed([&](FILE* f) { _mp_debug_remote_addr_dump(f, &pa, 2, 2); }));

    PSERVERAETitle title{};
    title.t = 0x4002;
    // The tag and the union member have to agree: 0x4002 goes with form2 here, and 0x4001 with
    // form1 below.
    title.v.form2.m = 14;
    // The length is the number of arcs filled in id, not a number of octets.
    title.v.form2.apTitle.length = 3;
    // The mask set above is 14, or 2 + 4 + 8: three bits, matching the three fields after apTitle
    // that the text is searched for.
    title.v.form2.apTitle.id[0] = 1;
    title.v.form2.apTitle.id[1] = 3;
    title.v.form2.apTitle.id[2] = 6;
    title.v.form2.aeQualifier = 5;
    title.v.form2.apInvoc = 6;
    title.v.form2.aeInvoc = 7;
    remoteaddr_t ae{};
    ae.t = RM_AETITLE;
    ae.u.aetitle = &title;
    std::string got = printed([&](FILE* f) { _mp_debug_remote_addr_dump(f, &ae, 2, 2); });
    size_t q = got.find("aeQualifier : 5"), ap = got.find("apInvoc     : 6"), aei = got.find("aeInvoc     : 7");
    ASSERT_NE(q, std::string::npos) << got;
    // The parts have to come in the order qualifier, apInvoc, aeInvoc.
    EXPECT_LT(q, ap);
    EXPECT_LT(ap, aei);
    golden("remote_aetitle_form2", got);

    // Form 1: the apTitle's names and their assertions, then the qualifier's.
    PSERVERRelativeDistinguishedName country{}, org{}, qualifier{};
    // Fills one assertion with its type and the tag of its value. The length follows from the
    // list, so {2, 5, 4, 6} gives length 4 and puts 6 in id[3]. The value itself is left for the
    // caller to set.
    auto ava = [](PSERVERAttributeValueAssertion& a, std::initializer_list<int> type, int t) {
        a.attributeType.length = static_cast<uint16_t>(type.size());
        int k = 0;
        for (int arc : type) a.attributeType.id[k++] = arc;
        a.attributeValue.t = t;
    };
    country.n = 1;
    ava(country.v[0], {2, 5, 4, 6}, IMP_AV_SSTRING);
    // Two assertions in one name, so the dump has to walk the assertions of a name as well as the
    // names of the title.
    org.n = 2;
    ava(org.v[0], {2, 5, 4, 10}, IMP_AV_SSTRING);
    ava(org.v[1], {2, 5, 4, 11}, IMP_AV_SNUMBER);
    qualifier.n = 1;
    ava(qualifier.v[0], {2, 5, 4, 3}, IMP_AV_COUNTER);
    qualifier.v[0].attributeValue.v.counter = 12;
    PSERVERAETitle one{};
    one.t = 0x4001;
    one.v.form1.m = IMP_AET_QUALIFIER | IMP_AET_AP_INVOC | IMP_AET_AE_INVOC;
    one.v.form1.apTitle.n = 2;
    // The title holds pointers to the names, so country, org and qualifier have to stay alive
    // through every dump below.
    one.v.form1.apTitle.v[0] = &country;
    one.v.form1.apTitle.v[1] = &org;
    one.v.form1.aeQualifier = &qualifier;
    one.v.form1.apInvoc = 6;
    one.v.form1.aeInvoc = 7;
    ae.u.aetitle = &one;
    got = printed([&](FILE* f) { _mp_debug_remote_addr_dump(f, &ae, 2, 2); });
    // The last arc sits at index 3 of each type and differs each time, so these lines show that
    // all four assertions were reached: three in the apTitle and one in the qualifier.
    for (const char* part : {"[03] 6\n", "[03] 10\n", "[03] 11\n", "[03] 3\n", "counter   : 12\n"})
        EXPECT_NE(got.find(part), std::string::npos) << part << " in\n" << got;
    golden("remote_aetitle_form1", got);
    // Without its bit the qualifier is not shown; a set bit with no record
    // says so; names beyond the sixteen a sequence holds are not read.
    one.v.form1.m = IMP_AET_AE_INVOC;
    // The pointers, the qualifier and apInvoc are still filled in. Only the count and the mask
    // changed, so the exact text below shows that the dump obeys those two.
    one.v.form1.apTitle.n = 0;
    EXPECT_EQ(printed([&](FILE* f) { _mp_debug_remote_addr_dump(f, &ae, 2, 2); }),
              "remote address :\n    AETitle  :\n       FORM1\n       apTitle     : \n       count   : 0\n"
              "       aeInvoc     : 7\n");
    one.v.form1.m = IMP_AET_QUALIFIER;
    one.v.form1.aeQualifier = nullptr;
    one.v.form1.apTitle.n = 17;
    // Every slot of the array is pointed at a readable record, so the count of 17 is the only
    // thing out of range. The reference is needed to set the slots themselves rather than copies.
    for (auto*& rdn : one.v.form1.apTitle.v) rdn = &country;
    got = printed([&](FILE* f) { _mp_debug_remote_addr_dump(f, &ae, 2, 2); });
    EXPECT_NE(got.find("rdn [15]"), std::string::npos) << got;
    EXPECT_EQ(got.find("rdn [16]"), std::string::npos) << got;
    EXPECT_NE(got.find("aeQualifier : \n       ERROR a NULL pointer was passed\n"), std::string::npos) << got;

    localaddr_t inet{};
    inet.t = LC_INET;
    inet.u.inet.sin_family = AF_INET;
    inet.u.inet.sin_port = htons(7);
    inet_pton(AF_INET, "127.0.0.1", &inet.u.inet.sin_addr);
    golden("local_inet", printed([&](FILE* f) { _mp_debug_local_addr_dump(f, &inet, 2, 2); }));
    remoteaddr_t odd{};
    // No address kind has this number, so the dump prints it as illegal instead of choosing a
    // union member.
    odd.t = 9;
    EXPECT_EQ(printed([&](FILE* f) { _mp_debug_remote_addr_dump(f, &odd, 2, 2); }),
              "remote address :\n    illegal value : [9]\n");
    // The error line stands at the margin although an indent of 2 was passed.
    EXPECT_EQ(printed([](FILE* f) { _mp_debug_local_addr_dump(f, nullptr, 2, 2); }),
              "ERROR a NULL pointer was passed\n");
}

// One table drives three dumps that share a signature. The codes are taken at the edges:
// primitives 1 and 15 have names and 0 and 16 do not, and -1 shows that an illegal code is printed
// as a signed number.
TEST(TraceDumps, ReceiveCodesHaveTheirNames) {
    struct Case {
        int (*dump)(FILE*, OM_sint32);
        OM_sint32 code;
        const char* want;
    } cases[] = {
        {_mp_debug_primitive_dump, 1, "MP_ACTION_CNF\n"},
        {_mp_debug_primitive_dump, 13, "MP_GET_NEXT_IND\n"},
        {_mp_debug_primitive_dump, 15, "MP_SET_IND\n"},
        {_mp_debug_primitive_dump, 0, "illegal value [0]\n"},
        {_mp_debug_primitive_dump, 16, "illegal value [16]\n"},
        {_mp_debug_mode_return_dump, 2, "MP_T_NON_CONFIRMED\n"},
        {_mp_debug_mode_return_dump, 3, "illegal value [3]\n"},
        {_mp_debug_completion_dump, 4, "MP_T_OUTSTANDING\n"},
        {_mp_debug_completion_dump, 5, "MP_T_PARTIAL\n"},
        {_mp_debug_completion_dump, -1, "illegal value [-1]\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(printed([&](FILE* f) { c.dump(f, c.code); }), c.want) << c.code;
}

// The encoder is dumped before and after it holds octets, and the decoder after it has read one
// header.
TEST(TraceDumps, CodecCursorsShowTheirOctetsOnlyWithDepth) {
    IMP_ENCODE e;
    ASSERT_EQ(_mp_encode_buffer_init(&e, 0, OM_TRUE), OM_SUCCESS);
    std::string empty = printed([&](FILE* f) { _mp_debug_encode_dump(f, &e, 1, 0); });
    // At depth 1 the cursor's own fields fill five lines, with no octets.
    EXPECT_EQ(count(empty, "\n"), 5u) << empty;
    // Writing an identifier first gives the deeper dump something to show.
    ASSERT_EQ(_mp_ber_id_encode(&e, 0x20, 16), OM_SUCCESS);
    std::string filled = printed([&](FILE* f) { _mp_debug_encode_dump(f, &e, 2, 0); });
    EXPECT_NE(filled.find("BER      :"), std::string::npos) << filled;
    // The cursor's buffer comes from the init call and is given back here, as the decoder's is at
    // the end.
    _mp_encode_buffer_free(&e);

    const OM_uint8 pdu[] = {0x30, 0x03, 0x02, 0x01, 0x05};
    IMP_DECODE d;
    _mp_decode_buffer_init(pdu, sizeof pdu, &d, OM_TRUE);
    // The first octet, 0x30, is the constructed bit 0x20 plus the number 0x10, and the second
    // gives a length of 3. Those are the id_type and id_len the dump is searched for.
    ASSERT_EQ(_mp_ber_id_decode(&d), OM_SUCCESS);
    std::string got = printed([&](FILE* f) { _mp_debug_decode_dump(f, &d, 2, 0); });
    EXPECT_NE(got.find("id_type     : 0x00000010"), std::string::npos) << got;
    EXPECT_NE(got.find("id_len      : 0x00000003"), std::string::npos) << got;
    EXPECT_NE(got.find("BER       :"), std::string::npos) << got;
    _mp_decode_buffer_free(&d);
}

// ---- the request record and the presentation messages ---------------------------------------------

PEIAttribute* localAttribute(int id) {
    // The array is static so that the returned pointer stays good after the call. There are eight
    // slots, so ids eight apart share one: asking for 9 overwrites what 1 returned. The callers
    // here use 1 to 3.
    static PEIAttribute attrs[8];
    PEIAttribute* a = &attrs[id % 8];
    *a = PEIAttribute{};
    // The tags choose the union members read later: 0x4001 the local form of the id and 0x2001 the
    // counter. For id 3 the counter is 30.
    a->attributeId.t = 0x4001;
    a->attributeId.v.localForm = id;
    a->attributeValue.t = 0x2001;
    a->attributeValue.v.counter = static_cast<uint32_t>(id * 10);
    return a;
}

// The record points at a request and at a message, and the request's pei_type decides how the
// message is read. The test keeps one message and changes the depth, the type and then the request
// pointer.
TEST(TraceDumps, RequestRecordsShowTheirMessageByProtocolAndDepth) {
    P_OP_REQ req{};
    PEISNMPMsg snmp{};
    snmp.t = 0xA2;
    snmp.v.get_response.request_id = 5;
    snmp.v.get_response.error_status = 2;
    snmp.v.get_response.error_index = 1;
    PEIVarBind b{};
    const unsigned char name[] = {0x2B, 0x06, 0x01};
    const void* np = name;
    b.name.length = 3;
    // What goes into name.id is the address of the octets, not the octets, while length counts the
    // octets at that address. The name array therefore has to outlive the dumps.
    memcpy(b.name.id, &np, sizeof np);
    b.ovalue.t = 0x41;
    // The largest 32-bit value, which would come out as -1 if the counter were printed as signed.
    b.ovalue.v.counter = 0xFFFFFFFFu;
    snmp.v.get_response.variable_bindings.n = 1;
    snmp.v.get_response.variable_bindings.v[0] = &b;
    IMP_SAF_REQ saf{};
    saf.preq = &req;
    saf.ppeimsg = &snmp;
    req.pei_type = PEI_CMASNMP;
    std::string shallow = printed([&](FILE* f) { _mp_debug_saf_req_dump(f, &saf, 1, 0); });
    // Depth 1 stops at the record's own fields; the request and the message it points at need more
    // depth.
    EXPECT_EQ(count(shallow, "\n"), 14u) << "its own fields alone:\n" << shallow;
    std::string deep = printed([&](FILE* f) { _mp_debug_saf_req_dump(f, &saf, 4, 0); });
    EXPECT_NE(deep.find("type  : SNMP-GET-RESQUEST"), std::string::npos) << deep;
    golden("saf_req_snmp", deep);
    req.pei_type = PEI_CMACMIS;
    std::string cmis = printed([&](FILE* f) { _mp_debug_saf_req_dump(f, &saf, 4, 0); });
    // The message is still the SNMP one. Read as CMIS, its tag 0xA2 is 162, which is no CMIS type,
    // so the dump reports the number.
    EXPECT_NE(cmis.find("type  : illegal value [162]"), std::string::npos) << "the message read as CMIS:\n" << cmis;
    // With no request there is no pei_type to tell how the message should be read, so no SNMP type
    // may be printed for it.
    saf.preq = nullptr;
    EXPECT_EQ(printed([&](FILE* f) { _mp_debug_saf_req_dump(f, &saf, 4, 0); }).find("SNMP-"), std::string::npos);
}

// Builds a filter from the inside out and hangs it on a get request, then tries messages of which
// little or nothing is to be shown.
TEST(TraceDumps, CmisMessagesShowTheirRequestsAndFilters) {
    PEIObjectClass cls{};
    cls.t = 0x4001;
    cls.v.localForm = 7;
    PEIFilterItem items[3]{};
    PEICMISFilter members[3]{};
    PEICMISFilter conj{};
    // The tree has three levels, each with its tag: 0x4009 for the conjunction, 0x4008 for a
    // member holding an item, and 0x4000 for an equality test on an attribute.
    conj.t = 0x4009;
    for (int i = 0; i < 3; i++) {
        items[i].t = 0x4000;
        // The ids run from 1 to 3, so each item has its own slot in localAttribute's array. The
        // levels are linked by pointers into these local arrays, which stay in place until the
        // dump is done.
        items[i].v.equality = localAttribute(i + 1);
        members[i].t = 0x4008;
        members[i].v.item = &items[i];
        conj.v.and_.v[i] = &members[i];
    }
    conj.v.and_.n = 3;
    PEIMSG get{};
    get.t = 0x4003;
    get.v.cmisGetRequest.m = 0x20;
    get.v.cmisGetRequest.baseManagedObjectClass = &cls;
    get.v.cmisGetRequest.baseManagedObjectInstance.t = 0x4003;
    get.v.cmisGetRequest.filter = &conj;
    std::string got = printed([&](FILE* f) { _mp_debug_peimsg_dump(f, &get, 6, 0); });
    // With this one bit set in the request's mask, four parts are printed as UNDEFINED.
    EXPECT_EQ(count(got, "UNDEFINED"), 4u) << got;
    EXPECT_NE(got.find("localForm : 0x00000007"), std::string::npos) << got;
    golden("peimsg_get_filter", got);
    PEIMSG set{};
    set.t = 0x4005;
    // For a set request the type line is the whole text, even at depth 6.
    EXPECT_EQ(printed([&](FILE* f) { _mp_debug_peimsg_dump(f, &set, 6, 2); }), "  type  : CMIS_SET_REQUEST\n");
    EXPECT_EQ(printed([](FILE* f) { _mp_debug_peimsg_dump(f, nullptr, 6, 2); }), "   ERROR a NULL pointer was passed\n");

    PEIActionResult result{};
    // The mask announces a current time that was never filled in, so its label is printed with
    // nothing after the colon.
    result.m = 4;
    EXPECT_EQ(printed([&](FILE* f) { _mp_debug_pei_act_rst_dump(f, &result, 3, 0); }), "current time            :\n");
    PEIActionTypeId type{};
    type.t = 0x4002;
    // This length is printed in hexadecimal without a prefix: 12 comes out as C.
    type.v.globalForm.length = 12;
    EXPECT_NE(printed([&](FILE* f) { _mp_debug_pei_atype_id_dump(f, &type, 3, 0); }).find("length : C\n"),
              std::string::npos);
}

// Both dumps depend on what the record says of itself: utc adds lines to a time, and a community
// is described by its length only.
TEST(TraceDumps, TimesAndGetNextPdusShowWhatTheyMay) {
    atime t{};
    t.tm_year = 126;
    t.tm_msec = 5;
    EXPECT_EQ(count(printed([&](FILE* f) { _mp_debug_pei_atime_dump(f, &t, 2, 0); }), "\n"), 7u);
    // Setting utc raises the text from seven lines to nine. The milliseconds are padded to three
    // digits, so 5 is printed as 005.
    t.utc = 1;
    std::string utc = printed([&](FILE* f) { _mp_debug_pei_atime_dump(f, &t, 2, 0); });
    EXPECT_EQ(count(utc, "\n"), 9u);
    EXPECT_NE(utc.find("msec        : 005"), std::string::npos) << utc;

    PEIGetNextPDU pdu{};
    unsigned char secret[] = "public-ish";
    pdu.community = octstgv{10, secret};
    pdu.error_status = 5;
    std::string got = printed([&](FILE* f) { _mp_debug_pei_gnpdu_dump(f, &pdu, 3, 2); });
    // The octets are looked for and must be absent; the length of 10 is what takes their place.
    EXPECT_EQ(got.find("public"), std::string::npos) << got;
    EXPECT_NE(got.find("      10 octets\n"), std::string::npos) << got;
}

// ---- value records ------------------------------------------------------------------------------------

TEST(TraceDumps, ValuesShowTheirSyntaxAndNoValueWhateverTheSyntax) {
    IMP_MVA_VALUE v{};
    v.element.type = MP_ENTITY;
    v.element.syntax = OM_S_PRINTABLE_STRING;
    v.element.value.string = OM_string{5, const_cast<char*>("agent")};
    std::string open = printed([&](FILE* f) { _mp_debug_mva_val_dump(f, &v, 2, 0); });
    // A shorter text would make size() - 8 wrap round and substr throw, so the length is settled
    // first.
    ASSERT_GE(open.size(), 8u);
    // The eight characters are the blank, the two brackets and the five letters. Nothing follows
    // them, so the caller has to end the line.
    EXPECT_EQ(open.substr(open.size() - 8), " [agent]") << "the line stays open:\n" << open;
    // The no-value flag is combined with an integer, a string, an object and an identifier,
    // because the dump has to look at the flag before it chooses how to read the value.
    for (OM_syntax s : {OM_S_INTEGER, OM_S_OCTET_STRING, OM_S_OBJECT, OM_S_OBJECT_IDENTIFIER_STRING}) {
        OM_descriptor d{};
        d.type = MP_ENTITY;
        d.syntax = static_cast<OM_syntax>(s | OM_S_NO_VALUE);
        std::string got = printed([&](FILE* f) { _mp_debug_any_dump(f, &d, 2, 0); });
        EXPECT_NE(got.find("value   : NO VALUE SPECIFIED\n"), std::string::npos) << s << "\n" << got;
        // The record still holds the string from above while its syntax changes, so a dump that
        // read the value first would take those bytes for an integer or an object.
        v.element.syntax = d.syntax;
        got = printed([&](FILE* f) { _mp_debug_mva_val_dump(f, &v, 2, 0); });
        EXPECT_NE(got.find("value   : NO VALUE SPECIFIED\n"), std::string::npos) << s << "\n" << got;
    }
    OM_descriptor odd{};
    // A syntax the dump does not know is printed with its number.
    odd.syntax = 77;
    EXPECT_NE(printed([&](FILE* f) { _mp_debug_any_dump(f, &odd, 2, 0); }).find("UNKNOWN SYNTAX [77]\n"),
              std::string::npos);
}

TEST(TraceDumps, DefinitionsFeaturesAndQueueEntriesHaveTheirLines) {
    IMP_DEFINED_BY local{2056, {}};
    local.id.id = 12;
    // Type 2056 is shown as the local form, and the number is then read from id.id. The unknown
    // type below prints its one line and no id.
    EXPECT_EQ(printed([&](FILE* f) { _mp_debug_defined_by_dump(f, &local, 2, 0); }),
              "id_type        : LOCAL FORM\nid             : 12\n");
    IMP_DEFINED_BY odd{7, {}};
    EXPECT_EQ(printed([&](FILE* f) { _mp_debug_defined_by_dump(f, &odd, 2, 0); }), "id_type        : UNKNOWN TYPE\n");

    OM_uint8 xom[] = {0x56, 0x06, 0x01, 0x02, 0x04};
    // The dump is given no length, so the second entry, with an empty identifier, is what ends the
    // list. It is not printed itself, hence the single feature counted.
    MP_feature list[] = {{OM_object_identifier{5, xom}, OM_TRUE}, {OM_object_identifier{0, nullptr}, OM_FALSE}};
    std::string features = printed([&](FILE* f) { _mp_debug_feature_list_dump(f, list, 2, 0); });
    EXPECT_EQ(count(features, "feature["), 1u) << features;
    EXPECT_NE(features.find("activated      : TRUE"), std::string::npos) << features;

    IMP_SAF_QUEUE q{};
    // ttime is left at 0, which stands for no deadline, so its line is left out until a time is
    // set below.
    q.id = 4;
    q.primitive = 11;
    q.complete = OM_TRUE;
    std::string entry = printed([&](FILE* f) { _mp_debug_saf_queue_dump(f, &q, 2, 0); });
    EXPECT_EQ(count(entry, "timeout time"), 0u) << "no deadline, no line";
    EXPECT_NE(entry.find("primitive    : MP_GET_CNF\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("complete     : YES\n"), std::string::npos) << entry;
    q.ttime = 99;
    EXPECT_NE(printed([&](FILE* f) { _mp_debug_saf_queue_dump(f, &q, 2, 0); }).find("timeout time : 99\n"),
              std::string::npos);
}

}  // namespace
