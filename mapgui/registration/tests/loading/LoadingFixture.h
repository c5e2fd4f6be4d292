// A station for the registry loaders: a real object database with the
// fields the tests name, the real atlas, path manager, application manager,
// parser and records, and registration directories of the test's own.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "appmgr/AppManager.h"
#include "appmgr/PathManager.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "objdb_setup.h"
#include "qzguitest_fakes.h"
#include "qztest.h"
#include "qzwdb.h"
#include "registration/App.h"
#include "registration/Parser.h"

class LoadingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        qzfake::clear();
        ownName = "TestProgram";
        qzfake::onCall<const char*>("getAppName", [this](const void*) { return ownName.c_str(); });
        ASSERT_TRUE(qztest::openObjectDatabase());
        root = qztest::makeTempDir("regload");
        for (const char* d : {"registration", "symbols", "bitmaps", "fields"})
            ASSERT_EQ(mkdir((root + "/" + d).c_str(), 0755), 0);
        setenv("QZwRegDir", (root + "/registration").c_str(), 1);
        setenv("QZwSymDir", (root + "/symbols").c_str(), 1);
        setenv("QZwBitmapDir", (root + "/bitmaps").c_str(), 1);
        setenv("QZwFieldDir", (root + "/fields").c_str(), 1);
    }

    // Once the fields are made: the atlas reads them into its cache.
    void start() {
        atlas = new Atlas(0, 15, 600, 500, 60, 30);
        pathmgr = new PathManager;
        manager = new AppManager;
    }

    void TearDown() override { qzfake::clear(); }

    void file(const std::string& relative, const std::string& text) {
        std::string path = root + "/" + relative;
        for (size_t slash = path.find('/', root.size() + 1); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            mkdir(path.substr(0, slash).c_str(), 0755);
        qztest::writeFile(path, text);
    }

    QZwFieldId boolCapability(const char* name) {
        return QZwDbCreateField(name, qzwBooleanField, QZW_CAPABILITY_FIELD);
    }

    // Every Boolean capability field of the station's base field file.
    void baseCapabilities() {
        std::ifstream in(QZW_BASE_FIELDS);
        std::stringstream all;
        all << in.rdbuf();
        std::string text = all.str();
        std::regex field("Field \"([^\"]+)\" \\{([^}]*)\\}");
        for (std::sregex_iterator it(text.begin(), text.end(), field), end; it != end; ++it) {
            std::string body = (*it)[2];
            if (body.find("Type Boolean") != std::string::npos && body.find("Capability") != std::string::npos) {
                ASSERT_NE(boolCapability((*it)[1].str().c_str()), 0u) << (*it)[1];
            }
        }
    }

    App* registered(const char* name) { return manager->findApp(name); }

    // The queued messages, joined, without taking them.
    std::string messages() {
        std::string all;
        char** m = getParserErrors(0);
        for (char** p = m; p != nullptr && *p != nullptr; ++p)
            all += *p;
        free(m);
        return all;
    }

    std::string root;
    std::string ownName;
    AppManager* manager = nullptr;
};
