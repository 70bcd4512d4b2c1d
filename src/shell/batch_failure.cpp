// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "batch_failure.h"

#include <cstdio>
#include <string_view>

#ifdef _WIN32
#include "console_win32.h"
#endif

namespace vok {

// Turns a failure into one console line and hands the given status back, so that a caller can
// print and return in one statement; the Outcome overload words its text first, then goes through
// the QString one, which ends in PrintText().
void PrintText(std::FILE* stream, const QString& text) {
#ifdef _WIN32
    const QByteArray utf8 = text.toUtf8();
    WriteText(stream, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
#else
    std::fputs(text.toLocal8Bit().constData(), stream);
#endif
    std::fflush(stream);
}

int BatchFailure(int status, const QString& text) {
    PrintText(stderr, QStringLiteral("vok8150-config: ") + text + QLatin1Char('\n'));
    return status;
}

int BatchFailure(int status, const Outcome& outcome, const std::string& where) {
    return BatchFailure(status, QString::fromStdString(OutcomeText(outcome, Wording::CommandLine, where)));
}

}  // namespace vok
