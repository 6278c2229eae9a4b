#pragma once

// vantrelctl run and timed by the end-to-end benches, start included.

#include "bench/support/BenchFigures.h"
#include "tests/e2e/RunProcess.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::bench {

// One run of vantrelctl with `args`, in milliseconds; throws when it fails.
inline double timeVantrelctl(const std::string& program, const std::vector<std::string>& environment,
                             const std::vector<std::string>& args)
{
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto start = Clock::now();
    const auto result = testing::runProcess(argv, environment);
    const double elapsed = millisecondsSince(start);
    if (result.exitCode != 0)
        throw std::runtime_error("vantrelctl failed: " + result.err);
    return elapsed;
}

// The median of `runs` listings with `vantrelctl windows --json`.
inline double medianListing(const std::string& program, const std::vector<std::string>& environment, int runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
        times.push_back(timeVantrelctl(program, environment, {"windows", "--json"}));
    return median(times);
}

} // namespace vantrel::bench
