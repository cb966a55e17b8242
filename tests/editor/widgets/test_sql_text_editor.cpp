// The SQL editor with code completion on Qt's offscreen platform: binding
// to a builder, the triggers of the pop-up, what the keys do while it shows,
// inserting an item, the pop-up's size and rows, and pictures of it.

#include "sql_editor_fixture.h"

#include "common/vxTextFits.h"
#include "dialects/auto/vxAutoSynProvider.h"
#include "editor/vxSqlTextColorizer.h"
#include "editor/vxSqlTextDocument.h"

#include <QClipboard>
#include <QLabel>
#include <QSignalSpy>
#include <QScrollBar>

using namespace sqleditortest;

namespace {

// Makes catalog-free rows for the size checks. The objects carry no metadata object, so they can
// be given straight to the pop-up without a bound catalog.
TSuggestionObjectList MadeUpRows(int ACount)
{
    TSuggestionObjectList list;
    for (int i = 0; i < ACount; ++i) {
        // Padded to two digits with zeros, so that 7 gives "row_07" and the names sort in the
        // order they were made, up to 100 rows.
        const QString name = QStringLiteral("row_%1").arg(i, 2, 10, QLatin1Char('0'));
        list.Add(std::make_shared<TvxSuggestionObject>(sotNone, name, QStringLiteral("table"), name, name, QString(),
                                                       vxplatform::clNone, true));
    }
    return list;
}

} // namespace

// --- binding ------------------------------------------------------------------------

TEST_F(TSqlEditorTest, BindingTakesTheDialectsWordsAndUnbindingLeavesEmptyLists)
{
    Bind();
    TvxSuggestionObjectList *list = Editor->SuggestionObjects();
    // Lower bounds rather than exact counts, so that a word added to the dialect does not break
    // the test.
    EXPECT_GT(list->Keywords.Count(), 50);
    EXPECT_GT(list->Functions.Count(), 10);
    // The addresses are compared, not the contents: the document reads the editor's own lists, so
    // they have to be refilled in place and not replaced by new objects.
    EXPECT_EQ(Editor->Document()->SimpleKeywords(), &list->Keywords);
    EXPECT_EQ(Editor->Document()->AdvancedKeywords(), &list->Functions);
    EXPECT_EQ(Editor->SyntaxProvider(), &Syntax);
    EXPECT_EQ(Editor->SqlColorizer()->SyntaxProvider(), &Syntax);

    // Binding the same builder again changes nothing.
    Bind();
    EXPECT_GT(list->Keywords.Count(), 50);

    // Unbinds while the builder and its dialect are still alive, which is a different path from
    // the builder's own destruction. Every list taken from the dialect has to be empty afterwards.
    Editor->SetQueryBuilder(nullptr);
    EXPECT_EQ(list->Keywords.Count(), 0);
    EXPECT_EQ(list->Functions.Count(), 0);
    EXPECT_EQ(list->StaticListCount(), 0);
    EXPECT_EQ(Editor->SyntaxProvider(), nullptr);
    // Unbound: the builder's notifications no longer reach the editor.
    Builder->SetSyntaxProvider(nullptr);
    // The builder goes before the typing, so a pointer the editor had kept would now lead to a
    // destroyed object when Ctrl+Space asks for rows.
    Builder.reset();
    PutText(QStringLiteral("SELECT se"));
    Key(Qt::Key_Space, Qt::ControlModifier);
    Settle();
    EXPECT_FALSE(PopupShown());
}

// The builder dies without SetQueryBuilder(nullptr) being called first. The editor has to learn of
// it by itself, clear its pointer and empty the word lists.
TEST_F(TSqlEditorTest, TheBuildersDestructionUnbinds)
{
    Bind();
    Builder.reset();
    EXPECT_EQ(Editor->QueryBuilder(), nullptr);
    EXPECT_EQ(Editor->SuggestionObjects()->Keywords.Count(), 0);
}

TEST_F(TSqlEditorTest, TheAutomaticProviderOfflineWorksThroughItsOwnUniversalDialect)
{
    // A local of this test, so it dies before the fixture's builder and editor. That is why the
    // last two lines take both of them off it.
    TvxAutoSyntaxProvider automatic;
    Builder->SetSyntaxProvider(&automatic);
    Bind();
    // Offline there is nothing to detect.
    EXPECT_FALSE(automatic.IsSyntaxProviderDetected());
    EXPECT_GT(Editor->SuggestionObjects()->Keywords.Count(), 10);
    // The editor lets go first, then the builder goes back to the fixture's dialect, so neither
    // still refers to the local provider when the test returns.
    Editor->SetQueryBuilder(nullptr);
    Builder->SetSyntaxProvider(&Syntax);
}

TEST_F(TSqlEditorTest, TheCatalogSnapshotIsTakenInSlicesAndARequestWaitsForIt)
{
    // Binding takes the catalog on the turns of the clock, not at once.
    Bind();
    // Must be checked before the clock is turned: one Settle(0) is enough to finish the snapshot,
    // and then there would be nothing left to wait for.
    EXPECT_FALSE(Editor->IsCatalogSnapshotReady());
    PutText(QStringLiteral("SELECT * FROM sales.or"));
    Key(Qt::Key_Space, Qt::ControlModifier);
    // The request is neither answered with an incomplete catalog nor lost: it is remembered, and
    // the controller counts as busy until the snapshot is complete.
    EXPECT_FALSE(PopupShown());
    EXPECT_TRUE(Editor->SuggestionController()->IsWaitingForCatalog());
    EXPECT_TRUE(Editor->SuggestionController()->IsBusy());
    // No key is pressed between here and the pop-up, so it is the completed snapshot that resumes
    // the waiting request.
    Settle(0);
    EXPECT_TRUE(Editor->IsCatalogSnapshotReady());
    ASSERT_TRUE(PopupShown());
    EXPECT_TRUE(Rows().contains(QStringLiteral("orders"))) << Rows().join(", ").toStdString();

    // A change of the catalog hides the pop-up and starts the snapshot
    // again: the next request sees the new object.
    Builder->MetadataContainer()->AddTable(QStringLiteral("sales.orders_archive"));
    // Both effects come inside the AddTable call, before any turn of the clock, so rows of the old
    // catalog are not left on show.
    EXPECT_FALSE(PopupShown());
    EXPECT_FALSE(Editor->IsCatalogSnapshotReady());
    Key(Qt::Key_Space, Qt::ControlModifier);
    Settle(0);
    ASSERT_TRUE(PopupShown());
    EXPECT_TRUE(Rows().contains(QStringLiteral("orders_archive"))) << Rows().join(", ").toStdString();

    // Escape withdraws a request that waits: the snapshot completing later
    // opens nothing.
    Key(Qt::Key_Escape);
    Builder->MetadataContainer()->AddTable(QStringLiteral("sales.order_notes"));
    Key(Qt::Key_Space, Qt::ControlModifier);
    // No pop-up shows at this moment, so Escape has to reach the waiting request itself and not
    // merely close a list.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Editor->SuggestionController()->IsWaitingForCatalog());
    Settle(0);
    EXPECT_FALSE(PopupShown());
}

// With synchronous loading the key press itself completes the remaining slices, the reload and the
// look-up. No Settle stands between the key and the checks, so work left for the clock would fail
// them.
TEST_F(TSqlEditorTest, LoadingSynchronouslyFinishesTheCatalogSnapshotAtOnce)
{
    Bind();
    Editor->SqlTextEditorOptions()->SetSyncSuggestionsLoading(true);
    PutText(QStringLiteral("SELECT * FROM sales.or"));
    Key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(Editor->IsCatalogSnapshotReady());
    ASSERT_TRUE(PopupShown()) << "no turn of the clock needed";
    EXPECT_TRUE(Rows().contains(QStringLiteral("orders")));
}

TEST_F(TSqlEditorTest, ACatalogSnapshotUnderWayEndsWithTheEditorOrTheBuilder)
{
    // The builder goes first: the editor unbinds and drops the snapshot.
    Bind();
    // An assertion, because the test means nothing unless the snapshot is still being taken when
    // the builder goes.
    ASSERT_FALSE(Editor->IsCatalogSnapshotReady());
    Builder.reset();
    // Ready here means that no snapshot is under way, not that a catalog is there: with the
    // builder gone there is nothing left to wait for.
    EXPECT_TRUE(Editor->IsCatalogSnapshotReady());
    Settle();

    // The editor goes first: nothing is left to run on the clock.
    MakeBuilder();
    Bind();
    ASSERT_FALSE(Editor->IsCatalogSnapshotReady());
    // The editor goes with its window, so the Editor pointer is not used after this line. The turn
    // of the clock that follows would run any slice still scheduled for it.
    Window.reset();
    Settle();
}

// Follows the life of old snapshots through weak pointers. Freeing a large catalog takes time, so
// the last reference has to be dropped in worker code and not on the main thread.
TEST_F(TSqlEditorTest, AReplacedCatalogSnapshotIsFreedOnAWorker)
{
    Bind();
    Settle(0);
    ASSERT_TRUE(Editor->IsCatalogSnapshotReady());
    // A weak pointer sees whether the snapshot still exists without keeping it alive. A shared
    // pointer here would hold it and make the later expired() checks fail.
    std::weak_ptr<const TvxCompletionCatalogSnapshot> first = Editor->SuggestionObjects()->Catalog();
    ASSERT_FALSE(first.expired());

    // A completion first, so that its reload and look-up have read the
    // snapshot: none of them may keep it.
    PutText(QStringLiteral("SELECT * FROM sales.or"));
    Key(Qt::Key_Space, Qt::ControlModifier);
    // Runs the reload and the look-up to their end, so a reference either of them forgot to drop
    // would show below as a snapshot that does not expire.
    Settle(0);
    ASSERT_TRUE(PopupShown());

    // The work waits now: the old snapshot outlives the new one's last slice
    // on the main thread and goes with the worker's run.
    Scheduler.SetRunWorkAtOnce(false);
    Builder->MetadataContainer()->AddTable(QStringLiteral("sales.orders_archive"));
    // Runs the new snapshot's slices on the clock. The worker's queue is separate and stays
    // untouched until RunPendingWork.
    Scheduler.Advance(0);
    ASSERT_TRUE(Editor->IsCatalogSnapshotReady());
    // lock() gives a temporary owner that ends with this statement. It would be null if the
    // snapshot were already gone, and the comparison would then pass too, which is why the next
    // line checks expired() as well.
    EXPECT_NE(Editor->SuggestionObjects()->Catalog(), first.lock());
    EXPECT_FALSE(first.expired()) << "freed on the main thread";
    Scheduler.RunPendingWork();
    EXPECT_TRUE(first.expired()) << "kept beyond the worker's run";

    // A second change while a snapshot is under way ends that one: the
    // snapshot before still goes with the worker's run, and the last one
    // has both new objects.
    std::weak_ptr<const TvxCompletionCatalogSnapshot> second = Editor->SuggestionObjects()->Catalog();
    Builder->MetadataContainer()->AddTable(QStringLiteral("sales.order_notes"));
    ASSERT_FALSE(Editor->IsCatalogSnapshotReady());
    // Arrives before the clock has turned, so the snapshot begun for order_notes is given up half
    // way and a new one starts over the whole catalog.
    Builder->MetadataContainer()->AddTable(QStringLiteral("sales.order_tags"));
    Scheduler.Advance(0);
    ASSERT_TRUE(Editor->IsCatalogSnapshotReady());
    // Still alive, because the worker's queue has not been run yet. Giving up the snapshot in
    // between must not have freed this one early.
    EXPECT_FALSE(second.expired());
    Scheduler.RunPendingWork();
    EXPECT_TRUE(second.expired());
    // Back to running work at once. Otherwise the reload and the look-up of the next request would
    // stay in the queue and no pop-up would open.
    Scheduler.SetRunWorkAtOnce(true);
    Key(Qt::Key_Space, Qt::ControlModifier);
    Settle(0);
    ASSERT_TRUE(PopupShown());
    EXPECT_TRUE(Rows().contains(QStringLiteral("order_notes"))) << Rows().join(", ").toStdString();
    EXPECT_TRUE(Rows().contains(QStringLiteral("order_tags"))) << Rows().join(", ").toStdString();
}

// --- triggers -------------------------------------------------------------------------

TEST_F(TSqlEditorTest, TypingOpensThePopupAfterTheDelayWithRowsOfEveryKind)
{
    Bind();
    // The builder's query supplies the alias "o", which is expected among the rows below. The
    // editor's text is set separately on the next line.
    Builder->SetSQL(QStringLiteral("SELECT * FROM sales.orders o"));
    Editor->SetText(QStringLiteral("SELECT * FROM sales.orders o\nWHERE "));
    // Offsets count from 1, so TextLength() + 1 is the place after the last character.
    Editor->SetSelection(Editor->TextLength() + 1, Editor->TextLength() + 1);
    Type(QStringLiteral("o"));
    EXPECT_FALSE(PopupShown()) << "nothing before the delay";
    // Two steps of 200 ms put the delay between them: nothing shows after 200, the pop-up is there
    // after 400.
    Settle(200);
    EXPECT_FALSE(PopupShown());
    Settle(200);
    ASSERT_TRUE(PopupShown());
    const QStringList rows = Rows();
    // Tests for presence only, so further matches do no harm. "o" is the query's alias, "OR" and
    // "ORDER" are keywords, and the others come from the catalog.
    for (const char *expected : {"orders", "order_lines", "order_totals", "o", "OR", "ORDER"})
        EXPECT_TRUE(rows.contains(QString::fromLatin1(expected))) << expected << " in " << rows.join(", ").toStdString();
    // Images by kind.
    QSet<QString> images;
    // Gathers the distinct image names of the rows. One row of each expected kind is enough,
    // wherever it stands in the list.
    for (const TvxSuggestionItem &row : Editor->SuggestionWindow()->Items())
        images.insert(row.Image);
    for (const char *image : {"table", "view", "keyword"})
        EXPECT_TRUE(images.contains(QString::fromLatin1(image))) << image;
    EXPECT_EQ(Editor->SuggestionWindow()->RecNo(), 0);
    EXPECT_TRUE(Editor->hasFocus()) << "the pop-up never takes the focus";
}

// With ccManual typing starts no request, however long the pause. Ctrl+Space opens the list with
// no delay, and the next typed letter closes it without asking for a new one.
TEST_F(TSqlEditorTest, ManualCompletionOpensOnlyOnCtrlSpace)
{
    Bind();
    Editor->SqlTextEditorOptions()->SetCodeCompletion(ccManual);
    Type(QStringLiteral("SELECT * FROM ord"));
    Settle();
    EXPECT_FALSE(PopupShown());
    Key(Qt::Key_Space, Qt::ControlModifier);
    // No time passes here: an explicit request does not wait for the typing delay.
    Settle(0);
    ASSERT_TRUE(PopupShown());
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT * FROM ord")) << "Ctrl+Space types nothing";
    // Any typing closes it.
    Type(QStringLiteral("e"));
    EXPECT_FALSE(PopupShown());
    Settle();
    EXPECT_FALSE(PopupShown());
}

TEST_F(TSqlEditorTest, ThePopupWaitsForTheCharacterCountUnlessAQualifierIsTyped)
{
    Bind();
    // With a count of 3, "or" is too short and "ord" is long enough.
    Editor->SqlTextEditorOptions()->SetShowSuggestionAfterCharCount(3);
    Builder->SetSQL(QStringLiteral("SELECT * FROM sales.orders o"));
    Type(QStringLiteral("SELECT or"));
    Settle();
    EXPECT_FALSE(PopupShown()) << "two letters";
    Type(QStringLiteral("d"));
    Settle();
    EXPECT_TRUE(PopupShown()) << "three letters";

    // An alias and a dot: its fields, whatever the count.
    Key(Qt::Key_Escape);
    PutText(QStringLiteral("SELECT * FROM sales.orders o WHERE "));
    // After the dot the word is empty, so its length of 0 is below the 3 set above. The qualifier
    // alone has to open the list.
    Type(QStringLiteral("o."));
    Settle();
    ASSERT_TRUE(PopupShown());
    // Compared as a whole: just the fields of the alias's table, in alphabetical order, with no
    // keywords or tables among them.
    EXPECT_EQ(Rows(), (QStringList{"customer_id", "id", "ordered_at", "total"}));
    for (const TvxSuggestionItem &row : Editor->SuggestionWindow()->Items())
        EXPECT_EQ(row.Image, "field");
}

// Escape stores the word under the caret as the skip filter. While the word goes on from "ord" to
// "order" it stays skipped, and the blank that ends the word clears the filter.
TEST_F(TSqlEditorTest, EscapeSkipsTheWordUntilABlankOrCtrl)
{
    Bind();
    QStringList skips;
    // Records each value that is announced, so the test sees the changes in their order and not
    // just the last state.
    Editor->SetSkipFilterUpdated([&](const QString &AValue) { skips << AValue; });
    Type(QStringLiteral("SELECT * FROM ord"));
    Settle();
    ASSERT_TRUE(PopupShown());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(PopupShown());
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT * FROM ord")) << "Escape types nothing";
    EXPECT_EQ(Editor->SuggestionController()->SkipFilter(), QStringLiteral("ord"));
    Type(QStringLiteral("er"));
    Settle();
    EXPECT_FALSE(PopupShown()) << "more letters of the skipped word";
    Type(QStringLiteral(" cu"));
    Settle();
    EXPECT_TRUE(PopupShown()) << "a new word after a blank";
    EXPECT_EQ(Editor->SuggestionController()->SkipFilter(), QString());
    // Two entries only: "ord" from Escape and the empty one from the blank. The letters "er" typed
    // in between announced nothing.
    EXPECT_EQ(skips, (QStringList{"ord", ""}));
}

TEST_F(TSqlEditorTest, CtrlSpaceWithOneMatchInsertsAtOnce)
{
    Bind();
    // "order_to" fits order_totals but not orders or order_lines, so there is exactly one match
    // and no choice to offer.
    Type(QStringLiteral("SELECT order_to"));
    Key(Qt::Key_Space, Qt::ControlModifier);
    Settle(0);
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT order_totals"));
    EXPECT_FALSE(PopupShown()) << "the pop-up closed again in the same step";
    EXPECT_EQ(Editor->Caret()->Offset(), Editor->TextLength() + 1);
    // Had the pop-up stayed open unseen, it would take this Enter as a choice and no line break
    // would appear.
    Key(Qt::Key_Return);
    EXPECT_TRUE(Editor->Text().startsWith(QStringLiteral("SELECT order_totals\n")) ||
                Editor->Text().startsWith(QStringLiteral("SELECT order_totals\r\n")))
        << "then Enter is a line break";

    // Without a match the pop-up shows its panel.
    PutText(QStringLiteral("SELECT zzqx"));
    Key(Qt::Key_Space, Qt::ControlModifier);
    Settle(0);
    ASSERT_TRUE(PopupShown());
    // The pop-up shows although it has no items: an explicit request gets an answer even when
    // nothing matches.
    EXPECT_EQ(Editor->GetSuggestionsItemsCount(), 0);
    EXPECT_TRUE(Editor->SuggestionWindow()->NoSuggestionsPanel()->isVisible());
    EXPECT_GE(Editor->SuggestionWindow()->width(), 120);
}

TEST_F(TSqlEditorTest, EnterAndTabInsertTheSelectedRow)
{
    Bind();
    Type(QStringLiteral("SELECT * FROM custo"));
    Settle();
    ASSERT_TRUE(PopupShown());
    // The first row is the one selected when the list opens, so it has to be the expected one
    // before Enter is pressed.
    ASSERT_EQ(Rows().value(0), QStringLiteral("customers"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT * FROM customers"));
    EXPECT_FALSE(PopupShown());

    // Tab replaces the whole word under the caret.
    PutText(QStringLiteral("SELECT * FROM custXYZ"));
    // "SELECT * FROM " has 14 characters, so the word starts at 15, "cust" takes 15 to 18 and the
    // caret after it is at 19.
    Editor->SetSelection(19, 19);  // after "cust"
    Key(Qt::Key_Space, Qt::ControlModifier);
    // The immediate insertion replaces only what stands before the caret, so "XYZ" remains. Tab on
    // a selected row, further down, takes the rest of the word too.
    Settle(0);
    // "cust" matches one row only: it is inserted at once, replacing the typed part.
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT * FROM customersXYZ"));
    PutText(QStringLiteral("SELECT * FROM orXYZ"));
    Editor->SetSelection(17, 17);  // after "or"
    Key(Qt::Key_Space, Qt::ControlModifier);
    Settle(0);
    ASSERT_TRUE(PopupShown());
    // Moves the selection to the row "orders". Several rows start with "or", and without this Tab
    // could insert another one.
    ASSERT_TRUE(Editor->SuggestionWindow()->SetFilter(QStringList{QStringLiteral("orders")}));
    Key(Qt::Key_Tab);
    // "XYZ" is gone: Tab replaced the word on both sides of the caret.
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT * FROM orders"));
}

TEST_F(TSqlEditorTest, ContextKeysAndAClickComplete)
{
    Bind();
    // Gives the builder a query with the alias "ord", which the part with the dot needs as a row.
    // It starts like orders and the other tables, so it has to be picked by name.
    Builder->SetSQL(QStringLiteral("SELECT * FROM sales.orders ord"));
    // "(" with a function selected: its template, no second parenthesis.
    PutText(QStringLiteral("SELECT CO"));
    Key(Qt::Key_Space, Qt::ControlModifier);
    Settle(0);
    ASSERT_TRUE(PopupShown());
    ASSERT_TRUE(Editor->SuggestionWindow()->SetFilter(QStringList{QStringLiteral("count")}));
    Type(QStringLiteral("("));
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT COUNT()"));
    // "SELECT COUNT(" is 13 characters long, so offset 14 lies between the parentheses. The typed
    // "(" was taken up by the template and not added a second time.
    EXPECT_EQ(Editor->Caret()->Offset(), 14);

    // "." with an alias selected: the alias, and the dot stays typed.
    PutText(QStringLiteral("SELECT * FROM sales.orders ord WHERE or"));
    Key(Qt::Key_Space, Qt::ControlModifier);
    Settle(0);
    ASSERT_TRUE(PopupShown());
    ASSERT_TRUE(Editor->SuggestionWindow()->SetFilter(QStringList{QStringLiteral("ord")}));
    // Makes sure that the alias itself is selected and not a longer name starting with the same
    // letters, because the dot completes whatever row is current.
    ASSERT_EQ(Editor->SuggestionWindow()->GetCurrentItem().StringToInsert, QStringLiteral("ord"));
    Type(QStringLiteral("."));
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT * FROM sales.orders ord WHERE ord."));

    // A click on a row inserts it.
    PutText(QStringLiteral("SELECT * FROM order_"));
    Key(Qt::Key_Space, Qt::ControlModifier);
    Settle(0);
    ASSERT_TRUE(PopupShown());
    ASSERT_EQ(Rows().mid(0, 2), (QStringList{"order_lines", "order_totals"}));
    QListWidget *list = Editor->SuggestionWindow()->ListBox();
    // Clicks the second row while the first is the one selected at opening. Getting order_totals
    // and not order_lines shows that the clicked row counts. The rectangle is in viewport
    // coordinates, so the click goes to the viewport.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT * FROM order_totals"));
    EXPECT_FALSE(PopupShown());
}

TEST_F(TSqlEditorTest, AFunctionIsInsertedWithTheCaretBetweenItsParentheses)
{
    Bind();
    // One completion by Ctrl+Space, given as the text and caret before it and the text and caret
    // expected after it. Both offsets count from 1.
    struct TCase
    {
        const char *Before;
        int Caret;  // 1-based, after the typed prefix
        const char *After;
        int CaretAfter;
    };
    // COUNT's template is "COUNT(%CURSOR%)".
    const TCase cases[] = {
        {"SELECT coun", 12, "SELECT COUNT()", 14},
        // Before an existing blank and "(": the name alone, the caret after that "(".
        {"SELECT coun (x)", 12, "SELECT COUNT (x)", 15},
        {"SELECT coun(x)", 12, "SELECT COUNT(x)", 14},
    };
    // Each case sets the whole text anew, so no case depends on the one before. "coun" has one
    // match, so Ctrl+Space inserts it with no row to choose.
    for (const TCase &c : cases) {
        Editor->SetText(QString::fromLatin1(c.Before));
        Editor->SetSelection(c.Caret, c.Caret);
        Key(Qt::Key_Space, Qt::ControlModifier);
        Settle(0);
        EXPECT_EQ(Editor->Text(), QString::fromLatin1(c.After)) << c.Before;
        // In the second case "SELECT COUNT" takes 12 characters, the blank is 13 and the "(" is
        // 14, so the caret goes to 15. Without the blank it goes to 14.
        EXPECT_EQ(Editor->Caret()->Offset(), c.CaretAfter) << c.Before;
        EXPECT_FALSE(PopupShown());
    }
    // One undo step takes the insertion back.
    Editor->Document()->Undo();
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT coun(x)"));
}

TEST_F(TSqlEditorTest, AReadOnlyEditorInsertsNothing)
{
    Bind();
    PutText(QStringLiteral("SELECT coun"));
    // Switched on after the text is in place. In a writable editor "coun" is completed at once by
    // Ctrl+Space, so this request does get as far as the insertion.
    Editor->TextEditorOptions()->SetReadOnly(true);
    Key(Qt::Key_Space, Qt::ControlModifier);
    Settle(0);
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT coun"));
}

TEST_F(TSqlEditorTest, MovingTheCaretDropsAPendingResult)
{
    Bind();
    // With the work held back, the test can move the caret between the two stages of one request:
    // first the reload, then the computation of its rows.
    Scheduler.SetRunWorkAtOnce(false);
    Type(QStringLiteral("SELECT * FROM ord"));
    Scheduler.Advance(400);
    // The reload ran; the computation waits in the queue.
    Scheduler.RunPendingWork();
    // The request was made for the end of the text. With the caret at 3 its rows would belong to
    // another place, so the result that arrives next has to be dropped.
    Editor->SetSelection(3, 3);
    Scheduler.RunPendingWork();
    EXPECT_FALSE(PopupShown());
}

TEST_F(TSqlEditorTest, ArrowsWrapAndTheFirstOnlyActivates)
{
    Bind();
    Type(QStringLiteral("SELECT * FROM ord"));
    Settle();
    ASSERT_TRUE(PopupShown());
    TvxSuggestionWindow *popup = Editor->SuggestionWindow();
    const int count = popup->ItemsCount();
    ASSERT_GE(count, 2);
    // The list is already active once typing has opened it, so the very first Up moves the
    // selection.
    EXPECT_TRUE(popup->IsActive());
    Key(Qt::Key_Up);
    // RecNo counts from 0, so the last row is count - 1. At least two rows are needed, or wrapping
    // would look the same as not moving.
    EXPECT_EQ(popup->RecNo(), count - 1) << "Up on the first row wraps to the last";
    Key(Qt::Key_Down);
    EXPECT_EQ(popup->RecNo(), 0) << "Down on the last row wraps to the first";
    Key(Qt::Key_End);
    EXPECT_EQ(popup->RecNo(), count - 1);
    Key(Qt::Key_Home);
    EXPECT_EQ(popup->RecNo(), 0);
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT * FROM ord")) << "the keys went to the list";
}

// --- the pop-up ------------------------------------------------------------------------

TEST_F(TSqlEditorTest, ThePopupIsAsHighAsItsRowsUpToEleven)
{
    Bind();
    TvxSuggestionWindow *popup = Editor->SuggestionWindow();
    // The frame is drawn above and below the rows, so it counts twice in the height.
    const int frame = 2 * popup->ListBox()->frameWidth();
    // Hands the rows straight to the window, with no typing and no controller, so the number of
    // rows is exactly the one asked for.
    popup->LoadSuggestionItems(MadeUpRows(5), QStringList{QString()});
    EXPECT_EQ(popup->height(), 5 * popup->RowHeight() + frame);
    EXPECT_EQ(popup->ListBox()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    popup->LoadSuggestionItems(MadeUpRows(30), QStringList{QString()});
    // 30 rows are cut to 11, and the rest is reached by scrolling. The scroll bar is switched on
    // for that case and off when all the rows fit.
    EXPECT_EQ(popup->height(), 11 * popup->RowHeight() + frame);
    EXPECT_EQ(popup->ListBox()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The viewport has its final size only once the window is shown and its events are handled, so
    // it is measured after that.
    popup->show();
    QApplication::processEvents();
    // Every row of the first eleven shows whole.
    EXPECT_GE(popup->ListBox()->viewport()->height(), 11 * popup->RowHeight());
    popup->LoadSuggestionItems(TSuggestionObjectList(), QStringList{QString()});
    // isVisibleTo asks whether the panel would show with the pop-up, so the check tells the
    // panel's own state apart from that of the window around it.
    EXPECT_TRUE(popup->NoSuggestionsPanel()->isVisibleTo(popup));
    EXPECT_FALSE(popup->ListBox()->isVisibleTo(popup));
    EXPECT_GE(popup->width(), 120);
    popup->hide();
}

TEST_F(TSqlEditorTest, RowsFollowTheKeywordCasingAndCatalogRowsKeepTheirCase)
{
    Bind();
    TSuggestionObjectList list;
    // The name and the template are given in lower case, so any capital in the row comes from the
    // casing option.
    list.Add(std::make_shared<TvxSuggestionObject>(sotFunc, QStringLiteral("count"), QStringLiteral("function"),
                                                   QStringLiteral("count"), QStringLiteral("count(%CURSOR%)"),
                                                   QString(), vxplatform::clNone, true));
    TvxMetadataObject *orders = Builder->MetadataContainer()->FindObjectByFullName(QStringLiteral("sales.orders"));
    // The filter name is lower case and the shown name is "Orders". The row has to keep the shown
    // one under every casing.
    list.Add(std::make_shared<TvxMetadataSuggestionObject>(QStringLiteral("orders"), QStringLiteral("Orders"),
                                                           QStringLiteral("Orders"), orders, true, nullptr));
    struct TCase
    {
        TvxAutocompletedKeywordsCasing Casing;
        const char *Function;
    };
    // The same objects are loaded again for each casing. If loading changed the stored name,
    // "COUNT" from the first round would spoil the later ones.
    for (const TCase &c : {TCase{akcUppercase, "COUNT"}, TCase{akcLowercase, "count"}, TCase{akcCapitalized, "Count"}}) {
        Editor->SqlTextEditorOptions()->SetKeywordsCasing(c.Casing);
        Editor->SuggestionWindow()->LoadSuggestionItems(list, QStringList{QString()});
        EXPECT_EQ(Rows(), (QStringList{QString::fromLatin1(c.Function), "Orders"}));
    }
    // The object was made with clNone, so the colour of the row comes from the options' function
    // colour.
    EXPECT_EQ(Editor->SuggestionWindow()->Items()[0].Color, Editor->SqlTextEditorOptions()->Colors()->FunctionColor());
}

TEST_F(TSqlEditorTest, TheToolTipShowsTheDescriptionBesideTheRow)
{
    Bind();
    Type(QStringLiteral("SELECT * FROM ord"));
    Settle();
    ASSERT_TRUE(PopupShown());
    TvxSuggestionWindow *popup = Editor->SuggestionWindow();
    // Selecting the row is what brings up its tool-tip, which is checked right after with no
    // delay.
    ASSERT_TRUE(popup->SetFilter(QStringList{QStringLiteral("orders")}));
    TvxSuggestionToolTipControl *tip = popup->ToolTip();
    ASSERT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->Text(), QStringLiteral("Orders of the shops\nOne row per order"));
    // The tip stands 4 pixels from the pop-up's edge. The same gap is expected on the other side
    // when it has to go left.
    EXPECT_EQ(tip->x(), popup->x() + popup->width() + 4) << "right of the pop-up";
    SaveComposite(QStringLiteral("sql_editor_tooltip"));

    // Near the right edge of the screen the pop-up moves left, the tool-tip to its left.
    const QRect screen = Editor->screen()->geometry();
    // Only about 10 pixels remain to the right of this point, too few for the pop-up, so it has to
    // be pushed back and the tip has no room on its right.
    popup->ShowAt(QPoint(screen.right() - 10, 100), nullptr);
    popup->ShowToolTip(true);
    EXPECT_EQ(popup->ToolTipPosition(), ttpLeft);
    // QRect::right() is the last pixel inside, so right() + 1 is where a window that just fits
    // ends.
    EXPECT_LE(popup->x() + popup->width(), screen.right() + 1);
    EXPECT_EQ(tip->x() + tip->width() + 4, popup->x());
    Key(Qt::Key_Escape);
}

// In a right-to-left program the list still reads left to right, like
// the SQL it completes: a row's name starts after its icon on the left and
// its matched part is not drawn over the rest.
TEST_F(TSqlEditorTest, ThePopupReadsLeftToRightInARightToLeftProgram)
{
    Bind();
    // The direction belongs to the whole application, so the old one is kept and put back at the
    // end. Otherwise later tests would run right to left.
    const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    Type(QStringLiteral("SELECT * FROM ord"));
    Settle();
    ASSERT_TRUE(PopupShown());
    TvxSuggestionWindow *popup = Editor->SuggestionWindow();
    EXPECT_EQ(popup->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(popup->ListBox()->layoutDirection(), Qt::LeftToRight);
    // The row of the shortest name, not selected: ink right after the icon.
    int shortest = -1;
    // Starts at 1 because row 0 is the selected one, and its highlight would disturb the
    // comparison with the plain background.
    for (int i = 1; i < popup->ItemsCount(); ++i)
        if (shortest < 0 || popup->Items()[size_t(i)].DisplayString.size() <
                                popup->Items()[size_t(shortest)].DisplayString.size())
            shortest = i;
    ASSERT_GT(shortest, 0);
    const QRect row = popup->ListBox()->visualItemRect(popup->ListBox()->item(shortest));
    // Grabs this one row. Format_RGB32 gives both sides of the comparison the same opaque pixel
    // format.
    const QImage image = popup->ListBox()->viewport()->grab(row).toImage().convertToFormat(QImage::Format_RGB32);
    // The picture is in device pixels while the columns are given in logical ones: at a ratio of
    // 2, column 26 is read at 52.
    const qreal ratio = image.devicePixelRatio();
    // The top right corner serves as the background colour. The shortest name is used because it
    // is the least likely to reach that far.
    const QRgb ground = image.pixel(image.width() - 1, 0);
    bool inked = false;
    // Looks in the columns just after the icon, 26 to 39, and stops at the first pixel that
    // differs from the background. A name aligned to the right would leave this strip empty.
    for (int x = int(26 * ratio); x < int(40 * ratio) && x < image.width() && !inked; ++x)
        for (int y = 0; y < image.height() && !inked; ++y)
            inked = image.pixel(x, y) != ground;
    EXPECT_TRUE(inked) << "the name " << popup->Items()[size_t(shortest)].DisplayString.toStdString()
                       << " starts after the icon";
    Key(Qt::Key_Escape);
    QApplication::setLayoutDirection(before);
}

TEST_F(TSqlEditorTest, ThePopupStartsUnderTheTypedWord)
{
    Bind();
    Type(QStringLiteral("SELECT * FROM ord"));
    Settle();
    ASSERT_TRUE(PopupShown());
    TvxSuggestionWindow *popup = Editor->SuggestionWindow();
    // OffsetToPoint gives a place in the scrolled text. Taking Origin off turns it into viewport
    // coordinates, which are then mapped to the screen, where the pop-up's position is given.
    const QPoint caret = Editor->viewport()->mapToGlobal(Editor->OffsetToPoint(Editor->Caret()->Offset()) - Editor->Origin());
    // Measured in the list's font and not the editor's, since that is the width by which the
    // pop-up is moved to the left.
    const int typed = QFontMetrics(popup->ListBox()->font()).horizontalAdvance(QStringLiteral("ord"));
    // With the caret at 200, a frame of 1 and "ord" 24 wide, x is 200 - 1 - 25 - 24 = 150. The
    // point 25 pixels inside the frame is then at 176, where a word of that width starts.
    EXPECT_EQ(popup->x(), caret.x() - popup->ListBox()->frameWidth() - 25 - typed);
    EXPECT_EQ(popup->y(), caret.y() + Editor->FontHeight());
}

TEST_F(TSqlEditorTest, ThePopupPassesTheSizeCheck)
{
    // The lambda builds a fresh window for the check and passes on its ownership. The pop-up is a
    // child of that window and is deleted with it.
    vxExpectTextFits(QStringLiteral("sql_editor_no_suggestions"), [this] {
        auto window = std::make_unique<QWidget>();
        auto *popup = new TvxSuggestionWindow(Editor);
        // Qt::Widget turns the pop-up from a window of its own into an ordinary child, so that it
        // is laid out and measured inside the plain window.
        popup->setParent(window.get(), Qt::Widget);
        popup->LoadSuggestionItems(TSuggestionObjectList(), QStringList{QString()});
        window->resize(popup->size());
        return window;
    });
}

// --- statements and names --------------------------------------------------------------

TEST_F(TSqlEditorTest, StatementQueriesFollowTheCaret)
{
    Bind();
    const QString text = QStringLiteral("SELECT 1;\nUPDATE t SET a = 1;\nSELECT 2");
    Editor->SetText(text);
    EXPECT_EQ(Editor->GetStatementsCount(), 3);
    // "SELECT 1" takes offsets 1 to 8 and the semicolon 9. A caret touching the end of a statement
    // still belongs to it.
    Editor->SetSelection(9, 9);  // right after the first statement's last character
    EXPECT_EQ(Editor->GetCurrentStatementIndex(), 0);
    // The second statement starts at 11, after the semicolon and the line break, so 15 lies inside
    // the word UPDATE.
    Editor->SetSelection(15, 15);
    EXPECT_EQ(Editor->GetCurrentStatementIndex(), 1);
    EXPECT_FALSE(Editor->GetCurrentStatementIsSelect());
    EXPECT_TRUE(Editor->GetStatementIsSelect(2));
    Editor->SelectStatement(2);
    EXPECT_EQ(Editor->SelectedText(), QStringLiteral("SELECT 2"));
    // Indexes run from 0 to 2 here. Past the end, asking for a statement gives null while
    // selecting one throws, so callers have to treat the two differently.
    EXPECT_EQ(Editor->GetStatement(3), nullptr);
    EXPECT_THROW(Editor->SelectStatement(3), std::exception);
    Editor->SetText(QString());
    // An empty text has no statement to point at, so -1 is returned and callers must check for it
    // before using the index.
    EXPECT_EQ(Editor->GetCurrentStatementIndex(), -1);
}

TEST(SqlTextEditorNames, AliasIndexesCountOnlyOccurrencesAfterWhiteSpace)
{
    // Positions count from 0. The start of the text counts like a place after white space, and 10
    // is the "o" of "orders", as the name may begin a longer word. The "o" at 17 is left out
    // because a tab follows it.
    EXPECT_EQ(TvxSqlTextEditor::GetAliasIndexes(QStringLiteral("o"), QStringLiteral("o.id FROM orders o\to.x")),
              (std::vector<int>{0, 10, 19}));
    // An occurrence at the very end of the text counts, since no white space follows it.
    EXPECT_EQ(TvxSqlTextEditor::GetAliasIndexes(QStringLiteral("o"), QStringLiteral("x o")), (std::vector<int>{2}));
    // Both occurrences are followed by a blank, so neither is reported.
    EXPECT_EQ(TvxSqlTextEditor::GetAliasIndexes(QStringLiteral("o"), QStringLiteral("o o ")), std::vector<int>{});
    // The comparison respects case: "O" does not find "o".
    EXPECT_TRUE(TvxSqlTextEditor::GetAliasIndexes(QStringLiteral("O"), QStringLiteral("o.id")).empty());
}

// --- lifetime ---------------------------------------------------------------------------

TEST_F(TSqlEditorTest, DestroyingTheEditorWhileWorkWaitsIsClean)
{
    Bind();
    Scheduler.SetRunWorkAtOnce(false);
    Type(QStringLiteral("SELECT * FROM ord"));
    Scheduler.Advance(400);
    // Shows that a reload is really waiting in the queue at the moment the editor is destroyed.
    // Otherwise the last step would have nothing to run.
    EXPECT_TRUE(Editor->SuggestionController()->IsReloading());
    Window.reset();
    // The editor went with its window, so the pointer is cleared and not left pointing at it.
    Editor = nullptr;
    // The queued work belongs to a runner that is gone: it is dropped.
    Scheduler.RunPendingWork();
}

// --- pictures ----------------------------------------------------------------------------

TEST_F(TSqlEditorTest, Screenshots)
{
    Bind();
    Builder->SetSQL(QStringLiteral("SELECT * FROM sales.orders o"));
    Editor->SetText(QStringLiteral("SELECT o.id, COUNT(*)\n  FROM sales.orders o\n WHERE "));
    Editor->SetSelection(Editor->TextLength() + 1, Editor->TextLength() + 1);
    Type(QStringLiteral("o"));
    Settle();
    ASSERT_TRUE(PopupShown());
    SaveComposite(QStringLiteral("sql_editor_completion"));
    // CancelSuggestions and not Escape: Escape would put the typed "o" into the skip filter, and
    // the next step needs the pop-up to open again for the same word.
    Editor->SuggestionController()->CancelSuggestions();

    Type(QStringLiteral("."));
    Settle();
    ASSERT_TRUE(PopupShown());
    SaveComposite(QStringLiteral("sql_editor_fields"));
    Key(Qt::Key_Escape);

    // A folded statement.
    Editor->Options()->FoldingProperties()->SetVisible(true);
    Editor->SetText(QStringLiteral("SELECT o.id, o.total\n  FROM sales.orders o\n WHERE o.total > 10;\n\n"
                                   "SELECT c.id\n  FROM sales.customers c;\n"));
    Settle();
    // Finds the foldable regions now, so that the list read below is filled without waiting for a
    // background parse.
    Editor->SqlDocument()->ParseRegionsNow();
    Settle();
    const std::vector<TvxTextRegion *> &regions = Editor->Document()->TextRegions();
    ASSERT_GE(regions.size(), 2u);
    regions[0]->SetIsFolded(true);
    QApplication::processEvents();
    // Unfolded the text has 7 lines: three for the first statement, a blank one, two for the
    // second statement and the empty one after the last line break. Folding the first statement
    // has to leave fewer.
    EXPECT_LT(Editor->VisualLineCount(), 7);
    vxSaveScreenshot(Window.get(), QStringLiteral("sql_editor_folded"));
}

TEST_F(TSqlEditorTest, Scale2Screenshots)
{
    // The scale factor is fixed when the program starts, so this test cannot switch it and is
    // skipped in an ordinary run.
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs as test_editor_widgets_scale2 (QT_SCALE_FACTOR=2)";
    Bind();
    Type(QStringLiteral("SELECT * FROM ord"));
    Settle();
    ASSERT_TRUE(PopupShown());
    const QImage popup = Editor->SuggestionWindow()->grab().toImage();
    // A ratio of 2 means that the picture was drawn with twice the pixels in each direction, not
    // enlarged afterwards.
    EXPECT_EQ(popup.devicePixelRatio(), 2.0);
    // The images are drawn at the pixel ratio: more than a handful of colours each.
    EXPECT_GT(vxDistinctColors(popup), 8);
    SaveComposite(QStringLiteral("scale2/sql_editor_completion"));
}

// --- edit commands, pasting and colouring while typing ------------------------------------

TEST_F(TSqlEditorTest, EditCommandsFollowTheSelectionAndTypingReplacesIt)
{
    Bind();
    PutText(QStringLiteral("SELECT 1"));
    QSignalSpy changed(Editor, &TvxTextEditor::EditStateChanged);
    // One command and whether it is available in three states: without a selection, with one, and
    // read-only with the selection still in place.
    struct TCase
    {
        TvxEditCommand Command;
        bool WithoutSelection, WithSelection, ReadOnly;
    };
    // The clipboard is shared with the other tests and paste is expected to be available, so it is
    // given a text of its own first.
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    // Without a selection only paste and select all; with one all four; read-only copy and select all.
    const TCase cases[] = {{TvxEditCommand::Cut, false, true, false},
                           {TvxEditCommand::Copy, false, true, true},
                           {TvxEditCommand::Paste, true, true, false},
                           {TvxEditCommand::SelectAll, true, true, true}};
    for (const TCase &c : cases)
        EXPECT_EQ(Editor->CanEditCommand(c.Command), c.WithoutSelection) << int(c.Command);
    Editor->RunEditCommand(TvxEditCommand::SelectAll);
    EXPECT_EQ(Editor->SelectedText(), QStringLiteral("SELECT 1"));
    EXPECT_GT(changed.count(), 0) << "the selection's change is announced";
    for (const TCase &c : cases)
        EXPECT_EQ(Editor->CanEditCommand(c.Command), c.WithSelection) << int(c.Command);
    // The selection made by select all still stands, which is why copy stays available while cut
    // and paste do not.
    Editor->Options()->SetReadOnly(true);
    for (const TCase &c : cases)
        EXPECT_EQ(Editor->CanEditCommand(c.Command), c.ReadOnly) << int(c.Command);
    Editor->Options()->SetReadOnly(false);

    Editor->RunEditCommand(TvxEditCommand::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("SELECT 1"));
    Type(QStringLiteral("x"));
    EXPECT_EQ(Editor->Text(), QStringLiteral("x")) << "typing after select all replaces the text";
    Key(Qt::Key_A, Qt::ControlModifier);
    Editor->RunEditCommand(TvxEditCommand::Cut);
    EXPECT_EQ(Editor->Text(), QString());
    // The clipboard holds "x" from the cut and no longer the "SELECT 1" copied before, so cut
    // replaced its contents.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("x"));
    EXPECT_FALSE(Editor->CanEditCommand(TvxEditCommand::SelectAll)) << "nothing to select";
}

TEST_F(TSqlEditorTest, PastingNeverOpensThePopup)
{
    Bind();
    PutText(QStringLiteral("SELECT * FROM "));
    QGuiApplication::clipboard()->setText(QStringLiteral("ord"));
    // A navigation key, then Edit > Paste: the text ends in a name, but it was not typed.
    Key(Qt::Key_End);
    // Pasting changes the text as typing "ord" would, and that typed text does open the pop-up in
    // other tests. The difference lies in how the text came in.
    Editor->RunEditCommand(TvxEditCommand::Paste);
    Settle();
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT * FROM ord"));
    EXPECT_FALSE(PopupShown());
    // Ctrl+V neither.
    Key(Qt::Key_V, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Editor->Text(), QStringLiteral("SELECT * FROM ordord"));
    EXPECT_FALSE(PopupShown());
    // A paste while the list is open closes it; typing opens it.
    PutText(QStringLiteral("SELECT * FROM "));
    Type(QStringLiteral("or"));
    Settle();
    ASSERT_TRUE(PopupShown());
    // The text ends in "orord" afterwards. The open list was made for "or", so it has to close,
    // and the paste must not start a new request either.
    Editor->RunEditCommand(TvxEditCommand::Paste);
    Settle();
    EXPECT_FALSE(PopupShown());
}

TEST_F(TSqlEditorTest, ThePopupStaysOnTheScreenNearItsBottom)
{
    Bind();
    const QRect screen = Editor->screen()->availableGeometry();
    // The window's last line a few pixels above the screen's bottom edge.
    Window->move(screen.left() + 40, screen.bottom() + 1 - Window->height());
    QApplication::processEvents();
    // The empty lines push the typed line down to the end of the window, where a list below it
    // would run off the screen.
    PutText(QStringLiteral("\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"));
    Type(QStringLiteral("SELECT * FROM ord"));
    Settle();
    ASSERT_TRUE(PopupShown());
    TvxSuggestionWindow *popup = Editor->SuggestionWindow();
    // With fewer rows the list might still fit under the line, and the case of opening above it
    // would not be reached.
    ASSERT_GE(popup->ItemsCount(), 3);
    const QPoint caret = Editor->viewport()->mapToGlobal(Editor->OffsetToPoint(Editor->Caret()->Offset()) - Editor->Origin());
    EXPECT_TRUE(screen.contains(popup->geometry())) << "on the screen";
    // The bottom edge of the pop-up meets the top of the caret's line, so the typed word stays
    // uncovered.
    EXPECT_EQ(popup->y() + popup->height(), caret.y()) << "above the caret's line";
    SaveComposite(QStringLiteral("sql_editor_completion_near_bottom"));

    // Past the left edge it comes back; with room below it opens below.
    popup->ShowAt(QPoint(screen.left() - 30, screen.top() + 50), nullptr);
    // Asked for 30 pixels left of the screen, it is moved to the edge. Its height on the screen is
    // left as asked, since there is room below.
    EXPECT_EQ(popup->x(), screen.left());
    EXPECT_EQ(popup->y(), screen.top() + 50);
    Key(Qt::Key_Escape);
}

TEST_F(TSqlEditorTest, AStatementTypedWithoutAPauseIsColouredAsItIsTyped)
{
    Bind();
    // Completion is switched off, so what the keys and the clock set going here is the colouring
    // and no list comes in between.
    Editor->SqlTextEditorOptions()->SetCodeCompletion(ccDisable);
    PutText(QStringLiteral("SELECT id FROM orders;\n"));
    Editor->SqlColorizer()->ParseNow();
    Settle();
    TvxSqlTextColorizer *colorizer = Editor->SqlColorizer();
    const TvxColorKind keyword = colorizer->GetOffsetGlobalColorKind(1);
    // The kind found on the first line is the measure for the second. If it were plain text, the
    // later comparisons would also pass for uncoloured words.
    ASSERT_NE(keyword, ckNormalText);
    // One key every 100 ms: the background parse never gets its quiet 300 ms.
    const QString second = QStringLiteral("SELECT total FROM orders WHERE id = 7 -- note");
    for (const QChar c : second) {
        Type(QString(c));
        Scheduler.Advance(100);
        QApplication::processEvents();
    }
    Editor->SuggestionController()->CancelSuggestions();
    // The first line has 22 characters and its line break is 23, so the second starts at 24.
    const qint32 start = 24;  // the second line
    // mid() counts from 0 and the editor's offsets from 1, hence start - 1. A wrong start would
    // make the colour checks below look at the wrong letters.
    ASSERT_EQ(Editor->Text().mid(start - 1, 6), QStringLiteral("SELECT"));
    EXPECT_EQ(colorizer->GetOffsetGlobalColorKind(start), keyword);
    // indexOf counts from 0, so adding it to start gives the editor's offset directly: "FROM" is
    // at 13 in the line, which is 37 in the text.
    EXPECT_EQ(colorizer->GetOffsetGlobalColorKind(start + int(second.indexOf(QLatin1String("FROM")))), keyword);
    EXPECT_EQ(colorizer->GetOffsetGlobalColorKind(start + int(second.indexOf(QLatin1Char('7')))), ckNumber);
    EXPECT_EQ(colorizer->GetOffsetGlobalColorKind(start + int(second.indexOf(QLatin1String("--")))), ckComment);
    // What the background parse then finds is the same.
    const TvxColorSpanDynArray prompt = colorizer->GlobalSpans();
    colorizer->ParseNow();
    Settle();
    // Compares all the spans and not just the four places above, so the colours given while typing
    // have to agree with the full parse everywhere. The earlier spans were kept as a copy, which
    // the parse does not change.
    EXPECT_EQ(colorizer->GlobalSpans(), prompt);

    // A comment opened on a line is left to the background parse, and so are
    // the lines after it, which it may turn into comment.
    Editor->SuggestionController()->CancelSuggestions();
    // Ends the line with the "--" comment, so that what is typed next is no longer part of it.
    Key(Qt::Key_Return);
    Type(QStringLiteral("/* a"));
    Scheduler.Advance(100);
    Key(Qt::Key_Return);
    Type(QStringLiteral("SELECT"));
    Editor->SuggestionController()->CancelSuggestions();
    // The text ends in "SELECT", so two before the last offset is its fourth letter, well inside
    // the word.
    const qint32 last = Editor->TextLength() - 2;
    EXPECT_NE(colorizer->GetOffsetGlobalColorKind(last), keyword) << "not coloured as a keyword on its own";
    colorizer->ParseNow();
    Settle();
    EXPECT_EQ(colorizer->GetOffsetGlobalColorKind(last), ckComment);
}
