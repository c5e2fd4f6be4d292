// The texts the CMIP library writes into its error trace: the error texts
// are used as formats, so none may hold '%'; the parameter vector has the
// shape the trace builder relies on (entry 0 free for its header, the first
// free index, two entries left for its text line and the end mark) and never
// shows the octets of a community name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qzcmapi.h"
#include "values.h"

namespace {

TEST(StrErr, NoTextHoldsAPercentAndEveryCodeHasOne) {
    for (int sub : {0, 83, 38, 2})
        for (int code = -3100; code <= 10; code++) {
            const char* t = QZcStrErr(sub, code);
            ASSERT_NE(nullptr, t) << sub << " " << code;
            ASSERT_NE('\0', t[0]) << sub << " " << code;
            ASSERT_EQ(nullptr, std::strchr(t, '%')) << sub << " " << code << ": " << t;
        }
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {-5, "Decode buffer too small"},
        {-2026, "Encode buffer too small"},
        {-32, "Null keyword/value vector"},
        {-68, "Keyword 14 not allowed"},
        {-1105, "All transaction ids in use"},  // the client's -105, shifted
        {-105, "All transaction ids in use"},
        {-2003, "Codec error 3"},
        {-400, "Record conversion error -400"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.text, QZcStrErr(0, c.code)) << c.code;
    EXPECT_STREQ("Error -12 of subsystem 38", QZcStrErr(38, -12));
}

TEST(PrintParms, VectorShapeAndLines) {
    mapitest::Values v;
    QZcObjectClass oc{};
    oc.t = QZC_GLOBAL_FORM;
    QZcOIdType arcs[] = {1, 3, 6, 1};
    oc.u.globalForm = {4, arcs};
    QZcObjectInstance oi{};
    oi.t = QZC_OI_DN;
    oi.u.dn.n = 2;
    QZcObject base{&oc, &oi};
    int fu = 4, prim = 3, mode = 1;
    QZcOpParmsPair pairs[] = {{QZC_KW_FILTER, nullptr}, {QZC_KW_SCOPE, &mode}, {0, nullptr}};
    QZcOpParmsPair* vv = pairs;
    unsigned char community[] = "private-community";
    QZcCommunityName comm{static_cast<int32_t>(sizeof community - 1), community};
    QZcValue value = v.octets("hello");

    struct Case {
        const char* what;
        QZcPrintData pd;
        std::vector<std::string> lines;  // in order, each contained in its entry
    };
    QZcPrintData full{};
    full.fu = &fu;
    full.primitive = &prim;
    full.base_object = &base;
    full.vvector = &vv;
    full.community = &comm;
    full.value = &value;
    full.mode = &mode;
    QZcPrintData nullVector{};
    QZcOpParmsPair* none = nullptr;
    nullVector.vvector = &none;
    Case cases[] = {
        {"nothing given", QZcPrintData{}, {}},
        {"a request's parameters", full,
         {"function: 4", "primitive: 3", "base object: class global 1.3.6.1, instance dn of 2 rdns", "mode: 1",
          "vector: keywords 13(null) 17", "community: of 17 octets", "value: octet string of 5 octets"}},
        {"a null vector", nullVector, {"vector: (null vector)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vector_buf_type* vec = nullptr;
        int free = QZcPrintParms(&c.pd, &vec);
        ASSERT_EQ(static_cast<int>(1 + c.lines.size()), free);
        ASSERT_NE(nullptr, vec);
        // Entry 0: the caller's header and 12-octet record go there.
        ASSERT_NE(nullptr, vec[0].bufptr);
        EXPECT_EQ(0, vec[0].buflen);
        std::memset(const_cast<char*>(vec[0].bufptr), 0x5A, 15);
        for (size_t i = 0; i < c.lines.size(); i++) {
            std::string line(vec[1 + i].bufptr, static_cast<size_t>(vec[1 + i].buflen));
            EXPECT_NE(std::string::npos, line.find(c.lines[i])) << line;
            EXPECT_EQ('\n', line.back());
            EXPECT_EQ(std::string::npos, line.find("private-community"));
        }
        // The text line and the end mark fit behind.
        EXPECT_EQ(nullptr, vec[free].bufptr);
        EXPECT_EQ(nullptr, vec[free + 1].bufptr);
        QZcPrintFree();
    }
    // A null parameter set, and freeing twice.
    vector_buf_type* vec = nullptr;
    EXPECT_EQ(1, QZcPrintParms(nullptr, &vec));
    QZcPrintFree();
    QZcPrintFree();
    EXPECT_LT(QZcPrintParms(&full, nullptr), 0);
}

}  // namespace
