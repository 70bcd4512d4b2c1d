// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "batch.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "batch_line.h"
#include "batch_measure.h"
#include "link/com_port.h"
#ifdef _WIN32
#include "console_win32.h"
#endif

namespace vok {

namespace {

void Print(std::FILE* stream, const std::string& line) {
    PrintText(stream, QString::fromStdString(line) + QLatin1Char('\n'));
}

std::filesystem::path PathOf(const QString& name) { return std::filesystem::path(name.toStdU16String()); }

BatchRunner Runner(const CommandLine& line) {
    BatchLink link;
    link.device = line.ports.first().toStdString();
    link.address = static_cast<uint8_t>(line.address);
    for (std::size_t i = 0; i < SpeedTable.size(); ++i) {
        if (SpeedTable[i] == static_cast<uint32_t>(line.speed)) link.speedIndex = static_cast<int>(i);
    }
    return BatchRunner(link);
}

// What the runner found: the output lines, then the failure line; the status.
int Finish(const BatchResult& result) {
    for (const std::string& output : result.output) Print(stdout, output);
    std::fflush(stdout);
    if (!result.error.empty()) return BatchFailure(result.status, QString::fromStdString(result.error));
    return result.status;
}

int RunSave(const CommandLine& line) { return Finish(Runner(line).Save(PathOf(line.save))); }
int RunWrite(const CommandLine& line) { return Finish(Runner(line).Write(PathOf(line.load))); }
int RunCompare(const CommandLine& line) { return Finish(Runner(line).Compare(PathOf(line.compare))); }

struct BatchAction {
    QString name;  // CommandLine::batch
    int (*run)(const CommandLine&);
};

// One row per action; the option that asks for an action sets CommandLine::batch to its name.
const std::vector<BatchAction> Actions{
    {QStringLiteral("save"), RunSave},
    {QStringLiteral("write"), RunWrite},
    {QStringLiteral("compare"), RunCompare},
    {QStringLiteral("measure"), RunMeasureAction},
};

}  // namespace

int RunBatch(const CommandLine& line) {
    if (line.OnALine()) return RunLineBatch(line);
    for (const BatchAction& action : Actions) {
        if (action.name == line.batch) return action.run(line);
    }
    return BatchFailure(exit_status::Usage, QStringLiteral("неизвестное действие %1").arg(line.batch));
}

}  // namespace vok
