// Which dialog a rule node opens: the kinds are tested in a fixed order
// (a rule set before a plain root, a page node before an action node).
// Every kind the editor makes has its dialog; a rule node of another kind
// (one only a file written elsewhere can hold) opens nothing and is logged.
#include "NodeDialogs.h"
#include "aotlog.h"
#include "dnode.h"

namespace {

rsGuiCfm* none(Dnode* node) {
    AOT_ERROR << "Error! Unknown node type " << static_cast<void*>(node) << std::endl;
    return nullptr;
}

}  // namespace

rsGuiCfm* makeNodeDialog(rsGuiNode* guiNode, Widget parent, Dnode* node) {
    zrcString text = node->argumentText();
    const char* arg = text.c_str() ? text.c_str() : "";
    if (node->asRuleSet()) return new RulesetCfm(guiNode, parent, arg);
    if (node->asRootDnode()) return nullptr;
    if (node->asEventAttrDnode()) return new EventAttrCfm(guiNode, parent, arg);
    if (node->asAttrJoinDnode()) return new CorrAttrCfm(guiNode, parent, arg);
    if (node->asBlockCorrDnode()) return new BlockCfm(guiNode, parent, arg);
    if (node->asAttrDelayDnode()) return new CorrDelayCfm(guiNode, parent, arg);
    if (node->asGVCompareDnode()) return new QueryGlobalCfm(guiNode, parent, arg);
    if (node->asSetGlobalDnode()) return new SetGlobCfm(guiNode, parent, arg);
    if (node->asSetZRFieldDnode()) return new SetDbfCfm(guiNode, parent, arg);
    if (node->asZRFldCmpDnode()) return new QdbfCfm(guiNode, parent, arg);
    if (node->asZRCollCmpDnode()) return new CollCfm(guiNode, parent, arg);
    if (node->asEventThreshDnode()) return new ThresholdCfm(guiNode, parent, arg);
    if (node->asForwardCorrDnode()) return new ForwardCfm(guiNode, parent, arg);
    if (node->asTrapIDDnode()) return new TrapSetCfm(guiNode, parent, arg);
    if (node->asResolvedCorrDnode()) return new ResolveCfm(guiNode, parent, arg);
    if (node->asOverrideCorrDnode()) return new OverrideCfm(guiNode, parent, arg);
    if (node->asSetMIBDnode()) return new SetMIBCfm(guiNode, parent, arg);
    if (node->asCompareMIBDnode()) return new CompareMIBCfm(guiNode, parent, arg);
    if (node->asSetStateDnode()) return new SetStateCfm(guiNode, parent, arg);
    if (node->asPageDnode()) return new PageCfm(guiNode, parent, arg);
    if (node->asCheckRouteDnode()) return new CheckRtCfm(guiNode, parent, arg);
    if (node->asActionDnode()) return new ActionCfm(guiNode, parent, arg);
    if (node->asUserExitDnode()) return new UserExitCfm(guiNode, parent, arg);
    return none(node);
}
