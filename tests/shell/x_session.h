// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// An X session of a test's own: an Xvfb on a display it picks itself, optionally a window
// manager on it, and the desktop tools a user's session has (xdotool, setxkbmap), run on it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <csignal>
#include <string>
#include <vector>

namespace vok::test {

// How long a test waits for the X server, the window manager or xdotool to get something done: a
// loaded two-core machine may take seconds where an idle one takes milliseconds.
constexpr int XServerWait = 20000;

// A child process that goes with the test, even when the test crashes.
inline pid_t Spawn(const char* program, const std::vector<std::string>& arguments) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execvp(program, argv.data());
    _exit(127);
}

// What the key at a Latin letter's QWERTY place types on the Russian (ЙЦУКЕН) layout.
inline QString RussianKeysym(char letter) {
    static const char* const names[26] = {
        "Cyrillic_ef",  "Cyrillic_i",      "Cyrillic_es",       "Cyrillic_ve",   "Cyrillic_u",
        "Cyrillic_a",   "Cyrillic_pe",     "Cyrillic_er",       "Cyrillic_sha",  "Cyrillic_o",
        "Cyrillic_el",  "Cyrillic_de",     "Cyrillic_softsign", "Cyrillic_te",   "Cyrillic_shcha",
        "Cyrillic_ze",  "Cyrillic_shorti", "Cyrillic_ka",       "Cyrillic_yeru", "Cyrillic_ie",
        "Cyrillic_ghe", "Cyrillic_em",     "Cyrillic_tse",      "Cyrillic_che",  "Cyrillic_en",
        "Cyrillic_ya"};
    return QLatin1String(names[letter - 'A']);
}

class XSession {
public:
    // Xvfb with one screen of the given size; -displayfd makes it pick a free display and say
    // which when it accepts clients; -noreset keeps the keyboard map set on it between clients.
    bool Start(const QString& screen, QString& error) {
        int ready[2];
        if (pipe(ready) != 0) {
            error = QStringLiteral("pipe failed");
            return false;
        }
        server_ =
            Spawn("Xvfb", {"-displayfd", std::to_string(ready[1]), "-screen", "0",
                           (screen + QStringLiteral("x24")).toStdString(), "-nolisten", "tcp", "-noreset"});
        close(ready[1]);
        if (server_ < 0) {
            close(ready[0]);
            error = QStringLiteral("fork failed");
            return false;
        }
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 30000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        close(ready[0]);
        if (number.empty()) {
            error = QStringLiteral("Xvfb did not report a display");
            return false;
        }
        display_ = QStringLiteral(":") + QString::fromStdString(number);
        qputenv("DISPLAY", display_.toLocal8Bit());
        // No session bus: D-Bus would otherwise start one for the display on Qt's first call.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        return true;
    }

    // Openbox, as the desktop's window manager: frames, activation on click, _NET_ACTIVE_WINDOW.
    // Waits until it has taken the screen (it names itself on the root window).
    bool StartWindowManager() {
        manager_ = Spawn("openbox", {"--sm-disable"});
        for (int i = 0; i < 100; ++i) {
            if (Run(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QLatin1String("window id"))) {
                return true;
            }
            usleep(100 * 1000);
        }
        return false;
    }

    ~XSession() {
        for (const pid_t pid : {manager_, server_}) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }

    QString display() const { return display_; }

    static bool Have(const QStringList& programs) {
        for (const QString& program : programs) {
            if (QStandardPaths::findExecutable(program).isEmpty()) return false;
        }
        return true;
    }

    // Runs a tool on the display; its standard output, or a null string when it failed.
    static QString Run(const QString& program, const QStringList& arguments) {
        QProcess tool;
        tool.start(program, arguments);
        if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return {};
        const QString out = QString::fromUtf8(tool.readAllStandardOutput());
        return out.isNull() ? QStringLiteral("") : out;
    }

    static bool Xdotool(const QStringList& arguments) {
        return !Run(QStringLiteral("xdotool"), arguments).isNull();
    }

    // The keyboard map of the server, as the desktop's layout switcher sets it.
    static bool KeyboardMap(const QString& layouts) {
        return !Run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layouts}).isNull();
    }

private:
    pid_t server_ = -1;
    pid_t manager_ = -1;
    QString display_;
};

// A test program's own desktop, set up before its application starts: an Xvfb of the given size
// with Openbox framing the windows, and the platform to match. False when one of the tools is
// missing; the program then runs offscreen and its tests skip.
inline bool OpenDesktop(XSession& session, const QString& screen, const QStringList& tools) {
    const bool have = XSession::Have(tools);
    QString error;
    if (have) {
        if (!session.Start(screen, error)) qFatal("%s", qPrintable(error));
        if (!session.StartWindowManager()) qFatal("openbox did not take the screen");
    }
    qputenv("QT_QPA_PLATFORM", have ? "xcb" : "offscreen");
    qputenv("LC_ALL", "C.UTF-8");
    return have;
}

}  // namespace vok::test
