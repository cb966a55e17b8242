#include "widgets/vxQBGraphics.h"

#include "widgets_fixtures.h"
#include "model/vxQueryBuilderOptions.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QPainter>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QTemporaryDir>
#include <QUrl>

using namespace vxplatform;

TEST(ScaleByDPI, ScalesFrom96PixelsPerInchRoundingHalfAwayFromZero)
{
    struct Case { int X, Ppi, Expected; };
    const Case cases[] = {
        {16, 96, 16}, {16, 144, 24}, {16, 120, 20}, {5, 120, 6},  // 6.25
        {3, 144, 5},                                              // 4.5 rounds up
        {-3, 144, -5},                                            // and away from zero below 0
        {0, 192, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScaleByDPI(c.X, c.Ppi), c.Expected) << c.X << " at " << c.Ppi;
    EXPECT_EQ(MulDiv(7, 1, 0), -1);
    // The one-argument form scales to the screen (as the options' sizes do).
    const int ppi = ScreenPixelsPerInch();
    EXPECT_EQ(ScaleByDPI(96), ppi);
    EXPECT_EQ(vxScreenPixelsPerInch(), ppi);
}

TEST(Colors, SystemColorsComeFromThePaletteAndNoneIsNoColor)
{
    EXPECT_FALSE(vxColor(clNone).isValid());
    EXPECT_FALSE(vxColor(clDefault).isValid());
    EXPECT_EQ(vxColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(vxColor(0x00336699), QColor(0x99, 0x66, 0x33));  // $00BBGGRR
    EXPECT_EQ(vxColor(clWindow), QGuiApplication::palette().color(QPalette::Base));
    EXPECT_EQ(vxColor(clInfoBk), QGuiApplication::palette().color(QPalette::ToolTipBase));
    EXPECT_EQ(vxTColor(QColor(0x99, 0x66, 0x33)), 0x00336699);
    EXPECT_EQ(vxTColor(QColor()), clNone);
}

namespace {

// A 4x2 bitmap: a red left half on a white background, drawn under a test name.
void RegisterTestBitmap()
{
    RegisterBitmapResource(QStringLiteral("TEST_HALF_RED"), QSize(4, 2), [](QPainter &p, const QRect &r) {
        p.fillRect(r, Qt::white);
        p.fillRect(QRect(0, 0, 2, 2), Qt::red);
    });
}

} // namespace

TEST(Bitmaps, LoadsDrawnBitmapsByNameAndKeysOutTheBottomLeftColour)
{
    RegisterTestBitmap();
    ASSERT_TRUE(BitmapResourceExists(QStringLiteral("test_half_red")));
    EXPECT_TRUE(BitmapResourceNames().contains(QStringLiteral("TEST_HALF_RED")));

    const QImage plain = LoadBitmapFromResource(QStringLiteral("test_half_red"), false);
    ASSERT_EQ(plain.size(), QSize(4, 2));
    EXPECT_EQ(QColor(plain.pixel(0, 0)), QColor(Qt::red));
    EXPECT_EQ(qAlpha(plain.pixel(3, 0)), 255);

    // Drawn bitmaps carry their own alpha: the flag leaves them as drawn.
    const QImage drawn = LoadBitmapFromResource(QStringLiteral("TEST_HALF_RED"), true);
    EXPECT_EQ(qAlpha(drawn.pixel(3, 0)), 255);

    EXPECT_THROW(LoadBitmapFromResource(QStringLiteral("NO_SUCH_BITMAP"), false), EResNotFound);
}

TEST(Bitmaps, ScaleByDPIResamplesOnlyAwayFrom96)
{
    RegisterTestBitmap();
    QImage image = LoadBitmapFromResource(QStringLiteral("TEST_HALF_RED"), false);
    ScaleBitmapByDPI(image, 96);
    EXPECT_EQ(image.size(), QSize(4, 2));
    ScaleBitmapByDPI(image, 144);
    EXPECT_EQ(image.size(), QSize(6, 3));
    EXPECT_EQ(QColor(image.pixel(0, 1)), QColor(Qt::red));
    EXPECT_TRUE(image.hasAlphaChannel());
}

TEST(Bitmaps, FitBitmapCentresThePictureKeepingItsProportions)
{
    QImage landscape(40, 20, QImage::Format_RGB32);
    landscape.fill(Qt::red);
    FitBitmap(&landscape, 20, 30, Qt::white);
    ASSERT_EQ(landscape.size(), QSize(20, 30));
    // Scaled to 20 x 10 at y = 15 - 5 = 10.
    EXPECT_EQ(QColor(landscape.pixel(10, 9)), QColor(Qt::white));
    EXPECT_EQ(QColor(landscape.pixel(10, 10)), QColor(Qt::red));
    EXPECT_EQ(QColor(landscape.pixel(10, 19)), QColor(Qt::red));
    EXPECT_EQ(QColor(landscape.pixel(10, 20)), QColor(Qt::white));

    QImage portrait(10, 20, QImage::Format_RGB32);
    portrait.fill(Qt::red);
    FitBitmap(&portrait, 30, 10, Qt::white);
    // Scaled to 5 x 10 at x = 15 - 2 = 13.
    EXPECT_EQ(QColor(portrait.pixel(12, 5)), QColor(Qt::white));
    EXPECT_EQ(QColor(portrait.pixel(13, 5)), QColor(Qt::red));
    EXPECT_EQ(QColor(portrait.pixel(17, 5)), QColor(Qt::red));
    EXPECT_EQ(QColor(portrait.pixel(18, 5)), QColor(Qt::white));

    // A square counts as portrait; an empty picture gives the filled rectangle.
    QImage empty;
    FitBitmap(&empty, 8, 8, Qt::green);
    ASSERT_EQ(empty.size(), QSize(8, 8));
    EXPECT_EQ(QColor(empty.pixel(4, 4)), QColor(Qt::green));
    FitBitmap(nullptr, 8, 8, Qt::green);  // nothing happens
}

TEST(Bitmaps, EllipsisGlyphIsThreeShadowSquaresOverWindowColour)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.setBrush(Qt::yellow);
    DrawEllipsisGlyph(QRect(0, 0, 16, 16), &painter);
    EXPECT_EQ(painter.brush().color(), QColor(Qt::yellow));  // state restored
    painter.end();
    // w = 16: s = 4, x = 8 - 2 = 6, y0 = 8 - 10 = -2: squares at y -2, 6, 14.
    const QColor shadow = vxColor(clBtnShadow);
    const QColor window = vxColor(clWindow);
    EXPECT_EQ(image.pixel(6, 6), shadow.rgb());
    EXPECT_EQ(image.pixel(9, 9), shadow.rgb());
    EXPECT_EQ(image.pixel(10, 10), window.rgb());  // the window-coloured square shows right and below
    EXPECT_EQ(QColor(image.pixel(5, 6)), QColor(Qt::magenta));
    EXPECT_EQ(QColor(image.pixel(6, 4)), QColor(Qt::magenta));  // the gap between squares
}

TEST(ShellOpen, OpensFilesAndUrlsThroughTheDesktopServices)
{
    // openUrl hands a URL to the handler registered for its scheme instead of
    // launching a program.
    TUrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    EXPECT_GT(ShellOpen(file), 32);
    EXPECT_GT(ShellOpen(QStringLiteral("https://example.org/help")), 32);
    ASSERT_EQ(recorder.Opened.size(), 2);
    EXPECT_EQ(recorder.Opened[0], QUrl::fromLocalFile(file));
    EXPECT_EQ(recorder.Opened[1], QUrl(QStringLiteral("https://example.org/help")));

    // A missing file is not handed on.
    EXPECT_EQ(ShellOpen(dir.filePath(QStringLiteral("missing.txt"))), 2);
    EXPECT_EQ(ShellOpen(QString()), 2);
    EXPECT_EQ(recorder.Opened.size(), 2);

    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}
