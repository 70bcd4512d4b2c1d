// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "main_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <cmath>

#include "eliding_widgets.h"
#include "fixed_pitch_font.h"
#include "params/input_types.h"
#include "port_combo_box.h"
#include "transfer/outcome.h"
#include "trend_panel.h"

namespace vok {

// Builds the main window from Qt widgets and layouts and gives the controls the object names by
// which the rest of the program finds them; apart from the typing limit, no signal is connected
// here. BuildMainForm puts the parts together: a header over a splitter, with the scrolled tab
// pages and the command group above the log area, then the status bar, the menu and the timers.
// The names are a contract: in List and Field they also choose a list's items and a field's length
// limit. AllowSmallScreens works on the finished window, so it must come after BuildMainForm.
const QStringList CalibrationButtons{
    QStringLiteral("cSt"), QStringLiteral("cu0"), QStringLiteral("cu1"),     QStringLiteral("cr0"),
    QStringLiteral("cr1"), QStringLiteral("ci0"), QStringLiteral("ci1"),     QStringLiteral("cio"),
    QStringLiteral("nrd"), QStringLiteral("cSp"), QStringLiteral("BitBtn4"),
};

namespace {

// In pixels; Field gives this width to the entry fields, and RangeGroup then narrows its own to
// RangeFieldWidth.
constexpr int FieldWidth = 64;
constexpr int RangeFieldWidth = 52;  // the range groups share 296 pixels before RngOut

// The size is passed along because a string_view need not end in a zero byte.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList Items(const QString& list) {
    QStringList items;
    for (const std::string& item : ListItems(list.toStdString())) items << QString::fromStdString(item);
    return items;
}

// The parent owns the new widget and deletes it. A null parent is allowed for the pages and for
// PagesPanel, which get their owner when they are put into the tab widget or the scroll area.
template <class Widget>
Widget* Make(QWidget* parent, const QString& name) {
    auto* widget = new Widget(parent);
    widget->setObjectName(name);
    return widget;
}

// A label without a name cannot be found later, so its text is fixed for good; a label whose text
// changes while the program runs needs a name.
QLabel* Label(QWidget* parent, const QString& text, const QString& name = {}) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);  // texts aligned with blanks keep them
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& caption, const QString& hint = {}) {
    auto* button = Make<QPushButton>(parent, name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setAutoDefault(false);
    return button;
}

// A button that stays down until pressed again.
QPushButton* Latch(QWidget* parent, const QString& name, const QString& caption, const QString& hint = {}) {
    QPushButton* button = Button(parent, name, caption, hint);
    button->setCheckable(true);
    return button;
}

// The object name is also the key for the items, so renaming a list changes what it offers.
// NoInsert matters for SelSh, which is made editable: text typed there and confirmed with Enter is
// not added to the items.
QComboBox* List(QWidget* parent, const QString& name) {
    auto* list = Make<QComboBox>(parent, name);
    list->addItems(Items(name));
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setMaxVisibleItems(24);
    return list;
}

// Limits what the operator types, pastes or drops, not what the refresh shows (QtControls sets
// texts past the validator): QLineEdit::setMaxLength would also cut a longer value read from the
// instrument ("-3276.8" shown as "-3276."). An insertion that would pass the limit keeps its first
// characters up to it, as typing does; a paste used to be refused whole.
class TypingLimit : public QValidator {
public:
    // before_ has to be kept by the signal, since validate() is const and is given only the new
    // text. textChanged comes after validation and also after a text set by the program, so
    // before_ is the text the field held before the edit being judged. The field owns the
    // validator.
    TypingLimit(int length, QLineEdit* field) : QValidator(field), length_(length), before_(field->text()) {
        connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text; });
    }

    // Texts within the limit pass, and so does an edit that does not lengthen the text. With a
    // limit of 6, a shown "-3276.8" has 7 characters: replacing one selected character leaves 7
    // and is accepted, as is deleting one, so a long value can still be corrected.
    State validate(QString& text, int& cursor) const override {
        if (text.size() <= length_ || text.size() <= before_.size()) return Acceptable;
        // The insertion ends at the cursor; before it, what still matches the old text was there.
        const qsizetype tail = text.size() - cursor;
        // head counts the characters before the insertion. The bound before_.size() - tail keeps
        // it from running into old characters that now stand behind the cursor, which could happen
        // when the inserted text repeats its surroundings.
        qsizetype head = 0;
        while (head < cursor && head < before_.size() - tail && text[head] == before_[head]) ++head;
        // Limit 5, old text "12.5", "678" pasted after "12": the text is "12678.5" with the cursor
        // at 5, tail and head are 2 and excess is 2. The three inserted characters can give up
        // two, so positions 3 and 4 are removed, leaving "126.5" with the cursor at 3.
        const qsizetype excess = text.size() - length_;
        // This happens when the text kept around the insertion is over the limit by itself: one
        // character typed into "-3276.8" under a limit of 6 gives an excess of 2, but only 1 was
        // inserted. Invalid makes the line edit restore the old text. In a field exactly at its
        // limit, a typed character is simply cut out again below.
        if (cursor - head < excess) return Invalid;  // full already: nothing more goes in
        text.remove(cursor - excess, excess);
        cursor -= static_cast<int>(excess);
        return Acceptable;
    }

private:
    int length_;
    QString before_;
};

// A numeric entry field takes its length limit from the field table; others have none.
QLineEdit* Field(QWidget* parent, const QString& name) {
    auto* field = Make<QLineEdit>(parent, name);
    const NumericField* numeric = FindNumericField(name.toStdString());
    // The validator gets the field as its parent and is deleted with it. A maxLength of zero means
    // no limit.
    if (numeric && numeric->maxLength > 0) field->setValidator(new TypingLimit(numeric->maxLength, field));
    field->setFixedWidth(FieldWidth);
    return field;
}

QGroupBox* Group(QWidget* parent, const QString& name, const QString& title) {
    auto* group = Make<QGroupBox>(parent, name);
    group->setTitle(title);
    return group;
}

QFrame* Panel(QWidget* parent, const QString& name) {
    auto* panel = Make<QFrame>(parent, name);
    panel->setFrameShape(QFrame::StyledPanel);
    return panel;
}

// Asks for the whole of its contents, where QScrollArea caps its wish at 36 x 24 lines.
class PagesScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // The frame counts on both sides; with NoFrame, as BuildMainForm sets it, nothing is added.
    // Before setWidget() there are no contents to measure, and the base class answers.
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
};

// Counts its handle in its size hint, as the layout's spacing it stands for was counted.
class PaneSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;
    // Two panes have one handle between them: a 6-pixel handle adds 6 to the height of a vertical
    // splitter. Without it the window's first size would be short by that much, and the pages
    // would get a scroll bar.
    QSize sizeHint() const override {
        QSize hint = QSplitter::sizeHint();
        const int handles = (count() - 1) * handleWidth();
        return orientation() == Qt::Vertical ? hint + QSize(0, handles) : hint + QSize(handles, 0);
    }
};

// Like the other page functions, this returns a page without a parent; addTab() in BuildMainForm
// takes it over. The page's own controls are its children from the start, and the nested layouts
// are joined to it at the end.
QWidget* WorkPage() {
    auto* page = Make<QWidget>(nullptr, QStringLiteral("Work"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(Button(page, QStringLiteral("Start"), QStringLiteral("Пуск")));
    buttons->addWidget(Button(page, QStringLiteral("Stop"), QStringLiteral("Стоп")));
    buttons->addStretch();

    auto* bar = Make<QProgressBar>(page, QStringLiteral("MeasureLine"));
    // Whoever moves the bar gives it a share from 0 to 100, not the measured value.
    bar->setOrientation(Qt::Vertical);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);

    QLabel* display = Label(page, QStringLiteral("    0.0"), QStringLiteral("Display"));
    QFont big = display->font();
    big.setPointSize(28);
    big.setItalic(true);
    big.setBold(true);
    display->setFont(big);
    // The minimum width and the right alignment keep the last digit and the unit beside it in
    // place while the number of digits changes, as long as the reading fits into 220 pixels.
    display->setMinimumWidth(220);
    display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QLabel* unit = Label(page, QStringLiteral("Ом"), QStringLiteral("mUnit"));
    QFont unitFont = unit->font();
    unitFont.setPointSize(16);
    unit->setFont(unitFont);

    auto* value = new QHBoxLayout;
    value->addWidget(display);
    value->addWidget(unit);
    value->addStretch();
    auto* right = new QVBoxLayout;
    right->addLayout(value);
    // The stretch of 1 gives spare height to the trend chart; the reading above it and the help
    // lines below keep their own.
    right->addWidget(new TrendPanel(page), 1);
    right->addWidget(
        Label(page, QStringLiteral("При нажатии кнопки \"Пуск\" производится чтение конфигурации прибора"),
              QStringLiteral("WorkHelp1")));
    right->addWidget(Label(page, QStringLiteral("После завершения чтения  появляется результат измерения"),
                           QStringLiteral("WorkHelp2")));
    right->addWidget(Label(page, QStringLiteral("Для остановки измерения нажмите кнопку \"Стоп\""),
                           QStringLiteral("WorkHelp3")));

    auto* layout = new QHBoxLayout(page);
    layout->addLayout(buttons);
    layout->addWidget(bar);
    layout->addLayout(right, 1);
    return page;
}

// The sensor type stands above two groups, one for resistance and one for thermocouples. Each
// group is a named widget with its controls as children, so hiding or disabling it by name takes
// in everything inside.
QWidget* ModePage() {
    auto* page = Make<QWidget>(nullptr, QStringLiteral("Mode"));
    auto* type = new QHBoxLayout;
    type->addWidget(Label(page, QStringLiteral("Тип датчика")));
    type->addWidget(List(page, QStringLiteral("SelMd")));
    type->addStretch();

    QGroupBox* resistance = Group(page, QStringLiteral("ParRin"), Q(ParRinCaption));
    QComboBox* scheme = List(resistance, QStringLiteral("SelSh"));
    scheme->setEditable(true);  // the one list that lets the operator type
    auto* schemeRow = new QHBoxLayout;
    schemeRow->addWidget(Label(resistance, Q(SelShCaption)));
    schemeRow->addWidget(scheme);
    schemeRow->addStretch();
    // The caption, the field and the unit are children of this frame, so the whole row can be
    // hidden through PanelRlin, without touching the scheme row above it.
    QFrame* compensation = Panel(resistance, QStringLiteral("PanelRlin"));
    auto* compensationRow = new QHBoxLayout(compensation);
    compensationRow->addWidget(Label(compensation, QStringLiteral("Компенсирующее сопротивление")));
    compensationRow->addWidget(Field(compensation, QStringLiteral("InRlin")));
    compensationRow->addWidget(Label(compensation, QStringLiteral("Ом")));
    compensationRow->addStretch();
    auto* resistanceLayout = new QVBoxLayout(resistance);
    resistanceLayout->addLayout(schemeRow);
    resistanceLayout->addWidget(compensation);

    QGroupBox* thermocouple = Group(page, QStringLiteral("PanelTc"), Q(PanelTcCaption));
    auto* coldJunction = Make<QCheckBox>(thermocouple, QStringLiteral("CoolJunk"));
    coldJunction->setText(Q(CoolJunkCaption));
    auto* thermocoupleLayout = new QVBoxLayout(thermocouple);
    thermocoupleLayout->addWidget(coldJunction);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(type);
    layout->addWidget(resistance);
    layout->addWidget(thermocouple);
    layout->addStretch();
    return page;
}

// All lines of the table share one grid so that their columns agree: column 0 holds the captions,
// 1 to 5 the threshold devices, and 6 the sensor-break column. Rows 0 and 1 are headings, 2 the
// set points, 3 the hysteresis, and 4 to 8 the relays.
QWidget* SettingPage() {
    auto* page = Make<QWidget>(nullptr, QStringLiteral("Setting"));
    auto* grid = new QGridLayout;
    grid->addWidget(Label(page, QStringLiteral("Пороговые устройства")), 0, 0);
    for (int device = 1; device <= 5; ++device) {
        QLabel* column =
            Label(page, QStringLiteral("ПУ %1").arg(device), QStringLiteral("Chanel%1").arg(device));
        column->setAlignment(Qt::AlignCenter);
        grid->addWidget(column, 0, device);
    }
    grid->addWidget(Label(page, QStringLiteral("Датчик")), 0, 6, Qt::AlignCenter);
    grid->addWidget(Label(page, QStringLiteral("обрыва")), 1, 6, Qt::AlignCenter);
    grid->addWidget(Label(page, QStringLiteral("Устав.")), 2, 0);
    grid->addWidget(Label(page, QStringLiteral("Гист.")), 3, 0);
    for (int device = 1; device <= 5; ++device) {
        grid->addWidget(Field(page, QStringLiteral("sCh%1").arg(device)), 2, device);
        grid->addWidget(Field(page, QStringLiteral("gCh%1").arg(device)), 3, device);
    }
    grid->addWidget(List(page, QStringLiteral("IndB")), 2, 6);
    for (int relay = 1; relay <= 5; ++relay) {
        // Relay 1 goes into row 4, below the hysteresis, and relay 5 into row 8.
        const int row = 3 + relay;
        grid->addWidget(
            Label(page, QStringLiteral("Канал %1").arg(relay), QStringLiteral("Reley%1").arg(relay)), row, 0);
        for (int device = 1; device <= 5; ++device) {
            // Each arg() fills the lowest numbered marker left: relay 2 and device 3 give "r2Ch%2"
            // and then "r2Ch3", placed in row 5, column 3. Code that finds these lists by name
            // relies on the relay coming first.
            grid->addWidget(List(page, QStringLiteral("r%1Ch%2").arg(relay).arg(device)), row, device);
        }
        grid->addWidget(List(page, QStringLiteral("r%1ChA").arg(relay)), row, 6);
    }

    // An empty column takes the spare width, so the table stays together at the left when the
    // window is widened.
    grid->setColumnStretch(7, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Label(page, QString(), QStringLiteral("Units")));
    layout->addLayout(grid);
    layout->addStretch();
    QLabel* range = Label(page, QString(), QStringLiteral("NameModeLim"));
    range->setFont(FixedPitchFont(RangeCaptionCharacters()));  // aligned with blanks, as NameModeAll
    layout->addWidget(range);
    return page;
}

// Two rows of a caption, a field or label, and an optional unit.
QGroupBox* RangeGroup(QWidget* parent, const QString& name, const QString& title, const QStringList& rows) {
    // rows is a flat list of caption, value name and unit, three strings to a row; six strings
    // make two rows, and a rest of fewer than three is ignored.
    QGroupBox* group = Group(parent, name, title);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(4);
    for (int row = 0; row < rows.size() / 3; ++row) {
        const QString& caption = rows[row * 3];
        const QString& value = rows[row * 3 + 1];
        const QString& unit = rows[row * 3 + 2];
        grid->addWidget(Label(group, caption), row, 0);
        // The prefix of the name chooses the control: "IoutMin" becomes a label that the program
        // fills, "Dplo" an entry field. A new value whose name begins with Iout would therefore
        // not be editable.
        if (value.startsWith(QLatin1String("Iout"))) {
            grid->addWidget(Label(group, QString(), value), row, 1);
        } else {
            QLineEdit* field = Field(group, value);
            field->setFixedWidth(RangeFieldWidth);
            grid->addWidget(field, row, 1);
        }
        // A unit beginning with "Unit" is the name of a label filled later, any other text is
        // shown as it stands, and an empty one leaves the cell free. So "UnitMin" is never seen as
        // text, while "единиц" is.
        if (unit.startsWith(QLatin1String("Unit"))) {
            grid->addWidget(Label(group, QString(), unit), row, 2);
        } else if (!unit.isEmpty()) {
            grid->addWidget(Label(group, unit), row, 2);
        }
    }
    return group;
}

// The digital and current outputs stand side by side above the range group. The three boxes inside
// the range group are measured and placed by hand, so a change of their texts, fields or fonts has
// to be made before the measuring below.
QWidget* IndicPage() {
    auto* page = Make<QWidget>(nullptr, QStringLiteral("Indic"));

    QGroupBox* digital = Group(page, QStringLiteral("DigitalOut"), QStringLiteral("Цифровой выход"));
    auto* digitalGrid = new QGridLayout(digital);
    digitalGrid->addWidget(Label(digital, QStringLiteral("Точность индикации")), 0, 0);
    digitalGrid->addWidget(List(digital, QStringLiteral("Uf")), 0, 1);
    digitalGrid->addWidget(Label(digital, QStringLiteral("Нижнее табло")), 1, 0);
    digitalGrid->addWidget(List(digital, QStringLiteral("Ind")), 1, 1);
    digitalGrid->setRowStretch(2, 1);

    QGroupBox* current = Group(page, QStringLiteral("CurrentOut"), QStringLiteral("Токовый выход"));
    auto* currentGrid = new QGridLayout(current);
    currentGrid->addWidget(Label(current, QStringLiteral("Корнеизвлечение")), 0, 0);
    currentGrid->addWidget(List(current, QStringLiteral("MSqrt")), 0, 1);
    currentGrid->addWidget(Label(current, QStringLiteral("Диапазон")), 1, 0);
    currentGrid->addWidget(List(current, QStringLiteral("OutLm")), 1, 1);
    currentGrid->addWidget(Label(current, QStringLiteral("Режим")), 2, 0);
    currentGrid->addWidget(List(current, QStringLiteral("AnMd")), 2, 1);
    currentGrid->addWidget(Label(current, QStringLiteral("Значение")), 3, 0);
    currentGrid->addWidget(Field(current, QStringLiteral("Icod")), 3, 1);

    QGroupBox* range =
        Group(page, QStringLiteral("IndHLim"), QStringLiteral("Диапазон преобразования и отображения"));
    auto* averaging = new QHBoxLayout;
    averaging->addWidget(Label(range, QStringLiteral("Усреднение")));
    averaging->addWidget(List(range, QStringLiteral("Medt")));
    averaging->addSpacing(16);
    averaging->addWidget(List(range, QStringLiteral("sRng")));
    averaging->addStretch();

    // No layout here: the refresh moves RngOut into the place of a hidden RngUE by its left edge.
    auto* box = Make<QWidget>(range, QStringLiteral("RangeBox"));
    QGroupBox* input =
        RangeGroup(box, QStringLiteral("RngIn"), QStringLiteral("Диапазон измерения"),
                   {QStringLiteral("минимум"), QStringLiteral("Dplo"), QStringLiteral("UnitMin"),
                    QStringLiteral("максимум"), QStringLiteral("Dphi"), QStringLiteral("UnitMax")});
    QGroupBox* conditional = RangeGroup(box, QStringLiteral("RngUE"), QStringLiteral("Условные единицы"),
                                        {QString(), QStringLiteral("Iolo"), QStringLiteral("единиц"),
                                         QString(), QStringLiteral("Iohi"), QStringLiteral("единиц")});
    QGroupBox* output = RangeGroup(box, QStringLiteral("RngOut"), QStringLiteral("Диапазон токового вых."),
                                   {QStringLiteral("соответствует"), QStringLiteral("IoutMin"), QString(),
                                    QStringLiteral("соответствует"), QStringLiteral("IoutMax"), QString()});
    constexpr int OutputLeft = 296;  // RngOut's place beside a shown RngUE
    constexpr int Gap = 4;
    // The groups are sized once, with the widest texts the refresh puts into their labels.
    QStringList units;
    // Units for all input type codes are collected, since the labels must have room for whichever
    // type is chosen later.
    for (int code = 0; code < InputTypeCount; ++code) units << Q(UnitText(code));
    const QStringList filled[][2] = {
        {{QStringLiteral("UnitMin"), QStringLiteral("UnitMax")}, units},
        {{QStringLiteral("IoutMin"), QStringLiteral("IoutMax")},
         {QStringLiteral(" 0 мА"), QStringLiteral(" 4 мА"), QStringLiteral(" 5 мА"),
          QStringLiteral("20 мА")}},
    };
    // Puts the widest of the texts into the label, measured in the label's current font. The
    // labels inherit that font from box, so the answer can change whenever the box's font does.
    const auto widest = [&box](const QString& label, const QStringList& texts) {
        auto* value = box->findChild<QLabel*>(label);
        const QFontMetrics metrics(value->font());
        QString wide;
        int wideAdvance = 0;  // each text measured once: this runs again for every smaller font
        for (const QString& text : texts) {
            if (const int advance = metrics.horizontalAdvance(text); advance > wideAdvance) {
                wide = text;
                wideAdvance = advance;
            }
        }
        value->setText(wide);
    };
    const auto fill = [&] {
        for (const auto& [labels, texts] : filled) {
            for (const QString& label : labels) widest(label, texts);
        }
    };
    // The labels are still empty, so this must come before the first hint(), or the groups would
    // be measured without their values and units.
    fill();
    // The page is not shown yet, so ensurePolished() applies the style and font that would
    // otherwise come only with showing. The larger of both hints is taken because no layout in box
    // enforces a minimum.
    const auto hint = [](QWidget* group) {
        group->ensurePolished();
        return group->sizeHint().expandedTo(group->minimumSizeHint());
    };
    // RngIn and RngUE side by side must end before RngOut's place; a wide font is made smaller
    // here rather than letting the groups overlap.
    const auto sideBySide = [&] { return hint(input).width() + Gap + hint(conditional).width() + Gap; };
    QFont font = box->font();
    // A font set in pixels reports a point size of -1 and is left as it is, here and in the loop
    // below.
    if (const int wanted = sideBySide(); wanted > OutputLeft && font.pointSizeF() > 6.0) {
        // The texts narrow about in proportion to the size, the fields and margins not at all, so
        // no size above the proportional one fits: those are passed without a font of each size.
        double size = font.pointSizeF();
        // If 10 points need 370 pixels, the proportional size is 10 * 296 / 370 = 8. The loop goes
        // from 10 down to 8.5 and stops, because the next step would not be above 8. Only the
        // local font has changed so far; the loop after it begins by trying 8 on the box.
        const double proportional = size * OutputLeft / wanted;
        while (size > 6.0 && size - 0.5 > proportional) size -= 0.5;
        font.setPointSizeF(size);
    }
    // Each turn sets the next smaller font on the box, from which the groups inherit it, and
    // measures again. It ends when RngIn and RngUE fit, or when the font is no larger than 6
    // points.
    while (sideBySide() > OutputLeft && font.pointSizeF() > 6.0) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        box->setFont(font);
        // Another text may be the widest in the new font, so the labels are filled anew before the
        // next measuring.
        fill();
    }
    // One height for all three groups keeps their frames level.
    const int height = std::max({hint(input).height(), hint(conditional).height(), hint(output).height()});
    const int inputWidth = hint(input).width();
    const int conditionalLeft = inputWidth + Gap;
    input->setGeometry(0, 0, inputWidth, height);
    // RngUE is widened to fill the space up to the gap before RngOut: with RngIn 140 wide it
    // starts at 144 and is at least 296 - 4 - 144 = 148 wide, ending at 292.
    conditional->setGeometry(conditionalLeft, 0,
                             std::max(hint(conditional).width(), OutputLeft - Gap - conditionalLeft), height);
    output->setGeometry(OutputLeft, 0, hint(output).width(), height);
    // Without a layout the box has no size hint of its own, so the range group learns only from
    // this fixed size how much room it needs.
    box->setFixedSize(OutputLeft + hint(output).width(), height);
    // The texts served for measuring only. Clearing them does not shrink the groups, whose
    // geometry is set and which no layout in box moves.
    for (const auto& [labels, texts] : filled) {
        for (const QString& label : labels) box->findChild<QLabel*>(label)->clear();
    }

    auto* rangeLayout = new QVBoxLayout(range);
    rangeLayout->addLayout(averaging);
    rangeLayout->addWidget(box);

    auto* top = new QHBoxLayout;
    top->addWidget(digital);
    top->addWidget(current);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(range);
    layout->addStretch();
    return page;
}

// Connection settings and help text share the left column. The service panel is built last and
// then inserted into that column, below the help.
QWidget* InterfacePage() {
    auto* page = Make<QWidget>(nullptr, QStringLiteral("TabSheet1"));
    QGroupBox* device = Group(page, QStringLiteral("SetDevice"), QStringLiteral("Параметры"));
    auto* grid = new QGridLayout(device);
    grid->addWidget(Label(device, QStringLiteral("Адрес")), 0, 0);
    grid->addWidget(List(device, QStringLiteral("DevAdr")), 0, 1);
    grid->addWidget(Label(device, QStringLiteral("Скорость")), 1, 0);
    grid->addWidget(List(device, QStringLiteral("DevSpd")), 1, 1);
    grid->addWidget(Label(device, QStringLiteral("Установка пароля")), 2, 0);
    QLineEdit* password = Field(device, QStringLiteral("PswValue"));
    password->setInputMask(QStringLiteral("9999;#"));  // four required digits ("9"), unfilled ones shown as #
    grid->addWidget(password, 2, 1);
    grid->addWidget(Button(device, QStringLiteral("SetPasw"), QStringLiteral("Запись"),
                           QStringLiteral("Запись пароля в память прибора ( 0000..9999 )")),
                    2, 2);
    grid->setColumnStretch(3, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(device);
    const QStringList help{QStringLiteral("Перед подключением проверьте адрес и скорость"),
                           QStringLiteral("Выберите Com-порт к которому подключен прибор."),
                           QStringLiteral("Нажмите \"Подключить\". При подключенном приборе"),
                           QStringLiteral("кнопка останется нажатой с надписью \"Отключить\"")};
    for (int line = 0; line < help.size(); ++line) {
        left->addWidget(Label(page, help[line], QStringLiteral("InterfaceHelp%1").arg(line + 1)));
    }
    left->addStretch();

    // Service panel: calibration commands and the raw reply reads.
    QFrame* service = Panel(page, QStringLiteral("DebugClb"));
    // Pairs of object name and caption, so an entry must be added as two strings. A caption may
    // equal the name of another control: the button captioned "Start" here is cSt, while the
    // object Start is on the measuring page.
    const QStringList buttons{
        QStringLiteral("cSt"),      QStringLiteral("Start"), QStringLiteral("cSp"), QStringLiteral("Stop"),
        QStringLiteral("cu0"),      QStringLiteral("U0"),    QStringLiteral("cu1"), QStringLiteral("U1"),
        QStringLiteral("cr0"),      QStringLiteral("R0"),    QStringLiteral("cr1"), QStringLiteral("R1"),
        QStringLiteral("ci0"),      QStringLiteral("I0"),    QStringLiteral("ci1"), QStringLiteral("I1"),
        QStringLiteral("cio"),      QStringLiteral("Iout"),  QStringLiteral("nrd"), QStringLiteral("NoRdy"),
        QStringLiteral("ReadPort"), QStringLiteral("RdCom"), QStringLiteral("Ack"), QStringLiteral("Ack")};
    // Under the help text, four buttons a row: beside it, a narrow window (a large scaling) would
    // need a sideways scroll to reach them.
    auto* serviceGrid = new QGridLayout(service);
    constexpr int ServiceColumns = 4;
    // Twelve pairs fill three rows of four: the pair with index 5, cr1, goes to row 1, column 1.
    for (int i = 0; i < buttons.size() / 2; ++i) {
        serviceGrid->addWidget(
            Button(service, buttons[i * 2], buttons[i * 2 + 1], QStringLiteral("Вывод eeprom в Memo")),
            i / ServiceColumns, i % ServiceColumns);
    }
    service->hide();

    auto* layout = new QHBoxLayout(page);
    // The last item of the column is the stretch, so count() - 1 inserts the panel just before it,
    // directly under the help. Appended after the stretch, it would be pushed to the bottom of the
    // page.
    left->insertWidget(left->count() - 1, service, 0, Qt::AlignLeft);
    layout->addLayout(left);
    layout->addStretch();
    return page;
}

// The port list and the connection buttons are in view from the start, while the configuration
// commands sit in Panel_wMode, which is built hidden.
QGroupBox* CommandGroup(QWidget* parent) {
    QGroupBox* group = Group(parent, QStringLiteral("WorkMode"), QStringLiteral("Команды"));
    auto* layout = new QVBoxLayout(group);
    auto* ports = Make<PortComboBox>(group, QStringLiteral("SetCom"));
    ports->setMaxVisibleItems(24);
    ports->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ports->setMinimumContentsLength(16);  // "COM1 (демо-прибор)", "COM2 (ttyUSB0)"
    // Longer device names ("COM3 (serial/by-id/usb-FTDI_...)") are cut, not widening the window.
    ports->setMaximumWidth(ports->fontMetrics().averageCharWidth() * 28);
    layout->addWidget(ports);
    layout->addWidget(Latch(group, QStringLiteral("ConnectCom"), QStringLiteral("Подключить"),
                            QStringLiteral("Старт подключения ВОК8150 к PC")));
    // One attempt on the selected port is all there is; the button stays for the layout only.
    QPushButton* search = Button(group, QStringLiteral("Search"), QStringLiteral("Поиск"),
                                 QStringLiteral("Поиск прибора на Com1 и Com2"));
    search->setEnabled(false);
    search->hide();
    layout->addWidget(search);
    layout->addWidget(Button(group, QStringLiteral("ScanDevices"), QStringLiteral("Найти прибор…"),
                             QStringLiteral("Поиск прибора по адресам и скоростям")));

    QFrame* commands = Panel(group, QStringLiteral("Panel_wMode"));
    auto* commandLayout = new QVBoxLayout(commands);
    commandLayout->addWidget(Label(commands, QStringLiteral("Конфигурация")));
    commandLayout->addWidget(Button(commands, QStringLiteral("Read"), QStringLiteral("Чтение"),
                                    QStringLiteral("Чтение конфигурации ")));
    commandLayout->addWidget(Button(commands, QStringLiteral("Write"), QStringLiteral("Запись"),
                                    QStringLiteral("Запись конфигурации ")));
    commandLayout->addWidget(Button(commands, QStringLiteral("Source"), QStringLiteral("Зав. уст."),
                                    QStringLiteral("Записать заводские установки")));
    QPushButton* reset = Button(commands, QStringLiteral("Reset"), QStringLiteral("Сброс"),
                                QStringLiteral("Аналогичен выключению и включению питания"));
    // A widget hidden explicitly stays hidden when its parent is shown, so showing Panel_wMode
    // does not bring this button along.
    reset->hide();
    commandLayout->addWidget(reset);
    commands->hide();
    layout->addWidget(commands);
    layout->addStretch();
    return group;
}

// A grid of three rows: the log with its column of buttons, the dump buttons across both columns,
// and the progress bar beside the clock. A hidden dump row takes no height, so the log has that
// space until the panel is shown.
QFrame* LogArea(QWidget* parent) {
    QFrame* area = Panel(parent, QStringLiteral("Panel3"));
    auto* log = Make<QPlainTextEdit>(area, QStringLiteral("InforF"));
    log->setFont(FixedPitchFont(LogPaneCharacters()));  // the dumps are laid out in columns
    log->setTabChangesFocus(true);                      // Tab moves on, as from every other control
    log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    log->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);  // older lines can be read again
    // In pixels, and in force until AllowSmallScreens replaces it with a height of three lines.
    log->setMinimumHeight(160);

    auto* side = new QVBoxLayout;
    side->addWidget(Button(area, QStringLiteral("ClearMemo"), QStringLiteral("Удалить"),
                           QStringLiteral("Удалить сообщения")));
    // LogPaneTools looks for the box layout that holds TstCom and inserts its recording button
    // right after it, so TstCom must stay in such a column even though it is hidden here.
    QPushButton* linkTest = Latch(area, QStringLiteral("TstCom"), QStringLiteral("TstCom"));
    linkTest->hide();
    side->addWidget(linkTest);
    side->addStretch();
    side->addWidget(Button(area, QStringLiteral("Exit"), QStringLiteral("Выход")));

    QFrame* dumps = Panel(area, QStringLiteral("PanelEEtoMemo"));
    auto* dumpRow = new QHBoxLayout(dumps);
    const QString dumpHint = QStringLiteral("Вывод eeprom в Memo");
    dumpRow->addWidget(Button(dumps, QStringLiteral("EeToMemo"), QStringLiteral("EE>M"), dumpHint));
    dumpRow->addWidget(Button(dumps, QStringLiteral("EdToMemo"), QStringLiteral("ED>M"), dumpHint));
    dumpRow->addWidget(Button(dumps, QStringLiteral("BitBtn3"), QStringLiteral("EE>D")));
    dumpRow->addWidget(Button(dumps, QStringLiteral("BitBtn4"), QString()));
    // Buttons without an action.
    dumpRow->addWidget(Button(dumps, QStringLiteral("BpToMemo"), QStringLiteral("BP>M")));
    dumpRow->addWidget(Button(dumps, QStringLiteral("EeEqualsEd"), QStringLiteral("EE==ED")));
    dumpRow->addWidget(Button(dumps, QStringLiteral("EsEqualsEe"), QStringLiteral("ES==EE")));
    dumpRow->addWidget(Button(dumps, QStringLiteral("EsEqualsEd"), QStringLiteral("ES==ED")));
    dumps->hide();

    auto* progress = Make<QProgressBar>(area, QStringLiteral("ReadM"));
    progress->setRange(0, 100);
    progress->setValue(0);
    // Shown only while an exchange waits (exchange_gate.h).
    QPushButton* cancel = Button(area, QStringLiteral("CancelExchange"), QStringLiteral("Отмена"),
                                 QStringLiteral("Прервать обмен с прибором (Esc)"));
    cancel->hide();
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(progress, 1);
    progressRow->addWidget(cancel);

    auto* grid = new QGridLayout(area);
    grid->addWidget(log, 0, 0);
    grid->addLayout(side, 0, 1);
    grid->addWidget(dumps, 1, 0, 1, 2);
    grid->addLayout(progressRow, 2, 0);
    grid->addWidget(Label(area, QStringLiteral("Текущее время"), QStringLiteral("RealTime")), 2, 1);
    grid->setColumnStretch(0, 1);
    return area;
}

// The panel widths are found by measuring: sample texts go into the labels, the largest need sets
// one common scale, and then the widths are given out.
QStatusBar* StatusBar(QWidget* parent) {
    auto* bar = Make<QStatusBar>(parent, QStringLiteral("StatusProg"));
    bar->setSizeGripEnabled(false);
    for (int panel = 0; panel < 4; ++panel) {
        // A report line longer than its panel ends in "…" and shows whole as the hint.
        auto* label = Make<ElidingLabel>(bar, QStringLiteral("StatusPanel%1").arg(panel + 1));
        label->setTextFormat(Qt::PlainText);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(label, panel == 3 ? 1 : 0);
    }
    // The widest texts each panel shows: the version, the link-test counters past a million, the
    // longest report lines.
    const QStringList widest[4] = {
        {QStringLiteral("v.00.00.0000")},
        {},
        {QStringLiteral("0000000  0000000")},
        {QStringLiteral("Чтение конфигурации в компьютер!!!"),
         Q(OutcomeText(OutcomeOf(Result::OldFirmware))),  // "Версия прибора v.00.00.0000 устарела"
         QStringLiteral("Прибор отключен Com255 свободен.")},
    };
    // Starting at 1.0, the scale only ever widens the panels. If a panel of 100 pixels needs 130
    // for its text, the scale becomes 1.3, and a panel of 60 that had room enough grows to 78, so
    // the proportions stay.
    double scale = 1.0;
    for (int panel = 0; panel < 4; ++panel) {
        QLabel* label = bar->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(panel + 1));
        for (const QString& text : widest[panel]) {
            label->setText(text);
            scale = std::max(
                scale, static_cast<double>(label->minimumSizeHint().width()) / StatusPanelWidths[panel]);
        }
        label->clear();
    }
    for (int panel = 0; panel < 4; ++panel) {
        QLabel* label = bar->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(panel + 1));
        const int width = static_cast<int>(std::lround(StatusPanelWidths[panel] * scale));
        // The report line takes what the others leave, so that long advice shows whole.
        // It may give way down to half its width on a narrow window (a large scaling), where the
        // long lines end in "…" and show whole as the hint.
        if (panel == 3) {
            label->setMinimumWidth(width / 2);
            // Ignored keeps the label's size hint out of the layout, so a long report does not
            // press for a wider window; the stretch given in addWidget() lets the label grow
            // instead.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        } else {
            label->setFixedWidth(width);
        }
    }
    return bar;
}

// Creates the timer without starting it: code that finds it by name connects and starts it. The
// parent owns it, which is why no pointer is returned.
void Timer(QObject* parent, const QString& name, int intervalMs, Qt::TimerType type = Qt::CoarseTimer) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(name);
    timer->setInterval(intervalMs);
    timer->setTimerType(type);
}

}  // namespace

// Lowers the minimum heights that BuildMainForm set for the pages and the log, so the window can
// be made smaller than its contents; the scroll area and the splitter then come into use.
void AllowSmallScreens(QMainWindow* window) {
    auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("PagesScroll"));
    scroll->setMinimumSize(0, 0);
    auto* log = window->findChild<QPlainTextEdit*>(QStringLiteral("InforF"));
    // Three lines and the frame above and below: a line spacing of 15 and a frame of 1 give 47
    // pixels. Taken from the font, the minimum still shows three lines at a larger scaling.
    log->setMinimumHeight(log->fontMetrics().lineSpacing() * 3 + 2 * log->frameWidth());
    // Not shown yet, the layouts would not hear of it: the window's own minimum follows at once.
    for (QWidget* changed : {static_cast<QWidget*>(scroll), static_cast<QWidget*>(log)}) {
        // Every layout on the way up to the window caches its sizes, so each must be invalidated;
        // one left out would go on reporting the old minimum to those above it.
        for (QWidget* w = changed; w != nullptr; w = w->parentWidget()) {
            w->updateGeometry();
            if (w->layout()) w->layout()->invalidate();
        }
    }
    // Computes the layouts now instead of at the next event, so a caller may resize the window
    // right after this returns.
    window->layout()->activate();
}

// Meant for a fresh window and to be run once, as a second run would create the named objects
// again. Code that finds controls by name, such as LogPaneTools, has to come after it.
void BuildMainForm(QMainWindow* window) {
    window->setObjectName(QStringLiteral("Ms"));
    window->setWindowTitle(QStringLiteral("Конфигуратор ВОК-8150"));

    auto* central = Make<QWidget>(window, QStringLiteral("MainPanel"));
    auto* header = new QHBoxLayout;
    header->addWidget(Label(central, QStringLiteral("Диапазон измерения")));
    QLabel* range = Label(central, QString(), QStringLiteral("NameModeAll"));
    range->setFont(FixedPitchFont(RangeCaptionCharacters()));  // aligned with blanks
    header->addWidget(range);
    header->addStretch();
    QLabel* address = Label(central, QStringLiteral("0"), QStringLiteral("DevNum"));
    address->setToolTip(QStringLiteral("Номер текущего прибора"));
    header->addWidget(address);
    header->addSpacing(12);
    QLabel* speed = Label(central, QStringLiteral("0"), QStringLiteral("StaticTextDevSpd"));
    speed->setToolTip(QStringLiteral("Текущая скорость обмена с прибором"));
    header->addWidget(speed);

    auto* pages = Make<QTabWidget>(central, QStringLiteral("PageControl1"));
    pages->addTab(WorkPage(), QStringLiteral("Измерение"));
    pages->addTab(ModePage(), QStringLiteral("Режим"));
    pages->addTab(SettingPage(), QStringLiteral("Уставки"));
    pages->addTab(IndicPage(), QStringLiteral("Выход"));
    pages->addTab(InterfacePage(), QStringLiteral("Интерфейс"));
    // Opens the last tab, the interface page, where the address and speed are set before
    // connecting. A tab added behind it would become the one opened.
    pages->setCurrentIndex(pages->count() - 1);

    // The pages scroll, and a splitter lies between them and the log pane, so that the window
    // fits a small screen (1024 x 600, or a large one at 200 %); at its own size neither shows.
    // The command group stands beside the scrolled pages, so that its commands never need a
    // sideways scroll to be reached.
    auto* top = Make<QWidget>(nullptr, QStringLiteral("PagesPanel"));
    auto* paged = new QHBoxLayout(top);
    paged->setContentsMargins(0, 0, 0, 0);
    paged->addWidget(pages, 1);
    auto* row = Make<QWidget>(central, QStringLiteral("PagesRow"));
    auto* scroll = Make<PagesScrollArea>(row, QStringLiteral("PagesScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The pages are stretched with the view when it is larger than they are; scroll bars appear
    // once it is smaller than their minimum.
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);  // the keyboard goes to the page's controls, not the view
    // The scroll area takes ownership of top. Its layout and the pages are already in place by
    // now, so the hints read from it count the real contents.
    scroll->setWidget(top);
    // Until it is lifted, this minimum keeps the view from becoming smaller than the pages, so
    // nothing scrolls.
    scroll->setMinimumSize(top->minimumSizeHint());  // until AllowSmallScreens
    auto* middle = new QHBoxLayout(row);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(6);
    middle->addWidget(scroll, 1);
    middle->addWidget(CommandGroup(row));

    auto* layout = new QVBoxLayout(central);
    auto* split = Make<PaneSplitter>(central, QStringLiteral("LogSplitter"));
    split->setOrientation(Qt::Vertical);
    // Dragging the handle stops at a pane's minimum height, so neither the pages nor the log can
    // be closed by accident.
    split->setChildrenCollapsible(false);
    // spacing() is negative when the style has no single value for it, and 6 pixels are taken
    // then.
    split->setHandleWidth(layout->spacing() >= 0 ? layout->spacing() : 6);  // where the spacing was
    split->addWidget(row);
    split->addWidget(LogArea(central));
    // A larger window is shared: the pages grow (the trend chart with them), and so does the log.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    layout->addLayout(header);
    layout->addWidget(split, 1);
    window->setCentralWidget(central);
    window->setStatusBar(StatusBar(window));

    // The underlined letters open the menu and choose the item from the keyboard (Alt+П, О).
    QMenu* help = window->menuBar()->addMenu(QStringLiteral("&Помощь"));
    help->setObjectName(QStringLiteral("Help1"));
    QAction* about = help->addAction(QStringLiteral("&О программе"));
    about->setObjectName(QStringLiteral("About1"));

    Timer(window, QStringLiteral("Timer_RealTimer"), 1000);
    // Polls and link-test steps keep their period: a coarse timer may fire 5 % early or late.
    Timer(window, QStringLiteral("TimReadMGR"), 500, Qt::PreciseTimer);
    Timer(window, QStringLiteral("TimerTestConnect"), 200, Qt::PreciseTimer);

    // Comes last because the size hint has to include the menu, the status bar and everything in
    // the central widget.
    window->adjustSize();
}

}  // namespace vok
