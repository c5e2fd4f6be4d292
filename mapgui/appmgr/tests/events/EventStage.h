// Applications whose command tables hold instances connected over real
// socket pairs, so a test reads what each connection was sent; the current
// map's info comes from the scripted atlas and map.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "qzguitest_fakes.h"
#include "qzwmapinfo.h"
#include "qzwmsgchannel.h"
#include "registration/App.h"

namespace eventstage {

// A map object only for the scripted answers of its fake members.
class StageMap : public Map {
public:
    StageMap() : Map(nullptr) {}
    long snapshotTime() override { return 0; }
};

// One connected instance: the map's end and the application's end.
struct Connection {
    _MsgChannel application;
    _MsgChannel* map = nullptr;
    ~Connection() { delete map; }
    // The next message on the application's end, or false at the end of the
    // connection.
    bool read(_APiMsg& message) { return message.receive(&application) >= 0; }
    // Nothing more waits (the map's end was closed and everything sent read).
    bool atEnd() {
        _APiMsg m;
        return m.receive(&application) < 0;
    }
};

class EventStage : public ::testing::Test {
protected:
    _MsgChannel listener;
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<App*> apps;
    std::vector<Command*> commands;
    std::vector<CmdInstance*> instances;
    AppList registry;
    // Stand-ins only ever used through their fakes' scripted answers.
    alignas(16) unsigned char atlasHandle[64] = {};
    StageMap* stageMap = nullptr;
    alignas(16) unsigned char managerHandle[64] = {};
    bool mapCurrent = true;
    int mapInfosMade = 0;

    void SetUp() override {
        qzfake::clear();
        stageMap = new StageMap;
        ASSERT_GE(listener.advertise(0, 5), 0);
        // Commands are keyed by themselves.
        qzfake::onCall<int, const void*, const void*>("CommandList::keyCmp",
                                                      [](const void*, const void* a, const void* b) {
                                                          return a < b ? -1 : (a > b ? 1 : 0);
                                                      });
        atlas = reinterpret_cast<Atlas*>(atlasHandle);
        qzfake::onCall<Map*>("Atlas::map", [this](const void*) -> Map* {
            return mapCurrent ? stageMap : nullptr;
        });
        qzfake::onCall<QZwMapInfo*>("Map::createMapInfo", [this](const void*) {
            ++mapInfosMade;
            auto* m = static_cast<QZwMapInfo*>(calloc(1, sizeof(QZwMapInfo)));
            m->map_name = strdup("current");
            m->permissions = 2;
            m->creation_time = 1234;
            m->root_submap_id = 1;
            return m;
        });
        AppManager::appmgr = reinterpret_cast<AppManager*>(managerHandle);
        qzfake::onCall<AppList*>("AppManager::appList", [this](const void*) { return &registry; });
        qzfake::onCall<App*, const char*>("AppManager::findApp", [this](const void*, const char* name) {
            return registry.find(name);
        });
    }

    void TearDown() override {
        for (CmdInstance* i : instances) delete i;
        for (Command* c : commands) {
            delete c->instances;
            delete c;
        }
        for (App* a : apps) {
            delete a->commandTable_;
            free(a->name_);
            delete a;
        }
        connections.clear();
        AppManager::appmgr = nullptr;
        atlas = nullptr;
        delete stageMap;
        qzfake::clear();
    }

    App* app(const char* name) {
        App* a = new App;
        a->name_ = strdup(name);
        a->commandTable_ = new CommandList;
        apps.push_back(a);
        registry.add(a);
        return a;
    }
    Command* command(App* a, bool own) {
        Command* c = new Command;
        c->instances = new CmdInstanceList;
        commands.push_back(c);
        static_cast<_Hash*>(a->commandTable_)->insert(c, c);
        if (own) a->command_ = c;
        return c;
    }
    // A started instance; connected unless told otherwise.
    Connection* instance(Command* c, unsigned pid, bool connected = true) {
        CmdInstance* i = new CmdInstance(pid, c);
        i->pid = pid;
        i->command = c;
        instances.push_back(i);
        static_cast<_Hash*>(c->instances)->insert(reinterpret_cast<void*>(static_cast<uintptr_t>(pid)), i);
        if (!connected) return nullptr;
        auto conn = std::make_unique<Connection>();
        EXPECT_NE(conn->application.call(listener.port()), 0);
        conn->map = listener.answer();
        EXPECT_NE(conn->map, nullptr);
        i->channel = conn->map;
        connections.push_back(std::move(conn));
        return connections.back().get();
    }
    // Closes the map's ends, so a reader sees what was sent and then the end.
    void closeMapEnds() {
        for (auto& c : connections)
            if (c->map != nullptr) c->map->shutdown();
    }
};

}  // namespace eventstage
