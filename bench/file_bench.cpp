// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Opening a configuration file as the batch actions and "Открыть…" open it: read from the disk,
// parsed, checked and applied to an instrument of its layout, refused or accepted. The worst files
// of the 1 MiB the reader allows (as many short keys as fit, at the top and among the values, one
// cut short, a valid file padded with blanks, one long string, deep nesting) against a normal
// file. The reader is meant to be linear in the size of the file, so every one of them is held to
// 100 ms whatever the machine; the ratio to the normal file shows the size's own share.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/configuration_file.h"
#include "benches.h"
#include "configured_image.h"
#include "simulator.h"
#include "store/file_store.h"

namespace vok::bench {
namespace {

constexpr std::size_t Limit = 1 << 20;
constexpr double TargetMs = 100.0;

std::string NormalFile() {
    TInstrument in;
    in.SelectLayout(sim::DefaultVersion);
    in.ED = sim::ConfiguredImage(sim::DefaultVersion, 1, 3);
    return ConfigurationText(in);
}

// Short distinct keys ("k1": 0, "k2": 0, ...) until the text is nearly at the limit.
std::string ManyKeys(std::string head, const std::string& tail, std::size_t size) {
    for (std::size_t k = 0; head.size() + tail.size() + 16 < size; ++k)
        head += "\"k" + std::to_string(k) + "\":0,";
    head.pop_back();
    return head + tail;
}

struct Hostile {
    const char* name;
    std::function<std::string()> make;
};

// The file read, parsed, checked and applied; whether it was accepted.
bool Open(const std::string& path) {
    std::string text, problem;
    if (!ReadWholeFile(path, text, problem)) return false;
    const ParsedConfiguration parsed = ParseConfigurationText(text);
    return CheckConfiguration(parsed).empty();
}

Summary Time(const std::string& path, int runs, bool& accepted) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        accepted = Open(path);
        ms.push_back(MillisecondsSince(start));
    }
    return Summarise(ms);
}

}  // namespace

std::vector<Row> FileBench(int runs) {
    const std::string normal = NormalFile();
    const std::string prefix = "{\"format\":\"vok8150-config\",\"version\":1,";
    const std::vector<Hostile> hostile{
        {"1 MiB of short keys at the top", [&] { return ManyKeys(prefix, "}", Limit); }},
        {"1 MiB of short keys among the values",
         [&] {
             return ManyKeys(prefix + "\"firmware\":\"v.01.91.0003\",\"layout\":32,\"values\":{",
                             "},\"image\":\"" + std::string(2048, '0') + "\"}", Limit);
         }},
        {"70,000 short keys, cut short",
         [&] { return ManyKeys(prefix, "", 70000 * 9).substr(0, 70000 * 9 - 5); }},
        {"a normal file padded with blanks to 1 MiB",
         [&] {
             return normal.substr(0, normal.size() - 2) + std::string(Limit - normal.size() - 1, ' ') + "}";
         }},
        {"an image of 1 MiB",
         [&] {
             std::string text = normal;
             const std::size_t at = text.find("\"image\": \"") + 10;
             return text.insert(at, std::string(Limit - text.size() - 1, '0'));
         }},
        {"1 MiB of nesting under an unknown key",
         [&] { return prefix + "\"x\":" + std::string(Limit - prefix.size() - 8, '[') + "]"; }},
    };

    char folder[] = "/tmp/vok8150-file-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) throw std::runtime_error("no temporary folder");
    const auto write = [&](const std::string& name, const std::string& text) {
        const std::string path = std::string(folder) + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    const std::string normalPath = write("normal.vokcfg.json", normal);
    bool accepted = false;
    Time(normalPath, 3, accepted);  // warm: the page cache and the allocator
    const Summary reference = Time(normalPath, runs, accepted);
    if (!accepted) throw std::runtime_error("the normal file was refused");

    std::vector<Row> rows;
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        const std::string text = hostile[i].make();
        if (text.size() > Limit) throw std::runtime_error(std::string(hostile[i].name) + ": above the limit");
        const std::string path = write("hostile-" + std::to_string(i) + ".vokcfg.json", text);
        const Summary measured = Time(path, runs, accepted);
        std::remove(path.c_str());
        Row row;
        row.comparison = std::string("open: ") + hostile[i].name;
        row.measured = FormatMs(measured.median);
        row.reference = FormatMs(reference.median) + " a normal file";
        row.ratio = measured.median / reference.median;
        row.target = "< 100 ms";
        row.met = measured.p99 < TargetMs;
        char note[128];
        std::snprintf(note, sizeof note, "%zu bytes, %s, %zu runs, p99 %s", text.size(),
                      accepted ? "accepted" : "refused", measured.count, FormatMs(measured.p99).c_str());
        row.note = note;
        rows.push_back(row);
    }
    std::remove(normalPath.c_str());
    rmdir(folder);
    return rows;
}

}  // namespace vok::bench
