#pragma once

#include <algorithm>
#include <vector>

// The middle of the timed runs: one slow run of a busy machine moves it least.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
