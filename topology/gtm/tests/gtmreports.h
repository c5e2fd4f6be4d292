// The gtm reports a test provokes, read back from the gtm trace file: each
// as "<routine>: <text>", the time stamp left out. Codes without the
// trace-file bit (the handlers' messages) leave no line there.
#pragma once

#include <string>
#include <vector>

class GtmReports {
public:
    GtmReports();
    ~GtmReports();
    // The lines written since the last call.
    std::vector<std::string> take();

private:
    std::string trace_;
    size_t read_ = 0;
};

// The reports as one text, a line each, for a readable failure.
std::string joined(const std::vector<std::string>& lines);
