// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Samples of one measured quantity and the table the benchmark prints.
//
// These machines are noisy, so every comparison is measured side by side in one run and reported
// by its median (and p99 where the tail matters), never by a single run or a mean.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace vok::bench {

struct Summary {
    std::size_t count = 0;
    double median = 0;
    double p99 = 0;
    double min = 0;
    double max = 0;
};

// Order statistics of the samples (nearest rank); all zero for no samples.
Summary Summarise(std::vector<double> samples);

// Milliseconds elapsed on the monotonic clock since start.
double MillisecondsSince(std::chrono::steady_clock::time_point start);

// One line of the result table: what was compared, the two medians and their ratio.
struct Row {
    std::string comparison;
    std::string measured;   // ours
    std::string reference;  // what it is compared with
    double ratio = 0;
    std::string target;  // e.g. "<= 1.03"
    bool met = false;
    std::string note;  // p99, sample count, ...
};

// A row whose ratio may be at most `most`: met when it is no more; target shows the bound
// ("<= 1.05"). The note is the caller's.
Row AtMostRow(std::string comparison, std::string measured, std::string reference, double ratio, double most,
              const char* target);

void PrintTable(const std::vector<Row>& rows);

std::string FormatMs(double ms);

}  // namespace vok::bench
