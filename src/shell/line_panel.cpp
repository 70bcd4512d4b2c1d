// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "line_panel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "app/batch_runner.h"
#include "app/configurator.h"
#include "app/report_batch.h"
#include "application.h"
#include "report_document.h"
#include "report_window.h"
#include "store/file_store.h"
#include "store/local_time.h"

namespace vok {

namespace {

// Drives a window that works on several instruments of one serial line through a table. Button
// handlers mostly change line_ or start work on it; the longer work passes MayRun, locks the
// controls with SetRunning and, in RunOperation, ends with a count of the results. The line
// reports back through its changed callback, which redraws one row, while one timer starts
// measuring rounds and another moves the bar of the running instrument. Table rows and
// line_.instruments share their indices, so code here that adds, removes or replaces instruments
// calls Refill afterwards. Closing during a run is put off until that run has ended.
enum Column {
    ColTag,
    ColAddress,
    ColSpeed,
    ColFirmware,
    ColReference,
    ColState,
    ColProgress,
    ColValue,
    // Stays last, so that its value is the number of columns, 8 now. A new column goes before it
    // and needs its title at the same position in Headers.
    Columns
};

// Indexed by Column. One title too many does not compile, but one too few leaves a null pointer
// and so a blank heading.
const char* const Headers[Columns] = {"Метка",   "Адрес",     "Скорость", "Прошивка",
                                      "Образец", "Состояние", "Ход",      "Значение"};

QString Q(const std::string& text) { return QString::fromStdString(text); }
// Goes through UTF-16 so that Cyrillic names survive: a narrow string would be read in the system
// code page on Windows.
std::filesystem::path PathOf(const QString& name) { return std::filesystem::path(name.toStdU16String()); }

const QString LineFilter = QStringLiteral("Линия ВОК-8150 (*.vokline.json);;Все файлы (*)");
const QString ConfigFilter = QStringLiteral("Конфигурация ВОК-8150 (*.vokcfg.json);;Все файлы (*)");

// How often "Измерять все" polls the line: each round asks every instrument once.
constexpr int RoundMs = 500;
constexpr int ProgressMs = 50;

}  // namespace

// The panel's exchanges run on its line thread, whose caller waits in place for one that ends
// within QuietWait. A round of "Измерять все" is such a poll per instrument back to back, and a long
// line would hold the window for the whole round: after each exchange the window handles what has
// come meanwhile (its paint, the window manager's ping). Input waits, as it did, for the round's end
// or an exchange long enough to be waited on.
class BetweenExchanges final : public ExchangeRunner {
public:
    explicit BetweenExchanges(LineThread& thread) : thread_(thread) {}
    // Returns only after the exchange, but may deliver timer events before that. A timer's slot
    // can therefore be entered while the caller of the exchange is still on the stack; the slot of
    // rounds_ checks Running() before it starts a round.
    void Run(const std::function<void()>& blocking) override {
        thread_.Run(blocking);
        // Clicks and keys stay in the queue, so no button handler of the panel can start from
        // within this call.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    // Borrowed, not owned: the thread has to exist for as long as the runner is used.
    LineThread& thread_;
};

// core may be null: the port list then starts empty, taking scan finds is disabled and MayRun
// skips its check of the main window. Qt::Window makes the panel a window of its own although it
// has a parent; MayRun still uses that parent to find the exchange gate.
LinePanel::LinePanel(QWidget* parent, Configurator* core, std::unique_ptr<SerialDevice> device)
    : QWidget(parent, Qt::Window), core_(core), line_(std::move(device)) {
    setObjectName(QStringLiteral("LinePanel"));
    setWindowTitle(QStringLiteral("Линия приборов"));
    runner_ = std::make_unique<BetweenExchanges>(thread_);
    line_.SetRunner(runner_.get());
    // An index past the last row means an instrument that has no row yet: with 3 rows, index 3
    // rebuilds the table and index 2 redraws one row. The callback uses table_, so nothing may
    // report a change before Build() has made it.
    line_.changed = [this](std::size_t index) {
        if (index >= static_cast<std::size_t>(table_->rowCount())) {
            Refill();
        } else {
            ShowRow(index);
        }
    };
    Build();
    resize(900, 480);
}

// The line's thread must not outlive the line it works on.
LinePanel::~LinePanel() {
    line_.Cancel();
    rounds_->stop();
    // The child widgets are deleted later, by the base class destructor, when this class's members
    // are already gone. A change reported in between must not reach the panel.
    line_.changed = nullptr;
}

void LinePanel::Build() {
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* portLabel = new QLabel(QStringLiteral("&Порт:"), this);
    port_ = new QComboBox(this);
    port_->setObjectName(QStringLiteral("LinePort"));
    // A port that is not in the list can be typed in; without a core that is the only way to name
    // one here.
    port_->setEditable(true);
    port_->setMinimumWidth(240);
    portLabel->setBuddy(port_);
    if (core_ != nullptr) {
        for (const PortEntry& entry : core_->PortEntries()) port_->addItem(Q(entry.device));
    }
    auto* open = new QPushButton(QStringLiteral("&Открыть…"), this);
    open->setObjectName(QStringLiteral("LineOpen"));
    auto* save = new QPushButton(QStringLiteral("&Сохранить…"), this);
    save->setObjectName(QStringLiteral("LineSave"));
    top->addWidget(portLabel);
    top->addWidget(port_, 1);
    top->addWidget(open);
    top->addWidget(save);
    layout->addLayout(top);

    table_ = new QTableWidget(0, Columns, this);
    table_->setObjectName(QStringLiteral("LineTable"));
    QStringList headers;
    for (const char* header : Headers) headers << QString::fromUtf8(header);
    table_->setHorizontalHeaderLabels(headers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setSectionResizeMode(ColReference, QHeaderView::Stretch);
    layout->addWidget(table_, 1);

    auto* add = new QHBoxLayout;
    auto* tagLabel = new QLabel(QStringLiteral("&Метка:"), this);
    tag_ = new QLineEdit(this);
    tag_->setObjectName(QStringLiteral("LineTag"));
    // The field counts characters, while LongestTag is compared with the size in UTF-8 bytes. A
    // Cyrillic letter takes two bytes, so a limit of 32 bytes would give 16 letters.
    tag_->setMaxLength(static_cast<int>(LongestTag) / 2);
    tag_->setPlaceholderText(QStringLiteral("TE-101"));
    tagLabel->setBuddy(tag_);
    auto* addressLabel = new QLabel(QStringLiteral("А&дрес:"), this);
    address_ = new QSpinBox(this);
    address_->setObjectName(QStringLiteral("LineAddress"));
    // The range leaves out 0 and fits uint8_t, to which AddInstrument and GiveNewAddress cast the
    // value.
    address_->setRange(1, 255);
    addressLabel->setBuddy(address_);
    auto* speedLabel = new QLabel(QStringLiteral("Ско&рость:"), this);
    speed_ = new QComboBox(this);
    speed_->setObjectName(QStringLiteral("LineSpeed"));
    // Entries follow the order of SpeedTable, so currentIndex() is used directly as the plan's
    // speedIndex. Sorting the list or putting another entry in front would change which speed is
    // meant.
    for (uint32_t speed : SpeedTable) speed_->addItem(QString::number(speed));
    speed_->setCurrentIndex(FactorySpeedIndex);
    speedLabel->setBuddy(speed_);
    auto* addButton = new QPushButton(QStringLiteral("Доб&авить"), this);
    addButton->setObjectName(QStringLiteral("LineAdd"));
    auto* fromScan = new QPushButton(QStringLiteral("Из &поиска"), this);
    // SetRunning looks this button up by its name, so the two strings must change together.
    fromScan->setObjectName(QStringLiteral("LineFromScan"));
    fromScan->setEnabled(core_ != nullptr);
    auto* remove = new QPushButton(QStringLiteral("&Убрать"), this);
    remove->setObjectName(QStringLiteral("LineRemove"));
    auto* reference = new QPushButton(QStringLiteral("О&бразец…"), this);
    reference->setObjectName(QStringLiteral("LineReference"));
    for (QWidget* w : std::initializer_list<QWidget*>{tagLabel, tag_, addressLabel, address_, speedLabel,
                                                      speed_, addButton, fromScan, remove, reference})
        add->addWidget(w);
    add->addStretch(1);
    layout->addLayout(add);

    auto* run = new QHBoxLayout;
    auto* read = new QPushButton(QStringLiteral("Прочитать и со&хранить…"), this);
    read->setObjectName(QStringLiteral("LineRead"));
    auto* compare = new QPushButton(QStringLiteral("С&равнить"), this);
    compare->setObjectName(QStringLiteral("LineCompare"));
    auto* write = new QPushButton(QStringLiteral("&Записать образец"), this);
    write->setObjectName(QStringLiteral("LineWrite"));
    auto* newAddress = new QPushButton(QStringLiteral("&Новый адрес…"), this);
    newAddress->setObjectName(QStringLiteral("LineNewAddress"));
    newAddress->setToolTip(
        QStringLiteral("Новому прибору (адрес 1, 19200 бит/с) дать адрес и скорость из полей "
                       "«Адрес» и «Скорость». На линии в это время должен быть только один "
                       "прибор с адресом 1"));
    auto* report = new QPushButton(QStringLiteral("О&тчёт…"), this);
    report->setObjectName(QStringLiteral("LineReport"));
    report->setToolTip(
        QStringLiteral("Прочитать приборы и сделать отчёт: страница сводки и страница каждого прибора"));
    measure_ = new QPushButton(QStringLiteral("&Измерять все"), this);
    measure_->setObjectName(QStringLiteral("LineMeasure"));
    // A click switches the checked state before the handler runs. ToggleMeasuring therefore sees
    // the wanted state, and each way out that does not start measuring has to uncheck the button
    // again.
    measure_->setCheckable(true);
    recordCsv_ = new QCheckBox(QStringLiteral("в &CSV"), this);
    recordCsv_->setObjectName(QStringLiteral("LineRecordCsv"));
    stopOnFailure_ = new QCheckBox(QStringLiteral("Ос&тановить при сбое"), this);
    stopOnFailure_->setObjectName(QStringLiteral("LineStopOnFailure"));
    stopOnFailure_->setChecked(true);
    stopOnFailure_->setToolTip(
        QStringLiteral("Сбой у одного прибора прекращает работу; иначе берётся следующий"));
    cancel_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancel_->setObjectName(QStringLiteral("LineCancel"));
    cancel_->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{read, compare, write, newAddress, report, measure_,
                                                      recordCsv_, stopOnFailure_})
        run->addWidget(w);
    run->addStretch(1);
    run->addWidget(cancel_);
    layout->addLayout(run);

    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("LineState"));
    state_->setWordWrap(true);
    state_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(state_);

    rounds_ = new QTimer(this);
    rounds_->setObjectName(QStringLiteral("LineMeasureTimer"));
    rounds_->setInterval(RoundMs);
    connect(rounds_, &QTimer::timeout, this, [this] {
        // A tick that comes while the line is busy is dropped, not queued; the next one tries
        // again after RoundMs.
        if (line_.Running() || !line_.Measuring()) return;
        Guarded([this] { line_.MeasureRound(); });
        if (!line_.RecordingError().empty())
            Say(QStringLiteral("Запись CSV прервана: ") + Q(line_.RecordingError()));
        // The round itself may have ended the measuring. StopMeasuring then skips the line's own
        // stop and only frees the controls and reports the counts.
        if (!line_.Measuring()) StopMeasuring();
    });

    // While a run is under way, the bar of the instrument at work follows its requests.
    progress_ = new QTimer(this);
    progress_->setObjectName(QStringLiteral("LineProgressTimer"));
    progress_->setInterval(ProgressMs);
    connect(progress_, &QTimer::timeout, this, [this] {
        for (std::size_t i = 0; i < line_.instruments.size(); ++i) {
            // Only the bar is moved, not the whole row: texts and tooltips change through ShowRow
            // when the line reports a change.
            if (line_.instruments[i].state != InstrumentState::Running) continue;
            if (auto* bar = qobject_cast<QProgressBar*>(table_->cellWidget(static_cast<int>(i), ColProgress)))
                bar->setValue(line_.StepPercent());
        }
    });

    // The controls that are locked during work. measure_ is left out because the same button stops
    // the measuring, and cancel_ because it is enabled just when these are not. A new control that
    // edits the line or starts an exchange belongs in this list.
    operations_ = {port_,   open,  save,       addButton,  fromScan,       remove, reference, read,
                   compare, write, newAddress, recordCsv_, stopOnFailure_, tag_,   address_,  speed_};
    operations_.push_back(report);
    // Turns a member function into a slot that runs through Guarded, as the measuring rounds do.
    // The member pointer is captured by value because the slot is called long after Build() has
    // returned.
    const auto handler = [this](void (LinePanel::*click)()) {
        return [this, click] { Guarded([this, click] { (this->*click)(); }); };
    };
    connect(open, &QPushButton::clicked, this, handler(&LinePanel::ChooseAndOpenLine));
    connect(save, &QPushButton::clicked, this, handler(&LinePanel::ChooseAndSaveLine));
    connect(addButton, &QPushButton::clicked, this, handler(&LinePanel::AddInstrument));
    connect(fromScan, &QPushButton::clicked, this, handler(&LinePanel::TakeScanFinds));
    connect(remove, &QPushButton::clicked, this, handler(&LinePanel::RemoveSelected));
    connect(reference, &QPushButton::clicked, this, handler(&LinePanel::ChooseReference));
    connect(read, &QPushButton::clicked, this, handler(&LinePanel::ChooseFolderAndRead));
    connect(compare, &QPushButton::clicked, this, handler(&LinePanel::CompareSelected));
    connect(write, &QPushButton::clicked, this, handler(&LinePanel::WriteSelected));
    connect(newAddress, &QPushButton::clicked, this, handler(&LinePanel::GiveNewAddress));
    connect(measure_, &QPushButton::clicked, this, handler(&LinePanel::ToggleMeasuring));
    connect(report, &QPushButton::clicked, this, handler(&LinePanel::MakeReport));
    // Only asks the line to stop and does not wait. The controls come back when the operation
    // under way returns to the code that locked them.
    connect(cancel_, &QPushButton::clicked, this, [this] { line_.Cancel(); });
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // itemChanged also comes when the program sets a text. filling_ marks those changes, so
        // that only what the user types into the tag column is written back to the plan.
        if (filling_ || item->column() != ColTag) return;
        const auto row = static_cast<std::size_t>(item->row());
        if (row >= line_.instruments.size()) return;
        std::string tag = item->text().toStdString();
        if (tag.size() > LongestTag) tag.resize(LongestTag);
        line_.instruments[row].plan.tag = tag;
    });
}

void LinePanel::Say(const QString& text) { state_->setText(text); }

// Brings the table to the size of line_.instruments and makes only the cells and bars that are
// missing, so a second call keeps those already there. Callers that remove or replace instruments
// set the row count to 0 first.
void LinePanel::Refill() {
    filling_ = true;
    table_->setRowCount(static_cast<int>(line_.instruments.size()));
    for (std::size_t i = 0; i < line_.instruments.size(); ++i) {
        const int row = static_cast<int>(i);
        for (int column = 0; column < Columns; ++column) {
            // This column holds a progress bar as a cell widget and gets no item; ShowRow reaches
            // it through cellWidget().
            if (column == ColProgress) continue;
            if (table_->item(row, column) == nullptr) {
                auto* item = new QTableWidgetItem;
                // The tag is the one cell edited in place. The other columns show plan data set
                // through the controls below, or results of the line.
                if (column != ColTag) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                table_->setItem(row, column, item);
            }
        }
        if (table_->cellWidget(row, ColProgress) == nullptr) {
            auto* bar = new QProgressBar(table_);
            bar->setObjectName(QStringLiteral("LineProgress%1").arg(row));
            bar->setRange(0, 100);
            bar->setValue(0);
            table_->setCellWidget(row, ColProgress, bar);
        }
        ShowRow(i);
    }
    filling_ = false;
}

// Copies one instrument's plan and results into its row. An index past the instruments is ignored
// and missing cells are skipped, so the row has to be made by Refill before anything shows.
void LinePanel::ShowRow(std::size_t index) {
    if (index >= line_.instruments.size()) return;
    const LineInstrument& in = line_.instruments[index];
    const int row = static_cast<int>(index);
    // Called from Refill as well as alone, hence the old value is put back at the end. Plain false
    // would make the later rows of a Refill under way look like the user's edits.
    const bool wasFilling = filling_;
    filling_ = true;
    const auto set = [&](int column, const QString& text, const QString& tip = {}) {
        if (QTableWidgetItem* item = table_->item(row, column)) {
            item->setText(text);
            // Without a tip of its own a cell repeats its text, which keeps a value cut off by a
            // narrow column readable. The reference cell shows the bare file name and gives the
            // full text here.
            item->setToolTip(tip.isEmpty() ? text : tip);
        }
    };
    set(ColTag, Q(in.plan.tag));
    set(ColAddress, QString::number(in.plan.address));
    set(ColSpeed, QString::number(SpeedOfIndex(in.plan.speedIndex)));
    set(ColFirmware, Q(in.firmware));
    set(ColReference, QFileInfo(Q(in.plan.reference)).fileName(), Q(in.plan.reference));
    // The result comes first and each detail takes a line below it: a result with two differences
    // makes a tooltip of three lines.
    QString tip = Q(in.result);
    for (const std::string& detail : in.details) tip += QLatin1Char('\n') + Q(detail);
    set(ColState, Q(StateText(in.state)), tip);
    set(ColValue, in.value.empty()
                      ? QString()
                      : Q(in.value) + (in.unit.empty() ? QString() : QLatin1Char(' ') + Q(in.unit)));
    if (auto* bar = qobject_cast<QProgressBar*>(table_->cellWidget(row, ColProgress))) {
        // Different counts as finished, since the comparison did reach its end. A running
        // instrument at 40 percent shows 40, while a failed or cancelled one goes back to 0.
        const bool done = in.state == InstrumentState::Done || in.state == InstrumentState::Different;
        bar->setValue(done ? 100 : in.state == InstrumentState::Running ? line_.StepPercent() : 0);
    }
    filling_ = wasFilling;
    if (in.state == InstrumentState::Running)
        Say(QStringLiteral("%1: выполняется…").arg(Q(InstrumentName(in.plan))));
}

// Gives row indices in table order without repeats, whatever the order of clicking: rows 3 and 1
// come out as 1, 3. No selection means the whole table, so the result is empty only when there are
// no instruments.
std::vector<std::size_t> LinePanel::Selected() const {
    std::set<std::size_t> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows.insert(static_cast<std::size_t>(index.row()));
    std::vector<std::size_t> selected(rows.begin(), rows.end());
    if (selected.empty()) {
        for (std::size_t i = 0; i < line_.instruments.size(); ++i) selected.push_back(i);
    }
    return selected;
}

void LinePanel::SetRunning(bool running) {
    for (QWidget* w : operations_) w->setEnabled(!running);
    // The loop has just enabled this button along with the others, but without a core there are no
    // scan finds to take.
    if (core_ == nullptr) findChild<QPushButton*>(QStringLiteral("LineFromScan"))->setEnabled(false);
    cancel_->setEnabled(running);
    if (running) {
        progress_->start();
    } else {
        progress_->stop();
    }
    if (running) {
        // The busy cursor, unlike the waiting one, fits a window that still takes a click on
        // cancel. It is set on the widget and not on a stack, so repeated calls with the same
        // value need no pairing.
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
}

// Has an effect besides its answer: the port from the field goes into line_.port, even when the
// run is then refused. Everything that starts work on the line calls it first, so that the
// exchanges use the port now on screen.
bool LinePanel::MayRun() {
    line_.port = port_->currentText().trimmed().toStdString();
    if (line_.port.empty()) {
        Say(QStringLiteral("Не выбран порт линии"));
        return false;
    }
    // Refused without a message, which leaves the status text of the run under way in place.
    if (line_.Running()) return false;
    if (core_ != nullptr) {
        ExchangeGate* gate = ExchangeGate::Of(parentWidget());
        const bool mainBusy = gate != nullptr && (gate->Exchanging() || gate->OperationRunning());
        // An idle connection of the main window blocks the run only on the same port, whereas an
        // exchange or operation going on there blocks it on any port. With no gate found, the main
        // window counts as not busy.
        const bool mainOnIt = core_->ConnectedOver(line_.port);
        if (mainBusy || mainOnIt) {
            Say(QStringLiteral(
                    "Главное окно работает с прибором на %1: отключите его там. По одной линии идёт "
                    "один обмен за раз")
                    .arg(Q(line_.port)));
            return false;
        }
    }
    return true;
}

// Runs one operation over the selected rows. When MayRun refuses or the table is empty, the
// operation is not called at all; ReadForReport recognises a refused run by that.
template <class Operation>
void LinePanel::RunOperation(Operation&& operation) {
    if (!MayRun()) return;
    if (line_.instruments.empty()) {
        Say(QStringLiteral("В таблице нет приборов"));
        return;
    }
    SetRunning(true);
    // A destructor frees the controls on every way out, an exception from the operation included.
    struct Done {
        LinePanel& panel;
        ~Done() {
            panel.SetRunning(false);
            // The close waits for the event loop, because closing here would run closeEvent while
            // this function is still using the panel. With the panel as context, the call is
            // dropped if the panel is destroyed first.
            if (panel.closeWhenDone_) QTimer::singleShot(0, &panel, &QWidget::close);
        }
    } done{*this};
    const int status = operation(Selected());
    int good = 0, failed = 0, different = 0;
    // A cancelled instrument is counted with the failed ones, and other states count nowhere.
    // Done, Done, Different, Cancelled gives 2 ready, 1 different and 1 failed.
    for (const LineInstrument& in : line_.instruments) {
        if (in.state == InstrumentState::Done) ++good;
        if (in.state == InstrumentState::Different) ++different;
        if (in.state == InstrumentState::Failed || in.state == InstrumentState::Cancelled) ++failed;
    }
    (void)status;
    Say(QStringLiteral("Готово: %1, отличаются: %2, сбой: %3").arg(good).arg(different).arg(failed));
}

void LinePanel::AddInstrument() {
    PlannedInstrument in{tag_->text().trimmed().toStdString(),
                         static_cast<uint8_t>(address_->value()),
                         speed_->currentIndex(),
                         {}};
    // The new instrument is checked together with those already there, before line_ is touched. A
    // refusal leaves the table and the typed tag as they were.
    std::vector<PlannedInstrument> all;
    for (const LineInstrument& have : line_.instruments) all.push_back(have.plan);
    all.push_back(in);
    if (std::string problem = CheckInstruments(all); !problem.empty()) {
        Say(QStringLiteral("Прибор не добавлен: ") + Q(problem));
        return;
    }
    LineInstrument added;
    added.plan = in;
    line_.instruments.push_back(added);
    Refill();
    tag_->clear();
}

void LinePanel::TakeScanFinds() {
    if (core_ == nullptr) return;
    const auto& found = core_->ScanFinds();
    // Fills in the port of the first find only when the field is empty, so a port the user has
    // chosen stays.
    if (!found.empty() && port_->currentText().isEmpty()) port_->setEditText(Q(found.front().device));
    const InstrumentLine::TakenFinds taken = line_.AddFound(found);
    // Kept for GiveNewAddress, which passes it to GiveAddress and clears it after a success.
    seenAtOne_ = taken.seenAtOne;
    const int added = taken.added;
    Refill();
    Say(found.empty() ? QStringLiteral("Поиск ничего не нашёл: откройте «Найти прибор…» в главном окне")
                      : QStringLiteral("Из поиска добавлено приборов: %1").arg(added));
}

void LinePanel::RemoveSelected() {
    // Work under way refers to instruments by index, and erasing one would shift those behind it.
    if (line_.Running() || line_.Measuring()) return;
    std::set<int> rows;
    // Reads the selection itself: Selected() stands for all rows when none is chosen, which here
    // would empty the table.
    for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.insert(index.row());
    // Erases from the highest row down, so the rows still to go keep their indices. With 1 and 3
    // chosen, erasing 1 first would make index 3 mean the former row 4.
    for (auto at = rows.rbegin(); at != rows.rend(); ++at)
        line_.instruments.erase(line_.instruments.begin() + *at);
    // Drops the old cells and the selection with them; otherwise the selection could stay on rows
    // that now show other instruments.
    table_->setRowCount(0);
    Refill();
}

void LinePanel::ChooseReference() {
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Образцовая конфигурация"),
                                                      lastFolder_, ConfigFilter);
    if (name.isEmpty()) return;
    lastFolder_ = QFileInfo(name).absolutePath();
    // With nothing selected, every instrument gets this reference.
    for (std::size_t row : Selected()) {
        line_.instruments[row].plan.reference = PathText(PathOf(name));
        ShowRow(row);
    }
}

// The file is read into a local plan first, so one that cannot be opened leaves the current line
// and table untouched.
bool LinePanel::OpenLine(const QString& file) {
    LinePlan plan;
    std::string problem;
    if (!OpenLinePlan(PathOf(file), plan, problem)) {
        Say(QStringLiteral("Файл линии %1 не открыт: %2").arg(file, Q(problem)));
        return false;
    }
    line_.SetPlan(plan);
    line_.file = PathOf(file);
    port_->setEditText(Q(plan.port));
    table_->setRowCount(0);
    Refill();
    Say(QStringLiteral("Линия открыта из файла %1").arg(file));
    return true;
}

// Works on a copy of the plan and takes it over only after the file has been written. A failed
// save changes nothing in the line but its port.
bool LinePanel::SaveLine(const QString& file) {
    line_.port = port_->currentText().trimmed().toStdString();
    LinePlan plan = line_.Plan();
    // A reference beside the line file is kept by its name, so that the folder can move whole.
    const std::filesystem::path folder = PathOf(file).parent_path();
    for (PlannedInstrument& in : plan.instruments) {
        // Resolved against the line file known so far, so line_.file must not be set to the new
        // name before this loop.
        const std::filesystem::path reference = ReferencePath(line_.file, in.reference);
        // Saving /line/a.vokline.json turns the reference /line/b.vokcfg.json into b.vokcfg.json,
        // while /other/b.vokcfg.json keeps its full path. The folders are compared as path text,
        // without asking the file system.
        if (!in.reference.empty() && reference.is_absolute() && reference.parent_path() == folder)
            in.reference = PathText(reference.filename());
    }
    std::string problem;
    if (!SaveLinePlan(PathOf(file), plan, problem)) {
        Say(QStringLiteral("Файл линии %1 не сохранён: %2").arg(file, Q(problem)));
        return false;
    }
    line_.SetPlan(plan);
    line_.file = PathOf(file);
    Refill();
    Say(QStringLiteral("Линия сохранена в файл %1").arg(file));
    return true;
}

void LinePanel::ChooseAndOpenLine() {
    const QString name =
        QFileDialog::getOpenFileName(this, QStringLiteral("Открыть линию"), lastFolder_, LineFilter);
    if (name.isEmpty()) return;
    lastFolder_ = QFileInfo(name).absolutePath();
    OpenLine(name);
}

void LinePanel::ChooseAndSaveLine() {
    QString name =
        QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить линию"), lastFolder_, LineFilter);
    if (name.isEmpty()) return;
    // Any name ending in .json is kept as given; another one gets the full line file suffix.
    if (!name.endsWith(QLatin1String(".json")))
        name += QLatin1String(LineFileSuffix.data(), LineFileSuffix.size());
    lastFolder_ = QFileInfo(name).absolutePath();
    SaveLine(name);
}

void LinePanel::ReadInto(const QString& folder) {
    // Capturing by reference is enough, because RunOperation calls the operation before it returns
    // and keeps no copy.
    RunOperation([&](const std::vector<std::size_t>& rows) {
        return line_.Save(rows, PathOf(folder),
                          stopOnFailure_->isChecked() ? OnFailure::Stop : OnFailure::GoOn);
    });
}

void LinePanel::ChooseFolderAndRead() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Папка для конфигураций"),
        lastFolder_.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                              : lastFolder_);
    if (folder.isEmpty()) return;
    lastFolder_ = folder;
    ReadInto(folder);
}

void LinePanel::CompareSelected() {
    RunOperation([&](const std::vector<std::size_t>& rows) {
        return line_.Compare(rows, {}, stopOnFailure_->isChecked() ? OnFailure::Stop : OnFailure::GoOn);
    });
    // Comes after RunOperation has returned, when the states and details are final and the
    // controls are free again.
    ShowDifferences();
}

void LinePanel::WriteSelected() {
    RunOperation([&](const std::vector<std::size_t>& rows) {
        return line_.Write(rows, {}, stopOnFailure_->isChecked() ? OnFailure::Stop : OnFailure::GoOn);
    });
}

// Lists the differences in a table made at full size at once, so this count and the filling loop
// below must choose instruments by the same state. With none there is no dialog.
void LinePanel::ShowDifferences() {
    int rows = 0;
    for (const LineInstrument& in : line_.instruments) {
        if (in.state == InstrumentState::Different) rows += static_cast<int>(in.details.size());
    }
    if (rows == 0) return;
    auto* dialog = new QDialog(this);
    // The dialog is not modal and deletes itself when closed. It holds copies of the texts, so
    // later runs do not change it and several can be open together.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("LineDifferences"));
    dialog->setWindowTitle(QStringLiteral("Отличия от образца"));
    auto* table = new QTableWidget(rows, 2, dialog);
    table->setObjectName(QStringLiteral("LineDifferencesTable"));
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Прибор"), QStringLiteral("Параметр: в приборе, в файле")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    int row = 0;
    for (const LineInstrument& in : line_.instruments) {
        if (in.state != InstrumentState::Different) continue;
        for (const std::string& detail : in.details) {
            table->setItem(row, 0, new QTableWidgetItem(Q(InstrumentName(in.plan))));
            table->setItem(row, 1, new QTableWidgetItem(Q(detail)));
            ++row;
        }
    }
    table->resizeColumnToContents(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);
    // The height grows by 30 a row up to a limit: 2 rows give 200, and from 14 rows on it stays at
    // 560.
    dialog->resize(760, std::min(140 + 30 * rows, 560));
    dialog->show();
}

// Takes its input from the fields and not from table rows, so it does not use RunOperation, which
// refuses an empty table. It locks the controls and handles a delayed close on its own.
void LinePanel::GiveNewAddress() {
    if (!MayRun()) return;
    const auto address = static_cast<uint8_t>(address_->value());
    const int speedIndex = speed_->currentIndex();
    SetRunning(true);
    const InstrumentLine::NewAddress given =
        line_.GiveAddress(address, speedIndex, tag_->text().trimmed().toStdString(), seenAtOne_);
    SetRunning(false);
    Say(Q(given.result));
    if (given.status == exit_status::Ok) {
        tag_->clear();
        seenAtOne_ = 0;  // that one has left address 1
    }
    if (closeWhenDone_) QTimer::singleShot(0, this, &QWidget::close);
}

void LinePanel::StartMeasuring(const QString& csv) {
    if (!MayRun()) {
        // Lifts the button that the click has pressed. setChecked() does not emit clicked, so
        // ToggleMeasuring is not entered again.
        measure_->setChecked(false);
        return;
    }
    SetRunning(true);
    const bool started = line_.StartMeasuring(Selected());
    SetRunning(false);
    if (!started) {
        measure_->setChecked(false);
        Say(QStringLiteral("Ни один прибор не ответил: измерять нечего"));
        return;
    }
    if (!csv.isEmpty()) {
        std::string problem;
        // A file that cannot be created does not stop the start: measuring goes on without a
        // record.
        if (!line_.StartRecording(csv.toStdString(), problem))
            Say(QStringLiteral("Файл %1 не создан: %2").arg(csv, Q(problem)));
    }
    measure_->setChecked(true);
    // SetRunning(false) above has freed the controls, and they are locked again by hand. Measuring
    // goes on between rounds with the usual cursor and without the progress timer, both of which
    // SetRunning(true) would change.
    for (QWidget* w : operations_) w->setEnabled(false);
    cancel_->setEnabled(true);
    rounds_->start();
}

// Reached from the button, from a round that found the measuring over, and from closeEvent.
void LinePanel::StopMeasuring() {
    // Stopped first, since the line's own stop may deliver timer events and no new round should
    // begin in the middle of it.
    rounds_->stop();
    if (line_.Measuring()) {
        SetRunning(true);
        line_.StopMeasuring();
    }
    // Needed even if the line had already stopped: StartMeasuring left the controls locked.
    SetRunning(false);
    measure_->setChecked(false);
    Say(QStringLiteral("Измерение остановлено: кругов опроса %1, без ответа %2")
            .arg(line_.Rounds())
            .arg(line_.FailedPolls()));
    if (closeWhenDone_) QTimer::singleShot(0, this, &QWidget::close);
}

void LinePanel::ToggleMeasuring() {
    if (!measure_->isChecked()) {
        StopMeasuring();
        return;
    }
    QString csv;
    if (recordCsv_->isChecked()) {
        csv = QFileDialog::getSaveFileName(this, QStringLiteral("Запись измерений"), lastFolder_,
                                           QStringLiteral("CSV (*.csv)"));
        // Cancelling the file dialog gives up the start altogether. StartMeasuring must not be
        // called here, because to it an empty name means measuring without a record.
        if (csv.isEmpty()) {
            measure_->setChecked(false);
            return;
        }
    }
    StartMeasuring(csv);
}

// Reads the selected instruments into a temporary folder and builds the report from there. The
// folder is deleted on return, so nothing may open its files later. An empty result means that no
// run took place; a run in which no instrument was read still gives a report, so callers also
// check its read count.
std::optional<LineReport> LinePanel::ReadForReport(const QString& tag, const QString& operatorName) {
    QTemporaryDir own;
    if (!own.isValid()) {
        Say(QStringLiteral("Отчёт не сделан: нет временной папки для чтения"));
        return std::nullopt;
    }
    const std::filesystem::path folder = PathOf(own.path());
    std::vector<std::size_t> rows;
    std::vector<std::filesystem::path> saved;  // the rows' own saves, which the run's are not
    RunOperation([&](const std::vector<std::size_t>& selected) {
        rows = selected;
        // Has to come before Save. The paths of all instruments are kept, not just the selected
        // ones, so that saved[i] matches instruments[i].
        for (const LineInstrument& in : line_.instruments) saved.push_back(in.saved);
        return line_.Save(rows, folder, stopOnFailure_->isChecked() ? OnFailure::Stop : OnFailure::GoOn);
    });
    if (rows.empty()) return std::nullopt;  // the line could not be used: the panel said why
    LineReportRequest request;
    // Points at the live list, so the saved paths are restored only after MakeLineReport has used
    // those of this run.
    request.instruments = &line_.instruments;
    request.selected = rows;
    request.folder = folder;
    request.port = line_.port;
    request.lineFile = line_.file;
    request.tag = tag.toStdString();
    request.operatorName = operatorName.toStdString();
    request.made = LocalCalendarNow();
    LineReport made = MakeLineReport(request);
    // Without this the instruments would go on naming files in the temporary folder, which is
    // about to vanish.
    for (std::size_t i = 0; i < saved.size() && i < line_.instruments.size(); ++i)
        line_.instruments[i].saved = saved[i];
    // reported runs parallel to rows, not to the table: with rows 1 and 3, reported[1] belongs to
    // instrument 3.
    for (std::size_t i = 0; i < rows.size() && i < made.reported.size(); ++i) {
        line_.instruments[rows[i]].result = made.reported[i];
        ShowRow(rows[i]);
    }
    return made;
}

bool LinePanel::ReportInto(const QString& pdf, const QString& tag, const QString& operatorName) {
    // The target is checked before the instruments are read, so that an unusable file name does
    // not cost a whole pass over the line.
    if (const BatchResult target = CheckReportTarget(PathOf(pdf)); target.status != exit_status::Ok) {
        Say(Q(target.error));
        return false;
    }
    const std::optional<LineReport> made = ReadForReport(tag, operatorName);
    // No message here, as the step that refused has already put its reason in the status line.
    if (!made) return false;
    const QString counts =
        QStringLiteral("приборов %1, прочитано %2").arg(made->summary.rows.size()).arg(made->read);
    if (made->read == 0) {
        Say(QStringLiteral("Отчёт не сделан: ни один прибор не прочитан"));
        return false;
    }
    const QByteArray bytes = LineReportPdf(made->summary, LineSheets(*made));
    // An empty PDF becomes an error result of the same type, so both failures share the branch
    // below, and WriteReport is not called for it.
    const BatchResult written =
        bytes.isEmpty() ? BatchResult{exit_status::CannotSave, "PDF не получился", {}}
                        : WriteReport(PathOf(pdf), std::string_view(bytes.constData(),
                                                                    static_cast<std::size_t>(bytes.size())));
    if (written.status != exit_status::Ok) {
        Say(QStringLiteral("Отчёт не сохранён: ") + Q(written.error));
        return false;
    }
    Say(QStringLiteral("Отчёт сохранён в файл %1: %2").arg(pdf, counts));
    return true;
}

void LinePanel::MakeReport() {
    if (line_.instruments.empty()) {
        Say(QStringLiteral("В таблице нет приборов"));
        return;
    }
    ReportDialog dialog(this, true);
    if (dialog.exec() != QDialog::Accepted) return;
    dialog.Remember();
    if (dialog.choice() == ReportDialog::Choice::Save) {
        const QString pdf = AskReportFile(this, QStringLiteral("Отчёт ВОК-8150 линия.pdf"));
        if (!pdf.isEmpty()) ReportInto(pdf, dialog.tag(), dialog.operatorName());
        return;
    }
    // The instruments are read before PrintLineReport is called, so a line with nothing read never
    // gets that far.
    const std::optional<LineReport> made = ReadForReport(dialog.tag(), dialog.operatorName());
    if (!made) return;
    if (made->read == 0) {
        Say(QStringLiteral("Отчёт не напечатан: ни один прибор не прочитан"));
        return;
    }
    QString problem;
    const std::optional<QString> printer = PrintLineReport(this, *made, problem);
    // No printer name ends this without a message. Otherwise an empty problem means the report was
    // sent, and any other text is shown as the reason.
    if (!printer) return;
    Say(problem.isEmpty() ? QStringLiteral("Отчёт отправлен на печать: %1").arg(*printer)
                          : QStringLiteral("Отчёт не напечатан: %1").arg(problem));
}

void LinePanel::closeEvent(QCloseEvent* event) {
    // A run ends first: the window closes once its cancel has taken effect.
    if (line_.Running()) {
        // The end of the operation sees this flag and posts a new close, which arrives here with
        // the line no longer running.
        closeWhenDone_ = true;
        line_.Cancel();
        event->ignore();
        return;
    }
    // Cleared before StopMeasuring, which would otherwise post one more close. It also keeps a
    // panel that is shown again from closing after its next run.
    closeWhenDone_ = false;
    if (line_.Measuring()) StopMeasuring();
    QWidget::closeEvent(event);
}

}  // namespace vok
