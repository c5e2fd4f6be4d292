// The SNMP package module as shipped, through the real pmd to Debian's
// snmpd: a synchronous get of a value of every kind the agent holds, an
// IpAddress among them, read back from the package's own result object and
// compared with snmpget's reading of the same name; a get-next beside
// snmpgetnext; no such name as the package's service error; a set of every kind
// of value, after which snmpget reads each back as it was sent. The agent
// also listens on 127.0.0.1:161, the port pmd sends SNMP requests to.
#include <sys/stat.h>

#include <climits>
#include <regex>
#include <sstream>

#include "xmp_at.h"

#include "pmd_fixture.h"
#include "service_queries.h"
#include "snmpd_fixture.h"
#include "snmppkg_fixture.h"
#include "xmp_services.h"

using namespace snmppkgtest;
using xomtest::intDesc;
using xomtest::lenDesc;
using xomtest::objDesc;

namespace {

// The BER contents octets of a dotted identifier, by the library's own conversion.
std::string oidOctets(const std::string& dotted) {
    OM_object_identifier id{0, nullptr};
    const char* text = dotted.c_str() + (dotted.rfind(".", 0) == 0 ? 1 : 0);  // snmpget's leading dot
    if (at_str_to_oid(text, &id) != OM_SUCCESS) return "";
    std::string out(static_cast<const char*>(id.elements), id.length);
    at_free(id.elements);
    return out;
}

// snmpget's reading of a name as "KIND value", the value in the forms the
// package's objects are read in below: decimal numbers, hexadecimal octets.
std::string snmpgetReading(const qzsnmptest::TestAgent& agent, const std::string& name) {
    qztest::RunResult r = agent.tool("snmpget", {"-v1", "-c", qzsnmptest::TestAgent::kReadCommunity, "-On", "-Ox",
                                                 "-Oe", "-Ot", agent.peer(), name});
    size_t eq = r.out.find(" = ");
    if (eq == std::string::npos) return "snmpget: " + r.out + r.err;
    std::string rest = r.out.substr(eq + 3);
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == ' ')) rest.pop_back();
    size_t colon = rest.find(": ");
    std::string kind = colon == std::string::npos ? "Timeticks" : rest.substr(0, colon);
    std::string value = colon == std::string::npos ? rest : rest.substr(colon + 2);
    std::string out;
    if (kind == "IpAddress") {
        std::stringstream in(value);
        char hex[4];
        for (std::string part; std::getline(in, part, '.');) {
            snprintf(hex, sizeof hex, "%02X", std::stoi(part));
            out += hex;
        }
    } else if (kind == "OID") {
        out = hexOf(oidOctets(value).data(), oidOctets(value).size());
    } else if (kind.find("STRING") != std::string::npos) {
        for (char c : value)
            if (std::isxdigit(static_cast<unsigned char>(c))) out.push_back(static_cast<char>(std::toupper(c)));
        kind = "STRING";  // -Ox writes every string in hexadecimal, as "Hex-STRING" or not
    } else {
        std::smatch m;
        out = std::regex_search(value, m, std::regex("(-?[0-9]+)\\s*$")) ? m[1].str() : value;
    }
    return kind + " " + out;
}

// The one value of a result's text as "KIND value" in snmpget's names;
// counters, gauges and time ticks read unsigned.
std::string packageReading(const std::string& text) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("MP_(NUMBER|STRING|OBJECT|IP_ADDRESS|COUNTER|GUAGE|TICKS)=([-0-9A-F]*)")))
        return "no value in " + text;
    const std::string k = m[1], v = m[2];
    auto unsignedOf = [](const std::string& s) { return std::to_string(static_cast<uint32_t>(std::stol(s))); };
    if (k == "NUMBER") return "INTEGER " + v;
    if (k == "STRING") return "STRING " + v;
    if (k == "OBJECT") return "OID " + v;
    if (k == "IP_ADDRESS") return "IpAddress " + v;
    if (k == "COUNTER") return "Counter32 " + unsignedOf(v);
    if (k == "GUAGE") return "Gauge32 " + unsignedOf(v);
    return "Timeticks " + unsignedOf(v);
}

class SnmpPackageServices : public SnmpPackage {
protected:
    void SetUp() override {
        SnmpPackage::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(qztest::overlayGroup("qz", pmdtest::kQzGid));
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "pmd " + std::to_string(pmdtest::kPort) + "/tcp\n"));
        pmdtest::startPmd({}, {}, &pid_);
        ASSERT_EQ(mp_bind(nullptr, ws, &session_), MP_SUCCESS) << pmdtest::pmdLog();
        // Values of every kind that a set may change, kept by a pass helper
        // one file per name.
        store_ = qztest::makeTempDir("xmp-store");
        qztest::writeFile(store_ + "/store.sh",
                          "#!/bin/sh\n"
                          "d=" + store_ + "\n"
                          "case \"$1\" in\n"
                          "  -g) [ -f \"$d/$2\" ] && { echo \"$2\"; cat \"$d/$2\"; };;\n"
                          "  -s) printf '%s\\n%s\\n' \"$3\" \"$4\" > \"$d/$2\";;\n"
                          "esac\n"
                          "exit 0\n");
        ASSERT_EQ(chmod((store_ + "/store.sh").c_str(), 0755), 0);
        const char* initial[][3] = {
            {"1", "integer", "1"},       {"2", "string", "x"},          {"3", "objectid", ".1.3.6"},
            {"4", "ipaddress", "1.2.3.4"}, {"5", "counter", "1"},        {"6", "gauge", "1"},
            {"7", "timeticks", "1"},
        };
        for (const auto& v : initial)
            qztest::writeFile(store_ + "/.1.3.6.1.4.1.99998." + v[0] + ".0", std::string(v[1]) + "\n" + v[2] + "\n");
        agent_.addConfig("pass .1.3.6.1.4.1.99998 " + store_ + "/store.sh");
        agent_.alsoListen("127.0.0.1:161");
        std::string why;
        ASSERT_TRUE(agent_.start(&why)) << why;
    }
    void TearDown() override {
        if (session_) mp_unbind(session_);
        agent_.stop();
        SnmpPackage::TearDown();
        if (pid_ > 0) qztest::stopProgram(pid_);
    }
    OM_private_object community(const char* name) {
        OM_private_object c = make(xomtest::oid(IMP_D_MP_C_COMMUNITY_NAME, 10), OM_TRUE);
        putAll(c, {xomtest::strDesc(MP_COMMUNITY, name)});
        return c;
    }
    // Puts the agent's address and a community into a request argument.
    void address(OM_private_object arg, const char* communityName) {
        OM_private_object ip = ipAddress("\x7F\x00\x00\x01");
        OM_private_object cn = community(communityName);
        putAll(arg, {objDesc(MP_RESPONDER_IP_ADDRESS, ip), objDesc(MP_ACCESS_CONTROL, cn)});
        om_delete(ip);
        om_delete(cn);
    }
    // A synchronous get (or get-next) of one name: the result's text, or the failure.
    std::string get(const std::string& dotted, bool next = false) {
        OM_private_object arg = create(kGetArgument);
        address(arg, qzsnmptest::TestAgent::kReadCommunity);
        putAll(arg, {lenDesc(MP_VAR_ID_LIST, oidOctets(dotted), OM_S_OBJECT_IDENTIFIER_STRING)});
        OM_private_object result = nullptr;
        OM_sint32 invoke = 0;
        MP_status st = next ? mp_get_next_req(session_, nullptr, arg, &result, &invoke)
                            : mp_get_req(session_, nullptr, arg, &result, &invoke);
        om_delete(arg);
        if (st != MP_SUCCESS) {
            std::string text = "failed " + describe(st);
            om_delete(st);
            return text;
        }
        std::string text = describe(result);
        om_delete(result);
        return text;
    }

    pid_t pid_ = -1;
    OM_private_object session_ = nullptr;
    std::string store_;
    qzsnmptest::TestAgent agent_;
};

TEST_F(SnmpPackageServices, AGetOfEveryKindReadsAsSnmpgetReadsIt) {
    const char* names[] = {
        "1.3.6.1.2.1.1.1.0",            // OCTET STRING
        "1.3.6.1.2.1.2.1.0",            // INTEGER
        "1.3.6.1.2.1.1.2.0",            // OBJECT IDENTIFIER
        "1.3.6.1.2.1.4.20.1.1.127.0.0.1",  // IpAddress
        "1.3.6.1.2.1.2.2.1.5.1",        // Gauge
        "1.3.6.1.4.1.99998.5.0",        // Counter
        "1.3.6.1.4.1.99998.7.0",        // TimeTicks
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string text = get(name);
        EXPECT_NE(text.find("MP_NAME=" + hexOf(oidOctets(name).data(), oidOctets(name).size())), std::string::npos)
            << text;
        EXPECT_EQ(packageReading(text), snmpgetReading(agent_, name)) << text << "\n" << pmdtest::pmdLog();
    }
}

TEST_F(SnmpPackageServices, AGetNextNamesWhatSnmpgetnextNamesAndAMissingNameIsAServiceError) {
    for (const char* name : {"1.3.6.1.2.1.1.1", "1.3.6.1.2.1.1.3.0", "1.3.6.1.4.1.99998.4.0"}) {
        SCOPED_TRACE(name);
        qztest::RunResult r = agent_.tool("snmpgetnext", {"-v1", "-c", qzsnmptest::TestAgent::kReadCommunity, "-On",
                                                          agent_.peer(), name});
        ASSERT_EQ(r.out.rfind(".", 0), 0u) << r.out << r.err;
        std::string nextName = r.out.substr(1, r.out.find(' ') - 1);
        std::string text = get(name, true);
        EXPECT_NE(text.find("MP_NAME=" + hexOf(oidOctets(nextName).data(), oidOctets(nextName).size())),
                  std::string::npos)
            << nextName << " " << text;
        if (nextName != "1.3.6.1.2.1.1.3.0") {  // the agent's clock moves between the two readings
            EXPECT_EQ(packageReading(text), snmpgetReading(agent_, nextName));
        }
    }
    // No such name (error status 2): the package's own service error.
    OM_private_object arg = create(kGetArgument);
    address(arg, qzsnmptest::TestAgent::kReadCommunity);
    putAll(arg, {lenDesc(MP_VAR_ID_LIST, oidOctets("1.3.6.1.2.1.1.99.0"), OM_S_OBJECT_IDENTIFIER_STRING)});
    OM_private_object result = nullptr;
    OM_sint32 invoke = 0;
    MP_status st = mp_get_req(session_, nullptr, arg, &result, &invoke);
    EXPECT_EQ(result, nullptr);
    ASSERT_NE(_mp_handle_obj(st), nullptr) << pmdtest::pmdLog();
    const OM_uint8 serviceError[10] = XMP_SNMP_CLASS_OID(kServiceError);
    EXPECT_TRUE(svctest::isClass(st, serviceError)) << describe(st);
    EXPECT_EQ(svctest::intOf(st, MP_PROBLEM), 3003);
    om_delete(st);
    om_delete(arg);
}

TEST_F(SnmpPackageServices, ASetOfEveryKindIsWhatSnmpgetReadsBack) {
    OM_private_object ip = ipAddress("\x0A\x14\x1E\x28");
    struct Case {
        const char* name;
        OM_uint32 syntaxClass;
        OM_descriptor value;
        const char* reading;  // snmpget's, afterwards
    } cases[] = {
        {"1.3.6.1.4.1.99998.1.0", kSimpleSyntax, intDesc(MP_NUMBER, -123456), "INTEGER -123456"},
        {"1.3.6.1.4.1.99998.2.0", kSimpleSyntax, xomtest::strDesc(MP_STRING, "sieve"), "STRING 7369657665"},
        {"1.3.6.1.4.1.99998.3.0", kSimpleSyntax, xomtest::strDesc(MP_OBJECT, "\x2B\x06\x01\x04", OM_S_OBJECT_IDENTIFIER_STRING),
         "OID 2B060104"},
        {"1.3.6.1.4.1.99998.4.0", kApplicationSyntax, objDesc(MP_ADDRESS, ip), "IpAddress 0A141E28"},
        {"1.3.6.1.4.1.99998.5.0", kApplicationSyntax, intDesc(MP_COUNTER, static_cast<OM_sint32>(3000000000u)),
         "Counter32 3000000000"},
        {"1.3.6.1.4.1.99998.6.0", kApplicationSyntax, intDesc(MP_GUAGE, -1), "Gauge32 4294967295"},
        {"1.3.6.1.4.1.99998.7.0", kApplicationSyntax, intDesc(MP_TICKS, INT_MIN), "Timeticks 2147483648"},
    };
    OM_private_object arg = create(kSetArgument);
    address(arg, qzsnmptest::TestAgent::kWriteCommunity);
    std::vector<OM_descriptor> bindings;
    std::vector<OM_private_object> made;
    for (const Case& c : cases) {
        made.push_back(binding(oidOctets(c.name), c.syntaxClass, c.value));
        bindings.push_back(objDesc(MP_VAR_BIND_LIST, made.back()));
    }
    bindings.push_back(xomtest::endDesc());
    ASSERT_EQ(om_put(arg, OM_INSERT_AT_END, bindings.data(), nullptr, 0, 0), OM_SUCCESS);
    for (OM_private_object o : made) om_delete(o);
    OM_private_object result = nullptr;
    OM_sint32 invoke = 0;
    MP_status st = mp_set_req(session_, nullptr, arg, &result, &invoke);
    ASSERT_EQ(st, MP_SUCCESS) << describe(st) << "\n" << pmdtest::pmdLog();
    if (result) om_delete(result);
    om_delete(arg);
    om_delete(ip);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(snmpgetReading(agent_, c.name), c.reading);
        // And the package reads it back as it was sent.
        EXPECT_EQ(packageReading(get(c.name)), c.reading);
    }
}

}  // namespace
