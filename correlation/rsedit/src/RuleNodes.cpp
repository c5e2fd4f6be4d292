/*
 * Turns a kind number into a newly allocated rule node, giving some kinds their starting values on
 * the way. Nothing here keeps the node, so it passes to the caller.
 */
#include "RuleNodes.h"

#include "actiondnode.h"
#include "checkroutednode.h"
#include "comparemibdnode.h"
#include "corrdnode.h"
#include "delaydnodes.h"
#include "eventattrdnode.h"
#include "globaldnodes.h"
#include "joindnodes.h"
#include "pagednode.h"
#include "setmibdnode.h"
#include "setstatednode.h"
#include "threshdnode.h"
#include "trapdnodes.h"
#include "userexitdnode.h"
#include "zrcollcmpdnode.h"
#include "zrfielddnodes.h"

// The case numbers are the same kinds that NodeKinds.h bounds with kFirstKind and kLastKind, so a
// new kind needs a case here as well as a higher bound there.
Dnode* newRuleNode(int kind) {
    switch (kind) {
    case 1: return new EventAttrDnode("", nullptr);
    case 2: return new AttrJoinDnode();
    case 3: {
        // Asked with the community most agents answer, until one is typed.
        auto* n = new CompareMIBDnode();
        n->setCommunity("public");
        return n;
    }
    case 4: return new ForwardCorrDnode();
    case 5: return new ZRFldCmpDnode();
    case 6: return new GVCompareDnode();
    case 7: return new ActionDnode("");
    case 8: return new TrapIDDnode();
    case 9: return new AttrDelayDnode();
    case 10: return new SetMIBDnode();
    case 11: return new BlockCorrDnode();
    case 12: return new SetZRFieldDnode();
    // Set to the literal 0 until another value is chosen.
    case 13: return new SetGlobalDnode("", "0");
    case 14: return new UserExitDnode();
    case 15: return new EventThreshDnode();
    case 16: return new SetStateDnode();
    case 17: return new CheckRouteDnode();
    case 18: return new ResolvedCorrDnode();
    // The "contained in" test.
    case 19: return new ZRCollCmpDnode("", "", 1);
    case 20: return new OverrideCorrDnode();
    case 21: return new PageDnode();
    // The root's kind 0 has no case and ends here just as 22 does, so callers must be ready for
    // null.
    default: return nullptr;
    }
}
