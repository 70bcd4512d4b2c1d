// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The hot keys where no system-wide grab is there (offscreen): shortcuts of the program's own
// windows, with the ids, modifier sets and letters of the table, delivered through the queue.
#include <QLineEdit>
#include <QMainWindow>
#include <QtTest>
#include <vector>

#include "application.h"
#include "build_settings.h"
#include "hot_keys.h"
#include "modal_closer.h"
#include "view/controls.h"

namespace {

// Qt numbers its letter keys in alphabetical order, so 'C' gives Key_A + 2, which is Key_C. Holds
// for 'A' to 'Z' only; a small letter would give some other key.
Qt::Key LetterKey(char letter) { return static_cast<Qt::Key>(Qt::Key_A + (letter - 'A')); }

const Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
const Qt::KeyboardModifiers CtrlAltShift = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;

}  // namespace

// Each test starts with a new window and with hot keys that are made but not yet registered, so a
// test that needs them calls registerAll() itself. The handler only appends the id to a list, and
// because delivery goes through the queue, the tests wait for that list instead of reading it at
// once.
class TestHotKeys : public QObject {
    Q_OBJECT
private:
    // Owned by the test and deleted in cleanup(); a test that deletes it earlier has to set it to
    // null.
    QMainWindow* window_ = nullptr;
    // A child of the window, which deletes it; the pointer is not valid after that.
    QLineEdit* field_ = nullptr;
    std::unique_ptr<vok::HotKeys> keys_;
    std::vector<int> ids_;

private slots:
    void init() {
        window_ = new QMainWindow;
        field_ = new QLineEdit(window_);
        window_->setCentralWidget(field_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        ids_.clear();
        keys_ = vok::MakeHotKeys(window_, [this](int id) { ids_.push_back(id); });
    }

    void cleanup() {
        // The hot keys go before the window they were made for; the opposite order has a test of
        // its own at the end.
        keys_.reset();
        delete window_;
    }

    // Asked before anything is registered, so the back end is already settled when the object is
    // made.
    void offscreenFallsBackToShortcuts() { QCOMPARE(keys_->backEnd(), QStringLiteral("shortcut")); }

    void tableHasTheFiveIdsInRegistrationOrder() {
        const auto& table = vok::HotKeyTable();
        // The size is checked first, so the loop below cannot read past the end of the table.
        QCOMPARE(table.size(), std::size_t{5});
        const int ids[5] = {14, 13, 12, 11, 10};
        const bool alt[5] = {false, true, true, false, false};
        // The letters come from the build settings, so choosing another one there needs no change
        // in this test.
        const char letters[5] = {vok::settings::HotKey14, vok::settings::HotKey13, vok::settings::HotKey12,
                                 vok::settings::HotKey11, vok::settings::HotKey10};
        for (std::size_t i = 0; i < 5; ++i) {
            QCOMPARE(table[i].id, ids[i]);
            QCOMPARE(table[i].alt, alt[i]);
            QCOMPARE(table[i].letter, letters[i]);
        }
    }

    void eachCombinationGivesItsId_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<char>("letter");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("14") << 14 << vok::settings::HotKey14 << CtrlShift;
        QTest::newRow("13") << 13 << vok::settings::HotKey13 << CtrlAltShift;
        QTest::newRow("12") << 12 << vok::settings::HotKey12 << CtrlAltShift;
        QTest::newRow("11") << 11 << vok::settings::HotKey11 << CtrlShift;
        QTest::newRow("10") << 10 << vok::settings::HotKey10 << CtrlShift;
    }

    void eachCombinationGivesItsId() {
        QFETCH(int, id);
        QFETCH(char, letter);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        keys_->registerAll();
        QVERIFY(keys_->held(id));
        // The key goes to the input field and not to the window, so the combination has to work
        // while the operator is typing.
        QTest::keyClick(field_, LetterKey(letter), modifiers);
        QTRY_COMPARE(ids_, std::vector<int>{id});
        QCOMPARE(field_->text(), QString());  // the combination types nothing into the field
    }

    // Delivered through the queue: the handler runs after the key event has been dealt with.
    void deliveredAfterTheKeyEvent() {
        keys_->registerAll();
        QTest::keyClick(field_, LetterKey(vok::settings::HotKey14), CtrlShift);
        // No event loop has run since the key press, so an id in the list here would mean that the
        // handler was called from within the key event.
        QVERIFY(ids_.empty());
        QTRY_COMPARE(ids_.size(), std::size_t{1});
    }

    void otherModifierSetsGiveNothing_data() {
        QTest::addColumn<char>("letter");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("14 without Shift")
            << vok::settings::HotKey14 << Qt::KeyboardModifiers(Qt::ControlModifier);
        // An extra modifier counts as a different combination too, not only a missing one.
        QTest::newRow("14 with Alt as well") << vok::settings::HotKey14 << CtrlAltShift;
        QTest::newRow("13 without Alt") << vok::settings::HotKey13 << CtrlShift;
        QTest::newRow("12 without Ctrl") << vok::settings::HotKey12 << (Qt::AltModifier | Qt::ShiftModifier);
        QTest::newRow("plain letter") << vok::settings::HotKey12 << Qt::KeyboardModifiers();
    }

    void otherModifierSetsGiveNothing() {
        QFETCH(char, letter);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        keys_->registerAll();
        QTest::keyClick(field_, LetterKey(letter), modifiers);
        // A positive control after the negative one: the queue has surely been run once it arrives.
        QTest::keyClick(field_, LetterKey(vok::settings::HotKey10), CtrlShift);
        // A wrongly accepted first key would have queued its id ahead of this one, giving two
        // entries instead of {10}.
        QTRY_COMPARE(ids_, std::vector<int>{10});
    }

    void nothingBeforeRegisteringAndAfterReleasing() {
        QTest::keyClick(field_, LetterKey(vok::settings::HotKey14), CtrlShift);
        // Nothing is expected to arrive, so there is no result to wait for; one pass over the
        // queue delivers anything that was posted by mistake.
        QApplication::processEvents();
        QVERIFY(ids_.empty());
        QVERIFY(!keys_->held(14));

        keys_->registerAll();
        keys_->registerAll();  // twice takes nothing twice
        QTest::keyClick(field_, LetterKey(vok::settings::HotKey14), CtrlShift);
        // Exactly one entry is expected. Two equal shortcuts in one window would be ambiguous to
        // Qt, which then does not activate them in the normal way.
        QTRY_COMPARE(ids_, std::vector<int>{14});

        keys_->releaseAll();
        for (int id : {14, 13, 12, 11, 10}) QVERIFY(!keys_->held(id));
        QTest::keyClick(field_, LetterKey(vok::settings::HotKey14), CtrlShift);
        QApplication::processEvents();
        // The list still holds only the 14 from before the release, so the last key press added
        // nothing.
        QCOMPARE(ids_, std::vector<int>{14});
        QCOMPARE(field_->text(), QString());
    }

    // The handler's error reaches the application's error box like any handler's.
    void handlerErrorsReachTheErrorBox() {
        // Replaces the object from init(), which was never registered, so the two do not compete
        // for the same keys.
        keys_ = vok::MakeHotKeys(window_,
                                 [](int id) { throw vok::HandlerError("hot key " + std::to_string(id)); });
        keys_->registerAll();
        // Made before the key press, so that it is ready when the error box opens while the next
        // line waits.
        vok::test::ModalCloser closer;
        QTest::keyClick(field_, LetterKey(vok::settings::HotKey11), CtrlShift);
        QTRY_COMPARE(closer.texts, QStringList{QStringLiteral("hot key 11")});
    }

    // The window may go first at the end of the program; the hot keys must not touch it then.
    void windowDestroyedBeforeTheHotKeys() {
        keys_->registerAll();
        delete window_;
        // Makes the delete in cleanup() do nothing; otherwise the window would be deleted twice.
        window_ = nullptr;
        // Released explicitly after the window is gone, and destroyed separately below, so both
        // paths are tried without a window.
        keys_->releaseAll();
        QVERIFY(!keys_->held(14));
        keys_.reset();
    }
};

int main(int argc, char** argv) {
    vok::Application application(argc, argv);
    TestHotKeys test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_hot_keys.moc"
