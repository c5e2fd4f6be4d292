// Programs and benchmarks link real code only. The generated fakes (the map
// program's per-header archives, their call log, the topology engine's
// stand-in neighbours) are for tests; a program or benchmark that links one
// would run, or measure, code that is not the product's. The build writes
// each delivered target's link line; the build also fails a link whose
// result holds a fake's recording call (nm), which a line read here cannot
// see when a library brings the fake in.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::map<std::string, std::vector<std::string>> linkLines() {
    std::map<std::string, std::vector<std::string>> lines;
    std::ifstream in(QZ_LINK_LINES);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string target, item;
        std::getline(fields, target, '\t');
        auto& items = lines[target];
        while (std::getline(fields, item, '\t'))
            if (!item.empty()) items.push_back(item);
    }
    return lines;
}

TEST(LinkLines, NoProgramOrBenchmarkLinksAGeneratedFake) {
    auto lines = linkLines();
    ASSERT_FALSE(lines.empty()) << "no link lines in " << QZ_LINK_LINES;
    for (const char* known : {"qzw_binary", "trapd", "qztopmd"})
        EXPECT_EQ(1u, lines.count(known)) << known << " is missing from the list: the list is not whole";
    int benchmarks = 0;
    for (const auto& [target, items] : lines) {
        if (target.rfind("bench_", 0) == 0) ++benchmarks;
        for (const std::string& item : items)
            EXPECT_EQ(std::string::npos, item.find("fake")) << target << " links " << item;
    }
    if (QZ_WITH_BENCH) {
        EXPECT_GT(benchmarks, 0) << "no benchmark listed in a build with benchmarks";
    }
}

}  // namespace
