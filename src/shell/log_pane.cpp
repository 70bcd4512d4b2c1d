// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "log_pane.h"

#include <QAction>
#include <QBoxLayout>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "app/log_recording.h"
#include "application.h"
#include "build_settings.h"
#include "log_follow.h"
#include "qt_controls.h"
#include "trend_panel.h"
#include "view/report_line.h"

namespace vok {

namespace {

// The tools work on a window that is already built: the constructor finds the pane, the service
// panel and TstCom by object name. A line reported through controls_.lineAppended goes first to
// the recording and then to TrimPane, so the recording has it before older lines leave the pane.
// Saving takes the text the pane holds at that moment, whereas recording gets lines as they
// arrive. Both ask for their file through chooseFile_, which a test or another caller may replace,
// and suggest a name stamped with the current time.
QString Stamped(const QString& pattern) { return QDateTime::currentDateTime().toString(pattern); }

// The box layout, at any depth under layout, that holds widget.
QBoxLayout* LayoutHolding(QLayout* layout, QWidget* widget) {
    // Depth first; a layout item that is a widget or a spacer returns a null layout(), which ends
    // the recursion there. A grid is searched but never returned, since the caller needs an index
    // in a row or column.
    if (!layout) return nullptr;
    if (auto* box = qobject_cast<QBoxLayout*>(layout); box && box->indexOf(widget) >= 0) return box;
    for (int i = 0; i < layout->count(); ++i) {
        if (QBoxLayout* found = LayoutHolding(layout->itemAt(i)->layout(), widget)) return found;
    }
    return nullptr;
}

}  // namespace

LogPaneTools::LogPaneTools(QMainWindow* window, QtControls& controls, LogRecording& recording)
    : QObject(window),
      window_(window),
      controls_(controls),
      recording_(recording),
      pane_(window->findChild<QPlainTextEdit*>(QStringLiteral("InforF"))) {
    // A log has nothing to undo, and the history would keep every line the pane ever had.
    pane_->setUndoRedoEnabled(false);
    new LogFollow(pane_);
    pane_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pane_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The position comes in the viewport's coordinates, as scroll areas send it, hence the
        // viewport's mapToGlobal. exec() returns after the chosen action has run, so the menu can
        // be deleted at once.
        QMenu* menu = ContextMenu(at);
        menu->exec(pane_->viewport()->mapToGlobal(at));
        delete menu;
    });

    // Under "Удалить" and TstCom, where there is room, and shown with the service panel: the row of
    // dump buttons is full on a small screen.
    auto* area = window->findChild<QFrame*>(QStringLiteral("Panel3"));
    auto* tstCom = area->findChild<QWidget*>(QStringLiteral("TstCom"));
    record_ = new QPushButton(QStringLiteral("Журнал в файл…"), area);
    record_->setObjectName(QStringLiteral("RecordTraffic"));
    record_->setToolTip(QStringLiteral("Записывать журнал обмена в файл, каждую строку со временем"));
    record_->setCheckable(true);
    record_->setAutoDefault(false);
    if (QBoxLayout* column = LayoutHolding(area->layout(), tstCom)) {
        column->insertWidget(column->indexOf(tstCom) + 1, record_);
    }
    servicePanel_ = window->findChild<QFrame*>(QStringLiteral("PanelEEtoMemo"));
    // isHidden() reads the panel's own flag; isVisible() would also be false merely because the
    // window is not shown yet.
    record_->setVisible(!servicePanel_->isHidden());
    servicePanel_->installEventFilter(this);
    connect(record_, &QAbstractButton::clicked, this,
            [this] { Guarded([this] { ToggleTrafficRecording(); }); });

    controls_.lineAppended = [this](std::string_view line) {
        recording_.LineAppended(line);
        TrimPane();
    };
    chooseFile_ = [this](const QString& caption, const QString& suggestedName) {
        return ChooseFileToSave(window_, caption, QStringLiteral("Журнал (*.log *.txt)"), suggestedName);
    };
}

bool LogPaneTools::eventFilter(QObject* watched, QEvent* event) {
    // Shown and hidden with the service panel by the hot keys, not with the window.
    if (watched == servicePanel_ &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        record_->setVisible(event->type() == QEvent::ShowToParent);
    return false;
}

void LogPaneTools::TrimPane() {
    QTextDocument* document = pane_->document();
    // With a limit of 5000 lines the step is 50: at 5050 blocks nothing happens, at 5051 the
    // oldest 51 go and 5000 stay.
    const int excess = document->blockCount() - settings::LogPaneLines;
    if (excess <= LogPaneTrimStep) return;
    QScrollBar* bar = pane_->verticalScrollBar();
    // Both values are read before the removal, which changes the scroll bar's range and may move
    // it.
    const bool atBottom = bar->value() == bar->maximum();
    const int shown = bar->value();
    QTextCursor oldest(document);
    oldest.setPosition(document->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
    oldest.removeSelectedText();
    // Who reads older lines keeps them in view; who follows the newest keeps following.
    if (!atBottom) bar->setValue(std::max(0, shown - excess));
}

QMenu* LogPaneTools::ContextMenu(const QPoint& at) {
    QMenu* menu = pane_->createStandardContextMenu(at);
    menu->addSeparator();
    QAction* save = menu->addAction(QStringLiteral("Сохранить журнал…"));
    save->setObjectName(QStringLiteral("SaveLog"));
    save->setEnabled(!pane_->document()->isEmpty());
    connect(save, &QAction::triggered, this, [this] { Guarded([this] { ChooseFileAndSaveLog(); }); });
    return menu;
}

bool LogPaneTools::SaveLog(const QString& path) {
    // QSaveFile writes beside the target and replaces it only in commit(), so a failure at any of
    // the three steps leaves an earlier file of that name as it was.
    QSaveFile file(path);
    QByteArray text = pane_->toPlainText().toUtf8();
    // toPlainText() puts line breaks between the blocks but none after the last.
    text += '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        controls_.messageBox(
            QStringLiteral("Журнал не сохранён в файл %1: %2").arg(path, file.errorString()).toStdString());
        return false;
    }
    ReportLine(controls_, QStringLiteral("Журнал сохранён в файл %1").arg(path).toStdString());
    return true;
}

void LogPaneTools::ChooseFileAndSaveLog() {
    // The quotes in the pattern keep ".txt" literal: an unquoted t would be replaced by the time
    // zone.
    const QString path = chooseFile_(QStringLiteral("Сохранить журнал"),
                                     Stamped(QStringLiteral("'журнал-'yyyyMMdd-HHmmss'.txt'")));
    if (!path.isEmpty()) SaveLog(path);
}

void LogPaneTools::ToggleTrafficRecording() {
    if (recording_.Running()) {
        recording_.Stop();
        return;
    }
    const QString path = chooseFile_(QStringLiteral("Запись журнала в файл"),
                                     Stamped(QStringLiteral("'обмен-'yyyyMMdd-HHmmss'.log'")));
    if (path.isEmpty()) {
        // The click has already latched the button, so a cancelled choice must release it.
        // setChecked() does not emit clicked, so this function is not entered again.
        record_->setChecked(false);
        return;
    }
    recording_.Start(path.toStdString());
}

}  // namespace vok
