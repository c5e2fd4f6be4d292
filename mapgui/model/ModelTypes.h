// The numbers the map model shares with its callers: status values and
// sources, symbol varieties, planes, behaviours, placements, submap policies,
// layout styles, the state bits of the model's records and the map-API error
// codes left in the client library's error variable.
#pragma once

// Status of objects, symbols and submaps; 1 to 9 are valid.
enum MapStatus {
    statusUnknown = 1,
    statusNormal = 2,
    statusMarginal = 3,
    statusCritical = 4,
    statusUnmanaged = 5,
    statusAcknowledged = 6,
    statusUser1 = 7,
    statusUser2 = 8,
    statusUnreachable = 9,
};
enum { statusMin = statusUnknown, statusMax = statusUnreachable };

// Where a symbol's status comes from.
enum StatusSource { sourceObject = 1, sourceCompound = 2, sourceSymbol = 3 };

// A map symbol's variety; a symbol type keeps its own, numbered differently.
enum SymbolVariety { varietyIcon = 1, varietyConnection = 2 };
enum SymbolTypeVariety { typeVarietyIcon = 0, typeVarietyConnection = 1 };

// Plane bits of a symbol.
enum SymbolPlane { planeApplication = 2, planeUser = 4 };

// A symbol's default action.
enum SymbolBehavior { behaviorExplode = 1, behaviorExecute = 2 };

// How an icon symbol is placed.
enum IconPlacement { placementNone = 0, placementCoords = 1, placementSequence = 2, placementStarCenter = 3 };

// Who may change a submap.
enum SubmapPolicy { policyShared = 1, policyExclusive = 2, policyMetaConn = 3 };

enum LayoutStyle {
    layoutNone = 0,
    layoutPointToPoint = 1,
    layoutRow = 2,
    layoutBus = 3,
    layoutStar = 4,
    layoutRing = 5,
    layoutMetaConn = 6,
    layoutTree = 7,
};

// State word of a map record. The low 16 bits are run-time marks, the bits
// above stored settings.
enum MapStateBit : unsigned int {
    mapPlaceholder = 0x1,
    mapReadOnly = 0x2,
    mapModified = 0x4,
    mapDeleted = 0x8,
    mapBatch = 0x10,
    mapClosing = 0x20,
    mapSnapshot = 0x10000,
    mapLayoutOn = 0x20000,
    mapShowUserPlane = 0x40000,
};

// State word of a submap record; one hide bit per status value.
enum SubmapStateBit : unsigned int {
    submapInvalid = 0x1,
    submapModified = 0x2,
    submapBeingDeleted = 0x4,
    submapVisited = 0x8,
    submapStatusPending = 0x10,
    submapLayoutPending = 0x20,
    submapPlacementChanged = 0x40,
    submapRelayoutNeeded = 0x80,
    submapLayoutOn = 0x10000,
    submapShowUserPlane = 0x20000,
    submapScalingOn = 0x40000,
    submapHidden = 0x80000,
    submapNewConns = 0x100000,
    submapReadOnly = 0x200000,
    submapHideMarginal = 0x400000,
    submapHideCritical = 0x800000,
    submapHideNormal = 0x1000000,
    submapHideUnknown = 0x2000000,
    submapHideUnmanaged = 0x4000000,
    submapHideAcknowledged = 0x8000000,
    submapHideUser1 = 0x10000000,
    submapHideUser2 = 0x20000000,
    submapHideUnreachable = 0x40000000,
};

// State word of a map symbol record.
enum SymbolStateBit : unsigned int {
    symbolSelected = 0x1,
    symbolHighlighted = 0x2,
    symbolInvalid = 0x100,
    symbolModified = 0x200,
    symbolDeleted = 0x400,
    symbolEndpointPlaced = 0x800,
    symbolPositionPending = 0x1000,
    symbolPlaced = 0x10000,
    symbolHidden = 0x20000,
    symbolNoLabelDisplay = 0x40000,
    symbolExecutable = 0x80000,
    symbolTranslated = 0x100000,
    symbolStarCenter = 0x1000000,
    symbolMetaConn = 0x2000000,
    symbolEnd1Shadow = 0x4000000,
    symbolEnd2Shadow = 0x8000000,
    symbolRowPlaced = 0x10000000,
};

// State word of a map object record.
enum ObjectStateBit : unsigned int {
    objectPlaceholder = 0x1,
    objectModified = 0x2,
    objectRemoved = 0x4,
    objectVisited = 0x8,
    objectSelected = 0x10,
    objectHighlighted = 0x20,
    objectCapabilityChanged = 0x80,
    objectScopeMark = 0x100,
    objectTranslated = 0x200,
};

// Map-API error codes the model leaves for the requesting application.
enum MapApiError {
    mapErrNone = 0,
    mapErrNoApplication = 1,
    mapErrNoMemory = 3,
    mapErrNoObject = 80,
    mapErrObjectNotOnMap = 82,
    mapErrBadStatus = 83,
    mapErrObjectUnmanaged = 84,
    mapErrObjectAcknowledged = 87,
    mapErrMapNotOpen = 91,
    mapErrMapReadOnly = 92,
    mapErrHasChildSubmap = 101,
    mapErrNoSubmap = 102,
    mapErrBadPolicy = 103,
    mapErrLayoutNotAllowed = 104,
    mapErrBadPlaneMask = 105,
    mapErrBadPosition = 106,
    mapErrBadCreateFlags = 107,
    mapErrSubmapRefusesDelete = 108,
    mapErrWindowFirst = 110,
    mapErrWindowLast = 112,
    mapErrBadSymbolType = 121,
    mapErrBadSymbolType2 = 122,
    mapErrNoUserSubmapQuery = 141,
    mapErrBadSymbolStatus = 143,
    mapErrBadStatusSource = 144,
    mapErrBadSymbolType3 = 145,
    mapErrSourceNotSymbol = 149,
    mapErrBadIconPositionFirst = 161,
    mapErrBadIconPositionLast = 163,
    mapErrBadConnEndsFirst = 182,
    mapErrBadConnEndsLast = 186,
    mapErrConnInMetaConnSubmap = 188,
    mapErrNoWindowOpen = 208,
};
