// The hot keys on a real X server: the program starts its own Xvfb, grabs the five combinations
// on the root window, and xdotool presses them as a user at the keyboard would.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <csignal>
#include <vector>

#include "application.h"
#include "build_settings.h"
#include "hot_keys.h"

// clang-format off
// Last: Xlib's macros (None, KeyPress, FocusIn, ...) would break the Qt headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on

namespace {

// An Xvfb of this test's own; -displayfd makes it pick a free display and say which when ready.
class VirtualServer {
public:
    bool Start(QString& error) {
        int ready[2];
        if (pipe(ready) != 0) {
            error = QStringLiteral("pipe failed");
            return false;
        }
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // no server left behind by a test that crashed
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        if (pid_ < 0) {
            close(ready[0]);
            error = QStringLiteral("fork failed");
            return false;
        }
        std::string number;
        pollfd wait{ready[0], POLLIN, 0};
        char c = 0;
        while (poll(&wait, 1, 30000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        close(ready[0]);
        if (number.empty()) {
            error = QStringLiteral("Xvfb did not report a display");
            return false;
        }
        display_ = QStringLiteral(":") + QString::fromStdString(number);
        return true;
    }

    ~VirtualServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    QString display() const { return display_; }

private:
    pid_t pid_ = -1;
    QString display_;
};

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

bool Press(const QStringList& keys) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys);
    return xdotool.waitForFinished(30000) && xdotool.exitStatus() == QProcess::NormalExit &&
           xdotool.exitCode() == 0;
}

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
        QTRY_COMPARE(ids_, std::vector<int>{id});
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
        QTRY_COMPARE(ids_, std::vector<int>{13});
    }

    void otherModifiersGiveNothing() {
        Make();
        keys_->registerAll();
        QVERIFY(Press({Combination(false, vok::settings::HotKey13)}));  // 13 wants Alt as well
        QVERIFY(Press({QStringLiteral("ctrl+") + QChar(vok::settings::HotKey14).toLower()}));
        QVERIFY(Press({Combination(false, vok::settings::HotKey10)}));  // positive control last
        QTRY_COMPARE(ids_, std::vector<int>{10});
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
        QTRY_COMPARE(ids_, std::vector<int>{11});
        other.Ungrab(vok::settings::HotKey10);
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
        QTest::qWait(200);
        QVERIFY(ids_.empty());
    }
};

int main(int argc, char** argv) {
    VirtualServer server;
    toolsMissing = QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
                   QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
    QString error;
    if (!toolsMissing && !server.Start(error)) qFatal("%s", qPrintable(error));
    if (toolsMissing) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", server.display().toLocal8Bit());
    }
    int status = 0;
    {
        vok::Application application(argc, argv);
        TestHotKeysX11 test;
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}
#include "tst_hot_keys_x11.moc"
