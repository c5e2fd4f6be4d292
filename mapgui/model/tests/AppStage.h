// Applications for the model's tests: fake application records whose event
// interests a test sets, the application manager's fake answering from them,
// and what the map sends them captured by event kind.
#pragma once

#include <stdlib.h>
#include <string.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "appmgr/AppManager.h"
#include "qzguitest_fakes.h"
#include "qzwmapinfo.h"
#include "registration/App.h"

namespace maptest {

struct Sent {
    int kind;
    std::vector<unsigned> ids;
    std::vector<int> scopes;
    std::vector<bool> withFields;
};

class AppStage {
public:
    AppList apps;
    std::vector<App*> appRecords;
    std::vector<Sent> sent;

    // An application interested in the kinds given; the first one also makes
    // the application manager exist.
    App* app(const char* name, std::initializer_list<int> kinds) {
        App* a = new App;
        a->name_ = strdup(name);
        for (int k : kinds) a->eventInterest_[k] = 1;
        appRecords.push_back(a);
        apps.add(a);
        static char managerHandle;
        AppManager::appmgr = reinterpret_cast<AppManager*>(&managerHandle);
        appmgr = AppManager::appmgr;
        return a;
    }

    std::vector<Sent> sentOf(int kind) const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.kind == kind) out.push_back(s);
        return out;
    }
    std::vector<int> kinds() const {
        std::vector<int> out;
        for (const Sent& s : sent) out.push_back(s.kind);
        return out;
    }

    // The application manager's answers and the senders' capture.
    void installApps() {
        using qzfake::onCall;
        onCall<AppList*>("AppManager::appList", [this](const void*) { return &apps; });
        onCall<int, int>("AppManager::countInterestedApps", [this](const void*, int kind) {
            int n = 0;
            for (App* a : appRecords) n += a->eventInterest(kind) != 0;
            return n;
        });
        auto objects = [this](int kind) {
            return [this, kind](const void*, QZwObjectList* l) {
                Sent s{kind, {}, {}, {}};
                for (int i = 0; i < l->count; ++i) {
                    s.ids.push_back(l->objects[i].object_id);
                    s.scopes.push_back(l->objects[i].op_scope);
                    s.withFields.push_back(l->objects[i].field_values != nullptr);
                }
                sent.push_back(s);
            };
        };
        const std::pair<int, const char*> objectSenders[] = {
            {15, "App::sendConfirmDeleteObjects"},   {18, "App::sendConfirmCreateObjects"},
            {21, "App::sendConfirmManageObjects"},   {22, "App::sendConfirmUnmanageObjects"},
            {26, "App::sendConfirmObjectStatus"},    {27, "App::sendConfirmCompoundStatus"},
            {28, "App::sendConfirmCapabilityChange"}, {33, "App::sendConfirmAcknowledgeObjects"},
            {34, "App::sendConfirmUnacknowledgeObjects"}};
        for (auto& k : objectSenders) onCall<void, QZwObjectList*>(k.second, objects(k.first));
        auto symbols = [this](int kind) {
            return [this, kind](const void*, QZwSymbolList* l) {
                Sent s{kind, {}, {}, {}};
                for (int i = 0; i < l->count; ++i) s.ids.push_back(l->symbols[i].symbol_id);
                sent.push_back(s);
            };
        };
        const std::pair<int, const char*> symbolSenders[] = {{14, "App::sendConfirmDeleteSymbols"},
                                                              {17, "App::sendConfirmCreateSymbols"},
                                                              {23, "App::sendConfirmHideSymbols"},
                                                              {24, "App::sendConfirmUnhideSymbols"},
                                                              {25, "App::sendConfirmSymbolStatus"}};
        for (auto& k : symbolSenders) onCall<void, QZwSymbolList*>(k.second, symbols(k.first));
        auto submaps = [this](int kind) {
            return [this, kind](const void*, QZwSubmapList* l) {
                Sent s{kind, {}, {}, {}};
                for (int i = 0; i < l->count; ++i) s.ids.push_back(l->submaps[i].submap_id);
                sent.push_back(s);
            };
        };
        onCall<void, QZwSubmapList*>("App::sendConfirmDeleteSubmaps", submaps(16));
        onCall<void, QZwSubmapList*>("App::sendConfirmCreateSubmaps", submaps(19));
        onCall<void, QZwSubmapInfo*, QZwSymbolInfo*, QZwSymbolInfo*, QZwSymbolInfo*>(
            "App::sendConfirmCreateMetaConnection",
            [this](const void*, QZwSubmapInfo* sub, QZwSymbolInfo* meta, QZwSymbolInfo* e1, QZwSymbolInfo* e2) {
                sent.push_back(Sent{32, {sub->submap_id, meta->symbol_id, e1 ? e1->symbol_id : 0u,
                                         e2 ? e2->symbol_id : 0u}, {}, {}});
            });
    }

    // Deletes the application records and forgets the application manager;
    // what was sent stays for the test to read.
    void clearApps() {
        AppManager::appmgr = nullptr;
        appmgr = nullptr;
        for (App* a : appRecords) {
            free(a->name_);
            a->name_ = nullptr;
            delete a;
        }
        appRecords.clear();
    }
};

}  // namespace maptest
