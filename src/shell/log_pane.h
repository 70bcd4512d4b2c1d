// The log pane's own tools: "Сохранить журнал…" (SaveLog) in the context menu of InforF, which
// writes what the pane holds into a file, and in the service panel PanelEEtoMemo the latching
// button RecordTraffic ("Журнал в файл…"), which copies every line the pane receives into a file
// behind a time stamp (LogRecording) until it is released or the service mode closes.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>

class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace vok {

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

private:
    void SaveLogClick();
    void RecordTrafficClick();

    QMainWindow* window_;
    QtControls& controls_;
    LogRecording& recording_;
    QPlainTextEdit* pane_;
    QPushButton* record_;
    FileChooser chooseFile_;
};

}  // namespace vok
