// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace vok::bench {

// Reduces timing samples to order statistics, builds rows judged against an upper bound, and
// prints rows as an aligned table on stdout. Callers summarise first, format the medians into a
// row's strings, and print once the rows are gathered, since column widths depend on all of them.
Summary Summarise(std::vector<double> samples) {
    Summary s;
    // Returning here also keeps count - 1 and front() below from running on an empty vector.
    if (samples.empty()) return s;
    std::sort(samples.begin(), samples.end());
    s.count = samples.size();
    auto rank = [&](double q) {
        // The rank counts from one, hence the - 1 below: 50 samples give ceil(49.5) = 50, index
        // 49. Under 100 samples p99 is therefore the maximum.
        const auto i = static_cast<std::size_t>(std::ceil(q * static_cast<double>(s.count)));
        return samples[std::min(s.count - 1, i == 0 ? 0 : i - 1)];
    };
    s.median =
        s.count % 2 == 1 ? samples[s.count / 2] : (samples[s.count / 2 - 1] + samples[s.count / 2]) / 2.0;
    s.p99 = rank(0.99);
    s.min = samples.front();
    s.max = samples.back();
    return s;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

Row AtMostRow(std::string comparison, std::string measured, std::string reference, double ratio, double most,
              const char* target) {
    Row row;
    row.comparison = std::move(comparison);
    row.measured = std::move(measured);
    row.reference = std::move(reference);
    row.ratio = ratio;
    row.target = target;
    // Compares the unrounded ratio: 1.0504 against 1.05 is missed, though the table prints 1.050.
    row.met = ratio <= most;
    return row;
}

std::string FormatMs(double ms) {
    char text[32];
    // The unit is chosen before rounding, so 0.99996 prints as "1000.0 us".
    if (ms < 1.0)
        std::snprintf(text, sizeof text, "%.1f us", ms * 1000.0);
    else
        std::snprintf(text, sizeof text, "%.1f ms", ms);
    return text;
}

namespace {

// Display width of UTF-8 text: code points, not bytes (the table has a few non-ASCII signs).
std::size_t Width(const std::string& text) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the two-byte "±" counts
    // once.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

void Cell(const std::string& text, std::size_t width) {
    std::fputs(text.c_str(), stdout);
    for (std::size_t i = Width(text); i < width + 2; ++i) std::fputc(' ', stdout);
}

}  // namespace

void PrintTable(const std::vector<Row>& rows) {
    const std::vector<std::string> head{
        "comparison", "ours (median)", "reference (median)", "ratio", "target", "", "notes"};
    std::vector<std::vector<std::string>> cells{head};
    for (const Row& r : rows) {
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.3f", r.ratio);
        // Without a target the verdict stays blank, whatever met holds.
        cells.push_back({r.comparison, r.measured, r.reference, ratio, r.target,
                         r.target.empty() ? "" : (r.met ? "met" : "MISSED"), r.note});
    }
    std::vector<std::size_t> widths(head.size(), 0);
    // Widths has one slot per heading, so no row may have more cells than head.
    for (const auto& line : cells)
        for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], Width(line[i]));
    for (std::size_t l = 0; l < cells.size(); ++l) {
        for (std::size_t i = 0; i < cells[l].size(); ++i) Cell(cells[l][i], widths[i]);
        std::fputc('\n', stdout);
        if (l == 0) {
            std::size_t total = 0;
            // The 2 must match the padding in Cell, or the rule and columns differ in length.
            for (std::size_t w : widths) total += w + 2;
            std::fputs(std::string(total, '-').c_str(), stdout);
            std::fputc('\n', stdout);
        }
    }
    std::fflush(stdout);
}

}  // namespace vok::bench
