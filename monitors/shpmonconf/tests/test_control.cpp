// The monitor's process: found by its program, stopped with SIGTERM, and on
// a restart the new one started only once the old one has gone, with the
// stand-in at /usr/QZ/bin/shpmon.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "qztest.h"
#include "shpmon_control.h"
#include "shpmon_settings.h"

namespace {

std::vector<std::string> logLines() {
    std::vector<std::string> out;
    std::istringstream in(qztest::readFile("/usr/QZ/log/shpmon.log"));
    std::string line;
    while (std::getline(in, line)) out.push_back(line.substr(line.find(' ', 11) + 1));
    return out;
}

bool logHas(const std::string& text, size_t count = 1) {
    size_t n = 0;
    for (const std::string& l : logLines())
        if (l.find(text) != std::string::npos) ++n;
    return n >= count;
}

TEST(ShpmonControl, RestartStopsTheOldBeforeTheNewStarts) {
    ASSERT_EQ(access(kShpmonProgram, X_OK), 0) << "the stand-in is staged";
    mkdir("/usr/QZ/conf", 0755);
    mkdir("/usr/QZ/log", 0755);
    qztest::writeFile("/usr/QZ/conf/shpmon.conf", "PollingRate:::::60\nFilesystem:::90\n");
    EXPECT_EQ(findmonitor(), 0);

    // A program whose arguments name the monitor is not the monitor.
    pid_t impostor = qztest::startProgram({"/bin/sh", "-c", "exec sleep 600", kShpmonProgram});
    pid_t first = startMonitor();
    ASSERT_GT(first, 0);
    ASSERT_TRUE(qztest::eventually([] { return logHas("settings: PollingRate 60 Filesystem 90"); }, 30000));
    EXPECT_EQ(findmonitor(), first);

    qztest::writeFile("/usr/QZ/conf/shpmon.conf", "PollingRate:::::30\nDynamicIncrease:1\n");
    pid_t second = restartMonitor(findmonitor());
    ASSERT_GT(second, 0);
    ASSERT_TRUE(qztest::eventually([] { return logHas("DynamicIncrease 1"); }, 30000));
    EXPECT_FALSE(qztest::processAlive(first));
    EXPECT_EQ(findmonitor(), second);
    // The old one logged its end before the new one its start.
    std::vector<std::string> lines = logLines();
    std::vector<std::string> events;
    for (const std::string& l : lines) events.push_back(l.substr(l.find(':') + 2, 5));
    EXPECT_EQ(events, (std::vector<std::string>{"start", "setti", "ends", "start", "setti"}));

    EXPECT_TRUE(stopMonitor(second));
    EXPECT_EQ(findmonitor(), 0);
    EXPECT_TRUE(logHas("ends", 2));
    EXPECT_TRUE(qztest::processAlive(impostor)) << "only the monitor is touched";
    qztest::stopProgram(impostor);
}

TEST(ShpmonControl, MonitorThatIgnoresTermIsKilledAfterTheWait) {
    // A monitor that will not end on SIGTERM (here: blocked before exec).
    pid_t stubborn = qztest::startProgram({"/bin/sh", "-c", "trap '' TERM; exec " + std::string(kShpmonProgram)});
    ASSERT_GT(stubborn, 0);
    ASSERT_TRUE(qztest::eventually([] { return findmonitor() != 0; }, 30000));
    EXPECT_TRUE(stopMonitor(findmonitor(), 300));
    EXPECT_EQ(findmonitor(), 0);
    qztest::waitExit(stubborn, 5000);
}

TEST(ShpmonControl, ApplyActsOnTheMonitorAsItsModeSays) {
    mkdir("/usr/QZ/conf", 0755);
    mkdir("/usr/QZ/log", 0755);
    // Only the settings are written: the monitor is left as it is.
    EXPECT_EQ(applyMonitorControl(0, true, false), "");
    EXPECT_EQ(findmonitor(), 0);
    // A mode and no monitor: one is started.
    EXPECT_EQ(applyMonitorControl(1, false, false), "");
    ASSERT_TRUE(qztest::eventually([] { return findmonitor() != 0; }, 30000));
    pid_t first = findmonitor();
    // A mode and a monitor: restarted, even with nothing changed.
    EXPECT_EQ(applyMonitorControl(0, false, false), "");
    EXPECT_FALSE(qztest::processAlive(first));
    ASSERT_TRUE(qztest::eventually([] { return findmonitor() != 0; }, 30000));
    pid_t second = findmonitor();
    EXPECT_NE(second, first);
    // "No Monitor" given on the command line only: the monitor stays.
    EXPECT_EQ(applyMonitorControl(2, false, false), "");
    EXPECT_EQ(findmonitor(), second);
    // Chosen in the status box: it is stopped and said.
    EXPECT_EQ(applyMonitorControl(2, false, true), "Shpmon has been terminated.\n");
    EXPECT_EQ(findmonitor(), 0);
    EXPECT_EQ(applyMonitorControl(2, false, true), "");
}

}  // namespace
