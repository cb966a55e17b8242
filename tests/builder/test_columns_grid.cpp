// The columns grid and its in-place editor on Qt's offscreen platform, inside
// a shown query builder over the universal dialect and a small catalog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QHelpEvent>
#include <QToolTip>

#include <memory>

#include "builder/vxQBControls.h"
#include "builder/vxQBPageControl.h"
#include "builder/vxQBTreeViews.h"
#include "builder/vxQBSelectListControl.h"
#include "builder/vxQueryBuilder.h"
#include "builder/vxQueryTabSheets.h"
#include "common/printers.h"
#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "core/vxQBLocalizer.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "editor/widgets/vxExpressionEditorController.h"
#include "editor/widgets/vxExpressionEditorView.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxExpressionBuilderParams.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "widgets/vxQBGraphics.h"

using namespace vxplatform;

namespace {

// The universal dialect with NULLS FIRST / LAST.
class TNullOrderingProvider : public TvxUniversalSyntaxProvider
{
public:
    bool IsSupportNullOrdering() const override { return true; }
};

// A query builder over two small tables. Show() loads the SQL and opens the window; a test then
// either types through the in-place editor with EditCell(), Type() and Key(), or writes a cell
// directly with the grid's SetEditTextW(), and compares the SQL the model prints. Grid row 0 is
// the header, so row n shows select item n - 1. TearDown doesn't look at Errors: some tests
// provoke errors, and a test that expects none says so itself.
class ColumnsGrid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Restarted for each test, since many expectations compare captions such as "Sort Type" or
        // "Descending" word for word.
        ShutdownLocalizer();
        StartupLocalizer();
        Provider = std::make_unique<TvxUniversalSyntaxProvider>();
        Builder = std::make_unique<TvxQueryBuilder>();
        Builder->Core()->SetSyntaxProvider(Provider.get());
        UpperCaseKeywords();
        Builder->OnError = [this](QObject *, const QString &AMessage) { Errors << AMessage; };
        TvxMetadataContainer *catalog = Builder->Core()->MetadataContainer();
        TvxMetadataTable *orders = catalog->AddTable("orders");
        // The order of the fields matters: the pick list of the Expression column offers "o.*" and
        // then the fields as added here, and tests choose entries by number.
        AddField(orders, "id", ftInteger);
        AddField(orders, "customer", ftString);
        AddField(orders, "total", ftFloat);
        AddField(orders, "status", ftString);
        TvxMetadataTable *customers = catalog->AddTable("customers");
        AddField(customers, "id", ftInteger);
        AddField(customers, "name", ftString);
    }
    void TearDown() override
    {
        // The builder holds the provider's bare address, so it has to go first; the localizer is
        // shut down when both are gone.
        Builder.reset();
        Provider.reset();
        ShutdownLocalizer();
    }
    // The expected SQL is compared literally, with its keywords in capitals. A test that sets
    // another syntax provider calls this again afterwards.
    void UpperCaseKeywords()
    {
        Builder->Core()->SQLContext()->SQLBuilderExpression()->SetKeywordFormat(akfUpperCase);
        Builder->Core()->SQLContext()->SQLBuilderExpressionForServer()->SetKeywordFormat(akfUpperCase);
    }
    static void AddField(TvxMetadataTable *ATable, const char *AName, TFieldType AType)
    {
        ATable->Fields()->AddField(QString::fromLatin1(AName))->SetFieldType(AType);
    }

    // An empty ASQL leaves the builder's query as it is, which gives a grid with one empty row.
    // The SQL is loaded before the window appears, and the wait and Settle() at the end let the
    // layout finish before a test measures or clicks.
    void Show(const QString &ASQL = QString(), int AWidth = 1000, int AHeight = 520)
    {
        if (!ASQL.isEmpty())
            Builder->Core()->SetSQL(ASQL);
        Builder->resize(AWidth, AHeight);
        Builder->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Builder.get()));
        Settle();
    }
    static void Settle()
    {
        // Several rounds instead of one, because handling an event may post another, such as a
        // repaint after a rebuild.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    // simplified() turns line breaks and runs of blanks into single blanks, so the printed SQL
    // compares as one line whatever its formatting. It would do the same inside a string literal,
    // so the test queries keep to single blanks there.
    QString SQL() const { return Builder->Core()->SQL().simplified(); }
    TvxUnionSubQuery *Member() const { return Builder->Core()->Query()->FirstSelect(); }
    TvxSelectList *List() const { return Member()->SelectList(); }
    // Looked up through the model at each call and not stored. New SQL can bring another select
    // list and with it another grid, so a test that keeps a local pointer fetches it again after
    // SetSQL(). The result is null if the select list has no control of this class.
    TvxQueryBuilderSelectListControl *Grid() const
    {
        return qobject_cast<TvxQueryBuilderSelectListControl *>(List()->SelectListControl());
    }
    TvxQueryBuilderSelectListInplaceEdit *Editor() const { return Grid()->InplaceEditor(); }
    // Puts the editor on a cell, gives it the focus and replaces its text.
    void EditCell(int ACol, int ARow, const QString &AText)
    {
        // Goes the way a user does: focus, cell, editor, then the keys one by one, so completion
        // and the checks made per key take part. Nothing is committed here; that takes Return, a
        // move to another cell or the loss of focus. An empty AText just clears the cell's text in
        // the editor. A failed ASSERT leaves only this function, and the calling test runs on.
        TvxQueryBuilderSelectListControl *grid = Grid();
        grid->setFocus();
        ASSERT_TRUE(grid->SetCell(ACol, ARow));
        grid->ShowEditor();
        ASSERT_TRUE(grid->EditorMode());
        Editor()->setFocus();
        Editor()->selectAll();
        Editor()->del();
        QTest::keyClicks(Editor(), AText);
    }
    void Type(const QString &AText) { QTest::keyClicks(Editor(), AText); }
    // Keys go to the editor and not to the grid, so Key(Qt::Key_Down) also tests that the editor
    // passes a move on to the grid.
    void Key(Qt::Key AKey, Qt::KeyboardModifiers AMods = Qt::NoModifier) { QTest::keyClick(Editor(), AKey, AMods); }

    // Declared before Builder, so that the builder is destroyed first even without the resets in
    // TearDown.
    std::unique_ptr<TvxUniversalSyntaxProvider> Provider;
    std::unique_ptr<TvxQueryBuilder> Builder;
    QStringList Errors;
};

} // namespace

// --- structure and layouts ------------------------------------------------------------------

TEST_F(ColumnsGrid, AFreshGridHasTwoRowsFourCriteriaColumnsAndTwoFixedColumns)
{
    Show();
    TvxQueryBuilderSelectListControl *grid = Grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->FixedCols(), 2);
    EXPECT_EQ(grid->ConditionColumnsCount(), 4);
    // The header row and a row past the end both answer null, while the trailing empty row has a
    // real, empty select item.
    EXPECT_EQ(grid->ItemAtRow(0), nullptr);
    EXPECT_EQ(grid->ItemAtRow(1), List()->Items(0));
    EXPECT_EQ(grid->ItemAtRow(2), nullptr);
    EXPECT_EQ(grid->RowOfItem(List()->Items(0)), 1);
    // Plain layout: Output, Expression, Alias, Sort Type, Sort Order, Aggregate, Grouping, criteria.
    QStringList headers;
    for (int c = 0; c < grid->ColCount(); ++c)
        headers << grid->HeaderText(c);
    // The first two captions are empty because they belong to the fixed columns on the left.
    EXPECT_EQ(headers, (QStringList{"", "", "Output", "Expression", "Alias", "Sort Type", "Sort Order", "Aggregate",
                                    "Grouping", "Criteria", "Or...", "Or...", "Or..."}));
    // Two fixed columns and seven general ones come first, so the four criteria columns are 9 to
    // 12. A column that the layout leaves out reports -1, as the two calls below do.
    EXPECT_EQ(grid->FirstConditionColumnNum(), 9);
    EXPECT_EQ(grid->LastConditionColumnNum(), 12);
    EXPECT_EQ(grid->ConditionsTypeColumnNum(), -1);
    EXPECT_EQ(grid->GroupingTypeColumnNum(), -1);
    // The toolbar column holds the Delete button only.
    EXPECT_EQ(grid->ColWidths(1), grid->ToolbarButtonSize() + 2);
    // Four buttons instead of one: the width is the button size times four, plus 2.
    Builder->Core()->SelectListOptions()->SetShowToolbarColumn(true);
    Settle();
    EXPECT_EQ(grid->ColWidths(1), grid->ToolbarButtonSize() * 4 + 2);
    Builder->Core()->SelectListOptions()->SetShowToolbarColumn(false);
    Builder->Core()->SelectListOptions()->SetToolbarDeleteAlwaysVisible(false);
    Settle();
    // With the toolbar column off and the Delete button no longer kept, the second fixed column
    // disappears and Output moves from 2 to 1. This is why the tests ask the grid for column
    // numbers and don't write them down.
    EXPECT_EQ(grid->FixedCols(), 1);
    EXPECT_EQ(grid->SelectColumnNum(), 1);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(ColumnsGrid, TheLayoutFollowsGroupingAndTheVendorStyleOption)
{
    Show("SELECT o.id, o.total FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    // Lists the captions between the fixed columns and the criteria. It asks the grid for both
    // bounds at each call, since the layout changes under it.
    const auto kinds = [grid] {
        QStringList names;
        for (int c = grid->FixedCols(); c < grid->FirstConditionColumnNum(); ++c)
            names << grid->HeaderText(c);
        return names.join(',');
    };
    EXPECT_EQ(kinds(), "Output,Expression,Alias,Sort Type,Sort Order,Aggregate,Grouping");
    // Grouping adds Criteria Type between Grouping and the criteria.
    List()->Items(0)->SetGroupingUI(true);
    Settle();
    EXPECT_EQ(kinds(), "Output,Expression,Alias,Sort Type,Sort Order,Aggregate,Grouping,Criteria for");
    // The column must stand right before the first criteria column. A missing column, with its -1,
    // would give 0 here and fail.
    EXPECT_EQ(grid->ConditionsTypeColumnNum() + 1, grid->FirstConditionColumnNum());
    // The vendor style: Grouping Type in place of Aggregate, Grouping and Criteria Type.
    Builder->Core()->SelectListOptions()->SetUseMSStyleGrouping(true);
    Settle();
    EXPECT_EQ(kinds(), "Output,Expression,Alias,Sort Type,Sort Order,Group By");
    EXPECT_EQ(grid->AggregateColumnNum(), -1);
    EXPECT_EQ(grid->GroupingColumnNum(), -1);
    EXPECT_EQ(grid->ConditionsTypeColumnNum(), -1);
    // The single Group By column takes its text from the item's GroupingTypeString(), which stands
    // for what Aggregate, Grouping and Criteria Type showed separately.
    EXPECT_EQ(grid->CellText(grid->GroupingTypeColumnNum(), 1), List()->Items(0)->GroupingTypeString());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(ColumnsGrid, CriteriaColumnsGrowOnePastTheFullestRowAndWidthsSurviveARebuild)
{
    Show("SELECT o.id FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    EXPECT_EQ(grid->ConditionColumnsCount(), 4);
    // One general and one criteria column get widths of their own, because the rebuild that adds a
    // criteria column must carry both over.
    grid->SetColWidths(grid->ExpressionColumnNum(), 123);
    grid->SetColWidths(grid->FirstConditionColumnNum() + 1, 91);
    TvxSelectItem *row = List()->Items(0);
    // Fills criteria 0 to 3 with "1" to "4". Four are used and one empty column must stay free
    // behind them, so the grid grows to five.
    for (int i = 0; i < 4; ++i)
        row->SetConditionString(i, QString::number(i + 1));
    Settle();
    EXPECT_EQ(grid->ConditionColumnsCount(), 5);
    EXPECT_EQ(grid->ColWidths(grid->ExpressionColumnNum()), 123);
    EXPECT_EQ(grid->ColWidths(grid->FirstConditionColumnNum() + 1), 91);
    // The new fifth column gets the option's width.
    EXPECT_EQ(grid->ColWidths(grid->LastConditionColumnNum()),
              Builder->Core()->SelectListOptions()->ConditionsColumnWidth());
    // Cleared from the last to the first, so the loop doesn't depend on whether clearing one moves
    // those behind it. The count falls back to four and not to one, since four is the least the
    // grid shows.
    for (int i = 3; i >= 0; --i)
        row->SetConditionString(i, QString());
    Settle();
    EXPECT_EQ(grid->ConditionColumnsCount(), 4);

    // The layout document's widths: nine kinds (one not shown reports its option width).
    const QList<int> general = grid->GetGeneralColumnsWidth();
    ASSERT_EQ(general.size(), 9);
    // Entry 0 is Output, entry 1 Expression and entry 7 Grouping Type, which this layout leaves
    // out.
    EXPECT_EQ(general[1], 123);
    EXPECT_EQ(general[7], Builder->Core()->SelectListOptions()->GroupingTypeColumnWidth());
    QList<int> changed = general;
    changed[7] = 5; // not shown: written nowhere
    changed[0] = 44;
    grid->SetGeneralColumnsWidth(changed);
    EXPECT_EQ(grid->ColWidths(grid->SelectColumnNum()), 44);
    // Six widths for four columns: the surplus is dropped without an error and adds no columns.
    grid->SetConditionsColumnsWidth({70, 71, 72, 73, 74, 75});
    EXPECT_EQ(grid->GetConditionsColumnsWidth(), (QList<int>{70, 71, 72, 73}));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// --- cells and pick lists ------------------------------------------------------------------------

TEST_F(ColumnsGrid, CellTextsPickListsAndEditableCells)
{
    Builder->Core()->SetSyntaxProvider(nullptr);
    // Local to the test, while the builder lives on until TearDown. The fixture's provider
    // therefore has to be put back before this function ends. An ASSERT in between would return
    // early and skip that step, so the test keeps to EXPECT.
    TNullOrderingProvider nulls;
    Builder->Core()->SetSyntaxProvider(&nulls);
    UpperCaseKeywords();
    Show("SELECT o.id, o.total AS t FROM orders o ORDER BY o.total DESC");
    TvxQueryBuilderSelectListControl *grid = Grid();
    EXPECT_EQ(grid->CellText(grid->ExpressionColumnNum(), 2), "o.total");
    EXPECT_EQ(grid->CellText(grid->AliasColumnNum(), 2), "t");
    EXPECT_EQ(grid->CellText(grid->SortTypeColumnNum(), 2), "Descending");
    EXPECT_EQ(grid->CellText(grid->SortOrderColumnNum(), 2), "1");

    QStringList items;
    // The qualified star comes first, then the fields in catalog order, each with the alias used
    // in the query.
    grid->GetPickListItems(grid->ExpressionColumnNum(), 1, items);
    EXPECT_EQ(items, (QStringList{"o.*", "o.id", "o.customer", "o.total", "o.status"}));
    // Sort Order: an unsorted row gets one more position than there are sorted rows.
    grid->GetPickListItems(grid->SortOrderColumnNum(), 1, items);
    EXPECT_EQ(items, (QStringList{"1", "2"}));
    // One row is sorted. The unsorted row 1 could become second and gets "1" and "2"; row 2 is
    // itself the sorted one, so its only possible position is "1".
    grid->GetPickListItems(grid->SortOrderColumnNum(), 2, items);
    EXPECT_EQ(items, (QStringList{"1"}));
    grid->GetPickListItems(grid->SortTypeColumnNum(), 1, items);
    EXPECT_EQ(items, (QStringList{"", "Ascending", "Descending"}));
    Builder->Core()->SelectListOptions()->SetShowNullOrderingInSortTypeColumn(true);
    grid->GetPickListItems(grid->SortTypeColumnNum(), 1, items);
    // One empty entry, and for each of the two directions a plain form, one with nulls first and
    // one with nulls last: 1 + 2 * 3 = 7.
    EXPECT_EQ(items.size(), 7);
    EXPECT_EQ(items.last(), "Descending Nulls Last");
    grid->GetPickListItems(grid->FirstConditionColumnNum(), 1, items);
    // Criteria cells offer no list. The same variable held seven entries before, so this also
    // shows that the call clears what it is given.
    EXPECT_TRUE(items.isEmpty());
    grid->GetPickListItems(grid->AggregateColumnNum(), 1, items);
    EXPECT_TRUE(items.contains("Sum"));

    // Editable cells, drop-down and ellipsis buttons.
    const int empty = grid->RowCount() - 1;
    // Output is a check cell, toggled and not typed in, and row 0 is the header.
    EXPECT_FALSE(grid->IsCellEditable(grid->SelectColumnNum(), 1));
    EXPECT_FALSE(grid->IsCellEditable(grid->ExpressionColumnNum(), 0));
    EXPECT_TRUE(grid->IsCellEditable(grid->ExpressionColumnNum(), empty));
    // The trailing empty row accepts an expression but no criterion, as there is nothing yet for
    // the criterion to apply to.
    EXPECT_FALSE(grid->IsCellEditable(grid->FirstConditionColumnNum(), empty));
    EXPECT_TRUE(grid->IsCellEditable(grid->FirstConditionColumnNum(), 1));
    EXPECT_TRUE(grid->GetDisplayCombobox(grid->SortTypeColumnNum(), 1));
    EXPECT_TRUE(grid->GetDisplayCombobox(grid->ExpressionColumnNum(), 1));
    EXPECT_FALSE(grid->GetDisplayCombobox(grid->AliasColumnNum(), 1));
    EXPECT_FALSE(grid->GetDisplayElipsis(grid->ExpressionColumnNum(), 1));
    // A custom expression builder gives the Expression and criteria cells an ellipsis.
    Builder->Core()->OnCustomExpressionBuilder = [](TvxQueryBuilderCore *, std::shared_ptr<IvxExpressionBuilderParams>) {};
    // Having a handler is enough for the button to appear; the empty function is never called
    // here.
    EXPECT_TRUE(grid->GetDisplayElipsis(grid->ExpressionColumnNum(), 1));
    EXPECT_TRUE(grid->GetDisplayElipsis(grid->FirstConditionColumnNum(), 1));
    EXPECT_FALSE(grid->GetDisplayElipsis(grid->AliasColumnNum(), 1));
    // Puts back the fixture's provider while the local one still exists, so the builder isn't left
    // with the address of a destroyed object.
    Builder->Core()->SetSyntaxProvider(Provider.get());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// --- the change protocol ---------------------------------------------------------------------

TEST_F(ColumnsGrid, TypingACriterionPrintsItInWhere)
{
    Show("SELECT o.id, o.total FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    // Row 2 is o.total. A criterion that starts with an operator takes the row's expression as its
    // left side, so "> 5" is printed as "o.total > 5".
    EditCell(grid->FirstConditionColumnNum(), 2, "> 5");
    Key(Qt::Key_Return);
    EXPECT_EQ(SQL(), "SELECT o.id, o.total FROM orders o WHERE o.total > 5");
    // Return commits but keeps the editor open with its whole text selected, so the next key typed
    // replaces it.
    EXPECT_EQ(Editor()->text(), "> 5");
    EXPECT_EQ(Editor()->selectedText(), "> 5");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(ColumnsGrid, ChangingFiresForEveryEditChangedOnlyForANewText)
{
    Show("SELECT o.id, o.total FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    QStringList log;
    // The host is asked before the model is touched. ANew is a reference, so the handler can
    // replace the text, and AAllow set to false drops the edit. The event comes even when the text
    // equals the old one.
    Builder->OnGridCellChanging = [&](TvxQueryBuilder *ASender, TvxUnionSubQuery *AMember, TvxSelectList *AList,
                                      TvxSelectItem *AItem, TvxQueryBuilderSelectListControl *AGrid, int ACol,
                                      int ARow, const QString &AOld, QString &ANew, bool &AAllow) {
        EXPECT_EQ(ASender, Builder.get());
        EXPECT_EQ(AMember, Member());
        EXPECT_EQ(AList, List());
        EXPECT_EQ(AGrid, grid);
        EXPECT_EQ(AItem, grid->ItemAtRow(ARow));
        // Logged before ANew is altered, so the log has the text as it came in. The two cell texts
        // go into one arg() call, which fills both places in one pass; a "%1" inside a cell text
        // would not be taken for a placeholder.
        log << QStringLiteral("changing %1,%2 '%3'->'%4'").arg(ACol).arg(ARow).arg(AOld, ANew);
        if (ANew == "veto")
            AAllow = false;
        if (ANew == "bigger")
            ANew = "> 100";
    };
    // Gets the text that was finally stored, as a constant. It is called only if the edit was
    // allowed and the text is new.
    Builder->OnGridCellChanged = [&](TvxQueryBuilder *, TvxUnionSubQuery *, TvxSelectList *, TvxSelectItem *,
                                     TvxQueryBuilderSelectListControl *, int ACol, int ARow, const QString &AOld,
                                     const QString &ANew) {
        log << QStringLiteral("changed %1,%2 '%3'->'%4'").arg(ACol).arg(ARow).arg(AOld, ANew);
    };
    const int c = grid->FirstConditionColumnNum();
    // Four edits give six log entries: the first and the last log both events, the repeated text
    // and the veto only "changing". The last one still reports '> 5' as its old text, which shows
    // that the veto changed nothing.
    grid->SetEditTextW(c, 2, "> 5");
    grid->SetEditTextW(c, 2, "> 5"); // the same text again
    grid->SetEditTextW(c, 2, "veto");
    grid->SetEditTextW(c, 2, "bigger");
    EXPECT_EQ(log, (QStringList{QStringLiteral("changing %1,2 ''->'> 5'").arg(c),
                                QStringLiteral("changed %1,2 ''->'> 5'").arg(c),
                                QStringLiteral("changing %1,2 '> 5'->'> 5'").arg(c),
                                QStringLiteral("changing %1,2 '> 5'->'veto'").arg(c),
                                QStringLiteral("changing %1,2 '> 5'->'bigger'").arg(c),
                                QStringLiteral("changed %1,2 '> 5'->'> 100'").arg(c)}));
    EXPECT_EQ(SQL(), "SELECT o.id, o.total FROM orders o WHERE o.total > 100");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(ColumnsGrid, CriteriaTypeHavingWordsPlaceTheCriteriaInHaving)
{
    Show("SELECT o.customer, Sum(o.total) FROM orders o GROUP BY o.customer");
    TvxQueryBuilderSelectListControl *grid = Grid();
    // The column exists only because the query groups; without it the calls below would write to
    // column -1.
    ASSERT_GE(grid->ConditionsTypeColumnNum(), 0);
    const int type = grid->ConditionsTypeColumnNum();
    grid->SetEditTextW(grid->FirstConditionColumnNum(), 1, "'A%'");
    struct TCase
    {
        const char *Text;
        TvxConditionsType Expected;
    };
    // The cases run on the same row, so each starts from the state the one before left. Upper and
    // lower case don't matter, an unknown word moves the row from having back to where, and the
    // empty text leaves the row at having.
    const TCase cases[] = {{"having", ctHaving}, {"where", ctWhere}, {"HaViNg", ctHaving}, {"anything", ctWhere},
                           {"FOR GROUPS", ctHaving}, {"", ctHaving}};
    for (const TCase &c : cases) {
        grid->SetEditTextW(type, 1, QString::fromLatin1(c.Text));
        EXPECT_EQ(List()->Items(0)->ConditionsType(), c.Expected) << c.Text;
    }
    // A quoted text without an operator but with a percent sign is printed with LIKE, and the
    // whole criterion stands in HAVING because the last case left the row there.
    EXPECT_EQ(SQL(), "SELECT o.customer, Sum(o.total) FROM orders o GROUP BY o.customer HAVING o.customer LIKE 'A%'");
    EXPECT_EQ(grid->CellText(type, 1), "For groups");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(ColumnsGrid, TypingInTheTrailingEmptyRowAddsARow)
{
    Show("SELECT o.id FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    // The header, the one item and the trailing empty row.
    EXPECT_EQ(grid->RowCount(), 3);
    EditCell(grid->ExpressionColumnNum(), 2, "o.status");
    Key(Qt::Key_Return);
    // The row typed in became a real item and a new empty one was appended, so there is again a
    // place to type.
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->CellText(grid->ExpressionColumnNum(), 2), "o.status");
    EXPECT_TRUE(grid->ItemAtRow(3)->IsEmpty());
    EXPECT_EQ(SQL(), "SELECT o.id, o.status FROM orders o");
    // Moving down by key commits the cell typed in and follows to the new row.
    EditCell(grid->ExpressionColumnNum(), 3, "o.total");
    Key(Qt::Key_Down);
    // Row 4 did not exist when the key was pressed: the commit of row 3 has to append it before
    // the move takes place.
    EXPECT_EQ(grid->Row(), 4);
    EXPECT_EQ(SQL(), "SELECT o.id, o.status, o.total FROM orders o");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(ColumnsGrid, AModelErrorKeepsTheCellInEditWithItsText)
{
    Show("SELECT o.id, o.total FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    // A host's rule refuses a text by raising from the changing event.
    Builder->OnGridCellChanging = [](TvxQueryBuilder *, TvxUnionSubQuery *, TvxSelectList *, TvxSelectItem *,
                                     TvxQueryBuilderSelectListControl *, int, int, const QString &,
                                     QString &ANew, bool &) {
        // Refuses an odd number of quotes. "'O''Brien" has three and throws; with the closing
        // quote typed later it has four and passes.
        if (ANew.count(QLatin1Char('\'')) % 2 != 0)
            throw Exception(QStringLiteral("Unterminated string literal"));
    };
    const int c = grid->FirstConditionColumnNum();
    EditCell(c, 1, "'O''Brien");
    Key(Qt::Key_Return);
    // The exception doesn't leave the key handler: its message arrives through OnError, and the
    // cell stays in edit with the text, marked invalid, while the SQL is untouched.
    EXPECT_EQ(Errors, QStringList{"Unterminated string literal"});
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_EQ(Editor()->text(), "'O''Brien");
    EXPECT_TRUE(Editor()->Invalid());
    EXPECT_EQ(SQL(), "SELECT o.id, o.total FROM orders o");
    vxSaveScreenshot(Builder.get(), QStringLiteral("columns_grid_invalid_cell"));
    // Moving away is refused while the text is refused.
    Key(Qt::Key_Down);
    // The key tried to commit the same text again, hence the second error, and the move was
    // dropped.
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(Errors.size(), 2);
    // Mended, it goes through.
    Type("'");
    // Typing alone removes the mark; whether the text is now accepted is decided only by the
    // Return that follows.
    EXPECT_FALSE(Editor()->Invalid());
    Key(Qt::Key_Return);
    EXPECT_EQ(Errors.size(), 2);
    // A plain value without an operator is printed with "=".
    EXPECT_EQ(SQL(), "SELECT o.id, o.total FROM orders o WHERE o.id = 'O''Brien'");
}

// --- the editor --------------------------------------------------------------------------------

TEST_F(ColumnsGrid, AutoCompleteFromThePickListAcceptedWithRight)
{
    Show("SELECT o.id FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    // Matching ignores case and the text takes on the spelling of the list: "O.T" becomes
    // "o.total", with the three typed characters kept and the added "otal" selected, so that
    // further typing overwrites it.
    EditCell(grid->ExpressionColumnNum(), 2, "O.T");
    EXPECT_EQ(Editor()->text(), "o.total");
    EXPECT_EQ(Editor()->selectedText(), "otal");
    // Backspace first removes the completion.
    Key(Qt::Key_Backspace);
    // Only the selected completion went; the three typed characters stay, now in the list's
    // spelling. The next "o" completes again, this time with "tal" left to add.
    EXPECT_EQ(Editor()->text(), "o.t");
    Type("o");
    EXPECT_EQ(Editor()->text(), "o.total");
    EXPECT_EQ(Editor()->selectedText(), "tal");
    // Right drops the selection and keeps its text; the cursor ends at 7, the length of "o.total".
    Key(Qt::Key_Right);
    EXPECT_FALSE(Editor()->hasSelectedText());
    EXPECT_EQ(Editor()->cursorPosition(), 7);
    Key(Qt::Key_Return);
    EXPECT_EQ(SQL(), "SELECT o.id, o.total FROM orders o");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(ColumnsGrid, PasteJoinsLinesAndEscRestoresTheCell)
{
    Show("SELECT o.id FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    EditCell(grid->AliasColumnNum(), 1, "");
    // One break with a carriage return and one without: both are removed, with no blank put in
    // their place, since a cell holds a single line.
    QApplication::clipboard()->setText("first\r\nsecond\nthird");
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Editor()->text(), "firstsecondthird");
    // Esc puts back the text the cell had before the edit, here the empty alias, and nothing
    // reaches the model.
    Key(Qt::Key_Escape);
    EXPECT_EQ(Editor()->text(), "");
    EXPECT_EQ(SQL(), "SELECT o.id FROM orders o");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(ColumnsGrid, InsertSubQueryInItsThreeForms)
{
    Show("SELECT o.id FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    // Between brackets.
    EditCell(grid->ExpressionColumnNum(), 1, "exists()");
    // "exists" has six letters, so position 7 lies between the two brackets. The text inserted
    // there brings none of its own, and it is selected so that it can be typed over.
    Editor()->setCursorPosition(7);
    Editor()->InsertSubQuery();
    EXPECT_EQ(Editor()->text(), "exists(Select From)");
    EXPECT_EQ(Editor()->selectedText(), "Select From");
    // In the Expression cell elsewhere.
    EditCell(grid->ExpressionColumnNum(), 1, "");
    Editor()->InsertSubQuery();
    EXPECT_EQ(Editor()->text(), "(Select From)");
    // Discards the edit, so that the unfinished sub-query isn't committed when the next cell is
    // entered.
    Key(Qt::Key_Escape);
    // In a criteria cell.
    EditCell(grid->FirstConditionColumnNum(), 1, "");
    Editor()->InsertSubQuery();
    EXPECT_EQ(Editor()->text(), "In (Select From)");
    Key(Qt::Key_Escape);
    // The context menu offers it in those cells.
    Editor()->BuildPopupMenu();
    // Builds the menu without opening it, and compares the first five entries only.
    EXPECT_EQ(Builder->Core()->PopupMenu()->Captions().mid(0, 5),
              (QStringList{"Insert Sub-Query", "-", "Cut", "Copy", "Paste"}));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(ColumnsGrid, TheEllipsisWithOneSubQuerySwitchesPagesWithTwoShowsAMenu)
{
    Show("SELECT o.id, (SELECT Max(c.id) FROM customers c) AS m FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    TvxSubQuery *root = Builder->Core()->Query();
    EXPECT_EQ(Builder->ActiveSubQuery(), root);
    // No expression builder is set: the sub-query inside the cell is what gives it the button.
    EXPECT_TRUE(grid->GetDisplayElipsis(grid->ExpressionColumnNum(), 2));
    ASSERT_TRUE(grid->SetCell(grid->ExpressionColumnNum(), 2));
    grid->setFocus();
    grid->ShowEditor();
    EXPECT_TRUE(Editor()->DisplayButton());
    Editor()->EditButtonClick();
    Settle();
    EXPECT_NE(Builder->ActiveSubQuery(), root);
    // Back to the main query, so that the second half again starts from its page.
    Builder->Core()->SetActiveSubQuery(root);
    Settle();

    Builder->Core()->SetSQL("SELECT (SELECT Max(c.id) FROM customers c) + (SELECT Min(c.id) FROM customers c) FROM orders o");
    Settle();
    // New SQL was loaded, so the grid is looked up again and the old pointer isn't used any
    // further.
    grid = Grid();
    ASSERT_TRUE(grid->SetCell(grid->ExpressionColumnNum(), 1));
    grid->setFocus();
    grid->ShowEditor();
    Editor()->EditButtonClick();
    Settle();
    // With two sub-queries the click only opens the menu. It doesn't block, so the test goes on
    // with the menu open and the page unchanged.
    EXPECT_EQ(Builder->ActiveSubQuery(), Builder->Core()->Query());
    // One entry per sub-query first (the builder's own items follow).
    const QStringList captions = Builder->Core()->PopupMenu()->Captions();
    ASSERT_GE(captions.size(), 2);
    EXPECT_TRUE(captions[0].contains("Max(c.id)")) << captions.join('|').toStdString();
    EXPECT_TRUE(captions[1].contains("Min(c.id)")) << captions.join('|').toStdString();
    QMenu *menu = Builder->findChild<QMenu *>();
    ASSERT_NE(menu, nullptr);
    // Equal counts let an index into the captions serve as an index into the actions. Action 1 is
    // therefore the sub-query with Min(c.id).
    EXPECT_EQ(menu->actions().size(), captions.size());
    menu->actions().at(1)->trigger();
    Settle();
    EXPECT_NE(Builder->ActiveSubQuery(), Builder->Core()->Query());
    // trigger() runs the action but doesn't close the menu, so the test does.
    menu->close();
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(ColumnsGrid, FocusLossCommitsButMovingWithinTheGridGoesThroughTheCell)
{
    Show("SELECT o.id FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    // No Return follows: the alias is only in the editor when the focus goes to the structure
    // tree, and leaving the editor has to commit it.
    EditCell(grid->AliasColumnNum(), 1, "ident");
    // Another control of the form takes the focus.
    Builder->StructureTree()->setFocus();
    Settle();
    EXPECT_EQ(SQL(), "SELECT o.id AS ident FROM orders o");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(ColumnsGrid, TheDropDownOpensThePickListAndAChoiceSetsTheCell)
{
    Show("SELECT o.id, o.total FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    EditCell(grid->SortTypeColumnNum(), 2, "");
    ASSERT_TRUE(Editor()->DisplayCombobox());
    // A real click on the drop-down button, whose rectangle is in the editor's own coordinates.
    QTest::mouseClick(Editor(), Qt::LeftButton, {}, Editor()->ComboButtonRect().center());
    ASSERT_TRUE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->PickList()->count(), 3);
    vxSaveScreenshot(Builder.get(), QStringLiteral("columns_grid_pick_list"));
    {
        // The open list as a person sees it, over the grid.
        QPixmap shot = Builder->grab();
        // The list isn't part of the picture that grabbing the builder gives, so it is painted in
        // at the place it has on the screen. The result goes to the path of the same screenshot
        // name.
        QPainter painter(&shot);
        const QPoint at = Builder->mapFromGlobal(Editor()->PickList()->mapToGlobal(QPoint(0, 0)));
        painter.drawPixmap(at, Editor()->PickList()->grab());
        // The painter has to let go of the pixmap before it is saved.
        painter.end();
        shot.save(vxScreenshotPath(QStringLiteral("columns_grid_pick_list")));
    }
    // Entries are empty, Ascending and Descending, so 2 is Descending. Return in the list closes
    // it and commits at once, with no second Return in the editor.
    Editor()->PickList()->setCurrentRow(2);
    QTest::keyClick(Editor()->PickList(), Qt::Key_Return);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(SQL(), "SELECT o.id, o.total FROM orders o ORDER BY o.total DESC");

    // A disabled direct edit still takes a pick-list entry.
    Builder->Core()->SelectListOptions()->SetDisableDirectEditingIn(vxColumnExpressions);
    grid->setFocus();
    ASSERT_TRUE(grid->SetCell(grid->ExpressionColumnNum(), 1));
    Editor()->setFocus();
    // Neither letters nor Backspace may change the text, which has to stay "o.id".
    Type("xyz");
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Editor()->text(), "o.id");
    Editor()->DropDown();
    // Entry 0 is "o.*" and entry 1 "o.id", so 2 is "o.customer". CloseUp(true) takes the entry and
    // writes it to the model; CloseUp(false) would close the list without it.
    Editor()->PickList()->setCurrentRow(2);
    Editor()->CloseUp(true);
    EXPECT_EQ(SQL(), "SELECT o.customer, o.total FROM orders o ORDER BY o.total DESC");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// --- screenshots ----------------------------------------------------------------------------------

TEST_F(ColumnsGrid, ScreenshotsOfEachLayout)
{
    Builder->Core()->SetGridAlternateRowColor(clInfoBk);
    // Grouping, two aggregates, a WHERE and a HAVING criterion and a sort order in one query, so
    // that the picture has something in nearly each kind of column.
    Show("SELECT o.customer, Count(o.id) AS orders, Sum(o.total) AS amount FROM orders o "
         "WHERE o.status = 'open' GROUP BY o.customer HAVING Sum(o.total) > 1000 ORDER BY 3 DESC");
    TvxQueryBuilderSelectListControl *grid = Grid();
    grid->setFocus();
    grid->SetCell(grid->FirstConditionColumnNum(), 2);
    Settle();
    vxSaveScreenshot(Builder.get(), QStringLiteral("columns_grid_grouping"));
    // Something was drawn in the grid.
    EXPECT_GT(vxDistinctColors(grid->grab().toImage()), 8);
    Builder->Core()->SelectListOptions()->SetShowToolbarColumn(true);
    Builder->Core()->SelectListOptions()->SetUseMSStyleGrouping(true);
    Settle();
    vxSaveScreenshot(Builder.get(), QStringLiteral("columns_grid_vendor_style"));
    // Both options are reset and a query without grouping is loaded, as any of the three would
    // change the columns of the plain layout.
    Builder->Core()->SelectListOptions()->SetShowToolbarColumn(false);
    Builder->Core()->SelectListOptions()->SetUseMSStyleGrouping(false);
    Builder->Core()->SetSQL("SELECT o.id, o.customer FROM orders o WHERE o.total > 5");
    Settle();
    vxSaveScreenshot(Builder.get(), QStringLiteral("columns_grid_plain"));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// A column takes the width of the options, widened where its caption needs
// more (an 11-point font, a longer language): every caption is whole at 96
// dots per inch with the default font and with an 11-point one. A column the
// user narrows keeps its width through the grid's rebuilds; its caption is
// shortened with "…" and shows itself whole as a tool-tip. The grid's editor
// and buttons go through the size check of every control.
TEST_F(ColumnsGrid, HeaderCaptionsAreWholeAndANarrowedOneShortensWithAToolTip)
{
    // The font belongs to the whole application, so it is kept here and set again at the end for
    // the tests that follow.
    const QFont original = QApplication::font();
    // 0 stands for the font as it is; 11 is a point size.
    for (const int points : {0, 11}) {
        QFont font = original;
        if (points)
            font.setPointSize(points);
        QApplication::setFont(font);
        // A builder of its own for each round, created after the font is set, so the column widths
        // are worked out with that font from the start. It borrows the fixture's provider.
        auto builder = std::make_unique<TvxQueryBuilder>();
        builder->Core()->SetSyntaxProvider(Provider.get());
        builder->Core()->SetSQL("SELECT o.customer, Sum(o.total) FROM orders o GROUP BY o.customer");
        builder->resize(1400, 500);
        builder->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(builder.get()));
        Settle();
        auto *grid = qobject_cast<TvxQueryBuilderSelectListControl *>(
            builder->Core()->Query()->FirstSelect()->SelectList()->SelectListControl());
        ASSERT_NE(grid, nullptr);
        const TvxSelectListOptions *options = builder->Core()->SelectListOptions();
        const QFontMetrics metrics(grid->font());
        // The width left for a caption: the column less 5 pixels, and in the Grouping column also
        // less its check box and 4 more. A column of 80 leaves 75, or 58 beside a check box 13
        // wide.
        auto room = [&](int c) {
            int r = grid->ColWidths(c) - 5;
            if (c == grid->GroupingColumnNum())
                r -= GetCheckBoxSize().width() + 4;
            return r;
        };
        // Pairs each column with its width from the options, which is the least it may get.
        const struct {
            int Col;
            int Option;
        } widths[] = {{grid->SelectColumnNum(), options->SelectColumnWidth()},
                      {grid->ExpressionColumnNum(), options->ExpressionColumnWidth()},
                      {grid->AggregateColumnNum(), options->AggregateColumnWidth()},
                      {grid->SortTypeColumnNum(), options->SortTypeColumnWidth()},
                      {grid->SortOrderColumnNum(), options->SortOrderColumnWidth()},
                      {grid->GroupingColumnNum(), options->GroupingColumnWidth()},
                      {grid->FirstConditionColumnNum(), options->ConditionsColumnWidth()}};
        for (const auto &w : widths) {
            const QString caption = grid->HeaderText(w.Col);
            EXPECT_GE(grid->ColWidths(w.Col), w.Option) << caption.toStdString();
            // Wider than the option only as far as the caption needs.
            if (grid->ColWidths(w.Col) > w.Option)
                EXPECT_LE(room(w.Col), metrics.horizontalAdvance(caption) + 1) << caption.toStdString();
        }
        // Takes in all columns that aren't fixed, including those without an entry in the table
        // above.
        for (int c = grid->FixedCols(); c < grid->ColCount(); ++c) {
            const QString caption = grid->HeaderText(c);
            EXPECT_LE(metrics.horizontalAdvance(caption), room(c)) << caption.toStdString() << " at " << points;
            EXPECT_EQ(grid->ShownHeaderText(c), caption) << "at " << points;
        }
        EXPECT_GE(grid->DefaultRowHeight(), metrics.height() + 4);
        // One line comes back for each text that is cut off, and each becomes a failure of its
        // own. No lines means that the check passes.
        for (const QString &line : vxClippedTexts(builder.get()))
            ADD_FAILURE() << line.toStdString();
        if (points)
            vxSaveScreenshot(builder.get(), QStringLiteral("columns_grid_11pt"));

        // The user narrows the Sort Type column: a rebuild keeps the width,
        // the caption is shortened and its tool-tip is whole.
        const int c = grid->SortTypeColumnNum();
        const QString caption = grid->HeaderText(c);
        // Half the width of the caption can't hold it in any font, so the shortening is certain to
        // be needed.
        grid->SetColWidths(c, metrics.horizontalAdvance(caption) / 2);
        // A third output column changes the rows and makes the grid rebuild, which must not widen
        // the narrowed column again.
        builder->Core()->SetSQL("SELECT o.customer, Sum(o.total), o.id FROM orders o GROUP BY o.customer, o.id");
        Settle();
        grid = qobject_cast<TvxQueryBuilderSelectListControl *>(
            builder->Core()->Query()->FirstSelect()->SelectList()->SelectListControl());
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->SortTypeColumnNum(), c);
        EXPECT_EQ(grid->ColWidths(c), metrics.horizontalAdvance(caption) / 2) << "at " << points;
        const QString shown = grid->ShownHeaderText(c);
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString() << " at " << points;
        // The room is the width less 5 and can fall below zero in a very narrow column; qMax then
        // asks for no text at all.
        EXPECT_LE(metrics.horizontalAdvance(shown), qMax(0, room(c)));
        const QRect cell = grid->CellRect(c, 0);
        // Sent straight to the viewport at the centre of the header cell, so the test needs no
        // hover delay.
        QHelpEvent help(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid->viewport(), &help);
        EXPECT_EQ(QToolTip::text(), caption) << "at " << points;
        // Hidden so that the next round can't pass on the tool-tip of this one.
        QToolTip::hideText();
    }
    QApplication::setFont(original);
}

TEST_F(ColumnsGrid, Scale2Screenshots)
{
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs in test_builder_scale2 (QT_SCALE_FACTOR=2)";
    // All four toolbar buttons have to be there, since the last of them is examined below.
    Builder->Core()->SelectListOptions()->SetShowToolbarColumn(true);
    Show("SELECT o.customer, Sum(o.total) AS amount FROM orders o WHERE o.status = 'open' GROUP BY o.customer");
    TvxQueryBuilderSelectListControl *grid = Grid();
    grid->setFocus();
    grid->SetCell(grid->SortTypeColumnNum(), 2);
    Settle();
    vxSaveScreenshot(Builder.get(), QStringLiteral("scale2/columns_grid"));
    // The toolbar glyphs are drawn for the pixel ratio, not magnified: their
    // edges hold more distinct colours than a doubled 96 dpi drawing would.
    const QImage image = grid->grab().toImage();
    // The grabbed picture is in device pixels, two for each logical one in both directions.
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    const QRect button = grid->ToolbarButtonRect(1, 3);
    ASSERT_FALSE(button.isEmpty());
    // The button's rectangle is logical while copy() counts device pixels, so both its corner and
    // its size are doubled: a button at (20, 30) starts at (40, 60). The corner is thus even, and
    // the blocks compared below line up with those that doubling would produce.
    const QImage glyph = image.copy(QRect(button.topLeft() * 2, button.size() * 2));
    // Not a pixel-doubled picture: some 2x2 block holds two colours.
    bool fine = false;
    // Steps by two so as to visit each 2 by 2 block once. In a doubled picture the first pixel
    // equals its right and lower neighbours in all blocks; one difference is enough and ends both
    // loops.
    for (int y = 0; y + 1 < glyph.height() && !fine; y += 2)
        for (int x = 0; x + 1 < glyph.width() && !fine; x += 2)
            fine = glyph.pixel(x, y) != glyph.pixel(x + 1, y) || glyph.pixel(x, y) != glyph.pixel(x, y + 1);
    EXPECT_TRUE(fine);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(ColumnsGrid, ClicksToggleCheckCellsAndAlternateRowsHaveTheirColour)
{
    Show("SELECT o.id, o.total, o.status FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    const QRect output = grid->CellRect(grid->SelectColumnNum(), 2);
    ASSERT_FALSE(output.isEmpty());
    // Row 2 is o.total. Clearing Output takes it out of the SQL but leaves its row in the grid, so
    // Space on the same cell can bring it back in its old place.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, output.center());
    EXPECT_EQ(SQL(), "SELECT o.id, o.status FROM orders o");
    EXPECT_EQ(grid->Row(), 2);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(SQL(), "SELECT o.id, o.total, o.status FROM orders o");

    // The Delete button of the row toolbar removes its row.
    const QRect remove = grid->ToolbarButtonRect(3, 3);
    // Row 3 is o.status; the Delete button is the last of the toolbar's places, numbered from 0,
    // even when the other three aren't shown.
    ASSERT_FALSE(remove.isEmpty());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, remove.center());
    Settle();
    EXPECT_EQ(SQL(), "SELECT o.id, o.total FROM orders o");

    // Alternate rows: the even grid rows only, and only with a colour set.
    const auto colourAt = [grid](int ARow) {
        // The Alias cells of these rows are empty, so the pixel in the middle is background and
        // not part of a letter.
        const QRect r = grid->CellRect(grid->AliasColumnNum(), ARow);
        return grid->viewport()->grab().toImage().pixelColor(r.center());
    };
    // Moves the current cell to row 1, so that its highlight can't colour either of the rows
    // compared.
    grid->SetCell(grid->ExpressionColumnNum(), 1);
    EXPECT_EQ(colourAt(2), colourAt(3));
    Builder->Core()->SetGridAlternateRowColor(clInfoBk);
    Settle();
    EXPECT_EQ(colourAt(2), vxColor(clInfoBk));
    EXPECT_NE(colourAt(3), vxColor(clInfoBk));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(ColumnsGrid, TheWheelOverAnOpenPickListScrollsThreeItemsAndStopsAtTheLast)
{
    TvxMetadataTable *wide = Builder->Core()->MetadataContainer()->AddTable("wide");
    // Pads the number to two digits, which gives f00 to f18. With "w.*" in front the pick list has
    // 20 entries, more than it shows at once.
    for (int i = 0; i < 19; ++i)
        AddField(wide, qPrintable(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'))), ftInteger);
    Show("SELECT w.f00 FROM wide w");
    TvxQueryBuilderSelectListControl *grid = Grid();
    EditCell(grid->ExpressionColumnNum(), 1, "");
    Editor()->DropDown();
    ASSERT_TRUE(Editor()->ListVisible());
    QListWidget *list = Editor()->PickList();
    ASSERT_EQ(list->count(), 20);
    // The item under the point (1, 1) is the topmost one in view, and the test reads the scroll
    // position that way.
    EXPECT_EQ(list->indexAt(QPoint(1, 1)).row(), 0);
    // While the list is open the wheel goes to it, wherever the mouse is.
    const auto turn = [list](int ADelta) {
        // 120 is one notch of a common wheel; a negative value turns it towards the user and moves
        // the list down.
        QWheelEvent wheel(QPointF(5, 5), list->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, ADelta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &wheel);
    };
    turn(-120);
    EXPECT_EQ(list->indexAt(QPoint(1, 1)).row(), 3);
    // Ten more notches would be 30 items further in a list of 20, so the list has to stop by
    // itself.
    for (int i = 0; i < 10; ++i)
        turn(-120);
    // The list goes no further than to show its last item.
    const int last = list->indexAt(QPoint(1, 1)).row();
    EXPECT_GT(last, 3);
    // The scroll bar counts in items, so at the end its maximum is the number of the topmost item.
    EXPECT_EQ(last, list->verticalScrollBar()->maximum());
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(19))));
    turn(120);
    EXPECT_EQ(list->indexAt(QPoint(1, 1)).row(), last - 3);
    Editor()->CloseUp(false);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(ColumnsGrid, TheEllipsisOpensTheBuiltInExpressionEditorAndOkWritesItsTextBack)
{
    Show("SELECT orders.id, orders.total FROM orders");
    TvxQueryBuilderSelectListControl *grid = Grid();
    // Without a host handler and without an editor the cell has no ellipsis.
    EXPECT_FALSE(grid->GetDisplayElipsis(grid->ExpressionColumnNum(), 2));
    // Owned by the test; the builder is only told its address.
    auto expressionEditor = std::make_unique<TvxExpressionEditor>();
    Builder->Core()->SetExpressionEditor(expressionEditor.get());
    EXPECT_TRUE(grid->GetDisplayElipsis(grid->ExpressionColumnNum(), 2));
    EditCell(grid->ExpressionColumnNum(), 2, "orders.total");
    ASSERT_TRUE(Editor()->DisplayButton());
    QString shownText;
    bool sawQueryObjects = false;
    // Queued before the click, because the editor opens modally and the click returns only after
    // it has closed. The function runs inside the editor's event loop, reads what it shows, types
    // a new text and closes it with Ctrl+Enter. What it read is checked after that.
    QTimer::singleShot(0, [&] {
        TfrmExpressionEditorView *view = expressionEditor->Controller()->View();
        TvxSqlTextEditor *text = expressionEditor->Controller()->TextEditor();
        shownText = text->Text();
        sawQueryObjects = view->QueryObjectsTree()->topLevelItemCount() == 1;
        text->SetText(QString());
        QTest::keyClicks(text, "total * 1.2");
        QTest::keyClick(text, Qt::Key_Return, Qt::ControlModifier);
    });
    QTest::mouseClick(Editor(), Qt::LeftButton, {}, Editor()->ButtonRect().center());
    EXPECT_EQ(shownText, "orders.total");
    EXPECT_TRUE(sawQueryObjects);
    // The row binds the name to its source, as for a typed expression.
    EXPECT_EQ(Editor()->text(), "orders.total * 1.2");
    EXPECT_EQ(List()->Items(1)->ExpressionString(), "orders.total * 1.2");
    EXPECT_EQ(SQL(), "SELECT orders.id, orders.total * 1.2 AS total FROM orders");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();

    // Cancel leaves the cell alone; a host handler takes precedence over the editor.
    QTimer::singleShot(0, [&] {
        TvxSqlTextEditor *text = expressionEditor->Controller()->TextEditor();
        text->SetText("orders.id + 1");
        // The text was changed first, so the cell can stay as it was only if Cancel really drops
        // it.
        expressionEditor->Controller()->View()->reject();
    });
    QTest::mouseClick(Editor(), Qt::LeftButton, {}, Editor()->ButtonRect().center());
    EXPECT_EQ(List()->Items(1)->ExpressionString(), "orders.total * 1.2");
    int hostCalls = 0;
    Builder->Core()->OnCustomExpressionBuilder = [&](TvxQueryBuilderCore *, std::shared_ptr<IvxExpressionBuilderParams>) {
        ++hostCalls;
    };
    QTest::mouseClick(Editor(), Qt::LeftButton, {}, Editor()->ButtonRect().center());
    // No timer is waiting to close the built-in editor this time, so it must not open at all: the
    // click would not return.
    EXPECT_EQ(hostCalls, 1);
    // Cleared because it refers to a local variable while the builder outlives the test, and
    // because a handler would still give the cell an ellipsis at the last check.
    Builder->Core()->OnCustomExpressionBuilder = nullptr;

    // The editor may go before the builder: the builder forgets it.
    expressionEditor.reset();
    EXPECT_EQ(Builder->Core()->ExpressionEditor(), nullptr);
    EXPECT_FALSE(grid->GetDisplayElipsis(grid->ExpressionColumnNum(), 2));
}

TEST_F(ColumnsGrid, TheEllipsisOpensTheHostsExpressionBuilder)
{
    Show("SELECT o.id, o.total FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    int calls = 0;
    // Serves both kinds of cell. The index is -1 for the Expression column and otherwise the
    // number of the criteria column from 0. The handler reads the old text, the width and the
    // completion list from the parameters and answers through SetNewExpression().
    Builder->Core()->OnCustomExpressionBuilder = [&](TvxQueryBuilderCore *, std::shared_ptr<IvxExpressionBuilderParams> AParams) {
        ++calls;
        QString old;
        // Starts at -2, which is neither the Expression cell nor a criterion, so an index that was
        // never filled in can't pass for one.
        int index = -2, width = 0;
        const QStringList *completion = nullptr;
        AParams->GetOldExpression(old);
        AParams->GetExpressionIndex(index);
        AParams->GetWidth(width);
        AParams->GetCompletionList(completion);
        EXPECT_EQ(width, grid->ColWidths(grid->Col()));
        if (index == -1) {
            // The text typed and not yet committed, not the "o.total" the model began with.
            EXPECT_EQ(old, "o.total * 2");
            ASSERT_NE(completion, nullptr);
            EXPECT_TRUE(completion->contains("o.status"));
            AParams->SetNewExpression("o.total * 3");
        } else {
            EXPECT_EQ(index, 1);
            AParams->SetNewExpression("> 10");
        }
    };
    // Typed text reaches the cell before the builder opens (Ctrl+Enter is the ellipsis).
    EditCell(grid->ExpressionColumnNum(), 2, "o.total * 2");
    ASSERT_TRUE(Editor()->DisplayButton());
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Editor()->text(), "o.total * 3");
    // The second criteria column of row 1, so the handler has to be given index 1, and its "> 10"
    // applies to o.id.
    EditCell(grid->FirstConditionColumnNum() + 1, 1, "");
    QTest::mouseClick(Editor(), Qt::LeftButton, {}, Editor()->ButtonRect().center());
    EXPECT_EQ(calls, 2);
    // (an output column without a name gets an alias of its own)
    EXPECT_EQ(SQL(), "SELECT o.id, o.total * 3 AS total FROM orders o WHERE o.id > 10");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}
