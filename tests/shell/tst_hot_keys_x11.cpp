// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The hot keys on a real X server: the program starts its own Xvfb, grabs the five combinations
// on the root window, and xdotool presses them as a user at the keyboard would.
#include <QtTest>
#include <vector>

#include "application.h"
#include "build_settings.h"
#include "hot_keys.h"
#include "x_key_log.h"
#include "x_session.h"

// clang-format off
// Last: Xlib's macros (None, KeyPress, FocusIn, ...) would break the Qt headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on

namespace {

bool grabRefused = false;
int NoteRefusal(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess) grabRefused = true;
    return 0;
}

// A second X client, as another program on the desktop that holds a combination.
class OtherClient {
public:
    OtherClient() : display_(XOpenDisplay(nullptr)) {}
    ~OtherClient() {
        if (display_) XCloseDisplay(display_);
    }

    // Grabs Ctrl+Shift+letter in every lock variant; false when someone else holds one of them.
    bool Grab(char letter) {
        const KeyCode code = Code(letter);
        XSync(display_, False);
        grabRefused = false;
        XErrorHandler previous = XSetErrorHandler(NoteRefusal);
        for (unsigned lock : {0u, unsigned{LockMask}, unsigned{Mod2Mask}, unsigned{LockMask | Mod2Mask}}) {
            XGrabKey(display_, code, ControlMask | ShiftMask | lock, DefaultRootWindow(display_), True,
                     GrabModeAsync, GrabModeAsync);
        }
        XSync(display_, False);
        XSetErrorHandler(previous);
        return !grabRefused;
    }

    void Ungrab(char letter) {
        XUngrabKey(display_, Code(letter), AnyModifier, DefaultRootWindow(display_));
        XSync(display_, False);
    }

    bool open() const { return display_ != nullptr; }

private:
    KeyCode Code(char letter) const {
        const char name[2] = {static_cast<char>(letter - 'A' + 'a'), 0};
        return XKeysymToKeycode(display_, XStringToKeysym(name));
    }

    Display* display_;
};

QString Combination(bool alt, char letter) {
    return QStringLiteral("ctrl+%1shift+%2")
        .arg(alt ? QStringLiteral("alt+") : QString())
        .arg(QChar(letter).toLower());
}

using vok::test::XServerWait;
using vok::test::XSession;

bool Press(const QStringList& keys) { return XSession::Xdotool(QStringList{QStringLiteral("key")} + keys); }

bool toolsMissing = false;

}  // namespace

class TestHotKeysX11 : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<vok::HotKeys> keys_;
    std::vector<int> ids_;

    void Make() {
        ids_.clear();
        keys_ = vok::MakeHotKeys(nullptr, [this](int id) { ids_.push_back(id); });
    }

private slots:
    void initTestCase() {
        if (toolsMissing) QSKIP("Xvfb or xdotool is not installed");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    void cleanup() { keys_.reset(); }

    void onXTheGrabsAreUsed() {
        Make();
        QCOMPARE(keys_->backEnd(), QStringLiteral("x11"));
    }

    void eachCombinationArrivesFromAnyApplication_data() {
        QTest::addColumn<int>("id");
        for (const vok::HotKeyCombination& key : vok::HotKeyTable()) {
            QTest::newRow(qPrintable(QString::number(key.id))) << key.id;
        }
    }

    // No window of ours exists, let alone has the focus: the grab is on the root window.
    void eachCombinationArrivesFromAnyApplication() {
        QFETCH(int, id);
        Make();
        keys_->registerAll();
        QVERIFY(keys_->held(id));
        for (const vok::HotKeyCombination& key : vok::HotKeyTable()) {
            if (key.id == id) QVERIFY(Press({Combination(key.alt, key.letter)}));
        }
        QTRY_COMPARE_WITH_TIMEOUT(ids_, std::vector<int>{id}, XServerWait);
    }

    void lockKeysDoNotHideTheCombination_data() {
        QTest::addColumn<QStringList>("locks");
        QTest::newRow("Caps Lock") << QStringList{QStringLiteral("Caps_Lock")};
        QTest::newRow("Num Lock") << QStringList{QStringLiteral("Num_Lock")};
        QTest::newRow("both") << QStringList{QStringLiteral("Caps_Lock"), QStringLiteral("Num_Lock")};
    }

    void lockKeysDoNotHideTheCombination() {
        QFETCH(QStringList, locks);
        Make();
        keys_->registerAll();
        QVERIFY(Press(locks));  // on
        const bool pressed = Press({Combination(true, vok::settings::HotKey13)});
        QVERIFY(Press(locks));  // off again
        QVERIFY(pressed);
        QTRY_COMPARE_WITH_TIMEOUT(ids_, std::vector<int>{13}, XServerWait);
    }

    void otherModifiersGiveNothing() {
        Make();
        keys_->registerAll();
        QVERIFY(Press({Combination(false, vok::settings::HotKey13)}));  // 13 wants Alt as well
        QVERIFY(Press({QStringLiteral("ctrl+") + QChar(vok::settings::HotKey14).toLower()}));
        QVERIFY(Press({Combination(false, vok::settings::HotKey10)}));  // positive control last
        QTRY_COMPARE_WITH_TIMEOUT(ids_, std::vector<int>{10}, XServerWait);
    }

    // Another program holds Ctrl+Shift+(letter of 10): that id is skipped, the others work, and
    // nothing ends the program over the refused grab.
    void aCombinationHeldElsewhereIsSkipped() {
        OtherClient other;
        QVERIFY(other.open());
        QVERIFY(other.Grab(vok::settings::HotKey10));
        Make();
        keys_->registerAll();
        QVERIFY(!keys_->held(10));
        for (int id : {14, 13, 12, 11}) QVERIFY(keys_->held(id));
        QVERIFY(Press({Combination(false, vok::settings::HotKey10)}));
        QVERIFY(Press({Combination(false, vok::settings::HotKey11)}));
        QTRY_COMPARE_WITH_TIMEOUT(ids_, std::vector<int>{11}, XServerWait);
        other.Ungrab(vok::settings::HotKey10);
    }

    // Held past the key-repeat delay: one press, one id, however many times the key repeats.
    void heldCombinationIsOnePress() {
        Make();
        keys_->registerAll();
        const QString keys = Combination(true, vok::settings::HotKey12);
        vok::test::XKeyLog log;
        QVERIFY(XSession::Xdotool({QStringLiteral("keydown"), keys}));
        QTRY_VERIFY_WITH_TIMEOUT(log.Repeated(), XServerWait);  // held until the server repeats it
        QVERIFY(XSession::Xdotool({QStringLiteral("keyup"), keys}));
        // The server delivers in order: the id of a combination pressed next comes after every
        // repeat of the held one.
        QVERIFY(Press({Combination(false, vok::settings::HotKey11)}));
        QTRY_COMPARE_WITH_TIMEOUT(ids_, (std::vector<int>{12, 11}), XServerWait);
        QVERIFY(Press({keys}));  // released, the next press counts again
        QTRY_COMPARE_WITH_TIMEOUT(ids_, (std::vector<int>{12, 11, 12}), XServerWait);
    }

    // The keyboard map switched while the program runs, to Russian or back to Latin: the keys at
    // the letters' places act, as a Russian typist presses them (tst_hot_keys_layout_x11 starts
    // under a Russian map).
    void keyboardMaps_data() {
        QTest::addColumn<QString>("registeredUnder");
        QTest::addColumn<QString>("pressedUnder");
        QTest::newRow("switched to Russian after start") << QStringLiteral("us") << QStringLiteral("ru");
        QTest::newRow("switched to Latin after start") << QStringLiteral("ru") << QStringLiteral("us");
    }

    void keyboardMaps() {
        QFETCH(QString, registeredUnder);
        QFETCH(QString, pressedUnder);
        QVERIFY(XSession::KeyboardMap(registeredUnder));
        Make();
        keys_->registerAll();
        const bool held = keys_->held(14) && keys_->held(13) && keys_->held(12);
        const bool switched = XSession::KeyboardMap(pressedUnder);
        bool pressed = true;
        std::vector<int> expected;
        for (const vok::HotKeyCombination& key : vok::HotKeyTable()) {
            const QString letter = pressedUnder.startsWith(QLatin1String("ru"))
                                       ? vok::test::RussianKeysym(key.letter)
                                       : QString(QChar(key.letter).toLower());
            pressed = pressed && Press({QStringLiteral("ctrl+%1shift+%2")
                                            .arg(key.alt ? QStringLiteral("alt+") : QString(), letter)});
            expected.push_back(key.id);
        }
        const bool restored = XSession::KeyboardMap(QStringLiteral("us"));
        QVERIFY(held);
        QVERIFY(switched);
        QVERIFY(pressed);
        QVERIFY(restored);
        QTRY_COMPARE_WITH_TIMEOUT(ids_, expected, XServerWait);
    }

    // Released for good: another client can take every combination afterwards.
    void releasedCombinationsAreFreeForOthers() {
        Make();
        keys_->registerAll();
        OtherClient other;
        QVERIFY(other.open());
        QVERIFY(!other.Grab(vok::settings::HotKey14));  // ours while held
        keys_->releaseAll();
        QVERIFY(!keys_->held(14));
        for (char letter : {vok::settings::HotKey14, vok::settings::HotKey11, vok::settings::HotKey10}) {
            QVERIFY(other.Grab(letter));
            other.Ungrab(letter);
        }
        QVERIFY(Press({Combination(false, vok::settings::HotKey14)}));
        // Taken again, a combination pressed next comes alone: the server delivers in order, so
        // the released one, had it counted, would have come first.
        keys_->registerAll();
        QVERIFY(Press({Combination(false, vok::settings::HotKey11)}));
        QTRY_COMPARE_WITH_TIMEOUT(ids_, std::vector<int>{11}, XServerWait);
    }
};

int main(int argc, char** argv) {
    XSession session;
    toolsMissing =
        !XSession::Have({QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("setxkbmap")});
    QString error;
    if (!toolsMissing && !session.Start(QStringLiteral("1024x768"), error)) qFatal("%s", qPrintable(error));
    qputenv("QT_QPA_PLATFORM", toolsMissing ? "offscreen" : "xcb");
    int status = 0;
    {
        vok::Application application(argc, argv);
        TestHotKeysX11 test;
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}
#include "tst_hot_keys_x11.moc"
