// The fields list of a box, the link lines and their painters, and the join
// properties dialog on Qt's offscreen platform: ticking fields changes the
// select list and the SQL, dragging a field onto another box's field joins
// the two, the line's geometry, hit test, keys and menu, the painters'
// marks, and the dialog's rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>

#include "builder/vxLinkPropsForm.h"
#include "builder/vxQBDatasourceControl.h"
#include "builder/vxQBFieldsList.h"
#include "builder/vxQBLinkControl.h"
#include "builder/vxQBLinkPainters.h"
#include "builder/vxQBWorkArea.h"
#include "builder/vxQueryBuilder.h"
#include "builder/vxQueryTabSheets.h"
#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "widgets/vxQBGraphics.h"
#include "core/vxQBLocalizer.h"
#include "dialects/msaccess/vxACCESSSynProvider.h"
#include "dialects/mssql/vxMSSQLSynProvider.h"
#include "dialects/oracle/vxOracleSynProvider.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "core/vxSQLContext.h"
#include "core/vxASTTokens.h"
#include "model/vxDatasource.h"
#include "model/vxLink.h"
#include "model/vxLinkPainters.h"
#include "model/vxMenuModel.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

namespace {

// The SQL on one line with its keywords in capitals.
QString Flat(QString AText)
{
    // The pattern is built once and kept, being static. It matches the words in just this
    // spelling, so "Select" is raised to "SELECT" while a field named "select" or a word that is
    // in capitals already stays as it is. A keyword outside the list, such as "Order", comes
    // through unchanged, so a test that expects one in capitals must add it here.
    static const QRegularExpression keywords(
        QStringLiteral("\\b(Select|From|Where|Inner|Left|Right|Full|Outer|Cross|Apply|Join|On|And|As)\\b"));
    // simplified() turns line breaks and indents into single blanks and trims the ends, so the
    // expected strings do not depend on how the builder lays out its SQL.
    AText = AText.simplified();
    QString result;
    qsizetype last = 0;
    // Each round copies the gap since the previous match and then the match in capitals. In
    // "Select a From t" the first match ends at 6, so the second round copies " a " from 6 up to 9
    // and adds "FROM".
    for (auto it = keywords.globalMatch(AText); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += AText.mid(last, match.capturedStart() - last) + match.captured().toUpper();
        last = match.capturedEnd();
    }
    // The text after the last keyword. Without a match last is still 0 and the whole text comes
    // back.
    return result + AText.mid(last);
}

// Gives each test a fresh builder over a small catalog, with the universal dialect unless the test
// calls UseProvider again. The helpers find boxes, rows and lines through the live query, by alias
// and field name, and send events straight to the widgets. Messages the builder reports gather in
// Errors, and TearDown fails the test if there are some, so even a test that checks nothing about
// errors covers them.
class FieldsAndLinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shutdown comes first so that the startup does not depend on what ran earlier in the
        // same process.
        ShutdownLocalizer();
        StartupLocalizer();
        UseProvider(std::make_unique<TvxUniversalSyntaxProvider>());
    }
    // Replaces dialect and builder together. A test that wants another dialect calls this before
    // Show and before it sets handlers or options, because these belong to the builder that is
    // thrown away here.
    void UseProvider(std::unique_ptr<TvxBaseSyntaxProvider> AProvider)
    {
        // The old builder must go before its provider: the core was given the bare pointer from
        // Provider.get(), so assigning the new provider first would destroy the old one under a
        // builder that still points to it.
        Builder.reset();
        Provider = std::move(AProvider);
        Builder = std::make_unique<TvxQueryBuilder>();
        Builder->Core()->SetSyntaxProvider(Provider.get());
        Builder->Core()->TreeOptions()->SetTreeVisible(false);
        Builder->Core()->TreeOptionsMetadata()->SetTreeVisible(false);
        // Errors are collected here and judged in TearDown. Set before the catalog is filled, so
        // messages from that step count as well.
        Builder->OnError = [this](QObject *, const QString &AMessage) { Errors << AMessage; };
        TvxMetadataContainer *catalog = Builder->Core()->MetadataContainer();
        // Customers and Orders are pointed at the new catalog on each call, so a pointer taken
        // before UseProvider must not be used after it. The order of the fields matters: tests
        // address them by index, such as item 1 of orders for "cid" and item 2 of customers for
        // "city".
        Customers = catalog->AddTable("customers");
        for (const char *f : {"id", "name", "city"})
            Customers->Fields()->AddField(f);
        // Marks "id" as the key field of customers, the field that the relation test also uses as
        // the parent side.
        Customers->Fields()->Items(0)->SetPrimaryKey(true);
        Orders = catalog->AddTable("orders");
        for (const char *f : {"id", "cid", "total", "note"})
            Orders->Fields()->AddField(f);
        catalog->AddTable("items")->Fields()->AddField("oid");
    }
    void TearDown() override
    {
        // Same order as in UseProvider: builder first, then the provider it points to. The errors
        // are checked last so that messages reported while the builder is destroyed still fail the
        // test.
        Builder.reset();
        Provider.reset();
        ShutdownLocalizer();
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    }
    // The window has to be active and hold the focus before the tests can rely on key events and
    // hasFocus(). Call it after UseProvider, since a new builder starts out hidden.
    void Show(int AWidth = 900, int AHeight = 600)
    {
        Builder->resize(AWidth, AHeight);
        Builder->show();
        Builder->activateWindow();
        Builder->setFocus();
        Settle();
    }
    static void Settle()
    {
        // One pass may handle an event that posts another, such as a change that posts a repaint
        // or a rebuild, so several passes are made. The number is fixed: this does not wait for a
        // timer that is due later.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    void SetSQL(const QString &ASQL)
    {
        Builder->Core()->SetSQL(ASQL);
        Settle();
    }
    QString SQL() const { return Flat(Builder->Core()->SQL()); }
    TvxUnionSubQuery *Member() const { return Builder->Query()->ActiveUnionSubquery(); }
    TvxQueryBuilderWorkArea *Pane() const
    {
        // The casted page is used at once, so the active member must have its tab sheet by now;
        // the tests reach this after Show and SetSQL.
        return qobject_cast<TvxUnionSubQueryTabSheet *>(Member()->UnionPage())->WorkArea();
    }
    // The child widget that is the parent of the link lines. Positions of lines and boxes are
    // compared in its coordinates, and clicks meant for a line are sent to it.
    QWidget *Canvas() const { return Pane()->WorkArea(); }
    QList<TvxDatasource *> Sources() const { return Member()->FromClause()->GetDatasources(); }
    TvxDatasource *Source(const QString &AName) const
    {
        // Compares the name used in the query, with case: for "customers c" that is "c", not
        // "customers". The answer is nullptr for an unknown name, and Box and List use it without
        // a check, so pass them aliases that the current SQL contains.
        for (TvxDatasource *ds : Sources())
            if (ds->NameInQuery() == AName)
                return ds;
        return nullptr;
    }
    static TvxQueryBuilderDataSourceControl *Box(TvxDatasource *ADatasource)
    {
        return dynamic_cast<TvxQueryBuilderDataSourceControl *>(ADatasource->DSControl());
    }
    TvxQueryBuilderDatasourceFieldsList *List(const QString &AName) const
    {
        // Looked up anew on each call, so it follows the query after a SetSQL. A pointer that a
        // test keeps is good for as long as the box exists.
        return Box(Source(AName))->FieldsList();
    }
    QList<TvxLink *> Links() const { return Member()->FromClause()->GetLinksRecursive(); }
    static TvxQueryBuilderLinkControl *Line(TvxLink *ALink)
    {
        return qobject_cast<TvxQueryBuilderLinkControl *>(ALink->LinkControl());
    }
    static int Row(TvxQueryBuilderDatasourceFieldsList *AList, const QString &AText)
    {
        // The whole text must match, and the first such row wins. The asterisk row is found in the
        // same way, under "*". Without a match the answer is -1, which callers check before they
        // use it.
        for (int i = 0; i < AList->Count(); ++i)
            if (AList->item(i)->text() == AText)
                return i;
        return -1;
    }
    static QPoint RowPoint(TvxQueryBuilderDatasourceFieldsList *AList, int ARow, bool ACheckBox)
    {
        // The point is in viewport coordinates, which is where the events go. With a row that
        // starts at 0 and a check width of 16, the check box point is at x 8 and the other at x
        // 36, well inside the name.
        const QRect r = AList->ItemRect(ARow);
        return QPoint(ACheckBox ? r.left() + AList->CheckWidth() / 2 : r.left() + AList->CheckWidth() + 20,
                      r.center().y());
    }
    static void ClickCheck(TvxQueryBuilderDatasourceFieldsList *AList, const QString &AText)
    {
        const int row = Row(AList, AText);
        // A fatal check leaves just this helper, not the test that called it, so the test goes on
        // and its next SQL check fails too. The streamed text tells which field was missing.
        ASSERT_GE(row, 0) << AText.toStdString();
        QTest::mouseClick(AList->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(AList, row, true));
        Settle();
    }
    // A drag of ASourceField of ASource over the row ATarget of the box
    // ATargetList; answers whether the list accepts it, and drops when asked.
    bool DragField(const QString &ASource, const QString &ASourceField, const QString &ATarget,
                   const QString &ATargetField, bool ADrop)
    {
        TvxDatasource *source = Source(ASource);
        // A name that is not found leaves field null, and a null field is how the drag data
        // describes the asterisk row. A misspelt source field would therefore drag "*" instead of
        // failing here.
        TvxMetadataField *field = nullptr;
        for (int i = 0; i < source->Fields()->Count(); ++i)
            if (source->Fields()->Items(i)->NameStr() == ASourceField)
                field = source->Fields()->Items(i);
        // No real drag is started. The data lives on the stack, which is enough because sendEvent
        // returns after the event was handled.
        QMimeData data;
        data.setData(TvxQueryBuilderDatasourceFieldsList::FieldMimeType(),
                     TvxQueryBuilderDatasourceFieldsList::FieldMimeData(Builder.get(), source, field));
        TvxQueryBuilderDatasourceFieldsList *target = List(ATarget);
        const int row = Row(target, ATargetField);
        // EXPECT and not ASSERT, as a fatal check cannot be used in a function that returns a
        // value.
        EXPECT_GE(row, 0);
        const QPoint at = RowPoint(target, row, false);
        // Qt delivers an enter before the first move, so the list gets the same sequence here. The
        // answer is taken from the move, which carries the position over the target row.
        QDragEnterEvent enter(at, Qt::LinkAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target->viewport(), &enter);
        QDragMoveEvent move(at, Qt::LinkAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target->viewport(), &move);
        const bool accepted = move.isAccepted();
        // As in a real drag, a drop follows just an accepted move. The result tells whether the
        // row accepted the drag, not whether a link came out of it: a handler or a message box may
        // still refuse the drop, and tests check Links() for that.
        if (ADrop && accepted) {
            QDropEvent drop(QPointF(at), Qt::LinkAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target->viewport(), &drop);
            Settle();
        }
        return accepted;
    }
    // Answers the message box that opens next with AButton.
    static void AnswerNextBox(QMessageBox::StandardButton AButton, QString *AText = nullptr)
    {
        // The box runs its own event loop and blocks the caller, so the answer is queued
        // beforehand and fires inside that loop. Call this right before the action that opens the
        // box: a Settle() or SetSQL() in between would use up the timer while no box is open.
        // DragField is fine, since it processes events after the drop and not before.
        QTimer::singleShot(0, [AButton, AText] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // The text is copied before the click, because the click closes the box. AText has to
            // live until then.
            if (AText)
                *AText = box->text();
            // The box must offer this standard button, as button() answers null for one it does
            // not have.
            box->button(AButton)->click();
        });
    }
    static TvxMenuItem *MenuItem(TvxMenuItem *AParent, const QString &APrefix)
    {
        // Looks at the direct children alone, so an item of a submenu needs its submenu as the
        // parent. Matching the start lets a test leave out the rest of a caption, such as the
        // object name in brackets.
        for (int i = 0; i < AParent->Count(); ++i)
            if (AParent->Items(i)->Caption.startsWith(APrefix))
                return AParent->Items(i);
        return nullptr;
    }
    // Puts the two boxes at the given places (content coordinates).
    void Place(const QString &AName, const QRect &ARect)
    {
        // The lines follow the box through events, hence the settling; tests that read exact
        // points also call UpdateLinkGeometry.
        Box(Source(AName))->SetBounds(ARect);
        Settle();
    }

    // Declared before Builder on purpose: members are destroyed in reverse order, so the builder
    // goes before the provider it points to even when TearDown did not run.
    std::unique_ptr<TvxBaseSyntaxProvider> Provider;
    std::unique_ptr<TvxQueryBuilder> Builder;
    // Both tables belong to the builder's catalog and go with it; the fixture does not delete
    // them.
    TvxMetadataTable *Customers = nullptr;
    TvxMetadataTable *Orders = nullptr;
    QStringList Errors;
};

} // namespace

// --- the fields list ------------------------------------------------------------------------------

TEST_F(FieldsAndLinks, TypeTextsFollowTheDialectAndTheCase)
{
    // The fields are made without an owner, on the builder's SQL context, so no box or table is
    // needed to test the text.
    TvxMetadataField varchar(nullptr, Builder->Core()->SQLContext());
    varchar.SetNameStr("v");
    varchar.SetFieldTypeName("VARCHAR");
    varchar.SetSize(50);
    TvxMetadataField numeric(nullptr, Builder->Core()->SQLContext());
    numeric.SetNameStr("n");
    numeric.SetFieldTypeName("NUMERIC");
    // Precision and scale are set to the dialect's own defaults. They then add nothing to the text
    // and the type is shown as plain "numeric", whereas 10 and 2 on the third field give
    // "numeric(10,2)".
    numeric.SetPrecision(Provider->GetDefaultTypePrecision("numeric"));
    numeric.SetScale(Provider->GetDefaultTypeScale("numeric"));
    TvxMetadataField money(nullptr, Builder->Core()->SQLContext());
    money.SetNameStr("m");
    money.SetFieldTypeName("numeric");
    money.SetPrecision(10);
    money.SetScale(2);
    // One row for each field and letter case. The stored type name is in capitals for two of the
    // fields and in lower case for the third, so the text is shown to follow the option and not
    // the stored spelling.
    struct TCase
    {
        TvxMetadataField *Field;
        TvxFieldTypeCase Case;
        const char *Text;
    } cases[] = {
        {&varchar, ftcLowerCase, "varchar(50)"},  {&numeric, ftcLowerCase, "numeric"},
        {&varchar, ftcCapitalize, "Varchar(50)"}, {&numeric, ftcCapitalize, "Numeric"},
        {&varchar, ftcUpperCase, "VARCHAR(50)"},  {&money, ftcLowerCase, "numeric(10,2)"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TvxQueryBuilderDatasourceFieldsList::FieldTypeText(c.Field, Provider.get(), c.Case), c.Text)
            << c.Text;
}

TEST_F(FieldsAndLinks, TickingFieldsAddsAndRemovesSelectRows)
{
    Show();
    SetSQL("SELECT c.name FROM customers c");
    TvxQueryBuilderDatasourceFieldsList *list = List("c");
    ASSERT_EQ(list->item(0)->text(), "*");
    // A ticked field is added at the end of the select list, and unticking removes its row
    // wherever it stands. Each step below starts from the SQL the step before left, so the order
    // of the clicks matters.
    ClickCheck(list, "id");
    EXPECT_EQ(SQL(), "SELECT c.name, c.id FROM customers c");
    EXPECT_TRUE(list->Checked(Row(list, "id")));
    ClickCheck(list, "name");
    EXPECT_EQ(SQL(), "SELECT c.id FROM customers c");
    // "*" stands for all fields of the object.
    ClickCheck(list, "*");
    EXPECT_EQ(SQL(), "SELECT c.id, c.* FROM customers c");
    ClickCheck(list, "*");
    EXPECT_EQ(SQL(), "SELECT c.id FROM customers c");
    // The space key toggles the focused row as a click does.
    list->SetItemIndex(Row(list, "city"));
    // The key goes to the list itself, while the mouse events go to its viewport, as Qt delivers
    // them.
    QTest::keyClick(list, Qt::Key_Space);
    Settle();
    EXPECT_EQ(SQL(), "SELECT c.id, c.city FROM customers c");
}

TEST_F(FieldsAndLinks, TickingAFieldWithARowAddsNoSecondDoubleClickAddsEveryTime)
{
    Show();
    SetSQL("SELECT c.name FROM customers c");
    TvxQueryBuilderDatasourceFieldsList *list = List("c");
    TvxSelectList *select = Member()->SelectList();
    // An unchecked row of the field (output off) is reused by the tick.
    TvxSelectItem *hidden = select->AddField(Source("c"), QStringLiteral("city"));
    // With its output off the row stays in the select list but leaves the SQL. This is why the
    // test compares the row count as well: a second row for "city" would give the same SQL.
    hidden->SetSelectUI(false);
    Settle();
    const int rows = select->Count();
    ClickCheck(list, "city");
    EXPECT_EQ(select->Count(), rows);
    EXPECT_EQ(SQL(), "SELECT c.name, c.city FROM customers c");
    const int row = Row(list, "name");
    // A double click on the name adds a row each time, even though the field is selected already.
    // The extra rows get the aliases name1 and name2, which keeps the output names apart.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(list, row, false));
        Settle();
    }
    EXPECT_EQ(SQL(), "SELECT c.name, c.city, c.name AS name1, c.name AS name2 FROM customers c");
    // A double click on the check boxes is swallowed.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(list, row, true));
    Settle();
    // Still three: the first row and the two added by the double clicks above. A double click that
    // was not swallowed would have changed the count.
    EXPECT_EQ(SQL().count("c.name"), 3);
}

TEST_F(FieldsAndLinks, VetoedTickPutsTheMarkBackAndEventsFire)
{
    Show();
    SetSQL("SELECT c.name FROM customers c");
    TvxQueryBuilderDatasourceFieldsList *list = List("c");
    QStringList events;
    // The handlers capture this by reference, so changing it below switches them from refusing to
    // allowing without installing them again.
    bool allow = false;
    TvxQueryBuilderCore *core = Builder->Core();
    // The handler may get a null field, which stands for the asterisk row, and so it checks before
    // it asks for the name. The other handlers use the field directly, so this test must tick
    // named fields and not "*".
    core->OnDatasourceFieldAdding = [&](TvxQueryBuilderCore *, TvxUnionSubQuery *AMember, TvxDatasource *ADs,
                                        TvxMetadataField *AField, bool &AAllow) {
        EXPECT_EQ(AMember, Member());
        events << "adding " + ADs->NameInQuery() + "." + (AField ? AField->NameStr() : "*");
        AAllow = allow;
    };
    core->OnDatasourceFieldAdded = [&](TvxQueryBuilderCore *, TvxUnionSubQuery *, TvxDatasource *,
                                       TvxMetadataField *AField, TvxSelectItem *AItem) {
        EXPECT_NE(AItem, nullptr);
        events << "added " + AField->NameStr();
    };
    core->OnDatasourceFieldRemoving = [&](TvxQueryBuilderCore *, TvxUnionSubQuery *, TvxDatasource *,
                                          TvxMetadataField *AField, bool &AAllow) {
        events << "removing " + AField->NameStr();
        AAllow = allow;
    };
    core->OnDatasourceFieldRemoved = [&](TvxQueryBuilderCore *, TvxUnionSubQuery *, TvxDatasource *,
                                         TvxMetadataField *AField) { events << "removed " + AField->NameStr(); };
    // While refused, a tick must leave both the SQL and the check mark as they were: "id" stays
    // clear and "name" stays ticked.
    ClickCheck(list, "id");
    EXPECT_FALSE(list->Checked(Row(list, "id"))) << "the refused mark goes back";
    ClickCheck(list, "name");
    EXPECT_TRUE(list->Checked(Row(list, "name")));
    EXPECT_EQ(SQL(), "SELECT c.name FROM customers c");
    allow = true;
    ClickCheck(list, "id");
    ClickCheck(list, "name");
    EXPECT_EQ(SQL(), "SELECT c.id FROM customers c");
    // The first two entries come from the refused clicks, which have no "added" or "removed" after
    // them. The allowed clicks give pairs, with the question before the change and the notice
    // after it.
    EXPECT_EQ(events, (QStringList{"adding c.id", "removing name", "adding c.id", "added id", "removing name",
                                   "removed name"}));
}

TEST_F(FieldsAndLinks, NoAsteriskRowWhenHidden)
{
    // Set before the SQL, so that the box is already built without the row. All other rows then
    // move up by one, and the first click must still reach the right field.
    Builder->Core()->FieldsListOptions()->SetHideAsteriskItem(true);
    Show();
    SetSQL("SELECT c.name FROM customers c");
    TvxQueryBuilderDatasourceFieldsList *list = List("c");
    EXPECT_EQ(list->item(0)->text(), "id");
    EXPECT_FALSE(list->HasAsteriskItem());
    ClickCheck(list, "id");
    EXPECT_EQ(SQL(), "SELECT c.name, c.id FROM customers c");
}

TEST_F(FieldsAndLinks, CtrlFOpensTheFilterAndFocusesIt)
{
    Show();
    SetSQL("SELECT c.name FROM customers c");
    TvxQueryBuilderDataSourceControl *box = Box(Source("c"));
    // The filter has to start collapsed, or the check after the key press would prove nothing.
    ASSERT_TRUE(box->FilterCollapsed());
    box->FieldsList()->setFocus();
    // The list needs the focus for the shortcut, which then hands the focus on to the filter's
    // edit.
    QTest::keyClick(box->FieldsList(), Qt::Key_F, Qt::ControlModifier);
    Settle();
    EXPECT_FALSE(box->FilterCollapsed());
    EXPECT_TRUE(box->FilterEditor()->hasFocus());
}

// --- linking by drag and drop -------------------------------------------------------------------

TEST_F(FieldsAndLinks, DraggingAFieldOntoAnotherBoxesFieldJoinsThem)
{
    Show();
    SetSQL("SELECT c.name, o.total FROM customers c, orders o");
    ASSERT_TRUE(Links().isEmpty());
    TvxLink *created = nullptr;
    // The handler keeps the link it was told about, so the test can check that it is the very link
    // the query holds afterwards.
    Builder->Core()->OnLinkCreated = [&](TvxQueryBuilderCore *, TvxLink *ALink) { created = ALink; };
    EXPECT_TRUE(DragField("o", "cid", "c", "id", true));
    ASSERT_EQ(Links().size(), 1);
    EXPECT_EQ(created, Links().first());
    // The drag went from o to c, yet customers stays in front: the join keeps the order of the
    // FROM clause and not that of the drag.
    EXPECT_EQ(SQL(), "SELECT c.name, o.total FROM customers c INNER JOIN orders o ON c.id = o.cid");
    // The line exists on the pane, below the boxes.
    TvxQueryBuilderLinkControl *line = Line(Links().first());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->parentWidget(), Canvas());
    EXPECT_TRUE(line->isVisible());
    // The same pair again, either way round, is refused.
    EXPECT_FALSE(DragField("o", "cid", "c", "id", false));
    EXPECT_FALSE(DragField("c", "id", "o", "cid", false));
    // Onto the same box or the "*" row: refused.
    EXPECT_FALSE(DragField("o", "cid", "o", "id", false));
    EXPECT_FALSE(DragField("o", "cid", "c", "*", false));
}

TEST_F(FieldsAndLinks, FieldDragDataNamesBuilderSourceAndField)
{
    Show();
    SetSQL("SELECT c.name, o.total FROM customers c, orders o");
    TvxDatasource *o = Source("o");
    // Index 1 is "cid" by the order in which the fixture adds the fields.
    TvxMetadataField *cid = o->Fields()->Items(1);
    QMimeData data;
    data.setData(TvxQueryBuilderDatasourceFieldsList::FieldMimeType(),
                 TvxQueryBuilderDatasourceFieldsList::FieldMimeData(Builder.get(), cid));
    TvxDatasource *decoded = nullptr;
    // The field is found again from the text in the data and must be the same object, not a copy.
    // The data source comes back through the last parameter.
    EXPECT_EQ(TvxQueryBuilderDatasourceFieldsList::FieldFromMimeData(Builder.get(), &data, &decoded), cid);
    EXPECT_EQ(decoded, o);
    // The data must not carry the field's address: the field is looked up by name, so a field that
    // was deleted during the drag is simply not found.
    EXPECT_FALSE(QString::fromUtf8(data.data(TvxQueryBuilderDatasourceFieldsList::FieldMimeType()))
                     .contains(QString::number(reinterpret_cast<quintptr>(cid), 16)));
    // Another builder's drag and a field that went are nothing.
    TvxQueryBuilder other;
    EXPECT_EQ(TvxQueryBuilderDatasourceFieldsList::FieldFromMimeData(&other, &data), nullptr);
    QMimeData gone;
    gone.setData(TvxQueryBuilderDatasourceFieldsList::FieldMimeType(),
                 (QString::number(reinterpret_cast<quintptr>(Builder.get()), 16) + "\no\n=nosuch").toUtf8());
    EXPECT_EQ(TvxQueryBuilderDatasourceFieldsList::FieldFromMimeData(Builder.get(), &gone, &decoded), nullptr);
    // decoded still held o from the call above, so this shows that a failed lookup clears it.
    EXPECT_EQ(decoded, nullptr);
    // The "*" row: no field, the data source.
    QMimeData all;
    all.setData(TvxQueryBuilderDatasourceFieldsList::FieldMimeType(),
                TvxQueryBuilderDatasourceFieldsList::FieldMimeData(Builder.get(), o, nullptr));
    // Both this and a failed lookup answer a null field. The data source tells them apart: it is
    // set for the asterisk row and null after a failure.
    EXPECT_EQ(TvxQueryBuilderDatasourceFieldsList::FieldFromMimeData(Builder.get(), &all, &decoded), nullptr);
    EXPECT_EQ(decoded, o);
}

TEST_F(FieldsAndLinks, RelationsOnlyCompatibleTypesAndTheApplicationDecide)
{
    TvxBaseSQLContext *context = Builder->Core()->SQLContext();
    // The relation ties customers.id to orders.cid. The two name lists are matched by position,
    // key against child.
    TvxMetadataQualifiedNamesList keys(nullptr, context), children(nullptr, context);
    keys.Add(QStringLiteral("id"));
    children.Add(QStringLiteral("cid"));
    // The parsed name belongs to the caller, and the unique_ptr frees it at the end of the test.
    std::unique_ptr<TastTokenIdentifier> child(context->ParseIdentifierQuoteIfNeed("orders"));
    TvxMetadataRelation *relation = Customers->OwnRelations()->AddRelation(&keys, nullptr, child.get(), &children,
                                                                          nullptr);
    Show();
    SetSQL("SELECT c.name, o.total FROM customers c, orders o");
    Builder->Core()->LinkOptions()->SetLinkManipulations(lmAllowRelationsOnly);
    // No relation joins orders.total to customers.id, so this is refused, while the pair of the
    // relation is accepted from either end.
    EXPECT_FALSE(DragField("o", "total", "c", "id", false));
    EXPECT_TRUE(DragField("o", "cid", "c", "id", false));
    EXPECT_TRUE(DragField("c", "id", "o", "cid", false));
    Builder->Core()->LinkOptions()->SetLinkManipulations(lmDeny);
    EXPECT_FALSE(DragField("o", "cid", "c", "id", false));
    Builder->Core()->LinkOptions()->SetLinkManipulations(lmAllow);
    TvxMetadataRelation *seen = nullptr;
    // The question comes during the move, with the relation found for the pair. Refusing here
    // overrides lmAllow, so the list does not accept the drag.
    Builder->Core()->OnLinkDragOver = [&](TvxQueryBuilderCore *, TvxUnionSubQuery *, TvxDatasource *,
                                          TvxMetadataField *, TvxDatasource *, TvxMetadataField *,
                                          TvxMetadataRelation *ARelation, bool &AAllow) {
        seen = ARelation;
        AAllow = false;
    };
    EXPECT_FALSE(DragField("o", "cid", "c", "id", false));
    EXPECT_EQ(seen, relation);
    // Taken off so that the next check is decided by OnLinkCreating alone.
    Builder->Core()->OnLinkDragOver = nullptr;
    // OnLinkCreating may still refuse the drop.
    Builder->Core()->OnLinkCreating = [](TvxQueryBuilderCore *, TvxUnionSubQuery *, TvxDatasource *,
                                         TvxMetadataField *, TvxDatasource *, TvxMetadataField *,
                                         TvxMetadataRelation *, bool &AAllow) { AAllow = false; };
    // The drag is accepted because OnLinkCreating is asked at the drop and not during the move.
    // DragField therefore answers true although no link is made.
    EXPECT_TRUE(DragField("o", "cid", "c", "id", true));
    EXPECT_TRUE(Links().isEmpty());
}

TEST_F(FieldsAndLinks, DefaultLinkTypeFollowsTheSideTheModelGivesTheTarget)
{
    Show();
    Builder->Core()->LinkOptions()->SetDefaultLinkType(dltLeft);
    // Dropped either way round: the link takes dltLeft when the model puts
    // the target on its left side, dltRight when on its right.
    for (bool ontoCustomers : {true, false}) {
        // Setting the SQL again removes the link of the first round, so each round joins two
        // unlinked sources and finds exactly one link.
        SetSQL("SELECT c.name, o.total FROM customers c, orders o");
        ASSERT_TRUE(ontoCustomers ? DragField("o", "cid", "c", "id", true) : DragField("c", "id", "o", "cid", true));
        ASSERT_EQ(Links().size(), 1);
        TvxLink *link = Links().first();
        // Which side the target lands on is up to the model, so it is read from the link. If the
        // drop was onto c and c is the right data source, the left type must be outer and the
        // right type inner; with c on the left it is the reverse.
        const bool targetRight = link->RightDatasource() == Source(ontoCustomers ? "c" : "o");
        // The model's dltLeft: left inner, right outer; dltRight the mirror.
        EXPECT_EQ(link->LeftType(), targetRight ? ltOuter : ltInner) << ontoCustomers;
        EXPECT_EQ(link->RightType(), targetRight ? ltInner : ltOuter) << ontoCustomers;
    }
}

TEST_F(FieldsAndLinks, LinkToAMemberJoinedByCrossApplyAsksFirst)
{
    // Needed before Show: the fixture starts with the universal dialect, and CROSS APPLY is tested
    // with the MS SQL one.
    UseProvider(std::make_unique<TvxMSSQLSyntaxProvider>());
    Show();
    SetSQL("SELECT c.name FROM customers c CROSS APPLY orders o");
    const QString before = SQL();
    ASSERT_TRUE(before.contains("CROSS APPLY", Qt::CaseInsensitive)) << before.toStdString();
    QString question;
    // Queued before the drop, because the drop does not return until the question is answered.
    AnswerNextBox(QMessageBox::Cancel, &question);
    EXPECT_TRUE(DragField("c", "id", "o", "cid", true));
    EXPECT_TRUE(question.contains("existing Cross Apply to be deleted")) << question.toStdString();
    EXPECT_TRUE(question.contains("Add a link anyway?"));
    // Cancel leaves the query as it was, although DragField answered true for the accepted move.
    EXPECT_EQ(SQL(), before);
    AnswerNextBox(QMessageBox::Yes);
    EXPECT_TRUE(DragField("c", "id", "o", "cid", true));
    EXPECT_FALSE(SQL().contains("APPLY", Qt::CaseInsensitive)) << SQL().toStdString();
    // Either order of the two fields will do; the test is about the APPLY giving way to an
    // ordinary condition.
    EXPECT_TRUE(SQL().contains("ON c.id = o.cid") || SQL().contains("ON o.cid = c.id")) << SQL().toStdString();
}

TEST_F(FieldsAndLinks, TypeAndKeyColumnsScreenshot)
{
    // The types are set before the SQL, so that the box is already sized for them when it is
    // built. Item 2, "city", gets a numeric type to show precision and scale.
    Customers->Fields()->Items(0)->SetFieldTypeName("INTEGER");
    Customers->Fields()->Items(1)->SetFieldTypeName("VARCHAR");
    Customers->Fields()->Items(1)->SetSize(50);
    Customers->Fields()->Items(2)->SetFieldTypeName("NUMERIC");
    Customers->Fields()->Items(2)->SetPrecision(10);
    Customers->Fields()->Items(2)->SetScale(2);
    Customers->Fields()->Items(1)->SetShortDescription("the name");
    Show();
    SetSQL("SELECT c.name FROM customers c");
    TvxQueryBuilderDatasourceFieldsList *list = List("c");
    // Here the letter case comes from the builder's default option, which capitalizes the names;
    // the stored names are all in capitals.
    EXPECT_EQ(list->TypeText(Row(list, "name")), "Varchar(50)");
    EXPECT_EQ(list->TypeText(Row(list, "city")), "Numeric(10,2)");
    EXPECT_EQ(list->TypeText(0), "");
    // The box is wide enough for the names and types.
    EXPECT_GE(list->viewport()->width() + 2, list->CalcOptimalWidth(true) - ScaleByDPI(24));
    vxSaveScreenshot(Box(Source("c")), "fields_list_types");
}

// --- the link line ------------------------------------------------------------------------------

TEST_F(FieldsAndLinks, LineLeavesTheLeftBoxRightwardsAndEntersTheRightBox)
{
    Show();
    SetSQL("SELECT c.name FROM customers c INNER JOIN orders o ON c.id = o.cid");
    ASSERT_EQ(Links().size(), 1);
    TvxLink *link = Links().first();
    // Placed by the link's sides and not by alias, since the model decides which data source is
    // the left one. The left box spans x 16 to 176 and the right one starts at 276, which leaves a
    // gap of 100.
    Place(link->LeftDatasource()->NameInQuery(), QRect(16, 16, 160, 200));
    Place(link->RightDatasource()->NameInQuery(), QRect(16 + 160 + 100, 16, 160, 200));
    TvxQueryBuilderLinkControl *line = Line(link);
    ASSERT_TRUE(line);
    // Brings the points up to date at once, so the checks do not depend on when the line would
    // next do so by itself.
    line->UpdateLinkGeometry();
    EXPECT_EQ(line->FirstSide(), csRight);
    EXPECT_EQ(line->SecondSide(), csLeft);
    const QRect a = Box(link->LeftDatasource())->geometry();
    const QRect b = Box(link->RightDatasource())->geometry();
    // The points are relative to the line's own window, so its position is added to compare them
    // with the boxes. With the boxes placed above, the x values are 176 and 192 for the first stub
    // and 260 and 276 for the second.
    const QPoint p0 = line->Line()[0] + line->pos(), p1 = line->Line()[1] + line->pos();
    const QPoint p2 = line->Line()[2] + line->pos(), p3 = line->Line()[3] + line->pos();
    EXPECT_EQ(p0.x(), a.x() + a.width());
    EXPECT_EQ(p1 - p0, QPoint(16, 0));
    EXPECT_EQ(p3.x(), b.x());
    EXPECT_EQ(p3 - p2, QPoint(16, 0));
    EXPECT_EQ(b.x() - (a.x() + a.width()), 100);
    // At the middle of the linked rows.
    const auto rowMiddle = [&](TvxDatasource *ADs, const QString &AField) {
        TvxQueryBuilderDatasourceFieldsList *list = Box(ADs)->FieldsList();
        // The row's rectangle is in the viewport's coordinates and is mapped to the canvas, where
        // the line's points are. The checks allow one pixel for rounding.
        return list->viewport()->mapTo(Canvas(), list->ItemRect(Row(list, AField)).center()).y();
    };
    // When customers is on the left, the line starts at "id" and ends at "cid"; otherwise the two
    // fields change places.
    const bool customersLeft = link->LeftDatasource() == Source("c");
    EXPECT_NEAR(p0.y(), rowMiddle(link->LeftDatasource(), customersLeft ? "id" : "cid"), 1);
    EXPECT_NEAR(p3.y(), rowMiddle(link->RightDatasource(), customersLeft ? "cid" : "id"), 1);
    // A field filtered out of its box: the line ends at its caption's middle.
    TvxQueryBuilderDataSourceControl *leftBox = Box(link->LeftDatasource());
    leftBox->SetFilterCollapsed(false);
    // No field of either table contains this text, so the linked row is gone from the list
    // whichever table is on the left.
    leftBox->SetFilter("zzz");
    Settle();
    line->UpdateLinkGeometry();
    const QPoint caption = leftBox->mapTo(Canvas(), leftBox->CaptionRect().center());
    EXPECT_NEAR(line->Line()[0].y() + line->y(), caption.y(), 1);
    leftBox->SetFilter(QString());
    Settle();
    // Stacked boxes with equal left edges: both stubs leave on the left and
    // the window reaches 16 + 8 pixels left of the boxes.
    Place(link->RightDatasource()->NameInQuery(), QRect(16, 300, 160, 150));
    line->UpdateLinkGeometry();
    EXPECT_EQ(line->FirstSide(), csLeft);
    EXPECT_EQ(line->SecondSide(), csLeft);
    // The stubs end at 16 - 16 = 0 and the window takes 8 more pixels as a margin, so it starts at
    // -8. A window that began at the boxes' edge would cut off the stubs.
    EXPECT_EQ(line->x(), 16 - 24);
    // Boxes 8 pixels apart: the window still covers both stub ends.
    Place(link->RightDatasource()->NameInQuery(), QRect(16 + 160 + 8, 16, 160, 200));
    line->UpdateLinkGeometry();
    const QRect window(QPoint(0, 0), line->size());
    EXPECT_TRUE(window.contains(line->Line()[1]) && window.contains(line->Line()[2]));
}

TEST_F(FieldsAndLinks, HitTestReachesSixPixelsNotSeven)
{
    // Slanted, horizontal and vertical segments.
    struct TCase
    {
        QPoint From, To, At;
        bool Hit;
    } cases[] = {
        {{0, 10}, {100, 10}, {50, 16}, true},  {{0, 10}, {100, 10}, {50, 17}, false},
        {{0, 10}, {100, 10}, {101, 10}, false}, {{10, 0}, {10, 50}, {4, 25}, true},
        {{10, 0}, {10, 50}, {3, 25}, false},    {{0, 0}, {100, 50}, {50, 31}, true},
        {{0, 0}, {100, 50}, {50, 32}, false},   {{0, 0}, {100, 50}, {53, 22}, true},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TvxQueryBuilderLinkControl::HitSegment(c.From, c.To, c.At), c.Hit)
            << c.At.x() << "," << c.At.y();

    Show();
    SetSQL("SELECT c.name FROM customers c INNER JOIN orders o ON c.id = o.cid");
    TvxLink *link = Links().first();
    Place(link->LeftDatasource()->NameInQuery(), QRect(16, 16, 160, 200));
    Place(link->RightDatasource()->NameInQuery(), QRect(376, 16, 160, 200));
    TvxQueryBuilderLinkControl *line = Line(link);
    line->UpdateLinkGeometry();
    // The middle of the first stub, in canvas coordinates.
    const QPoint stub = line->pos() + (line->Line()[0] + line->Line()[1]) / 2;
    // The press goes to the canvas and not to the line, so this tests the pane's own search for a
    // line under the mouse. A miss must leave the pane free to start its selection.
    QTest::mousePress(Canvas(), Qt::LeftButton, Qt::NoModifier, stub + QPoint(0, 7));
    EXPECT_TRUE(Pane()->Capturing()) << "7 pixels off starts a rubber band";
    QTest::mouseRelease(Canvas(), Qt::LeftButton, Qt::NoModifier, stub + QPoint(0, 7));
    EXPECT_FALSE(line->hasFocus());
    // One pixel nearer, the line takes the press: it gets the focus and no rubber band starts.
    QTest::mousePress(Canvas(), Qt::LeftButton, Qt::NoModifier, stub + QPoint(0, 6));
    QTest::mouseRelease(Canvas(), Qt::LeftButton, Qt::NoModifier, stub + QPoint(0, 6));
    EXPECT_FALSE(Pane()->Capturing());
    EXPECT_TRUE(line->hasFocus());
    EXPECT_TRUE(line->ShownFocused());
    vxSaveScreenshot(Builder.get(), "links_focused");
}

TEST_F(FieldsAndLinks, DeleteKeyAndRemoveJoinAskTheApplication)
{
    Show();
    SetSQL("SELECT c.name FROM customers c INNER JOIN orders o ON c.id = o.cid");
    TvxQueryBuilderLinkControl *line = Line(Links().first());
    ASSERT_TRUE(line);
    line->setFocus();
    // Delete with Shift held must leave the link alone. This comes before the handler is
    // installed, so it does not add to the count of questions.
    QTest::keyClick(line, Qt::Key_Delete, Qt::ShiftModifier);
    Settle();
    EXPECT_EQ(Links().size(), 1);
    bool allow = false;
    int asked = 0;
    // Counts the questions, so the test can tell a refusal that was asked for from a key that did
    // nothing.
    Builder->Core()->OnLinkDeleting = [&](TvxQueryBuilderCore *, TvxUnionSubQuery *AMember, TvxLink *,
                                          bool &AAllow) {
        EXPECT_EQ(AMember, Member());
        ++asked;
        AAllow = allow;
    };
    QTest::keyClick(line, Qt::Key_Delete);
    Settle();
    EXPECT_EQ(Links().size(), 1);
    // The menu's Remove honours the refusal too.
    TvxPopupMenu *menu = line->GetPopupMenu();
    ASSERT_TRUE(menu);
    // Clicks the item of the menu model directly, without opening a popup that would have to be
    // closed again.
    MenuItem(menu->Items(), "Remove join")->Click();
    Settle();
    EXPECT_EQ(Links().size(), 1);
    // One question for the Delete key and one for the menu item.
    EXPECT_EQ(asked, 2);
    allow = true;
    QTest::keyClick(line, Qt::Key_Delete);
    Settle();
    EXPECT_TRUE(Links().isEmpty());
    // Removing the link drops the condition but keeps both data sources, which go back to being
    // listed with a comma.
    EXPECT_EQ(SQL(), "SELECT c.name FROM customers c, orders o");
}

TEST_F(FieldsAndLinks, DoubleClickOnTheLineOpensTheJoinDialog)
{
    Show();
    SetSQL("SELECT c.name FROM customers c INNER JOIN orders o ON c.id = o.cid");
    TvxLink *link = Links().first();
    TvxQueryBuilderLinkControl *line = Line(link);
    line->UpdateLinkGeometry();
    const QPoint stub = line->pos() + (line->Line()[0] + line->Line()[1]) / 2;
    QString title;
    // Queued before the double click, because the dialog is modal and blocks the call below. The
    // timer fires inside the dialog's loop, notes the title, changes the join and accepts the
    // dialog.
    QTimer::singleShot(0, [&] {
        if (auto *form = qobject_cast<TvxLinkPropsForm *>(QApplication::activeModalWidget())) {
            title = form->windowTitle();
            form->cbAllFromRight->click();
            form->bOk->click();
        }
    });
    QTest::mouseDClick(Canvas(), Qt::LeftButton, Qt::NoModifier, stub);
    Settle();
    EXPECT_EQ(title, "Join Properties");
    ASSERT_EQ(Links().size(), 1) << SQL().toStdString();
    // Just OUTER JOIN is checked, as the direction depends on which data source the dialog shows
    // on the right.
    EXPECT_TRUE(SQL().contains("OUTER JOIN")) << SQL().toStdString();
}

TEST_F(FieldsAndLinks, DenyTurnsOffDeleteDoubleClickAndMenu)
{
    Show();
    SetSQL("SELECT c.name FROM customers c INNER JOIN orders o ON c.id = o.cid");
    Builder->Core()->LinkOptions()->SetLinkManipulations(lmDeny);
    TvxQueryBuilderLinkControl *line = Line(Links().first());
    line->setFocus();
    QTest::keyClick(line, Qt::Key_Delete);
    // Called directly, with no timer to close a dialog: if one opened in spite of lmDeny, the test
    // would stop here and wait for an answer.
    line->HandleDoubleClick();
    Settle();
    // A denied menu is a null pointer and not an empty menu, so callers have to check for it.
    EXPECT_EQ(line->GetPopupMenu(), nullptr);
    EXPECT_EQ(Links().size(), 1);
}

TEST_F(FieldsAndLinks, MenuChangesTheJoinKind)
{
    Show();
    SetSQL("SELECT c.name FROM customers c INNER JOIN orders o ON c.id = o.cid");
    TvxQueryBuilderLinkControl *line = Line(Links().first());
    // Asks the line for its menu before each click, so no item from an earlier state of the link
    // is used. The fatal checks leave just this lambda, and the SQL check after the call then
    // shows the failure.
    auto click = [&](const QString &APrefix) {
        TvxPopupMenu *menu = line->GetPopupMenu();
        ASSERT_TRUE(menu);
        TvxMenuItem *item = MenuItem(menu->Items(), APrefix);
        ASSERT_TRUE(item) << APrefix.toStdString();
        item->Click();
        Settle();
    };
    TvxPopupMenu *menu = line->GetPopupMenu();
    ASSERT_TRUE(menu);
    QStringList captions;
    for (int i = 0; i < 8; ++i)
        captions << menu->Items()->Items(i)->Caption;
    // The dashes are separators and count as items, which puts "Remove join" at index 5 and
    // "Properties..." at index 7.
    EXPECT_EQ(captions, (QStringList{"Select corresponding rows ably", "Select all rows from c (customers)",
                                     "Select all rows from o (orders)", "Other types", "-", "Remove join", "-",
                                     "Properties..."}));
    EXPECT_TRUE(menu->Items()->Items(0)->Checked);
    EXPECT_TRUE(menu->Items()->Items(7)->Default);
    // The two "all rows" items work as independent switches. Starting from the inner join, c on
    // gives LEFT, o on as well gives FULL, c off again leaves RIGHT, and "corresponding rows"
    // clears both.
    click("Select all rows from c");
    EXPECT_EQ(SQL(), "SELECT c.name FROM customers c LEFT OUTER JOIN orders o ON c.id = o.cid");
    click("Select all rows from o");
    EXPECT_EQ(SQL(), "SELECT c.name FROM customers c FULL OUTER JOIN orders o ON c.id = o.cid");
    click("Select all rows from c");
    EXPECT_EQ(SQL(), "SELECT c.name FROM customers c RIGHT OUTER JOIN orders o ON c.id = o.cid");
    click("Select corresponding rows");
    EXPECT_EQ(SQL(), "SELECT c.name FROM customers c INNER JOIN orders o ON c.id = o.cid");
    // Cross join from the submenu.
    menu = line->GetPopupMenu();
    TvxMenuItem *others = MenuItem(menu->Items(), "Other types");
    ASSERT_TRUE(others);
    // The item sits in the submenu, so the submenu is passed on as the parent. A cross join has no
    // condition, so the ON part goes.
    MenuItem(others, "c (customers) Cross Join")->Click();
    Settle();
    EXPECT_EQ(SQL(), "SELECT c.name FROM customers c CROSS JOIN orders o");
}

namespace {

// SQLite before 3.39, which reads neither RIGHT nor FULL joins.
class TSQLiteWithoutRightJoinsProvider : public TvxSQLiteSyntaxProvider
{
public:
    // The two answers below are all that differs from the base provider, so the test shows what
    // the builder does when a dialect denies these joins.
    bool IsSupportRightANSIJoin() const override { return false; }
    bool IsSupportFullANSIJoin() const override { return false; }
};

} // namespace

TEST_F(FieldsAndLinks, WithoutFullOrRightJoinsTheMemberMoves)
{
    UseProvider(std::make_unique<TSQLiteWithoutRightJoinsProvider>());
    Show();
    SetSQL("SELECT c.name FROM customers c LEFT OUTER JOIN orders o ON c.id = o.cid");
    ASSERT_EQ(Links().size(), 1);
    TvxQueryBuilderLinkControl *line = Line(Links().first());
    TvxPopupMenu *menu = line->GetPopupMenu();
    // With c's rows kept already, this would ask for a FULL join in the other dialects, as the
    // menu test shows.
    MenuItem(menu->Items(), "Select all rows from o")->Click();
    Settle();
    // No FULL or RIGHT join here: keeping every row of o lets go of c's,
    // and o moves to the front.
    EXPECT_EQ(SQL(), "SELECT c.name FROM orders o LEFT JOIN customers c ON c.id = o.cid");
}

// --- painters -----------------------------------------------------------------------------------

namespace {

// Holds the painted picture, so a test can look at single pixels by their position around the line
// at y 50.
struct TPainted
{
    QImage Image;
    QColor At(int X, int Y) const { return Image.pixelColor(X, Y); }
};

// Paints a horizontal line from (20, 50) to (180, 50) with 16-pixel stubs.
TPainted PaintWith(TvxQueryBuilderLinkPainter *APainter, TvxLink *ALink, bool AFocused)
{
    // Done here before each painting, so a painter can be tested without relying on a widget to
    // have installed the drawing routines.
    vxInstallLinkPainterRoutines();
    TPainted result{QImage(200, 100, QImage::Format_ARGB32)};
    // A new QImage has undefined contents, and the tests compare with white to tell whether a mark
    // was drawn.
    result.Image.fill(Qt::white);
    QPainter painter(&result.Image);
    // The points have the layout that the link control uses: box edge, stub end, stub end, box
    // edge. The sides passed below fit it, as the line leaves the first box on its right and
    // enters the second on its left.
    const TvxQueryBuilderPointArray line{{20, 50}, {36, 50}, {164, 50}, {180, 50}};
    APainter->PaintLink(&painter, line, AFocused, csRight, csLeft, ALink);
    return result;
}

} // namespace

TEST_F(FieldsAndLinks, PaintersDrawTheirMarks)
{
    Show();
    SetSQL("SELECT c.name FROM customers c INNER JOIN orders o ON c.id = o.cid");
    TvxLink *link = Links().first();
    const QColor black(Qt::black), white(Qt::white);
    // MS SQL: an inner join shows only the diamond at the middle (100, 50).
    TvxQueryBuilderLinkPainterMSSQL mssql;
    TPainted inner = PaintWith(&mssql, link, false);
    // The line itself is at y 50, so colour five pixels above it must come from the mark. The
    // flags are looked for at x 95 and 105, five pixels to each side of the middle.
    EXPECT_NE(inner.At(100, 45), white) << "diamond";
    EXPECT_EQ(inner.At(95, 44), white) << "no flags";
    EXPECT_EQ(inner.At(105, 44), white);
    // The kind is set on the link alone, without the menu or the dialog, as the painter reads it
    // from there when it paints.
    link->SetJoinKindClass(&TSQLJoinKindFull::StaticClass());
    TPainted full = PaintWith(&mssql, link, false);
    EXPECT_NE(full.At(95, 44), white) << "left flag";
    EXPECT_NE(full.At(105, 44), white) << "right flag";
    // Simple: circles at both ends for an inner join, a triangle for the
    // outer side.
    link->SetJoinKindClass(&TSQLJoinKindInner::StaticClass());
    TvxQueryBuilderLinkPainterSimple simple;
    TPainted circles = PaintWith(&simple, link, false);
    // The line runs from x 20 to 36 at y 50, so white at (24, 50) shows that the circle is filled
    // and covers the line below it.
    EXPECT_EQ(circles.At(24, 46), black) << "circle's edge";
    EXPECT_EQ(circles.At(24, 50), white) << "circle's inside in the shapes colour";
    // Access, msAccess, cardinalities unknown: a LEFT JOIN shows a dot at
    // the left box and a triangle at the right box.
    TvxQueryBuilderLinkPainterAccess access;
    link->SetJoinKindClass(&TSQLJoinKindLeft::StaticClass());
    // Which end is outer depends on the side the model gave to customers. The two positions below
    // are chosen from it, with the triangle at the far end from the side whose rows are all kept.
    const bool leftOuter = link->LeftType() == ltOuter;
    TPainted left = PaintWith(&access, link, false);
    const int outerEnd = leftOuter ? 177 : 23; // the triangle, 3 pixels from its tip
    const int dotEnd = leftOuter ? 21 : 178;
    // Two pixels above the line the triangle is already filled near its tip. The dot is flatter:
    // three pixels above the line is white again.
    EXPECT_EQ(left.At(outerEnd, 48), black) << "triangle";
    EXPECT_EQ(left.At(dotEnd, 47), white) << "dot is only 2 high";
    EXPECT_EQ(left.At(dotEnd, 50), black) << "dot";
    // Focused: the line is 2 pixels wide.
    TPainted focused = PaintWith(&access, link, true);
    // A pen of even width cannot be centred on one row of pixels, so the second row may fall above
    // or below y 50. Either one passes, while the unfocused line must leave the row above white.
    EXPECT_EQ(focused.At(100, 49) == black || focused.At(100, 51) == black, true);
    EXPECT_EQ(left.At(100, 49), white);
}

TEST_F(FieldsAndLinks, ChangingTheLinkColourRepaintsTheLines)
{
    Show();
    SetSQL("SELECT c.name FROM customers c INNER JOIN orders o ON c.id = o.cid");
    TvxQueryBuilderLinkControl *line = Line(Links().first());
    ASSERT_TRUE(line && line->isVisible());
    // Also shows that a new builder starts with the Access style, since the cast fails for another
    // painter.
    auto *painter = qobject_cast<TvxQueryBuilderLinkPainterAccess *>(Builder->Core()->LinkPainter());
    ASSERT_TRUE(painter);
    painter->SetLinkColor(vxplatform::clRed);
    Settle();
    const QImage shot = Canvas()->grab().toImage();
    // The picture has the canvas's coordinates, so the line's position is added to its points. The
    // middle of the stub lies on the line and 8 pixels away from the box.
    const QPoint stub = line->pos() + (line->Line()[0] + line->Line()[1]) / 2;
    EXPECT_EQ(shot.pixelColor(stub), QColor(Qt::red));
}

TEST_F(FieldsAndLinks, RegistryFallsBackToTheAccessStyle)
{
    TvxQueryBuilderLinkPainters &registry = TvxQueryBuilderLinkPainters::Instance();
    // The painters are made without an owner here, so the unique_ptrs have to free them.
    std::unique_ptr<TvxQueryBuilderLinkPainter> byName(registry.CreateByName("NoSuchPainter", nullptr));
    EXPECT_EQ(byName->PainterStyle(), "Access Style");
    std::unique_ptr<TvxQueryBuilderLinkPainter> byUser(registry.CreateByUserName("MS SQL Style", nullptr));
    EXPECT_EQ(byUser->PainterStyle(), "MS SQL Style");
    // Asking by class has no fallback: a class that is not registered gives nullptr, unlike an
    // unknown name.
    EXPECT_EQ(registry.CreateByType(&QObject::staticMetaObject, nullptr), nullptr);
}

TEST_F(FieldsAndLinks, ScreenshotsOfEveryKindInEachStyle)
{
    Show(1000, 700);
    // Two links in a chain, one inner and one outer, so each style shows its marks for both kinds
    // in one picture.
    SetSQL("SELECT c.name FROM customers c INNER JOIN orders o ON c.id = o.cid "
           "LEFT OUTER JOIN items i ON o.id = i.oid");
    ASSERT_EQ(Links().size(), 2);
    Place("c", QRect(16, 16, 150, 140));
    Place("o", QRect(264, 64, 150, 150));
    Place("i", QRect(520, 16, 150, 100));
    for (const char *style : {"Simple", "MS SQL Style", "Access Style"}) {
        // The painter is made with the core as its owner, so the test does not free it. The lines
        // are brought up to date afterwards, before the picture is taken.
        Builder->Core()->SetLinkPainter(
            TvxQueryBuilderLinkPainters::Instance().CreateByUserName(style, Builder->Core()));
        for (TvxLink *link : Links())
            Line(link)->UpdateLinkGeometry();
        Settle();
        // The style becomes part of the name, so "MS SQL Style" is saved as links_ms_sql_style.
        vxSaveScreenshot(Pane(), QStringLiteral("links_%1").arg(QString(style).replace(' ', '_').toLower()));
    }
}

// --- the join dialog ----------------------------------------------------------------------------

TEST_F(FieldsAndLinks, JoinDialogBothAllRecordsGivesAFullJoin)
{
    Show();
    SetSQL("SELECT c.name FROM customers c INNER JOIN orders o ON c.id = o.cid");
    TvxLink *link = Links().first();
    TvxLinkPropsForm form;
    // BeginTest loads the link into the form and EndTest checks and saves it, so the rules can be
    // tested without a modal loop. Until EndTest the link keeps its old state.
    form.BeginTest(link, link->SQLContext());
    EXPECT_EQ(form.LinkTypeUI(), ltInnerJoin);
    EXPECT_EQ(Flat(form.eExpression->toPlainText()), "c.id = o.cid");
    EXPECT_TRUE(form.lLinkType->text().startsWith("Inner Join"));
    // The join kind is worked out from the two boxes together: none ticked is inner, the left one
    // alone is left, both are full. The matching type action has to follow the boxes.
    form.cbAllFromLeft->click();
    EXPECT_EQ(form.LinkTypeUI(), ltLeftJoin);
    form.cbAllFromRight->click();
    EXPECT_EQ(form.LinkTypeUI(), ltFullJoin);
    EXPECT_TRUE(form.LinkTypeAction(ltFullJoin)->isChecked());
    form.EndTest();
    Settle();
    EXPECT_EQ(SQL(), "SELECT c.name FROM customers c FULL OUTER JOIN orders o ON c.id = o.cid");
}

TEST_F(FieldsAndLinks, JoinDialogWithoutFullJoinsTakesTheBoxJustClicked)
{
    UseProvider(std::make_unique<TvxMSAccessSyntaxProvider>());
    Show();
    SetSQL("SELECT c.name FROM customers c INNER JOIN orders o ON c.id = o.cid");
    TvxLink *link = Links().first();
    TvxLinkPropsForm form;
    form.BeginTest(link, link->SQLContext());
    // A dialect without full joins has no such action at all, so callers must expect a null
    // pointer.
    EXPECT_EQ(form.LinkTypeAction(ltFullJoin), nullptr);
    form.cbAllFromLeft->click();
    // Both boxes ticked would mean a full join. The later click wins, so the left box is cleared
    // and the result is a right join.
    form.cbAllFromRight->click();
    EXPECT_EQ(form.LinkTypeUI(), ltRightJoin);
    EXPECT_FALSE(form.cbAllFromLeft->isChecked());
}

TEST_F(FieldsAndLinks, JoinDialogCrossJoinEmptiesTheMemoAndSavesWithoutCondition)
{
    Show();
    SetSQL("SELECT c.name FROM customers c INNER JOIN orders o ON c.id = o.cid");
    TvxLink *link = Links().first();
    TvxLinkPropsForm form;
    form.BeginTest(link, link->SQLContext());
    QAction *cross = form.LinkTypeAction(ltCrossJoin);
    ASSERT_TRUE(cross);
    // A cross join has no condition, so the memo is emptied and locked. EndTest must then accept
    // the empty memo instead of reporting a bad expression.
    cross->trigger();
    EXPECT_TRUE(form.eExpression->toPlainText().isEmpty());
    EXPECT_FALSE(form.eExpression->isEnabled());
    form.EndTest();
    Settle();
    EXPECT_EQ(SQL(), "SELECT c.name FROM customers c CROSS JOIN orders o");
}

TEST_F(FieldsAndLinks, JoinDialogRefusesABadConditionAndSplitsAGoodOne)
{
    Show();
    SetSQL("SELECT c.name FROM customers c INNER JOIN orders o ON c.id = o.cid");
    TvxLink *link = Links().first();
    {
        // The block destroys the first form before a second one is opened on the same link.
        TvxLinkPropsForm form;
        form.BeginTest(link, link->SQLContext());
        form.eExpression->setPlainText("c.id = = o.cid");
        // The check comes before the saving, so a refused condition throws and leaves link and SQL
        // untouched, as the comparison below shows.
        EXPECT_THROW(form.EndTest(), std::exception);
    }
    EXPECT_EQ(SQL(), "SELECT c.name FROM customers c INNER JOIN orders o ON c.id = o.cid");
    TvxLinkPropsForm form;
    form.BeginTest(link, link->SQLContext());
    // Each comparison between two fields becomes a link of its own, so the AND gives two links
    // while the SQL still shows one join.
    form.eExpression->setPlainText("c.id = o.cid AND c.city = o.note");
    form.EndTest();
    Settle();
    EXPECT_EQ(SQL(), "SELECT c.name FROM customers c INNER JOIN orders o ON c.id = o.cid AND c.city = o.note");
    EXPECT_EQ(Links().size(), 2);
}

TEST_F(FieldsAndLinks, JoinDialogOfAWhereLinkInAnOracleStyleDialect)
{
    UseProvider(std::make_unique<TvxOracleSyntaxProvider>());
    Show();
    SetSQL("SELECT c.name FROM customers c, orders o WHERE c.id = o.cid(+)");
    ASSERT_EQ(Links().size(), 1);
    TvxLink *link = Links().first();
    // The condition is in the WHERE part, so the link has no JOIN whose type could be chosen. The
    // dialog hides the type and the natural option but leaves both "all" boxes usable, as (+) can
    // mark an outer side.
    ASSERT_EQ(link->Place(), lpWhere);
    TvxLinkPropsForm form;
    form.BeginTest(link, link->SQLContext());
    // The form has to be shown first: isVisible() is false for the children of a hidden window, so
    // the checks below would pass whatever the dialog did.
    form.show();
    Settle();
    EXPECT_FALSE(form.lLinkType->isVisible());
    EXPECT_FALSE(form.cbNatural->isVisible());
    EXPECT_TRUE(form.cbAllFromLeft->isEnabled());
    EXPECT_TRUE(form.cbAllFromRight->isEnabled());
    form.hide();
}

TEST_F(FieldsAndLinks, JoinDialogEditsTheParametersOfAnAppliedFunction)
{
    UseProvider(std::make_unique<TvxMSSQLSyntaxProvider>());
    // No server to ask for the function's columns.
    Builder->Core()->SetWorkOffline(true);
    Show();
    SetSQL("SELECT c.name FROM customers c CROSS APPLY fn_orders(c.id) f");
    const QString before = SQL();
    ASSERT_TRUE(before.contains("CROSS APPLY fn_orders(c.id) f")) << before.toStdString();
    ASSERT_EQ(Links().size(), 1);
    TvxLink *link = Links().first();
    {
        TvxLinkPropsForm form;
        form.BeginTest(link, link->SQLContext());
        EXPECT_EQ(form.LinkTypeUI(), ltCrossApply);
        EXPECT_TRUE(form.eExpression->isEnabled());
        // For an APPLY of a function the memo holds the function's parameters instead of a join
        // condition, and the label above it changes to match.
        EXPECT_EQ(form.eExpression->toPlainText(), "c.id");
        EXPECT_EQ(form.lJoinExpression->text(), "Function parameters \"fn_orders\"");
        form.show();
        Settle();
        EXPECT_TRUE(vxClippedTexts(&form).isEmpty()) << vxClippedTexts(&form).join(", ").toStdString();
        vxSaveScreenshot(&form, "join_dialog_apply_params");
        form.hide();
        // The other APPLY keeps what was typed; a join kind shows the join
        // expression again.
        form.eExpression->setPlainText("c.id, 2");
        // Switching between the two APPLY kinds leaves the typed text alone. Going through the
        // cross join discards it: back on CROSS APPLY the memo shows the stored "c.id" and not
        // "c.id, 2".
        form.LinkTypeAction(ltOuterApply)->trigger();
        EXPECT_EQ(form.eExpression->toPlainText(), "c.id, 2");
        form.LinkTypeAction(ltCrossJoin)->trigger();
        EXPECT_FALSE(form.eExpression->isEnabled());
        EXPECT_EQ(form.lJoinExpression->text(), "Join expression");
        form.LinkTypeAction(ltCrossApply)->trigger();
        EXPECT_EQ(form.eExpression->toPlainText(), "c.id");
        // An unbalanced list is refused with the parameters message and
        // nothing changes.
        form.eExpression->setPlainText("c.id, (2");
        // Written out instead of EXPECT_THROW because the message is checked too. It quotes the
        // text as typed, which tells the parameter check apart from the one for join conditions.
        try {
            form.EndTest();
            ADD_FAILURE() << "a bad parameter list saves";
        } catch (const std::exception &AError) {
            EXPECT_EQ(QString::fromUtf8(AError.what()), "\"c.id, (2\" incorrect parameters");
        }
    }
    Settle();
    // The type was switched several times before the refusal, so this also shows that the choices
    // in the form do not reach the query before a successful save.
    EXPECT_EQ(SQL(), before);
    // A good list becomes the function's, bound to the query's sources.
    {
        TvxLinkPropsForm form;
        form.BeginTest(link, link->SQLContext());
        form.eExpression->setPlainText("c.id, c.city");
        // Triggered after typing, so the save has to take both the new kind and the typed list.
        form.LinkTypeAction(ltOuterApply)->trigger();
        form.EndTest();
    }
    Settle();
    EXPECT_EQ(SQL(), "SELECT c.name FROM customers c OUTER APPLY fn_orders(c.id, c.city) f");
    // An empty memo leaves the function without parameters.
    {
        // The link is read from the query again, so the test does not rely on the object from
        // before the last save.
        link = Links().first();
        TvxLinkPropsForm form;
        form.BeginTest(link, link->SQLContext());
        form.eExpression->clear();
        form.EndTest();
    }
    Settle();
    EXPECT_EQ(SQL(), "SELECT c.name FROM customers c OUTER APPLY fn_orders() f");
    // Saving without the check leaves the parameters alone.
    {
        link = Links().first();
        TvxLinkPropsForm form;
        form.BeginTest(link, link->SQLContext());
        form.eExpression->setPlainText("c.id");
        // Skips the check that EndTest makes. The function keeps its empty list although the memo
        // now says "c.id", so new parameters are taken over through the checked way.
        form.SaveProps();
    }
    Settle();
    EXPECT_EQ(SQL(), "SELECT c.name FROM customers c OUTER APPLY fn_orders() f");
}

TEST_F(FieldsAndLinks, JoinDialogShowsTheJoinedSideOnTheRight)
{
    UseProvider(std::make_unique<TvxMSSQLSyntaxProvider>());
    Show();
    SetSQL("SELECT c.name FROM customers c CROSS APPLY orders o");
    TvxDatasource *c = Source("c");
    TvxDatasource *o = Source("o");
    ASSERT_EQ(Links().size(), 1);
    // The link of the joined data source o, drawn from o to c.
    TvxLink *link = Links().first();
    // The owner is the data source that the JOIN brings in. It decides the order in the dialog,
    // whichever way the link itself is drawn.
    ASSERT_EQ(link->DatasourceOwner(), o);
    // Swaps the ends by hand, so that the joined source o is the link's left one and the dialog
    // has to turn the pair round.
    link->SetLeftDatasource(o);
    link->SetRightDatasource(c);
    TvxLinkPropsForm form;
    form.BeginTest(link, link->SQLContext());
    EXPECT_TRUE(form.ReverseDatasources());
    EXPECT_EQ(form.eLeftObj->text(), c->DataSourceName());
    EXPECT_EQ(form.eRightObj->text(), o->DataSourceName());
    // "All records" beside c keeps c's rows.
    form.cbAllFromLeft->click();
    // Left refers to the dialog's order, in which c is on the left. By the link's own ends o would
    // be on the left, and without the reversal the wrong table would keep its rows.
    EXPECT_EQ(form.LinkTypeUI(), ltLeftJoin);
    form.eExpression->setPlainText("c.id = o.cid");
    form.EndTest();
    Settle();
    EXPECT_EQ(SQL(), "SELECT c.name FROM customers c LEFT JOIN orders o ON c.id = o.cid");
    // A link drawn the usual way is not reversed.
    TvxLink *plain = Links().first();
    TvxLinkPropsForm again;
    again.BeginTest(plain, plain->SQLContext());
    EXPECT_FALSE(again.ReverseDatasources());
    EXPECT_EQ(again.eLeftObj->text(), c->DataSourceName());
}

TEST_F(FieldsAndLinks, JoinDialogScreenshotAndSizes)
{
    Show();
    SetSQL("SELECT c.name FROM customers c LEFT OUTER JOIN orders o ON c.id = o.cid");
    TvxLink *link = Links().first();
    // 0 stands for the form's default font and 11 for a larger one; the texts must fit in both.
    for (int points : {0, 11}) {
        TvxLinkPropsForm form;
        // The font is set before the form is filled and shown, so the layout is worked out for the
        // larger letters from the start.
        if (points)
            form.setFont(QFont(form.font().family(), points));
        form.BeginTest(link, link->SQLContext());
        form.show();
        Settle();
        EXPECT_TRUE(vxClippedTexts(&form).isEmpty()) << vxClippedTexts(&form).join(", ").toStdString();
        vxSaveScreenshot(&form, points ? "join_dialog_11pt" : "join_dialog");
        form.hide();
    }
}
