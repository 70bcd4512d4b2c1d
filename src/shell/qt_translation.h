// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Qt's own texts in Russian, as everything else the window shows: the file dialogs ("Папка",
// "Открыть", "Отмена", the overwrite question) and the standard buttons. The Windows program
// carries Qt's translation in its resources (:/translations/qtbase_ru.qm, taken from Debian's
// qt6-translations-l10n when it is built); elsewhere the translation Qt has installed is loaded
// (Debian: the same package). Without one, Qt's texts stay English and nothing else changes.
#pragma once

class QCoreApplication;

namespace vok {

// Installs the translation into application; false when none was found.
bool LoadQtTranslation(QCoreApplication& application);

}  // namespace vok
