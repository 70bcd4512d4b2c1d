// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The log pane's own tools: "Сохранить журнал…" (SaveLog) in the context menu of InforF, which
// writes what the pane holds into a file, and in service mode the latching button RecordTraffic
// ("Журнал в файл…"), which copies every line the pane receives into a file behind a time stamp
// (LogRecording) until it is released or the service mode closes; it sits under TstCom and is
// shown with the service panel PanelEEtoMemo.
//
// The pane keeps the newest settings::LogPaneLines lines. The older ones leave a hundredth of the
// limit at a time: removing the oldest line with every new one (QPlainTextEdit's
// maximumBlockCount) lays out the new first line each time, which made a line cost half as much
// again in a full pane as in an empty one. So the pane holds the newest LogPaneLines lines and at
// most LogPaneTrimStep more.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>

class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QPushButton;

#include "build_settings.h"

namespace vok {

inline constexpr int LogPaneTrimStep = settings::LogPaneLines / 100 > 0 ? settings::LogPaneLines / 100 : 1;

class LogRecording;
class QtControls;

class LogPaneTools : public QObject {
    Q_OBJECT
public:
    LogPaneTools(QMainWindow* window, QtControls& controls, LogRecording& recording);

    // The pane's standard context menu and SaveLog; the caller owns it.
    QMenu* ContextMenu(const QPoint& at);
    // The pane's text, one line per line, UTF-8; false after a message box when it cannot be written.
    bool SaveLog(const QString& path);

    // As TrendPanel's: asks for the file to save into; empty when the operator cancels.
    using FileChooser = std::function<QString(const QString& caption, const QString& suggestedName)>;
    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    // Removes the lines older than the newest LogPaneLines once they are more than LogPaneTrimStep.
    void TrimPane();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ChooseFileAndSaveLog();
    void ToggleTrafficRecording();

    QMainWindow* window_;
    QtControls& controls_;
    LogRecording& recording_;
    QPlainTextEdit* pane_;
    QPushButton* record_;
    QWidget* servicePanel_ = nullptr;
    FileChooser chooseFile_;
};

}  // namespace vok
