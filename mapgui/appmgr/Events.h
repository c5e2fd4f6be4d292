// The kinds of the events sent to applications (1 to 40 are those an
// application registers interest in), and the batch operations whose end
// sends the collected events in a fixed order.
#pragma once

enum EventKind {
    qzwEndSession = 1,
    qzwSelectListChange = 2,
    qzwMapOpen = 3,
    qzwMapClose = 4,
    qzwQueryAppConfig = 5,
    qzwConfirmAppConfig = 6,
    qzwQueryDescribe = 7,
    qzwConfirmDescribe = 8,
    qzwQueryAddSymbol = 9,
    qzwConfirmAddSymbol = 10,
    qzwQueryConnectSymbols = 11,
    qzwConfirmConnectSymbols = 12,
    qzwQueryDeleteSymbols = 13,
    qzwConfirmDeleteSymbols = 14,
    qzwConfirmDeleteObjects = 15,
    qzwConfirmDeleteSubmaps = 16,
    qzwConfirmCreateSymbols = 17,
    qzwConfirmCreateObjects = 18,
    qzwConfirmCreateSubmaps = 19,
    qzwConfirmMoveSymbol = 20,
    qzwConfirmManageObjects = 21,
    qzwConfirmUnmanageObjects = 22,
    qzwConfirmHideSymbols = 23,
    qzwConfirmUnhideSymbols = 24,
    qzwConfirmSymbolStatus = 25,
    qzwConfirmObjectStatus = 26,
    qzwConfirmCompoundStatus = 27,
    qzwConfirmCapabilityChange = 28,
    qzwUserSubmapCreate = 29,
    qzwSubmapOpen = 30,
    qzwSubmapClose = 31,
    qzwConfirmCreateMetaConnection = 32,
    qzwConfirmAcknowledgeObjects = 33,
    qzwConfirmUnacknowledgeObjects = 34,
    qzwConfirmExplodeObject = 35,
    qzwMapCopy = 36,
    qzwMapDelete = 37,
    qzwQueryDeleteSubmap = 38,
    qzwSymbolNormalizeChange = 39,
    qzwSubmapAutoLayoutChange = 40,
    qzwAlertMessage = 10002,
    qzwHelpRequest = 10003,
};
enum { firstInterestEvent = 1, lastInterestEvent = 40 };

// Batch operations. At a batch end the operation's own events go first
// (create: 18, 19, 17 then 28; delete: 14, 16, 15 then 22; manage 21;
// unmanage 22; hide 23; unhide 24; acknowledge 33; unacknowledge 34), then
// 26, 27 and 25, each only when its list is not empty.
enum BatchOperation {
    batchOther = 1,
    batchCreate = 2,
    batchDelete = 3,
    batchManage = 4,
    batchUnmanage = 5,
    batchHide = 6,
    batchUnhide = 7,
    batchAcknowledge = 8,
    batchUnacknowledge = 9,
};
