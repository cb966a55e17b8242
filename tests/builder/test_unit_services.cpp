// The builder widget's unit services: wait cursor, rectangles, glyph strips,
// focus test, posted-event removal and the drawn bitmaps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "builder/vxQBBitmaps.h"
#include "builder/vxQBUnitServices.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "common/vxTextFits.h"
#include "widgets/vxQBGraphics.h"
#include "platform/Resources.h"

namespace {

Qt::CursorShape OverrideShape()
{
    const QCursor *cursor = QApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::BlankCursor;
}

// Counts the images's pixels that are neither transparent nor white.
int InkedPixels(const QPixmap &APixmap)
{
    const QImage image = APixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 0 && c != QColor(Qt::white))
                ++count;
        }
    return count;
}

} // namespace

TEST(WaitCursor, NestedCallsRestoreOnlyAfterTheMatchingEnd)
{
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    QApplication::setOverrideCursor(QCursor(Qt::CrossCursor)); // the cursor in use before
    BeginWaitCursor();
    BeginWaitCursor();
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    EndWaitCursor();
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor) << "the inner end must not restore";
    EndWaitCursor();
    EXPECT_EQ(OverrideShape(), Qt::CrossCursor);
    EXPECT_EQ(WaitCursorDepth(), 0);
    // An extra end neither pops someone else's cursor nor goes negative.
    EndWaitCursor();
    EXPECT_EQ(OverrideShape(), Qt::CrossCursor);
    EXPECT_EQ(WaitCursorDepth(), 0);
    BeginWaitCursor();
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    EndWaitCursor();
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(WaitCursor, ScopeEndsItEvenOnAnException)
{
    try {
        TvxWaitCursor wait;
        EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
        throw std::runtime_error("boom");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(WaitCursorDepth(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(UnitServices, RectanglesMoveByThePoint)
{
    const QRect r(10, 20, 30, 40);
    EXPECT_EQ(ClientToScreenRect(r, QPoint(5, -7)), QRect(15, 13, 30, 40));
    EXPECT_EQ(ScreenToClientRect(ClientToScreenRect(r, QPoint(5, -7)), QPoint(5, -7)), r);
}

TEST(UnitServices, SplitGlyphStripFitsEachGlyphCentred)
{
    // Two 10x10 glyphs: a red one and a blue one.
    QPixmap strip(20, 10);
    strip.fill(Qt::transparent);
    {
        QPainter p(&strip);
        p.fillRect(0, 0, 10, 10, Qt::red);
        p.fillRect(10, 0, 10, 10, Qt::blue);
    }
    const QPixmap cells = SplitGlyphStrip(strip, 2, 16, 8);
    ASSERT_EQ(cells.size(), QSize(32, 8));
    const QImage image = cells.toImage();
    // Each glyph becomes 8x8, centred in its 16 wide cell: columns 4..11 and 20..27.
    EXPECT_EQ(image.pixelColor(8, 4), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(24, 4), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(1, 4).alpha(), 0);
    EXPECT_EQ(image.pixelColor(17, 4).alpha(), 0);
    EXPECT_TRUE(SplitGlyphStrip(strip, 0, 16, 8).isNull());
}

TEST(UnitServices, ActiveControlWithinFollowsTheFocus)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *inner = new QWidget(&form);
    auto *innerEdit = new QLineEdit(inner);
    auto *outerEdit = new QLineEdit(&form);
    layout->addWidget(inner);
    layout->addWidget(outerEdit);
    form.show();
    QApplication::setActiveWindow(&form);
    innerEdit->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(IsActiveControlWithin(inner));
    EXPECT_TRUE(IsActiveControlWithin(innerEdit));
    outerEdit->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(IsActiveControlWithin(inner));
    EXPECT_FALSE(IsActiveControlWithin(nullptr));
}

TEST(UnitServices, RemovePendingMessageTakesOnlyThatTypeForThatReceiver)
{
    struct TCounter : QObject
    {
        QList<int> Types;
        bool event(QEvent *AEvent) override
        {
            if (AEvent->type() >= QEvent::User)
                Types << AEvent->type();
            return QObject::event(AEvent);
        }
    } a, b;
    const auto t1 = QEvent::Type(QEvent::User + 11);
    const auto t2 = QEvent::Type(QEvent::User + 12);
    QCoreApplication::postEvent(&a, new QEvent(t1));
    QCoreApplication::postEvent(&a, new QEvent(t2));
    QCoreApplication::postEvent(&b, new QEvent(t1));
    RemovePendingMessage(&a, t1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(a.Types, QList<int>{t2});
    EXPECT_EQ(b.Types, QList<int>{t1});
}

TEST(UnitServices, UnicodeTextInDropData)
{
    QMimeData data;
    EXPECT_FALSE(HasUnicodeText(nullptr));
    EXPECT_FALSE(HasUnicodeText(&data));
    data.setText(QStringLiteral("Orders"));
    EXPECT_TRUE(HasUnicodeText(&data));
}

TEST(UnitServices, CompareFirstTokensIsOrdinalOnTheInnermostPart)
{
    TvxBaseSQLContext context;
    // "schema.name" with its parts; an empty text makes a name without parts.
    const auto name = [&](const QString &APrefix, const QString &AName) {
        auto result = std::unique_ptr<TSQLQualifiedName>(TSQLQualifiedName::Create(&context));
        if (!AName.isEmpty())
            result->AddName(AName, false);
        if (!APrefix.isEmpty())
            result->AddPrefix(APrefix, false);
        return result;
    };
    const struct
    {
        const char *APrefix, *A, *BPrefix, *B;
        int Expected;
    } cases[] = {
        {"", "orders", "", "orders", 0},
        {"", "b", "", "a", 1},
        {"", "a", "", "b", -1},
        // Case counts, by code unit: "Z" (0x5A) sorts before "a" (0x61).
        {"", "Orders", "", "orders", -1},
        {"", "a", "", "Z", 1},
        // Only the innermost parts are compared, never the prefixes.
        {"zz", "a", "aa", "a", 0},
        {"a", "x", "z", "y", -1},
        // A prefix of the other text is smaller.
        {"", "ord", "", "orders", -1},
        // Beyond the first 256 characters, and with no parts at all.
        {"", "\u00e9", "", "e", 1},
        {"", "", "", "a", -1},
        {"", "", "", "", 0},
    };
    for (const auto &c : cases) {
        auto a = name(c.APrefix, QString::fromUtf8(c.A));
        auto b = name(c.BPrefix, QString::fromUtf8(c.B));
        EXPECT_EQ(CompareFirstTokens(a.get(), b.get()), c.Expected) << c.A << " vs " << c.B;
        EXPECT_EQ(CompareFirstTokens(b.get(), a.get()), -c.Expected) << c.B << " vs " << c.A;
    }
    EXPECT_EQ(CompareFirstTokens(nullptr, nullptr), 0);
}

TEST(UnitServices, ListAssignCombinesByTheOperator)
{
    using L = QList<int>;
    const L dest{1, 2, 3, 4, 5}, source{3, 4, 6};
    const struct
    {
        TvxListAssignOp Op;
        L Expected;
    } cases[] = {
        {laCopy, {3, 4, 6}},       {laAnd, {3, 4}},       {laOr, {1, 2, 3, 4, 5, 6}},
        {laXor, {1, 2, 5, 6}},     {laSrcUnique, {1, 2, 5}}, {laDestUnique, {6}},
    };
    for (const auto &c : cases) {
        // The destination combined with one list...
        L d = dest;
        ListAssign(d, source, c.Op);
        EXPECT_EQ(d, c.Expected) << int(c.Op);
        // ...and with two: the destination first becomes a copy of the first.
        L other{9, 9};
        ListAssign(other, dest, c.Op, &source);
        EXPECT_EQ(other, c.Expected) << int(c.Op);
        // The destination may be one of the arguments.
        L self = dest;
        ListAssign(self, self, c.Op, &source);
        EXPECT_EQ(self, c.Expected) << int(c.Op);
    }
    // With itself as source: copy, and and or keep it, xor and both uniques empty it.
    for (TvxListAssignOp op : {laCopy, laAnd, laOr, laXor, laSrcUnique, laDestUnique}) {
        L d = dest;
        ListAssign(d, d, op);
        // (Qt compares two empty lists by handing null pointers to memcmp.)
        if (op == laCopy || op == laAnd || op == laOr)
            EXPECT_EQ(d, dest) << int(op);
        else
            EXPECT_TRUE(d.isEmpty()) << int(op);
    }
    // Pointers, as the model's lists hold them; an empty source.
    int x = 0, y = 0;
    QList<int *> pointers{&x, &y};
    ListAssign(pointers, QList<int *>{&y}, laAnd);
    EXPECT_EQ(pointers, QList<int *>{&y});
    ListAssign(pointers, QList<int *>{}, laOr);
    EXPECT_EQ(pointers, QList<int *>{&y});
}

TEST(Bitmaps, EveryNamedBitmapIsDrawnAtItsLayoutSize)
{
    struct TCase
    {
        const char *Name;
        QSize Size;
    };
    // Sizes at 96 dots per inch, the offscreen platform's logical DPI.
    const TCase cases[] = {
        {"VXQBBGWHITE", {32, 32}},          {"VXQBBGLIGHT", {32, 32}},
        {"VXQBBGDARK", {32, 32}},           {"VXQBLINKCARDINALITYONE", {9, 9}},
        {"VXQBLINKCARDINALITYMANY", {9, 9}}, {"VXQBDATASOURCE_FILTER", {16, 16}},
        {"VXQBDATASOURCE_FILTER_CLEAR", {16, 16}}, {"VXQBDATASOURCE_FILTER_CLEAR_GRAY", {16, 16}},
        {"VXQBDATASOURCE_FILTER_COLLAPSE", {16, 16}}, {"VXQBFIELDMARK_PRIMARYKEY", {16, 16}},
        {"SHOW_UNCHECKED_FIELD", {16, 16}}, {"VXQBDATASOURCE_COLLAPSE", {16, 16}},
        {"VXQBDATASOURCE_EXPAND", {16, 16}}, {"VXQBUNION_ADD", {16, 16}},
        {"VXQBLINK", {16, 16}},             {"VXQBLINKTOREFERENCED", {16, 16}},
        {"VXQBLINKTOREFERENCING", {16, 16}}, {"VXQBTREEDATABASE", {16, 16}},
        {"VXQBTREEPROCEDURE", {16, 16}},    {"VXQBTREESCHEMA", {16, 16}},
        {"VXQBTREESYNONYM", {16, 16}},      {"VXQBTREETABLE", {16, 16}},
        {"VXQBTREEVIEW", {16, 16}},         {"VXQBTREEFOLDER", {16, 16}},
        // Boxes of a derived table and of a CTE reference.
        {"VXQBDATASOURCE_QUERY", {16, 16}}, {"VXQBDATASOURCE_CTE", {16, 16}},
        // The columns grid's toolbar: two glyphs side by side (enabled, disabled).
        {"VXQBGRIDTOOLBAR_UP", {32, 16}},   {"VXQBGRIDTOOLBAR_DOWN", {32, 16}},
        {"VXQBGRIDTOOLBAR_INSERT", {32, 16}}, {"VXQBGRIDTOOLBAR_DELETE", {32, 16}},
        {"VXQBGRIDTOOLBAR_COLLAPSE", {16, 16}}, {"VXQBGRIDTOOLBAR_EXPAND", {16, 16}},
        // The set operators of the union navigation bar.
        {"VXQB_UNION", {16, 16}}, {"VXQB_UNIONALL", {16, 16}}, {"VXQB_EXCEPT", {16, 16}},
        {"VXQB_EXCEPTALL", {16, 16}}, {"VXQB_INTERSECT", {16, 16}}, {"VXQB_INTERSECTALL", {16, 16}},
    };
    EXPECT_EQ(vxQBBitmapNames().size(), int(std::size(cases)));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QPixmap pixmap = vxQBBitmap(QString::fromLatin1(c.Name));
        EXPECT_EQ(pixmap.size(), c.Size);
        if (QByteArray(c.Name) != "VXQBBGWHITE") {
            EXPECT_GT(InkedPixels(pixmap), 4) << "drawn, not blank";
        }
    }
    // The tree glyphs differ from one another.
    const QList<QPixmap> tree = CreateMetadataTreeImages();
    ASSERT_EQ(tree.size(), 7);
    for (int i = 0; i < tree.size(); ++i)
        for (int j = i + 1; j < tree.size(); ++j)
            EXPECT_NE(tree[i].toImage(), tree[j].toImage()) << i << " " << j;
    EXPECT_EQ(CreateLinkDirectionImages().size(), 2);
}

TEST(Bitmaps, UnknownNameRaises)
{
    EXPECT_THROW(vxQBBitmap(QStringLiteral("NO_SUCH_BITMAP")), vxplatform::EResNotFound);
}

// --- as a person sees them --------------------------------------------------------------------

TEST(Bitmaps, DrawnForThePixelRatioNotResampled)
{
    // At twice the ratio an icon is drawn anew at 32 x 32 device pixels for
    // its 16 x 16 logical ones, not the 16-pixel picture with its pixels doubled.
    for (const QString &name : {QStringLiteral("VXQBTREEDATABASE"), QStringLiteral("VXQBTREEPROCEDURE"),
                                QStringLiteral("VXQBLINK"), QStringLiteral("VXQBFIELDMARK_PRIMARYKEY")}) {
        SCOPED_TRACE(name.toStdString());
        const QIcon icon = vxQBIcon(name);
        EXPECT_EQ(icon.actualSize(QSize(16, 16)), QSize(16, 16));
        const QPixmap one = icon.pixmap(QSize(16, 16), 1.0);
        const QPixmap two = icon.pixmap(QSize(16, 16), 2.0);
        EXPECT_EQ(one.size(), QSize(16, 16));
        EXPECT_EQ(two.size(), QSize(32, 32));
        EXPECT_EQ(two.deviceIndependentSize(), QSizeF(16, 16));
        const QImage doubled = one.toImage().scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        EXPECT_NE(two.toImage().convertToFormat(doubled.format()), doubled);
        // At one and a half the edges are drawn there too, not smoothed up.
        const QPixmap oneAndAHalf = icon.pixmap(QSize(16, 16), 1.5);
        EXPECT_EQ(oneAndAHalf.size(), QSize(24, 24));
        // The bitmap of the same name has the logical size its users lay out with.
        EXPECT_EQ(vxQBBitmap(name).deviceIndependentSize(), QSizeF(16, 16));
    }
    // The drawing at a scale: the same picture, with more pixels.
    const QImage large = LoadBitmapFromResource(QStringLiteral("VXQBTREETABLE"), true, 2.0);
    EXPECT_EQ(large.size(), QSize(32, 32));
    EXPECT_EQ(LoadBitmapFromResource(QStringLiteral("VXQBTREETABLE"), true, 1.0),
              LoadBitmapFromResource(QStringLiteral("VXQBTREETABLE"), true));
}

TEST(AboutBox, LaidOutWithRealLinks)
{
    vxExpectTextFits(QStringLiteral("about_box"), [] { return std::make_unique<TfVxQBAboutForm>(); });
    TfVxQBAboutForm form;
    const QList<QLabel *> labels = form.findChildren<QLabel *>();
    QStringList links;
    for (QLabel *label : labels) {
        EXPECT_FALSE(label->text().startsWith(QStringLiteral("mailto:"))) << "no raw address";
        if (label->text().contains(QStringLiteral("<a href=")))
            links << label->text();
    }
    EXPECT_EQ(links.size(), 2);
    EXPECT_TRUE(links.join(QString()).contains(QStringLiteral("href=\"mailto:support@")));
    form.show();
    EXPECT_GE(form.width(), 358);
    EXPECT_GE(form.height(), 215);
}
