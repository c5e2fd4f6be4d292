// The master store: every node's translation entries merged into one file,
// built from the node tables (build mode) or applied to the interface
// objects of the object database (process mode).
#pragma once

#include <string>
#include <vector>

#include "qzwdb.h"
#include "qzwholefile.h"
#include "qzwevent.h"
#include "ulvotable.h"

namespace ulvo {
extern const char* const StorePath;
// The channel the tools announce conflicts and normalizations on.
event_infoEMS* events();
}  // namespace ulvo

class ZrUlvoMasterStore : public ZrUlvoTable {
public:
    explicit ZrUlvoMasterStore(bool tracing) : ZrUlvoTable(ulvo::StorePath, tracing) {}
    virtual bool execute() = 0;
};

class ZrUlvoBuildMasterStore : public ZrUlvoMasterStore {
public:
    explicit ZrUlvoBuildMasterStore(bool tracing);
    ~ZrUlvoBuildMasterStore() override;

    bool execute() override;
    void listNodeTables();
    bool checkEntry(const ZrUlvoEntry& entry);
    void printStore();
    void writeStore();

    const std::vector<std::string>& nodeTables() const { return paths_; }

private:
    static constexpr size_t MaxNodeTables = 256;
    std::vector<std::string> paths_;
    QZwholeFile whole_;  // the new store, written aside and put in place whole
};

class ZrUlvoProcessMasterStore : public ZrUlvoMasterStore {
public:
    ZrUlvoProcessMasterStore(bool tracing, bool refresh, bool unnormalize);
    ~ZrUlvoProcessMasterStore() override;

    bool execute() override;
    bool loadStore();
    bool loadFieldIds();
    void loadInterfaces();
    const ZrUlvoEntry* findEntry(uint32_t address) const;
    bool nodeHasNoNormalizedInterfaces(QZwObjectId node);

private:
    void processInterface(QZwObjectId obj);
    void normalize(QZwObjectId obj, const std::string& seen, uint32_t address, const ZrUlvoEntry& m);
    void unnormalize(QZwObjectId obj, const std::string& seen);
    void markNode(QZwObjectId obj, const std::string& seen);
    bool nodeOf(QZwObjectId obj, const std::string& seen, int* node);
    void sendEvent(const std::string& name, const std::string& text, const std::string& data);
    // The node's event: its selection name and what changed.
    void announceNode(QZwObjectId node, const char* change);

    enum { IsInterface, IsIP, IsNormalized, IsULVO, TrueIpAddr, IPAddress, TopMNodeID, FieldCount };
    QZwFieldId fields_[FieldCount] = {};
    QZwObjectIdList* interfaces_ = nullptr;
    bool refresh_;
    bool unnormalize_;
    long runTime_ = 0;
};
