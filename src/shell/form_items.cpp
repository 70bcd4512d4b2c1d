/*
 * Answers a list name with the texts of its drop-down. Two kinds of name are known: those in a
 * fixed table, found by a linear search, and the relay names, recognised by a pattern and sharing
 * one set of three modes. The tables are built during static initialisation and never change, and
 * each caller gets its own implicitly shared copy of a list. Since a position in a list stands for
 * a stored value, reordering or inserting items changes what existing values mean.
 */
#include "form_items.h"

#include <QRegularExpression>

namespace vok {

namespace {

// Must stay above Lists, which copies it: objects in one source file are initialised in order of
// definition.
const QStringList InputTypes{
    QStringLiteral("Термосопротивление 50M  R100/R0=1.4260 (Cu65)"),
    QStringLiteral("Термосопротивление 53M  R100/R0=1.4260 (Cu63)"),
    QStringLiteral("Термосопротивление 100M  R100/R0=1.4260 (Cu61)"),
    QStringLiteral("Термосопротивление 50M  R100/R0=1.4280 (Cu85)"),
    QStringLiteral("Термосопротивление 53M  R100/R0=1.4280 (Cu83)"),
    QStringLiteral("Термосопротивление 100M  R100/R0=1.4280 (Cu81)"),
    QStringLiteral("Термосопротивление 50П  R100/R0=1.3910  (PtH5)"),
    QStringLiteral("Термосопротивление 100П  R100/R0=1.3910  (PtH1)"),
    QStringLiteral("Термосопротивление Pt100  R100/R0=1.3850  (Ptb1)"),
    QStringLiteral("Термопара ТЖК (J) (FC)"),
    QStringLiteral("Термопара ХК (L) (HE)"),
    QStringLiteral("Термопара ХА (K) (HA)"),
    QStringLiteral("Термопара ТПП (S) (PP)"),
    QStringLiteral("Термопара ТПР (B) (Pr)"),
    QStringLiteral("Термопара ТПВ (A-1) (BP)"),
    QStringLiteral("Напряжение 0...20 мВ (U20)"),
    QStringLiteral("Напряжение 0...50 мВ (U50)"),
    QStringLiteral("Напряжение 0...100 мВ (U100)"),
    QStringLiteral("Напряжение 0...1000 мВ (U1V)"),
    QStringLiteral("Входной ток 0...20 мА (I020)"),
    QStringLiteral("Входной ток 4...20 мА (I420)"),
    QStringLiteral("Входной ток 0...5 мА (I05)"),
    QStringLiteral("Сопротивление 0...320 Ом (R)"),
};

// Both ends are included: Numbers(1, 30) gives 30 items with "1" at index 0, and a first greater
// than last gives an empty list.
QStringList Numbers(int first, int last) {
    QStringList items;
    for (int n = first; n <= last; ++n) items << QString::number(n);
    return items;
}

struct FixedList {
    const char* name;
    QStringList items;
};

// Positions count from 0, so index 2 of DevSpd is "9600".
const FixedList Lists[] = {
    {"SelMd", InputTypes},
    {"SelSh", {QStringLiteral("2-проводная"), QStringLiteral("2-проводная с компенсацией"),
               QStringLiteral("3-проводная"), QStringLiteral("4-проводная")}},
    {"MSqrt", {QStringLiteral("Выключено"), QStringLiteral("Включено")}},
    {"OutLm", {QStringLiteral("0...20 мА"), QStringLiteral("4...20 мА"), QStringLiteral("0...5 мА"),
               QStringLiteral("Выключено")}},
    {"IndB", {QStringLiteral("Выкл."), QStringLiteral("Вкл.")}},
    {"sRng", {QStringLiteral("Входной полный"), QStringLiteral("Входной заданный"),
              QStringLiteral("Условный полный"), QStringLiteral("Условный заданный")}},
    {"AnMd", {QStringLiteral("Измермтельный"), QStringLiteral("Фиксированный")}},
    {"Medt", Numbers(1, 30)},
    {"Uf", Numbers(0, 3)},
    {"Ind", {QStringLiteral("Выключена"), QStringLiteral("Уставка 1"), QStringLiteral("Уставка 2"),
             QStringLiteral("Уставка 3"), QStringLiteral("Тип вх. сигнала"), QStringLiteral("°C")}},
    {"DevAdr", Numbers(1, 255)},
    {"DevSpd", {QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"),
                QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")}},
};

const QStringList RelayModes{QStringLiteral("Выключен"), QStringLiteral("Прямая"), QStringLiteral("Инверсная")};

}  // namespace

QStringList ListItems(const QString& list) {
    for (const FixedList& fixed : Lists) {
        if (list == QLatin1String(fixed.name)) return fixed.items;
    }
    // Built once, on the first name the table lacks. The anchors demand a whole match: r1Ch5 and
    // r3ChA pass, r6Ch1 and r1Ch12 do not.
    static const QRegularExpression relay(QStringLiteral("^r[1-5]Ch[1-5A]$"));
    if (relay.match(list).hasMatch()) return RelayModes;
    return {};
}

}  // namespace vok
