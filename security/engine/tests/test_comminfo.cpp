// The communication-information file: which lines are taken and which are
// refused with what code, the error list, writing it back, and keeping the
// old file when a write cannot be completed.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "enginetest.h"
#include "qztest.h"
#include "zrgss/zelta_comminfo.h"

namespace {

const char* kDir = "/tmp/mcf";
const char* kPath = "/tmp/mcf/hosts.as";
const char* kBackup = "/tmp/mcf/hosts.as.bak";

std::vector<std::string> listDir() {
    std::vector<std::string> names;
    if (DIR* d = opendir(kDir)) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string strOrNull(const char* s) { return s ? s : "<null>"; }

std::string describe(const COMMUNICATION_FIELDS_T& f) {
    return strOrNull(f.pcSekvoASName) + "|" + strOrNull(f.pcNetworkName) + "|" +
           strOrNull(f.pcCommunicationProtocol) + "|" + std::to_string(f.cpCommunicationProtocol) + "|" +
           strOrNull(f.pcProtocolInformation);
}

std::string describe(const REALM_COMMUNICATION_FIELDS_T& f) {
    return strOrNull(f.pcRealmName) + "|" + strOrNull(f.pcNetworkName) + "|" +
           strOrNull(f.pcCommunicationProtocol) + "|" + std::to_string(f.cpCommunicationProtocol) + "|" +
           strOrNull(f.pcProtocolInformation);
}

// Every entry, one text each, prefixed with its section.
std::vector<std::string> entries(const COMMUNICATION_INFORMATION_T& i) {
    std::vector<std::string> out;
    for (int k = 0; k < i.usNumberOfC_SToASEntries; ++k) out.push_back("CS " + describe(i.pcfC_SToASEntries[k]));
    for (int k = 0; k < i.usNumberOfMultiRealmEntries; ++k)
        out.push_back("MR " + describe(i.prcfMultiRealmEntries[k]));
    for (int k = 0; k < i.usNumberOfPDBSynchEntries; ++k) out.push_back("PDB " + describe(i.pcfPDBSynchEntries[k]));
    for (int k = 0; k < i.usNumberOfRemoteAdminEntries; ++k)
        out.push_back("RA " + describe(i.pcfRemoteAdminEntries[k]));
    return out;
}

std::vector<std::string> messages(const MESSAGE_STRUCTURE_T& m) {
    return std::vector<std::string>(m.ppcMessages, m.ppcMessages + m.usNumberOfMessages);
}

struct ReadResult {
    zelta_error_code rc = -1;
    std::vector<std::string> entries;
    std::vector<std::string> errors;
};

ReadResult readInfo(COMMUNICATION_FUNCTION_T selection) {
    COMMUNICATION_INFORMATION_T info;
    MESSAGE_STRUCTURE_T errors;
    ReadResult r;
    r.rc = read_communication_information(selection, &info, &errors);
    r.entries = entries(info);
    r.errors = messages(errors);
    free_communication_information(&info, &errors);
    EXPECT_EQ(info.usNumberOfC_SToASEntries + info.usNumberOfMultiRealmEntries +
                  info.usNumberOfPDBSynchEntries + info.usNumberOfRemoteAdminEntries + errors.usNumberOfMessages,
              0);
    return r;
}

class CommInfo : public ::testing::Test {
protected:
    void SetUp() override { install(enginetest::shippedMessages()); }
    void install(const std::string& messageText) {
        enginetest::installEngineFiles(std::string("hostas ") + kPath + "\ntcpport 4321\n", messageText);
        mkdir(kDir, 0755);
    }
};

// The shipped message file with one message's text replaced (or its number
// kept but its text left empty).
std::string messagesWith(int number, const std::string& text) {
    std::string all = enginetest::shippedMessages();
    char prefix[16];
    snprintf(prefix, sizeof prefix, "\nQXS%04d", number);
    size_t at = all.find(prefix);
    size_t end = all.find('\n', at + 1);
    return all.substr(0, at + 1) + std::string(prefix + 1) + "I: " + text + all.substr(end);
}

}  // namespace

TEST_F(CommInfo, EachEntryLineIsTakenOrRefusedWithItsCode) {
    const std::string longRealm(101, 'R');
    const struct {
        const char* section;  // tag line put before the line ("" for the older format)
        std::string line;
        zelta_error_code rc;
        const char* entry;    // what is stored when taken
    } cases[] = {
        {"", "alpha tcp/ip", 0, "CS <null>|alpha|TCP/IP|4|4321"},
        {"", "alpha ipxspx", 0, "CS <null>|alpha|IPXSPX|2|<null>"},
        {"", "alpha", GXQ_E_MCF_FEW_FIELDS, nullptr},
        {"", "alpha tcpip 99", GXQ_E_MCF_MANY_FIELDS, nullptr},
        {"", "alpha x25", GXQ_E_MCF_PROTOCOL, nullptr},
        {"C_S_TO_AS", "beta TCPIP 1234", 0, "CS <null>|beta|TCPIP|4|1234"},
        {"C_S_TO_AS", "beta netbios", 0, "CS <null>|beta|NETBIOS|3|<null>"},
        {"C_S_TO_AS", "beta appc lu.name", 0, "CS <null>|beta|APPC|1|lu.name"},
        {"C_S_TO_AS", "beta tcpip", GXQ_E_MCF_TCPIP_INFO, nullptr},
        {"C_S_TO_AS", "beta tcpip 12a", GXQ_E_MCF_TCPIP_INFO, nullptr},
        {"C_S_TO_AS", "beta tcpip 1 2", GXQ_E_MCF_MANY_FIELDS, nullptr},
        {"C_S_TO_AS", "beta", GXQ_E_MCF_FEW_FIELDS, nullptr},
        {"C_S_TO_AS", "n23456789012345678 tcpip 1", GXQ_E_MCF_NETWORK_NAME, nullptr},
        {"C_S_TO_AS", "n2345678901234567 tcpip 1", 0, "CS <null>|n2345678901234567|TCPIP|4|1"},
        {"multi_realm", "Other.Realm gamma ipx/spx", 0, "MR Other.Realm|gamma|IPX/SPX|2|<null>"},
        {"MULTI_REALM", "Other gamma tcpip 77", 0, "MR Other|gamma|TCPIP|4|77"},
        {"MULTI_REALM", "Other gamma tcpip", GXQ_E_MCF_TCPIP_INFO, nullptr},
        {"MULTI_REALM", longRealm + " gamma appc", GXQ_E_MCF_REALM_NAME, nullptr},
        {"MULTI_REALM", "Other gamma", GXQ_E_MCF_FEW_FIELDS, nullptr},
        {"PDB_SYNCH", "ab delta tcpip 88", 0, "PDB AB|delta|TCPIP|4|88"},
        {"PDB_SYNCH", "abc delta tcpip 88", GXQ_E_MCF_SERVER_NAME, nullptr},
        {"PDB_SYNCH", "a1 delta tcpip 88", GXQ_E_MCF_SERVER_NAME, nullptr},
        {"PDB_SYNCH", "ab delta tcpip 88 9", GXQ_E_MCF_MANY_FIELDS, nullptr},
        {"REMOTE_ADMIN", "epsilon", 0, "RA <null>|epsilon|<null>|0|<null>"},
        {"REMOTE_ADMIN", "epsilon tcp/ip", 0, "RA <null>|epsilon|TCP/IP|4|<null>"},
        {"REMOTE_ADMIN", "epsilon tcpip x9", GXQ_E_MCF_TCPIP_INFO, nullptr},
        {"REMOTE_ADMIN", "epsilon netbios", GXQ_E_MCF_PROTOCOL, nullptr},
        {"REMOTE_ADMIN", "epsilon tcpip 1 2", GXQ_E_MCF_MANY_FIELDS, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.line.substr(0, 60));
        std::string text = std::string(c.section) + (*c.section ? "\n" : "") + c.line + "\n";
        qztest::writeFile(kPath, text);
        ReadResult r = readInfo(GET_ALL_FUNCTIONS);
        EXPECT_EQ(r.rc, c.rc);
        if (c.entry)
            EXPECT_EQ(r.entries, std::vector<std::string>{c.entry});
        else
            EXPECT_TRUE(r.entries.empty());
        EXPECT_EQ(r.errors.size(), c.rc ? 3u : 0u);
    }
}

TEST_F(CommInfo, TheErrorListHoldsTheCodesTextWhereTheLineIsAndTheLine) {
    qztest::writeFile(kPath,
                      "; servers\nC_S_TO_AS\n\tgood tcpip 10\n\tbad tcpip\nPDB_SYNCH\nabc n tcpip 1\n");
    ReadResult r = readInfo(GET_ALL_FUNCTIONS);
    EXPECT_EQ(r.rc, GXQ_E_MCF_SERVER_NAME);  // the last faulty line's code
    EXPECT_EQ(r.entries, std::vector<std::string>{"CS <null>|good|TCPIP|4|10"});
    EXPECT_EQ(r.errors, (std::vector<std::string>{
                            "QXS1666: TCP/IP needs a port number of decimal digits.",
                            "Error on line 4 of the file /tmp/mcf/hosts.as.",
                            "The line is: \tbad tcpip",
                            "QXS1677: The server name must be exactly two letters.",
                            "Error on line 6 of the file /tmp/mcf/hosts.as.",
                            "The line is: abc n tcpip 1",
                        }));
}

TEST_F(CommInfo, AnOverlongLineIsOneFaultyLineAndTheNextLineIsReadOnItsOwn) {
    // Cut at 255 characters, the rest would pass for an entry of its own.
    std::string longLine = std::string(255, 'a') + " zeta tcpip 5";
    qztest::writeFile(kPath, "C_S_TO_AS\n" + longLine.substr(0, 300) + "\nomega tcpip 6\n");
    ReadResult r = readInfo(GET_ALL_FUNCTIONS);
    EXPECT_EQ(r.rc, GXQ_E_MCF_LONG_LINE);
    EXPECT_EQ(r.entries, std::vector<std::string>{"CS <null>|omega|TCPIP|4|6"});
    ASSERT_EQ(r.errors.size(), 3u);
    EXPECT_EQ(r.errors[1], "Error on line 2 of the file /tmp/mcf/hosts.as.");
    // The text of an over-long line is shown shortened, but it is there.
    EXPECT_EQ(r.errors[2].rfind("The line is: aaaa", 0), 0u);
}

TEST_F(CommInfo, SelectionTakesOnlyItsSections) {
    qztest::writeFile(kPath,
                      "old1 tcpip\n"
                      "c_s_to_as extra words are ignored\n"
                      "cs1 netbios\n"
                      "MULTI_REALM\n"
                      "R mr1 appc\n"
                      "PDB_SYNCH\n"
                      "xy pdb1 appc\n"
                      "REMOTE_ADMIN\n"
                      "ra1\n");
    const struct {
        COMMUNICATION_FUNCTION_T selection;
        zelta_error_code rc;
        std::vector<std::string> entries;
    } cases[] = {
        {GET_ALL_FUNCTIONS, 0,
         {"CS <null>|old1|TCPIP|4|4321", "CS <null>|cs1|NETBIOS|3|<null>", "MR R|mr1|APPC|1|<null>",
          "PDB XY|pdb1|APPC|1|<null>", "RA <null>|ra1|<null>|0|<null>"}},
        {GET_C_S_TO_AS, 0, {"CS <null>|old1|TCPIP|4|4321", "CS <null>|cs1|NETBIOS|3|<null>"}},
        {GET_OLD_HOSTS_AS, 0, {"CS <null>|old1|TCPIP|4|4321"}},
        {GET_MULTI_REALM, 0, {"MR R|mr1|APPC|1|<null>"}},
        {GET_PDB_SYNCH, 0, {"PDB XY|pdb1|APPC|1|<null>"}},
        {GET_REMOTE_ADMIN, 0, {"RA <null>|ra1|<null>|0|<null>"}},
        {NO_COMMUNICATION_FUNCTION, GXQ_E_MCF_NO_ENTRY, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selection);
        ReadResult r = readInfo(c.selection);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.entries, c.entries);
        EXPECT_TRUE(r.errors.empty());
    }
}

TEST_F(CommInfo, OlderFormatFileIsWrittenBackTaggedWithTheConfiguredPort) {
    qztest::writeFile(kPath, "; old file\nhostA tcpip\nhostB netbios\n", 0640);
    EXPECT_EQ(readInfo(GET_MULTI_REALM).rc, GXQ_E_MCF_NO_ENTRY);
    EXPECT_TRUE(readInfo(GET_MULTI_REALM).entries.empty());

    COMMUNICATION_INFORMATION_T info;
    MESSAGE_STRUCTURE_T errors;
    ASSERT_EQ(read_communication_information(GET_C_S_TO_AS, &info, &errors), 0);
    EXPECT_EQ(entries(info), (std::vector<std::string>{"CS <null>|hostA|TCPIP|4|4321",
                                                       "CS <null>|hostB|NETBIOS|3|<null>"}));
    EXPECT_EQ(write_communication_information(&info, &errors), 0);
    EXPECT_EQ(errors.usNumberOfMessages, 0);
    free_communication_information(&info, &errors);

    EXPECT_EQ(qztest::readFile(kPath), "C_S_TO_AS\n\thostA TCPIP 4321\n\thostB NETBIOS\n");
    EXPECT_EQ(qztest::readFile(kBackup), "; old file\nhostA tcpip\nhostB netbios\n");
    struct stat st;
    ASSERT_EQ(stat(kPath, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Nothing of the rewrite is left beside the file.
    EXPECT_EQ(listDir(), (std::vector<std::string>{"hosts.as", "hosts.as.bak"}));
}

TEST_F(CommInfo, ReadWriteReadGivesTheSameEntries) {
    qztest::writeFile(kPath,
                      "legacy appc\n"
                      "REMOTE_ADMIN\n"
                      "adm1\n"
                      "adm2 tcp/ip 23\n"
                      "PDB_SYNCH\n"
                      "qq pdbhost ipx/spx net.node\n"
                      "MULTI_REALM\n"
                      "Far.Realm farhost tcpip 750\n"
                      "C_S_TO_AS\n"
                      "cshost tcpip 750\n");
    ReadResult first = readInfo(GET_ALL_FUNCTIONS);
    ASSERT_EQ(first.rc, 0);

    COMMUNICATION_INFORMATION_T info;
    MESSAGE_STRUCTURE_T errors;
    ASSERT_EQ(read_communication_information(GET_ALL_FUNCTIONS, &info, &errors), 0);
    ASSERT_EQ(write_communication_information(&info, &errors), 0);
    free_communication_information(&info, &errors);
    EXPECT_EQ(qztest::readFile(kPath),
              "C_S_TO_AS\n\tlegacy APPC\n\tcshost TCPIP 750\n"
              "MULTI_REALM\n\tFar.Realm farhost TCPIP 750\n"
              "PDB_SYNCH\n\tQQ pdbhost IPX/SPX net.node\n"
              "REMOTE_ADMIN\n\tadm1\n\tadm2 TCP/IP 23\n");
    ReadResult second = readInfo(GET_ALL_FUNCTIONS);
    EXPECT_EQ(second.rc, 0);
    EXPECT_EQ(second.entries, first.entries);
}

TEST_F(CommInfo, AnEntryThatCouldNotBeReadBackKeepsTheOldFile) {
    const std::string old = "C_S_TO_AS\nkeep tcpip 1\n";
    char name[] = "two words", tag[] = "pdb_synch", comment[] = ";x", good[] = "fine", proto[] = "APPC";
    const struct {
        const char* what;
        char* network;
    } cases[] = {{"blank inside", name}, {"a tag", tag}, {"a comment", comment}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qztest::writeFile(kPath, old, 0600);
        COMMUNICATION_FIELDS_T entries[2] = {{good, nullptr, proto, MCF_APPC, nullptr},
                                             {c.network, nullptr, proto, MCF_APPC, nullptr}};
        COMMUNICATION_INFORMATION_T info = {2, entries, 0, nullptr, 0, nullptr, 0, nullptr};
        EXPECT_EQ(write_communication_information(&info, nullptr), GXQ_E_MCF_INTERNAL);
        EXPECT_EQ(qztest::readFile(kPath), old);
        EXPECT_EQ(listDir(), (std::vector<std::string>{"hosts.as", "hosts.as.bak"}));
    }
}

TEST_F(CommInfo, WriteRefusesMissingEntriesAndSectionKinds) {
    char net[] = "n", proto[] = "APPC";
    COMMUNICATION_FIELDS_T one = {net, nullptr, proto, MCF_APPC, nullptr};
    MCF_STRINGS_STRUCTURE_T strings;
    memset(&strings, 0, sizeof strings);
    ASSERT_EQ(load_tag_strings(&strings), 0);
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    COMMUNICATION_FIELDS_UNION_T none, some;
    none.pcfCommunicationFields = nullptr;
    some.pcfCommunicationFields = &one;
    const struct {
        FILE* file;
        COMMUNICATION_FUNCTION_T which;
        uint16_t count;
        COMMUNICATION_FIELDS_UNION_T entries;
        zelta_error_code rc;
    } cases[] = {
        {nullptr, GET_C_S_TO_AS, 1, some, GXQ_E_MCF_FILE},
        {f, NO_COMMUNICATION_FUNCTION, 1, some, GXQ_E_MCF_INTERNAL},
        {f, GET_C_S_TO_AS, 1, none, GXQ_E_MCF_INTERNAL},
        {f, GET_MULTI_REALM, 1, none, GXQ_E_MCF_INTERNAL},
        {f, GET_C_S_TO_AS, 0, some, GXQ_E_MCF_INTERNAL},
        {f, GET_C_S_TO_AS, 1, some, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        EXPECT_EQ(write_pair_to_file(c.file, c.which, c.count, c.entries, &strings), c.rc);
    }
    rewind(f);
    char buffer[64] = {0};
    EXPECT_EQ(fread(buffer, 1, sizeof buffer - 1, f), strlen("C_S_TO_AS\n\tn APPC\n"));
    EXPECT_STREQ(buffer, "C_S_TO_AS\n\tn APPC\n");
    fclose(f);
}

TEST_F(CommInfo, BackupDoesNotWriteThroughALinkAtTheBackupName) {
    qztest::writeFile("/tmp/victim", "precious\n", 0600);
    ASSERT_EQ(symlink("/tmp/victim", kBackup), 0);
    qztest::writeFile(kPath, "C_S_TO_AS\nh tcpip 1\n");
    EXPECT_EQ(backup_communication_file(kPath), 0);
    EXPECT_EQ(qztest::readFile("/tmp/victim"), "precious\n");
    struct stat st;
    ASSERT_EQ(lstat(kBackup, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(qztest::readFile(kBackup), "C_S_TO_AS\nh tcpip 1\n");
}

TEST_F(CommInfo, NoBackupNameMeansNoWrite) {
    install(messagesWith(GXQ_M_MCF_BACKUP_NAME, ""));
    qztest::writeFile(kPath, "C_S_TO_AS\nh tcpip 1\n");
    COMMUNICATION_INFORMATION_T info = {0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr};
    EXPECT_EQ(write_communication_information(&info, nullptr), GXQ_E_MCF_BACKUP);
    EXPECT_EQ(qztest::readFile(kPath), "C_S_TO_AS\nh tcpip 1\n");
}

TEST_F(CommInfo, MissingTagMeansNeitherReadNorWrite) {
    install(messagesWith(GXQ_M_MCF_TAG_PDB_SYNCH, ""));
    qztest::writeFile(kPath, "C_S_TO_AS\nh tcpip 1\n");
    EXPECT_EQ(readInfo(GET_ALL_FUNCTIONS).rc, GXQ_E_MCF_INTERNAL);
    COMMUNICATION_INFORMATION_T info = {0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr};
    EXPECT_EQ(write_communication_information(&info, nullptr), GXQ_E_MCF_INTERNAL);
    EXPECT_EQ(qztest::readFile(kPath), "C_S_TO_AS\nh tcpip 1\n");
}

TEST_F(CommInfo, FileProblemsAndNullArguments) {
    MESSAGE_STRUCTURE_T errors;
    EXPECT_EQ(read_communication_information(GET_ALL_FUNCTIONS, nullptr, &errors), GXQ_E_MCF_INTERNAL);
    EXPECT_EQ(errors.usNumberOfMessages, 0);
    EXPECT_EQ(readInfo(GET_ALL_FUNCTIONS).rc, GXQ_E_MCF_FILE);  // no file yet
    EXPECT_EQ(free_communication_information(nullptr, nullptr), 0);
    // Faulty lines that are no entries leave the result to the missing entries.
    const struct {
        std::string text;
        size_t errors;
    } cases[] = {{"C_S_TO_AS\n", 0}, {"C_S_TO_AS\n    \n", 3}, {std::string(256, 'x') + "\n", 3}, {"ab\n", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        qztest::writeFile(kPath, c.text);
        ReadResult r = readInfo(GET_ALL_FUNCTIONS);
        EXPECT_EQ(r.rc, GXQ_E_MCF_NO_ENTRY);
        EXPECT_EQ(r.errors.size(), c.errors);
    }
}

TEST(CommInfoStrings, StrcpyRefusesNull) {
    char buffer[4];
    EXPECT_EQ(STRCPY(nullptr, "a"), nullptr);
    EXPECT_EQ(STRCPY(buffer, nullptr), nullptr);
    EXPECT_STREQ(STRCPY(buffer, "abc"), "abc");
}
