// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "file_menu.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "app/configuration_file.h"
#include "application.h"
#include "exchange_gate.h"
#include "line_panel.h"
#include "report_window.h"
#include "store/file_store.h"

namespace vok {
namespace {

// Qt's file dialogs split this at ";;" into separate choices, the first being the one preselected.
// OpenClick and SaveClick share it.
const QString Filter = QStringLiteral("Конфигурация ВОК-8150 (*.vokcfg.json);;Все файлы (*)");

QString Q(const std::string& text) { return QString::fromStdString(text); }

// By way of UTF-16 in both directions, here and in NameOf: a narrow string would pass through the
// system's code page on Windows, and Cyrillic names could be lost there.
std::filesystem::path PathOf(const QString& name) { return std::filesystem::path(name.toStdU16String()); }

QString NameOf(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

// Modal: exec() returns only once the dialog is closed, so it can live on the stack, and the
// widgets parented to it go with it. Called from CompareClick under the gate, it keeps the
// operation running until then: what AfterOperation holds back and the line's settling wait for
// the close.
void ShowDifferences(QWidget* parent, const std::vector<Difference>& differences) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("CompareDialog"));
    dialog.setWindowTitle(QStringLiteral("Сравнение с прибором"));
    auto* table = new QTableWidget(static_cast<int>(differences.size()), 3, &dialog);
    table->setObjectName(QStringLiteral("CompareTable"));
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Параметр"), QStringLiteral("В приборе"), QStringLiteral("В окне")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < table->rowCount(); ++row) {
        const Difference& d = differences[static_cast<std::size_t>(row)];
        table->setItem(row, 0, new QTableWidgetItem(Q(d.name)));
        table->setItem(row, 1, new QTableWidgetItem(Q(d.instrument)));
        table->setItem(row, 2, new QTableWidgetItem(Q(d.window)));
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    auto* buttons = new QDialogButtonBox(&dialog);
    // AcceptRole makes the box emit accepted() for this button, the signal connected below. Esc
    // closes the dialog too; the result is not looked at.
    QPushButton* close = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("CompareClose"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);
    int width = 0;
    for (int column = 0; column < 3; ++column) width += table->columnWidth(column);
    // Grows with the contents up to a limit, beyond which the table scrolls: 3 rows give a height
    // of 120 + 90 = 210, and from 16 rows on it stays at 600.
    dialog.resize(std::min(width + 60, 900), std::min(120 + 30 * table->rowCount(), 600));
    dialog.exec();
}

}  // namespace

FileMenu::FileMenu(QMainWindow* window, Configurator& core) : QObject(window), window_(window), core_(core) {
    auto* menu = new QMenu(QStringLiteral("&Файл"), window->menuBar());
    menu->setObjectName(QStringLiteral("File1"));
    QAction* open = menu->addAction(QStringLiteral("&Открыть…"));
    open->setObjectName(QStringLiteral("Open1"));
    open->setShortcut(QKeySequence::Open);
    QAction* save = menu->addAction(QStringLiteral("&Сохранить…"));
    save->setObjectName(QStringLiteral("Save1"));
    save->setShortcut(QKeySequence::Save);
    menu->addSeparator();
    compare_ = menu->addAction(QStringLiteral("Сра&внить с прибором"));
    compare_->setObjectName(QStringLiteral("Compare1"));
    // Stays disabled until the menu is first opened; the aboutToShow handler below sets it anew at
    // each opening.
    compare_->setEnabled(false);
    menu->addSeparator();
    QAction* line = menu->addAction(QStringLiteral("&Линия приборов…"));
    line->setObjectName(QStringLiteral("LinePanel1"));
    QAction* report = menu->addAction(QStringLiteral("О&тчёт…"));
    report->setObjectName(QStringLiteral("Report1"));
    // Before "Помощь", which the form puts in the menu bar.
    auto* help = window->menuBar()->findChild<QMenu*>(QStringLiteral("Help1"));
    // With a null action insertMenu appends, so a menu bar without "Help1" gets the menu at its
    // end.
    window->menuBar()->insertMenu(help != nullptr ? help->menuAction() : nullptr, menu);

    // Like every handler of the window: an error ends in the error box, never unwinds through Qt.
    // Through the window's exchange gate: none of them while an exchange is under way.
    auto gated = [this](void (FileMenu::*handler)()) {
        // Captures by value, as the handler pointer is gated's own parameter and is gone by the
        // time of the click. The gate is looked up at each click, so it may be created after this
        // menu.
        return [this, handler] {
            ExchangeGate* gate = ExchangeGate::Of(window_);
            if (gate)
                gate->Exclusive([this, handler] { (this->*handler)(); });
            else
                Guarded([this, handler] { (this->*handler)(); });
        };
    };
    connect(open, &QAction::triggered, this, gated(&FileMenu::OpenClick));
    connect(save, &QAction::triggered, this, gated(&FileMenu::SaveClick));
    connect(compare_, &QAction::triggered, this, gated(&FileMenu::CompareClick));
    // Without Exclusive: the handler only makes and shows a window, so it is not refused during an
    // exchange and ends no operation.
    connect(line, &QAction::triggered, this, [this] { Guarded([this] { LinePanelClick(); }); });
    connect(report, &QAction::triggered, this, gated(&FileMenu::ReportClick));
    connect(menu, &QMenu::aboutToShow, this,
            [this] { compare_->setEnabled(core_.session.shown.HasState(stConnected)); });
}

// The folder last accepted in either dialog comes first, then the documents folder if it exists,
// then the home folder.
QString FileMenu::StartFolder() const {
    if (!lastFolder_.isEmpty()) return lastFolder_;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
}

// The question about unsaved edits comes before the dialog, so a refusal leaves both the window
// and the remembered folder as they were.
void FileMenu::OpenClick() {
    if (!core_.files.MayReplaceEdits("Открыть файл")) return;
    QFileDialog dialog(window_, QStringLiteral("Открыть конфигурацию"), StartFolder(), Filter);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // While edits wait in a recovery file (a write that failed, now or in an earlier run), they
    // come first.
    if (const std::filesystem::path waiting = core_.files.RecoveryToOffer(); !waiting.empty()) {
        // Overrides StartFolder for this dialog only; the operator may still pick another file,
        // and lastFolder_ changes only on acceptance.
        dialog.setDirectory(NameOf(waiting.parent_path()));
        dialog.selectFile(NameOf(waiting));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString name = dialog.selectedFiles().first();
    lastFolder_ = QFileInfo(name).absolutePath();
    // openedFile_ changes only when the file was really opened, while the folder above is
    // remembered even if opening fails.
    if (core_.files.Open(PathOf(name))) openedFile_ = name;
}

void FileMenu::SaveClick() {
    QFileDialog dialog(window_, QStringLiteral("Сохранить конфигурацию"), StartFolder(), Filter);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Skips the suffix's first character and passes the length explicitly, so ConfigFileSuffix
    // must not be empty. Qt adds this default to a typed name that has no suffix.
    dialog.setDefaultSuffix(QString::fromLatin1(ConfigFileSuffix.data() + 1, ConfigFileSuffix.size() - 1));
    // For address 5 the proposed name is "ВОК-8150 адрес 5" followed by the suffix.
    dialog.selectFile(QStringLiteral("ВОК-8150 адрес %1%2")
                          .arg(core_.session.Address())
                          .arg(QLatin1String(ConfigFileSuffix.data(), ConfigFileSuffix.size())));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString name = dialog.selectedFiles().first();
    lastFolder_ = QFileInfo(name).absolutePath();
    core_.files.Save(PathOf(name));
}

// The panel is made at the first click and reused while linePanel_ still points to it. Raising and
// activating bring forward one that is already open behind other windows.
void FileMenu::LinePanelClick() {
    if (linePanel_ == nullptr) linePanel_ = new LinePanel(window_, &core_);
    linePanel_->show();
    linePanel_->raise();
    linePanel_->activateWindow();
}

void FileMenu::CompareClick() {
    // The read flag must be tested before the list: a failed read with no differences would
    // otherwise be announced as a match.
    const ConfigurationFiles::Comparison comparison = core_.CompareWithInstrument();
    if (!comparison.read) return;  // the report line says why
    if (comparison.differences.empty()) {
        core_.controls.messageBox("Конфигурации совпадают");
    } else {
        ShowDifferences(window_, comparison.differences);
    }
}

// Passes the name of the last file opened successfully; SaveClick does not change it.
void FileMenu::ReportClick() { MakeWindowReport(window_, core_, openedFile_); }

}  // namespace vok
