#include "slave_exchange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>

#include "master.h"
#include "master_requests.h"
#include "ors_settings.h"
#include "orslog.h"
#include "peers.h"
#include "pmlink.h"
#include "regsvcd.h"
#include "slave_events.h"
#include "slave_mode.h"
#include "slave_replies.h"
#include "qzwholefile.h"

namespace {

std::string stamp(time_t t) {
    char b[16];
    std::snprintf(b, sizeof b, "%08lx", static_cast<unsigned long>(t) & 0xffffffffUL);
    return b;
}

// Texts for one request's value; they live until it is sent.
struct Texts {
    std::list<std::string> keep;
    QZcValue text(const std::string& s) {
        keep.emplace_back();
        return textValue(s, &keep.back());
    }
};

bool sameEntry(const QZsOrsEntry& a, const QZsOrsEntry& b) {
    return a.time == b.time && a.objectClass == b.objectClass && a.objectInstance == b.objectInstance &&
           a.operations == b.operations && a.stack == b.stack && a.qos == b.qos && a.agent == b.agent &&
           a.password == b.password && a.targetHost == b.targetHost && a.hostName == b.hostName;
}

// The error of a confirm (-1 none) and whether it carries the refused
// information back.
struct ConfirmError {
    int code = -1;
    bool withInfo = false;
};

ConfirmError errorOf(const QZcOpParmsPair* vv) {
    ConfirmError r;
    if (auto* e = static_cast<QZcErrors*>(vvFind(vv, QZC_KW_ERROR))) {
        r.code = e->t;
        r.withInfo = e->t == 15 && e->u.invalidArgumentValueAction && (e->u.invalidArgumentValueAction->m & 2) != 0;
    }
    return r;
}

}  // namespace

// ---- the upload ------------------------------------------------------------------

int SlaveUpload::RetrySeconds() { return static_cast<int>(orsSetting(OrsSetting::UploadRetry)); }

SlaveUpload::SlaveUpload(const std::string& database) : path_(database + ".ul"), bad_(database + ".ul.bad") {
    ORS_PROC("ORSupload::ORSupload");
    struct stat st {};
    if (lstat(path_.c_str(), &st) != 0) return;
    uploadDb_.reset(new ORSfrw(path_.c_str()));
    if (!uploadDb_->IsOpen() || uploadDb_->GetGlobalInfo(nullptr, nullptr, nullptr, nullptr) != 0) {
        ORS_LOG(WARNING, 9, "ORSupload::ORSupload");
        uploadDb_.reset();
    }
}

SlaveUpload::~SlaveUpload() = default;

bool SlaveUpload::AnythingToSend(time_t now) const {
    if (G_masterName.empty() || out_.Waiting() || (!needSlaveEntry_ && !uploadDb_)) return false;
    return now - lastFailure_ >= RetrySeconds();
}

QZsOrsEntry SlaveUpload::ownEntry() const {
    // The master entry's form, for this node's slave object.
    QZsOrsEntry e = masterEntry(G_MyHostName);
    e.live = true;
    e.objectClass = ORS_SLAVE_CLASS;
    e.objectInstance = std::string("1.3.6.1.4.1.59413.2.2.3.35=") + G_MyHostName;
    return e;
}

bool SlaveUpload::send(const QZsOrsEntry& e, int action, bool confirmed, int* id) {
    Texts t;
    QZcValue el[9] = {t.text(e.objectClass), t.text(e.objectInstance), t.text(e.operations),
                      t.text(e.stack),       t.text(e.qos),            t.text(e.agent),
                      t.text(e.password),    t.text(e.targetHost),     t.text(e.hostName)};
    QZcValue seq = sequenceValue(el, 9);
    QZcAnyType info{};
    if (encode_any(&info, &seq) != 0) {
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 19, "ORSupload::SendNextItem");
        return false;
    }
    std::string who = std::string("SLAVE") + G_MyHostName;
    QZcExternal ac = accessControl(who);
    OrsDestination dest(G_masterName);
    QZcOpParmsPair vv[4] = {{QZC_KW_ACCESS_CONTROL, reinterpret_cast<QZcOpVarType>(&ac)},
                            {QZC_KW_ACTION_INFO, reinterpret_cast<QZcOpVarType>(&info)},
                            {QZC_KW_DEST_ADDRESS, reinterpret_cast<QZcOpVarType>(&dest.to)},
                            {0, nullptr}};
    int rc = confirmed ? send_cf_action_request(masterObject(), action, vv)
                       : send_nc_action_request(masterObject(), action, vv);
    if (rc < 0) return false;
    if (id) *id = rc;
    return true;
}

bool SlaveUpload::SendNextItem(time_t now) {
    ORS_PROC("ORSupload::SendNextItem");
    lastFailure_ = 0;
    if (G_masterName.empty()) return false;
    sendingOwnEntry_ = needSlaveEntry_;
    if (sendingOwnEntry_) {
        sent_ = ownEntry();
    } else {
        if (!uploadDb_) return false;
        int rc = uploadDb_->Top();
        if (rc == 0) rc = uploadDb_->Get(&sent_);
        if (rc == ORS_NOT_FOUND) {
            uploadDb_->Abandon();
            uploadDb_.reset();
            return false;
        }
        uploadDb_->EndPass();
        if (rc != 0) {
            ORSTrace(ORSTERROR, __FILE__, __LINE__, 8, "ORSupload::SendNextItem");
            uploadDb_.reset();
            unlink(bad_.c_str());
            rename(path_.c_str(), bad_.c_str());
            return false;
        }
    }
    int id = -1;
    if (!send(sent_, ORS_ACT_CREATE, true, &id)) {
        lastFailure_ = now;
        return false;
    }
    out_.Sent(id, now);
    return true;
}

bool SlaveUpload::Expired(time_t now) {
    if (!out_.Expired(now)) return false;
    ORS_LOG(WARNING, 40, "ORSupload::HandleConfirm");
    lastFailure_ = now;
    return true;
}

void SlaveUpload::putAside(const QZsOrsEntry& e) {
    ORSfrw bad(bad_.c_str());
    if (!bad.IsOpen() || bad.AddEntry(stamp(e.time), e) != 0) ORS_LOG(WARNING, 9, "ORSupload::HandleConfirm");
}

bool SlaveUpload::HandleConfirm(QZcPDUCntl& cntl, ORSfrw& db, time_t now) {
    ORS_PROC("ORSupload::HandleConfirm");
    ORSoutstanding::Verdict v = out_.Confirm(cntl.u.msg.req_id, now);
    if (v != ORSoutstanding::kTheAnswer) {
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "ORSupload::HandleConfirm");
        // A confirm that came after its deadline ends nothing more: the
        // exchange was over already.
        return v == ORSoutstanding::kLate && !out_.Waiting();
    }
    out_.Done();
    QZcOpParmsPair vv[3] = {{QZC_KW_ACTION_REPLY_INFO, nullptr}, {QZC_KW_ERROR, nullptr}, {0, nullptr}};
    if (cntl.u.msg.error != 0 || decode_action_cnf(&cntl, vv) != 0) {
        lastFailure_ = now;
        return true;
    }
    ConfirmError err = errorOf(vv);
    if (err.code >= 0 && err.code != 2 && !(err.code == 15 && err.withInfo)) {
        ORS_LOG(WARNING, 40, "ORSupload::HandleConfirm");
        lastFailure_ = now;
        return true;
    }
    if (sendingOwnEntry_) {
        sendingOwnEntry_ = false;
        // A refusal for rights may only mean that the master could not
        // place this station yet (its lookup of the name still under way):
        // the entry is sent again after the wait. A conflict means the
        // master holds it already: the check brings it here.
        if (err.code == 2) {
            lastFailure_ = now;
            return true;
        }
        needSlaveEntry_ = false;
        ownEntryTaken_ = true;
        if (err.code >= 0) {
            slaveRequestResync();
            return true;
        }
        ORS_LOG(INFO, 44);
        std::string when;
        if (!mastersTime(vv, &when)) return true;
        // The master's time goes into a line of the file: anything but
        // eight hexadecimal digits would lose the entry from the copy.
        if (!orsTimeText(when)) when = stamp(now);
        takeOwnEntry(db, when);
        return true;
    }
    // A former master's upload file holds its own slave entry: once the
    // master has it (taken, or held already), it is as good as the entry
    // sent by itself, and the hand-over is complete. The copy still holds
    // the entry with the time this node gave it as master; the master's
    // line has the master's time (taken now, or whenever it came there
    // first). Copies equal but for that time stay apart until a check, so
    // the copy takes the master's time when the reply names it, and a
    // check follows when it does not.
    if (err.code != 2 && sent_.objectClass == ORS_SLAVE_CLASS && sent_.hostName == G_MyHostName) {
        needSlaveEntry_ = false;
        ownEntryTaken_ = true;
        std::string when;
        if (err.code < 0) ORS_LOG(INFO, 44);
        if (err.code < 0 && mastersTime(vv, &when) && orsTimeText(when)) takeOwnEntry(db, when);
        else slaveRequestResync();
    }
    // Refused for lack of rights: kept aside rather than lost.
    if (err.code == 2) {
        ORS_LOG(WARNING, 52);
        putAside(sent_);
    }
    if (uploadDb_) {
        QZsOrsEntry e;
        int rc = uploadDb_->Top();
        while (rc == 0 && (rc = uploadDb_->Get(&e)) == 0)
            if (sameEntry(e, sent_)) {
                if (uploadDb_->DeleteCurrent("00000000", nullptr) < 0) ORS_LOG(WARNING, 9, "ORSupload::HandleConfirm");
                uploadDb_->EndPass();
                break;
            }
    }
    return true;
}

bool SlaveUpload::mastersTime(const QZcOpParmsPair* vv, std::string* when) {
    when->clear();
    QZcValue* reply = nullptr;
    auto* any = static_cast<QZcAnyType*>(vvFind(vv, QZC_KW_ACTION_REPLY_INFO));
    if (any && (decode_any(any, &reply) != 0 || !isText(reply, when))) {
        ORS_LOG(WARNING, 37, "ORSupload::HandleConfirm");
        return false;
    }
    return true;
}

void SlaveUpload::takeOwnEntry(ORSfrw& db, const std::string& when) {
    // One own slave entry, with the master's time: an older line of it (a
    // former master's, or one a download brought) goes first. Killed in
    // between, the copy lacks the entry, and the next start sends it again.
    std::string line;
    int err = 0;
    if (!ORSfrw::FormatLine('0', when, ownEntry(), &line, &err)) return;
    std::string removed;
    while (db.DeleteLine(line, when.c_str(), &removed) == 0) G_cache.DeletedFileEntry(removed);
    if (db.AddLine(line, false) == 0) G_cache.AddedFileEntry(line);
    else ORS_LOG(WARNING, 9, "ORSupload::HandleConfirm");
}

void SlaveUpload::KillSlaveEntry() {
    ORS_PROC("ORSupload::KillSlaveEntry");
    if (!send(ownEntry(), ORS_ACT_DELETE, false, nullptr)) ORS_LOG(WARNING, 20, "ORSupload::KillSlaveEntry");
}

// ---- the check and its repairs ----------------------------------------------------

SlaveResync::SlaveResync(const std::string& database, std::unique_ptr<ORSfrw>* db, long resyncMinutes,
                         std::function<void(int, bool)> watch)
    : path_(database), dnld_(database + "DNLD"), db_(db), policy_(resyncMinutes), watch_(std::move(watch)) {}

SlaveResync::~SlaveResync() { abortAll(); }

void SlaveResync::unwatch() {
    if (watched_ >= 0 && watch_) watch_(watched_, false);
    watched_ = -1;
}

void SlaveResync::abortAll() {
    unwatch();
    tcp_.reset();
    if (fresh_) {
        fresh_->Abandon();
        fresh_.reset();
    }
    out_.Done();
    state_ = 0;
}

bool SlaveResync::Expired(time_t now) {
    if (!out_.Expired(now)) return false;
    ORS_LOG(WARNING, 40, "ORSresync::HandleConfirm");
    abortAll();
    return true;
}

void SlaveResync::reopen() {
    G_cache.Flush();
    policy_.Replaced();
    db_->reset(new ORSfrw(path_.c_str()));
    if (!(*db_)->IsOpen()) {
        ORS_LOG(DISASTER, 4, "ORSresync::wrapUpDownload");
        fatalCleanup(73);
    }
}

bool SlaveResync::StartResync(time_t now) {
    ORS_PROC("ORSresync::StartResync");
    if (state_ != 0 || G_masterName.empty()) return false;
    postponed_ = false;
    policy_.Started(now);
    OrsDestination dest(G_masterName);
    QZcOpParmsPair vv[2] = {{QZC_KW_DEST_ADDRESS, reinterpret_cast<QZcOpVarType>(&dest.to)}, {0, nullptr}};
    int id = send_get_request(masterObject(), vv);
    if (id < 0) return false;
    out_.Sent(id, now);
    state_ = 1;
    return true;
}

void SlaveResync::LastUpdateStatus(bool good, time_t now) {
    std::string mod;
    if (good && (!*db_ || (*db_)->GetGlobalInfo(nullptr, nullptr, &mod, nullptr) != 0))
        ORS_LOG(WARNING, 9, "ORSresync::LastUpdateStatus");
    policy_.LastUpdateStatus(good, mod, now);
}

// A confirmed action with its information to the master: the request id,
// or a negative code.
int SlaveResync::sendToMaster(int action, QZcAnyType* info) {
    OrsDestination dest(G_masterName);
    QZcOpParmsPair vv[3] = {{QZC_KW_ACTION_INFO, reinterpret_cast<QZcOpVarType>(info)},
                            {QZC_KW_DEST_ADDRESS, reinterpret_cast<QZcOpVarType>(&dest.to)},
                            {0, nullptr}};
    return send_cf_action_request(masterObject(), action, vv);
}

int SlaveResync::initiateGetRecentUpdates(const std::string& since, time_t now) {
    Texts t;
    QZcValue v = t.text(since);
    QZcAnyType info{};
    if (encode_any(&info, &v) != 0) {
        ORS_LOG(WARNING, 20, "ORSresync::initiateGetRecentUpdates");
        state_ = 0;
        return 1;
    }
    int id = sendToMaster(ORS_ACT_GET_UPDATES, &info);
    if (id < 0) {
        state_ = 0;
        return 1;
    }
    out_.Sent(id, now);
    return 0;
}

int SlaveResync::initiateTCPDownload(time_t now) {
    ORS_PROC("ORSresync::initiateTCPDownload");
    tcp_.reset(new ORSdownload(path_, hostAddresses(G_masterName)));
    if (!tcp_->Start()) {
        ORS_LOG(WARNING, 41, "ORSresync::initiateTCPDownload");
        tcp_.reset();
        return 1;
    }
    Texts t;
    QZcValue kind{};
    kind.t = QZC_VAL_OS;
    kind.u.os.t = QZC_OS_COUNTER;
    kind.u.os.u.counter = std::string(MastersNetwork) == "OSI" ? 2 : 1;
    QZcValue el[2] = {kind, t.text(tcp_->CallBack(G_MyHostName))};
    QZcValue seq = sequenceValue(el, 2);
    QZcAnyType info{};
    if (encode_any(&info, &seq) != 0) {
        ORS_LOG(WARNING, 20, "ORSresync::initiateTCPDownload");
        tcp_.reset();
        return 1;
    }
    int id = sendToMaster(ORS_ACT_DOWNLOAD, &info);
    if (id < 0) {
        tcp_.reset();
        return 1;
    }
    out_.Sent(id, now);
    policy_.TcpActivity(now);
    state_ = 3;
    return 0;
}

int SlaveResync::initiateCMISDownload(time_t now) {
    unlink(dnld_.c_str());
    fresh_.reset(new ORSfrw(dnld_.c_str()));
    if (!fresh_->IsOpen() || fresh_->SetOwner(G_MyHostName) != 0) {
        ORS_LOG(WARNING, 22, "ORSfrw");
        fresh_->Abandon();
        fresh_.reset();
        state_ = 0;
        return 1;
    }
    if (initiateGetRecentUpdates("00000000", now) != 0) {
        fresh_->Abandon();
        fresh_.reset();
        state_ = 0;
        return 1;
    }
    state_ = 5;
    return 0;
}

int SlaveResync::initiateDownload(long network, time_t now) {
    if ((network & 1) && initiateTCPDownload(now) == 0) return 0;
    return initiateCMISDownload(now);
}

// The fresh file takes the database's place only when its header agrees
// with its lines and it is on the disk.
bool SlaveResync::wrapUpCmis() {
    std::string sum;
    bool whole = fresh_->GetGlobalInfo(&sum, nullptr, nullptr, nullptr) == 0 && std::string(fresh_->CsumFile()) == sum;
    fresh_.reset();
    if (!whole || !QZputWhole(dnld_, path_)) {
        ORS_LOG(WARNING, 9, "ORSresync::wrapUpDownload");
        unlink(dnld_.c_str());
        return false;
    }
    reopen();
    return true;
}

int SlaveResync::checked(QZcPDUCntl& cntl, time_t now) {
    QZcOpParmsPair vv[4] = {{QZC_KW_CURRENT_TIME, nullptr}, {QZC_KW_ATTR_LIST, nullptr}, {QZC_KW_ERROR, nullptr},
                            {0, nullptr}};
    OrsMasterState m;
    if (cntl.u.msg.error != 0 || decode_get_cnf(&cntl, vv) != 0) {
        policy_.Check(m, false, "", "", now);
        state_ = 0;
        return kFailed;
    }
    if (errorOf(vv).code >= 0) {
        ORS_LOG(WARNING, 40, "ORSresync::HandleConfirm");
        policy_.Check(m, false, "", "", now);
        state_ = 0;
        return kFailed;
    }
    if (auto* t = static_cast<QZcGenTime*>(vvFind(vv, QZC_KW_CURRENT_TIME))) {
        m.currentTime = GetGenTime(*t);
        m.haveCurrentTime = m.currentTime != 0;
        if (!m.haveCurrentTime) ORS_LOG(WARNING, 39);
    }
    if (auto* list = static_cast<QZcAttrList*>(vvFind(vv, QZC_KW_ATTR_LIST))) {
        for (int i = 0; i < list->n && i < QZC_ATTR_LIST_MAX; i++) {
            const QZcAttribute* a = list->v[i];
            if (!a || a->attributeId.t != QZC_LOCAL_FORM) continue;
            const QZcValue& v = a->attributeValue;
            switch (a->attributeId.u.localForm) {
                case ORS_ATTR_CHECKSUM: m.haveSum = isText(&v, &m.sum); break;
                case ORS_ATTR_LAST_UPDATE: m.haveLastUpdate = isText(&v, &m.lastUpdate); break;
                case ORS_ATTR_NETWORK:
                    if (v.t == QZC_VAL_OS && (v.u.os.t == QZC_OS_COUNTER || v.u.os.t == QZC_OS_NUMBER)) {
                        m.haveNetwork = true;
                        m.network = v.u.os.t == QZC_OS_COUNTER ? static_cast<long>(v.u.os.u.counter)
                                                               : static_cast<long>(v.u.os.u.number);
                    }
                    break;
                default: break;
            }
        }
    }
    std::string sum, mod;
    bool ownRead = *db_ && (*db_)->GetGlobalInfo(&sum, nullptr, &mod, nullptr) == 0;
    if (!ownRead) ORS_LOG(WARNING, 9, "ORSresync::HandleConfirm");
    state_ = 0;
    switch (policy_.Check(m, ownRead, sum, mod, now)) {
        case ORSresyncPolicy::kFailed: return kFailed;
        case ORSresyncPolicy::kUpToDate: return kIdle;
        case ORSresyncPolicy::kPostponed:
            postponed_ = true;
            return kIdle;
        case ORSresyncPolicy::kRecentUpdates:
            if (initiateGetRecentUpdates(policy_.SinceTime(), now) != 0) return kFailed;
            state_ = 2;
            return kBusy;
        case ORSresyncPolicy::kDownload: return initiateDownload(m.network, now) == 0 ? kBusy : kFailed;
    }
    return kFailed;
}

int SlaveResync::updates(QZcPDUCntl& cntl, time_t now, bool intoFresh) {
    auto failed = [&] {
        if (fresh_) {
            fresh_->Abandon();
            fresh_.reset();
        }
        out_.Done();
        state_ = 0;
        return kFailed;
    };
    QZcOpParmsPair vv[3] = {{QZC_KW_ACTION_REPLY_INFO, nullptr}, {QZC_KW_ERROR, nullptr}, {0, nullptr}};
    const bool more = cntl.u.msg.linked != 0;
    if (cntl.u.msg.error != 0 || decode_action_cnf(&cntl, vv) != 0) return failed();
    if (errorOf(vv).code >= 0) {
        ORS_LOG(WARNING, 40, "ORSresync::HandleConfirm");
        if (!more) return failed();
        out_.StillComing(now);
        return kBusy;
    }
    policy_.Transferred(now);
    if (!more) {
        out_.Done();
        state_ = 0;
        if (intoFresh) return wrapUpCmis() ? kReplaced : kFailed;
        slaveRequestResync();
        return kIdle;
    }
    out_.StillComing(now);
    QZcValue* reply = nullptr;
    auto* any = static_cast<QZcAnyType*>(vvFind(vv, QZC_KW_ACTION_REPLY_INFO));
    OrsReply r = !any || decode_any(any, &reply) != 0
                     ? OrsReply::kMalformed
                     : applyUpdateReply(reply, intoFresh ? *fresh_ : **db_, intoFresh,
                                        [intoFresh](const std::string& line, bool deleted) {
                                            if (intoFresh) return;
                                            if (deleted) G_cache.DeletedFileEntry(line);
                                            else G_cache.AddedFileEntry(line);
                                        });
    if (r == OrsReply::kMalformed) ORS_LOG(WARNING, 37, "ORSresync::HandleConfirm");
    return kBusy;
}

int SlaveResync::HandleConfirm(QZcPDUCntl& cntl, time_t now) {
    ORS_PROC("ORSresync::HandleConfirm");
    ORSoutstanding::Verdict v = out_.Confirm(cntl.u.msg.req_id, now);
    if (v != ORSoutstanding::kTheAnswer) {
        ORSTrace(ORSTERROR, __FILE__, __LINE__, 46, "ORSresync::HandleConfirm");
        return state_ == 0 ? kFailed : kBusy;
    }
    switch (state_) {
        case 1: out_.Done(); return checked(cntl, now);
        case 2: return updates(cntl, now, false);
        case 5: return updates(cntl, now, true);
        case 3: {
            out_.Done();
            QZcOpParmsPair vv[2] = {{QZC_KW_ERROR, nullptr}, {0, nullptr}};
            bool refused = cntl.u.msg.error != 0 || decode_action_cnf(&cntl, vv) != 0;
            if (!refused && errorOf(vv).code >= 0) {
                ORS_LOG(WARNING, 40, "ORSresync::HandleConfirm");
                refused = true;
            }
            if (refused) {
                tcp_.reset();
                return initiateCMISDownload(now) == 0 ? kBusy : kFailed;
            }
            state_ = 4;
            watched_ = tcp_->Fd();
            if (watch_) watch_(watched_, true);
            return kStreaming;
        }
        default:
            ORS_LOG(DISASTER, 8, "ORSresync::HandleConfirm");
            fatalCleanup(72);
            return kFailed;
    }
}

int SlaveResync::HandleDownloadFD(bool readable, time_t now) {
    if (state_ != 4 || !tcp_) return kFailed;
    if (readable) policy_.TcpActivity(now);
    ORSdownload::Step s = tcp_->HandleDownloadFD(readable, G_MyHostName, now);
    if (s == ORSdownload::kGoingOn) {
        if (tcp_->Fd() != watched_) {
            unwatch();
            watched_ = tcp_->Fd();
            if (watched_ >= 0 && watch_) watch_(watched_, true);
        }
        return kBusy;
    }
    unwatch();
    if (s == ORSdownload::kComplete) {
        tcp_.reset();
        state_ = 0;
        reopen();
        return kReplaced;
    }
    ORSTrace(ORSTERROR, __FILE__, __LINE__, 40, "ORSresync::HandleDownloadFD", tcp_->Why().c_str());
    tcp_.reset();
    return initiateCMISDownload(now) == 0 ? kBusyCmis : kFailed;
}
