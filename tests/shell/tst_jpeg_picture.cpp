// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The About window's logos decoded with libjpeg, and damaged pictures turned into empty ones.
#include <QBuffer>
#include <QImageReader>
#include <QtTest>

#include "jpeg_picture.h"

// Checks decoded logos three ways, by size, against Qt's own reader and by colour at chosen
// points, then checks that damaged bytes come back as null images. LoadJpeg takes a resource path,
// while DecodeJpeg takes bytes, so the damaged cases are made from a good logo read through
// Resource. initTestCase calls this function before the first data function runs, so the paths
// under :/about resolve by then. It stands outside the namespaces because Q_INIT_RESOURCE does not
// work inside one.
static void InitLogoResources() { Q_INIT_RESOURCE(logos); }

using vok::DecodeJpeg;
using vok::LoadJpeg;

namespace {

// A file that does not open gives an empty array and no test failure, so callers must notice that
// themselves.
QByteArray Resource(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sum of the three channel differences, from 0 to 765, alpha ignored: (243,198,35) against
// (240,200,30) gives 3 + 2 + 5 = 10.
int Distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

}  // namespace

class TestJpegPicture : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { InitLogoResources(); }

    void logosDecode_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("product") << ":/about/product_logo.jpg";
        QTest::newRow("maker") << ":/about/maker_logo.jpg";
    }

    void logosDecode() {
        QFETCH(QString, path);
        const QImage image = LoadJpeg(path);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(80, 73));
    }

    // Same pixels as an independent decoder gives, row for row: catches a wrong row stride or
    // channel order that a size check would miss.
    void pixelsMatchQtsOwnReader_data() { logosDecode_data(); }

    void pixelsMatchQtsOwnReader() {
        QFETCH(QString, path);
        if (!QImageReader::supportedImageFormats().contains("jpeg")) QSKIP("Qt has no JPEG reader here");
        const QImage ours = LoadJpeg(path).convertToFormat(QImage::Format_RGB32);
        const QImage theirs = QImage(path).convertToFormat(QImage::Format_RGB32);
        // Must come before the loop, which uses the bounds of one image to read both.
        QCOMPARE(ours.size(), theirs.size());
        int worst = 0;
        for (int y = 0; y < ours.height(); ++y) {
            for (int x = 0; x < ours.width(); ++x)
                worst = std::max(worst, Distance(ours.pixel(x, y), theirs.pixel(x, y)));
        }
        // JPEG decoders may round differently, so 6 is allowed over the three channels together: 2
        // in each passes, 3 in each does not.
        QVERIFY2(worst <= 6, qPrintable(QStringLiteral("largest difference %1").arg(worst)));
    }

    void knownColours_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QPoint>("probe");
        QTest::addColumn<QColor>("colour");
        // Points of the drawings whose colours are known (make_logos.sh).
        QTest::newRow("product: yellow lamp")
            << ":/about/product_logo.jpg" << QPoint(40, 44) << QColor(0xf3, 0xc6, 0x23);
        QTest::newRow("product: green lamp")
            << ":/about/product_logo.jpg" << QPoint(20, 44) << QColor(0x55, 0xe0, 0x5a);
        // White looks the same with red and blue swapped; the coloured points catch that. The
        // yellow lamp swapped would be 208 + 0 + 208 = 416 away.
        QTest::newRow("maker: white ground") << ":/about/maker_logo.jpg" << QPoint(2, 2) << QColor(Qt::white);
        QTest::newRow("maker: blue ring")
            << ":/about/maker_logo.jpg" << QPoint(40, 9) << QColor(0x0d, 0x5c, 0x8c);
    }

    void knownColours() {
        QFETCH(QString, path);
        QFETCH(QPoint, probe);
        QFETCH(QColor, colour);
        const QImage image = LoadJpeg(path);
        QVERIFY(!image.isNull());
        const QRgb seen = image.pixel(probe);
        // The limit is strict: 20 off in each channel makes 60 and fails. The message shows the
        // pixel in hex, alpha first.
        QVERIFY2(
            Distance(seen, colour.rgb()) < 60,
            qPrintable(QStringLiteral("pixel %1,%2 is %3").arg(probe.x()).arg(probe.y()).arg(seen, 8, 16)));
    }

    void damagedPicturesGiveEmptyImages_data() {
        QTest::addColumn<QByteArray>("data");
        const QByteArray good = Resource(QStringLiteral(":/about/product_logo.jpg"));
        // Stops on an unreadable logo, and makes sure that the cut at 100 bytes below really
        // shortens the data.
        QVERIFY(good.size() > 200);
        QByteArray badStart = good;
        badStart[1] = '\x00';  // no start-of-image marker
        QByteArray zeroWidth = good;
        // Finds the baseline frame header. After the two marker bytes come length (2), precision
        // (1) and height (2), so the width starts at offset 7.
        const qsizetype frame = good.indexOf(QByteArray("\xff\xc0", 2));
        QVERIFY(frame > 0);
        zeroWidth[frame + 7] = 0;  // width, high and low byte
        zeroWidth[frame + 8] = 0;
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a jpeg") << QByteArray("this is no picture at all, only text");
        QTest::newRow("bad start marker") << badStart;
        QTest::newRow("zero width") << zeroWidth;
        QTest::newRow("cut in the header") << good.left(100);
        // libjpeg itself only warns when data ends early and fills in the rest, so DecodeJpeg has
        // to refuse such a picture on its own.
        QTest::newRow("cut in the picture data") << good.left(good.size() / 2);
    }

    void damagedPicturesGiveEmptyImages() {
        QFETCH(QByteArray, data);
        QVERIFY(DecodeJpeg(data).isNull());
    }

    void aMissingFileGivesAnEmptyImage() {
        QVERIFY(LoadJpeg(QStringLiteral(":/about/no_such_logo.jpg")).isNull());
    }

    // The decoder keeps nothing between calls: a damaged picture does not spoil the next one.
    void decodesAgainAfterADamagedPicture() {
        const QByteArray good = Resource(QStringLiteral(":/about/maker_logo.jpg"));
        QVERIFY(DecodeJpeg(good.left(good.size() / 3)).isNull());
        QCOMPARE(DecodeJpeg(good).size(), QSize(80, 73));
    }
};

// QImage needs no window system, so a core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestJpegPicture)
#include "tst_jpeg_picture.moc"
