// The PEI and postmaster messages against their octets: each case reads to
// the records it names and the records write back to the very same octets.
#include <gtest/gtest.h>

#include <qzc_pei.h>
#include <qzc_pserver.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "codec_fixture.h"

using namespace codectest;

namespace {

std::string caseName(size_t index, const char* name) {
  std::string n = std::to_string(index) + "_";
  for (const char* p = name; *p; p++) n += isalnum((unsigned char)*p) ? *p : '_';
  return n;
}

std::string str(const octstgv& o) { return std::string(reinterpret_cast<const char*>(o.value), (size_t)o.length); }

struct PeiCase {
  const char* name;
  const char* octets;
  std::function<void(const PEIMSG&)> check;
};

const PeiCase kPei[] = {
    {"unconfirmed event report", "A0 0C 30 0A 81 01 03 83 02 61 62 87 01 07",
     [](const PEIMSG& m) {
       ASSERT_EQ(m.t, 0x4000);
       const PEIEventReportArgument& a = *m.v.cmisEventReport;
       EXPECT_EQ(a.m, 0);
       EXPECT_EQ(a.managedObjectClass->t, 0x4001);
       EXPECT_EQ(a.managedObjectClass->v.localForm, 3);
       EXPECT_EQ(a.managedObjectInstance.t, 0x4003);
       EXPECT_EQ(str(a.managedObjectInstance.v.nonSpecificForm), "ab");
       EXPECT_EQ(a.eventType.t, 0x4007);
       EXPECT_EQ(a.eventType.v.localForm, 7);
     }},
    {"answer to a cancel-get", "BF 21 02 05 00", [](const PEIMSG& m) { EXPECT_EQ(m.t, 0x4021); }},
    {"cancel-get of invoke id 5", "BF 20 03 02 01 05",
     [](const PEIMSG& m) {
       ASSERT_EQ(m.t, 0x4020);
       EXPECT_EQ(*m.v.cmisCancelGetRequest, 5);
     }},
    {"access denied", "B0 04 A2 02 05 00",
     [](const PEIMSG& m) {
       ASSERT_EQ(m.t, 0x4010);
       EXPECT_EQ(m.v.errorPDU->t, 0x4002);
     }},
    {"error 102 in the high-tag form", "B0 05 BF 66 02 05 00",
     [](const PEIMSG& m) {
       ASSERT_EQ(m.t, 0x4010);
       EXPECT_EQ(m.v.errorPDU->t, 0x4066);
     }},
    {"event type of an SNMP trap", "A0 0B 30 09 81 01 03 83 02 61 62 05 00",
     [](const PEIMSG& m) { EXPECT_EQ(m.v.cmisEventReport->eventType.t, 5); }},
    {"distinguished name without RDN", "A0 0A 30 08 81 01 03 A2 00 87 01 07",
     [](const PEIMSG& m) {
       const PEIObjectInstance& i = m.v.cmisEventReport->managedObjectInstance;
       EXPECT_EQ(i.t, 0x4002);
       EXPECT_EQ(i.v.distinguishedName.n, 0);
     }},
    {"get with an empty attribute list", "A3 09 30 07 81 01 03 83 00 AC 00",
     [](const PEIMSG& m) {
       ASSERT_EQ(m.t, 0x4003);
       EXPECT_EQ(m.v.cmisGetRequest.m, 0x40);
       EXPECT_EQ(m.v.cmisGetRequest.attributeIdList.n, 0);
       EXPECT_EQ(m.v.cmisGetRequest.filter, nullptr);
     }},
    {"get without an attribute list", "A3 07 30 05 81 01 03 83 00",
     [](const PEIMSG& m) { EXPECT_EQ(m.v.cmisGetRequest.m, 0); }},
    {"set without modifications or synchronization", "A5 09 30 07 81 01 03 83 00 AC 00",
     [](const PEIMSG& m) {
       ASSERT_EQ(m.t, 0x4005);
       EXPECT_EQ(m.v.cmisSetRequest.m, 0);
       EXPECT_EQ(m.v.cmisSetRequest.synchronization, 0);
       EXPECT_EQ(m.v.cmisSetRequest.modifyAttributeList.n, 0);
     }},
    {"modification without operator", "A5 15 30 13 81 01 03 83 00 AC 0C 30 0A 81 01 02 04 05 68 65 6C 6C 6F",
     [](const PEIMSG& m) {
       const PEIModifyAttribute& a = *m.v.cmisSetRequest.modifyAttributeList.v[0];
       EXPECT_EQ(m.v.cmisSetRequest.modifyAttributeList.n, 1);
       EXPECT_EQ(a.m, 0x04);
       EXPECT_EQ(a.modifyOperator, 0);
       EXPECT_EQ(a.attributeId.v.localForm, 2);
       EXPECT_EQ(str(a.attributeValue.v.sstring), "hello");
     }},
    {"processing failure without data", "B0 04 AA 02 30 00",
     [](const PEIMSG& m) {
       ASSERT_EQ(m.v.errorPDU->t, 0x400A);
       EXPECT_EQ(m.v.errorPDU->v.processingFailure->m, 0);
     }},
    {"complexity limitation with an empty SET", "B0 06 B4 04 30 02 31 00",
     [](const PEIMSG& m) {
       const PEIComplexityLimitation& c = *m.v.errorPDU->v.complexityLimitation;
       EXPECT_EQ(c.m, 0x01);
       EXPECT_EQ(c.complimitdata.m, 0);
     }},
    {"complexity limitation without a SET", "B0 04 B4 02 30 00",
     [](const PEIMSG& m) { EXPECT_EQ(m.v.errorPDU->v.complexityLimitation->m, 0); }},
    {"complexity limitation in wire order", "B0 10 B4 0E 30 0C 31 0A A0 03 02 01 01 A2 03 0A 01 02",
     [](const PEIMSG& m) {
       const PEIComplexityLimitation& c = *m.v.errorPDU->v.complexityLimitation;
       EXPECT_EQ(c.complimitdata.m, 0x05);
       EXPECT_EQ(c.complimitdata.scope.v.integer, 1);
       EXPECT_EQ(c.complimitdata.sync, 2);
     }},
    {"get-next with error index 70000", "B1 0E 30 0C 04 00 02 01 00 02 03 01 11 70 30 00",
     [](const PEIMSG& m) {
       ASSERT_EQ(m.t, 0x4011);
       EXPECT_EQ(m.v.getNextPDU->error_index, 70000);
       EXPECT_EQ(m.v.getNextPDU->variable_bindings.n, 0);
     }},
    {"trap data with an empty community",
     "A0 1C 30 1A 81 01 03 83 00 05 00 A8 11 A2 0F 30 0D 02 01 06 02 01 01 43 01 05 04 00 30 00",
     [](const PEIMSG& m) {
       const PEIEventReportArgument& a = *m.v.cmisEventReport;
       EXPECT_EQ(a.m, 0x10);
       ASSERT_EQ(a.eventInfo.t, 0x4002);
       const PEIAgentTrapData& t = *a.eventInfo.v.agenttrap;
       EXPECT_EQ(t.generic_trap, 6);
       EXPECT_EQ(t.time_stamp, 5u);
       EXPECT_EQ(t.community.length, 0);
       EXPECT_EQ(t.vbl.n, 0);
     }},
    {"counter of 2^32-1",
     "B1 1A 30 18 04 00 02 01 00 02 01 00 30 0E 30 0C 06 03 2B 06 01 41 05 00 FF FF FF FF",
     [](const PEIMSG& m) {
       const PEIVarBind& b = *m.v.getNextPDU->variable_bindings.v[0];
       EXPECT_EQ(b.ovalue.t, 0x2001);
       EXPECT_EQ(b.ovalue.v.counter, 0xFFFFFFFFu);
       EXPECT_EQ(b.name.length, 4);
     }},
    {"arcs under 2 in a variable binding",
     "B1 18 30 16 04 00 02 01 00 02 01 00 30 0C 30 0A 06 04 88 37 81 00 43 02 00 80",
     [](const PEIMSG& m) {
       const PEIVarBind& b = *m.v.getNextPDU->variable_bindings.v[0];
       ASSERT_EQ(b.name.length, 3);
       EXPECT_EQ(b.name.id[0], 2);
       EXPECT_EQ(b.name.id[1], 999);
       EXPECT_EQ(b.name.id[2], 128);
       EXPECT_EQ(b.ovalue.v.ticks, 128u);
     }},
    {"missing attribute value of two ids", "B0 0A B2 08 31 06 81 01 01 81 01 02",
     [](const PEIMSG& m) {
       const PEINMErrorPDU& e = *m.v.errorPDU;
       ASSERT_EQ(e.t, 0x4012);
       EXPECT_EQ(e.v.missingAttributeValue.n, 2);
       EXPECT_EQ(e.v.missingAttributeValue.v[1]->v.localForm, 2);
     }},
    {"get result with a raw REAL and a wycksmi real",
     "A4 18 30 16 A6 14 30 08 81 01 01 09 03 80 00 01 30 08 81 01 02 A1 03 09 01 40",
     [](const PEIMSG& m) {
       const PEIGetResult& r = *m.v.cmisGetResult;
       EXPECT_EQ(r.m, 0x08);
       ASSERT_EQ(r.attributeList.n, 2);
       EXPECT_EQ(r.attributeList.v[0]->attributeValue.t, 9);
       EXPECT_EQ(r.attributeList.v[0]->attributeValue.v.real.length, 3);
       EXPECT_EQ(r.attributeList.v[1]->attributeValue.t, 0x4001);
       EXPECT_EQ(r.attributeList.v[1]->attributeValue.v.wycksmi.t, 9);
       EXPECT_TRUE(std::isinf(r.attributeList.v[1]->attributeValue.v.wycksmi.v.real));
     }},
    {"filter of an equality under not", "A3 15 30 13 81 01 03 83 00 AB 0C A8 0A A0 08 81 01 04 04 03 61 62 63",
     [](const PEIMSG& m) {
       const PEIGetArgument& g = m.v.cmisGetRequest;
       EXPECT_EQ(g.m, 0x20);
       ASSERT_EQ(g.filter->t, 0x400B);
       ASSERT_EQ(g.filter->v.not_->t, 0x4008);
       const PEIFilterItem& item = *g.filter->v.not_->v.item;
       ASSERT_EQ(item.t, 0x4000);
       EXPECT_EQ(str(item.v.equality->attributeValue.v.sstring), "abc");
     }},
};

void PrintTo(const PeiCase& c, std::ostream* os) { *os << c.name; }

class PeiGolden : public testing::TestWithParam<PeiCase> {};

TEST_P(PeiGolden, ReadsToTheRecordsAndWritesBackTheSameOctets) {
  const PeiCase& c = GetParam();
  Bytes in = hex(c.octets);
  Decode d(in);
  PEIMSG* m = nullptr;
  ASSERT_EQ(d.run([&] { m = aPEIMSG(); }), 0);
  ASSERT_NE(m, nullptr);
  c.check(*m);
  Bytes out;
  ASSERT_EQ(encode(&out, 4096, [&] { return fPEIMSG(m); }), 0);
  EXPECT_EQ(toHex(out), toHex(in));
}

INSTANTIATE_TEST_SUITE_P(Pei, PeiGolden, testing::ValuesIn(kPei),
                         [](const auto& info) { return caseName(info.index, info.param.name); });

TEST(PeiWriter, TheEventReportExampleFromRecords) {
  PEIObjectClass cls{};
  cls.t = 0x4001;
  cls.v.localForm = 3;
  unsigned char ab[] = {'a', 'b'};
  PEIEventReportArgument arg{};
  arg.managedObjectClass = &cls;
  arg.managedObjectInstance.t = 0x4003;
  arg.managedObjectInstance.v.nonSpecificForm = octstgv{2, ab};
  arg.eventType.t = 0x4007;
  arg.eventType.v.localForm = 7;
  PEIMSG m{};
  m.t = 0x4000;
  m.v.cmisEventReport = &arg;
  Bytes out;
  ASSERT_EQ(encode(&out, 64, [&] { return fPEIMSG(&m); }), 0);
  EXPECT_EQ(toHex(out), "A0 0C 30 0A 81 01 03 83 02 61 62 87 01 07");

  PEIInvokeIDType id = 5;
  m.t = 0x4020;
  m.v.cmisCancelGetRequest = &id;
  ASSERT_EQ(encode(&out, 64, [&] { return fPEIMSG(&m); }), 0);
  EXPECT_EQ(toHex(out), "BF 20 03 02 01 05");
  m.t = 0x4021;
  ASSERT_EQ(encode(&out, 64, [&] { return fPEIMSG(&m); }), 0);
  EXPECT_EQ(toHex(out), "BF 21 02 05 00");
}

// ---- postmaster messages --------------------------------------------------------

TEST(PserverGolden, MessageWithoutOperation) {
  Bytes in = hex("30 0E 02 01 02 A0 09 A1 07 A1 05 30 03 02 01 00");
  Decode d(in);
  PSERVERMSG msg{};
  int got = 0;
  ASSERT_EQ(d.run([&] { got = aPSERVERMSG(&msg); }), 0);
  ASSERT_EQ(got, 1);
  EXPECT_EQ(msg.m, 0);
  EXPECT_EQ(msg.nmVersion, 2);
  EXPECT_EQ(msg.nmOperation, nullptr);
  ASSERT_EQ(msg.nmControlHeader->t, 0x4001);
  ASSERT_EQ(msg.nmControlHeader->v.psrsp.t, 0x4001);
  EXPECT_EQ(msg.nmControlHeader->v.psrsp.v.closeRsp->closeStatus, 0);
  Bytes out;
  ASSERT_EQ(encode(&out, 256, [&] { return fPSERVERMSG(&msg); }), 0);
  EXPECT_EQ(toHex(out), toHex(in));
}

TEST(PserverGolden, InputThatIsNoSequenceIsAbsent) {
  Decode d(hex("02 01 05"));
  PSERVERMSG msg{};
  int got = -1;
  ASSERT_EQ(d.run([&] { got = aPSERVERMSG(&msg); }), 0);
  EXPECT_EQ(got, 0);
}

TEST(PserverGolden, EmptyConnectionParms) {
  Bytes in = hex("30 10 02 01 02 A0 0B A0 09 A1 07 30 05 02 01 07 30 00");
  Decode d(in);
  PSERVERMSG msg{};
  ASSERT_EQ(d.run([&] { aPSERVERMSG(&msg); }), 0);
  const PSERVERPsCloseReq& r = *msg.nmControlHeader->v.psreq.v.closeReq;
  EXPECT_EQ(r.applicationId, 7);
  EXPECT_EQ(r.m, 0x2);
  EXPECT_EQ(r.connectparms->m, 0);
  Bytes out;
  ASSERT_EQ(encode(&out, 256, [&] { return fPSERVERMSG(&msg); }), 0);
  EXPECT_EQ(toHex(out), toHex(in));
}

TEST(PserverGolden, MessageCarriesItsPeiOperation) {
  // The PEI message goes octet-aligned ([1]) inside the EXTERNAL.
  unsigned char pei[] = {0xBF, 0x21, 0x02, 0x05, 0x00};
  PSERVERNmPEIOperation op{};
  op.ctxid = -1;
  op.encoding = 0x4001;
  op.v.v.length = sizeof pei;
  op.v.v.data = pei;
  PSERVERPsCloseRsp close{0, 3};
  PSERVERPsHeader h{};
  h.t = 0x4001;
  h.v.psrsp.t = 0x4001;
  h.v.psrsp.v.closeRsp = &close;
  PSERVERMSG msg{0x4, 2, &h, &op};
  Bytes out;
  ASSERT_EQ(encode(&out, 256, [&] { return fPSERVERMSG(&msg); }), 0);
  EXPECT_EQ(toHex(out), "30 17 02 01 02 A0 09 A1 07 A1 05 30 03 02 01 03 28 07 81 05 BF 21 02 05 00");
  Decode d(out);
  PSERVERMSG back{};
  ASSERT_EQ(d.run([&] { aPSERVERMSG(&back); }), 0);
  EXPECT_EQ(back.m, 0x4);
  ASSERT_NE(back.nmOperation, nullptr);
  EXPECT_EQ(back.nmOperation->encoding, 0x4001);
  EXPECT_EQ(toHex(Bytes(back.nmOperation->v.v.data, back.nmOperation->v.v.data + back.nmOperation->v.v.length)),
            "BF 21 02 05 00");
}

TEST(PserverGolden, AsyncErrorWithOnlyLogInstanceReadsBackAsId) {
  PSERVERAsyncError e{};
  e.m = 0x8;
  e.source = 1;
  e.reason = 2;
  e.logInstance = 9;
  Bytes out;
  ASSERT_EQ(encode(&out, 64, [&] { return fPSERVERAsyncError(&e); }), 0);
  EXPECT_EQ(toHex(out), "30 09 02 01 01 02 01 02 02 01 09");
  Decode d(out);
  PSERVERAsyncError* back = nullptr;
  ASSERT_EQ(d.run([&] { back = aPSERVERAsyncError(); }), 0);
  EXPECT_EQ(back->m, 0x4);
  EXPECT_EQ(back->id, 9);
}

TEST(PserverGolden, BareValuesOfAnAttribute) {
  {
    Decode d(hex("02 01 05"));
    PSERVERAttributeValue v{};
    ASSERT_EQ(d.run([&] { ASSERT_EQ(aPSERVERAttributeValue(&v), 1); }), 0);
    EXPECT_EQ(v.t, 2);
    EXPECT_EQ(v.v.snumber, 5);
  }
  {
    // A bare PrintableString is a FullSmi as if it had come inside [3].
    Decode d(hex("13 02 68 69"));
    PSERVERAttributeValue v{};
    ASSERT_EQ(d.run([&] { ASSERT_EQ(aPSERVERAttributeValue(&v), 1); }), 0);
    ASSERT_EQ(v.t, 0x4003);
    EXPECT_EQ(v.v.fullsmi->t, 19);
    EXPECT_STREQ(v.v.fullsmi->v.smiPrintStr, "hi");
    Bytes out;
    ASSERT_EQ(encode(&out, 64, [&] { return fPSERVERAttributeValue(&v); }), 0);
    EXPECT_EQ(toHex(out), "A3 04 13 02 68 69");
  }
  {
    // Neither an alternative nor a FullSmi: absent, the previous code kept.
    Decode d(hex("9F 30 00"));
    PSERVERAttributeValue v{};
    v.t = 77;
    int got = -1;
    ASSERT_EQ(d.run([&] { got = aPSERVERAttributeValue(&v); }), 0);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(v.t, 77);
  }
}

TEST(PserverGolden, OperationRequestWithAddressesAndNames) {
  // A destination by node name and a distinguished name of one RDN whose
  // value is a wycksmi int16.
  PSERVERArpaNodeName node{};
  node.length = 4;
  std::memcpy(node.value, "host", 4);
  PSERVERNmAddress dest{};
  dest.t = 0x2005;
  dest.v.nodename = &node;
  PSERVERRelativeDistinguishedName rdn{};
  rdn.n = 1;
  rdn.v[0].attributeType = objid{3, {2, 5, 4}};
  rdn.v[0].attributeValue.t = 0x4001;
  rdn.v[0].attributeValue.v.wycksmi.t = 0x4003;
  rdn.v[0].attributeValue.v.wycksmi.v.int16 = -2;
  PSERVERObjectInstance inst{};
  inst.t = 0x4002;
  inst.v.distinguishedName.n = 1;
  inst.v.distinguishedName.v[0] = &rdn;
  PSERVERPsOperationReq req{};
  req.m = 0x20 | 0x40;
  req.applicationId = 1;
  req.objectInstance = &inst;
  req.destination = &dest;
  req.scoped = 1;
  req.filtered = 0;
  req.cancelGetId = 100000;
  req.peitype = 2;
  req.evtladdr = 4;
  PSERVERPsHeader h{};
  h.t = 0x4000;
  h.v.psreq.t = 0x4003;
  h.v.psreq.v.operationReq = &req;
  PSERVERMSG msg{0, 2, &h, nullptr};
  Bytes out;
  ASSERT_EQ(encode(&out, 1024, [&] { return fPSERVERMSG(&msg); }), 0);
  Decode d(out);
  PSERVERMSG back{};
  ASSERT_EQ(d.run([&] { aPSERVERMSG(&back); }), 0);
  const PSERVERPsOperationReq& r = *back.nmControlHeader->v.psreq.v.operationReq;
  EXPECT_EQ(r.m, 0x60);
  EXPECT_EQ(r.cancelGetId, 100000);
  ASSERT_EQ(r.destination->t, 0x2005);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.destination->v.nodename->value),
                        (size_t)r.destination->v.nodename->length),
            "host");
  ASSERT_EQ(r.objectInstance->v.distinguishedName.n, 1);
  const PSERVERAttributeValue& v = r.objectInstance->v.distinguishedName.v[0]->v[0].attributeValue;
  EXPECT_EQ(v.v.wycksmi.t, 0x4003);
  EXPECT_EQ(v.v.wycksmi.v.int16, -2);
  EXPECT_EQ(r.evtladdr, 4);
}

}  // namespace
