// The design pane and its datasource boxes on Qt's offscreen platform: box
// sizes, grid snapping, the rubber band, selection by caption presses, moving
// a group, deleting with and without a veto, the scroll range, the filter,
// drops from the metadata tree, and the layout kept across a reload.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPaintEngine>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "builder/vxQBDatasourceControl.h"
#include "builder/vxQBFieldsList.h"
#include "builder/vxQBWorkArea.h"
#include "builder/vxQueryBuilder.h"
#include "builder/vxQueryTabSheets.h"
#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "core/vxQBLocalizer.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxLink.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "widgets/vxQBGraphics.h"

namespace {

// A paint device that keeps what it is asked to draw as text: each text
// item with the left and right end of its run, in the device's coordinates.
class TTextRecorder : public QPaintDevice
{
public:
    // Left and Right are the visual ends of the run whichever way the text reads, so Left is never
    // the greater. Y is the baseline, because the point Qt hands to drawTextItem lies on it.
    struct TRun {
        QString Text;
        qreal Left = 0;
        qreal Right = 0;
        qreal Y = 0;
    };

    explicit TTextRecorder(const QSize &ASize) : fSize(ASize) {}
    ~TTextRecorder() override = default;
    QPaintEngine *paintEngine() const override { return &fEngine; }
    const QList<TRun> &Runs() const { return fEngine.Runs; }
    // The texts drawn on the line through AY (runs of one text joined).
    QList<TRun> RunsAt(qreal AY) const
    {
        QList<TRun> runs;
        for (const TRun &run : fEngine.Runs) {
            // Half a unit of slack absorbs rounding between pieces of text drawn on one baseline.
            // Runs on other rows lie further off and are left out.
            if (std::abs(run.Y - AY) > 0.5)
                continue;
            // Joining compares a run only with the one added last, in the order of drawing, so a
            // text split into pieces at 10 to 40 and 40.2 to 70 becomes one run from 10 to 70. It
            // has to happen before the sort below, while the pieces are still in that order.
            if (!runs.isEmpty() && std::abs(runs.last().Right - run.Left) < 0.5) {
                runs.last().Text += run.Text;
                runs.last().Right = run.Right;
            } else {
                runs << run;
            }
        }
        // After the sort the index gives the place on screen and not the reading order, so a
        // caller that reads right to left has to swap the ends itself.
        std::sort(runs.begin(), runs.end(), [](const TRun &A, const TRun &B) { return A.Left < B.Left; });
        return runs;
    }

protected:
    int metric(PaintDeviceMetric AMetric) const override
    {
        switch (AMetric) {
        case PdmWidth: return fSize.width();
        case PdmHeight: return fSize.height();
        // At 96 dots per inch, 960 units are 10 inches or 254 mm, which keeps the size in
        // millimetres in step with the resolution reported below. A width of 160 gives 42 mm after
        // the integer division.
        case PdmWidthMM: return fSize.width() * 254 / 960;
        case PdmHeightMM: return fSize.height() * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        // Qt expects this metric as the ratio multiplied by a fixed scale, so returning the scale
        // itself means a ratio of exactly 1. The recorded coordinates are then logical units, even
        // when the application runs at a scale factor.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class TEngine : public QPaintEngine
    {
    public:
        // Claiming all features keeps QPainter from emulating what an engine lacks, so transforms
        // arrive as state changes and text arrives through drawTextItem.
        TEngine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &AState) override
        {
            // QPainter reports a transform only when it changed, so the last one is kept for the
            // text items that follow.
            if (AState.state() & DirtyTransform)
                fTransform = AState.transform();
        }
        // Shapes, images and pixmaps are accepted and dropped. Only drawTextItem leaves a trace,
        // so backgrounds, check boxes and icons can't disturb the list of runs.
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        void drawRects(const QRectF *, int) override {}
        void drawLines(const QLineF *, int) override {}
        void drawEllipse(const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
        void drawTextItem(const QPointF &APoint, const QTextItem &AItem) override
        {
            // The width is measured with the item's own font and is not put through the transform,
            // while the start point is. The ends are therefore right for transforms that only move
            // the drawing, which is what rendering a widget at ratio 1 needs.
            const qreal advance = QFontMetricsF(AItem.font()).horizontalAdvance(AItem.text());
            const bool rtl = AItem.renderFlags() & QTextItem::RightToLeft;
            const QPointF start = fTransform.map(APoint);
            TRun run;
            run.Text = AItem.text();
            // The point of a right-to-left item is taken as its right end: a start of 150 with an
            // advance of 40 gives a run from 110 to 150. A left-to-right item with the same
            // numbers runs from 150 to 190.
            run.Left = rtl ? start.x() - advance : start.x();
            run.Right = run.Left + advance;
            run.Y = start.y();
            Runs << run;
        }
        Type type() const override { return User; }

        QList<TRun> Runs;

    private:
        QTransform fTransform;
    };

    QSize fSize;
    // Mutable because paintEngine() is const in Qt's interface and yet has to hand out an engine
    // that can be written to.
    mutable TEngine fEngine;
};

class DesignPane : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The localizer is taken down and started again for every test, so a language picked by a
        // test that stopped halfway does not carry over into the next one.
        ShutdownLocalizer();
        StartupLocalizer();
        Provider = std::make_unique<TvxUniversalSyntaxProvider>();
        Builder = std::make_unique<TvxQueryBuilder>();
        // The core receives a plain pointer and the fixture keeps ownership, so the provider has
        // to outlive the builder. TearDown destroys them in that order, and a test that calls
        // SetUp again must reset the builder first.
        Builder->Core()->SetSyntaxProvider(Provider.get());
        Builder->Core()->TreeOptions()->SetTreeVisible(false);
        Builder->Core()->TreeOptionsMetadata()->SetTreeVisible(false);
        // Errors are only gathered here. TearDown checks the list, so an error reported at any
        // time during a test fails it, even if the test itself never looks.
        Builder->OnError = [this](QObject *, const QString &AMessage) { Errors << AMessage; };
        TvxMetadataContainer *catalog = Builder->Core()->MetadataContainer();
        TvxMetadataTable *customers = catalog->AddTable("customers");
        // Three of these names contain "id" in different places and cases (id, CustomerId, Valid),
        // which lets the filter tests show that matching ignores case and is not tied to the start
        // of the name.
        for (const char *f : {"id", "name", "CustomerId", "city", "Valid", "phone"})
            customers->Fields()->AddField(f);
        TvxMetadataTable *orders = catalog->AddTable("orders");
        for (const char *f : {"id", "cid", "total", "placed"})
            orders->Fields()->AddField(f);
        TvxMetadataTable *wide = catalog->AddTable("wide");
        // Two hundred fields need far more height than the panes in these tests have, so the
        // height of this table's box is decided by the limits and not by its contents.
        for (int i = 0; i < 200; ++i)
            wide->Fields()->AddField(QStringLiteral("f%1").arg(i));
        // Five small tables with the same single field serve the tests about position and
        // selection, where the fields don't matter.
        for (const char *t : {"a", "b", "c", "d", "e"})
            catalog->AddTable(t)->Fields()->AddField("id");
        catalog->AddView("sales");
    }
    void TearDown() override
    {
        // The builder goes first because its core still points to the provider. The error list is
        // checked last, so errors raised while the builder is being destroyed count too.
        Builder.reset();
        Provider.reset();
        ShutdownLocalizer();
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    }

    void Show(int AWidth = 900, int AHeight = 600)
    {
        Builder->resize(AWidth, AHeight);
        Builder->show();
        // The window is activated and given the focus so that key presses and visibility checks
        // meet the same state as in a running program.
        Builder->activateWindow();
        Builder->setFocus();
        Settle();
    }
    static void Settle()
    {
        // Handling one event can post others, such as a layout request after a resize. Several
        // passes let such chains run out before a test reads any geometry.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    void SetSQL(const QString &ASQL)
    {
        Builder->Core()->SetSQL(ASQL);
        Settle();
    }
    // Looked up at each call and not kept, because loading another query can replace the active
    // member. Pane() and Sources() go through it for the same reason.
    TvxUnionSubQuery *Member() const { return Builder->Query()->ActiveUnionSubquery(); }
    TvxQueryBuilderWorkArea *Pane() const
    {
        // Works only while the member's page is a TvxUnionSubQueryTabSheet; the result of the cast
        // is used at once.
        return qobject_cast<TvxUnionSubQueryTabSheet *>(Member()->UnionPage())->WorkArea();
    }
    QList<TvxDatasource *> Sources() const { return Member()->FromClause()->GetDatasources(); }
    static TvxQueryBuilderDataSourceControl *Box(TvxDatasource *ADatasource)
    {
        // Gives null when the datasource has no control or one of another type. The datasource
        // itself must not be null.
        return dynamic_cast<TvxQueryBuilderDataSourceControl *>(ADatasource->DSControl());
    }
    // The index is the position in the FROM clause, counted from 0 and including joined tables,
    // and it must be below Sources().size().
    TvxQueryBuilderDataSourceControl *Box(int AIndex) const { return Box(Sources().at(AIndex)); }
    QStringList Rows(TvxQueryBuilderDataSourceControl *ABox) const
    {
        // The "*" row comes first, so the first field of a table is row 1. The tests that ask for
        // Checked(n) count the same way.
        QStringList rows;
        for (int i = 0; i < ABox->FieldsList()->Count(); ++i)
            rows << ABox->FieldsList()->item(i)->text();
        return rows;
    }
    QStringList Selected() const
    {
        QStringList names;
        for (TvxDatasource *ds : Member()->DataSourcesSelection())
            names << ds->NameInQuery();
        // Sorted so that a comparison does not depend on the order in which the boxes were
        // selected. A box selected twice would still show up twice.
        names.sort();
        return names;
    }
    // A press on the caption (box coordinates), with modifiers.
    static void CaptionPress(TvxQueryBuilderDataSourceControl *ABox, Qt::KeyboardModifiers AMods = Qt::NoModifier)
    {
        // No release follows, so what a test sees afterwards is the effect of the press alone.
        QTest::mousePress(ABox, Qt::LeftButton, AMods, ABox->CaptionRect().center() - QPoint(10, 0));
    }
    static void CaptionDrag(TvxQueryBuilderDataSourceControl *ABox, const QPoint &ADelta)
    {
        const QPoint at = ABox->CaptionRect().center() - QPoint(10, 0);
        QTest::mousePress(ABox, Qt::LeftButton, Qt::NoModifier, at);
        // The move is built by hand to state that the left button is held down while no button
        // caused the event. One move covers the whole distance, and its points are relative to
        // where the box stood at the press.
        QMouseEvent move(QEvent::MouseMove, QPointF(at + ADelta), ABox->mapToGlobal(QPointF(at + ADelta)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ABox, &move);
        QTest::mouseRelease(ABox, Qt::LeftButton, Qt::NoModifier, at + ADelta);
        Settle();
    }

    std::unique_ptr<TvxUniversalSyntaxProvider> Provider;
    std::unique_ptr<TvxQueryBuilder> Builder;
    QStringList Errors;
};

} // namespace

TEST_F(DesignPane, LoadedQueryShowsBoxesWithoutOverlapEachListingItsFields)
{
    Show();
    SetSQL("SELECT c.name, o.total FROM customers c JOIN orders o ON o.cid = c.id");
    ASSERT_EQ(Sources().size(), 2);
    TvxQueryBuilderDataSourceControl *c = Box(0);
    TvxQueryBuilderDataSourceControl *o = Box(1);
    ASSERT_TRUE(c && o);
    EXPECT_TRUE(c->isVisible() && o->isVisible());
    // Boxes are children of the scrolled canvas, so their geometry is in canvas coordinates. The
    // other tests rely on this when they place boxes and send mouse events to the canvas.
    EXPECT_EQ(c->parentWidget(), Pane()->WorkArea());
    EXPECT_FALSE(c->geometry().intersects(o->geometry()));
    EXPECT_EQ(Rows(c), (QStringList{"*", "id", "name", "CustomerId", "city", "Valid", "phone"}));
    EXPECT_EQ(Rows(o), (QStringList{"*", "id", "cid", "total", "placed"}));
    EXPECT_TRUE(c->GetCaption().startsWith("c (customers)")) << c->GetCaption().toStdString();
    // The checked fields are the output columns.
    EXPECT_TRUE(c->FieldsList()->Checked(2));
    // Row 1 is id, which the join condition uses but the SELECT list does not. Use in a condition
    // alone must not check a field.
    EXPECT_FALSE(c->FieldsList()->Checked(1));
    EXPECT_TRUE(o->FieldsList()->Checked(3));
    vxSaveScreenshot(Builder.get(), "design_pane_two_boxes");
}

TEST_F(DesignPane, BoxHeightFollowsThePaneAndMaxTableHeight)
{
    struct TCase
    {
        int PaneHeight;
        // Zero sets no limit of its own, which leaves the pane as the only bound.
        int MaxTableHeight;
        // Worked out for the three cases: 400 - 20 gives 380; 150 is lower than 380 and wins; 70 -
        // 20 gives 50, which is raised to 60.
        int Expected;
    };
    // Pane client height - 20, the option when lower, and never under 60.
    for (const TCase c : {TCase{400, 0, 380}, TCase{400, 150, 150}, TCase{70, 0, 60}}) {
        // Each case starts with a fresh builder. The old one has to go before SetUp, which
        // replaces the provider its core points to.
        Builder.reset();
        SetUp();
        Builder->Core()->SetMaxTableHeight(c.MaxTableHeight);
        Builder->SetColumnsPaneVisible(false);
        Show(700, 400);
        // The pane's viewport is made the wanted height.
        const int extra = Builder->height() - Pane()->viewport()->height();
        // Everything around the viewport is taken as a fixed height. If the builder is 400 high
        // and its viewport 340, extra is 60, and a wanted height of 70 asks for 130. The assertion
        // below stops the case if the layout did not follow.
        Builder->resize(700, c.PaneHeight + extra);
        Settle();
        ASSERT_EQ(Pane()->viewport()->height(), c.PaneHeight);
        // The query is loaded only now, so its box is created in a pane that already has the
        // tested height.
        SetSQL("SELECT * FROM wide");
        EXPECT_EQ(Box(0)->height(), c.Expected) << "pane " << c.PaneHeight << ", max " << c.MaxTableHeight;
    }
}

TEST_F(DesignPane, PositionsSnapToTheGridAndStayInsideTheContent)
{
    Builder->Core()->SnapToGrid = true;
    Builder->Core()->SetGridSize(8);
    Show();
    SetSQL("SELECT * FROM orders");
    TvxQueryBuilderDataSourceControl *box = Box(0);
    box->SetBounds(QRect(13, 21, box->width(), box->height()));
    // Snapping goes down to the grid line and not to the nearest one: with a grid of 8, 13 becomes
    // 8 and 21 becomes 16, although 16 and 24 are closer.
    EXPECT_EQ(box->pos(), QPoint(8, 16));
    // The left edge dragged to 13: the right edge stays where the drag put it.
    const int right = 200;
    box->SetBounds(QRect(13, 16, right - 13, box->height()));
    EXPECT_EQ(box->x(), 8);
    // The width takes up what the snap moved: 187 was asked for, and the left edge going from 13
    // to 8 makes it 192, so the right edge stays at 200.
    EXPECT_EQ(box->x() + box->width(), right);
    // Never above or left of the content origin.
    box->SetBounds(QRect(-30, -17, box->width(), box->height()));
    EXPECT_EQ(box->pos(), QPoint(0, 0));
    // The model reads the box's geometry.
    box->SetBounds(QRect(40, 48, box->width(), box->height()));
    // Nothing is stored by hand here: the datasource's Left and Top have to follow the box as soon
    // as SetBounds returns.
    EXPECT_EQ(Sources().at(0)->Left(), 40);
    EXPECT_EQ(Sources().at(0)->Top(), 48);
}

TEST_F(DesignPane, RubberBandSelectsTheBoxesItTouchesAndSweepingBackDeselects)
{
    Show();
    SetSQL("SELECT * FROM a, b, c");
    // The three boxes stand in a row with gaps of 60 between them and end at y 100, so the mouse
    // points below can reach them one at a time.
    Box(0)->SetBounds(QRect(20, 20, 120, 80));
    Box(1)->SetBounds(QRect(200, 20, 120, 80));
    Box(2)->SetBounds(QRect(380, 20, 120, 80));
    QWidget *canvas = Pane()->WorkArea();
    // The press lands on empty canvas below the boxes. A press on a box would go to that box and
    // start no rubber band.
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(10, 150));
    ASSERT_TRUE(Pane()->Capturing());
    const auto moveTo = [&](const QPoint &APoint) {
        QMouseEvent move(QEvent::MouseMove, QPointF(APoint), canvas->mapToGlobal(QPointF(APoint)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
    };
    // The band now covers x 10 to 250 and y 90 to 150. That overlaps the lower edge of a and b,
    // while c starts at 380.
    moveTo(QPoint(250, 90));
    EXPECT_EQ(Selected(), (QStringList{"a", "b"}));
    moveTo(QPoint(420, 60));
    EXPECT_EQ(Selected(), (QStringList{"a", "b", "c"}));
    // The selection is right as soon as a move has been handled, but the control that draws the
    // band is looked at only after the event loop has run for a moment.
    QTest::qWait(20);
    ASSERT_NE(Pane()->SelectionControl(), nullptr);
    // A QRect made from two points includes both corners, so the expected band is 411 wide and 91
    // high.
    EXPECT_EQ(Pane()->SelectionControl()->geometry(), QRect(QPoint(10, 60), QPoint(420, 150)).normalized());
    vxSaveScreenshot(Builder.get(), "design_pane_rubber_band");
    // x 150 lies past the right edge of a (140) and short of b (200), so b and c have to leave the
    // selection again.
    moveTo(QPoint(150, 90));
    EXPECT_EQ(Selected(), (QStringList{"a"}));
    // The band shrinks to y 140 to 150, entirely below the boxes, which empties the selection
    // while the button is still down.
    moveTo(QPoint(15, 140));
    EXPECT_TRUE(Selected().isEmpty());
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(15, 140));
    EXPECT_FALSE(Pane()->Capturing());
    EXPECT_EQ(Pane()->SelectionControl(), nullptr);
}

TEST_F(DesignPane, DeleteKeyWithAModifierDoesNothingAloneItDeletesTheSelection)
{
    Show();
    SetSQL("SELECT * FROM a, b, c");
    // The first and the last are selected, so the deletion has to remove two entries that are not
    // neighbours and leave the one between them.
    Member()->SelectDataSource(Sources().at(0), true);
    Member()->SelectDataSource(Sources().at(2), true);
    QWidget *canvas = Pane()->WorkArea();
    for (Qt::KeyboardModifier mod : {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier}) {
        QTest::keyClick(canvas, Qt::Key_Delete, mod);
        EXPECT_EQ(Sources().size(), 3);
    }
    QTest::keyClick(canvas, Qt::Key_Delete);
    Settle();
    ASSERT_EQ(Sources().size(), 1);
    EXPECT_EQ(Sources().at(0)->NameInQuery(), "b");
    // simplified() turns line breaks and runs of blanks into single spaces, so the check does not
    // depend on how the SQL is formatted.
    EXPECT_EQ(Builder->Core()->SQL().simplified(), "Select * From b");
}

TEST_F(DesignPane, ScrollRangeFollowsTheRightmostBoxPlusTheMargin)
{
    Show();
    SetSQL("SELECT * FROM a, b");
    // The right edge lands at 1620, well outside a builder 900 wide, so there has to be something
    // to scroll.
    Box(1)->SetBounds(QRect(1500, 40, 120, 80));
    Settle();
    const int margin = Builder->Core()->DesignPaneOptions()->LayoutHorzMargin();
    EXPECT_EQ(Pane()->WorkArea()->minimumWidth(), 1500 + 120 + margin);
    EXPECT_GT(Pane()->horizontalScrollBar()->maximum(), 0);
    // A child that is no box never widens the pane.
    auto *other = new QWidget(Pane()->WorkArea());
    other->setGeometry(3000, 0, 50, 50);
    other->show();
    // Called directly so that the width is certainly worked out again with the foreign child in
    // place. Without it an unchanged width could just mean that nothing was recalculated.
    Pane()->AlignControls();
    EXPECT_EQ(Pane()->WorkArea()->minimumWidth(), 1500 + 120 + margin);
}

TEST_F(DesignPane, FilterListsMatchingFieldsAndEscapeClearsThenCollapses)
{
    Show();
    SetSQL("SELECT c.name FROM customers c");
    TvxQueryBuilderDataSourceControl *box = Box(0);
    box->SetFilterCollapsed(false);
    EXPECT_TRUE(box->FilterPanel()->isVisible());
    QTest::keyClicks(box->FilterEditor(), "id");
    EXPECT_EQ(box->Filter(), "id");
    // The "*" row stays whatever the filter is. CustomerId and Valid match through "Id" and "id"
    // inside the name.
    EXPECT_EQ(Rows(box), (QStringList{"*", "id", "CustomerId", "Valid"}));
    // The first Escape finds text and only clears it, leaving the panel open. The second finds an
    // empty filter and collapses the panel.
    QTest::keyClick(box->FilterEditor(), Qt::Key_Escape);
    EXPECT_EQ(box->Filter(), "");
    EXPECT_FALSE(box->FilterCollapsed());
    // All rows are back: six fields and the "*".
    EXPECT_EQ(Rows(box).size(), 7);
    QTest::keyClick(box->FilterEditor(), Qt::Key_Escape);
    EXPECT_TRUE(box->FilterCollapsed());
    EXPECT_FALSE(box->FilterPanel()->isVisible());
}

// The filter panel is made when first needed, on a box already shown: it
// still lies above its strip, the fields below both, however often it is
// opened, and a filter given while it was collapsed is in its editor.
TEST_F(DesignPane, FilterPanelMadeOnAShownBoxLiesAboveItsStrip)
{
    Show();
    SetSQL("SELECT c.name FROM customers c");
    TvxQueryBuilderDataSourceControl *box = Box(0);
    box->SetFilter("id");
    EXPECT_TRUE(box->FilterCollapsed());
    EXPECT_EQ(Rows(box), (QStringList{"*", "id", "CustomerId", "Valid"}));
    // The first round opens the panel for the first time and the second reopens it, so both the
    // creation and the reuse have to end in the same layout.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        box->SetFilterCollapsed(false);
        Settle();
        ASSERT_TRUE(box->FilterPanel()->isVisible());
        if (round == 0) {
            EXPECT_EQ(box->FilterEditor()->text(), "id");
        }
        const QRect panel = box->FilterPanel()->geometry();
        const QRect strip = box->CollapseFilterButton()->geometry();
        EXPECT_EQ(panel.top(), box->contentsRect().top());
        // QRect::bottom() is the last row inside the rectangle, so a neighbour that touches it
        // starts at bottom() + 1.
        EXPECT_EQ(strip.top(), panel.bottom() + 1);
        EXPECT_GT(box->FieldsList()->y(), strip.bottom());
        box->SetFilterCollapsed(true);
        Settle();
        // With the panel collapsed the strip moves up into the place the panel had.
        EXPECT_EQ(box->CollapseFilterButton()->y(), box->contentsRect().top());
    }
}

// The linked-objects button stands beside the top-right corner of the box
// under the mouse only; it is made the first time it is shown, not with the
// box, goes with its box, and is not shown when the options turn it off.
TEST_F(DesignPane, LinkedObjectsButtonBesideTheBoxUnderTheMouseOnly)
{
    Show();
    SetSQL("SELECT c.name, o.total FROM customers c JOIN orders o ON o.cid = c.id");
    TvxQueryBuilderDataSourceControl *c = Box(0);
    TvxQueryBuilderDataSourceControl *o = Box(1);
    auto enter = [](QWidget *ABox) {
        // Only enter events are sent and never a leave event, so hiding the button of the previous
        // box has to follow from entering the next one.
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), ABox->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(ABox, &event);
        Settle();
    };
    enter(c);
    // Held in a QPointer, which turns null when the toolbar is destroyed. The last check of this
    // test depends on that.
    QPointer<TvxPanel> bar = c->LinkedObjectsToolbar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->parentWidget(), Pane()->WorkArea());
    // The toolbar is a sibling of the box on the canvas and not its child. It overlaps the box's
    // right edge by 3 units, so there is no gap between the two.
    EXPECT_EQ(bar->pos(), QPoint(c->x() + c->width() - 3, c->y()));
    ASSERT_TRUE(c->LinkedObjectsButton());
    EXPECT_EQ(c->LinkedObjectsButton()->toolTip(), "Add Linked object");
    EXPECT_FALSE(c->LinkedObjectsButton()->icon().isNull());
    enter(o);
    ASSERT_TRUE(o->LinkedObjectsToolbar());
    EXPECT_TRUE(o->LinkedObjectsToolbar()->isVisible());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(o->LinkedObjectsToolbar()->pos(), QPoint(o->x() + o->width() - 3, o->y()));
    enter(c);
    // The second visit shows the same toolbar object again instead of making another.
    EXPECT_EQ(c->LinkedObjectsToolbar(), bar.data());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(o->LinkedObjectsToolbar()->isVisible());

    Builder->Core()->DatasourceOptions()->SetShowLinkedObjectsButton(false);
    // The option takes effect on the next enter: the toolbar of c, still visible at this point,
    // has to go and none may take its place.
    enter(o);
    EXPECT_FALSE(o->LinkedObjectsToolbar()->isVisible());
    EXPECT_FALSE(bar->isVisible());
    Builder->Core()->DatasourceOptions()->SetShowLinkedObjectsButton(true);

    c->Release();
    Settle();
    EXPECT_EQ(Sources().size(), 1);
    EXPECT_FALSE(bar);
}

TEST_F(DesignPane, HiddenFieldsAndAFilterThatShowsUncheckedOnes)
{
    Show();
    SetSQL("SELECT c.name FROM customers c");
    TvxQueryBuilderDataSourceControl *box = Box(0);
    box->SetHideUnusedFields(true);
    EXPECT_EQ(Rows(box), (QStringList{"*", "name"}));
    // Six fields less the one that is checked. The "*" row is not counted.
    EXPECT_EQ(box->FieldsHiddenCount(), 5);
    EXPECT_TRUE(box->FieldsHiddenPanel()->isVisible());
    EXPECT_EQ(box->FieldsHiddenLabel()->text(), " Fields hidden: 5. ");
    // The "Show" link lies whole inside the box.
    const QRect link(box->FieldsHiddenShowLabel()->mapTo(box, QPoint(0, 0)), box->FieldsHiddenShowLabel()->size());
    EXPECT_TRUE(box->contentsRect().contains(link));
    Settle();
    vxSaveScreenshot(box, "design_pane_hidden_fields");
    // A filter shows unchecked fields whatever HideUnusedFields says.
    box->SetFilter("i");
    // The checked field is missing here because "name" has no "i": while a filter is set it alone
    // decides which fields are listed.
    EXPECT_EQ(Rows(box), (QStringList{"*", "id", "CustomerId", "city", "Valid"}));
    // Clearing the filter brings the hidden-fields mode back into force, so the link has something
    // to undo.
    box->SetFilter("");
    // The "Show" link shows them all.
    QTest::mouseClick(box->FieldsHiddenShowLabel(), Qt::LeftButton);
    EXPECT_FALSE(box->HideUnusedFields());
    EXPECT_FALSE(box->FieldsHiddenPanel()->isVisible());
    // The builder's command reaches every box of the active sub-query.
    Builder->Core()->SetActiveSubQueryHideUnusedFields(true);
    EXPECT_TRUE(box->HideUnusedFields());
}

TEST_F(DesignPane, CaptionPressesSelectToggleAndFollowChains)
{
    Show();
    // The joins form the chain a-b-c, while d comes after a comma and is linked to nothing. The
    // Shift presses below depend on this shape.
    SetSQL("SELECT * FROM a JOIN b ON b.id = a.id JOIN c ON c.id = b.id, d");
    // Ctrl toggles without moving.
    Member()->SelectDataSource(Sources().at(2), true);
    const QPoint before = Box(2)->pos();
    // c was already selected, so this press takes it out. The position is compared as well, since
    // a caption press can also begin a drag.
    CaptionPress(Box(2), Qt::ControlModifier);
    EXPECT_TRUE(Selected().isEmpty());
    EXPECT_EQ(Box(2)->pos(), before);
    // C selected, Shift on A: A and B join, C stays once.
    CaptionPress(Box(2), Qt::ControlModifier);
    // The way from a to the selected c leads through b, so b is selected without being pressed.
    CaptionPress(Box(0), Qt::ShiftModifier);
    // The raw size is checked beside the names, so that c, already selected at the start, is shown
    // not to be added a second time.
    EXPECT_EQ(Member()->DataSourcesSelection().size(), 3);
    EXPECT_EQ(Selected(), (QStringList{"a", "b", "c"}));
    // No chain to a selected box: the box alone is added.
    CaptionPress(Box(3), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (QStringList{"a", "b", "c", "d"}));
    vxSaveScreenshot(Builder.get(), "design_pane_selected_group");
}

TEST_F(DesignPane, DraggingOneOfThreeSelectedBoxesMovesTheOthersOnRelease)
{
    // A grid of 1 leaves positions as they are, so the exact distances below are not rounded.
    Builder->Core()->SetGridSize(1);
    Show();
    SetSQL("SELECT * FROM a, b, c, d");
    for (int i = 0; i < 4; ++i)
        Box(i)->SetBounds(QRect(20 + 150 * i, 30, 120, 80));
    for (int i = 0; i < 3; ++i)
        Member()->SelectDataSource(Sources().at(i), true);
    int changes = 0;
    // Hooked up after the boxes were placed, so only changes caused by the drag are counted.
    Builder->OnLayoutChanged = [&](QObject *) { ++changes; };
    // The pressed box is already part of the selection, so the press has to keep the group and not
    // reduce it to this one box.
    CaptionDrag(Box(1), QPoint(40, 60));
    // With the boxes starting at x 20, 170, 320 and 470 and y 30, a move by (40, 60) puts this one
    // at 210, 90. The other two selected boxes shift by the same amount, and the unselected fourth
    // stays.
    EXPECT_EQ(Box(1)->pos(), QPoint(210, 90));
    EXPECT_EQ(Box(0)->pos(), QPoint(60, 90));
    EXPECT_EQ(Box(2)->pos(), QPoint(360, 90));
    EXPECT_EQ(Box(3)->pos(), QPoint(470, 30));
    // At least one notice for each of the three moved boxes; more are allowed.
    EXPECT_GE(changes, 3);
    EXPECT_EQ(Selected(), (QStringList{"a", "b", "c"}));
}

TEST_F(DesignPane, ClosingABoxRemovesItUnlessTheApplicationRefuses)
{
    Show();
    SetSQL("SELECT c.name, o.total FROM customers c JOIN orders o ON o.cid = c.id");
    bool allow = false;
    // The handler reads the local flag by reference, so changing the flag later turns the refusal
    // into consent without installing another handler.
    Builder->Core()->OnBeforeDeleteDatasource = [&](TvxQueryBuilderCore *, TvxUnionSubQuery *, TvxDatasource *,
                                                    bool &AAllow) { AAllow = allow; };
    // Release() has to ask the application as well. When refused, both the datasource and its box
    // must still be there.
    Box(1)->Release();
    Settle();
    ASSERT_EQ(Sources().size(), 2);
    ASSERT_NE(Box(1), nullptr);
    allow = true;
    TvxQueryBuilderDataSourceControl *box = Box(1);
    // The second attempt goes through the close button, so the mouse path is covered as well as
    // the direct call.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->CloseButtonRect().center());
    Settle();
    ASSERT_EQ(Sources().size(), 1);
    // The join and the output column o.total go with the removed table, leaving a valid query over
    // the other one.
    EXPECT_EQ(Builder->Core()->SQL().simplified(), "Select c.name From customers c");
}

TEST_F(DesignPane, LayoutKeptAcrossReloadAndRestoredFromTheDocument)
{
    Show();
    const QString sql = "SELECT c.name, o.total FROM customers c JOIN orders o ON o.cid = c.id";
    SetSQL(sql);
    // The first table is placed to the right of and below the second, an arrangement chosen so
    // that it differs from a plain left-to-right placement.
    Box(0)->SetBounds(QRect(300, 200, 180, 150));
    Box(1)->SetBounds(QRect(40, 60, 170, 120));
    const QString layout = Builder->Core()->LayoutSQL();
    // Loading another query in between removes both boxes, so the geometry cannot simply survive
    // in the old controls.
    SetSQL("SELECT * FROM a");
    SetSQL(sql);
    // The layout is applied after the query has been loaded again, when the datasources it
    // describes exist.
    Builder->Core()->SetLayoutSQL(layout);
    Settle();
    ASSERT_EQ(Sources().size(), 2);
    EXPECT_EQ(Box(0)->geometry(), QRect(300, 200, 180, 150));
    EXPECT_EQ(Box(1)->geometry(), QRect(40, 60, 170, 120));
}

TEST_F(DesignPane, MetadataTreeDropAddsTheObjectAtThePoint)
{
    Show();
    SetSQL("SELECT * FROM a");
    QWidget *canvas = Pane()->WorkArea();
    const auto dragOver = [&](QMimeData *AData, const QPoint &APoint) {
        // Qt sends a drag enter before any move, and the helper keeps that order. Its answer is
        // whether the move was accepted, not the enter.
        QDragEnterEvent enter(APoint, Qt::CopyAction, AData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &enter);
        QDragMoveEvent move(APoint, Qt::CopyAction, AData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        return move.isAccepted();
    };
    const auto drop = [&](QMimeData *AData, const QPoint &APoint) {
        // The drop is sent whatever dragOver answered. The pane must therefore refuse unwanted
        // data in its drop handling too, which the plain text case below checks.
        QDropEvent event(QPointF(APoint), Qt::CopyAction, AData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
        Settle();
    };
    QMimeData data;
    data.setData(TvxQueryBuilderWorkArea::MetadataObjectMimeType(),
                 TvxQueryBuilderWorkArea::MetadataObjectMimeData(Builder.get(), "orders"));
    EXPECT_TRUE(dragOver(&data, QPoint(400, 250)));
    drop(&data, QPoint(400, 250));
    ASSERT_EQ(Sources().size(), 2);
    EXPECT_EQ(Sources().at(1)->NameInQuery(), "orders");
    // The drop point becomes the top-left corner of the new box.
    EXPECT_EQ(Box(1)->pos(), QPoint(400, 250));
    {
        // A table of a database with no schema: its full name "main.items"
        // reads back as schema and name here; the drag's parts find it.
        TvxMetadataTable *items = Builder->Core()->MetadataContainer()->AddTable("", "items", false, "main");
        items->Fields()->AddField("id");
        // Makes sure that a search by full name really fails for this table, so finding it after
        // the drop can only come from the separate parts in the drag data.
        ASSERT_EQ(Builder->Core()->MetadataContainer()->FindObjectByFullName(items->FullNameStr()), nullptr);
        QMimeData byParts;
        byParts.setData(TvxQueryBuilderWorkArea::MetadataObjectMimeType(),
                        TvxQueryBuilderWorkArea::MetadataObjectMimeData(Builder.get(), items));
        EXPECT_TRUE(dragOver(&byParts, QPoint(600, 60)));
        drop(&byParts, QPoint(600, 60));
        ASSERT_EQ(Sources().size(), 3);
        EXPECT_EQ(Sources().at(2)->MetadataObject(), items);
        // Removed again so that the counts and indexes in the rest of the test start from two
        // datasources.
        ASSERT_TRUE(Sources().at(2)->Delete());
        Settle();
        ASSERT_EQ(Sources().size(), 2);
    }
    // Another builder's drag is refused.
    QMimeData foreign;
    // The payload names a table that exists, but it was made without a builder. Only its origin
    // can be the reason for the refusal.
    foreign.setData(TvxQueryBuilderWorkArea::MetadataObjectMimeType(),
                    TvxQueryBuilderWorkArea::MetadataObjectMimeData(nullptr, "orders"));
    EXPECT_FALSE(dragOver(&foreign, QPoint(10, 10)));
    // Text from another program needs OLEDragDrop.
    QMimeData text;
    text.setText("b");
    EXPECT_FALSE(dragOver(&text, QPoint(20, 300)));
    // The count stays at two although "b" is a table in the catalog, because the option is still
    // off.
    drop(&text, QPoint(20, 300));
    EXPECT_EQ(Sources().size(), 2);
    Builder->Core()->OLEDragDrop = true;
    EXPECT_TRUE(dragOver(&text, QPoint(20, 300)));
    drop(&text, QPoint(20, 300));
    ASSERT_EQ(Sources().size(), 3);
    // The dropped text was taken as an object name and found in the catalog.
    EXPECT_EQ(Sources().at(2)->NameInQuery(), "b");
    // Anything else goes to the builder's OnDragOver, with the active member as sender.
    QMimeData other;
    other.setData("application/x-other", "x");
    // With no handler installed, an unknown format is refused. The same data is accepted below
    // once the handler says so.
    EXPECT_FALSE(dragOver(&other, QPoint(30, 30)));
    QObject *sender = nullptr;
    Builder->OnDragOver = [&](QObject *ASender, QObject *, int, int, int, bool &AAccept) {
        sender = ASender;
        AAccept = true;
    };
    EXPECT_TRUE(dragOver(&other, QPoint(30, 30)));
    EXPECT_EQ(sender, Member());
}

TEST_F(DesignPane, ScreenshotsOfFiveBoxesAndACollapsedOne)
{
    Show(1000, 650);
    SetSQL("SELECT c.name, o.total, a.id FROM customers c JOIN orders o ON o.cid = c.id "
           "JOIN a ON a.id = o.id, b, (SELECT id FROM d) dt");
    // Five sources: three joined tables, b after the comma, and the derived table dt. Index 3 used
    // below is therefore b.
    ASSERT_EQ(Sources().size(), 5);
    for (TvxDatasource *ds : Sources())
        EXPECT_TRUE(Box(ds)->isVisible());
    vxSaveScreenshot(Builder.get(), "design_pane_five_boxes");
    Box(3)->Collapse();
    // A collapsed box is exactly as high as its minimum, and an expanded one has to be higher.
    EXPECT_EQ(Box(3)->height(), Box(3)->minimumHeight());
    vxSaveScreenshot(Builder.get(), "design_pane_collapsed_box");
    Box(3)->Expand();
    EXPECT_GT(Box(3)->height(), Box(3)->minimumHeight());
}

TEST_F(DesignPane, Scale2Screenshots)
{
    // The scale factor is fixed when the application starts, so one process cannot test both
    // scales and this test is skipped in the ordinary run.
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs in test_builder_scale2 (QT_SCALE_FACTOR=2)";
    Show(1000, 650);
    SetSQL("SELECT c.name, o.total FROM customers c JOIN orders o ON o.cid = c.id");
    Member()->SelectDataSource(Sources().at(0), true);
    Box(0)->SetHideUnusedFields(true);
    Settle();
    vxSaveScreenshot(Builder.get(), "scale2/design_pane");
    // Drawn at twice the pixels, laid out in the same logical units.
    const QPixmap picture = Builder->grab();
    EXPECT_EQ(picture.devicePixelRatio(), 2.0);
    // The pixmap has twice the pixels in each direction, but divided by its ratio it must give the
    // builder's logical size again.
    EXPECT_EQ(picture.deviceIndependentSize().toSize(), Builder->size());
    // The boxes apart and inside the pane, with the rows they should list.
    ASSERT_EQ(Sources().size(), 2);
    EXPECT_FALSE(Box(0)->geometry().intersects(Box(1)->geometry()));
    EXPECT_EQ(Rows(Box(0)), (QStringList{"*", "name"}));
    EXPECT_EQ(Rows(Box(1)), (QStringList{"*", "id", "cid", "total", "placed"}));
    for (int b = 0; b < 2; ++b) {
        TvxQueryBuilderDataSourceControl *box = Box(b);
        EXPECT_TRUE(QRect(QPoint(), Pane()->WorkArea()->size()).contains(box->geometry())) << b;
        // No text cut: the caption and every row are as tall as the font,
        // and every row as wide as its check box and its name.
        const QFontMetrics captionFont(box->font());
        EXPECT_GE(box->CaptionRect().height(), captionFont.height()) << b;
        TvxQueryBuilderDatasourceFieldsList *list = box->FieldsList();
        const QFontMetrics rowFont(list->font());
        // There is room for all rows at once, so the check that each row lies inside the viewport
        // holds without scrolling.
        EXPECT_GE(list->viewport()->height(), list->Count() * rowFont.height()) << b;
        for (int i = 0; i < list->Count(); ++i) {
            const QRect row = list->ItemRect(i);
            const QString text = list->item(i)->text();
            EXPECT_GE(row.height(), rowFont.height()) << b << " " << text.toStdString();
            // The type text is not part of this sum; it covers just the check box and the name.
            EXPECT_GE(row.width(), list->CheckWidth() + rowFont.horizontalAdvance(text)) << b << " " << text.toStdString();
            EXPECT_TRUE(list->viewport()->rect().contains(row)) << b << " " << text.toStdString();
        }
    }
}

TEST_F(DesignPane, Dpi144Screenshots)
{
    // The variable is compared as text, so only the exact spelling "1.5" runs this test. Against
    // the usual 96 dots per inch that factor gives 144.
    if (qEnvironmentVariable("QT_SCALE_FACTOR") != QLatin1String("1.5"))
        GTEST_SKIP() << "runs in test_builder_dpi144 (QT_SCALE_FACTOR=1.5)";
    Show(1000, 650);
    // The sales view was added without fields, so the picture also holds a box with no field names
    // to list.
    SetSQL("SELECT c.name, o.total FROM customers c JOIN orders o ON o.cid = c.id, sales s");
    Member()->SelectDataSource(Sources().at(1), true);
    Box(0)->SetFilterCollapsed(false);
    Box(0)->SetFilter("i");
    Settle();
    // Every bitmap of a box is drawn for the pixel ratio it shows at.
    EXPECT_DOUBLE_EQ(Box(0)->Icon().devicePixelRatio(), 1.5);
    vxSaveScreenshot(Builder.get(), "dpi144/design_pane");
}

TEST_F(DesignPane, BoxTextsFitAtBothFonts)
{
    // The host is built inside the function that is passed on, so each call makes new widgets that
    // measure their texts with the font then in force. The returned pointer hands ownership to the
    // caller.
    vxExpectTextFits(QStringLiteral("design_pane_box"), [this] {
        auto host = std::make_unique<QWidget>();
        host->resize(700, 450);
        // The host owns this builder as its parent. The provider still belongs to the fixture,
        // which outlives the call.
        auto *qb = new TvxQueryBuilder(host.get());
        qb->Core()->SetSyntaxProvider(Provider.get());
        TvxMetadataTable *table = qb->Core()->MetadataContainer()->AddTable("customers");
        for (const char *f : {"id", "name", "CustomerId", "city"})
            table->Fields()->AddField(f);
        qb->resize(700, 450);
        host->show();
        Settle();
        qb->Core()->SetSQL("SELECT c.name FROM customers c");
        Settle();
        TvxDatasource *ds = qb->Query()->ActiveUnionSubquery()->FromClause()->GetDatasources().at(0);
        Box(ds)->SetFilterCollapsed(false);
        // Filter panel and hidden-fields panel are both open, which puts all the texts of the box
        // on screen together.
        Box(ds)->SetHideUnusedFields(true);
        Settle();
        return host;
    });
}

// A box of the default width over fields whose names are longer than the box:
// each row shows the type whole and the name shortened with an ellipsis, the
// two side by side inside the row; a type too long for the rest of the row
// is shortened too, the name keeping its room. A row with a shortened text
// shows the whole name and type as its tool-tip; a row that fits shows none.
// In English, German and Farsi (right to left), and at twice the pixel ratio
// in test_builder_scale2.
void ExpectNarrowBoxKeepsTheTypes(TvxQueryBuilder *ABuilder, const QString &AScreenshots)
{
    TvxMetadataTable *table = ABuilder->Core()->MetadataContainer()->AddTable("invoices");
    const struct
    {
        const char *Name;
        const char *Type;
        int Size;
    } fields[] = {{"id", "integer", 0},
                  {"customer_identification_number", "varchar", 255},
                  {"billing_address_second_line", "varchar", 40},
                  {"due", "timestamp with time zone", 0}};
    for (const auto &f : fields) {
        TvxMetadataField *field = table->Fields()->AddField(f.Name);
        field->SetFieldTypeName(QString::fromLatin1(f.Type));
        field->SetSize(f.Size);
    }
    // The test means something only with a fixed width. If the box could grow to fit its fields,
    // no text would be shortened.
    ASSERT_EQ(ABuilder->Core()->DatasourceOptions()->TableWidthMode(), twmFixed);
    ASSERT_EQ(ABuilder->Core()->DatasourceOptions()->DefaultTableWidth(), 160);
    TvxQBLanguageManager *manager = LanguageManager();
    for (const QString &language : {QStringLiteral("English"), QStringLiteral("German"), QStringLiteral("Farsi")}) {
        SCOPED_TRACE(language.toStdString());
        // English has no entry to look up and is selected with -1. For the other languages a
        // negative index means that the language is not available, and the assertion below stops
        // the test.
        const int index = language == QLatin1String("English") ? -1 : manager->IndexOfLanguage(language);
        ASSERT_TRUE(index >= 0 || language == QLatin1String("English"));
        manager->SetCurrentLanguageIndex(index);
        // The query is loaded after the language change, so the box is created in the new language
        // and reading direction.
        ABuilder->Core()->SetSQL(QStringLiteral("SELECT i.id FROM invoices i"));
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        TvxDatasource *ds = ABuilder->Query()->ActiveUnionSubquery()->FromClause()->GetDatasources().value(0);
        ASSERT_NE(ds, nullptr);
        auto *box = dynamic_cast<TvxQueryBuilderDataSourceControl *>(ds->DSControl());
        ASSERT_NE(box, nullptr);
        // The option holds 160 in unscaled units, so the expected width goes through the same
        // scaling as the box.
        EXPECT_EQ(box->width(), ScaleByDPI(160));
        TvxQueryBuilderDatasourceFieldsList *list = box->FieldsList();
        const bool rtl = language == QLatin1String("Farsi");
        EXPECT_EQ(list->isRightToLeft(), rtl);
        vxSaveScreenshot(ABuilder, AScreenshots + QLatin1Char('-') + language.toLower());

        TTextRecorder drawn(list->viewport()->size());
        // Rendering into the recorder tells which texts are painted and where, which a picture
        // could not. The list is drawn from its viewport's origin, so the runs can be compared
        // directly with ItemRect.
        list->viewport()->render(&drawn);
        const int rowWidth = list->viewport()->width();
        for (int i = 0; i < list->Count(); ++i) {
            TvxMetadataField *field = list->Field(i);
            // A row without a metadata field, such as "*", has no type to show and is passed over.
            if (!field)
                continue;
            const QString name = list->NameText(i);
            const QString type = list->TypeText(i);
            SCOPED_TRACE(name.toStdString());
            const QRect row = list->ItemRect(i);
            // The texts of the row: the name and the type, in reading order.
            QList<TTextRecorder::TRun> runs;
            // The row's baseline is taken from the first text drawn between its top and bottom,
            // with one unit of slack below.
            for (const TTextRecorder::TRun &run : drawn.Runs())
                if (run.Y > row.top() && run.Y <= row.bottom() + 1)
                    runs << run;
            // With no text in the row, -1 finds no runs, so the size check below fails with a
            // clear message and first() is never called on an empty list.
            runs = drawn.RunsAt(runs.isEmpty() ? -1 : runs.first().Y);
            ASSERT_EQ(runs.size(), 2);
            // Runs are sorted from left to right, so in Farsi the name, which is read first, is
            // the last one.
            const TTextRecorder::TRun shownName = rtl ? runs.at(1) : runs.at(0);
            const TTextRecorder::TRun shownType = rtl ? runs.at(0) : runs.at(1);
            // Side by side, inside the row.
            EXPECT_GE(runs.at(0).Left, row.left() - 0.5);
            // The left text must end before the right one begins, give or take half a unit of
            // rounding.
            EXPECT_LE(runs.at(0).Right, runs.at(1).Left + 0.5);
            EXPECT_LE(runs.at(1).Right, rowWidth + 0.5);
            // The limit of 20 separates the cases: "timestamp with time zone" has 24 characters,
            // and the two long names have 30 and 27. No row has both a long name and a long type.
            const bool longType = type.size() > 20;
            const bool longName = name.size() > 20;
            if (longType) {
                // The name whole, the type shortened.
                EXPECT_EQ(shownName.Text, name);
                EXPECT_TRUE(shownType.Text.endsWith(QChar(0x2026))) << shownType.Text.toStdString();
                // chopped(1) takes off the ellipsis; what is left must be the beginning of the
                // real type.
                EXPECT_TRUE(type.startsWith(shownType.Text.chopped(1))) << shownType.Text.toStdString();
                // Five characters are at least four of the type and the ellipsis, so a lone
                // ellipsis does not pass.
                EXPECT_GE(shownType.Text.size(), 5) << "some of the type shows";
            } else {
                EXPECT_EQ(shownType.Text, type) << "the type is shown whole";
                if (longName) {
                    EXPECT_TRUE(shownName.Text.endsWith(QChar(0x2026))) << shownName.Text.toStdString();
                    EXPECT_TRUE(name.startsWith(shownName.Text.chopped(1))) << shownName.Text.toStdString();
                    EXPECT_GE(shownName.Text.size(), 5) << "some of the name shows";
                } else {
                    EXPECT_EQ(shownName.Text, name);
                }
            }
            // The tool-tip of a shortened row.
            const QString tip = longName || longType ? name + QLatin1Char(' ') + type : QString();
            EXPECT_EQ(list->RowToolTip(i), tip);
            QToolTip::hideText();
            // A tip can stay visible for a moment after hideText(). Waiting up to 100 times 10 ms
            // keeps the tip of the previous row from being read as this row's.
            for (int wait = 0; wait < 100 && QToolTip::isVisible(); ++wait)
                QTest::qWait(10);
            QHelpEvent help(QEvent::ToolTip, row.center(), list->viewport()->mapToGlobal(row.center()));
            // The event goes to the viewport, which is what Qt does when the mouse rests on a row.
            // This checks the shown tip as well as the value from RowToolTip.
            QApplication::sendEvent(list->viewport(), &help);
            EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), tip);
        }
    }
    QToolTip::hideText();
    // The loop ends with Farsi, so English is selected again before returning to the test.
    manager->SetCurrentLanguageIndex(-1);
}

TEST_F(DesignPane, NarrowBoxShortensTheNameAndKeepsTheType)
{
    Show(700, 450);
    ExpectNarrowBoxKeepsTheTypes(Builder.get(), QStringLiteral("design_pane_narrow_box"));
}

TEST_F(DesignPane, NarrowBoxShortensTheNameAndKeepsTheTypeScale2)
{
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs in test_builder_scale2 (QT_SCALE_FACTOR=2)";
    Show(700, 450);
    ExpectNarrowBoxKeepsTheTypes(Builder.get(), QStringLiteral("scale2/design_pane_narrow_box"));
}
