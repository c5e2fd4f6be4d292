// A real master here and a real slave regsvcd on a second station (its own
// host name, /usr/QZ and pmd, which reaches this one's over a link): the
// slave uploads its own entry, takes the master's database and follows its
// events; it answers gets, believes "MASTER" and "QZORSUTIL" identities only
// from the station they name, and follows a change of master.
#include "slave_pair.h"

namespace {

using namespace slavepair;


TEST_F(SlaveMode, TheSlaveUploadsItsEntryTakesTheDatabaseAndFollowsTheEvents) {
    NEED_STATION(station, 21);
    startPair(station);
    ASSERT_FALSE(HasFatalFailure());

    // Its own slave entry reaches the master, and its copy becomes the
    // master's.
    ASSERT_TRUE(qztest::eventually(
        [&] {
            for (const auto& e : orstest::entriesOf(kDb))
                if (e.first == "slave" && e.second == kSlave) return true;
            return false;
        },
        60000))
        << slaveLogs();
    EXPECT_TRUE(qztest::eventually([&] { return slaveLog().find("INFO 44:") != std::string::npos; }, 30000))
        << slaveLogs();
    expectInStep("after the start");
    {
        ORSf copy(station.path(kDb).c_str());
        std::string owner;
        ASSERT_EQ(0, copy.GetGlobalInfo(nullptr, nullptr, nullptr, &owner));
        EXPECT_EQ(kSlave, owner) << "the copy is the slave's own file";
    }

    // Creations and deletions on the master come as events.
    createOk(entryFields("before=1", me_), "QZADDOBJ" + me_);
    createOk(entryFields("after=1", me_), "QZADDOBJ" + me_);
    createOk(entryFields("after=2", me_), "QZADDOBJ" + me_);
    expectInStep("after two creations");
    Value gone = orstest::nineTexts(entryFields("before=1", me_));
    Request del;
    del.action = 6;
    del.info = &gone;
    del.identity = "QZADDOBJ" + me_;
    ASSERT_EQ(-1, act(del).error) << log();
    expectInStep("after a deletion");

    // A copy that lost a line and gained a stranger is repaired by a check
    // the administration tool asks for on the slave's station.
    auto refusals = [&] {
        std::string l = log();
        size_t n = 0;
        for (size_t at = l.find("WARNING 22:"); at != std::string::npos; at = l.find("WARNING 22:", at + 1)) n++;
        return n;
    };
    const size_t refusedBefore = refusals();
    qztest::stopProgram(slaveOrs_);
    slaveOrs_ = -1;
    {
        ORSfrw copy(station.path(kDb).c_str());
        ASSERT_TRUE(copy.IsOpen());
        std::string line = lineOf(entryFields("stranger=1", me_));
        ASSERT_GE(copy.AddLine(line, true), 0);
    }
    slaveOrs_ = station.start({qztest::binPath("regsvcd")},
                              {"QZORS_RESYNC_SETTLE=1", "QZORS_SLAVE_WAKE=1", "QZORS_UPLOAD_RETRY=1"});
    ASSERT_GT(slaveOrs_, 0);
    expectInStep("after a restart with a wrong copy");
    EXPECT_EQ(refusedBefore, refusals()) << "the master knows the slave now: the download came over TCP\n"
                                         << slaveLogs();
    EXPECT_EQ(std::string::npos, station.readFile(kDb + std::string("DNLD")).find('\n'))
        << "no download file is left";
}

TEST_F(SlaveMode, TheSlaveBelievesIdentitiesOnlyFromTheStationsTheyName) {
    NEED_STATION(station, 22);
    startPair(station);
    ASSERT_FALSE(HasFatalFailure());
    expectInStep("after the start");
    ASSERT_FALSE(HasFailure());

    const std::string me = me_;
    struct Case {
        const char* what;
        int action;
        std::string identity;
        std::string instance;  // the NE event's entry; empty: no information
        bool remote;           // sent from the master's station, else from the slave's
        bool badShape;
        int error;
        bool applied;
    };
    const std::vector<Case> cases = {
        {"the master's event", 7, "MASTER" + me, "ne=1", true, false, 0, true},
        {"the master's name forged on the slave's station", 7, "MASTER" + me, "ne=2", false, false, 2, false},
        {"another master's event", 7, "MASTERother.test", "ne=3", true, false, 2, false},
        {"an event of a registrar", 7, "QZADDOBJ" + me, "ne=4", true, false, 2, false},
        {"an event of the wrong shape", 7, "MASTER" + me, "ne=5", true, true, 15, false},
        {"an unknown action", 11, "MASTER" + me, "ne=6", true, false, 9, false},
        {"the tool's resync from its own station", 1, "QZORSUTIL" + kSlave, "", false, false, 0, false},
        {"the tool's resync from the master's station", 1, "QZORSUTIL" + kSlave, "", true, false, 2, false},
        {"a resync in another node's name", 1, "QZORSUTIL" + me, "", false, false, 2, false},
        {"a new master from a forged master", 9, "MASTER" + me, "", false, false, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Value info = c.instance.empty() ? orstest::text(me)
                     : c.badShape       ? orstest::sequence({orstest::text(lineOf(entryFields(c.instance, me)))})
                                        : neEvent("0000", lineOf(entryFields(c.instance, me)));
        auto send = [&] { return errorOf(toSlave(c.action, c.identity, c.action == 1 ? nullptr : &info, c.remote)); };
        int got = c.remote ? send() : fromStation(send);
        EXPECT_EQ(c.error, got) << slaveLogs();
        bool there = false;
        for (const auto& e : orstest::entriesOf(station.path(kDb)))
            there = there || e.first == c.instance;
        EXPECT_EQ(c.applied, there) << slaveLogs();
    }
    // The applied event's checksum was not the master's: the slave repairs
    // its copy back to the master's.
    expectInStep("after the events");

    // Its object's attributes, to a get from anywhere.
    Answer all = getSlave(nullptr, slaveIp_);
    ASSERT_TRUE(all.came) << slaveLogs();
    EXPECT_EQ(-1, all.error);
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{5, me}, {-1, kSlave}}), all.attributes);
    std::vector<int> twice = {5, 5};
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{5, me}, {5, me}}), getSlave(&twice, slaveIp_).attributes);
    std::vector<int> wrong = {5, 4, -1};
    Answer refused = getSlave(&wrong, slaveIp_);
    EXPECT_EQ(7, refused.error);
    EXPECT_EQ((std::vector<int>{1, 0, 1}), refused.listErrors);
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{5, me}, {-1, kSlave}}), refused.attributes);
}

// An operator of the slave's station (group qz reaches pmd there) sends
// what qzors -r and qzors -m send there: the slave's station is root's to
// speak for.
TEST_F(SlaveMode, AnOperatorOfTheSlavesStationMovesNothing) {
    ASSERT_TRUE(qztest::overlayGroup("qz", pmdtest::kQzGid, "nobody"));
    NEED_STATION(station, 25);
    startPair(station);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(qztest::eventually([&] { return slaveLog().find("INFO 44:") != std::string::npos; }, 60000))
        << slaveLogs();
    Value other = orstest::text("other.test");
    EXPECT_EQ(2, fromStationAsOperator([&] { return errorOf(toSlave(1, "QZORSUTIL" + kSlave, nullptr, false)); }))
        << slaveLogs();
    EXPECT_EQ(2, fromStationAsOperator([&] { return errorOf(toSlave(9, "QZORSUTIL" + kSlave, &other, false)); }))
        << slaveLogs();
    EXPECT_EQ(std::string::npos, slaveLog().find("INFO 25:")) << slaveLogs();
    for (const auto& e : orstest::entriesOf(station.path(kDb))) {
        if (e.first == "master") {
            EXPECT_EQ(me_, e.second) << "the operator moved the slave to its master";
        }
    }
    // Root's tool there is still taken.
    EXPECT_EQ(0, fromStation([&] { return errorOf(toSlave(1, "QZORSUTIL" + kSlave, nullptr, false)); }));
}

// Entries a former master left in the upload file go to the master one by
// one; what it refuses for lack of rights is kept in "qzors.ul.bad", what
// it refuses as a conflict is dropped, and the file goes once empty.
TEST_F(SlaveMode, TheUploadFileReachesTheMasterAndItsRefusedEntriesAreKeptAside) {
    NEED_STATION(station, 23);
    const std::string ul = "/usr/QZ/conf/qzors.ul";
    {
        ORSfrw up(station.path(ul).c_str());
        ASSERT_TRUE(up.IsOpen());
        for (const char* inst : {"own=1", "own=2"}) ASSERT_GE(up.AddLine(lineOf(entryFields(inst, kSlave)), true), 0);
        ASSERT_GE(up.AddLine(lineOf(entryFields("foreign=1", "far.test")), true), 0);
        ASSERT_GE(up.AddLine(lineOf(entryFields("again=1", kSlave)), true), 0);
    }
    // Started once the master holds "again=1" already: a conflict.
    startPairWith(station, [&] { createOk(entryFields("again=1", kSlave), "QZADDOBJ" + me_); });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(qztest::eventually([&] { return station.readFile(ul).empty(); }, 60000)) << slaveLogs();
    std::vector<std::string> got;
    for (const auto& e : orstest::entriesOf(kDb)) got.push_back(e.first);
    std::sort(got.begin(), got.end());
    EXPECT_EQ((std::vector<std::string>{"again=1", "master", "own=1", "own=2", "slave"}), got) << slaveLogs();
    std::vector<std::pair<std::string, std::string>> aside = orstest::entriesOf(station.path(ul + ".bad"));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"foreign=1", "far.test"}}), aside) << slaveLogs();
    EXPECT_NE(std::string::npos, slaveLog().find("WARNING 52:")) << slaveLogs();
    expectInStep("after the upload");
}

// The administration tool on the slave's station names another master:
// the slave leaves the old one (its slave entry there is deleted), writes
// the new master entry and comes back in slave mode under it. Naming the
// current master again changes nothing.
TEST_F(SlaveMode, TheToolMovesTheSlaveToAnotherMaster) {
    NEED_STATION(station, 24);
    startPair(station);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(qztest::eventually([&] { return slaveLog().find("INFO 44:") != std::string::npos; }, 60000))
        << slaveLogs();
    auto masters = [&] {
        std::vector<std::string> m;
        for (const auto& e : orstest::entriesOf(station.path(kDb)))
            if (e.first == "master") m.push_back(e.second);
        return m;
    };
    Value same = orstest::text(me_);
    EXPECT_EQ(0, fromStation([&] { return errorOf(toSlave(9, "QZORSUTIL" + kSlave, &same, false)); }));
    EXPECT_EQ(std::string::npos, slaveLog().find("INFO 25:")) << slaveLogs();
    EXPECT_EQ(std::vector<std::string>{me_}, masters());

    Value other = orstest::text("other.test");
    EXPECT_EQ(0, fromStation([&] { return errorOf(toSlave(9, "QZORSUTIL" + kSlave, &other, false)); }));
    EXPECT_TRUE(qztest::eventually(
        [&] {
            std::string l = slaveLog();
            size_t left = l.find("INFO 43:");
            return left != std::string::npos && l.find("INFO 33:", left) != std::string::npos;
        },
        30000))
        << slaveLogs();
    EXPECT_EQ(std::vector<std::string>{"other.test"}, masters()) << slaveLogs();
    EXPECT_TRUE(qztest::eventually(
        [&] {
            for (const auto& e : orstest::entriesOf(kDb))
                if (e.first == "slave") return false;
            return true;
        },
        30000))
        << "the old master was told to forget the slave\n"
        << slaveLogs();
}

// The master role handed to the slave: the slave rebuilds its copy for
// the role and serves as master, and the old master follows it as a slave,
// its own slave entry uploaded to the new one.
TEST_F(SlaveMode, TheMasterRoleMovesToTheSlaveAndTheOldMasterFollowsIt) {
    NEED_STATION(station, 25);
    // The old master follows with the slave's short waits: a check or an
    // upload that reaches the new master before it serves is made again a
    // second later rather than a minute.
    startPair(station, {}, {"QZORS_SLAVE_WAKE=1", "QZORS_UPLOAD_RETRY=1"});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(slaveFollowsWith("kept=1"));
    ASSERT_NO_FATAL_FAILURE(handOverToSlave());
    EXPECT_TRUE(qztest::eventually([&] { return slaveLog().find("INFO 32:") != std::string::npos; }, 60000))
        << slaveLogs();
    EXPECT_TRUE(qztest::eventually([&] { return log().find("INFO 33:") != std::string::npos; }, 60000))
        << slaveLogs();
    expectOldMasterFollows();
    {
        ORSf copy(station.path(kDb).c_str());
        std::string owner;
        ASSERT_EQ(0, copy.GetGlobalInfo(nullptr, nullptr, nullptr, &owner));
        EXPECT_EQ(kSlave, owner);
    }
    std::vector<std::string> got;
    for (const auto& e : orstest::entriesOf(station.path(kDb))) got.push_back(e.first + " " + e.second);
    std::sort(got.begin(), got.end());
    EXPECT_EQ((std::vector<std::string>{"kept=1 " + me_, "master " + kSlave, "slave " + me_}), got) << slaveLogs();
    expectInStep("after the hand-over");
}

// A scripted master: the test itself bound as "QZORS_M" here, the real
// slave on the station. A check that is never answered is given up at its
// deadline and made again; the answer to the given-up one, coming late, is
// dropped; the answer to the new one, naming the slave's own checksum, lets
// the slave go on to its upload.
TEST_F(SlaveMode, AnUnansweredCheckIsGivenUpAtItsDeadlineAndItsLateAnswerDropped) {
    NEED_STATION(station, 26);
    ASSERT_NO_FATAL_FAILURE(bindAsMaster(station));
    ASSERT_NO_FATAL_FAILURE(startSlave(station, {"QZORS_REQUEST_DEADLINE=2"}));

    struct Ind {
        QZcPDUCntl cntl{};
        std::vector<unsigned char> msg;
    };
    auto next = [&](Ind* in) {
        pollfd p{sd_, POLLIN, 0};
        if (poll(&p, 1, 60000) != 1) return false;
        in->msg.assign(1 << 20, 0);
        return QZcReceive(sd_, 0, &in->cntl, static_cast<int32_t>(in->msg.size()), in->msg.data()) > 0;
    };
    auto answerGet = [&](const Ind& in, const std::string& sum, const std::string& mod) {
        std::string keep[2] = {sum + '\0', mod + '\0'};
        QZcAttribute attrs[3]{};
        for (int i = 0; i < 2; i++) {
            attrs[i].attributeId.t = QZC_LOCAL_FORM;
            attrs[i].attributeId.u.localForm = i + 1;
            attrs[i].attributeValue.t = QZC_VAL_OS;
            attrs[i].attributeValue.u.os.t = QZC_OS_STRING;
            attrs[i].attributeValue.u.os.u.string = {static_cast<int32_t>(keep[i].size()),
                                                     reinterpret_cast<uint8_t*>(&keep[i][0])};
        }
        attrs[2].attributeId.t = QZC_LOCAL_FORM;
        attrs[2].attributeId.u.localForm = 4;
        attrs[2].attributeValue.t = QZC_VAL_OS;
        attrs[2].attributeValue.u.os.t = QZC_OS_COUNTER;
        attrs[2].attributeValue.u.os.u.counter = 1;
        QZcAttrList list{};
        for (auto& at : attrs) list.v[list.n++] = &at;
        QZcOpParmsPair vv[2] = {{QZC_KW_ATTR_LIST, reinterpret_cast<QZcOpVarType>(&list)}, {0, nullptr}};
        return QZcGetRsp(bind_, in.cntl.u.msg.req_id, vv);
    };
    Ind first, second, third;
    ASSERT_TRUE(next(&first)) << slaveLogs();
    EXPECT_EQ(QZC_FU_GET, first.cntl.u.msg.fu_type);
    // Nothing answered: the same check comes again once its deadline passed.
    ASSERT_TRUE(next(&second)) << slaveLogs();
    EXPECT_EQ(QZC_FU_GET, second.cntl.u.msg.fu_type);
    EXPECT_NE(first.cntl.u.msg.req_id, second.cntl.u.msg.req_id);
    std::string sum, mod;
    {
        ORSf copy(station.path(kDb).c_str());
        ASSERT_EQ(0, copy.GetGlobalInfo(&sum, nullptr, &mod, nullptr));
    }
    // The late answer names another checksum: taken, it would start a
    // repair (a recent-updates request would come next). It is dropped,
    // and the slave waits for the answer of its own request.
    EXPECT_EQ(0, answerGet(first, sum == "0bad" ? "0bae" : "0bad", mod));
    EXPECT_EQ(0, answerGet(second, sum, mod));
    // Current: the slave sends its own slave entry.
    ASSERT_TRUE(next(&third)) << slaveLogs();
    EXPECT_EQ(QZC_FU_ACTION, third.cntl.u.msg.fu_type);
    std::vector<unsigned char> dec(1 << 20);
    QZcObject* obj = nullptr;
    bool confirmed = false;
    QZcActionType* type = nullptr;
    QZcOpParmsPair vv[3] = {{QZC_KW_ACTION_INFO, nullptr}, {QZC_KW_ACCESS_CONTROL, nullptr}, {0, nullptr}};
    ASSERT_GE(QZcActionInd(third.msg.data(), &third.cntl, dec.data(), static_cast<int32_t>(dec.size()), &obj,
                           &confirmed, &type, vv),
              0);
    ASSERT_TRUE(type && type->t == QZC_LOCAL_FORM);
    EXPECT_EQ(10, type->u.localForm);
    EXPECT_TRUE(confirmed);
    auto* ac = reinterpret_cast<QZcExternal*>(vv[1].variable);
    ASSERT_TRUE(ac != nullptr);
    EXPECT_EQ("SLAVE" + kSlave, std::string(reinterpret_cast<const char*>(ac->data)));
}

// A copy that differs from the master's before the master knows the slave:
// the master refuses it the TCP download, and the slave builds the copy
// over CMIS instead, from the master's live lines alone.
TEST_F(SlaveMode, ACopyIsRebuiltOverCmisWhenTheMasterRefusesTheTcpDownload) {
    NEED_STATION(station, 27);
    startPairWith(station, [&] {
        createOk(entryFields("on=1", me_), "QZADDOBJ" + me_);
        createOk(entryFields("gone=1", me_), "QZADDOBJ" + me_);
        Value gone = orstest::nineTexts(entryFields("gone=1", me_));
        Request del;
        del.action = 6;
        del.info = &gone;
        del.identity = "QZADDOBJ" + me_;
        ASSERT_EQ(-1, act(del).error) << log();
        ORSfrw copy(station.path(kDb).c_str());
        ASSERT_TRUE(copy.IsOpen());
        ASSERT_GE(copy.AddLine(lineOf(entryFields("stranger=1", me_)), true), 0);
    });
    ASSERT_FALSE(HasFatalFailure());
    expectInStep("after the download over CMIS");
    EXPECT_NE(std::string::npos, log().find("WARNING 22:")) << "the TCP download was refused\n" << slaveLogs();
    ORSf copy(station.path(kDb).c_str());
    std::string owner;
    ASSERT_EQ(0, copy.GetGlobalInfo(nullptr, nullptr, nullptr, &owner));
    EXPECT_EQ(kSlave, owner);
    EXPECT_EQ(std::string(copy.CsumFile()), [&] {
        std::string sum;
        copy.GetGlobalInfo(&sum, nullptr, nullptr, nullptr);
        return sum;
    }()) << "the header agrees with the lines";
    EXPECT_EQ(std::string::npos, station.readFile(kDb).find("gone=1")) << "no deleted line is copied";
}

// A hand-over cut short: the slave is down when the master hands it the
// role, so the new-master event is lost. The old master, a slave now with
// its upload file, announces the hand-over again until the new master has
// its slave entry: once the slave is back it takes the role.
TEST_F(SlaveMode, AHandOverTheNewMasterMissedIsAnnouncedAgainUntilItTakesTheRole) {
    NEED_STATION(station, 28);
    startPair(station);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(slaveFollowsWith("kept=2"));
    qztest::stopProgram(slaveOrs_);
    slaveOrs_ = -1;
    // The master is restarted with short waits: it gives up waiting for
    // the new master at once and follows it as a slave.
    qztest::stopProgram(ors_);
    ors_ = qztest::startProgram({qztest::binPath("regsvcd")},
                                {"QZORS_HANDOVER_WAIT=1", "QZORS_HANDOVER_RESEND=1", "QZORS_SLAVE_WAKE=1",
                                 "QZORS_RESYNC_SETTLE=1", "QZORS_UPLOAD_RETRY=1"});
    ASSERT_GT(ors_, 0);
    ASSERT_TRUE(qztest::eventually([&] { return get(nullptr).came; }, 30000)) << slaveLogs();
    ASSERT_NO_FATAL_FAILURE(handOverToSlave());
    EXPECT_TRUE(qztest::eventually([&] { return log().find("INFO 33:") != std::string::npos; }, 60000))
        << slaveLogs();
    slaveOrs_ = station.start({qztest::binPath("regsvcd")},
                              {"QZORS_RESYNC_SETTLE=1", "QZORS_SLAVE_WAKE=1", "QZORS_UPLOAD_RETRY=1"});
    ASSERT_GT(slaveOrs_, 0);
    EXPECT_TRUE(qztest::eventually([&] { return slaveLog().find("INFO 32:") != std::string::npos; }, 60000))
        << slaveLogs();
    expectOldMasterFollows();
    expectInStep("after the hand-over");
}

}  // namespace
