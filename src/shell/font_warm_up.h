// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Loads the system's font configuration on a helper thread while the application starts up.
//
// Reading the configuration and font caches is the largest single cost of a Qt window's start
// (it comes with the first text measured) and needs nothing of Qt; done beside the application's
// own start it is ready when the window is built. Where there is no fontconfig this does nothing.
#pragma once

#include <thread>

namespace vok {

class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Returns once the configuration is loaded; call before the first text is measured, so that
    // Qt finds it loaded rather than loading a second one of its own.
    void Wait();

private:
    std::thread thread_;
};

}  // namespace vok
