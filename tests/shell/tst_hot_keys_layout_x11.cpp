// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The hot keys of a program started under a keyboard map without Latin letters (Russian only),
// or with them in the second group: the combinations are had on the keys at the letters' places
// and act when a Russian typist presses them. The program's own Xvfb has that map before the
// program connects to it.
#include <QtTest>
#include <vector>

#include "application.h"
#include "hot_keys.h"
#include "x_session.h"

using vok::test::RussianKeysym;
using vok::test::XServerWait;
using vok::test::XSession;

namespace {

bool toolsMissing = false;

}  // namespace

class TestHotKeysLayoutX11 : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<vok::HotKeys> keys_;
    std::vector<int> ids_;

    // Every combination pressed with the keys that type Cyrillic letters now.
    void PressAllInRussian() {
        ids_.clear();
        keys_ = vok::MakeHotKeys(nullptr, [this](int id) { ids_.push_back(id); });
        keys_->registerAll();
        std::vector<int> expected;
        for (const vok::HotKeyCombination& key : vok::HotKeyTable()) {
            QVERIFY2(keys_->held(key.id), qPrintable(QString::number(key.id)));
            const QString combination =
                QStringLiteral("ctrl+%1shift+%2")
                    .arg(key.alt ? QStringLiteral("alt+") : QString(), RussianKeysym(key.letter));
            QVERIFY(XSession::Xdotool({QStringLiteral("key"), combination}));
            expected.push_back(key.id);
        }
        QTRY_COMPARE_WITH_TIMEOUT(ids_, expected, XServerWait);
    }

private slots:
    void initTestCase() {
        if (toolsMissing) QSKIP("Xvfb, xdotool or setxkbmap is not installed");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    void cleanup() { keys_.reset(); }

    void russianOnlyMap() { PressAllInRussian(); }

    void latinInTheSecondGroup() {
        QVERIFY(XSession::KeyboardMap(QStringLiteral("ru,us")));
        PressAllInRussian();
    }
};

int main(int argc, char** argv) {
    XSession session;
    toolsMissing =
        !XSession::Have({QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("setxkbmap")});
    QString error;
    if (!toolsMissing) {
        if (!session.Start(QStringLiteral("1024x768"), error)) qFatal("%s", qPrintable(error));
        if (!XSession::KeyboardMap(QStringLiteral("ru"))) qFatal("setxkbmap ru failed");
    }
    qputenv("QT_QPA_PLATFORM", toolsMissing ? "offscreen" : "xcb");
    int status = 0;
    {
        vok::Application application(argc, argv);
        TestHotKeysLayoutX11 test;
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}
#include "tst_hot_keys_layout_x11.moc"
