// Two outside readers of what om_encode writes. pyasn1, with a description of
// the classes written from their tables, must read every encoding to the very
// values we put in, and writes each again with indefinite lengths and
// segmented strings, with four-octet length fields and with decimal REALs;
// om_decode must take all of those back to an object that encodes to the
// same octets. OpenSSL's asn1parse must take every encoding.
#include <stdlib.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

#include "ber_fixture.h"
#include "require.h"

using namespace bertest;
using xomtest::intDesc;
using xomtest::objDesc;
using xomtest::strDesc;

namespace {

// The array has 11 octets, the last a zero; lqn() takes the first 10 as the class identifier.
#define LQN(a, b, c) {0x2B, 0x12, 0x00, 0x00, 0x99, 0x73, 0x44, a, b, c, 0x00}
const OM_uint8 kResultStrings[] = LQN(0x81, 0xA4, 0x21);
const OM_uint8 kRemoteExecInfo[] = LQN(0x81, 0xA4, 0x18);

OM_object_identifier lqn(const OM_uint8* o) { return OM_object_identifier{10, const_cast<OM_uint8*>(o)}; }

OM_descriptor desc(OM_type t, OM_syntax s) {
    OM_descriptor d{};
    d.type = t;
    d.syntax = s;
    return d;
}
OM_descriptor realDesc(OM_type t, double v) {
    OM_descriptor d = desc(t, OM_S_REAL);
    d.value.real = v;
    return d;
}
OM_descriptor boolDesc(OM_type t, OM_boolean v) {
    OM_descriptor d = desc(t, OM_S_BOOLEAN);
    d.value.boolean = v;
    return d;
}
// The length is passed in because the contents may hold zero octets, as 2B 06 01 81 00 does. Only
// the pointer is kept, so bytes must live until the put.
OM_descriptor octets(OM_type t, const char* bytes, OM_uint32 n, OM_syntax s) {
    OM_descriptor d = desc(t, s);
    d.value.string = OM_string{n, const_cast<char*>(bytes)};
    return d;
}

// A file that is not there gives empty Bytes, which the test's last loop takes to mean that this
// form was not written.
Bytes readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// One encoding to check. name becomes a file name and part of a quoted shell command, so it has to
// stay free of quotes and slashes; schema and want are handed to the Python script as files.
struct Case {
    std::string name;
    const char* schema;
    std::function<OM_private_object()> build;
    std::string want;  // the values as a Python literal
};

// Fixture with a scratch directory, through which octets go out to openssl and Python and come
// back in other forms. cases() only describes the objects; each is built later, by its lambda,
// inside the test.
class Oracle : public Codec {
protected:
    void SetUp() override {
        Codec::SetUp();
        // mkdtemp writes the chosen name over the X's, so tmpl has to be an array that can be
        // changed, not a pointer to a literal.
        char tmpl[] = "/tmp/xom-oracle-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
        Codec::TearDown();
    }
    OM_private_object with(const OM_object_identifier& c, std::initializer_list<OM_descriptor> d) {
        OM_private_object o = make(c);
        put(o, d);
        return o;
    }
    OM_private_object pair(OM_sint32 v, const char* s) {
        return with(cls(kPairOid), {intDesc(P_INT, v), strDesc(P_STR, s)});
    }
    // The builders run after this method has returned, so the lambdas take its locals by value; a
    // reference to os, big or ava would be dangling by then. The expected texts are Python
    // literals, so a backslash meant for Python is doubled in C++.
    std::vector<Case> cases() {
        std::vector<Case> out;
        out.push_back({"pair", "Pair", [this] { return pair(5, "abc"); }, "{'p_int': 5, 'p_str': b'abc'}"});
        out.push_back({"tagged-full", "Tagged",
                       [this] {
                           // p fills three places, G_SUB once and G_SUBS twice, and is deleted
                           // once after the put because the object has its own copies.
                           OM_private_object p = pair(-129, "x");
                           // The unlimited integer 01 00 00 00 00 00 is 2 to the 40, the
                           // 1099511627776 of the Python text. The bit string's first octet, 00,
                           // says that no bits are unused, so just A5 remains. 81 00 in the
                           // identifier is the arc 128.
                           OM_private_object o = with(
                               cls(kTaggedOid),
                               {intDesc(G_IMP, INT32_MIN), intDesc(G_EXP, 70000), boolDesc(G_HIGH, OM_TRUE),
                                intDesc(G_LIST, 1), intDesc(G_LIST, -1), intDesc(G_LIST, 300), realDesc(G_REAL, 0.1),
                                octets(G_OID, "\x2B\x06\x01\x81\x00", 5, OM_S_OBJECT_IDENTIFIER_STRING),
                                objDesc(G_SUB, p), strDesc(G_IA5, "hello", OM_S_IA5_STRING), intDesc(G_ANY, 42),
                                octets(G_UINT, "\x01\x00\x00\x00\x00\x00", 6, OM_S_UNLIMITED_INTEGER),
                                octets(G_BITS, "\x00\xA5", 2, OM_S_BIT_STRING), objDesc(G_SUBS, p),
                                objDesc(G_SUBS, p)});
                           om_delete(p);
                           return o;
                       },
                       "{'g_imp': -2147483648, 'g_exp': 70000, 'g_high': True, 'g_list': [1, -1, 300],"
                       " 'g_real': 0.1, 'g_oid': (1, 3, 6, 1, 128), 'g_sub': {'p_int': -129, 'p_str': b'x'},"
                       " 'g_ia5': b'hello', 'g_any': 42, 'g_uint': 1099511627776, 'g_bits': b'\\xa5',"
                       " 'g_subs': [{'p_int': -129, 'p_str': b'x'}, {'p_int': -129, 'p_str': b'x'}]}"});
        // The list takes in the largest and the smallest normal double, the smallest subnormal
        // (5e-324 in Python's short form), both zeros and both infinities. -0.0 is paired with
        // 0.0, as the two compare equal; infinity has no Python literal and needs float().
        const std::pair<double, const char*> reals[] = {
            {1.0, "1.0"},          {-1.5, "-1.5"},         {DBL_MAX, "1.7976931348623157e308"},
            {DBL_MIN, "2.2250738585072014e-308"}, {4.9406564584124654e-324, "5e-324"}, {1e300, "1e300"},
            {-0.0, "0.0"},        {0.0, "0.0"},           {HUGE_VAL, "float('inf')"},
            {-HUGE_VAL, "float('-inf')"}};
        int i = 0;
        for (const auto& [v, text] : reals) {
            // A structured binding cannot be captured by a lambda before C++20, so v is copied to
            // a plain variable.
            double value = v;
            // The counter keeps the names apart; equal names would overwrite one another's files.
            out.push_back({"real-" + std::to_string(i++), "Tagged",
                           [this, value] { return with(cls(kTaggedOid), {realDesc(G_REAL, value)}); },
                           std::string("{'g_real': ") + text + "}"});
        }
        // 70000 is past 65535, so this length no longer fits the two octets that follow 82.
        std::string big(70000, 'b');
        out.push_back({"long-string", "Pair", [this, big] { return pair(1, big.c_str()); },
                       "{'p_int': 1, 'p_str': b'b' * 70000}"});
        out.push_back({"high-tag-only", "Tagged", [this] { return with(cls(kTaggedOid), {boolDesc(G_HIGH, 0)}); },
                       "{'g_high': False}"});
        // The LQN classes.
        const OM_object_identifier os = C_LQN_OBJECT_SYNTAX;
        // These objects get one attribute each, and the expected value is a dictionary with that
        // one key. The bare numbers are the attribute types.
        out.push_back({"os-number", "ObjectSyntax", [this, os] { return with(os, {intDesc(21142, -5)}); },
                       "{'number': -5}"});
        out.push_back({"os-string", "ObjectSyntax", [this, os] { return with(os, {strDesc(21145, "s")}); },
                       "{'string': b's'}"});
        out.push_back({"os-oid", "ObjectSyntax",
                       [this, os] {
                           // 2B packs the first two arcs as 1 * 40 + 3, so 5 octets read as 6
                           // arcs.
                           return with(os, {octets(21148, "\x2B\x06\x01\x02\x01", 5, OM_S_OBJECT_IDENTIFIER_STRING)});
                       },
                       "{'oid': (1, 3, 6, 1, 2, 1)}"});
        out.push_back({"os-null", "ObjectSyntax", [this, os] { return with(os, {desc(21151, OM_S_NULL)}); },
                       "{'null': None}"});
        out.push_back({"os-address", "ObjectSyntax",
                       [this, os] { return with(os, {octets(21154, "\x0A\x00\x00\x01", 4, OM_S_OCTET_STRING)}); },
                       "{'address': b'\\n\\x00\\x00\\x01'}"});
        out.push_back({"os-counter", "ObjectSyntax", [this, os] { return with(os, {intDesc(21157, 123456)}); },
                       "{'counter': 123456}"});
        out.push_back({"os-arbitrary", "ObjectSyntax", [this, os] { return with(os, {intDesc(21083, 9)}); },
                       "{'arbitrary': 9}"});
        const OM_object_identifier cm = C_LQN_CMOT_SYSTEM_ID;
        out.push_back({"cmot-arbitrary", "CmotSystemId", [this, cm] { return with(cm, {strDesc(21083, "id")}); },
                       "{'arbitrary': b'id'}"});
        out.push_back({"cmot-proxy", "CmotSystemId", [this, cm] { return with(cm, {intDesc(21086, 300)}); },
                       "{'proxy': 300}"});
        out.push_back({"cmot-admin", "CmotSystemId",
                       [this, cm] {
                           return with(cm, {octets(21110, "\x2B\x06\x01\x04\x01", 5, OM_S_OBJECT_IDENTIFIER_STRING)});
                       },
                       "{'admin': (1, 3, 6, 1, 4, 1)}"});
        const OM_object_identifier ws = C_LQN_Wyck_SMI;
        out.push_back({"smi-int64", "WyckSmi", [this, ws] { return with(ws, {intDesc(21115, -2)}); },
                       "{'int64': -2}"});
        out.push_back({"smi-int32", "WyckSmi", [this, ws] { return with(ws, {intDesc(21121, 65536)}); },
                       "{'int32': 65536}"});
        out.push_back({"smi-boolean", "WyckSmi", [this, ws] { return with(ws, {boolDesc(21127, 1)}); },
                       "{'boolean': True}"});
        out.push_back({"smi-utc", "WyckSmi",
                       [this, ws] { return with(ws, {strDesc(21130, "261231120000Z", OM_S_UTC_TIME_STRING)}); },
                       "{'utc': b'261231120000Z'}"});
        out.push_back({"result-strings", "ResultStrings",
                       [this] {
                           return with(lqn(kResultStrings), {intDesc(21019, 2, OM_S_ENUMERATION),
                                                             strDesc(21022, "out put", OM_S_PRINTABLE_STRING)});
                       },
                       "{'source': 2, 'string': b'out put'}"});
        out.push_back({"remote-exec-info", "RemoteExecInfo",
                       [this] {
                           // Attribute 21010 is put as an empty string and has to arrive as b'',
                           // not drop out of the dictionary.
                           return with(lqn(kRemoteExecInfo),
                                       {strDesc(21001, "ls", OM_S_IA5_STRING), strDesc(21004, "-l", OM_S_IA5_STRING),
                                        strDesc(21007, "A=1", OM_S_IA5_STRING), strDesc(21010, "", OM_S_IA5_STRING),
                                        intDesc(21013, 30)});
                       },
                       "{'command': b'ls', 'argument': b'-l', 'environment': b'A=1', 'input': b'', 'timeout': 30}"});
        // The COMMON classes.
        const std::string sys_name("\x2B\x06\x01\x02\x01\x01\x05", 7);
        // Must spell the same identifier as sys_name: 2B gives 1 and 3, the other six octets one
        // arc each, 8 in all.
        const char* sys_name_py = "(1, 3, 6, 1, 2, 1, 1, 5)";
        // Captures sys_name by value because ava is copied on into rdn, dn and the stored cases.
        // The naming value is put as a PrintableString but expected as its whole element: node1
        // becomes 13 05 and the five letters.
        auto ava = [this, sys_name](const char* v) {
            return with(comn(IMP_D_MP_C_AVA), {octets(MP_NAMING_ATTRIBUTE_ID, sys_name.data(), 7, OM_S_OBJECT_IDENTIFIER_STRING),
                                               strDesc(MP_NAMING_ATTRIBUTE_VALUE, v, OM_S_PRINTABLE_STRING)});
        };
        auto rdn = [this, ava](std::initializer_list<const char*> vs) {
            OM_private_object r = make(comn(IMP_D_MP_C_DS_RDN));
            for (const char* v : vs) {
                OM_private_object a = ava(v);
                OM_descriptor d = objDesc(MP_AVAS, a);
                xomtest::Source s{d};
                // Each call adds one value at the end, so the order of vs is the order in the
                // list. a is deleted only after the put has taken its copy.
                EXPECT_EQ(om_put(r, OM_INSERT_AT_END, s.obj(), nullptr, 0, 0), OM_SUCCESS);
                om_delete(a);
            }
            return r;
        };
        auto dn = [this, rdn]() {
            OM_private_object d = make(comn(IMP_D_MP_C_DS_DN));
            // The first name has one part and the second has two, which gives py_dn its shape
            // [[x], [y, z]].
            for (auto vs : {std::initializer_list<const char*>{"node1"}, {"a", "bc"}}) {
                OM_private_object r = rdn(vs);
                xomtest::Source s{objDesc(MP_RDNS, r)};
                EXPECT_EQ(om_put(d, OM_INSERT_AT_END, s.obj(), nullptr, 0, 0), OM_SUCCESS);
                om_delete(r);
            }
            return d;
        };
        const std::string py_ava = std::string("{'type': ") + sys_name_py + ", 'value': b'\\x13\\x05node1'}";
        out.push_back({"comn-ava", "Ava", [ava] { return ava("node1"); }, py_ava});
        const std::string py_dn = std::string("[[") + py_ava + "], [{'type': " + sys_name_py +
                                  ", 'value': b'\\x13\\x01a'}, {'type': " + sys_name_py + ", 'value': b'\\x13\\x02bc'}]]";
        out.push_back({"comn-dn", "Dn", dn, py_dn});
        out.push_back({"comn-form1", "Form1",
                       [this, dn, rdn] {
                           OM_private_object d = dn(), q = rdn({"q"});
                           OM_private_object f = with(comn(IMP_D_MP_C_FORM1), {objDesc(MP_AP_TITLE_FORM1, d), objDesc(MP_AE_QUALIFIER_FORM1, q),
                                                                               intDesc(MP_AP_INVOCATION, 3), intDesc(MP_AE_INVOCATION, -4)});
                           om_delete(d);
                           om_delete(q);
                           return f;
                       },
                       "{'ap_title': " + py_dn + ", 'ae_qualifier': [{'type': " + sys_name_py +
                           ", 'value': b'\\x13\\x01q'}], 'ap_invoc': 3, 'ae_invoc': -4}"});
        out.push_back({"comn-form2", "Form2",
                       [this] {
                           // 82 37 is 2 * 128 + 55, the arc 311. The invocation 255 needs two
                           // octets, 00 FF, to stay positive.
                           return with(comn(IMP_D_MP_C_FORM2),
                                       {octets(MP_AP_TITLE_FORM2, "\x2B\x06\x01\x04\x01\x82\x37", 7, OM_S_OBJECT_IDENTIFIER_STRING),
                                        intDesc(MP_AE_QUALIFIER_FORM2, 70000), intDesc(MP_AP_INVOCATION, 0),
                                        intDesc(MP_AE_INVOCATION, 255)});
                       },
                       "{'ap_title': (1, 3, 6, 1, 4, 1, 311), 'ae_qualifier': 70000, 'ap_invoc': 0, 'ae_invoc': 255}"});
        out.push_back({"comn-paddr", "PresentationAddress",
                       [this] {
                           // Two descriptors of the same type make two values, expected in the
                           // order given. Python shows the octet 49 as the letter I, hence the
                           // look of the expected text.
                           return with(comn(IMP_D_MP_C_PRESENTATION_ADDRESS),
                                       {octets(MP_N_ADDRESSES, "\x49\x0A\x00\x00\x01", 5, OM_S_OCTET_STRING),
                                        octets(MP_N_ADDRESSES, "\x49\x0A\x00\x00\x02", 5, OM_S_OCTET_STRING),
                                        strDesc(MP_P_SELECTOR, "p"), strDesc(MP_S_SELECTOR, "ss"), strDesc(MP_T_SELECTOR, "ttt")});
                       },
                       "{'n_addresses': [b'I\\n\\x00\\x00\\x01', b'I\\n\\x00\\x00\\x02'], 'p_selector': b'p',"
                       " 's_selector': b'ss', 't_selector': b'ttt'}"});
        out.push_back({"comn-extension", "Extension",
                       [this] {
                           // 300 is 01 2C, and the parameter is expected as its whole element, 02
                           // 02 01 2C.
                           return with(comn(IMP_D_MP_C_EXTENSION), {boolDesc(MP_CRITICAL, OM_TRUE), intDesc(MP_IDENTIFIER, 17),
                                                                    intDesc(MP_ITEM_PARAMETERS, 300)});
                       },
                       "{'critical': True, 'identifier': 17, 'parameters': b'\\x02\\x02\\x01\\x2c'}"});
        out.push_back({"comn-entity", "EntityName",
                       [this] { return with(comn(IMP_D_MP_C_ENTITY_NAME), {strDesc(MP_ENTITY, "station one", OM_S_PRINTABLE_STRING)}); },
                       "b'station one'"});
        out.push_back({"comn-community", "CommunityName",
                       [this] { return with(comn(IMP_D_MP_C_COMMUNITY_NAME), {strDesc(MP_COMMUNITY, "public")}); },
                       "b'public'"});
        out.push_back({"comn-network-address", "NetworkAddress",
                       [this] { return with(comn(IMP_D_MP_C_NETWORK_ADDRESS), {octets(MP_IP_ADDRESS, "\x0A\x00\x00\x07", 4, OM_S_OCTET_STRING)}); },
                       "b'\\n\\x00\\x00\\x07'"});
        out.push_back({"comn-snmp-object-name", "SnmpObjectName",
                       [this, sys_name] { return with(comn(IMP_D_MP_C_SNMP_OBJECT_NAME), {octets(MP_OBJECT_NAME, sys_name.data(), 7, OM_S_OBJECT_IDENTIFIER_STRING)}); },
                       sys_name_py});
        return out;
    }
    // The reference to an array of 11 makes an identifier array of another size fail to compile;
    // 10 octets of it are used.
    static OM_object_identifier comn(const OM_uint8 (&id)[11]) { return xomtest::oid(id, 10); }
    std::string dir_;
};

TEST_F(Oracle, OutsideReadersTakeWhatWeWriteAndWeTakeWhatTheyWrite) {
    // Both outside programs are asked for before anything is built. system() gives 0 when the
    // command succeeded.
    QZTEST_REQUIRE(system("python3 -c 'import pyasn1' 2>/dev/null") == 0, "python3-pyasn1",
                   "python3 cannot import pyasn1");
    QZTEST_REQUIRE(system("openssl version >/dev/null 2>&1") == 0, "openssl", "the openssl command is not installed");
    std::vector<Case> all = cases();
    // written and classes run parallel to all: index i means the same case in the three vectors,
    // so the first loop must add to both for each case.
    std::vector<Bytes> written;
    std::vector<std::string> classes;  // copies: the objects go before their class is used
    for (const Case& c : all) {
        OM_private_object o = c.build();
        Bytes b = encode(o);
        ASSERT_FALSE(b.empty()) << c.name;
        written.push_back(b);
        classes.push_back(xomtest::str(o->value.string));
        // Each case leaves three files for the script: the octets, the expected values and the
        // name of the description to read them with. They all have to be there before the script's
        // single run.
        writeFile(dir_ + "/" + c.name + ".ber", std::string(b.begin(), b.end()));
        writeFile(dir_ + "/" + c.name + ".want", c.want);
        writeFile(dir_ + "/" + c.name + ".type", c.schema);
        // asn1parse looks at the structure only, not at the expected values. Its listing is thrown
        // away, but its error messages stay visible.
        std::string cmd = "openssl asn1parse -inform DER -i -in '" + dir_ + "/" + c.name + ".ber' >/dev/null";
        EXPECT_EQ(system(cmd.c_str()), 0) << c.name << ": asn1parse refused " << show(b);
        om_delete(o);
    }
    // One run covers the whole directory. ASSERT stops the test on a non-zero result, because the
    // loop below depends on the files the script writes.
    std::string cmd = std::string("python3 '") + XMP_ORACLE_DIR + "/xom_oracle.py' '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0) << "pyasn1 refused encodings (listed above)";
    for (size_t i = 0; i < all.size(); i++) {
        int forms = 0;
        for (const char* form : {".pyasn1", ".indef", ".long", ".decimal"}) {
            Bytes in = readFile(dir_ + "/" + all[i].name + form);
            // A form that was not made is passed over, and the count below makes sure that at
            // least two were.
            if (in.empty()) continue;
            forms++;
            OM_private_object back = nullptr;
            OM_object_identifier k{static_cast<OM_uint32>(classes[i].size()), &classes[i][0]};
            ASSERT_EQ(decode(k, in, &back), OM_SUCCESS) << all[i].name << form << ": " << show(in);
            // Whatever form came in, the object has to encode to the octets of the first loop, so
            // a form in which a value changed or an attribute was lost shows here.
            EXPECT_EQ(show(encode(back)), show(written[i])) << all[i].name << form;
            om_delete(back);
        }
        EXPECT_GE(forms, 2) << all[i].name << ": pyasn1 wrote it again in fewer forms than asked";
    }
}

}  // namespace
