// The demonstration program's main road, on its real windows: start on the
// sample database, drag two tables from the metadata tree onto the design
// pane (their foreign-key link appears), tick two fields, type a criteria,
// see the SQL, edit it by hand (the boxes stay where they were), run it (the
// rows are those SQLite gives for the same text, read through a read-only
// connection) and list the statistics. A screenshot per step goes to
// build/screenshots/demo/. Also: the dialect codes and the syntax controls,
// the metadata cache file's name, and the main window's actions with no
// window and after the current window closed.

#include "common/test_paths.h"
#include "demo_sample.h"
#include <gtest/gtest.h>

#include "builder/vxQBDatasourceControl.h"
#include "builder/vxQBFieldsList.h"
#include "builder/vxQBSelectListControl.h"
#include "builder/vxQBTreeViews.h"
#include "builder/vxQBWorkArea.h"
#include "builder/vxQueryBuilder.h"
#include "builder/vxQueryTabSheets.h"
#include "common/vxScreenshots.h"
#include "demo/fuQueryStats.h"
#include "demo/fuZKDBuilder.h"
#include "demo/fuZKDDemoMain.h"
#include "demo/fuZKDForms.h"
#include "widgets/vxMenuAccelerators.h"
#include "demo/uDataNavigator.h"
#include "demo/uDialectCodes.h"
#include "demo/uSyntaxParamsForm.h"
#include "common/vxTextFits.h"
#include "core/vxQBLocalizer.h"
#include "demo/CommonClasses.h"
#include "demo/uSampleConnection.h"
#include "editor/widgets/vxExpressionEditorController.h"
#include "metadata/providers/providers_fixture.h"
#include "dialects/mssql/vxMSSQLSynProvider.h"
#include "dialects/msaccess/vxACCESSSynProvider.h"
#include "dialects/mysql/vxMYSQLSynProvider.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxLink.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryNodes.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/SqlDataSet.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableWidget>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItemIterator>

namespace {

using demotest::kSample;
using demotest::Settle;

// Runs ASql on a connection of its own, so the answer does not depend on the program's data layer.
// Each row becomes its values joined by '|', with NULL as an empty string: (7, NULL, 'x') gives
// "7||x". GridRows uses the same format, so the two lists compare directly. A failed open or query
// is recorded as a test failure, and the rows read so far are still returned.
QStringList SqliteRows(const QString &ADatabase, const QString &ASql)
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo_check"));
        db.setDatabaseName(ADatabase);
        // The option has to be set before open() to take effect. With it SQLite neither writes to
        // the file nor creates a missing one, so a wrong path shows up as a failed open instead of
        // an empty database.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(ASql)) << q.lastError().text().toStdString();
        while (q.next()) {
            QStringList values;
            for (int c = 0; c < q.record().count(); ++c)
                values << (q.value(c).isNull() ? QString() : q.value(c).toString());
            rows << values.join(QLatin1Char('|'));
        }
    }
    // The inner block has ended by now, so db and q are destroyed. Qt requires that: removing a
    // connection while a QSqlDatabase or QSqlQuery still uses it gives a warning and leaves those
    // objects broken. Removing it also frees the fixed name for the next call.
    QSqlDatabase::removeDatabase(QStringLiteral("demo_check"));
    return rows;
}

// Reads the shown grid into the row format of SqliteRows and ServerRows. A cell without an item
// counts as an empty string, so a NULL in the database matches either a missing item or an empty
// one, and the comparison cannot tell NULL from ''.
QStringList GridRows(QTableWidget *AGrid)
{
    QStringList rows;
    for (int r = 0; r < AGrid->rowCount(); ++r) {
        QStringList values;
        for (int c = 0; c < AGrid->columnCount(); ++c)
            values << (AGrid->item(r, c) ? AGrid->item(r, c)->text() : QString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// Gives each test its own temporary folder, with a copy of the sample database and a new
// connections file, and a main window whose prompts are answered by code. The prompts and the
// connections file are set through process-wide functions, so whatever SetUp puts there TearDown
// has to take back. The static helpers look at the active union member of the window they are
// given.
class DemoProgram : public ::testing::Test
{
protected:
    // The order matters: the connections file is chosen before the sample connection is registered
    // in it, and the prompts are replaced before the forms are created, so nothing waits for a
    // person. A fatal failure here keeps gtest from running the test body, which is why the tests
    // use Factory and Main without checking them.
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(kSample)) << "build the demo's sample first (vxqb_demo_sample)";
        ASSERT_TRUE(Temp.isValid());
        Database = Temp.filePath(QStringLiteral("sample.sqlite"));
        // Tests work on the copy because some of them change it: the navigator test inserts a
        // customer, and others count on the sample's 1500 orders.
        ASSERT_TRUE(QFile::copy(kSample, Database));
        // The sample's connection, written on first start into a fresh connections file.
        SetConnectionsFile(Temp.filePath(QStringLiteral("connections.ini")));
        Factory = zkddemo::RegisterSampleConnection(Database, Temp.filePath(QStringLiteral("connections.ini")));
        ASSERT_NE(Factory, nullptr);
        ASSERT_TRUE(Factory->ConnectionExists(zkddemo::SampleConnectionName()));
        // These handlers capture this, so they may not outlive the fixture; TearDown replaces
        // them. Messages are collected for the tests to check, a confirmation is answered with no,
        // and the syntax parameters dialog is only counted and reported as not accepted.
        zkddemo::Prompts().ShowMessage = [this](const QString &AText) { Messages << AText; };
        zkddemo::Prompts().Confirm = [](const QString &) { return false; };
        zkddemo::Prompts().SyntaxParams = [this](QObject *) {
            ++ParamsDialogs;
            return false;
        };
        zkddemo::CreateProcessForms();
        Main = zkddemo::MainForm();
        // The statistics test goes on after F7 and looks for the dialog among the open top-level
        // windows, so the call that shows it has to return while the dialog is still open.
        Main->ModalStatistics = false;
        Main->resize(1280, 860);
        Main->show();
        // The tests click at pixel positions and compare geometries, which mean something only
        // once the window is really on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main));
        Main->activateWindow();
    }
    void TearDown() override
    {
        // The forms go first, while the fixture's handlers are still in place, so a prompt raised
        // during closing gets the coded answer. Only then are the handlers, which point into this
        // object, dropped.
        zkddemo::FreeProcessForms();
        zkddemo::Prompts() = {};
        SetConnectionsFile(QString());
    }
    // Opens a query window on the sample connection and lets pending events run before returning
    // it. The result can be null, so the tests check it before use.
    TfmZKDBuilder *Open()
    {
        TfmZKDBuilder *w = Main->OpenQuery(QStringLiteral("Noname1"), zkddemo::SampleConnectionName(), Factory, false);
        Settle();
        return w;
    }
    // The active member changes when a union member is added, copied or selected. Sources, Source
    // and Box all go through here, so the same call can give another member's tables after such a
    // step.
    static TvxUnionSubQuery *Member(TfmZKDBuilder *AWindow)
    {
        return AWindow->QueryBuilder->Query()->ActiveUnionSubquery();
    }
    static QList<TvxDatasource *> Sources(TfmZKDBuilder *AWindow)
    {
        return Member(AWindow)->FromClause()->GetDatasources();
    }
    // Finds a table by its full name in the query or by the part after a dot: "customers" matches
    // both "customers" and "main.customers", but not "old_customers", because the dot has to be
    // there. The first match wins, and null means there is none.
    static TvxDatasource *Source(TfmZKDBuilder *AWindow, const QString &AName)
    {
        for (TvxDatasource *ds : Sources(AWindow))
            if (ds->NameInQuery() == AName || ds->NameInQuery().endsWith(QLatin1Char('.') + AName))
                return ds;
        return nullptr;
    }
    // Gives null both when the active member has no such table and when its control is of another
    // class, so the callers check the pointer before they use it.
    static TvxQueryBuilderDataSourceControl *Box(TfmZKDBuilder *AWindow, const QString &AName)
    {
        TvxDatasource *ds = Source(AWindow, AName);
        return ds ? dynamic_cast<TvxQueryBuilderDataSourceControl *>(ds->DSControl()) : nullptr;
    }
    // Drags the metadata tree's node of AName onto the design pane at APoint.
    static void DragFromTree(TfmZKDBuilder *AWindow, const QString &AName, const QPoint &APoint)
    {
        // Plays the drag by sending the events straight to the canvas. A real QDrag would run its
        // own event loop and need a moving mouse. APoint is in the canvas's coordinates. The
        // ASSERT lines leave only this helper, so a caller notices a failed drag through its own
        // count of the tables.
        TvxTreeViewMetadata *tree = AWindow->QueryBuilder->MetadataTree();
        ASSERT_NE(tree, nullptr);
        QTreeWidgetItem *node = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            // Nodes without a metadata object are passed over. The loop does not stop at a match,
            // so if several nodes carry the name, the last one in tree order is used.
            TvxMetadataObject *object = TvxTreeViewMetadata::NodeMetadataObject(*it);
            if (object && object->NameStrNotQuoted() == AName)
                node = *it;
        }
        ASSERT_NE(node, nullptr) << AName.toStdString();
        // The events below hold only a bare pointer to this data, so it is kept here until the
        // drop has been handled.
        std::unique_ptr<QMimeData> data(tree->CreateDragData(node));
        QWidget *canvas =
            qobject_cast<TvxUnionSubQueryTabSheet *>(Member(AWindow)->UnionPage())->WorkArea()->WorkArea();
        // Enter, move and drop come in the order in which Qt delivers them in a real drag.
        // sendEvent returns after the canvas has handled the event, so the acceptance of the move
        // can be read right away; if the pane refuses the data at this point, the drop is not
        // sent.
        QDragEnterEvent enter(APoint, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &enter);
        QDragMoveEvent move(APoint, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(APoint), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &drop);
        Settle();
    }
    // Adds a table the other way, by a double click, which passes no position on the pane. The
    // node is looked up as in DragFromTree, including the use of the last match.
    static void DoubleClickInTree(TfmZKDBuilder *AWindow, const QString &AName)
    {
        TvxTreeViewMetadata *tree = AWindow->QueryBuilder->MetadataTree();
        ASSERT_NE(tree, nullptr);
        QTreeWidgetItem *node = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            TvxMetadataObject *object = TvxTreeViewMetadata::NodeMetadataObject(*it);
            if (object && object->NameStrNotQuoted() == AName)
                node = *it;
        }
        ASSERT_NE(node, nullptr) << AName.toStdString();
        // The row has to be scrolled into view first: visualItemRect gives viewport coordinates,
        // and a click at a place outside the viewport would not reach the node. For the same
        // reason the click goes to the viewport and not to the tree itself.
        tree->scrollToItem(node);
        const QPoint at = tree->visualItemRect(node).center();
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        Settle();
    }
    // Ticks a field the way a person does, with a click in the middle of its check column. If a
    // row starts at x 0 and the check is 16 wide, the click lands at x 8, on the check and not on
    // the field's name. AField has to equal the row's text exactly, and the row has to be in view.
    static void Tick(TvxQueryBuilderDataSourceControl *ABox, const QString &AField)
    {
        TvxQueryBuilderDatasourceFieldsList *list = ABox->FieldsList();
        int row = -1;
        for (int i = 0; i < list->Count(); ++i)
            if (list->item(i)->text() == AField)
                row = i;
        ASSERT_GE(row, 0) << AField.toStdString();
        const QRect r = list->ItemRect(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(r.left() + list->CheckWidth() / 2, r.center().y()));
        Settle();
    }
    void Shot(const QString &AName)
    {
        // Pending events run first, so that the picture shows the finished state of the step and
        // not a half-updated window.
        Settle();
        demotest::SaveShot(Main, QStringLiteral("demo/") + AName);
    }
    // Sends the key to the widget that has the focus, as the keyboard would, and to the main
    // window when none has it. The tests therefore move the focus to the query builder before F10
    // or F7; otherwise the key would go to whatever was used last, such as the SQL editor.
    void Key(Qt::Key AKey)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : Main;
        QTest::keyClick(target, AKey);
        Settle();
    }

    // Declared first and so destroyed last of the members; the folder with the database copy and
    // the connections file disappears with it.
    QTemporaryDir Temp;
    QString Database;
    // Both pointers are borrowed. The factory comes from RegisterSampleConnection, and the main
    // window goes away in FreeProcessForms, so neither is deleted here.
    TZKDBaseConnectionFactory *Factory = nullptr;
    TMainForm *Main = nullptr;
    // Texts of the message prompts in the order shown. Several checks also print the list when a
    // run fails, because the reason stands there.
    QStringList Messages;
    int ParamsDialogs = 0;
};

// One long test on purpose of its steps: each builds on the state the one before it left, so the
// checks whose failure would make the rest meaningless are ASSERT and the others are EXPECT.
TEST_F(DemoProgram, MainRoadOnTheSampleDatabase)
{
    TfmZKDBuilder *w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Main->CurrentQueryBuilder(), w);
    // The dialect has not been chosen by hand at this point; it follows from the connection. The
    // provider in the core and the text in the combo box are checked separately, because one could
    // change without the other.
    ASSERT_TRUE(qobject_cast<TvxSQLiteSyntaxProvider *>(w->QueryBuilder->Core()->SyntaxProvider()));
    EXPECT_EQ(w->cbSyntaxProvider->currentText(), "SQLite");
    EXPECT_FALSE(w->QueryBuilder->Core()->WorkOffline());
    EXPECT_TRUE(w->sbConnect->isChecked());
    Shot(QStringLiteral("01_start"));

    DragFromTree(w, QStringLiteral("customers"), QPoint(30, 30));
    DragFromTree(w, QStringLiteral("orders"), QPoint(330, 50));
    ASSERT_EQ(Sources(w).size(), 2);
    // The foreign key orders.customer_id -> customers.customer_id makes the link.
    const QList<TvxLink *> links = Member(w)->FromClause()->GetLinksRecursive();
    ASSERT_EQ(links.size(), 1);
    Shot(QStringLiteral("02_two_tables_linked"));

    TvxQueryBuilderDataSourceControl *customers = Box(w, QStringLiteral("customers"));
    TvxQueryBuilderDataSourceControl *orders = Box(w, QStringLiteral("orders"));
    QStringList names;
    for (TvxDatasource *ds : Sources(w))
        names << ds->NameInQuery();
    ASSERT_TRUE(customers && orders) << names.join(',').toStdString();
    Tick(customers, QStringLiteral("company_name"));
    Tick(orders, QStringLiteral("order_date"));
    const QString ticked = w->QueryBuilder->Core()->SQL();
    EXPECT_TRUE(ticked.contains("customers.company_name") && ticked.contains("orders.order_date"))
        << ticked.toStdString();
    Shot(QStringLiteral("03_two_fields"));

    // A criteria typed into the grid's first criteria cell of the order date row.
    auto *grid = qobject_cast<TvxQueryBuilderSelectListControl *>(Member(w)->SelectList()->SelectListControl());
    ASSERT_NE(grid, nullptr);
    grid->setFocus();
    // Row 2 is the order date, since that field was ticked second. The check on the built SQL
    // below confirms it: the criteria has to appear as "order_date > ...", not on the company
    // name.
    ASSERT_TRUE(grid->SetCell(grid->FirstConditionColumnNum(), 2));
    grid->ShowEditor();
    ASSERT_TRUE(grid->EditorMode());
    grid->InplaceEditor()->setFocus();
    QTest::keyClicks(grid->InplaceEditor(), "> '2024-11-01'");
    // Return commits the cell. Until then the text lives only in the in-place editor and is not
    // part of the query.
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    Settle();
    // This is the text of the SQL editor, not of the core, so the check covers the whole way from
    // the grid cell through the query to the shown SQL.
    const QString built = w->GetCurrentEditorText();
    EXPECT_TRUE(built.contains("company_name")) << built.toStdString();
    EXPECT_TRUE(built.contains("order_date > '2024-11-01'")) << built.toStdString();
    EXPECT_TRUE(built.contains("Join", Qt::CaseInsensitive)) << built.toStdString();
    Shot(QStringLiteral("04_sql_shown"));

    // The SQL edited by hand, then the editor left: the boxes stay put.
    const QRect customersAt = customers->geometry();
    const QRect ordersAt = orders->geometry();
    w->sqlEditor->setFocus();
    // Ctrl+End puts the cursor behind the last character, so the new line lands after the WHERE
    // part, where ORDER BY belongs.
    QTest::keyClick(w->sqlEditor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(w->sqlEditor, Qt::Key_Return);
    QTest::keyClicks(w->sqlEditor, "ORDER BY orders.order_date DESC");
    Settle();
    EXPECT_TRUE(w->EditorChanged());
    // Leaving the editor is what brings the typed text into the query. While the focus is still
    // there, EditorChanged() is true and the core holds the SQL from before the edit.
    w->QueryBuilder->setFocus();
    Settle();
    const QString edited = w->QueryBuilder->Core()->SQL();
    // The core writes the SQL out again with its own line breaks and keyword case, so "ORDER BY
    // ... DESC" comes back as "Order By ... Desc". simplified() turns each run of white space into
    // one blank, and the comparison ignores case.
    EXPECT_TRUE(edited.simplified().endsWith("Order By orders.order_date Desc", Qt::CaseInsensitive))
        << edited.toStdString();
    EXPECT_TRUE(edited.contains("> '2024-11-01'")) << edited.toStdString();
    ASSERT_EQ(Sources(w).size(), 2);
    // The boxes are looked up again by name rather than through the two pointers from above, so
    // the check does not depend on the same controls surviving the parse.
    EXPECT_EQ(Box(w, QStringLiteral("customers"))->geometry(), customersAt);
    EXPECT_EQ(Box(w, QStringLiteral("orders"))->geometry(), ordersAt);
    Shot(QStringLiteral("05_sql_edited"));

    // F10: the rows, as SQLite gives them for the same text.
    w->QueryBuilder->setFocus();
    Key(Qt::Key_F10);
    ASSERT_TRUE(w->IsRun()) << Messages.join('\n').toStdString();
    EXPECT_EQ(w->Pages->currentWidget(), w->tsResult);
    // The text that was really executed is used, not the editor's, so both lists answer the same
    // statement. The next check asks for more than ten rows, because two empty lists would be
    // equal as well.
    const QStringList expected = SqliteRows(Database, w->ExecutedSql());
    EXPECT_GT(expected.size(), 10);
    EXPECT_EQ(GridRows(w->Grid), expected);
    Shot(QStringLiteral("06_run"));
    // The rows come through a read-only connection.
    vxplatform::TDataSet *run = w->Dataset();
    ASSERT_NE(run, nullptr);
    EXPECT_THROW(run->ExecuteStatement(QStringLiteral("DELETE FROM orders"), vxplatform::TParams()),
                 std::exception);
    // Counted over a separate connection, so this shows the state of the file itself and not what
    // the run's connection believes.
    EXPECT_EQ(SqliteRows(Database, "SELECT count(*) FROM orders"), QStringList{"1500"});

    // F9 back, F7 the statistics.
    Key(Qt::Key_F9);
    EXPECT_FALSE(w->IsRun());
    w->QueryBuilder->setFocus();
    Key(Qt::Key_F7);
    const QString stats = Main->LastStatisticsText();
    // The text uses "\r\n" line ends, and a blank line stands between the sections, so the checks
    // fix the separators as well as the headings.
    EXPECT_TRUE(stats.startsWith("Used Objects: \r\n")) << stats.toStdString();
    EXPECT_TRUE(stats.contains("customers")) << stats.toStdString();
    EXPECT_TRUE(stats.contains("\r\n\r\nUsed Columns: \r\n")) << stats.toStdString();
    EXPECT_TRUE(stats.contains("order_date")) << stats.toStdString();
    EXPECT_TRUE(stats.contains("\r\n\r\nOutput Expressions: \r\n")) << stats.toStdString();
    Shot(QStringLiteral("07_statistics"));
    // The dialog is not reachable through the main window here, so it is searched among the
    // application's top-level widgets. It is closed so that it does not stay open after the test.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<TfmQueryStats *>(top)) {
            vxSaveScreenshot(dialog, QStringLiteral("demo/07_statistics_dialog"));
            dialog->close();
        }
}

TEST_F(DemoProgram, NonSelectAndClosedWindowLeaveNothingBehind)
{
    TfmZKDBuilder *w = Open();
    ASSERT_NE(w, nullptr);
    w->sqlEditor->SetText(QStringLiteral("DELETE FROM orders"));
    // SetText alone changes only the editor. The statement is given to the core too, so that both
    // hold the same text when the run starts.
    w->QueryBuilder->Core()->SetSQL(w->sqlEditor->Text());
    Main->QueryRun();
    EXPECT_FALSE(w->IsRun());
    // value(0) gives an empty string when no message came, so a missing message fails this
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(Messages.value(0), "This demo does not allow execution of non-SELECT statements.");
    EXPECT_EQ(SqliteRows(Database, "SELECT count(*) FROM orders"), QStringList{"1500"});
    // The current window closes: the actions find no window and do nothing.
    Main->MdiArea()->closeAllSubWindows();
    Settle();
    EXPECT_EQ(Main->CurrentQueryBuilder(), nullptr);
    EXPECT_FALSE(Main->acQueryRun->isEnabled());
    Main->QueryRun();
    Main->QueryStats();
    Main->QueryParse();
    // No statistics were listed in this test, so the text stays empty only if QueryStats returned
    // without doing anything.
    EXPECT_TRUE(Main->LastStatisticsText().isEmpty());
    // A second window is named by the count of open windows plus one.
    EXPECT_EQ(Main->QueryWindowCount(), 0);
}

// "Copy Union Sub-Query": a new last member of the same group, equal to the
// active one, whose boxes sit where the copied member's boxes sit.
TEST_F(DemoProgram, CopyUnionSubqueryAddsAnEqualLastMemberWithTheBoxesInPlace)
{
    TfmZKDBuilder *w = Open();
    ASSERT_NE(w, nullptr);
    TvxQueryBuilderCore *core = w->QueryBuilder->Core();
    core->SetSQL(QStringLiteral("SELECT customers.company_name, orders.order_date FROM customers "
                                "INNER JOIN orders ON customers.customer_id = orders.customer_id "
                                "WHERE orders.order_date > '2024-11-01'"));
    Settle();
    ASSERT_EQ(Sources(w).size(), 2);
    ASSERT_EQ(Member(w)->FromClause()->GetLinksRecursive().size(), 1);
    // The places are set by hand and differ from each other in both directions. With an automatic
    // layout the copy could land in the right spot by chance; here equal geometry means the
    // positions were copied.
    Source(w, QStringLiteral("customers"))->SetLeft(40);
    Source(w, QStringLiteral("customers"))->SetTop(70);
    Source(w, QStringLiteral("orders"))->SetLeft(380);
    Source(w, QStringLiteral("orders"))->SetTop(150);
    Settle();
    TvxUnionSubQuery *copied = Member(w);
    const QString single = core->SQL().simplified();
    const QRect customersAt = Box(w, QStringLiteral("customers"))->geometry();
    const QRect ordersAt = Box(w, QStringLiteral("orders"))->geometry();
    // The top left corner of a box equals the Left and Top of its table, which ties the values set
    // above to the rectangles compared below.
    EXPECT_EQ(customersAt.topLeft(), QPoint(40, 70));

    ASSERT_TRUE(w->sbCopyUnionSubquery->isEnabled());
    w->sbCopyUnionSubquery->click();
    Settle();
    const QList<TvxUnionSubQuery *> &members = w->QueryBuilder->Query()->PlainUnionSubQueries();
    ASSERT_EQ(members.size(), 2);
    // The copied member keeps its place at the front and the copy comes after it and becomes the
    // active one. From here on Sources and Box therefore look at the copy.
    EXPECT_EQ(members.at(0), copied);
    EXPECT_EQ(Member(w), members.at(1));
    EXPECT_EQ(Member(w)->ParentQuery(), copied->ParentQuery());
    const QString both = core->SQL().simplified();
    // The expected text is the single statement twice with "Union" between, so the copy has to
    // carry the fields, the join and the criteria alike. Case is ignored, and white space was
    // already reduced by simplified().
    EXPECT_EQ(both.compare(single + QStringLiteral(" Union ") + single, Qt::CaseInsensitive), 0)
        << both.toStdString();
    // The copy's boxes and link, drawn where the first member's are.
    ASSERT_EQ(Sources(w).size(), 2);
    EXPECT_EQ(Member(w)->FromClause()->GetLinksRecursive().size(), 1);
    ASSERT_TRUE(Box(w, QStringLiteral("customers")) && Box(w, QStringLiteral("orders")));
    EXPECT_EQ(Box(w, QStringLiteral("customers"))->geometry(), customersAt);
    EXPECT_EQ(Box(w, QStringLiteral("orders"))->geometry(), ordersAt);
    Shot(QStringLiteral("08_union_copy"));

    // Copying the copy adds a third member at the end of the same group.
    w->sbCopyUnionSubquery->click();
    Settle();
    ASSERT_EQ(w->QueryBuilder->Query()->PlainUnionSubQueries().size(), 3);
    EXPECT_EQ(Member(w), w->QueryBuilder->Query()->PlainUnionSubQueries().at(2));
    EXPECT_EQ(Box(w, QStringLiteral("orders"))->geometry(), ordersAt);
}

// The result page's data navigator over the sample's customers: First and
// Prior are enabled off the first row, Next and Last off the last one,
// Refresh while a result is shown; Refresh reads the rows again and keeps
// the current row.
TEST_F(DemoProgram, DataNavigatorMovesOverTheResultAndRefreshReadsItAgain)
{
    TfmZKDBuilder *w = Open();
    ASSERT_NE(w, nullptr);
    TDataNavigator *nav = w->DBNavigator;
    ASSERT_NE(nav, nullptr);
    // "F", "P", "N", "L", "R" for each enabled button, "." for a disabled one.
    auto state = [nav] {
        QString s;
        const char letters[] = "FPNLR";
        for (int b = TDataNavigator::nbFirst; b <= TDataNavigator::nbRefresh; ++b)
            s += nav->Button(static_cast<TDataNavigator::TNavigateBtn>(b))->isEnabled() ? QChar::fromLatin1(letters[b])
                                                                                           : QLatin1Char('.');
        return s;
    };
    auto click = [&](TDataNavigator::TNavigateBtn AButton) {
        QTest::mouseClick(nav->Button(AButton), Qt::LeftButton);
        Settle();
    };
    EXPECT_EQ(state(), ".....");
    // Gives the statement to the editor and to the core, then runs it. Callers check IsRun()
    // themselves, as a refused run does not stop here.
    auto run = [&](const QString &ASql) {
        w->sqlEditor->SetText(ASql);
        w->QueryBuilder->Core()->SetSQL(ASql);
        Main->QueryRun();
        Settle();
    };
    const QString sql = QStringLiteral("SELECT customers.customer_id, customers.company_name FROM customers "
                                       "ORDER BY customers.customer_id");
    run(sql);
    ASSERT_TRUE(w->IsRun()) << Messages.join('\n').toStdString();
    ASSERT_TRUE(nav->isVisible());
    const int rows = w->Grid->rowCount();
    // At least four rows are needed: the steps below use a row that is neither first nor last, and
    // later row 3 is made the current one.
    ASSERT_GT(rows, 3);
    EXPECT_EQ(w->Grid->currentRow(), 0);
    EXPECT_EQ(state(), "..NLR");
    Shot(QStringLiteral("09_result_navigator"));

    // Each step starts where the one before ended. With 10 rows the current row goes 0, 1, 9, 9,
    // 8, 0, 1: the second Next is pressed on the last row and has to leave it there.
    const struct {
        TDataNavigator::TNavigateBtn Button;
        int Row;
        const char *State;
    } steps[] = {
        {TDataNavigator::nbNext, 1, "FPNLR"},         {TDataNavigator::nbLast, rows - 1, "FP..R"},
        {TDataNavigator::nbNext, rows - 1, "FP..R"}, {TDataNavigator::nbPrior, rows - 2, "FPNLR"},
        {TDataNavigator::nbFirst, 0, "..NLR"},        {TDataNavigator::nbNext, 1, "FPNLR"},
    };
    for (const auto &step : steps) {
        if (nav->Button(step.Button)->isEnabled())
            click(step.Button);
        else
            nav->BtnClick(step.Button);  // a disabled button's effect does nothing either
        EXPECT_EQ(w->Grid->currentRow(), step.Row) << step.Button;
        EXPECT_EQ(state(), step.State) << step.Button;
    }
    // A person's click in the grid moves the current record as well.
    w->Grid->setCurrentCell(rows - 1, 0);
    EXPECT_EQ(state(), "FP..R");
    w->Grid->setCurrentCell(3, 1);

    // Refresh reads the rows again: a customer added meanwhile shows, and the
    // current row stays.
    {
        // A second connection that may write, since the run's own is read-only. It works on the
        // temporary copy and is closed and removed before Refresh, so it holds no lock while the
        // rows are read again.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo_write"));
        db.setDatabaseName(Database);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The statement sorts by customer_id, and the check below expects this high number to sort
        // last. The new customer then has the index rows, one past the old last row, and row 3
        // still shows the same customer.
        ASSERT_TRUE(q.exec("INSERT INTO customers (customer_id, company_name) VALUES (99999, 'Refreshed Ltd')"))
            << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("demo_write"));
    click(TDataNavigator::nbRefresh);
    ASSERT_EQ(w->Grid->rowCount(), rows + 1);
    EXPECT_EQ(w->Grid->item(rows, 1)->text(), "Refreshed Ltd");
    EXPECT_EQ(w->Grid->currentRow(), 3);
    EXPECT_EQ(state(), "FPNLR");
    EXPECT_EQ(w->ExecutedSql(), w->QueryBuilder->Core()->SQL());

    // An empty result: only Refresh; back on the builder page: nothing.
    Main->QueryBuild();
    EXPECT_EQ(state(), ".....");
    // No customer has a number below zero, so this runs well and gives no rows. That is a
    // different state from no result: Refresh stays on because there is something to read again.
    run(QStringLiteral("SELECT customers.customer_id FROM customers WHERE customers.customer_id < 0"));
    ASSERT_TRUE(w->IsRun());
    EXPECT_EQ(w->Grid->rowCount(), 0);
    EXPECT_EQ(state(), "....R");
    Main->QueryBuild();
    EXPECT_EQ(state(), ".....");
}

// Tile Vertically puts the query windows side by side (columns), Tile
// Horizontally one above the other (rows); each fills the frame the other way.
TEST_F(DemoProgram, TileVerticallyMakesColumnsAndTileHorizontallyRows)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(Open(), nullptr);
    // Creation order keeps the indexes fixed. The activation or stacking order would change as
    // windows are activated, and at(1) would then mean another window.
    const QList<QMdiSubWindow *> windows = Main->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 3);
    const QRect area = Main->MdiArea()->viewport()->rect();
    auto geometries = [&] {
        QList<QRect> r;
        for (QMdiSubWindow *w : windows)
            r << w->geometry();
        return r;
    };

    Main->acWindowTileVertical->trigger();
    Settle();
    QList<QRect> columns = geometries();
    // left is where the next column has to start. QRect::right() is left + width - 1, so a column
    // at 0 with width 400 ends at 399 and the next one starts at 400. Any gap or overlap breaks
    // the chain.
    int left = area.left();
    for (const QRect &r : columns) {
        EXPECT_FALSE(r.isEmpty());
        EXPECT_EQ(r.left(), left);
        EXPECT_EQ(r.top(), area.top());
        EXPECT_EQ(r.height(), area.height());
        // A width that does not divide by three leaves a rest, so one pixel of difference is
        // allowed per column: 1000 may become 333, 333 and 334. The check after the loop still
        // demands that the columns fill the area exactly.
        EXPECT_LE(std::abs(r.width() - area.width() / 3), 1);
        left = r.right() + 1;
    }
    EXPECT_EQ(left, area.right() + 1);
    // In a narrow window the tools keep their sizes; their row scrolls.
    for (QMdiSubWindow *sub : windows) {
        auto *w = qobject_cast<TfmZKDBuilder *>(sub->widget());
        ASSERT_NE(w, nullptr);
        // Only direct children count, since these are the tools laid out in the row; the inner
        // parts of a combo box, for example, have sizes of their own.
        for (QWidget *tool : w->ToolsScroll->widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (tool->isVisible())
                EXPECT_GE(tool->width(), tool->sizeHint().width()) << tool->objectName().toStdString();
        EXPECT_TRUE(w->ToolsScroll->horizontalScrollBar()->isVisible());
        // The horizontal scroll bar takes some height away from the scroll area. The viewport
        // still has to be as high as the tools ask for, or their lower edge would be cut off.
        EXPECT_GE(w->ToolsScroll->viewport()->height(), w->ToolsScroll->widget()->sizeHint().height());
    }
    Shot(QStringLiteral("10_tile_vertically"));

    Main->acWindowTileHorizontal->trigger();
    Settle();
    // The same chain as for the columns, turned round: tops follow each other and the width is the
    // full one.
    int top = area.top();
    for (const QRect &r : geometries()) {
        EXPECT_EQ(r.top(), top);
        EXPECT_EQ(r.left(), area.left());
        EXPECT_EQ(r.width(), area.width());
        EXPECT_LE(std::abs(r.height() - area.height() / 3), 1);
        top = r.bottom() + 1;
    }
    EXPECT_EQ(top, area.bottom() + 1);
    Shot(QStringLiteral("11_tile_horizontally"));

    // A minimized window keeps out of the columns: the other two share the width.
    windows.at(1)->showMinimized();
    Settle();
    Main->acWindowTileVertical->trigger();
    Settle();
    EXPECT_TRUE(windows.at(1)->isMinimized());
    // The first of the two gets the rounded half and the last one the rest: an area 1001 wide
    // gives 500 and then 501, and the right edge is still met exactly.
    EXPECT_EQ(windows.at(0)->geometry(), QRect(area.left(), area.top(), area.width() / 2, area.height()));
    EXPECT_EQ(windows.at(2)->geometry().left(), area.left() + area.width() / 2);
    EXPECT_EQ(windows.at(2)->geometry().right(), area.right());

    // Closing the current window of several leaves another one current, or none.
    Main->MdiArea()->setActiveSubWindow(windows.at(2));
    // A QPointer becomes null when its object is destroyed, so the check below shows that the
    // window is really gone and not just hidden.
    QPointer<QWidget> closed = windows.at(2)->widget();
    Main->acFileClose->trigger();
    // Objects given to deleteLater() wait for a DeferredDelete event, which ordinary event
    // processing at the same loop level does not deliver. It is sent here explicitly; without it
    // the window could still exist at the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Settle();
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(Main->QueryWindowCount(), 2);
    EXPECT_NE(Main->CurrentQueryBuilder(), nullptr);
}

// Goes through the dialect codes as a table, then through the driver names and product names that
// lead to such codes, and last through the rows of the dialect list.
TEST(DemoDialectCodes, CodesMakeTheirProvidersAndVersions)
{
    // Params is the expected answer to whether the dialect needs its parameters asked for; in this
    // table only code 4 does. Codes such as 19, 99 and -1 give the universal provider without
    // asking.
    struct TCase {
        int Code;
        const char *Class;
        bool Params;
        int Version;  // -1: none checked
    } cases[] = {
        {0, "TvxSQL92SyntaxProvider", false, -1},     {1, "TvxSQL89SyntaxProvider", false, -1},
        {2, "TvxUniversalSyntaxProvider", false, -1}, {3, "TvxSQL2003SyntaxProvider", false, -1},
        {4, "TvxUniversalSyntaxProvider", true, -1},  {10, "TvxMSSQLSyntaxProvider", false, svMSSQL7},
        {17, "TvxMSSQLSyntaxProvider", false, svMSSQL2017}, {18, "TvxMSSQLSyntaxProvider", false, svMSSQL2019},
        {19, "TvxUniversalSyntaxProvider", false, -1}, {30, "TvxPGSQLSyntaxProvider", false, -1},
        {40, "TvxSQLiteSyntaxProvider", false, -1},   {70, "TvxMSAccessSyntaxProvider", false, svMSJET3},
        {71, "TvxMSAccessSyntaxProvider", false, svMSJET4}, {72, "TvxMSAccessSyntaxProvider", false, svMSJET3},
        {75, "TvxMSAccessSyntaxProvider", false, svMSJET4}, {99, "TvxUniversalSyntaxProvider", false, -1},
        {-1, "TvxUniversalSyntaxProvider", false, -1},
    };
    QObject owner;
    for (const TCase &c : cases) {
        // Starts as true, so the many rows expecting false pass only if the function really sets
        // it.
        bool params = true;
        TvxBaseSyntaxProvider *p = zkddemo::CreateSyntaxProviderForCode(c.Code, &owner, &params);
        // The class name is compared instead of casting, because a cast would also accept a
        // derived class.
        EXPECT_STREQ(p->metaObject()->className(), c.Class) << c.Code;
        EXPECT_EQ(params, c.Params) << c.Code;
        if (auto *ms = qobject_cast<TvxMSSQLSyntaxProvider *>(p); ms && c.Version >= 0)
            EXPECT_EQ(ms->ServerVersion(), c.Version) << c.Code;
        if (auto *ac = qobject_cast<TvxMSAccessSyntaxProvider *>(p); ac && c.Version >= 0)
            EXPECT_EQ(ac->ServerVersion(), c.Version) << c.Code;
    }
    bool params = false;
    // MySQL stands apart from the table because its version is a string and not one of the integer
    // constants.
    auto *my = qobject_cast<TvxMYSQLSyntaxProvider *>(zkddemo::CreateSyntaxProviderForCode(24, &owner, &params));
    ASSERT_NE(my, nullptr);
    EXPECT_EQ(my->GetServerVersion(), "8.0.12");
    // What the data-access layer reports.
    EXPECT_EQ(zkddemo::DialectCodeOfQtDriver("QSQLITE"), 40);
    EXPECT_EQ(zkddemo::DialectCodeOfQtDriver("QPSQL"), 30);
    EXPECT_EQ(zkddemo::DialectCodeOfQtDriver("QMYSQL"), 24);
    // Drivers without a dialect of their own here get code 4, the universal dialect with the
    // parameter question. An empty product name ends the same way.
    EXPECT_EQ(zkddemo::DialectCodeOfQtDriver("QIBASE"), 4);
    EXPECT_EQ(zkddemo::DialectCodeOfQtDriver("QODBC"), 4);
    EXPECT_EQ(zkddemo::DialectCodeOfDbmsName("SQLite"), 40);
    EXPECT_EQ(zkddemo::DialectCodeOfDbmsName("PostgreSQL"), 30);
    EXPECT_EQ(zkddemo::DialectCodeOfDbmsName("MariaDB"), 24);
    EXPECT_EQ(zkddemo::DialectCodeOfDbmsName(""), 4);
    // The dialect list and its classes.
    EXPECT_EQ(zkddemo::FindSyntaxComboIndex(&TvxSQLiteSyntaxProvider::staticMetaObject), 10);
    // A class that is not in the list gives row 0, which is the universal dialect's row, so the
    // result can be used as an index without a check for -1.
    EXPECT_EQ(zkddemo::FindSyntaxComboIndex(&QObject::staticMetaObject), 0);
    EXPECT_EQ(zkddemo::GetSyntaxProviderClass(15), &TvxUniversalSyntaxProvider::staticMetaObject);
    EXPECT_EQ(zkddemo::SyntaxRowCaption(10), "SQLite");
}

TEST_F(DemoProgram, SyntaxControlsFollowTheProvider)
{
    TfmZKDBuilder *w = Open();
    ASSERT_NE(w, nullptr);
    // MS SQL Server through ADO (code 17): "SQL Server 2017".
    w->ApplyDialectCode(17);
    EXPECT_EQ(w->cbSyntaxProvider->currentText(), "Microsoft SQL Server");
    // isVisibleTo asks whether the panel would show if the window did, so the answer depends on
    // the panel's own state and not on whether the window is on the screen.
    EXPECT_TRUE(w->pnlServerVersion->isVisibleTo(w));
    EXPECT_EQ(w->cbMSVersion->currentText(), "SQL Server 2017");
    // A version without an entry shows 2017; choosing an entry replaces it,
    // the provider (and its settings) stays.
    auto *ms = qobject_cast<TvxMSSQLSyntaxProvider *>(w->QueryBuilder->Core()->SyntaxProvider());
    ASSERT_NE(ms, nullptr);
    ms->SetServerVersion(svMSSQL2022);
    // The two calls go in opposite directions: UpdateSyntaxControls shows the provider's state in
    // the controls, and SyntaxControlsChanged brings the controls' choice into the provider. After
    // a change in code on one side, the matching call has to follow.
    w->UpdateSyntaxControls();
    EXPECT_EQ(w->cbMSVersion->currentText(), "SQL Server 2017");
    w->cbMSVersion->setCurrentIndex(2);
    w->SyntaxControlsChanged();
    EXPECT_EQ(w->QueryBuilder->Core()->SyntaxProvider(), ms);
    EXPECT_EQ(ms->ServerVersion(), svMSSQL2005);
    // Universal asks for its parameters every time; SQLite hides the versions.
    const int before = ParamsDialogs;
    // The second call comes with the same row chosen and still asks, hence two more dialogs. The
    // fixture's handler answers false each time.
    w->cbSyntaxProvider->setCurrentIndex(0);
    w->SyntaxControlsChanged();
    w->SyntaxControlsChanged();
    EXPECT_EQ(ParamsDialogs, before + 2);
    w->ApplyDialectCode(40);
    EXPECT_EQ(w->cbSyntaxProvider->currentText(), "SQLite");
    EXPECT_FALSE(w->pnlServerVersion->isVisibleTo(w));
    Shot(QStringLiteral("syntax_controls"));
}

// Path separators, wildcards and line breaks each become one underscore, while dots and colons
// stay. "../x" therefore becomes the plain name ".._x" inside the folder and not a path leading
// out of it.
TEST(DemoMetadataCache, NamesAreSanitisedAndLiveInTheCacheFolder)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/metadata/";
    EXPECT_EQ(zkddemo::MetadataCacheFile("a/b\\c?d*e"), folder + "a_b_c_d_e.xml");
    EXPECT_EQ(zkddemo::MetadataCacheFile("db:1"), folder + "db:1.xml");
    EXPECT_EQ(zkddemo::MetadataCacheFile("../x"), folder + ".._x.xml");
    EXPECT_EQ(zkddemo::MetadataCacheFile(QString("a\nb")), folder + "a_b.xml");
    // For these names the result is an empty string, so a caller has to test for it before opening
    // a file.
    for (const char *refused : {"", ".", ".."})
        EXPECT_TRUE(zkddemo::MetadataCacheFile(refused).isEmpty()) << refused;
}

} // namespace

namespace {

using providerstest::kPostgreSQL;
using providerstest::RequireServer;
using providerstest::Setting;

// The PostgreSQL counterpart of SqliteRows, with the same row format and the same need to let the
// query and the connection go before the name is removed. Host, user and password come from the
// test settings.
QStringList ServerRows(const QString &ASql)
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("demo_pg_check"));
        db.setHostName(Setting(kPostgreSQL, "HOST"));
        db.setPort(Setting(kPostgreSQL, "PORT").toInt());
        db.setDatabaseName(Setting(kPostgreSQL, "DATABASE"));
        db.setUserName(Setting(kPostgreSQL, "USER"));
        db.setPassword(Setting(kPostgreSQL, "PASSWORD"));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(ASql)) << q.lastError().text().toStdString();
        while (q.next()) {
            QStringList values;
            for (int c = 0; c < q.record().count(); ++c)
                values << (q.value(c).isNull() ? QString() : q.value(c).toString());
            rows << values.join(QLatin1Char('|'));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("demo_pg_check"));
    return rows;
}

// The same road on the PostgreSQL test server through the Qt Sql factory:
// the password is asked at connect time, the dialect is PostgreSQL, the link
// comes from the server's foreign key, and the run cannot write.
TEST_F(DemoProgram, MainRoadOnPostgreSQLThroughTheQtSqlFactory)
{
    ASSERT_NO_FATAL_FAILURE(RequireServer(kPostgreSQL));
    // The factory is taken by its position in the list, so the name is checked at once; a changed
    // order then fails here and not somewhere later with a confusing message.
    TZKDBaseConnectionFactory *qtSql = ConnectionFactories().at(1);
    ASSERT_EQ(qtSql->Name(), "FireDAC");
    // The connection string carries no password. It has to come from the login prompt, which the
    // handler below answers.
    qtSql->WriteValue(QStringLiteral("pg"), QStringLiteral("ConnectionString"),
                      QStringLiteral("DriverID=QPSQL;Server=%1;Port=%2;Database=%3;User_Name=%4")
                          .arg(Setting(kPostgreSQL, "HOST"), Setting(kPostgreSQL, "PORT"),
                               Setting(kPostgreSQL, "DATABASE"), Setting(kPostgreSQL, "USER")));
    const QString password = Setting(kPostgreSQL, "PASSWORD");
    SetLoginPromptHandler([password](const QString &, QString &, QString &APassword) {
        APassword = password;
        return true;
    });
    TfmZKDBuilder *w = Main->OpenQuery(QStringLiteral("Noname1"), QStringLiteral("pg"), qtSql, false);
    // The handler is needed only while the window opens. It is taken back at once, before the
    // checks that could end the test early, so it does not stay set for the tests that follow.
    SetLoginPromptHandler({});
    Settle();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cbSyntaxProvider->currentText(), "PostgreSQL");
    // The title may show connection details, but the password typed at the prompt must not be
    // among them.
    EXPECT_FALSE(w->windowTitle().contains(password));
    DragFromTree(w, QStringLiteral("customers"), QPoint(30, 30));
    DragFromTree(w, QStringLiteral("orders"), QPoint(330, 50));
    ASSERT_EQ(Sources(w).size(), 2);
    EXPECT_EQ(Member(w)->FromClause()->GetLinksRecursive().size(), 1);
    TvxQueryBuilderDataSourceControl *customers = Box(w, QStringLiteral("customers"));
    TvxQueryBuilderDataSourceControl *orders = Box(w, QStringLiteral("orders"));
    ASSERT_TRUE(customers && orders);
    Tick(customers, QStringLiteral("name"));
    Tick(orders, QStringLiteral("amount"));
    Shot(QStringLiteral("pg_01_linked"));
    w->QueryBuilder->setFocus();
    Key(Qt::Key_F10);
    ASSERT_TRUE(w->IsRun()) << Messages.join('\n').toStdString();
    // The text the program executed is sent again over another connection. The list must not be
    // empty, or the comparison with the grid would prove nothing.
    const QStringList expected = ServerRows(w->ExecutedSql());
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(GridRows(w->Grid), expected);
    Shot(QStringLiteral("pg_02_run"));
    // Every transaction of the run's connection is read-only.
    EXPECT_THROW(w->Dataset()->ExecuteStatement(QStringLiteral("CREATE TABLE demo_written (x integer)"),
                                                vxplatform::TParams()),
                 std::exception);
    // The exception alone shows only that the statement failed. This looks from a second
    // connection whether the table exists.
    EXPECT_TRUE(ServerRows("SELECT 1 FROM pg_tables WHERE tablename = 'demo_written'").isEmpty());
}

// The count a statement gives on a fresh connection to AServer.
QString ServerValue(const providerstest::TServer &AServer, const QString &ASql)
{
    QString value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(AServer.QtDriver), QStringLiteral("demo_srv_check"));
        db.setHostName(Setting(AServer, "HOST"));
        db.setPort(Setting(AServer, "PORT").toInt());
        db.setDatabaseName(Setting(AServer, "DATABASE"));
        db.setUserName(Setting(AServer, "USER"));
        db.setPassword(Setting(AServer, "PASSWORD"));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(ASql)) << q.lastError().text().toStdString();
        // Only the first value of the first row is used. No row, a NULL and a failed query give an
        // empty string, which the caller rules out before it compares.
        if (q.next())
            value = q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("demo_srv_check"));
    return value;
}

// Adds a server as the parameter to the fixture above, whose SetUp and TearDown stay in force. The
// parameter is a pointer, so it has to point to an object that lives as long as the tests do.
class DemoProgramServers : public DemoProgram, public ::testing::WithParamInterface<const providerstest::TServer *>
{
};

// Run on MariaDB and Firebird through the Qt Sql factory: the SELECT runs,
// and nothing the run's connection is asked to write stays. MariaDB refuses
// the statements (every transaction of the session is read-only); Qt's
// Firebird driver cannot start a read-only transaction, so the run's one
// transaction is rolled back when the run ends.
TEST_P(DemoProgramServers, RunReadsButNeverWrites)
{
    const providerstest::TServer &server = *GetParam();
    ASSERT_NO_FATAL_FAILURE(RequireServer(server));
    const bool firebird = QLatin1String(server.QtDriver) == QLatin1String("QIBASE");
    TZKDBaseConnectionFactory *qtSql = ConnectionFactories().at(1);
    ASSERT_EQ(qtSql->Name(), "FireDAC");
    qtSql->WriteValue(QStringLiteral("srv"), QStringLiteral("ConnectionString"),
                      QStringLiteral("DriverID=%1;Server=%2;Port=%3;Database=%4;User_Name=%5")
                          .arg(QLatin1String(server.QtDriver), Setting(server, "HOST"), Setting(server, "PORT"),
                               Setting(server, "DATABASE"), Setting(server, "USER")));
    const QString password = Setting(server, "PASSWORD");
    SetLoginPromptHandler([password](const QString &, QString &, QString &APassword) {
        APassword = password;
        return true;
    });
    TfmZKDBuilder *w = Main->OpenQuery(QStringLiteral("Noname1"), QStringLiteral("srv"), qtSql, false);
    SetLoginPromptHandler({});
    Settle();
    ASSERT_NE(w, nullptr);
    const QString orders = QStringLiteral("SELECT count(*) FROM orders");
    // Counted before the run, as the number to hold the grid against and to find unchanged after
    // the attempts to write.
    const QString before = ServerValue(server, orders);
    ASSERT_FALSE(before.isEmpty());
    const QString select = QStringLiteral("SELECT orders.id, orders.amount FROM orders");
    w->sqlEditor->SetText(select);
    w->QueryBuilder->Core()->SetSQL(select);
    Main->QueryRun();
    Settle();
    ASSERT_TRUE(w->IsRun()) << Messages.join('\n').toStdString();
    // Only the number of rows is compared: the statement has no ORDER BY, so the server may give
    // them in any order.
    EXPECT_EQ(QString::number(w->Grid->rowCount()), before);

    const QStringList writes = {QStringLiteral("DELETE FROM orders"),
                                QStringLiteral("CREATE TABLE demo_written (x integer)")};
    for (const QString &statement : writes) {
        // Whether a statement is refused is required only off Firebird. There it may pass for the
        // moment; what counts for both servers is the state after the run has ended.
        bool refused = false;
        try {
            w->Dataset()->ExecuteStatement(statement, vxplatform::TParams());
        } catch (const std::exception &) {
            refused = true;
        }
        if (!firebird)
            EXPECT_TRUE(refused) << statement.toStdString();
    }
    // Leaving the result page ends the run, and on Firebird this is the moment of the rollback.
    // The counts below have to come after it.
    Main->QueryBuild();
    Settle();
    EXPECT_EQ(ServerValue(server, orders), before);
    // Firebird stores unquoted names in upper case, so the table is searched as DEMO_WRITTEN. On
    // MariaDB the search is limited to the current database, because information_schema lists the
    // tables of the others too.
    const QString written =
        firebird ? QStringLiteral("SELECT count(*) FROM rdb$relations WHERE rdb$relation_name = 'DEMO_WRITTEN'")
                 : QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = DATABASE() "
                                  "AND table_name = 'demo_written'");
    EXPECT_EQ(ServerValue(server, written), "0");
    // A second run reads again.
    Main->QueryRun();
    Settle();
    ASSERT_TRUE(w->IsRun());
    EXPECT_EQ(QString::number(w->Grid->rowCount()), before);
}

// The server's name becomes the end of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Servers, DemoProgramServers,
                         ::testing::Values(&providerstest::kMariaDB, &providerstest::kFirebird),
                         [](const auto &AInfo) { return std::string(AInfo.param->Name); });

// The XML sample offline: the catalog and its links come from the file, and
// Run says it cannot run.
TEST_F(DemoProgram, XmlSampleWorksOffline)
{
    TZKDBaseConnectionFactory *xml = ConnectionFactories().at(3);
    ASSERT_EQ(xml->Name(), "XML");
    xml->WriteValue(QStringLiteral("Northwind.xml"), QStringLiteral("FilePath"),
                    (vxqbtest::BinaryDir() + QStringLiteral("/demo/Northwind.xml")));
    const int dialogs = ParamsDialogs;
    TfmZKDBuilder *w = Main->OpenQuery(QStringLiteral("Noname1"), QStringLiteral("Northwind.xml"), xml, false);
    Settle();
    ASSERT_NE(w, nullptr);
    // Errors of the builder join the prompts in Messages, so a failed drop explains itself in the
    // output of the checks below.
    w->QueryBuilder->OnError = [this](QObject *, const QString &AMessage) { Messages << AMessage; };
    EXPECT_EQ(ParamsDialogs, dialogs + 1);  // code 4: the universal dialect asks for its server
    EXPECT_TRUE(w->QueryBuilder->Core()->WorkOffline());
    EXPECT_FALSE(w->sbConnect->isEnabled());
    // There is no provider because there is no connection; the tree and the links come from what
    // was loaded from the file.
    EXPECT_EQ(w->MetadataProvider(), nullptr);
    // A drop finds its object by its parts, although the universal dialect
    // reads the SQLite catalog's "main.customers" as a schema-qualified name;
    // a double click adds one as well.
    DragFromTree(w, QStringLiteral("customers"), QPoint(30, 30));
    DoubleClickInTree(w, QStringLiteral("orders"));
    ASSERT_EQ(Sources(w).size(), 2) << Messages.join('\n').toStdString();
    // The catalog's foreign key orders.customer_id -> customers.customer_id links them.
    EXPECT_EQ(Member(w)->FromClause()->GetLinksRecursive().size(), 1) << w->QueryBuilder->Core()->SQL().toStdString();
    // The same in a new union member with the child added first.
    w->sbAddUnionSubquery->click();
    Settle();
    // The new member is active and empty. The tables of the first one still exist, but Sources no
    // longer looks there.
    ASSERT_EQ(Sources(w).size(), 0);
    DragFromTree(w, QStringLiteral("orders"), QPoint(300, 40));
    DragFromTree(w, QStringLiteral("customers"), QPoint(30, 30));
    ASSERT_EQ(Sources(w).size(), 2);
    EXPECT_EQ(Member(w)->FromClause()->GetLinksRecursive().size(), 1) << w->QueryBuilder->Core()->SQL().toStdString();
    Shot(QStringLiteral("xml_linked"));
    // Back to the first member, since the tick below goes through Box, which searches the active
    // member only.
    w->QueryBuilder->Query()->SetActiveUnionSubquery(w->QueryBuilder->Query()->PlainUnionSubQueries().at(0));
    Settle();
    // The grid's ellipsis has the query window's expression editor.
    ASSERT_NE(w->QueryBuilder->Core()->ExpressionEditor(), nullptr);
    EXPECT_EQ(w->vxExpressionEditor1->Caption(), "Expression Editor");
    Tick(Box(w, QStringLiteral("customers")), QStringLiteral("company_name"));
    w->QueryBuilder->setFocus();
    Key(Qt::Key_F10);
    EXPECT_FALSE(w->IsRun());
    EXPECT_TRUE(Messages.contains("You cannot execute queries in offline mode!")) << Messages.join('\n').toStdString();
    // Offline Mode stays ticked: there is no connection to go online with.
    Main->acOfflineMode->trigger();
    EXPECT_TRUE(Messages.contains("You have no Database Connection (Metadata was loaded from XML file)"));
    EXPECT_TRUE(Main->acOfflineMode->isChecked());
    Shot(QStringLiteral("xml_offline"));
}

} // namespace

namespace {

TEST(DemoProgramDialogs, TextsFitAtBothFontSizes)
{
    // The lambda below builds a new form on demand and holds the provider by reference, so the
    // provider has to outlive the call.
    TvxUniversalSyntaxProvider provider;
    vxExpectTextFits(QStringLiteral("demo/syntax_params"),
                     [&provider] { return std::make_unique<TfSyntaxParamsForm>(&provider); });
    vxExpectTextFits(QStringLiteral("demo/query_stats"), [] {
        auto dialog = std::make_unique<TfmQueryStats>();
        dialog->MemoStats->setPlainText("Used Objects: \ncustomers\n\nUsed Columns: \n\nOutput Expressions: \n");
        return dialog;
    });
}

TEST(DemoProgramDialogs, SyntaxParamsOkWritesTheProviderCancelDoesNot)
{
    TvxUniversalSyntaxProvider provider;
    // Set to a known value first. Both forms clear the box, so true after Cancel and false after
    // OK show which of the two wrote to the provider.
    provider.SetAutoDetectServer(true);
    {
        TfSyntaxParamsForm form(&provider);
        // The enum value is used as the row number, so the rows of the combo box have to stand in
        // the order of the enum. With OK, ustSQLite has to come back as the preferred server.
        form.cbPreferredServer->setCurrentIndex(static_cast<int>(ustSQLite));
        form.cbAutodetectServer->setChecked(false);
        form.bCancel->click();
    }
    EXPECT_TRUE(provider.AutoDetectServer());
    {
        TfSyntaxParamsForm form(&provider);
        EXPECT_EQ(form.cbPreferredServer->count(), 12);
        form.cbPreferredServer->setCurrentIndex(static_cast<int>(ustSQLite));
        form.cbAutodetectServer->setChecked(false);
        form.bOk->click();
    }
    EXPECT_EQ(provider.PreferredServer(), ustSQLite);
    EXPECT_FALSE(provider.AutoDetectServer());
}

} // namespace

namespace {

TEST_F(DemoProgram, LanguagesMenuHoldsOneItemPerLanguageAndSaveFollowsTheEditor)
{
    const int languages = LanguageManager()->LanguagesCount();
    Main->BuildLanguagesMenu();
    // Built twice to show that a second build replaces the items. If it appended them, the count
    // would be more than 3 + languages.
    Main->BuildLanguagesMenu();
    const QList<QAction *> items = Main->miLanguages->actions();
    // Three fixed items come first, and the languages follow in the manager's order: with 2
    // languages there are 5 items, and language 0 is item 3.
    ASSERT_EQ(items.size(), 3 + languages);
    EXPECT_TRUE(items.at(2)->isChecked());  // "Default"
    for (int i = 0; i < languages; ++i)
        EXPECT_EQ(vxPlainMenuText(items.at(3 + i)->text()), LanguageManager()->GetLanguage(i)->LanguageName());
    // Save is enabled exactly while the editor holds unsaved changes.
    TfmZKDBuilder *w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(Main->acFileSave->isEnabled());
    EXPECT_TRUE(Main->acFileSaveAs->isEnabled());
    w->sqlEditor->setFocus();
    QTest::keyClicks(w->sqlEditor, "SELECT 1");
    Settle();
    EXPECT_TRUE(Main->acFileSave->isEnabled());
    // Parsing takes the typed text into the query and thereby turns Save off again, although no
    // file was written in this test.
    Main->QueryParse();
    EXPECT_FALSE(Main->acFileSave->isEnabled());
}

} // namespace
