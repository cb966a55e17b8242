// The expression editor on Qt's offscreen platform: its dialog shown (not
// modally, unless a test runs Show) over a builder of the SQL-92 dialect
// with a small catalog that works offline.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "core/vxSQLContext.h"
#include "dialects/sql92/vxSQL92SynProvider.h"
#include "dialects/vxStartup.h"
#include "editor/vxSqlTextEditorOptions.h"
#include "editor/vxTextEditorOptions.h"
#include "editor/widgets/vxExpressionEditorController.h"
#include "editor/widgets/vxExpressionEditorSettingsView.h"
#include "editor/widgets/vxExpressionEditorView.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "widgets/vxEventGuard.h"

namespace {

// Fixture that owns a syntax provider, a metadata provider, a query builder with a catalog filled
// by hand, and the expression editor under test. Building them does not tie the editor to the
// builder: a test does that through Open, or by passing the builder to Show. Options that must
// hold from the start can therefore be set before Open.
class ExpressionEditor : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartupSyntaxCore(); }

    void SetUp() override
    {
        Syntax.SetSupportSchemas(true);
        Builder = std::make_unique<TvxQueryBuilderCore>();
        Builder->SetSyntaxProvider(&Syntax);
        Builder->SetMetadataProvider(&Metadata);
        Builder->MetadataContainer()->SetWorkOffline(true);
        TvxMetadataContainer *catalog = Builder->MetadataContainer();
        catalog->SetDefaultSchemaNamesStr(QStringLiteral("sales"));
        Orders = catalog->AddTable(QStringLiteral("sales.orders"));
        // The order gives the indexes that tests rely on: "total" is field 2, both in Items(2) and
        // as the third child in the catalog tree.
        for (const char *field : {"id", "customer_id", "total"})
            Orders->Fields()->AddField(QString::fromLatin1(field));
        // The field list is marked as loaded for this table alone. hr.staff gets neither fields
        // nor the mark, and the catalog tree test uses it for the "Fields not loaded" placeholder.
        Orders->Fields()->SetLoaded(true);
        // With sales.orders these make five objects, the number the catalog tree tests count on.
        // Three of the names contain "order", which the filter test needs, so adding an object
        // here changes expected counts there.
        catalog->AddTable(QStringLiteral("sales.order_lines"));
        catalog->AddTable(QStringLiteral("sales.customers"));
        catalog->AddView(QStringLiteral("sales.order_totals"));
        catalog->AddTable(QStringLiteral("hr.staff"));
        Editor = std::make_unique<TvxExpressionEditor>();
        Controller()->TextEditor()->TextEditorOptions()->SetFont(
            vxplatform::TFont(QStringLiteral("DejaVu Sans Mono"), 10));
    }

    void TearDown() override
    {
        // The editor goes before the builder it may be bound to. A test may have reset the builder
        // already, and resetting an empty pointer again does nothing.
        Editor.reset();
        Builder.reset();
    }

    TvxExpressionEditorController *Controller() const { return Editor->Controller(); }
    TfrmExpressionEditorView *View() const { return Controller()->View(); }
    TvxSqlTextEditor *Text() const { return Controller()->TextEditor(); }

    // Binds the builder, makes its first SELECT the active part and shows the
    // dialog without a modal loop.
    void Open(const QString &ASQL = QStringLiteral("SELECT o.id FROM sales.orders o"))
    {
        // The SQL is set first because the next lines take the active sub-query and its SELECT
        // from the parsed query. A test may call Open again on the same dialog, which sets the SQL
        // and the binding anew.
        Builder->SetSQL(ASQL);
        Controller()->SetQueryBuilder(Builder.get());
        Controller()->SetActiveUnionSubquery(Builder->ActiveSubQuery()->ActiveUnionSubquery());
        View()->show();
        // A failed ASSERT returns from Open only, and the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(View()));
        // The key events that tests send depend on focus, and a widget has the focus only in the
        // active window.
        QApplication::setActiveWindow(View());
        QApplication::processEvents();
    }

    // Lists the top-level items alone; fields below a source or an object are left out, so the
    // expected lists stay short.
    static QStringList Texts(QTreeWidget *ATree)
    {
        QStringList texts;
        for (int i = 0; i < ATree->topLevelItemCount(); ++i)
            texts << ATree->topLevelItem(i)->text(0);
        return texts;
    }

    // Searches all levels for the whole text, so "total" finds a field below its source. The first
    // match wins, and null means there is none. The pointer is good only until the tree is filled
    // again.
    static QTreeWidgetItem *Find(QTreeWidget *ATree, const QString &AText)
    {
        const QList<QTreeWidgetItem *> found = ATree->findItems(AText, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    void LoadMetadataAll()
    {
        // The first chunk is added at once and the later ones come from the event loop, so running
        // the loop finishes the fill. The limit of 100 rounds turns a fill that never ends into a
        // failure instead of a hang. When nothing is loading, no events are processed at all.
        for (int i = 0; i < 100 && Controller()->IsMetadataLoading(); ++i)
            QApplication::processEvents();
        ASSERT_FALSE(Controller()->IsMetadataLoading());
    }

    TvxSQL92SyntaxProvider Syntax;
    TvxFireDACMetadataProvider Metadata;
    // Declared after the two providers it is given pointers to, so it is destroyed before them
    // even without TearDown.
    std::unique_ptr<TvxQueryBuilderCore> Builder;
    TvxMetadataTable *Orders = nullptr;
    std::unique_ptr<TvxExpressionEditor> Editor;
};

// --- inserting text -----------------------------------------------------------------------------

TEST_F(ExpressionEditor, InsertedTextPutsTheCaretAtTheCursorMarkerOrAfterTheText)
{
    struct Case
    {
        const char *Before;
        int SelStart, SelEnd; // 1-based
        const char *Inserted;
        const char *After;
        int Caret;
    };
    // Offsets are 1-based and the end is exclusive. In "x + total" the word takes offsets 5 to 9,
    // so 5 to 10 selects it. In the result "x + SUM()" the closing bracket is at offset 9, and a
    // caret at 9 stands just before it.
    const Case cases[] = {
        // A selection is replaced; the caret stands between the brackets.
        {"x + total", 5, 10, "SUM(%CURSOR%)", "x + SUM()", 9},
        // The lower-case marker stays as text; the caret still goes to where it starts.
        {"", 1, 1, "sum(%cursor%)", "sum(%cursor%)", 5},
        // No marker: after the text, nothing selected.
        {"a", 2, 2, " = ", "a = ", 5},
    };
    Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Inserted);
        Text()->SetText(QString::fromLatin1(c.Before));
        Text()->SetSelection(c.SelStart, c.SelEnd);
        Controller()->InsertTextIntoEditor(QString::fromLatin1(c.Inserted));
        EXPECT_EQ(Text()->Text(), QString::fromLatin1(c.After));
        // The caret is read as the start of an empty selection, which is why the next check
        // belongs to it.
        EXPECT_EQ(Text()->SelectionStart(), c.Caret);
        EXPECT_FALSE(Text()->HasSelection());
    }
}

TEST_F(ExpressionEditor, OperatorButtonsInsertTheirCaptionAndWrapIntoRows)
{
    Open();
    const QList<QToolButton *> buttons = View()->OperatorButtons();
    ASSERT_FALSE(buttons.isEmpty());
    QStringList captions;
    for (QToolButton *button : buttons)
        captions << button->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("=")));
    EXPECT_TRUE(captions.contains(QStringLiteral("<>")));
    Text()->SetText(QStringLiteral("total "));
    // "total " has six characters, so offset 7 is the end of the text, and the caption is expected
    // right there.
    Text()->SetSelection(7, 7);
    // The whole caption is compared, so the buttons "=" and ">" are passed over.
    for (QToolButton *button : buttons)
        if (button->text() == QStringLiteral(">="))
            button->click();
    EXPECT_EQ(Text()->Text(), QStringLiteral("total >="));

    // One button makes one row; buttons that do not fit flow into more rows, all inside the pane.
    View()->FillOperators({QStringLiteral("=")});
    // With a single button the panel is exactly as high as that button, so the panel adds no
    // margin of its own.
    EXPECT_EQ(View()->OperatorsPanel()->height(), View()->OperatorButtons().first()->height());
    // A button is 23 pixels high, or as high as its size hint when the font needs more.
    EXPECT_EQ(View()->OperatorButtons().first()->height(),
              qMax(23, View()->OperatorButtons().first()->sizeHint().height()));
    View()->FillOperators(captions);
    const int wide = View()->OperatorsPanel()->height();
    // Three times the captions cannot fit in the rows that held them once, so the panel has to
    // grow. The buttons are asked for again below, because each fill changes the set.
    View()->FillOperators(captions + captions + captions);
    EXPECT_GT(View()->OperatorsPanel()->height(), wide);
    // QRect::right() is the last pixel inside the rectangle, so the largest value allowed is the
    // width minus one.
    for (QToolButton *button : View()->OperatorButtons())
        EXPECT_LE(button->geometry().right(), View()->OperatorsPanel()->width() - 1) << button->text().toStdString();
}

// --- the trees ----------------------------------------------------------------------------------

TEST_F(ExpressionEditor, QueryObjectsShowAliasesOuterSourcesAndInsertQualifiedFields)
{
    Open(QStringLiteral("SELECT o.id FROM sales.orders o WHERE o.id IN (SELECT l.id FROM sales.order_lines l)"));
    QTreeWidget *tree = View()->QueryObjectsTree();
    EXPECT_EQ(Texts(tree), QStringList{QStringLiteral("o: sales.orders")});
    // Inside the sub-query the enclosing query's source is "outer".
    TvxSubQuery *inner = nullptr;
    // The query has two sub-queries, the main one and the one inside IN. The one that is not
    // active must be the inner one.
    for (int i = 0; i < Builder->SubQueries()->Count(); ++i)
        if (Builder->SubQueries()->GetItem(i) != Builder->ActiveSubQuery())
            inner = Builder->SubQueries()->GetItem(i);
    ASSERT_NE(inner, nullptr);
    Controller()->SetActiveUnionSubquery(inner->ActiveUnionSubquery());
    // The tree is reloaded after the active part has changed, since its content depends on which
    // SELECT that is.
    Controller()->ReloadQueryObjects();
    EXPECT_EQ(Texts(tree),
              (QStringList{QStringLiteral("(outer) o: sales.orders"), QStringLiteral("l: sales.order_lines")}));

    // Back to the main SELECT, where the fields of o stand below a source that is not outer.
    Controller()->SetActiveUnionSubquery(Builder->ActiveSubQuery()->ActiveUnionSubquery());
    Controller()->ReloadQueryObjects();
    QTreeWidgetItem *total = Find(tree, QStringLiteral("total"));
    ASSERT_NE(total, nullptr);
    tree->setCurrentItem(total);
    Text()->SetText(QString());
    // The signal is emitted directly, so the item needs no place on the screen and no expanded
    // parent.
    Q_EMIT tree->itemDoubleClicked(total, 0);
    // The field comes with the alias of its source in front, since the query knows the table as o.
    EXPECT_EQ(Text()->Text(), QStringLiteral("o.total"));
    // The menu's "Insert Real Name" gives the name alone.
    std::unique_ptr<QMenu> menu(Controller()->BuildPopupMenu(tree, total));
    // The caller owns the menu, so it is held in a unique_ptr; the reset further down deletes this
    // one before it takes the next.
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Insert Real Name"));
    Text()->SetText(QString());
    menu->actions().first()->trigger();
    // The real name goes in without the source's alias and in quotes, unlike the o.total that the
    // double-click gives.
    EXPECT_EQ(Text()->Text(), QStringLiteral("\"total\""));
    // A source: alias and name both insert its name in the query.
    menu.reset(Controller()->BuildPopupMenu(tree, tree->topLevelItem(0)));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Insert Alias"));
    // The text that the second entry inserts is read from the item itself, without triggering it.
    // The cast relies on the menu being built from TvxMenuItemExt actions.
    EXPECT_EQ(static_cast<TvxMenuItemExt *>(menu->actions().at(1))->Text, QStringLiteral("o"));
}

TEST_F(ExpressionEditor, AlternateNamesAreQuotedOnlyWhenTheyAreNoIdentifier)
{
    Orders->SetAltName(QStringLiteral("Orders Table"));
    // The two alternate names cover both sides of the rule: "Orders Table" has a space and needs
    // quotes, while "Amount" is a plain identifier and goes in bare.
    Orders->Fields()->Items(2)->SetAltName(QStringLiteral("Amount"));
    Controller()->SetUseAltNames(true);
    Open();
    Text()->SetText(QString());
    Controller()->InsertMetadataObjectNameIntoEditor(Orders);
    EXPECT_EQ(Text()->Text(), QStringLiteral("\"Orders Table\""));
    // The text is emptied before each insertion because the name goes in at the caret; otherwise
    // the names would pile up and the comparison would fail.
    Text()->SetText(QString());
    Controller()->InsertMetadataFieldNameIntoEditor(Orders->Fields()->Items(2));
    EXPECT_EQ(Text()->Text(), QStringLiteral("Amount"));
    Controller()->SetUseAltNames(false);
    Text()->SetText(QString());
    Controller()->InsertMetadataObjectNameIntoEditor(Orders);
    // With alternate names off the same object gives its real name with the schema, though its
    // alternate name is still set.
    EXPECT_EQ(Text()->Text(), QStringLiteral("sales.orders"));
}

TEST_F(ExpressionEditor, TheFunctionsFilterSelectsWithTheToggleUpAndHidesWithItDown)
{
    Open();
    QTreeWidget *tree = View()->FunctionsTree();
    // Counted before any filter, this is what the tree must come back to when the toggle goes up
    // again.
    const int all = tree->topLevelItemCount();
    ASSERT_GT(all, 5);
    QTreeWidgetItem *sum = Find(tree, QStringLiteral("SUM"));
    ASSERT_NE(sum, nullptr);
    EXPECT_FALSE(sum->toolTip(0).isEmpty());
    // The tooltip's lines are separated by CR LF, and none may be longer than 120 characters, so a
    // long description has to be wrapped.
    for (const QString &line : sum->toolTip(0).split(QStringLiteral("\r\n")))
        EXPECT_LE(line.size(), 120);
    // Toggle up: the first match is selected, nothing hides.
    QTest::keyClicks(View()->FilterForFunctionsEdit(), "su");
    EXPECT_EQ(tree->topLevelItemCount(), all);
    ASSERT_NE(tree->currentItem(), nullptr);
    // Upper case on both sides makes the check blind to case, as the filter is: "su" is typed and
    // SUM is to be found. The match may stand anywhere in the name.
    EXPECT_TRUE(tree->currentItem()->text(0).toUpper().contains(QStringLiteral("SU")));
    // Toggle down: only matches stay.
    View()->FilterFunctionsButton()->click();
    EXPECT_LT(tree->topLevelItemCount(), all);
    for (const QString &text : Texts(tree))
        EXPECT_TRUE(text.toUpper().contains(QStringLiteral("SU"))) << text.toStdString();
    // The filter text is still "su" here. Raising the toggle alone brings back all functions.
    View()->FilterFunctionsButton()->click();
    EXPECT_EQ(tree->topLevelItemCount(), all);
    // An empty text clears the selection.
    View()->FilterForFunctionsEdit()->clear();
    EXPECT_EQ(tree->currentItem(), nullptr);
    // Double-click inserts the template (the filter rebuilt the tree).
    sum = Find(tree, QStringLiteral("SUM"));
    // The item found at the start of the test may not be used any more, which is why it is looked
    // up and checked again.
    ASSERT_NE(sum, nullptr);
    tree->setCurrentItem(sum);
    Text()->SetText(QString());
    Q_EMIT tree->itemDoubleClicked(sum, 0);
    // Only the start is compared: the name and the opening bracket show that the template went in
    // and not the bare name.
    EXPECT_TRUE(Text()->Text().startsWith(QStringLiteral("SUM("))) << Text()->Text().toStdString();
}

TEST_F(ExpressionEditor, TheFilterTextIsInvertedWhereverItOccursIgnoringCase)
{
    const QFontMetrics metrics(QApplication::font());
    // "SuMsum" contains "su" at index 0 and, in other case, at index 3. The second rectangle
    // therefore starts after the width of "SuM" and is as wide as "su".
    const QList<QRect> rects =
        TvxExpressionTreeDelegate::HighlightRects(metrics, QStringLiteral("SuMsum"), QStringLiteral("su"), 18);
    ASSERT_EQ(rects.size(), 2);
    EXPECT_EQ(rects.at(0).left(), 0);
    EXPECT_EQ(rects.at(1).left(), metrics.horizontalAdvance(QStringLiteral("SuM")));
    EXPECT_EQ(rects.at(1).width(), metrics.horizontalAdvance(QStringLiteral("su")));
    // In a row 18 pixels high the mark starts at 1 and is 16 high, which leaves one pixel free
    // above and below.
    EXPECT_EQ(rects.at(0).top(), 1);
    EXPECT_EQ(rects.at(0).height(), 16);
    EXPECT_TRUE(
        TvxExpressionTreeDelegate::HighlightRects(metrics, QStringLiteral("AVG"), QStringLiteral("su"), 18).isEmpty());
}

// --- the catalog tree ---------------------------------------------------------------------------

TEST_F(ExpressionEditor, TheCatalogTreeFillsInChunksOnlyWhenItsPageIsChosen)
{
    Open();
    QTreeWidget *tree = View()->ObjectsTree();
    EXPECT_EQ(tree->topLevelItemCount(), 0) << "filled only when the page is chosen";
    // Set before the page is chosen, because choosing it adds the first chunk at once. With five
    // objects the chunks are 2, 2 and 1.
    Controller()->SetMetadataChunkSize(2);
    View()->SetSelectedTabIndex(1);
    // No events have been processed since the page was chosen, so exactly one chunk is in the
    // tree, the fill is still under way and the cancel panel shows.
    EXPECT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_TRUE(Controller()->IsMetadataLoading());
    EXPECT_TRUE(View()->CancelPanelVisible());
    LoadMetadataAll();
    EXPECT_EQ(tree->topLevelItemCount(), 5);
    EXPECT_FALSE(View()->CancelPanelVisible());
    // Expanding an object lists its fields; one without fields says so.
    QTreeWidgetItem *orders = Find(tree, QStringLiteral("orders"));
    ASSERT_NE(orders, nullptr);
    orders->setExpanded(true);
    // The three fields given in SetUp, in the same order.
    ASSERT_EQ(orders->childCount(), 3);
    EXPECT_EQ(orders->child(2)->text(0), QStringLiteral("total"));
    QTreeWidgetItem *staff = Find(tree, QStringLiteral("staff"));
    staff->setExpanded(true);
    // The object has no fields to list, so its one child is a placeholder that stands for no
    // field.
    ASSERT_EQ(staff->childCount(), 1);
    EXPECT_EQ(staff->child(0)->text(0), QStringLiteral("Fields not loaded"));
    // No drag starts from the placeholder; one does from a field.
    EXPECT_FALSE(View()->ObjectsTree()->AllowDrag(staff->child(0)));
    EXPECT_TRUE(View()->ObjectsTree()->AllowDrag(orders->child(2)));
    // Enter inserts as a double-click does.
    tree->setFocus();
    // Enter acts on the current item, so it is set after the focus and before the key.
    tree->setCurrentItem(orders);
    Text()->SetText(QString());
    QTest::keyClick(tree, Qt::Key_Return);
    // The tree shows the name "orders", but what goes into the text is the name with its schema.
    EXPECT_EQ(Text()->Text(), QStringLiteral("sales.orders"));
}

// The fill never pumps the event loop itself; a catalog change between two
// chunks ends the fill and empties the tree at once, so no item outlives its
// object, and the change report fills it again from the new catalog.
TEST_F(ExpressionEditor, ACatalogChangeDuringTheFillNeverLeavesAnItemOfAFreedObject)
{
    Open();
    Controller()->SetMetadataChunkSize(2);
    View()->SetSelectedTabIndex(1);
    QTreeWidget *tree = View()->ObjectsTree();
    ASSERT_TRUE(Controller()->IsMetadataLoading());
    TvxMetadataContainer *catalog = Builder->MetadataContainer();
    // Two of the five objects are in the tree at this point and the rest are waiting, so the
    // removal falls between two chunks.
    catalog->Remove(catalog->FindObjectByFullName(QStringLiteral("hr.staff")));
    // The report of the change filled the tree again from the new catalog.
    LoadMetadataAll();
    // Five objects less the removed one. Items left over from the broken-off fill would make the
    // number larger.
    EXPECT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_EQ(Find(tree, QStringLiteral("staff")), nullptr);

    // A reload while a fill is under way replaces it: no item twice.
    Controller()->ReloadMetadata();
    ASSERT_TRUE(Controller()->IsMetadataLoading());
    // No events run between the two reloads, so the first one has added a chunk and still has work
    // waiting when the second begins.
    Controller()->ReloadMetadata();
    LoadMetadataAll();
    EXPECT_EQ(tree->topLevelItemCount(), 4);

    // A whole new catalog while the dialog is hidden: the tree empties and
    // fills again when the dialog shows on that page.
    View()->hide();
    catalog->Clear();
    // Checked with no event processing after Clear: items of the cleared objects must not stay in
    // the tree until the event loop runs again.
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    // Added while the dialog is hidden, so the table can reach the tree only through the fill that
    // showing the dialog starts.
    catalog->AddTable(QStringLiteral("sales.invoices"));
    View()->show();
    LoadMetadataAll();
    EXPECT_EQ(Texts(tree), QStringList{QStringLiteral("invoices")});
}

TEST_F(ExpressionEditor, CancelStopsTheFillAndTheMetadataPageStartsItAgain)
{
    Open();
    Controller()->SetMetadataChunkSize(2);
    View()->SetSelectedTabIndex(1);
    QTreeWidget *tree = View()->ObjectsTree();
    // Clicked before any events run, so just the first chunk of two objects has been added.
    View()->CancelLoadButton()->click();
    EXPECT_FALSE(Controller()->IsMetadataLoading());
    // Nothing is loading after the cancel, so this returns at once; it would matter only if the
    // fill were still going.
    LoadMetadataAll();
    EXPECT_EQ(tree->topLevelItemCount(), 2) << "the objects added so far stay";
    // Until the page is chosen again a filter reload stops at once.
    View()->FilterObjectsButton()->click();
    // The toggle reloads the tree. The reload empties it, but the cancel still holds, so not even
    // a first chunk is added.
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    View()->FilterObjectsButton()->click();
    // Leaving the metadata page and coming back counts as choosing it again, which ends the effect
    // of the cancel. The second click above has already put the toggle back up, so all five
    // objects are expected.
    View()->SetSelectedTabIndex(0);
    View()->SetSelectedTabIndex(1);
    LoadMetadataAll();
    EXPECT_EQ(tree->topLevelItemCount(), 5);
    // With the toggle down the filter hides what does not match.
    View()->FilterObjectsButton()->click();
    QTest::keyClicks(View()->FilterForObjectsEdit(), "order");
    LoadMetadataAll();
    // "orders", "order_lines" and "order_totals" contain the typed text; "customers" and "staff"
    // do not.
    EXPECT_EQ(Texts(tree).size(), 3);
}

// --- keys, drops, showing -----------------------------------------------------------------------

TEST_F(ExpressionEditor, CtrlEnterAcceptsAndEscapeClosesUnlessCompletionShows)
{
    Open();
    Text()->setFocus();
    QTest::keyClick(Text(), Qt::Key_Return, Qt::ControlModifier);
    // Ctrl+Enter must reach the dialog as its OK and not end up in the text as a line break.
    EXPECT_FALSE(View()->isVisible());
    EXPECT_EQ(View()->result(), QDialog::Accepted);

    Open();
    // Suggestions are loaded synchronously and the list opens on request only, so typing "su" does
    // not open it and Ctrl+Space does.
    Text()->SqlTextEditorOptions()->SetSyncSuggestionsLoading(true);
    Text()->SqlTextEditorOptions()->SetCodeCompletion(ccManual);
    Text()->setFocus();
    QTest::keyClicks(Text(), "su");
    QTest::keyClick(Text(), Qt::Key_Space, Qt::ControlModifier);
    // The list may open a little after the key, so the check is repeated for up to five seconds
    // while events run.
    QTRY_VERIFY_WITH_TIMEOUT(Text()->IsSuggestionWindowVisible(), 5000);
    QTest::keyClick(Text(), Qt::Key_Escape);
    EXPECT_TRUE(View()->isVisible()) << "Escape only closed the completion list";
    EXPECT_FALSE(Text()->IsSuggestionWindowVisible());
    // The list is gone now, so the same key goes to the dialog and rejects it.
    QTest::keyClick(Text(), Qt::Key_Escape);
    EXPECT_FALSE(View()->isVisible());
    EXPECT_EQ(View()->result(), QDialog::Rejected);

    // Without CloseOnEscape Escape does nothing.
    Editor->SetCloseOnEscape(false);
    // The dialog was closed by the Escape before, so it has to be opened again to show that it now
    // stays open.
    Open();
    QTest::keyClick(Text(), Qt::Key_Escape);
    EXPECT_TRUE(View()->isVisible());
}

TEST_F(ExpressionEditor, ADropFromAFunctionNodeInsertsItsTemplateWhereItFalls)
{
    QStringList errors;
    // The handler is shared by the application and refers to a local list, so the guard puts the
    // old one back however the test ends, a failed ASSERT included. Messages are collected in the
    // list and must be none at the end.
    const TvxApplicationErrorHandler previous =
        SetApplicationErrorHandler([&](const QString &AMessage) { errors << AMessage; });
    const auto restore = qScopeGuard([&] { SetApplicationErrorHandler(previous); });
    Open();
    Text()->SetText(QStringLiteral("total"));
    // The caret is put at the start, away from the drop, so a template inserted at the caret
    // instead of at the drop point would show as "SUM(" before "total".
    Text()->SetSelection(1, 1);
    QTreeWidget *tree = View()->FunctionsTree();
    QTreeWidgetItem *sum = Find(tree, QStringLiteral("SUM"));
    ASSERT_NE(sum, nullptr);
    // The drag data names the tree and not the item, so the current item tells which function is
    // being dropped.
    tree->setCurrentItem(sum);
    std::unique_ptr<QMimeData> data(new QMimeData);
    // The data is the address of the source tree written as a decimal number. That has a meaning
    // only within this process, while the tree exists.
    data->setData(THintedTreeView::DragMimeType(), QByteArray::number(quintptr(tree)));
    // Just after the text: the template goes there.
    const QPoint at = Text()->OffsetToPoint(6) + QPoint(2, Text()->FontHeight() / 2);
    // Enter, move and drop are sent in the order of a real drag, each to be accepted. The events
    // only borrow the data, which the unique_ptr keeps alive until the end.
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Text()->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Text()->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Text()->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(Text()->Text().startsWith(QStringLiteral("totalSUM("))) << Text()->Text().toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ExpressionEditor, ShowTakesTheCellsTextAndWithoutOneKeepsTheLastText)
{
    Builder->SetSQL(QStringLiteral("SELECT o.total FROM sales.orders o"));
    TvxSelectItem *item = Builder->ActiveSubQuery()->ActiveUnionSubquery()->SelectList()->Items(0);
    TvxExpressionBuilderParams params(Builder.get(), item, -1, 0, 0, 100, 20, QStringLiteral("o.total"), {});
    // Show runs a modal loop and returns when the dialog closes, so the checks must already be
    // waiting when it starts. The timer fires inside that loop, and accept() ends it; without that
    // the test would hang.
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(Text()->Text(), QStringLiteral("o.total"));
        // Nothing was bound by hand in this test: Show itself has found the SELECT that holds the
        // item and filled the tree from it.
        EXPECT_EQ(Controller()->ActiveUnionSubquery(), Builder->ActiveSubQuery()->ActiveUnionSubquery());
        EXPECT_EQ(Texts(View()->QueryObjectsTree()), QStringList{QStringLiteral("o: sales.orders")});
        Text()->SetText(QStringLiteral("o.total * 2"));
        View()->accept();
    });
    EXPECT_TRUE(Editor->Show(Builder.get(), &params));
    EXPECT_EQ(Editor->Expression(), QStringLiteral("o.total * 2"));
    QTimer::singleShot(0, [&] {
        // No cell is given this time, so the text accepted in the first round is still there.
        EXPECT_EQ(Text()->Text(), QStringLiteral("o.total * 2"));
        View()->reject();
    });
    // The result of Show tells whether the dialog was accepted, so a rejected one gives false.
    EXPECT_FALSE(Editor->Show(Builder.get(), nullptr));
    // The builder may go first.
    Builder.reset();
    // The editor lets go of its builder when that is destroyed, so no dangling pointer is left for
    // TearDown.
    EXPECT_EQ(Editor->QueryBuilder(), nullptr);
}

TEST_F(ExpressionEditor, ResizingKeepsTheObjectsPanelAtHalfTheLeftPane)
{
    Open();
    // Two heights show that the half is worked out on each resize and not just once. Whole-number
    // division drops the odd pixel.
    for (const int height : {500, 700}) {
        View()->resize(700, height);
        QApplication::processEvents();
        EXPECT_EQ(View()->ObjectsPanel()->height(), View()->LeftPane()->height() / 2);
    }
}

// --- settings -----------------------------------------------------------------------------------

TEST_F(ExpressionEditor, TheTabSizeTakesOneToTwentyFiveAndReportsAnythingElse)
{
    TfrmExpressionEditorSettingsView settings;
    QStringList errors;
    settings.OnError = [&](const QString &AMessage) {
        errors << AMessage;
    };
    // The setter throws for a number out of range, while a number typed in the edit is reported
    // through OnError and not thrown.
    EXPECT_THROW(settings.SetTabSize(0), vxplatform::Exception);
    EXPECT_THROW(settings.SetTabSize(26), vxplatform::Exception);
    // A valid value to start from, which the rejected numbers below must leave as it is.
    settings.SetTabSize(8);
    struct Case
    {
        int Typed;
        bool Ok;
    };
    // In order: 0 and 26 are refused and the size stays 8, then 25 and 1 are the two limits and
    // are taken. The edit itself must let 0 and 26 in, or ValidateTabSize would have nothing to
    // refuse.
    for (const Case c : {Case{0, false}, Case{26, false}, Case{25, true}, Case{1, true}}) {
        SCOPED_TRACE(c.Typed);
        errors.clear();
        // Read before the edit changes, since a refused number must leave TabSize at the last
        // valid one.
        const int before = settings.TabSize();
        settings.TabSizeEdit()->setValue(c.Typed);
        EXPECT_EQ(settings.ValidateTabSize(), c.Ok);
        EXPECT_EQ(settings.TabSize(), c.Ok ? c.Typed : before);
        EXPECT_EQ(errors, c.Ok ? QStringList() : QStringList{QStringLiteral("Invalid value.")});
    }
    // OK with an invalid value keeps the dialog open.
    settings.show();
    settings.TabSizeEdit()->setValue(0);
    errors.clear();
    // accept() validates first and does not close when that fails. The single error shows that the
    // value is reported once.
    settings.accept();
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(errors.size(), 1);
    // The font shows as its name and size.
    settings.SetTextEditorFont(vxplatform::TFont(QStringLiteral("Courier New"), 9));
    EXPECT_EQ(settings.FontButton()->text(), QStringLiteral("Courier New (9)"));
}

TEST_F(ExpressionEditor, TheSettingsButtonCopiesTheOptionsInAndOutOnOk)
{
    Open();
    Controller()->SetTextEditorTabSize(4);
    // The callback is run in place of the modal dialog, and its return value counts as the
    // dialog's result. It sees the view after the options have been copied in, so the tab size of
    // 4 is already there.
    Controller()->OnRunSettings = [](TfrmExpressionEditorSettingsView *AView) {
        EXPECT_EQ(AView->TabSize(), 4);
        EXPECT_TRUE(AView->CloseOnEscape());
        AView->SetTabSize(2);
        AView->SetWordWrap(true);
        AView->SetCloseOnEscape(false);
        AView->SetCodeCompletion(ccManual);
        return int(QDialog::Accepted);
    };
    View()->SettingsButton()->click();
    // After OK each changed option has reached its own place: three in the text editor, and the
    // Escape option in the expression editor.
    EXPECT_EQ(Controller()->TextEditorTabSize(), 2);
    EXPECT_TRUE(Controller()->TextEditorWordWrap());
    EXPECT_FALSE(Editor->CloseOnEscape());
    EXPECT_EQ(Controller()->TextEditorCodeCompletion(), int(ccManual));
    Controller()->OnRunSettings = [](TfrmExpressionEditorSettingsView *AView) {
        AView->SetTabSize(9);
        return int(QDialog::Rejected);
    };
    View()->SettingsButton()->click();
    // The second run set 9 but was rejected, so the 2 from the first run stays.
    EXPECT_EQ(Controller()->TextEditorTabSize(), 2);
}

// --- as a person sees it ------------------------------------------------------------------------

std::unique_ptr<QWidget> MakeFilledView()
{
    // Builds the view with no controller and no builder, so the operators and functions are given
    // here by hand. The text fit check needs real content, because an empty list would have
    // nothing to clip.
    auto view = std::make_unique<TfrmExpressionEditorView>();
    auto *editor = new TvxSqlTextEditor;
    view->AddTextEditor(editor);
    editor->SetText(QStringLiteral("SUM(o.total) * 1.2"));
    view->FillOperators({QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"), QStringLiteral("<="),
                         QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("LIKE"), QStringLiteral("IN"),
                         QStringLiteral("IS NULL")});
    view->FillFunctionsTree({{QStringLiteral("AVG"), {}, QStringLiteral("AVG(%CURSOR%)"), 5},
                             {QStringLiteral("SUM"), {}, QStringLiteral("SUM(%CURSOR%)"), 5}});
    return view;
}

TEST_F(ExpressionEditor, BothDialogsShowTheirTextsWhole)
{
    // The page captions too (a tab bar is no label: checked here).
    const auto tabsFit = [](QWidget *AView) {
        // An ASSERT that fails leaves this lambda only, so the null pointer is not used, but the
        // check that called it goes on.
        auto *tabs = AView->findChild<QTabWidget *>(QStringLiteral("tabControl"));
        ASSERT_NE(tabs, nullptr);
        // A tab must be wider than its caption, not just as wide, since it has a margin around the
        // text.
        for (int i = 0; i < tabs->count(); ++i)
            EXPECT_GT(tabs->tabBar()->tabRect(i).width(),
                      tabs->tabBar()->fontMetrics().horizontalAdvance(tabs->tabText(i)));
        // The last tab has to end inside the widget; if it did not, the tab bar could not show all
        // its captions at once.
        EXPECT_LE(tabs->tabBar()->tabRect(tabs->count() - 1).right(), tabs->width());
    };
    // The factory makes a fresh view for the check. The two steps look at the tabs on the first
    // page and then, after switching, on the second, so both pages are shown at least once.
    vxExpectTextFits(QStringLiteral("expression_editor"), [] { return MakeFilledView(); },
                     {[&](QWidget *AView) { tabsFit(AView); },
                      [&](QWidget *AView) {
                          static_cast<TfrmExpressionEditorView *>(AView)->SetSelectedTabIndex(1);
                          tabsFit(AView);
                      }});
    vxExpectTextFits(QStringLiteral("expression_editor_settings"),
                     [] { return std::make_unique<TfrmExpressionEditorSettingsView>(); });
}

TEST_F(ExpressionEditor, Screenshots)
{
    Open(QStringLiteral("SELECT o.id, o.total FROM sales.orders o"));
    Text()->SetText(QStringLiteral("SUM(o.total) * 1.2"));
    View()->resize(686, 506);
    View()->QueryObjectsTree()->expandAll();
    QTest::keyClicks(View()->FilterForFunctionsEdit(), "su");
    QApplication::processEvents();
    vxSaveScreenshot(View(), QStringLiteral("expression_editor"));
    View()->SetSelectedTabIndex(1);
    // The fill is run to its end first, so the picture shows the whole catalog and no cancel
    // panel.
    LoadMetadataAll();
    vxSaveScreenshot(View(), QStringLiteral("expression_editor_metadata"));
    TfrmExpressionEditorSettingsView settings;
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    vxSaveScreenshot(&settings, QStringLiteral("expression_editor_settings"));
}

TEST_F(ExpressionEditor, Scale2Screenshots)
{
    // Qt reads the scale factor when the application starts, so it cannot be changed for one test;
    // in an ordinary run the test is skipped.
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs in test_editor_widgets_scale2 (QT_SCALE_FACTOR=2)";
    Open(QStringLiteral("SELECT o.id, o.total FROM sales.orders o"));
    Text()->SetText(QStringLiteral("SUM(o.total) * 1.2"));
    View()->QueryObjectsTree()->expandAll();
    QApplication::processEvents();
    // Makes sure that the scale is really in force, or the pictures below would be ordinary ones
    // under a scale2 name.
    EXPECT_EQ(View()->grab().devicePixelRatio(), 2.0);
    vxSaveScreenshot(View(), QStringLiteral("scale2/expression_editor"));
    EXPECT_TRUE(vxClippedTexts(View()).isEmpty()) << vxClippedTexts(View()).join(QLatin1Char('\n')).toStdString();
    TfrmExpressionEditorSettingsView settings;
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    vxSaveScreenshot(&settings, QStringLiteral("scale2/expression_editor_settings"));
    EXPECT_TRUE(vxClippedTexts(&settings).isEmpty()) << vxClippedTexts(&settings).join(QLatin1Char('\n')).toStdString();
}

} // namespace

// --- placement and pass-through options ---------------------------------------------------------

TEST_F(ExpressionEditor, StartPositionPlacesTheDialogWithinTheScreen)
{
    namespace E = QBOptionEnums;
    EXPECT_EQ(Editor->FormStartPosition(), E::poDefaultPosOnly);
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    // A window to centre on, away from the screen's centre.
    QMainWindow owner;
    // The owner starts at the same corner but is 100 pixels narrower and 60 lower in height, so
    // its centre lies about 50 pixels left of the screen's and 30 above it. That is far more than
    // the tolerance of 1 below, so the two kinds of centring cannot be confused.
    owner.setGeometry(QRect(area.topLeft(), area.size() - QSize(100, 60)));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QApplication::setActiveWindow(&owner);
    // The dialog's geometry while it is open.
    const auto shown = [&](E::TvxFormPosition APosition, const QRect &ABounds) {
        Editor->SetFormStartPosition(APosition);
        Editor->SetFormLeft(ABounds.left());
        Editor->SetFormTop(ABounds.top());
        Editor->SetWidth(ABounds.width());
        Editor->SetHeight(ABounds.height());
        // The previous dialog was the active window while it was open, so the owner is made active
        // again before each showing.
        QApplication::setActiveWindow(&owner);
        QRect seen;
        QTimer::singleShot(0, [&] {
            seen = View()->frameGeometry();
            View()->reject();
        });
        Editor->Show(Builder.get(), nullptr);
        return seen;
    };
    // A third of the screen, or the dialog's least size when that is more.
    const QSize size = View()->minimumSize().expandedTo(QSize(area.width() / 3, area.height() / 3));
    // The rectangle used below starts 30 pixels to the right and 40 down. This makes sure that it
    // fits on the screen with 10 pixels to spare, so that its bounds need no correction.
    ASSERT_TRUE(QRect(area.topLeft(), area.size() - QSize(40, 50)).contains(QRect(area.topLeft(), size)));
    // The frame's rectangle for a client area of that size at a frame position.
    const auto framed = [&](const QRect &ABounds) {
        // The width and height are those of the client area, so the frame's margins, the
        // difference between the frame's size and the client's, are added to them.
        return QRect(ABounds.topLeft(), ABounds.size() + View()->frameGeometry().size() - View()->geometry().size());
    };
    const QRect inside(QPoint(area.left() + 30, area.top() + 40), size);

    // The stored bounds, moved back onto the screen when they lie outside it
    // (shown once first: the frame's margins are known once it has shown).
    // Positions are compared give or take the frame's margins, which the
    // offscreen platform adds on one side or the other.
    shown(E::poDesigned, inside);
    const QRect designed = shown(E::poDesigned, inside);
    EXPECT_EQ(designed.size(), framed(inside).size());
    EXPECT_LE((designed.topLeft() - inside.topLeft()).manhattanLength(), 4);
    // Moved three screens to the right and down, the dialog comes back just far enough to touch
    // the lower right corner, with its size unchanged.
    const QRect outside = shown(E::poDesigned, inside.translated(area.width() * 3, area.height() * 3));
    EXPECT_EQ(outside.bottomRight(), area.bottomRight());
    EXPECT_EQ(outside.size(), framed(inside).size());
    // Only the direction that lies outside is corrected: x becomes the screen's left edge and y
    // stays as stored.
    EXPECT_EQ(shown(E::poDesigned, inside.translated(-area.width() * 3, 0)).topLeft(), QPoint(area.left(), inside.top()));
    // Too big for the screen: as big as its available area.
    EXPECT_EQ(shown(E::poDesigned, QRect(area.topLeft(), area.size() * 2)), area);
    // Centred on the screen, or on the owner or main window.
    for (E::TvxFormPosition p : {E::poScreenCenter, E::poDesktopCenter})
        EXPECT_LE((shown(p, inside).center() - area.center()).manhattanLength(), 1) << p;
    for (E::TvxFormPosition p : {E::poMainFormCenter, E::poOwnerFormCenter}) {
        // The owner is the only other window, so both settings must centre on it, whether they
        // look for a main window or for an owner.
        const QRect seen = shown(p, inside);
        EXPECT_LE((seen.center() - owner.frameGeometry().center()).manhattanLength(), 1) << p;
        EXPECT_EQ(seen.size(), framed(inside).size()) << p;
    }
    // Qt's placement keeps the size it was given (poDefaultPosOnly) or takes
    // its own (poDefault, poDefaultSizeOnly, which keeps the place).
    const QRect far = inside.translated(area.width() * 3, 0);
    const QRect posOnly = shown(E::poDefaultPosOnly, far);
    EXPECT_EQ(posOnly.size(), framed(inside).size());
    EXPECT_TRUE(area.contains(posOnly)) << posOnly.x() << "," << posOnly.y();
    // 50 by 40 is meant to be smaller than the dialog can be, so the size has to come from
    // somewhere other than the stored bounds.
    const QRect sizeOnly = shown(E::poDefaultSizeOnly, QRect(inside.topLeft(), QSize(50, 40)));
    // Where it was, give or take the frame's margins.
    EXPECT_LE((sizeOnly.topLeft() - inside.topLeft()).manhattanLength(), 4);
    EXPECT_GE(sizeOnly.width(), View()->minimumWidth());
    EXPECT_GE(sizeOnly.height(), View()->minimumHeight());
    const QRect both = shown(E::poDefault, QRect(far.topLeft(), QSize(50, 40)));
    EXPECT_GE(both.width(), View()->minimumWidth());
    // Here both the stored place and the stored size are ignored: the dialog is large enough and
    // lies on the screen.
    EXPECT_TRUE(area.contains(both));
}

TEST_F(ExpressionEditor, TextEditorOptionsPassThroughTheController)
{
    using vxplatform::TColor;
    TvxTextEditorColorProperties *text = Text()->TextEditorOptions()->Colors();
    TvxSqlTextEditorColorProperties *sql = Text()->SqlTextEditorOptions()->Colors();
    TvxExpressionEditorController *c = Controller();
    using Set = void (TvxExpressionEditorController::*)(TColor);
    using Get = TColor (TvxExpressionEditorController::*)() const;
    // Each row joins the controller's setter and getter with a direct read of the editor's option.
    // A getter checked against its setter alone could agree with it while both used the wrong
    // option.
    const struct
    {
        const char *Name;
        Set Write;
        Get Read;
        std::function<TColor()> Option;
    } colors[] = {
        {"BackColor", &TvxExpressionEditorController::SetTextEditorBackColor,
         &TvxExpressionEditorController::TextEditorBackColor, [&] { return text->BackColor(); }},
        {"TextColor", &TvxExpressionEditorController::SetTextEditorTextColor,
         &TvxExpressionEditorController::TextEditorTextColor, [&] { return text->TextColor(); }},
        {"SelectionBackColor", &TvxExpressionEditorController::SetTextEditorSelectionBackColor,
         &TvxExpressionEditorController::TextEditorSelectionBackColor, [&] { return text->SelectionBackColor(); }},
        {"SelectionTextColor", &TvxExpressionEditorController::SetTextEditorSelectionTextColor,
         &TvxExpressionEditorController::TextEditorSelectionTextColor, [&] { return text->SelectionTextColor(); }},
        {"InactiveSelectionBackColor", &TvxExpressionEditorController::SetTextEditorInactiveSelectionBackColor,
         &TvxExpressionEditorController::TextEditorInactiveSelectionBackColor,
         [&] { return text->InactiveSelectionBackColor(); }},
        {"CommentColor", &TvxExpressionEditorController::SetTextEditorCommentColor,
         &TvxExpressionEditorController::TextEditorCommentColor, [&] { return sql->CommentColor(); }},
        {"StringColor", &TvxExpressionEditorController::SetTextEditorStringColor,
         &TvxExpressionEditorController::TextEditorStringColor, [&] { return sql->StringColor(); }},
        {"NumberColor", &TvxExpressionEditorController::SetTextEditorNumberColor,
         &TvxExpressionEditorController::TextEditorNumberColor, [&] { return sql->NumberColor(); }},
        {"KeywordColor", &TvxExpressionEditorController::SetTextEditorKeywordColor,
         &TvxExpressionEditorController::TextEditorKeywordColor, [&] { return sql->KeywordColor(); }},
        {"FunctionColor", &TvxExpressionEditorController::SetTextEditorFunctionColor,
         &TvxExpressionEditorController::TextEditorFunctionColor, [&] { return sql->FunctionColor(); }},
    };
    // Each writes its own option only: a distinct colour per property.
    TColor next = 0x010203;
    // The first pass writes and checks one property after another. The colours run from 0x010203
    // in steps of 0x010101, so the tenth gets 0x0A0B0C and no two are equal.
    for (const auto &p : colors) {
        (c->*p.Write)(next);
        EXPECT_EQ(p.Option(), next) << p.Name;
        EXPECT_EQ((c->*p.Read)(), next) << p.Name;
        next += 0x010101;
    }
    // The second pass starts the colours over and writes nothing. A setter that also changed an
    // earlier property would have passed the first pass, but shows here.
    next = 0x010203;
    for (const auto &p : colors) {
        EXPECT_EQ(p.Option(), next) << p.Name;
        next += 0x010101;
    }

    c->SetTextEditorShowSuggestionAfterCharCount(3);
    EXPECT_EQ(Text()->SqlTextEditorOptions()->ShowSuggestionAfterCharCount(), 3);
    EXPECT_EQ(c->TextEditorShowSuggestionAfterCharCount(), 3);
    const auto keywords = SqlTextEditorEnums::TvxSuggestionTypeSet(SqlTextEditorEnums::stKeyword);
    // The controller takes the set as a plain integer of flags, so it is converted on the way in
    // and compared as a number on the way out.
    c->SetTextEditorSuggestionsContent(keywords.toInt());
    EXPECT_EQ(Text()->SqlTextEditorOptions()->SuggestionsContent(), keywords);
    EXPECT_EQ(c->TextEditorSuggestionsContent(), keywords.toInt());
    // The write-only list content sets the suggestion kinds; reads stay empty.
    Text()->SqlTextEditorOptions()->SetSuggestionListContent(
        SqlTextEditorEnums::TvxSuggestionObjectTypeSet(SqlTextEditorEnums::sotFunc));
    // The kinds that the list content leads to are learned from the options directly. The content
    // is then set back to keywords, so that the controller's call has to produce the same kinds by
    // itself.
    const auto expected = Text()->SqlTextEditorOptions()->SuggestionsContent();
    c->SetTextEditorSuggestionsContent(keywords.toInt());
    c->SetTextEditorSuggestionListContent(int(SqlTextEditorEnums::sotFunc));
    EXPECT_EQ(Text()->SqlTextEditorOptions()->SuggestionsContent(), expected);
    // If the expected kinds were the keywords set just before, the comparison above would pass
    // even when the controller did nothing.
    EXPECT_NE(expected, keywords);
    EXPECT_EQ(c->TextEditorSuggestionListContent(), 0);
}
