// The slave's two exchanges with its master, each one request out at a
// time with its deadline: the upload of its own slave entry and of the
// entries a former master left in the upload file, and the check of its copy
// with its repairs (recent updates, a TCP download, a download over CMIS).
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "orsfrw.h"
#include "qzcrecords.h"
#include "slave_download.h"
#include "slave_outstanding.h"
#include "slave_resync.h"

class SlaveUpload {
public:
    // database: the database's path; the upload file is beside it (".ul"),
    // and what the master refused for lack of rights goes to ".ul.bad".
    explicit SlaveUpload(const std::string& database);
    ~SlaveUpload();

    void NeedSlaveEntry() { needSlaveEntry_ = true; }
    bool AnythingToSend(time_t now) const;
    // True when a create is out.
    bool SendNextItem(time_t now);
    // True when the exchange is over (the confirm was this request's).
    bool HandleConfirm(QZcPDUCntl& cntl, ORSfrw& db, time_t now);
    // The request's deadline passed: the exchange failed.
    bool Expired(time_t now);
    // Asks the master, without confirmation, to delete the own slave entry.
    void KillSlaveEntry();
    // A former master's entries wait in the upload file.
    bool HoldsUploadFile() const { return uploadDb_ != nullptr; }
    // The master has the own slave entry (it took it, or held it already).
    bool OwnEntryTaken() const { return ownEntryTaken_; }

    // The wait after a failure (QZORS_UPLOAD_RETRY seconds, default 60).
    static int RetrySeconds();

private:
    QZsOrsEntry ownEntry() const;
    bool send(const QZsOrsEntry& e, int action, bool confirmed, int* id);
    void putAside(const QZsOrsEntry& e);
    // The Text of a create's reply (empty without one); false, logged, for
    // a reply of another shape.
    static bool mastersTime(const QZcOpParmsPair* vv, std::string* when);
    // The own slave entry in the copy with the master's time, in place of
    // any line of it with another time.
    void takeOwnEntry(ORSfrw& db, const std::string& when);

    std::string path_, bad_;
    std::unique_ptr<ORSfrw> uploadDb_;
    bool needSlaveEntry_ = false;
    bool sendingOwnEntry_ = false;
    bool ownEntryTaken_ = false;
    time_t lastFailure_ = 0;
    QZsOrsEntry sent_;
    ORSoutstanding out_;
};

class SlaveResync {
public:
    enum Result {
        kIdle = 0,      // finished: the copy is current, or the check postponed
        kBusy = 1,      // still going on
        kFailed = 2,    // finished without success
        kStreaming = 3, // the master accepted the TCP download
        kReplaced = 4,  // a download completed
        kBusyCmis = 5   // the TCP download fell back to one over CMIS
    };

    // db: where the slave's database object lives (replaced by a
    // download); watch(fd, true) asks the loop to wake when fd is readable,
    // watch(fd, false) to stop.
    SlaveResync(const std::string& database, std::unique_ptr<ORSfrw>* db, long resyncMinutes,
                std::function<void(int, bool)> watch);
    ~SlaveResync();

    bool NeedToResync(time_t now) const { return state_ == 0 && policy_.NeedToResync(now); }
    // The last check ended postponed: the master had changed too recently
    // for its copy to be compared.
    bool Postponed() const { return postponed_; }
    bool StartResync(time_t now);
    int HandleConfirm(QZcPDUCntl& cntl, time_t now);
    int HandleDownloadFD(bool readable, time_t now);
    void LastUpdateStatus(bool good, time_t now);
    bool Expired(time_t now);
    int State() const { return state_; }

private:
    int checked(QZcPDUCntl& cntl, time_t now);
    int updates(QZcPDUCntl& cntl, time_t now, bool intoFresh);
    int initiateDownload(long network, time_t now);
    int initiateTCPDownload(time_t now);
    int initiateCMISDownload(time_t now);
    int initiateGetRecentUpdates(const std::string& since, time_t now);
    int sendToMaster(int action, QZcAnyType* info);
    bool wrapUpCmis();
    void reopen();
    void abortAll();
    void unwatch();

    std::string path_, dnld_;
    std::unique_ptr<ORSfrw>* db_;
    ORSresyncPolicy policy_;
    std::function<void(int, bool)> watch_;
    bool postponed_ = false;
    int state_ = 0;  // 0 idle, 1 checking, 2 recent updates, 3 TCP asked, 4 TCP transfer, 5 CMIS download
    ORSoutstanding out_;
    std::unique_ptr<ORSdownload> tcp_;
    int watched_ = -1;
    std::unique_ptr<ORSfrw> fresh_;
};
