// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "scan_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "app/configurator.h"
#include "app/device_scan.h"
#include "application.h"
#include "exchange_gate.h"
#include "line_panel.h"

namespace vok {

namespace {

// Lets the operator search a port for instruments, then connect to one or hand the finds to the
// line panel. The constructor builds the controls under fixed object names, by which Plan reads
// them back and the core updates them. Button clicks reach the core through Exclusive, and each
// timer tick asks it for one scan step; both go through the window's ExchangeGate when there is
// one. Closing always passes through done(), which cancels a step in progress and comes back once
// it is over, then closes the scan before the dialog.
template <class Widget>
Widget* Make(QWidget* parent, const QString& name) {
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    return widget;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* button = Make<QPushButton>(parent, QLatin1String(name));
    button->setText(caption);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in an address field
    // would then press one of them.
    button->setAutoDefault(false);
    return button;
}

QSpinBox* Address(QWidget* parent, const char* name, int value) {
    auto* box = Make<QSpinBox>(parent, QLatin1String(name));
    // The range comes before the value: a new QSpinBox allows 0 to 99 and would cut a larger
    // address to 99.
    box->setRange(ScanFirstAddress, ScanLastAddress);
    box->setValue(value);
    return box;
}

}  // namespace

ScanDialog::ScanDialog(Configurator& core, QWidget* parent) : QDialog(parent), core_(core) {
    setObjectName(QStringLiteral("ScanDialog"));
    setWindowTitle(QStringLiteral("Поиск прибора"));
    // Blocks the window it belongs to, and not the program's other windows.
    setWindowModality(Qt::WindowModal);

    auto* port = Make<QComboBox>(this, QStringLiteral("ScanPort"));
    port->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(new QLabel(QStringLiteral("Порт"), this));
    portRow->addWidget(port, 1);

    // In the order they are tried.
    auto* speeds = Make<QGroupBox>(this, QStringLiteral("ScanSpeeds"));
    speeds->setTitle(QStringLiteral("Скорости, бит/с"));
    auto* speedGrid = new QGridLayout(speeds);
    for (std::size_t i = 0; i < ScanSpeedOrder.size(); ++i) {
        const int index = ScanSpeedOrder[i];
        // The box is named after the speed's index, not its place in the grid, so Plan finds it
        // whatever the order of ScanSpeedOrder.
        auto* box = Make<QCheckBox>(speeds, QString::fromStdString(ScanSpeedBox(index)));
        box->setText(QString::number(SpeedOfIndex(index)));
        box->setChecked(true);
        // Four to a row: the sixth speed, i = 5, lands in row 1, column 1.
        speedGrid->addWidget(box, static_cast<int>(i / 4), static_cast<int>(i % 4));
    }

    auto* range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("Адреса с"), this));
    range->addWidget(Address(this, "ScanFrom", ScanFirstAddress));
    range->addWidget(new QLabel(QStringLiteral("по"), this));
    range->addWidget(Address(this, "ScanTo", ScanLastAddress));
    range->addStretch();

    auto* progress = Make<QProgressBar>(this, QStringLiteral("ScanProgress"));
    progress->setRange(0, 100);
    progress->setValue(0);
    auto* state = Make<QLabel>(this, QStringLiteral("ScanState"));
    state->setTextFormat(Qt::PlainText);
    // Room for a long message is kept from the start, so the dialog does not change its width as
    // shorter texts come and go.
    state->setMinimumWidth(
        state->fontMetrics().horizontalAdvance(QStringLiteral("Прибор найден: адрес 255, скорость 115200")));

    // The instruments found, in the order they answered: "Подключить" takes the one selected.
    auto* found = Make<QListWidget>(this, QStringLiteral("ScanFound"));
    found->setSelectionMode(QAbstractItemView::SingleSelection);
    found->setMinimumHeight(found->fontMetrics().height() * 5);
    auto* foundLabel = new QLabel(QStringLiteral("Найденные приборы"), this);
    foundLabel->setBuddy(found);

    QPushButton* start = Button(this, "ScanStart", QStringLiteral("Пуск"));
    QPushButton* restart = Button(this, "ScanRestart", QStringLiteral("Сначала"));
    QPushButton* stop = Button(this, "ScanStop", QStringLiteral("Стоп"));
    // This local name hides the connect() inherited from QObject, which is why the calls below are
    // written QObject::connect.
    QPushButton* connect = Button(this, "ScanConnect", QStringLiteral("Подключить"));
    QPushButton* close = Button(this, "ScanClose", QStringLiteral("Закрыть"));
    QPushButton* toLine = Button(this, "ScanToLine", QStringLiteral("На линию…"));
    toLine->setToolTip(QStringLiteral("Закрыть поиск и внести найденные приборы в «Линию приборов»"));
    // At the start there is no scan to stop and no find to connect to. The handlers here do not
    // switch these buttons; the core works the controls by name.
    stop->setEnabled(false);
    connect->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start);
    buttons->addWidget(restart);
    buttons->addWidget(stop);
    buttons->addStretch();
    buttons->addWidget(toLine);
    buttons->addWidget(connect);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(portRow);
    layout->addWidget(speeds);
    layout->addLayout(range);
    layout->addWidget(progress);
    layout->addWidget(state);
    layout->addWidget(foundLabel);
    layout->addWidget(found, 1);
    layout->addLayout(buttons);

    // The timer is only created here, with no interval and no start. The core finds it by its
    // name.
    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("ScanTimer"));

    // Plan() is called inside the handler, so it reads the controls at the moment the scan is
    // started.
    QObject::connect(start, &QPushButton::clicked, this,
                     [this] { Exclusive([this] { core_.StartScan(Plan()); }); });
    QObject::connect(restart, &QPushButton::clicked, this,
                     [this] { Exclusive([this] { core_.RestartScan(Plan()); }); });
    // During a step: the step is cancelled, and a cancelled scan stops.
    QObject::connect(stop, &QPushButton::clicked, this, [this] {
        ExchangeGate* gate = ExchangeGate::Of(this);
        if (gate && gate->Exchanging())
            gate->Cancel();
        else
            Exclusive([this] { core_.StopScan(); });
    });
    // The gate is handed the timer together with the step. Without a gate the step runs directly,
    // under Guarded.
    QObject::connect(timer, &QTimer::timeout, this, [this, timer] {
        if (ExchangeGate* gate = ExchangeGate::Of(this))
            gate->Tick(timer, [this] { core_.ScanStep(); });
        else
            Guarded([this] { core_.ScanStep(); });
    });
    QObject::connect(close, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(connect, &QPushButton::clicked, this, [this, found] {
        // The row is taken before accept(), because closing leads through done() to CloseScan, and
        // the selection is not relied on after that. It is -1 when nothing is selected.
        const int row = found->currentRow();
        accept();
        Exclusive([this, row] { core_.ConnectFound(row); });
    });
    // The finds go into the line panel of "Файл" → "Линия приборов…".
    QObject::connect(toLine, &QPushButton::clicked, this, [this] {
        // The window is looked up before the dialog closes, and a dialog without a parent simply
        // closes.
        QWidget* window = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
        reject();
        if (window == nullptr) return;
        if (auto* item = window->findChild<QAction*>(QStringLiteral("LinePanel1"))) item->trigger();
        // Looked up after the trigger, so that a panel which the action has only just created is
        // found too.
        if (auto* panel = window->findChild<LinePanel*>(QStringLiteral("LinePanel"))) panel->TakeScanFinds();
    });
    // A double click on a found instrument is its "Подключить".
    QObject::connect(found, &QListWidget::itemDoubleClicked, connect, [connect] {
        if (connect->isEnabled()) connect->click();
    });
}

// Runs handler through the gate of this window, or under Guarded when there is none. The result is
// that of whichever ran it.
template <class Handler>
bool ScanDialog::Exclusive(Handler&& handler) {
    ExchangeGate* gate = ExchangeGate::Of(this);
    return gate ? gate->Exclusive(handler) : Guarded(handler);
}

// What the operator has set in the dialog.
ScanPlan ScanDialog::Plan() const {
    // The names below must match those the constructor gives; the controls found are used without
    // a check.
    ScanPlan plan;
    plan.portEntry = findChild<QComboBox*>(QStringLiteral("ScanPort"))->currentIndex();
    // Walks ScanSpeedOrder rather than the boxes, so the plan keeps the order of trial: with the
    // second speed unticked it holds the first, the third and so on.
    for (int index : ScanSpeedOrder) {
        if (findChild<QCheckBox*>(QString::fromStdString(ScanSpeedBox(index)))->isChecked())
            plan.speeds.push_back(index);
    }
    plan.from = findChild<QSpinBox*>(QStringLiteral("ScanFrom"))->value();
    plan.to = findChild<QSpinBox*>(QStringLiteral("ScanTo"))->value();
    return plan;
}

void ScanDialog::OpenForScan() {
    // open() returns at once, unlike exec(), so the caller goes on while the dialog is up. Nothing
    // is shown when the core refuses.
    if (core_.OpenScan()) open();
}

// Closed during a step: the step is cancelled, and the dialog closes once it is over.
void ScanDialog::done(int result) {
    ExchangeGate* gate = ExchangeGate::Of(this);
    if (gate && gate->Exchanging()) {
        gate->Cancel();
        // The lambda keeps its own copy of result, so the later call closes with the same answer,
        // accepted or rejected. This call must return without closing, since the step still
        // running belongs to the scan.
        gate->AfterOperation([this, result] { done(result); });
        return;
    }
    // The scan is closed while the dialog is still open; only then does QDialog::done hide it and
    // report the result.
    Guarded([this] { core_.CloseScan(); });
    QDialog::done(result);
}

}  // namespace vok
