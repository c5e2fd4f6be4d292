// Root's writers go by root's own settings of the subsystems, not by the
// table's words: those settings follow every change root makes to the
// ports. After a port's delete and after an unbind, root's records of the
// subsystem are not wanted; after a new port of the kind, they go into it.
#include <gtest/gtest.h>
#include <sys/shm.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "../lib/ntl_private.h"
#include "ntl_fixture.h"

namespace {

constexpr int kSS = 77;

ntlwrt_flag_type logFlag() {
    ntlwrt_flag_type f{};
    f.trace_log_bit = 1;
    return f;
}

// In a new process of root's, which has attached nothing yet: what
// ntl_check says of the subsystem's log records, or, with a line, 0 when
// it was written.
int rootAsks(const char* line = nullptr) {
    return ntltest::runAs(0, 0, {}, [line] {
        if (!line) return static_cast<int>(TLERR_NUMBER(ntl_check(kSS, error_bit, logFlag())));
        ntlwrt_info_type info{};
        const std::string data(line);
        vector_buf_type bufs[2] = {{data.data(), static_cast<int>(data.size())}, {nullptr, 0}};
        return ntl_write(kSS, 0, error_bit, &info, logFlag(), bufs) == 0 ? 0 : 1;
    });
}

}  // namespace

TEST(OwnSettings, RootsSettingsFollowADeleteAnUnbindAndANewPort) {
    ASSERT_TRUE(ntltest::addQzGroup());
    const struct {
        const char* what;
        std::function<bool(int port)> change;
        int check;             // what ntl_check says afterwards
        bool inTheNewestPort;  // a line of root's is read from the subsystem's port
    } rows[] = {
        {"the port deleted",
         [](int port) {
             err_num st = 0;
             tl_delete_flag_type df{};
             df.trace_log_bit = 1;
             return ntl_delete(port, kSS, df, &st) == 0;
         },
         TL_NOT_BOUND, false},
        {"the subsystem unbound",
         [](int port) {
             err_num st = 0;
             return ntl_unbind(port, kSS, tl_unbind_type{}, &st) == 0;
         },
         TL_NOT_BOUND, false},
        {"a new port of the kind made",
         [](int) {
             err_num st = 0;
             tl_create_type cf{};
             cf.trace_log_bit = 1;
             int next = -1;
             return ntl_create(cf, 0, &next, &st) == 0;
         },
         0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const int port = ntltest::facilityWithPort(true, kSS, error_bit);
        ASSERT_GE(port, 0);
        ASSERT_EQ(0, rootAsks());
        ASSERT_TRUE(row.change(port));
        EXPECT_EQ(row.check, rootAsks());
        if (row.inTheNewestPort) {
            ASSERT_EQ(0, rootAsks("after the change"));
            const auto recs = ntltest::drain(kSS, true);
            ASSERT_EQ(1u, recs.size()) << "root's line is not in the subsystem's port";
            EXPECT_EQ("after the change", ntltest::dataOf(recs[0]));
        }
        err_num st = 0;
        tl_clean(&st);
    }
}
