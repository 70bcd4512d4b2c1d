// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The menu "Файл" of the main window, before "Помощь": "Открыть…" and "Сохранить…" of a
// configuration file through the standard file dialogs, and "Сравнить с прибором" (only while an
// instrument is connected), which lists every difference in a dialog of its own, and "Отчёт…"
// (shell/report_window.h). What each does
// is the core's (app/configuration_files.h); this class asks for the file and shows the result.
#pragma once

#include <QObject>
#include <QString>

#include "app/configurator.h"

class QAction;
class QMainWindow;
class QMenu;

namespace vok {

class FileMenu : public QObject {
    Q_OBJECT
public:
    FileMenu(QMainWindow* window, Configurator& core);

    void OpenConfiguration();
    void SaveConfiguration();
    void CompareWithInstrument();
    void ShowLinePanel();  // "Линия приборов…": the line panel, one per window
    void MakeReport();

private:
    QString StartFolder() const;

    QMainWindow* window_;
    Configurator& core_;
    QAction* compare_ = nullptr;
    QString lastFolder_;  // of the last file opened or saved, for this run only
    QWidget* linePanel_ = nullptr;
    QString openedFile_;  // the last file opened into the window, which a report names
};

}  // namespace vok
