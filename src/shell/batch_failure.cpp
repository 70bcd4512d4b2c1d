// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "batch_failure.h"

#include <cstdio>

namespace vok {

int BatchFailure(int status, const QString& text) {
    std::fputs((QStringLiteral("vok8150-config: ") + text + QLatin1Char('\n')).toLocal8Bit().constData(),
               stderr);
    std::fflush(stderr);
    return status;
}

int BatchFailure(int status, const Outcome& outcome, const std::string& where) {
    return BatchFailure(status, QString::fromStdString(OutcomeText(outcome, Wording::CommandLine, where)));
}

}  // namespace vok
