// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "view/questions.h"

#include <string>

namespace vok {
namespace {

// The first sentence of every question about edits the instrument has not taken.
constexpr std::string_view UnwrittenEdits = "Конфигурация в окне изменена и не записана в прибор.";

// The joined text is a temporary of the caller's expression: it lives until question or choose has
// returned, which is as long as their string_view needs it.
std::string AboutUnwritten(std::string_view question) {
    return std::string(UnwrittenEdits) + " " + std::string(question);
}

}  // namespace

// The action begins the second sentence: "Открыть файл" becomes "Открыть файл и заменить
// изменения?".
bool AskReplaceEdits(Controls& controls, std::string_view action) {
    return controls.question(AboutUnwritten(std::string(action) + " и заменить изменения?"));
}

bool AskLeaveUnwritten(Controls& controls) { return controls.question(AboutUnwritten("Выйти без записи?")); }

BeforeLeaving AskWriteBeforeLeaving(Controls& controls) {
    // The cases go by the place of each button text in the list, so the two are changed together.
    switch (controls.choose(AboutUnwritten("Записать её перед выходом?"),
                            {"Записать", "Выйти без записи", "Отмена"})) {
        case 0:
            return BeforeLeaving::Write;
        case 1:
            return BeforeLeaving::Leave;
        // Both the third button (2) and a box closed without an answer (-1) keep the window open.
        default:
            return BeforeLeaving::Stay;
    }
}

bool AskWriteFactory(Controls& controls) {
    return controls.question(
        "Записать в прибор заводские установки? Текущая конфигурация прибора будет заменена.");
}

}  // namespace vok
