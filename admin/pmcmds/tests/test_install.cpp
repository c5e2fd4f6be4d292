// The install step that adds the station's TCP services: missing entries are
// added with their ports, existing ones (and their aliases) are left alone,
// "secpack" stays undefined, and a second run changes nothing.
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>

#include <string>

#include "qztest.h"

namespace {

int tcpPort(const char* name) {
    servent* s = getservbyname(name, "tcp");
    // The port is in network byte order and needs ntohs. An unknown name gives -1, which lets the
    // table below expect a missing service like any port.
    return s ? ntohs(static_cast<uint16_t>(s->s_port)) : -1;
}

TEST(InstallServices, AddsMissingEntriesOnly) {
    // dadi already has a port of its own, and zrlockd exists only as an alias of lockd-alias; both
    // must count as present.
    const std::string before =
        "# services of this host\n"
        "ssh\t\t22/tcp\n"
        "dadi\t\t5555/tcp\n"
        "lockd-alias\t6001/tcp\tzrlockd\t# known under another name\n";
    // Must succeed before the script runs, which would otherwise change the host's own file.
    ASSERT_TRUE(qztest::overlayFile("/etc/services", before)) << "cannot overlay /etc/services";
    std::string script = std::string(QZ_SOURCE_DIR) + "/tools/install.d/10-services.sh";
    qztest::RunResult first = qztest::runProgram({"/bin/sh", script});
    ASSERT_EQ(0, first.exitCode()) << first.err;

    struct Expect {
        const char* name;
        int port;
    };
    for (Expect e : {Expect{"zrsecd", 1663}, Expect{"zrcold", 1664}, Expect{"zrcorrd", 1666}, Expect{"zrsecltd", 1667},
                     Expect{"zrlibqzw", 7000}, Expect{"zrpagerd", 8850}, Expect{"qztopmd", 8888}, Expect{"xxmd", 1669},
                     Expect{"zrtrapd-client", 1671}, Expect{"actionsvr", 1672}, Expect{"extmond", 1673}, Expect{"pmd", 1674},
                     Expect{"dadi", 5555}, Expect{"zrlockd", 6001}, Expect{"ssh", 22}, Expect{"secpack", -1}})
        EXPECT_EQ(e.port, tcpPort(e.name)) << e.name;

    std::string afterFirst = qztest::readFile("/etc/services");
    // Position 0 means the old text is still the beginning of the file, so entries were added only
    // after it.
    EXPECT_EQ(0u, afterFirst.find(before)) << "existing lines must stay as they were";
    qztest::RunResult second = qztest::runProgram({"/bin/sh", script});
    EXPECT_EQ(0, second.exitCode());
    // The whole text is compared, because a lookup by name would not show an entry added twice.
    EXPECT_EQ(afterFirst, qztest::readFile("/etc/services"));
}

}  // namespace
