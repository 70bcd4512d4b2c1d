// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Linked into a second build of the configurator (vok8150-config-probe.exe, the program's own
// main) so that scripts/test-windows-gui.sh can read the window from outside while it runs under
// Wine: what every named control shows, whether it is shown and enabled, and where its centre is
// on the screen, so that the script can click it like an operator would.
//
// The script writes a command into VOK_PROBE_DIR\request; the probe answers in VOK_PROBE_DIR\reply
// (written under another name first, then renamed, so that a reply is never read half-written):
//   dump    one line per window and per named control, fields separated by tabs:
//             window  TITLE  CLASS  X  Y  WIDTH  HEIGHT
//             control NAME  CLASS  SHOWN  OWN  ENABLED  X  Y  TEXT  [DOWN | OPEN]
//               (SHOWN: on the screen now; OWN: not hidden itself, whatever its page or parents;
//               DOWN for buttons: pressed or checked; OPEN for drop-down lists: the list is open)
//             item    NAME  TEXT                       (each entry of a drop-down list)
//             line    NAME  TEXT                       (each line of a text pane)
//   close   closes every window, as the operator's close button does; the reply comes first
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

namespace {

QString Field(QString text) {
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

QString TextOf(const QWidget* w) {
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (const auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    if (const auto* p = qobject_cast<const QProgressBar*>(w)) return QString::number(p->value());
    if (const auto* t = qobject_cast<const QTabWidget*>(w)) return t->tabText(t->currentIndex());
    return {};
}

void DumpWidget(QTextStream& out, const QWidget* w) {
    const QString name = w->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) return;
    const QPoint centre = w->mapToGlobal(w->rect().center());
    out << "control\t" << Field(name) << '\t' << w->metaObject()->className() << '\t' << int(w->isVisible())
        << '\t' << int(!w->isHidden()) << '\t' << int(w->isEnabled()) << '\t' << centre.x() << '\t'
        << centre.y() << '\t' << Field(TextOf(w));
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        out << '\t' << int(b->isDown() || b->isChecked());
    if (const auto* c = qobject_cast<const QComboBox*>(w)) out << '\t' << int(c->view()->isVisible());
    out << '\n';
    if (const auto* c = qobject_cast<const QComboBox*>(w)) {
        for (int i = 0; i < c->count(); ++i)
            out << "item\t" << Field(name) << '\t' << Field(c->itemText(i)) << '\n';
    }
    if (const auto* p = qobject_cast<const QPlainTextEdit*>(w)) {
        for (const QString& line : p->toPlainText().split(QLatin1Char('\n'))) {
            out << "line\t" << Field(name) << '\t' << Field(line) << '\n';
        }
    }
}

QString Dump() {
    QString text;
    QTextStream out(&text);
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        const QRect frame = window->frameGeometry();
        out << "window\t" << Field(window->windowTitle()) << '\t' << window->metaObject()->className() << '\t'
            << frame.x() << '\t' << frame.y() << '\t' << frame.width() << '\t' << frame.height() << '\n';
        DumpWidget(out, window);
        for (const QWidget* w : window->findChildren<QWidget*>()) DumpWidget(out, w);
    }
    return text;
}

void Answer(const QDir& dir) {
    QFile request(dir.filePath(QStringLiteral("request")));
    if (!request.open(QIODevice::ReadOnly)) return;
    const QString command = QString::fromUtf8(request.readAll()).trimmed();
    request.close();
    request.remove();

    const QString reply = command == QLatin1String("dump")    ? Dump()
                          : command == QLatin1String("close") ? QStringLiteral("closing\n")
                                                              : QStringLiteral("unknown command\n");
    QFile part(dir.filePath(QStringLiteral("reply.part")));
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    part.write(reply.toUtf8());
    part.close();
    QFile::remove(dir.filePath(QStringLiteral("reply")));
    part.rename(dir.filePath(QStringLiteral("reply")));
    if (command == QLatin1String("close")) QApplication::closeAllWindows();
}

void StartProbe() {
    const QString folder = qEnvironmentVariable("VOK_PROBE_DIR");
    if (folder.isEmpty()) return;
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [dir = QDir(folder)] { Answer(dir); });
    timer->start(100);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
