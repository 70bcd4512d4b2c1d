// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// vok8150-config: the configurator's program. Everything it does lives in the shell library.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <memory>

#include "application.h"
#include "batch.h"
#include "build_settings.h"
#include "command_line.h"
#include "font_warm_up.h"
#include "params/instrument.h"
#include "start_up.h"
#ifdef _WIN32
// shellapi.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "console_win32.h"
#endif

namespace {

void Print(std::FILE* stream, const QString& text) { vok::PrintText(stream, text); }

// The arguments without the program's name. On Windows argv is in the ANSI code page, which under
// an English one has no letter for a Russian name or file name (they would arrive as "?"): the
// wide command line is read instead, as Qt itself reads it for its application object.
QStringList ProgramArguments(int argc, char** argv) {
    QStringList arguments;
#ifdef _WIN32
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) arguments << QString::fromWCharArray(wide[i]);
        LocalFree(static_cast<HLOCAL>(wide));
        return arguments;
    }
#endif
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    vok::AttachParentConsole();
#endif
    // Read before any window system is opened, so --help, --version and the batch actions need no
    // display.
    const QStringList arguments = ProgramArguments(argc, argv);
    const QString program = QStringLiteral("vok8150-config");
    const vok::CommandLine line = vok::ParseCommandLine(arguments);
    if (!line.error.isEmpty()) {
        return vok::BatchFailure(vok::exit_status::Usage,
                                 line.error + QStringLiteral(" (справка: %1 --help)").arg(program));
    }
    if (line.help) {
        Print(stdout, vok::UsageText(program));
        return vok::exit_status::Ok;
    }
    if (line.version) {
        Print(stdout, program + QStringLiteral(" ") + QLatin1String(vok::settings::ProgramVersion) +
                          QStringLiteral("\n"));
        return vok::exit_status::Ok;
    }
    if (!line.batch.isEmpty()) {
        const std::unique_ptr<QCoreApplication> batch = vok::BatchApplication(argc, argv, line);
        return vok::RunBatch(line);
    }

    vok::TInstrument& instrument = vok::CreateInstrument();
    vok::FontWarmUp fonts;
    vok::Application application(argc, argv);
    try {
        const vok::StartedProgram running = vok::StartProgram(instrument, fonts, line.demo, line.ports);
        application.exec();
    } catch (const std::exception& error) {
        vok::Application::ShowError(QString::fromUtf8(error.what()));
    } catch (...) {
        vok::Application::ShowError(QString());
    }
    return 0;
}
