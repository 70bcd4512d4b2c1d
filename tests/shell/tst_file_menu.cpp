// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The menu "Файл" and the two questions in the real main window against the simulated instrument:
// save and open through the file dialogs, the comparison's dialog, the recovery folder after a
// write that failed, "Зав. уст." and closing with unwritten edits asking first, and no question
// anywhere else.
#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/configuration_file.h"
#include "application.h"
#include "e2e_rig.h"
#include "modal_closer.h"
#include "store/file_store.h"
#include "support/inside.h"

using vok::test::E2eRig;
using vok::test::Inside;
using vok::test::ModalCloser;

namespace {

// The tests compare these texts word for word with what ModalCloser records, so a change of
// wording in the window has to be made here too. This one is expected when the window is closed
// without a connection, the next one when it is closed while connected.
const QString CloseQuestion =
    QStringLiteral("Конфигурация в окне изменена и не записана в прибор. Выйти без записи?");
const QString WriteOnTheWayOut =
    QStringLiteral("Конфигурация в окне изменена и не записана в прибор. Записать её перед выходом?");
const QString ReadQuestion = QStringLiteral(
    "Конфигурация в окне изменена и не записана в прибор. Прочитать конфигурацию из прибора и заменить "
    "изменения?");
const QString OpenQuestion =
    QStringLiteral("Конфигурация в окне изменена и не записана в прибор. Открыть файл и заменить изменения?");
const QString FactoryQuestion =
    QStringLiteral("Записать в прибор заводские установки? Текущая конфигурация прибора будет заменена.");

// Answers a question box with the button of that name ("QuestionYes", "QuestionNo", "Choice0" ..).
std::function<void(QWidget*)> Answer(const char* button) {
    // The lambda keeps only the pointer to the name, so the caller has to pass text that outlives
    // the closure, as a string literal does.
    return [button](QWidget* modal) {
        if (auto* pressed = modal->findChild<QAbstractButton*>(QLatin1String(button))) {
            pressed->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            // A dialog without the named button is rejected, so an unexpected one is dismissed
            // instead of waiting for an answer.
            dialog->reject();
        }
    };
}

// Separators are left out, but the "&" of the mnemonics stays in the titles, so an expected list
// has to contain it.
QStringList Titles(const QList<QAction*>& actions) {
    QStringList titles;
    for (const QAction* action : actions) {
        if (!action->isSeparator()) titles << action->text();
    }
    return titles;
}

}  // namespace

// QtTest runs init() and cleanup() around each test function, which gives each one a new window
// and simulator. A modal dialog blocks the call that opens it, so a ModalCloser has to exist
// before the click or menu choice that leads to one, and its scope limits which dialogs it
// answers. Its texts hold the questions and messages but no entry for a file dialog.
class TestFileMenu : public QObject {
    Q_OBJECT
private:
    // Empty between tests; rig() may be used only from init() to cleanup().
    std::unique_ptr<E2eRig> rig_;
    // One folder serves the whole run, so files of one test are still there in the next. The tests
    // therefore save under different names: "backup", "damaged", "saved".
    QTemporaryDir folder_;

    E2eRig& rig() { return *rig_; }
    QAction* action(const char* name) { return rig().window->findChild<QAction*>(QLatin1String(name)); }
    QMenu* fileMenu() { return rig().widget<QMenu>("File1"); }

    // True only when the configuration has been read as well, because the tests go on to edit and
    // compare it; a bare connection counts as a failure.
    bool Connect() {
        if (!rig().click("ConnectCom")) return false;
        return rig().shown().HasState(vok::stConnected) && rig().shown().HasState(vok::stConfigRead);
    }

    // Triggers an item of the menu as the operator does: the menu opened, the item chosen.
    void Choose(const char* name) {
        // popup() emits aboutToShow, so whatever the program does on opening the menu has happened
        // before the item's state is checked.
        QMenu* menu = fileMenu();
        menu->popup(rig().window->mapToGlobal(QPoint(10, 10)));
        // A failing QVERIFY in this helper returns from Choose() only; the test is marked as
        // failed, but its remaining lines still run.
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QAction* item = action(name);
        QVERIFY(item->isEnabled());
        // The menu is closed first because trigger() can open a modal dialog and then returns only
        // when that dialog is done.
        menu->hide();
        item->trigger();
    }

    // A file dialog's answer: the name typed into it, then "Open" / "Save".
    static std::function<void(QWidget*)> PickFile(const QString& name, QString* shownFolder = nullptr,
                                                  QStringList* preselected = nullptr) {
        // The closure copies the name and the two pointers, so the variables behind the pointers
        // have to live as long as the ModalCloser that holds it. An empty name accepts the dialog
        // with whatever the program has already selected in it.
        return [=](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr) {
                // Any other dialog is rejected, so a question that comes instead of the file
                // dialog is answered as a refusal.
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
                return;
            }
            // Both are read before the name is typed, because typing changes the selection and
            // would hide what the program itself offered.
            if (shownFolder) *shownFolder = dialog->directory().absolutePath();
            if (preselected) *preselected = dialog->selectedFiles();
            // Typed into the dialog's name field, as the operator does.
            if (!name.isEmpty()) dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
            // QFileDialog makes accept() protected, while it is public in QDialog. The call is
            // virtual, so the file dialog's own handling of the typed name still runs.
            static_cast<QDialog*>(dialog)->accept();  // as the "Open" / "Save" button does
        };
    }

private slots:
    void init() {
        // Set before the rig is built, so the new window finds its state folder here and not in
        // the home of whoever runs the tests.
        qputenv("XDG_STATE_HOME", folder_.filePath(QStringLiteral("state")).toUtf8());
        rig_ = std::make_unique<E2eRig>();
    }
    // Runs after a failed test too, so a window left open by a refused close does not reach the
    // next test.
    void cleanup() { rig_.reset(); }

    void fileComesBeforeHelp() {
        // The lists are compared whole, so an added, renamed or moved item fails here as well.
        QCOMPARE(Titles(rig().window->menuBar()->actions()),
                 (QStringList{QStringLiteral("&Файл"), QStringLiteral("&Помощь")}));
        QCOMPARE(Titles(fileMenu()->actions()),
                 (QStringList{QStringLiteral("&Открыть…"), QStringLiteral("&Сохранить…"),
                              QStringLiteral("Сра&внить с прибором"), QStringLiteral("&Линия приборов…"),
                              QStringLiteral("О&тчёт…")}));
        // Comparing needs an instrument.
        fileMenu()->popup(rig().window->mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(fileMenu()));
        QVERIFY(!action("Compare1")->isEnabled());
        fileMenu()->hide();
        QVERIFY(Connect());
        // The menu is opened anew after connecting, so the item's state is again checked as the
        // operator would find it.
        fileMenu()->popup(rig().window->mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(fileMenu()));
        QVERIFY(action("Compare1")->isEnabled());
        fileMenu()->hide();
    }

    // Saved through the dialog (the suffix added), the instrument changed, opened again: the
    // window shows the file and nothing went to the instrument.
    void saveAndOpenThroughTheDialogs() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        const QString base = folder_.filePath(QStringLiteral("backup"));
        {
            ModalCloser dialogs(PickFile(base));
            Choose("Save1");
        }
        const QString saved = base + QStringLiteral(".vokcfg.json");
        QVERIFY2(QFile::exists(saved), qPrintable(saved));
        QCOMPARE(r.reports().last(), QStringLiteral("Конфигурация сохранена в файл ") + saved);

        // The memory is changed behind the program's back, and the Read below brings the new value
        // into the window. The check that 250.0 is gone matters: only then does its return after
        // opening prove that it came from the file.
        vok::sim::Memory memory = r.line.simulator.GetMemory();
        memory[216] = 0x20;  // the set point of ПУ 1: 0x09C4 (250.0) becomes 0x0920 (233.6)
        r.line.simulator.SetMemory(memory);
        QVERIFY(r.click("Read"));
        QVERIFY(r.text("sCh1") != QStringLiteral("250.0"));

        // Counted after the Read, so that equality further down means that opening the file sent
        // nothing.
        const std::size_t sent = r.written().size();
        {
            ModalCloser dialogs(PickFile(saved));
            Choose("Open1");
        }
        QCOMPARE(r.text("sCh1"), QStringLiteral("250.0"));
        QCOMPARE(r.written().size(), sent);
        QCOMPARE(r.reports().last(), QStringLiteral("Конфигурация открыта из файла ") + saved);

        // Opened and not edited since: closing asks nothing.
        ModalCloser none;
        QVERIFY(r.window->close());
        QVERIFY(none.texts.isEmpty());
    }

    void aDamagedFileIsNamedAndChangesNothing() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        const QString damaged = folder_.filePath(QStringLiteral("damaged.vokcfg.json"));
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Well-formed JSON with the known format name, so the refusal comes from the version
        // number 2 and not from a syntax error.
        file.write("{\"format\": \"vok8150-config\", \"version\": 2}");
        file.close();
        // The image and the shown text are both kept, because a half-opened file could change one
        // and leave the other as it was.
        const vok::Image ed = r.rec().ED;
        const QString shown = r.text("sCh1");
        // Two dialogs of different kinds come one after the other: the file dialog gets the name,
        // the message that follows is simply accepted.
        ModalCloser dialogs([&](QWidget* modal) {
            if (qobject_cast<QFileDialog*>(modal)) return PickFile(damaged)(modal);
            qobject_cast<QDialog*>(modal)->accept();
        });
        Choose("Open1");
        // Waits with the event loop running, so it does not matter whether the message appears
        // before or after Choose() returns.
        QTRY_COMPARE(dialogs.texts.size(), 1);
        QCOMPARE(dialogs.texts[0],
                 QStringLiteral("Файл %1 не открыт: версия формата 2 не поддерживается (программа "
                                "читает версию 1)")
                     .arg(damaged));
        QVERIFY(r.rec().ED == ed);
        QCOMPARE(r.text("sCh1"), shown);
    }

    // Connected: "Записать", "Выйти без записи", "Отмена"; Escape and "Отмена" keep the window.
    void closingWithEditsAsks() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        QVERIFY(r.typeInto("sCh1", QStringLiteral("300")));
        QStringList captions;
        {
            ModalCloser cancel([&](QWidget* modal) {
                // The captions are collected before the answer is given, while the box is certain
                // to be still open.
                for (int i = 0; i < 3; ++i) {
                    if (auto* b = modal->findChild<QAbstractButton*>(QStringLiteral("Choice%1").arg(i)))
                        captions << b->text();
                }
                Answer("Choice2")(modal);
            });
            // close() returns false when the window refuses, which is how "Отмена" shows up here;
            // the edit stays, so the next block is asked the same question again.
            QVERIFY(!r.window->close());
            QCOMPARE(cancel.texts, QStringList{WriteOnTheWayOut});
            QCOMPARE(cancel.buttonCounts, QList<int>{3});
            QVERIFY(r.window->isVisible());
        }
        QCOMPARE(captions, (QStringList{QStringLiteral("Записать"), QStringLiteral("Выйти без записи"),
                                        QStringLiteral("Отмена")}));
        {
            ModalCloser escape([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
            // The button "Exit" has to lead to the same question as closing the window itself.
            QVERIFY(r.click("Exit"));
            QCOMPARE(escape.texts, QStringList{WriteOnTheWayOut});
            QVERIFY(r.window->isVisible());
        }
        // Taken just before the last attempt, so the comparison at the end covers leaving without
        // a write and nothing earlier.
        const std::size_t sent = r.written().size();
        ModalCloser leave(Answer("Choice1"));
        QVERIFY(r.window->close());
        QCOMPARE(leave.texts, QStringList{WriteOnTheWayOut});
        QVERIFY(!r.window->isVisible());
        QCOMPARE(r.written().size(), sent);  // nothing written
    }

    // "Записать" writes the edits, then the window closes.
    void closingWithAWrite() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        QVERIFY(r.typeInto("sCh1", QStringLiteral("300")));
        // Connecting must not have written any configuration, otherwise the count above zero at
        // the end would prove nothing about the answer given on closing.
        QCOMPARE(r.line.simulator.Stats().configWrites, uint64_t{0});
        ModalCloser write(Answer("Choice0"));
        // The checks below do not wait, so the write has to be complete by the time close()
        // returns, not merely started.
        QVERIFY(r.window->close());
        QCOMPARE(write.texts, QStringList{WriteOnTheWayOut});
        QVERIFY(!r.window->isVisible());
        QVERIFY(r.reports().contains(QStringLiteral("Запись завершена!")));
        QVERIFY(r.line.simulator.Stats().configWrites > 0);
    }

    // Not connected: the edits cannot be written, the question is "Да" / "Нет"; the address and the
    // speed picked alone are no edits.
    void closingOfflineAsksOnlyAboutTheConfiguration() {
        E2eRig& r = rig();
        // Both are picked while offline, where they choose how to reach an instrument; the window
        // must not count them as changes to the configuration.
        QVERIFY(r.pick("DevAdr", 36));
        QVERIFY(r.pick("DevSpd", 1));
        {
            ModalCloser none;
            QVERIFY(r.window->close());
            QVERIFY(none.texts.isEmpty());
        }
        QVERIFY(!r.window->isVisible());
        // Closing only hides this window, so the same object can be shown again and keeps its
        // picks for the second half.
        r.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.window.get()));
        QVERIFY(r.typeInto("sCh1", QStringLiteral("300")));
        ModalCloser no(Answer("QuestionNo"));
        QVERIFY(!r.window->close());
        QCOMPARE(no.texts, QStringList{CloseQuestion});
        QCOMPARE(no.buttonCounts, QList<int>{2});
    }

    // "Чтение" and "Открыть…" ask before they replace edits, and only then; "Нет" keeps them.
    void readingAndOpeningAskBeforeReplacingEdits() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        const QString saved = folder_.filePath(QStringLiteral("saved.vokcfg.json"));
        {
            // The file is saved before any edit and so holds the 250.0 that the later blocks
            // expect back.
            ModalCloser dialogs(PickFile(saved));
            Choose("Save1");
        }
        {
            // The handler still answers the file dialog that "Open1" brings up; the list stays
            // empty because only questions and messages are recorded in it.
            ModalCloser none(PickFile(saved));
            QVERIFY(r.click("Read"));
            Choose("Open1");
            QCOMPARE(none.texts, QStringList{});  // no edits, no question
        }
        QVERIFY(r.typeInto("sCh1", QStringLiteral("111.1")));
        const std::size_t sent = r.written().size();
        {
            ModalCloser no(Answer("QuestionNo"));
            QVERIFY(r.click("Read"));
            Choose("Open1");  // refused before any file dialog
            // One entry for each refused action, in the order they were tried.
            QCOMPARE(no.texts, (QStringList{ReadQuestion, OpenQuestion}));
        }
        QCOMPARE(r.written().size(), sent);
        QCOMPARE(r.text("sCh1"), QStringLiteral("111.1"));
        {
            // With "Да" the question is followed by the file dialog, so the handler has to serve
            // both.
            ModalCloser yes([&](QWidget* modal) {
                if (qobject_cast<QFileDialog*>(modal)) return PickFile(saved)(modal);
                Answer("QuestionYes")(modal);
            });
            Choose("Open1");
            QCOMPARE(yes.texts, QStringList{OpenQuestion});
        }
        QCOMPARE(r.text("sCh1"), QStringLiteral("250.0"));
        // Opening the file has replaced the first edit, so a new one is needed before "Read" has
        // anything to ask about.
        QVERIFY(r.typeInto("sCh1", QStringLiteral("111.1")));
        {
            ModalCloser yes(Answer("QuestionYes"));
            QVERIFY(r.click("Read"));
            QCOMPARE(yes.texts, QStringList{ReadQuestion});
        }
        // The edit was never written, so the instrument still holds 250.0 and reading brings it
        // back.
        QCOMPARE(r.text("sCh1"), QStringLiteral("250.0"));
    }

    void closingAfterAWriteAsksNothing() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        QVERIFY(r.typeInto("sCh1", QStringLiteral("300")));
        // After a successful write the window holds nothing that the instrument lacks, although
        // the value differs from the one first read.
        QVERIFY(r.click("Write"));
        ModalCloser none;
        QVERIFY(r.window->close());
        QVERIFY(none.texts.isEmpty());
    }

    void theFactoryButtonAsksFirst() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        // Nothing has been edited here: unlike the other questions, this one does not depend on
        // unwritten edits.
        const std::size_t sent = r.written().size();
        ModalCloser no(Answer("QuestionNo"));
        QVERIFY(r.click("Source"));
        QCOMPARE(no.texts, QStringList{FactoryQuestion});
        QCOMPARE(r.written().size(), sent);
        QVERIFY(r.shown().HasState(vok::stConnected));
    }

    void comparisonShowsEachDifference() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        {
            // Without a handler of its own the closer simply dismisses the box and records its
            // text.
            ModalCloser box;
            Choose("Compare1");
            QCOMPARE(box.texts, QStringList{QStringLiteral("Конфигурации совпадают")});
        }
        QVERIFY(r.typeInto("sCh1", QStringLiteral("300")));
        QVERIFY(r.pick("Uf", 3));
        QStringList rows;
        // The rows are copied out while the dialog is open, since the table belongs to it. Each
        // becomes "name | instrument | window", for example 250.0 against the typed 300.0.
        ModalCloser dialog([&](QWidget* modal) {
            if (auto* table = modal->findChild<QTableWidget*>(QStringLiteral("CompareTable"))) {
                for (int row = 0; row < table->rowCount(); ++row) {
                    rows << table->item(row, 0)->text() + QStringLiteral(" | ") +
                                table->item(row, 1)->text() + QStringLiteral(" | ") +
                                table->item(row, 2)->text();
                }
            }
            modal->findChild<QAbstractButton*>(QStringLiteral("CompareClose"))->click();
        });
        // Copies taken before the dialog opens, to show that comparing changes neither image.
        const vok::Image ee = r.rec().EE, ed = r.rec().ED;
        Choose("Compare1");
        // "Uf" was edited last but is listed first, so the rows do not follow the order of
        // editing.
        QCOMPARE(rows, (QStringList{QStringLiteral("Точность индикации (Uf) | 1 | 3"),
                                    QStringLiteral("ПУ 1: уставка (sCh1) | 250.0 | 300.0")}));
        QVERIFY(r.rec().EE == ee);
        QVERIFY(r.rec().ED == ed);
        QCOMPARE(r.text("sCh1"), QStringLiteral("300.0"));
    }

    // After a write that failed, "Открыть…" starts in the recovery folder with its file chosen.
    void aFailedWriteOpensTheRecoveryFolderFirst() {
        E2eRig& r = rig();
        QVERIFY(Connect());
        Inside(r.core()).port.ShortTimeouts = true;
        QVERIFY(r.typeInto("sCh2", QStringLiteral("650")));
        const vok::Image edited = r.rec().ED;
        // The instrument falls silent only now, because connecting and the first read need its
        // answers.
        r.line.ChangeFaults([](vok::sim::Faults& f) { f.noAnswer = true; });
        QVERIFY(r.click("Write"));
        const QString kept = QString::fromStdString(vok::PathText(Inside(r.core()).files.UnwrittenFile()));
        // Also guards the filter below: an empty string is contained in every report and would
        // match them all.
        QVERIFY(!kept.isEmpty());
        // Where the edits were kept, before the read that tries to find out what the silent
        // instrument holds.
        const QStringList told = r.reports().filter(kept);
        QCOMPARE(told.size(), 1);
        QVERIFY(told[0].endsWith(QStringLiteral("откройте его через «Файл» → «Открыть…»")));

        r.line.ChangeFaults([](vok::sim::Faults& f) { f.noAnswer = false; });
        {
            ModalCloser yes(Answer("QuestionYes"));  // the edits are thrown away, kept in their file
            QVERIFY(r.click("Read"));                // the instrument's own configuration again
        }
        // Shows that the edits have really left the window, so finding them again at the end can
        // only be the work of the file.
        QVERIFY(r.rec().ED != edited);
        QString shownFolder;
        QStringList preselected;
        {
            // With the empty name nothing is typed, so accepting opens the file the program has
            // preselected.
            ModalCloser dialogs(PickFile(QString(), &shownFolder, &preselected));
            Choose("Open1");
        }
        QCOMPARE(shownFolder, QFileInfo(kept).absolutePath());
        QCOMPARE(preselected, QStringList{kept});
        QVERIFY(r.rec().ED == edited);
        QCOMPARE(r.text("sCh2"), QStringLiteral("650.0"));
    }

    // Edits an earlier run could not write (killed during "Запись") wait in the recovery folder:
    // "Открыть…" of a new window starts there with the newest chosen, as long as any is there.
    void aRecoveryFileOfAnEarlierRunOpensFirst() {
        // A folder of its own, because the shared one may already hold a recovery file from the
        // test of the failed write, which would upset the choice of the newest.
        QTemporaryDir state;
        qputenv("XDG_STATE_HOME", state.path().toUtf8());
        const QString recovery = state.filePath(QStringLiteral("vok8150-config"));
        QVERIFY(QDir().mkpath(recovery));
        // This instrument belongs to no window; it only supplies the text of a valid configuration
        // file.
        vok::TInstrument edited;
        edited.SelectLayout(vok::sim::DefaultVersion);
        // The set point is given in tenths: 3000 is shown as 300.0 in "sCh1". The simulated
        // instrument starts with 250.0, so the two sources cannot be confused.
        edited.WriteSetPoint(10, 3000);
        const QString older = recovery + QStringLiteral("/unwritten-2024-01-07-090000.vokcfg.json");
        const QString newer = recovery + QStringLiteral("/unwritten-2024-01-07-100000.vokcfg.json");
        for (const QString& name : {older, newer}) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(vok::ConfigurationText(edited).c_str());
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(name == older ? -3600 : -60),
                                     QFileDevice::FileModificationTime));
            file.close();
        }
        // The new window is built while the one from init() still exists, and the assignment then
        // destroys the old one. The variable and the files have to be in place before this line.
        rig_ = std::make_unique<E2eRig>();  // the window of the next run
        QVERIFY(Connect());
        QString shownFolder;
        QStringList preselected;
        {
            ModalCloser dialogs(PickFile(QString(), &shownFolder, &preselected));
            Choose("Open1");
        }
        QCOMPARE(shownFolder, QFileInfo(newer).absolutePath());
        QCOMPARE(preselected, QStringList{newer});
        QCOMPARE(rig().text("sCh1"), QStringLiteral("300.0"));
        // Once none waits, none is offered.
        QVERIFY(QFile::remove(older));
        QVERIFY(QFile::remove(newer));
        // The answer has to follow the folder as it is now, not a list made when the window
        // started.
        QVERIFY(Inside(rig().core()).files.RecoveryToOffer().empty());
    }
};

int main(int argc, char** argv) {
    // Has to come before the application object, because Qt takes the locale from the environment
    // when that object is constructed.
    qputenv("LC_ALL", "C.UTF-8");  // the point as decimal separator, whatever the machine's locale
    vok::Application application(argc, argv);
    TestFileMenu test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_file_menu.moc"
