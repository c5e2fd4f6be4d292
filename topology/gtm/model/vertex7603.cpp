// The vertex model object.
#include "gtmnametree.h"

Vertex7603::~Vertex7603() {
    removeFromSimpleConnPartners();
    removeMemberFromGraphs(*this, "Vertex7603: destructor");
}

handlerReturnCode DeleteOldSapIfEmpty(Dn* sap) {
    const char* label = "DeleteOldSapIfEmpty";
    if (sap == nullptr) return HANDLER_DONE;
    Top* t = _rootName.getInstance(sap);
    auto* s = t != nullptr ? dynamic_cast<Sap2*>(t) : nullptr;
    if (s == nullptr) return HANDLER_DONE;
    // Views of the SAP's sets: forgotten, never freed.
    ObjectLstSet users, providers;
    s->HandleUserEntityNames(GET, users);
    bool unused = users.length() == 0;
    users.restart();
    if (unused) {
        s->HandleProviderEntityNames(GET, providers);
        unused = providers.length() == 0;
        providers.restart();
    }
    if (!unused) return HANDLER_DONE;
    if (_rootName.deleteInstance(sap) == 5) {
        GtmForwardError(label);
        return static_cast<handlerReturnCode>(GtmGetError());
    }
    return HANDLER_DONE;
}
