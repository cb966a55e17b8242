// The query-builder widget on Qt's offscreen platform: its sides and page
// control, the view settings, the sub-query pages and the columns pane.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "builder/vxQBPageControl.h"
#include "builder/vxQBBase.h"
#include "builder/vxQBTreeViews.h"
#include "builder/vxQueryBuilder.h"
#include "builder/vxQueryTabSheets.h"
#include "common/vxScreenshots.h"
#include "core/vxQBLocalizer.h"
#include "core/vxSQLContext.h"
#include "dialects/mssql/vxMSSQLSynProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxMenuModel.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSubQuery.h"
#include "widgets/vxQBGraphics.h"
#include "model/vxUnionSubQuery.h"

using namespace vxplatform;

namespace {

// Each test gets a newly started localizer, a universal syntax provider and a builder that reads
// with it. A test sets up the core, calls Show() to have the controls made, and calls Settle()
// after changes whose effects may arrive through the event loop. Messages from the builder's
// OnError gather in Errors, and TearDown fails the test if there are any, so a test can fail even
// though its own checks passed.
class BuilderWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shutdown comes first so that a localizer already started in this process, for
        // instance by an earlier test, is replaced rather than reused.
        ShutdownLocalizer();
        StartupLocalizer();
        Provider = std::make_unique<TvxUniversalSyntaxProvider>();
        Builder = std::make_unique<TvxQueryBuilder>();
        Builder->Core()->SetSyntaxProvider(Provider.get());
        Builder->OnError = [this](QObject *, const QString &AMessage) { Errors << AMessage; };
    }
    void TearDown() override
    {
        // The builder goes before the provider, since its core was given a plain pointer to it.
        // The explicit reset also matters for OnError: members die in reverse order, so without it
        // Errors would be gone before a builder that can still write to it.
        Builder.reset();
        Provider.reset();
        ShutdownLocalizer();
        // Checked last, so that errors reported while the builder is being destroyed count as
        // well.
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    }

    // Can be called again on a visible builder to give it another size. The first call is what
    // makes the child controls, so Pages() and the side panels are null before it.
    void Show(int AWidth = 640, int AHeight = 400)
    {
        Builder->resize(AWidth, AHeight);
        Builder->show();
        Settle();
    }
    // Runs a fixed number of passes because handling one round of events can post another, such as
    // the layout work that follows a resize. It does not wait for time to pass, so it is no
    // substitute for waiting on a longer timer.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Some tables for the metadata tree.
    void AddCatalog()
    {
        TvxMetadataContainer *catalog = Builder->Core()->MetadataContainer();
        catalog->AddTable("Customers");
        catalog->AddTable("Orders");
        catalog->AddTable("Order Details");
        catalog->AddView("Sales by Year");
    }
    // The queries of the pages, in tab order.
    QList<TvxSubQuery *> PageQueries() const
    {
        QList<TvxSubQuery *> queries;
        // Valid only once the controls exist, because Pages() is null until then and is used here
        // without a check.
        TvxQueryBuilderPageControl *pages = Builder->Pages();
        for (int i = 0; i < pages->count(); ++i)
            queries << pages->Page(i)->Query();
        return queries;
    }
    // The index is a position in the core's list, which holds the root query too and is not cut
    // down when the tabs are filtered. Use PageQueries() for tab positions.
    TvxSubQuery *RegisteredQuery(int AIndex) const { return Builder->Core()->SubQueries()->GetItem(AIndex); }
    // Runs ABody on the next modal window of type T, once it is open.
    template <typename T>
    static void WhenModal(std::function<void(T *)> ABody)
    {
        // Call this before the action that opens the dialog: the zero timer fires from the
        // dialog's own event loop, while the opening call is still blocked. ABody has to close the
        // window, or that call does not return. The body is copied into the timer's lambda, but
        // variables it captures by reference must still be alive when it runs.
        QTimer::singleShot(0, [ABody] {
            auto *widget = qobject_cast<T *>(QApplication::activeModalWidget());
            // This assertion leaves only the lambda. The failure is recorded, ABody is not run,
            // and the test itself goes on with the next statement.
            ASSERT_NE(widget, nullptr) << "no " << T::staticMetaObject.className() << " is open";
            ABody(widget);
        });
    }
    // Looks at the top-level items only and compares the whole caption, so the text has to be in
    // the current language. A missing menu and a missing item both give null.
    static TvxMenuItem *MenuItem(TvxPopupMenu *AMenu, const QString &ACaption)
    {
        for (int i = 0; AMenu && i < AMenu->Items()->Count(); ++i)
            if (AMenu->Items()->Items(i)->Caption == ACaption)
                return AMenu->Items()->Items(i);
        return nullptr;
    }

    std::unique_ptr<TvxUniversalSyntaxProvider> Provider;
    std::unique_ptr<TvxQueryBuilder> Builder;
    // Filled by the OnError handler from SetUp and read in TearDown.
    QStringList Errors;
};

} // namespace

TEST_F(BuilderWidget, ShownItMakesBothSidesAndThePagesBetweenThem)
{
    // Each handler writes down the state it sees, not just its name: "before:0" means that the
    // controls do not exist yet, and "after:1" that the page control is already there. The list
    // therefore checks the order and the moment of the calls together.
    QStringList events;
    Builder->OnBeforeCreateControls = [&](QObject *) {
        events << QStringLiteral("before:%1").arg(Builder->IsControlsCreated());
    };
    Builder->OnAfterCreateControls = [&](QObject *) {
        events << QStringLiteral("after:%1").arg(Builder->Pages() != nullptr);
    };
    // Not shown yet: no child controls, and setters only store.
    Builder->CreateControls();
    EXPECT_FALSE(Builder->IsControlsCreated());
    // Switched on and off again, so the setter runs without controls while the geometry checks
    // below still meet the default arrangement.
    Builder->Core()->SetSwapSidePanels(true);
    Builder->Core()->SetSwapSidePanels(false);
    EXPECT_EQ(Builder->Pages(), nullptr);
    EXPECT_TRUE(events.isEmpty());

    Show();
    ASSERT_TRUE(Builder->IsControlsCreated());
    EXPECT_EQ(events, (QStringList{"before:0", "after:1"}));
    EXPECT_EQ(Builder->StructureSpacePanel()->width(), 150);
    EXPECT_EQ(Builder->MetadataSpacePanel()->width(), 150);
    EXPECT_EQ(Builder->StructureSpacePanel()->x(), 0);
    // QRect::right() is the last column inside the rectangle, left + width - 1. In a builder 640
    // wide, the panel at the right edge ends at 639.
    EXPECT_EQ(Builder->MetadataSpacePanel()->geometry().right(), Builder->width() - 1);
    const QRect pages = Builder->Pages()->geometry();
    EXPECT_GE(pages.left(), Builder->StructureSplitter()->geometry().right() + 1);
    EXPECT_LE(pages.right(), Builder->MetadataSplitter()->geometry().left() - 1);
    // The two side panels take 300 of the 640 pixels, which leaves 340 for the pages and both
    // splitters. The bound thus fails if the page area collapses or the splitters take 40 pixels
    // or more.
    EXPECT_GT(pages.width(), 300);
    // The root query has its page, captioned "Main", with its union member's page on it.
    ASSERT_EQ(Builder->Pages()->count(), 1);
    EXPECT_EQ(Builder->Pages()->tabText(0), "Main");
    TvxUnionSubQuery *member = Builder->Query()->ActiveUnionSubquery();
    ASSERT_NE(member, nullptr);
    auto *unionPage = qobject_cast<TvxUnionSubQueryTabSheet *>(member->UnionPage());
    ASSERT_NE(unionPage, nullptr);
    EXPECT_TRUE(unionPage->isVisible());
    EXPECT_EQ(unionPage->parentWidget(), Builder->Pages()->Page(0));

    // Drops the creation events so that the next comparison sees only those of the teardown.
    events.clear();
    Builder->OnBeforeDestroyControls = [&](QObject *) { events << "before destroy"; };
    Builder->OnAfterDestroyControls = [&](QObject *) {
        events << QStringLiteral("after destroy:%1").arg(Builder->Pages() == nullptr);
    };
    Builder->DestroyControls();
    EXPECT_EQ(events, (QStringList{"before destroy", "after destroy:1"}));
    // The union member belongs to the query, not to the controls, so it can still be asked after
    // its page has gone.
    EXPECT_FALSE(member->ControlsCreated());
    // Read without a Settle() in between: DestroyControls itself must leave nothing waiting for
    // the event loop.
    EXPECT_EQ(Builder->Core()->QueuedControlsCount(), 0);
}

TEST_F(BuilderWidget, SwapSidePanelsMirrorsTheSides)
{
    AddCatalog();
    Show();
    // Takes the three x positions as one value, so that the arrangement after swapping there and
    // back can be compared exactly with the first one.
    auto place = [&] {
        return std::make_tuple(Builder->StructureSpacePanel()->x(), Builder->MetadataSpacePanel()->x(),
                               Builder->Pages()->x());
    };
    const auto sidesAtFirst = place();
    // A panel has its border on the side facing the builder's outer edge, so the borders have to
    // change over together with the panels.
    EXPECT_TRUE(Builder->StructureSpacePanel()->LeftBorder());
    EXPECT_FALSE(Builder->StructureSpacePanel()->RightBorder());
    EXPECT_TRUE(Builder->MetadataSpacePanel()->RightBorder());
    EXPECT_FALSE(Builder->MetadataSpacePanel()->LeftBorder());
    vxSaveScreenshot(Builder.get(), QStringLiteral("builder_empty"));

    Builder->Core()->SetSwapSidePanels(true);
    Settle();
    EXPECT_EQ(Builder->MetadataSpacePanel()->x(), 0);
    EXPECT_EQ(Builder->StructureSpacePanel()->geometry().right(), Builder->width() - 1);
    EXPECT_LT(Builder->MetadataSplitter()->x(), Builder->Pages()->x());
    EXPECT_GT(Builder->StructureSplitter()->x(), Builder->Pages()->geometry().right());
    EXPECT_EQ(Builder->MetadataSpacePanel()->width(), 150);
    EXPECT_EQ(Builder->StructureSpacePanel()->width(), 150);
    EXPECT_FALSE(Builder->StructureSpacePanel()->LeftBorder());
    EXPECT_TRUE(Builder->StructureSpacePanel()->RightBorder());
    EXPECT_FALSE(Builder->MetadataSpacePanel()->RightBorder());
    EXPECT_TRUE(Builder->MetadataSpacePanel()->LeftBorder());
    vxSaveScreenshot(Builder.get(), QStringLiteral("builder_sides_swapped"));

    Builder->Core()->SetSwapSidePanels(false);
    Settle();
    EXPECT_EQ(Builder->StructureSpacePanel()->x(), 0);
    EXPECT_EQ(Builder->MetadataSpacePanel()->geometry().right(), Builder->width() - 1);
    EXPECT_EQ(place(), sidesAtFirst);
}

TEST_F(BuilderWidget, ScreenshotsShowText)
{
    AddCatalog();
    Builder->Core()->SetSQL(QStringLiteral("SELECT * FROM (SELECT a FROM t) AS x"));
    struct TCase
    {
        const char *Name;
        QSize Size;
    };
    for (const TCase &c : {TCase{"builder_narrow", {420, 260}}, TCase{"builder_wide", {1100, 520}}}) {
        SCOPED_TRACE(c.Name);
        Show(c.Size.width(), c.Size.height());
        // The size is asked for again now that the widget is visible, because the picture is
        // compared with it to the pixel.
        Builder->resize(c.Size);
        Settle();
        vxSaveScreenshot(Builder.get(), QString::fromLatin1(c.Name));
        const QImage image(vxScreenshotPath(QString::fromLatin1(c.Name)));
        // The picture is read back from disk, so a failed save shows up here: an image that cannot
        // be loaded is null and has size 0 x 0.
        ASSERT_EQ(image.size(), c.Size);
        // Frames and flat fills add few colours, whereas the smoothed edges of letters add many
        // shades. That is why a colour count can tell drawn text from bare boxes.
        EXPECT_GE(vxDistinctColors(image), 16) << "text, not empty frames";
    }
    // Both trees carry text.
    EXPECT_GT(Builder->MetadataTree()->topLevelItemCount(), 0);
    ASSERT_GT(Builder->StructureTree()->topLevelItemCount(), 0);
    EXPECT_EQ(Builder->StructureTree()->topLevelItem(0)->text(0), "Main");
    // These two pictures are written by SwapSidePanelsMirrorsTheSides. When that test has not run,
    // for example under a test filter, the files may be missing, and a missing file is passed
    // over.
    for (const char *name : {"builder_empty", "builder_sides_swapped"})
        if (QFile::exists(vxScreenshotPath(QString::fromLatin1(name))))
            EXPECT_GE(vxDistinctColors(QImage(vxScreenshotPath(QString::fromLatin1(name)))), 16) << name;
}

TEST_F(BuilderWidget, DefColumnsPaneHeight)
{
    // Without controls the value is only stored (below 60 still means 0).
    Builder->SetDefColumnsPaneHeight(59);
    EXPECT_EQ(Builder->DefColumnsPaneHeight(), 0);
    Builder->SetDefColumnsPaneHeight(500);
    EXPECT_EQ(Builder->DefColumnsPaneHeight(), 500);

    Show(640, 200);
    // The expected values in the table hold for this height only, so the test stops if the builder
    // did not take it.
    ASSERT_EQ(Builder->height(), 200);
    struct TCase
    {
        int Value;
        int Stored;
    };
    // At a height of 200, 59 is under the minimum and becomes 0, while 60 is the first value kept.
    // 200 equals the builder's height and is still kept; 201 and 500 exceed it and are stored as
    // 150. The same 500 was kept unchanged above, before there were controls.
    for (const TCase &c : {TCase{59, 0}, TCase{60, 60}, TCase{500, 150}, TCase{200, 200}, TCase{201, 150}}) {
        Builder->SetDefColumnsPaneHeight(c.Value);
        EXPECT_EQ(Builder->DefColumnsPaneHeight(), c.Stored) << c.Value;
    }
}

TEST_F(BuilderWidget, ColumnsPaneFollowsTheActiveUnionPage)
{
    // Set before Show(), so that no page exists yet and the flag can reach the page only at its
    // creation. The later call with true covers the other way, changing a page that is already
    // open.
    Builder->SetColumnsPaneVisible(false);
    EXPECT_FALSE(Builder->ColumnsPaneVisible());
    Show(640, 400);
    auto *page = qobject_cast<TvxUnionSubQueryTabSheet *>(Builder->Query()->ActiveUnionSubquery()->UnionPage());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->ShowBottomPanel()) << "a new page takes the stored flag";
    Builder->SetColumnsPaneVisible(true);
    EXPECT_TRUE(page->ShowBottomPanel());
    Builder->SetColumnsPaneRatio(0.5);
    EXPECT_DOUBLE_EQ(page->Ratio(), 0.5);
    // The new ratio goes to the open page alone; the core's default for pages still to come keeps
    // its 0.3.
    EXPECT_DOUBLE_EQ(Builder->Core()->DefColumnsPaneRatio(), 0.3);
    // Zero is a height of its own here and must be read back as 0, not be taken as "unset" and
    // replaced by a default.
    Builder->SetColumnsPaneHeight(0);
    EXPECT_EQ(Builder->ColumnsPaneHeight(), 0);
    Builder->SetColumnsPaneHeight(120);
    EXPECT_EQ(Builder->ColumnsPaneHeight(), 120);
}

TEST_F(BuilderWidget, FilterTabsByActiveQueryPartShowsThePathAndWhatLiesBelow)
{
    // Main, then y (a derived table holding x), then z.
    Builder->Core()->SetSQL(
        QStringLiteral("SELECT * FROM (SELECT * FROM (SELECT a FROM t) AS x) AS y, (SELECT b FROM u) AS z"));
    Show();
    TvxSubQuery *root = Builder->Query();
    // Main, y, x and z make four. The loop below counts to a fixed 4, so a different number must
    // stop the test here.
    ASSERT_EQ(Builder->Core()->SubQueries()->Count(), 4);
    QList<TvxSubQuery *> nested;
    for (int i = 0; i < 4; ++i)
        if (RegisteredQuery(i) != root)
            nested << RegisteredQuery(i);
    TvxSubQuery *y = nullptr, *x = nullptr, *z = nullptr;
    for (TvxSubQuery *q : nested) {
        // x is the only nested query not owned by the root. Of the two that are, y contains the
        // text of x and with it "FROM t", while z reads from u. The search ignores case because
        // the SQL is printed with the builder's own keyword casing.
        if (q->OwnerSubQuery() != root)
            x = q;
        else if (q->SQL().contains(QLatin1String("FROM t"), Qt::CaseInsensitive))
            y = q;
        else
            z = q;
    }
    ASSERT_TRUE(x && y && z);
    EXPECT_EQ(x->OwnerSubQuery(), y);
    // Whole query: every query has its page, in registration order.
    EXPECT_EQ(PageQueries().size(), 4);
    EXPECT_EQ(PageQueries().first(), root);

    // With the root active, everything lies below it and no page is dropped. Only the order
    // changes, with x following its owner y directly.
    Builder->SetFilterTabsByActiveQueryPart(vxqpSubQuery);
    EXPECT_EQ(PageQueries(), (QList<TvxSubQuery *>{root, y, x, z})) << "root, then what lies below it, depth first";

    // Active y keeps its owner, the root, and x below it. z hangs from the root beside y, so it is
    // neither on the path nor below, and it loses its controls.
    Builder->Core()->SetActiveSubQuery(y);
    Settle();
    EXPECT_EQ(PageQueries(), (QList<TvxSubQuery *>{root, y, x}));
    EXPECT_FALSE(z->ControlsCreated()) << "pages off the path and not below go";
    EXPECT_EQ(Builder->Pages()->ActivePage()->Query(), y);

    // The same three pages for another reason: x has nothing below it, and y now stays as part of
    // the path from the root to x.
    Builder->Core()->SetActiveSubQuery(x);
    Settle();
    EXPECT_EQ(PageQueries(), (QList<TvxSubQuery *>{root, y, x}));
    EXPECT_EQ(Builder->Pages()->ActivePage()->Query(), x);

    // Turning the filter off has to make a page for z again without moving the selection away from
    // x.
    Builder->SetFilterTabsByActiveQueryPart(vxqpQuery);
    Settle();
    EXPECT_EQ(PageQueries().size(), 4) << "back to every query";
    EXPECT_EQ(Builder->Pages()->ActivePage()->Query(), x);
}

TEST_F(BuilderWidget, PickingATabActivatesItsQueryAndRemovingAnotherKeepsIt)
{
    Builder->Core()->SetSQL(QStringLiteral("SELECT * FROM (SELECT a FROM t) AS x, (SELECT b FROM u) AS z"));
    Show();
    TvxQueryBuilderPageControl *pages = Builder->Pages();
    ASSERT_EQ(pages->count(), 3);
    // Goes through the tab control, as a click would, so the change has to travel from the page to
    // the core's active query.
    pages->setCurrentIndex(1);
    Settle();
    TvxSubQuery *picked = pages->Page(1)->Query();
    EXPECT_EQ(Builder->ActiveSubQuery(), picked);
    // Taking another page away leaves the picked one active.
    TvxSubQuery *other = pages->Page(2)->Query();
    // Removes the page behind the picked one, so the picked tab keeps its index 1 and only the
    // selection is put to the test.
    other->DestroyControl();
    Settle();
    EXPECT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->ActivePage()->Query(), picked);
    // A refused change puts the old page back.
    Builder->Core()->OnActiveSubQueryChanging = [](QObject *, TvxSubQuery *, bool &AAllow) { AAllow = false; };
    pages->setCurrentIndex(0);
    Settle();
    EXPECT_EQ(Builder->ActiveSubQuery(), picked);
    EXPECT_EQ(pages->ActivePage()->Query(), picked);
}

TEST_F(BuilderWidget, SubQueryTabsAndNavBarVisibility)
{
    Builder->Core()->SetSQL(QStringLiteral("SELECT * FROM (SELECT a FROM t) AS x"));
    Show();
    TvxQueryBuilderPageControl *pages = Builder->Pages();
    Builder->SetSubQueryTabsVisible(false);
    Settle();
    // Only the tab bar may go. Hiding the whole page control would pass this check too, hence the
    // visibility check on the page below.
    EXPECT_FALSE(pages->tabBar()->isVisible());
    ASSERT_NE(pages->ActivePage(), nullptr);
    EXPECT_TRUE(pages->ActivePage()->isVisible()) << "the page stays";
    Builder->SetSubQueryTabsVisible(true);
    Settle();
    EXPECT_TRUE(pages->tabBar()->isVisible());
    Builder->SetUnionNavBarVisible(false);
    // No Settle() comes first, so the bar has to be hidden by the time the setter returns.
    EXPECT_FALSE(pages->ActivePage()->UnionNavBar()->isVisible());
}

TEST_F(BuilderWidget, HidingATreeTakesItsSideAway)
{
    Show();
    // Kept to show that the pages gain the room of the hidden side and give back exactly as much
    // when it returns.
    const int pagesWidth = Builder->Pages()->width();
    Builder->Core()->TreeOptionsMetadata()->SetTreeVisible(false);
    Settle();
    EXPECT_FALSE(Builder->MetadataSpacePanel()->isVisible());
    EXPECT_FALSE(Builder->MetadataSplitter()->isVisible());
    EXPECT_GT(Builder->Pages()->width(), pagesWidth);
    Builder->Core()->TreeOptionsMetadata()->SetTreeVisible(true);
    Settle();
    EXPECT_TRUE(Builder->MetadataSpacePanel()->isVisible());
    EXPECT_EQ(Builder->Pages()->width(), pagesWidth);
    // A width of 0 closes the side's splitter.
    Builder->Core()->TreeOptions()->SetTreeWidth(0);
    Settle();
    EXPECT_EQ(Builder->StructureSpacePanel()->width(), 0);
    Builder->Core()->TreeOptions()->SetTreeWidth(200);
    Settle();
    EXPECT_EQ(Builder->StructureSpacePanel()->width(), 200);
}

TEST_F(BuilderWidget, LanguageSwitchRetranslatesThePageCaptions)
{
    Show();
    // The language text defines a single key, the one behind the root query's caption. The tab and
    // the structure tree must both pick it up without the controls being made anew by the test.
    const int test = LanguageManager()->AddLanguageFromString("Test", "[Zentiq]\nvxQBMainQuery=Haupt\n");
    LanguageManager()->SetCurrentLanguageIndex(test);
    Settle();
    EXPECT_EQ(Builder->Pages()->tabText(0), "Haupt");
    EXPECT_EQ(Builder->StructureTree()->topLevelItem(0)->text(0), "Haupt");
    // Index -1 leaves the added language and returns to the built-in texts.
    LanguageManager()->SetCurrentLanguageIndex(-1);
    Settle();
    EXPECT_EQ(Builder->Pages()->tabText(0), "Main");
}

TEST_F(BuilderWidget, FontsScaleUnlessTheyFollowTheParent)
{
    QFont own = Builder->font();
    own.setPointSize(12);
    Builder->setFont(own); // a font of its own
    Builder->Core()->SetTreeFont(vxTFont(own));
    const int expressionWidth = Builder->Core()->SelectListOptions()->ExpressionColumnWidth();
    // The factor is given as numerator and denominator: 12 points times 3/2 makes 18. The column
    // width is read beforehand, so the check holds whatever its default is.
    Builder->ChangeScale(3, 2);
    EXPECT_EQ(Builder->TreeFont().pointSize(), 18);
    EXPECT_EQ(Builder->Core()->SelectListOptions()->ExpressionColumnWidth(), MulDiv(expressionWidth, 3, 2));

    // Following the parent: the fonts are the parent's, and scaling leaves them.
    QWidget parent;
    QFont parentFont = parent.font();
    parentFont.setPointSize(15);
    parent.setFont(parentFont);
    // The parent owns this builder and deletes it at the end of the test. It is given no font of
    // its own, so it takes the 15 points from the parent.
    auto *child = new TvxQueryBuilder(&parent);
    EXPECT_EQ(child->TreeFont().pointSize(), 15);
    child->ChangeScale(2, 1);
    // Scaling by 2/1 would give 30 if it were applied to a font that follows the parent.
    EXPECT_EQ(child->TreeFont().pointSize(), 15);
}

TEST_F(BuilderWidget, ContainerColourOnlyWhileTheControlsExist)
{
    // Read before the controls exist, as the colour that must come back once they are destroyed.
    const QColor standard = Builder->Color();
    Show();
    EXPECT_EQ(Builder->Color(), vxColor(TvxStandardColors::ContainerColor()));
    Builder->DestroyControls();
    EXPECT_EQ(Builder->Color(), standard);
}

TEST_F(BuilderWidget, QueuedPagesGoFromTheEventLoop)
{
    Builder->Core()->SetSQL(QStringLiteral("SELECT * FROM (SELECT a FROM t) AS x"));
    Show();
    TvxSubQuery *nested = Builder->Pages()->Page(1)->Query();
    // QPointer turns null when its object is deleted, so the test can ask whether the page still
    // lives without touching freed memory.
    QPointer<QObject> page = nested->QueryPage();
    // The page leaves the tab control within this call, but the object itself lives on until
    // events are processed. Code that is still running inside the page therefore does not lose it
    // halfway.
    nested->DestroyControl();
    EXPECT_FALSE(page.isNull()) << "freed later, not inside the call";
    EXPECT_EQ(Builder->Pages()->count(), 1);
    Settle();
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(Builder->Core()->QueuedControlsCount(), 0);
}

// --- as a person sees it -------------------------------------------------------------------

namespace {

// The active union member's page of the active query.
TvxUnionSubQueryTabSheet *ActiveUnionPage(TvxQueryBuilder *ABuilder)
{
    // A missing query, a missing member and a page that is not yet made or of another type all end
    // in null, so a caller needs only one check.
    TvxSubQuery *query = ABuilder->Core()->ActiveSubQuery();
    TvxUnionSubQuery *member = query ? query->ActiveUnionSubquery() : nullptr;
    return member ? qobject_cast<TvxUnionSubQueryTabSheet *>(member->UnionPage()) : nullptr;
}

// Holds copies of the panel's values, so the frame of a page can still be compared after that page
// has been replaced. The defaulted comparison covers the four fields together.
struct TPageFrame
{
    int Width;
    QRect Client;  // inside the border
    QColor Light;
    QColor Dark;
    bool operator==(const TPageFrame &) const = default;
};

TPageFrame FrameOf(TvxPanel *APanel)
{
    return {APanel->BorderWidth(), APanel->ClientRect(), APanel->palette().color(QPalette::Light),
            APanel->palette().color(QPalette::Dark)};
}

} // namespace

TEST_F(BuilderWidget, TheFirstPageHasTheBorderOfEveryLaterPage)
{
    Show();
    TvxUnionSubQueryTabSheet *first = ActiveUnionPage(Builder.get());
    ASSERT_NE(first, nullptr);
    // Taken before SetSQL, which gives the query a new page. From there on only this copy and the
    // picture stand for the first page; the pointer is not used again.
    const TPageFrame shown = FrameOf(first->TopPanel());
    const QImage before = Builder->Pages()->grab().toImage();
    Builder->Core()->SetSQL(QStringLiteral("SELECT a FROM t"));
    Settle();
    TvxUnionSubQueryTabSheet *later = ActiveUnionPage(Builder.get());
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(FrameOf(later->TopPanel()).Width, 1) << "the builder's page style: a single line";
    EXPECT_EQ(shown.Client, FrameOf(later->TopPanel()).Client) << "the design pane sits inside the border";
    EXPECT_TRUE(shown == FrameOf(later->TopPanel()));
    // The frame does not jump: the page's top-left corner looks the same.
    const QImage after = Builder->Pages()->grab().toImage();
    const QPoint corner = later->TopPanel()->mapTo(Builder->Pages(), QPoint(0, 0));
    // Samples the panel's leftmost column, ten pixels below the corner, where the border line
    // runs. The same point is used in both pictures, so a frame that had moved would show another
    // colour.
    EXPECT_EQ(before.pixelColor(corner + QPoint(0, 10)), after.pixelColor(corner + QPoint(0, 10)));
}

TEST_F(BuilderWidget, TreeIconsAreDrawnForThePixelRatio)
{
    AddCatalog();
    Show();
    QTreeWidgetItem *tables = Builder->MetadataTree()->topLevelItem(0);
    ASSERT_NE(tables, nullptr);
    // Checks a group node and one entry below it, as the two levels have icons of their own.
    for (QTreeWidgetItem *item : {tables, tables->child(0)}) {
        ASSERT_NE(item, nullptr);
        const QIcon icon = item->icon(0);
        const QImage one = icon.pixmap(QSize(16, 16), 1.0).toImage();
        const QPixmap two = icon.pixmap(QSize(16, 16), 2.0);
        ASSERT_EQ(one.size(), QSize(16, 16));
        ASSERT_EQ(two.size(), QSize(32, 32));
        // These are the two ways in which a 16-pixel icon could merely have been enlarged to 32. A
        // picture drawn for ratio 2 must differ from both.
        const QImage doubled = one.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const QImage smooth = one.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Brought to one format first: images of different formats compare as unequal, and the two
        // checks would then pass without proving anything.
        const QImage drawn = two.toImage().convertToFormat(one.format());
        EXPECT_NE(drawn, doubled.convertToFormat(one.format())) << "not pixel-doubled";
        EXPECT_NE(drawn, smooth.convertToFormat(one.format())) << "not resampled";
    }
}

TEST_F(BuilderWidget, Scale2Screenshots)
{
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs in test_builder_scale2 (QT_SCALE_FACTOR=2)";
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    AddCatalog();
    Builder->Core()->SetSQL(QStringLiteral("SELECT * FROM (SELECT a FROM t) AS x"));
    Show(720, 360);
    const QPixmap picture = Builder->grab();
    EXPECT_EQ(picture.devicePixelRatio(), 2.0);
    // A grab has device pixels, so 720 x 360 at ratio 2 makes 1440 x 720.
    EXPECT_EQ(picture.size(), QSize(1440, 720));
    vxSaveScreenshot(Builder.get(), QStringLiteral("scale2/builder"));
    vxSaveScreenshot(Builder->MetadataTree(), QStringLiteral("scale2/metadata_tree"));
    EXPECT_GE(vxDistinctColors(picture.toImage()), 16);
}

TEST_F(BuilderWidget, DeletingACteAsksFirstFromBothMenus)
{
    // A local of the test, gone before TearDown runs. The guard below is declared after it and so
    // runs before it is destroyed, even when an ASSERT leaves the test early; TearDown then finds
    // the builder already empty.
    TvxMSSQLSyntaxProvider mssql;
    Builder->Core()->SetSyntaxProvider(&mssql);
    // The builder goes before the dialect it reads with.
    const auto restore = qScopeGuard([this] {
        LanguageManager()->SetCurrentLanguageIndex(-1);
        Builder.reset();
    });
    const QString sql = QStringLiteral("WITH x AS (SELECT 1 AS a) SELECT x.a FROM x");
    Builder->Core()->SetSQL(sql);
    Show();
    // The reference is the SQL as the builder prints it, since its casing and layout differ from
    // the text put in.
    const QString before = Builder->Core()->SQL();
    ASSERT_TRUE(before.startsWith("With x As", Qt::CaseInsensitive)) << before.toStdString();
    // Looked up anew at each use, because deleting the CTE or setting the SQL again replaces these
    // objects. Both lambdas give null when there is nothing to find.
    auto cte = [&] { return Builder->Core()->Query()->SubQueries()->Count() ? Builder->Core()->Query()->SubQueries()->GetItem(0) : nullptr; };
    auto reader = [&] { return Builder->Core()->Query()->FirstSelect()->FromClause()->GetDatasources().value(0); };
    ASSERT_TRUE(cte() && reader());

    // The page's menu and the reading box's menu: Cancel keeps everything.
    for (bool fromPage : {true, false}) {
        QString question;
        QStringList buttons;
        // Armed before the click, which opens the box and waits for the answer. The captured
        // strings belong to this round of the loop and outlive the dialog.
        WhenModal<QMessageBox>([&](QMessageBox *ABox) {
            question = ABox->text();
            // Button texts can carry an & for the keyboard shortcut; without it the visible words
            // can be compared.
            for (QAbstractButton *b : ABox->buttons())
                buttons << b->text().remove('&');
            vxSaveScreenshot(ABox, QStringLiteral("cte_delete_confirm"));
            ABox->button(QMessageBox::Cancel)->click();
        });
        TvxMenuItem *item = MenuItem(fromPage ? cte()->GetPopupMenu(nullptr) : reader()->GetPopupMenu(nullptr),
                                     QStringLiteral("Delete CTE"));
        ASSERT_TRUE(item) << fromPage;
        item->Click();
        Settle();
        EXPECT_EQ(question, "Are you sure you want to delete this common table expression?") << fromPage;
        // The order of the buttons depends on the platform's style, so only the set of them is
        // compared.
        buttons.sort();
        EXPECT_EQ(buttons, QStringList({"Cancel", "Yes"})) << fromPage;
        EXPECT_EQ(Builder->Core()->SQL(), before) << fromPage;
        ASSERT_TRUE(cte());
    }

    // Yes deletes it; the reader stays.
    WhenModal<QMessageBox>([](QMessageBox *ABox) { ABox->button(QMessageBox::Yes)->click(); });
    MenuItem(reader()->GetPopupMenu(nullptr), QStringLiteral("Delete CTE"))->Click();
    Settle();
    EXPECT_EQ(cte(), nullptr);
    EXPECT_FALSE(Builder->Core()->SQL().contains("With", Qt::CaseInsensitive)) << Builder->Core()->SQL().toStdString();
    EXPECT_TRUE(reader());

    // The question is in the current language.
    Builder->Core()->SetSQL(sql);
    Settle();
    const int test =
        LanguageManager()->AddLanguageFromString("Test", "[Zentiq]\nvxQBCteRemoveConfirm=Wirklich löschen?\n");
    LanguageManager()->SetCurrentLanguageIndex(test);
    QString question;
    WhenModal<QMessageBox>([&](QMessageBox *ABox) {
        question = ABox->text();
        ABox->button(QMessageBox::Cancel)->click();
    });
    // Called directly, without a menu. It returns after the box has closed, so the question can be
    // read at once, and the answer Cancel must leave the CTE in place.
    cte()->DeleteCTE();
    EXPECT_EQ(question, QString::fromUtf8("Wirklich löschen?"));
    EXPECT_TRUE(cte());
}

TEST_F(BuilderWidget, RenamingACteAsksForTheNameInAnInputBox)
{
    TvxMSSQLSyntaxProvider mssql;
    Builder->Core()->SetSyntaxProvider(&mssql);
    // The builder goes before the dialect it reads with.
    const auto restore = qScopeGuard([this] {
        LanguageManager()->SetCurrentLanguageIndex(-1);
        Builder.reset();
    });
    Builder->Core()->SetSQL(QStringLiteral("WITH x AS (SELECT 1 AS a) SELECT x.a FROM x"));
    Show();
    TvxSubQuery *cte = Builder->Core()->Query()->SubQueries()->GetItem(0);
    QString caption, shown;
    // Reads the box before changing it, so that the suggested text, the old name x, is checked
    // along with the result of entering y.
    WhenModal<QInputDialog>([&](QInputDialog *ABox) {
        caption = ABox->windowTitle();
        shown = ABox->textValue();
        ABox->setTextValue(QStringLiteral("y"));
        ABox->accept();
    });
    cte->RenameCTEDialog();
    EXPECT_EQ(caption, "Rename CTE");
    EXPECT_EQ(shown, "x");
    const QString sql = Builder->Core()->SQL();
    EXPECT_TRUE(sql.startsWith("With y As", Qt::CaseInsensitive)) << sql.toStdString();
    // The name has to change in the FROM clause too, not just where the CTE is declared, or the
    // query would read from a name that no longer exists.
    EXPECT_TRUE(sql.contains("From y", Qt::CaseInsensitive)) << sql.toStdString();
}
