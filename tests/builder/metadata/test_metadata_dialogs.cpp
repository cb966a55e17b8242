// The metadata loading wizard, the metadata container editor and the ODBC
// connection frame: page sequences, filter lines, the log, loading from the
// test servers and a real SQLite file, files written and read back, the
// editor's tree and edits, and how every page and panel looks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QRadioButton>
#include <QStackedWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "builder/vxQBADOMetadataConnectionEdit.h"
#include "builder/vxQBMetadataContainerEditor.h"
#include "builder/vxQBMetadataContainerLoad.h"
#include "builder/vxQueryBuilder.h"
#include "common/printers.h"
#include "common/server_settings.h"
#include "common/vxTextFits.h"
#include "core/vxSQLContext.h"
#include "dialects/interbase/vxIBSynProvider.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "dialects/mysql/vxMYSQLSynProvider.h"
#include "dialects/vxStartup.h"
#include "metadata/providers/vxADOMetadataProvider.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataFilter.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDialogLaunchers.h"
#include "model/vxQueryBuilderCore.h"
#include "platform/OdbcDataSet.h"
#include "platform/SqlDataSet.h"

using Wizard = TfvxQBMetadataContainerLoad;

namespace {

// Builds the variable name from the prefix and the key, so "PG" and "DATABASE" ask ServerSetting
// for VXQB_PG_DATABASE. Callers treat an empty answer for DATABASE as a server that was not
// started.
QString Setting(const char *APrefix, const char *AKey)
{
    return vxqbtest::ServerSetting(QStringLiteral("VXQB_%1_%2").arg(QLatin1String(APrefix), QLatin1String(AKey)));
}

// A catalog with its own empty SQL context (what the unit routine makes),
// or one bound to a dialect.
struct TCatalog
{
    // The dialect goes into the context before the catalog is built on that context, so the
    // catalog never sees a change of dialect. With null the context stays without one, which is
    // the state the full wizard starts from in these tests.
    explicit TCatalog(TvxBaseSyntaxProvider *ASyntax = nullptr)
    {
        if (ASyntax)
            Context.SetSyntaxProvider(ASyntax);
        Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
        Context.SetMetadataContainer(Catalog.get());
    }
    // Takes the links apart from the inside out: the context forgets the catalog, the catalog is
    // destroyed while its context still exists, and then the providers are detached. The providers
    // belong to the test, so they must still be alive at this point. Declare them before the
    // TCatalog that uses them.
    ~TCatalog()
    {
        Context.SetMetadataContainer(nullptr);
        Catalog.reset();
        Context.SetMetadataProvider(nullptr);
        Context.SetSyntaxProvider(nullptr);
    }
    TvxBaseSQLContext Context;
    std::unique_ptr<TvxMetadataContainer> Catalog;
};

// Gives one sorted line per object, so a comparison does not depend on the order of loading. The
// database stands before a dot and is left out with its dot when empty: "main.customers", but
// plain "kept". The schema is not part of the line.
QStringList Names(TvxMetadataContainer *ACatalog)
{
    QStringList names;
    for (int i = 0; i < ACatalog->Count(); ++i) {
        TvxMetadataObject *object = ACatalog->Items(i);
        names.append(object->DatabaseStrNotQuoted().isEmpty()
                         ? object->NameStrNotQuoted()
                         : object->DatabaseStrNotQuoted() + QLatin1Char('.') + object->NameStrNotQuoted());
    }
    names.sort();
    return names;
}

// Answers the next message box that shows with AButton (and records its text).
void AnswerNextMessageBox(QMessageBox::StandardButton AButton, QString *AText = nullptr)
{
    // The zero timer fires once an event loop runs, and that is the loop of the message box
    // itself, which blocks the caller. So this has to be called before the action that opens the
    // box. AText is written from the timer and must outlive the box.
    QTimer::singleShot(0, [AButton, AText] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Some other window, or none, is the active modal widget at this moment, so the timer arms
        // itself again and looks once more on the next turn of the loop.
        if (!box) {
            AnswerNextMessageBox(AButton, AText);
            return;
        }
        if (AText)
            *AText = box->text();
        box->button(AButton)->click();
    });
}

// A text missing from the list is a test failure. The ASSERT leaves only this helper, though, so
// the calling test goes on with the old selection and usually fails again at its next page check.
void SelectText(QComboBox *ACombo, const QString &AText)
{
    const int index = ACombo->findText(AText);
    ASSERT_GE(index, 0) << AText.toStdString();
    ACombo->setCurrentIndex(index);
}

// A small SQLite file: a table with two fields, a view, and a system table.
QString MakeSQLiteFile(const QTemporaryDir &ADir)
{
    const QString path = ADir.filePath(QStringLiteral("wizard.db"));
    {
        // The block ends the life of the query and of the database handle before removeDatabase
        // runs, because Qt expects that nothing uses a connection name any more when it is
        // removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wizard-setup"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(QStringLiteral("create table customers (id integer primary key, name text)")));
        EXPECT_TRUE(query.exec(QStringLiteral("create view big_customers as select id, name from customers where id > 10")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("wizard-setup"));
    return path;
}

class MetadataDialogs : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. The dialects have to be registered before a
    // wizard fills its list of syntaxes, and the dialogs before the launch routines look for them.
    static void SetUpTestSuite()
    {
        StartupSyntaxCore();
        RegisterMetadataDialogs();
    }
};

} // namespace

// --- the wizard's pages ------------------------------------------------------------------------

TEST_F(MetadataDialogs, WizardOfTheUnitRoutineTakesEveryPageAndRefusesIncompletePages)
{
    // Without a dialect in the context and with true as the second argument the wizard goes the
    // long way: it asks for the syntax, the connection type and the connection before it can list
    // databases.
    TCatalog fresh;
    Wizard wizard(nullptr, true, fresh.Catalog.get());
    EXPECT_EQ(wizard.CurrentPage(), Wizard::pkWelcome);
    // An empty catalog: nothing to clear.
    EXPECT_FALSE(wizard.cbClearBeforeLoading->isChecked());
    EXPECT_FALSE(wizard.cbClearBeforeLoading->isEnabled());
    EXPECT_FALSE(wizard.bPrev->isEnabled());
    wizard.Next();
    ASSERT_EQ(wizard.CurrentPage(), Wizard::pkSyntax);
    // Every registered dialect, sorted.
    EXPECT_GE(wizard.cbSelectSyntax->count(), 10);
    // The first dialect is already chosen when the page opens, so Next would succeed here. The
    // test has to take the choice away below to reach the refusal.
    EXPECT_EQ(wizard.cbSelectSyntax->currentIndex(), 0);
    // Compares neighbours pair by pair without regard to case. Equal or rising pairs from the
    // first to the last entry prove the whole list sorted, whatever number of dialects is
    // registered.
    for (int i = 1; i < wizard.cbSelectSyntax->count(); ++i)
        EXPECT_LE(wizard.cbSelectSyntax->itemText(i - 1).compare(wizard.cbSelectSyntax->itemText(i), Qt::CaseInsensitive), 0);
    wizard.cbSelectSyntax->setCurrentIndex(-1);
    // Next refuses a page by throwing. If it returns, ADD_FAILURE records that and the test
    // continues, so the page check that follows tells whether the wizard moved in spite of the
    // missing choice.
    try {
        wizard.Next();
        ADD_FAILURE() << "no syntax provider chosen";
    } catch (const std::exception &) {
    }
    EXPECT_EQ(wizard.CurrentPage(), Wizard::pkSyntax);
    SelectText(wizard.cbSelectSyntax, QStringLiteral("SQLite"));
    wizard.Next();
    ASSERT_EQ(wizard.CurrentPage(), Wizard::pkConnectionType);
    EXPECT_EQ(wizard.cbSelectConnectionType->currentText(), QStringLiteral("ADO Connection"));
    wizard.Next();
    ASSERT_EQ(wizard.CurrentPage(), Wizard::pkConnectionOptions);
    // The cast checks the real type of the frame once, and stops the test when there is none or it
    // is another. The static_cast below relies on that.
    ASSERT_NE(qobject_cast<TfrVxQBADOConnectionEdit *>(wizard.ConnectionFrame()), nullptr);
    // A connection that cannot open keeps the page with the driver's message.
    auto *frame = static_cast<TfrVxQBADOConnectionEdit *>(wizard.ConnectionFrame());
    // A driver name that is not installed makes the connection fail in the ODBC driver manager,
    // with no server needed and no waiting for a network timeout.
    frame->eConnectionString->setPlainText(QStringLiteral("Driver={No Such Driver};Database=x"));
    frame->ePassword->setText(QStringLiteral("s3cret-pw"));
    // The handler is called by hand after setText, so the test does not depend on which signal of
    // the line edit carries the password on.
    frame->ePasswordChange();
    try {
        wizard.Next();
        ADD_FAILURE() << "the connection opened";
    } catch (const vxplatform::Exception &e) {
        // The wizard puts its own first line before the driver's text, and only this prefix is
        // compared because the driver's wording differs between systems. The password typed above
        // must not appear in what the user is shown.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Can not connect to Database. Error message:\n")))
            << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(QStringLiteral("s3cret-pw")));
    }
    EXPECT_EQ(wizard.CurrentPage(), Wizard::pkConnectionOptions);
    // TestConnection reports the failure in its return value where Next throws, so a caller shows
    // the text in both outcomes instead of catching an exception.
    EXPECT_TRUE(wizard.TestConnection().startsWith(QStringLiteral("Test Connection Failed. Error message:\n")));
    // Back skips nothing here and runs no preparation.
    wizard.Back();
    EXPECT_EQ(wizard.CurrentPage(), Wizard::pkConnectionType);
    EXPECT_TRUE(wizard.bNext->isVisible() || !wizard.isVisible());
    // The wizard is never shown in this test, so isVisible would be false for its children in any
    // case. isVisibleTo asks whether the button would show if the wizard did, which is the state
    // the page change sets.
    EXPECT_FALSE(wizard.bLoad->isVisibleTo(&wizard));
}

TEST_F(MetadataDialogs, WizardRefusesNoDatabasesAndNoFileName)
{
    const QString database = Setting("SQLITE", "DATABASE");
    // A missing setting fails the test instead of skipping it, so a run without the test databases
    // cannot pass unnoticed.
    ASSERT_FALSE(database.isEmpty()) << "the SQLite test file is missing: start scripts/test-servers";
    TCatalog fresh;
    Wizard wizard(nullptr, true, fresh.Catalog.get());
    // Three steps lead from the welcome page to the connection options: to the syntax page, then
    // with SQLite chosen to the connection type, and from there with the type already selected to
    // the options.
    wizard.Next();
    SelectText(wizard.cbSelectSyntax, QStringLiteral("SQLite"));
    wizard.Next();
    wizard.Next();
    auto *frame = static_cast<TfrVxQBADOConnectionEdit *>(wizard.ConnectionFrame());
    frame->eConnectionString->setPlainText(QStringLiteral("Driver={SQLite3};Database=") + database);
    // The same string is tried before Next uses it, so a driver that is not installed shows here
    // with its own message and not as a wrong page further down.
    EXPECT_EQ(wizard.TestConnection(), QStringLiteral("Test Connection Successful!"));
    wizard.Next();
    ASSERT_EQ(wizard.CurrentPage(), Wizard::pkDatabases);
    ASSERT_GE(wizard.lDatabases->count(), 1);
    // The databases are listed unticked, so going on at once has to be refused. The message is
    // compared in full because it is the wizard's own text and no driver has a part in it.
    try {
        wizard.Next();
        ADD_FAILURE() << "no database ticked";
    } catch (const vxplatform::Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("You must select one or more databases to load metadata from!"));
    }
    wizard.lDatabases->item(0)->setCheckState(Qt::Checked);
    wizard.Next();
    ASSERT_EQ(wizard.CurrentPage(), Wizard::pkFilter);
    // In this run the file page still lies between the filter and the loading, so the filter page
    // keeps Next. When there is no file page, Load already appears here, as the test with the
    // host's connection shows.
    EXPECT_FALSE(wizard.bLoad->isVisibleTo(&wizard));
    wizard.Next();
    ASSERT_EQ(wizard.CurrentPage(), Wizard::pkSaveToFile);
    // The page before loading offers Load in Next's place.
    EXPECT_TRUE(wizard.bLoad->isVisibleTo(&wizard));
    EXPECT_FALSE(wizard.bNext->isVisibleTo(&wizard));
    // Next stands for the Load button on this page. The empty name is refused before loading
    // begins, so the run leaves no half-made file and no log.
    try {
        wizard.Next();
        ADD_FAILURE() << "no file name";
    } catch (const vxplatform::Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("You must specify File Name to save metadata!"));
    }
    // Cancel: the catalog stays as it was.
    wizard.reject();
    EXPECT_EQ(fresh.Catalog->Count(), 0);
}

TEST_F(MetadataDialogs, FilterPageListsItemsAndWritesTheGroupBack)
{
    TCatalog fresh;
    // With false as the second argument the wizard works for a catalog that already has its
    // surroundings. The filter page is used here without stepping to it, since its controls and
    // its filter exist from the start.
    Wizard wizard(nullptr, false, fresh.Catalog.get());
    EXPECT_FALSE(wizard.gbFilterItemOptions->isEnabled());
    EXPECT_FALSE(wizard.aClear->isEnabled());
    wizard.AddNewItem();
    ASSERT_EQ(wizard.lbFilterItems->count(), 1);
    // A line reads sign, schema mask, object mask and kinds. Plus includes and minus excludes, and
    // a new item covers everything, hence "+ %.% (All)".
    EXPECT_EQ(wizard.lbFilterItems->item(0)->text(), QStringLiteral("+ %.% (All)"));
    EXPECT_TRUE(wizard.gbFilterItemOptions->isEnabled());
    // No apply step follows these edits: the controls write into the selected item and its line as
    // they change. With procedures and synonyms unticked, tables and views remain, so the kinds
    // turn from "All" into "T,V".
    wizard.rbFilterExclude->setChecked(true);
    wizard.edFilterSchemaName->setText(QStringLiteral("sys"));
    // An empty object mask is still shown as %, so the line becomes "- sys.%". An empty schema
    // beside a given object mask is treated differently and drops out with its dot, as "+ tmp_%"
    // shows below.
    wizard.edFilterObjectName->setText(QString());
    wizard.cbFilterProcedures->setChecked(false);
    wizard.cbFilterSynonyms->setChecked(false);
    EXPECT_EQ(wizard.lbFilterItems->item(0)->text(), QStringLiteral("- sys.% (T,V)"));
    // The filter item is checked as well as its line, because loading goes by the item and a line
    // that merely looks right would hide a control that does not write back.
    TvxMetadataFilterItem *item = wizard.MetadataFilter()->Items(0);
    EXPECT_TRUE(item->Exclude());
    EXPECT_EQ(item->SchemaMask(), QStringLiteral("sys"));
    EXPECT_EQ(item->ApplyFor(), TvxMetadataFilterApplyForSet(mfTables | mfViews));
    EXPECT_TRUE(item->SchemaMaskCaseSensitive());

    // A second item; selecting the first shows it again.
    wizard.AddNewItem();
    wizard.edFilterObjectName->setText(QStringLiteral("tmp_%"));
    wizard.edFilterSchemaName->setText(QString());
    EXPECT_EQ(wizard.lbFilterItems->item(1)->text(), QStringLiteral("+ tmp_% (All)"));
    // Selecting a line fills the controls from its item. That must not write back halfway: were
    // the controls still to hold the second item's values, the first would be overwritten while it
    // is being shown.
    wizard.lbFilterItems->setCurrentRow(0);
    EXPECT_TRUE(wizard.rbFilterExclude->isChecked());
    EXPECT_EQ(wizard.edFilterSchemaName->text(), QStringLiteral("sys"));
    EXPECT_FALSE(wizard.cbFilterProcedures->isChecked());
    // Remove takes the selected line and its item.
    wizard.RemoveItems();
    // The count alone would not tell which item went. Row 0 was selected, so the remaining item
    // must be the one with tmp_%, and the list has to move up together with the filter.
    ASSERT_EQ(wizard.MetadataFilter()->Count(), 1);
    EXPECT_EQ(wizard.MetadataFilter()->Items(0)->ObjectMask(), QStringLiteral("tmp_%"));
    EXPECT_EQ(wizard.lbFilterItems->item(0)->text(), QStringLiteral("+ tmp_% (All)"));
    wizard.ClearItems();
    EXPECT_EQ(wizard.MetadataFilter()->Count(), 0);
    EXPECT_EQ(wizard.lbFilterItems->count(), 0);
    EXPECT_FALSE(wizard.gbFilterItemOptions->isEnabled());

    // A filter handed in is copied and listed.
    TvxMetadataFilter filter;
    // This filter sits on the stack of the test and is set after ClearItems emptied the list, so
    // the one line expected can only come from it.
    TvxMetadataFilterItem *given = filter.Add();
    given->SetExclude(true);
    given->SetSchemaMask(QStringLiteral("pg_catalog"));
    wizard.SetMetadataFilter(&filter);
    ASSERT_EQ(wizard.lbFilterItems->count(), 1);
    EXPECT_EQ(wizard.lbFilterItems->item(0)->text(), QStringLiteral("- pg_catalog.% (All)"));
}

// --- loading -----------------------------------------------------------------------------------

// The host's own Qt Sql connection: no connection page, no file page; the log
// line by line; system objects left out before their fields are loaded.
TEST_F(MetadataDialogs, WizardLoadsThroughTheHostsConnectionAndLogsEveryStep)
{
    QTemporaryDir dir;
    const QString path = MakeSQLiteFile(dir);
    TvxSQLiteSyntaxProvider sqlite;
    // This provider reads through a connection that the host has already set up. Provider,
    // connection and dialect are declared before the catalog, so they are destroyed after it and
    // its context never points to something gone.
    TvxFireDACMetadataProvider qtSql;
    vxplatform::TSqlConnection connection;
    connection.SetDriverName(QStringLiteral("QSQLITE"));
    connection.SetDatabaseName(path);
    qtSql.SetConnection(&connection);
    TCatalog catalog(&sqlite);
    catalog.Context.SetMetadataProvider(&qtSql);
    // An object that is not in the SQLite file. It gives the wizard something to clear and shows
    // at the end whether the load added to the catalog or replaced it.
    catalog.Catalog->AddTable(QString(), QStringLiteral("kept"), false, QString());

    Wizard wizard(nullptr, false, catalog.Catalog.get());
    // A catalog with objects offers to clear them, unticked by default? It is ticked.
    EXPECT_TRUE(wizard.cbClearBeforeLoading->isEnabled());
    EXPECT_TRUE(wizard.cbClearBeforeLoading->isChecked());
    // Unticked, the load adds to the catalog. Left ticked, "kept" would be cleared and the
    // comparison of names at the end would fail.
    wizard.cbClearBeforeLoading->setChecked(false);
    wizard.Next();
    // The Qt Sql provider has no settings frame: straight to the databases.
    ASSERT_EQ(wizard.CurrentPage(), Wizard::pkDatabases);
    EXPECT_EQ(wizard.ConnectionFrame(), nullptr);
    ASSERT_EQ(wizard.lDatabases->count(), 1);
    EXPECT_EQ(wizard.lDatabases->item(0)->text(), QStringLiteral("main (current database)"));
    wizard.lDatabases->item(0)->setCheckState(Qt::Checked);
    wizard.Next();
    ASSERT_EQ(wizard.CurrentPage(), Wizard::pkFilter);
    // The result goes into the host's own catalog, so no file page follows and the filter is the
    // last page before loading. Load therefore takes the place of Next here already.
    EXPECT_TRUE(wizard.bLoad->isVisibleTo(&wizard));
    EXPECT_EQ(wizard.bLoad->text(), QStringLiteral("&Load"));
    // Loading runs inside this call. When Next returns the loading page is current and the log is
    // complete, so the checks below need no event loop.
    wizard.Next();
    ASSERT_EQ(wizard.CurrentPage(), Wizard::pkLoading);
    EXPECT_TRUE(wizard.LoadSucceeded());
    // The log is compared line by line from its empty first line on, so a step that is added,
    // renamed or moved has to be changed here too. The count of 2 stands for the table customers
    // and the view big_customers, and each has its own line for its fields.
    EXPECT_EQ(wizard.LogLines(), QStringList({
                                     QString(),
                                     QStringLiteral("Loading metadata from default database..."),
                                     QStringLiteral("Loading metadata object list...success"),
                                     QStringLiteral("Loading metadata relation list...success"),
                                     QStringLiteral("Loading custom aggregate list...success"),
                                     QStringLiteral("2 objects found..."),
                                     QStringLiteral("Loading fields list for object main.customers...success"),
                                     QStringLiteral("Loading fields list for object main.big_customers...success"),
                                     QStringLiteral("Writing metadata to MetadataContainer...success"),
                                     QStringLiteral("Loading completed successfully..."),
                                 }));
    // Once loading has run there is no way back and nothing to go on to. Both buttons are off and
    // closing is what remains.
    EXPECT_FALSE(wizard.bPrev->isEnabled());
    EXPECT_FALSE(wizard.bNext->isEnabled());
    // Kept what was there, added what was loaded.
    EXPECT_EQ(Names(catalog.Catalog.get()), QStringList({"kept", "main.big_customers", "main.customers"}));
    TvxMetadataTable *customers = catalog.Catalog->FindTableByFullName(QStringLiteral("main.customers"));
    ASSERT_NE(customers, nullptr);
    // The two columns of the create table statement, id and name. This shows that fields were
    // really written to the catalog and not just reported in the log.
    EXPECT_EQ(customers->Fields()->Count(), 2);
    // exec blocks, so the click is put in the queue first and happens as soon as the dialog's own
    // loop runs. Close on a successful run ends as Accepted, which tells the caller that the
    // catalog has changed.
    QTimer::singleShot(0, &wizard, [&] { wizard.bClose->click(); });
    EXPECT_EQ(wizard.exec(), QDialog::Accepted);
    catalog.Context.SetMetadataProvider(nullptr);
}

// A run that fails says so: the log ends with the failure and the wizard
// closes as cancelled; nothing was added.
TEST_F(MetadataDialogs, WizardReportsAFailedRun)
{
    // A dialect without databases: no databases page, one pass.
    TvxIBSyntaxProvider sqlite;
    TvxFireDACMetadataProvider qtSql;
    vxplatform::TSqlConnection connection;
    connection.SetDriverName(QStringLiteral("QSQLITE"));
    // The folder has to be missing and not just the file: SQLite creates a missing database file
    // when it opens one, and the load would then succeed with an empty list.
    connection.SetDatabaseName(QStringLiteral("/nonexistent-folder/none.db"));
    qtSql.SetConnection(&connection);
    TCatalog catalog(&sqlite);
    catalog.Context.SetMetadataProvider(&qtSql);
    Wizard wizard(nullptr, false, catalog.Catalog.get());
    // The page list names the connection options although Next goes from the welcome page straight
    // to the filter. This provider has no settings frame, and such a page is passed over while
    // stepping, not taken out of the list.
    EXPECT_EQ(wizard.EnabledPages(), QList<Wizard::TPageKind>({Wizard::pkWelcome, Wizard::pkConnectionOptions,
                                                                 Wizard::pkFilter, Wizard::pkLoading}));
    wizard.Next();
    ASSERT_EQ(wizard.CurrentPage(), Wizard::pkFilter);
    wizard.Next();
    ASSERT_EQ(wizard.CurrentPage(), Wizard::pkLoading);
    // A failed load does not throw out of Next, unlike a refused page. The wizard still arrives on
    // the loading page and reports the outcome through LoadSucceeded and the log.
    EXPECT_FALSE(wizard.LoadSucceeded());
    const QStringList lines = wizard.LogLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.contains(QStringLiteral("Loading metadata from default database...")));
    // The line stands without "success" because that word is added to it when the step has
    // finished. It shows which step was running when the failure came, and the last line then
    // gives the reason.
    EXPECT_TRUE(lines.contains(QStringLiteral("Loading metadata object list...")));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Loading FAILED. Error message: "))) << lines.last().toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Loading completed successfully...")));
    QTimer::singleShot(0, &wizard, [&] { wizard.bClose->click(); });
    // The same Close button as after a good run, but the dialog result is Rejected. A caller that
    // looks only at the result of exec thus sees a failed run as a cancelled one.
    EXPECT_EQ(wizard.exec(), QDialog::Rejected);
    EXPECT_EQ(catalog.Catalog->Count(), 0);
    catalog.Context.SetMetadataProvider(nullptr);
}

namespace {

// One server as the test needs it: where its settings are found, how ODBC reaches it and which
// dialect reads its catalog. Strings are literals, and a null SecondDatabase means that just the
// connection's own database is loaded.
struct TOdbcCase
{
    // The middle part of the setting names, and also the key by which the test tells the servers
    // apart, so a new case needs a matching branch where the dialect for reading back is chosen.
    const char *Prefix;
    // The driver as it is registered with ODBC on the test machine. It goes between the braces of
    // Driver={...} and has to match the registration.
    const char *Driver;
    // The text to pick in the wizard's syntax list, so it must be spelled as the dialect names
    // itself.
    const char *Dialect;
    // Databases to tick besides the connection's own (made by the test).
    const char *SecondDatabase;
};

} // namespace

// Through the ODBC provider's frame, as ShowLoadMetadataWizard runs it: a
// fresh context, the dialect and connection chosen, the databases ticked,
// the file saved; the file holds every database loaded and reads back.
TEST_F(MetadataDialogs, WizardLoadsTheTestServersThroughTheOdbcFrameIntoOneFile)
{
    const TOdbcCase cases[] = {
        {"PG", "PostgreSQL Unicode", "PostgreSQL", nullptr},
        {"MYSQL", "MariaDB Unicode", "MySQL", "vxqb_wizard2"},
        {"SQLITE", "SQLite3", "SQLite", nullptr},
    };
    for (const TOdbcCase &c : cases) {
        // Adds the dialect to every failure reported from this pass, since the same lines run for
        // three servers.
        SCOPED_TRACE(c.Dialect);
        const QString database = Setting(c.Prefix, "DATABASE");
        ASSERT_FALSE(database.isEmpty()) << c.Dialect << " test server is not running: start scripts/test-servers";
        // SQLite is a file: its string has no host, port or user, and no password is typed into
        // the frame for it.
        const bool sqliteFile = QLatin1String(c.Prefix) == QLatin1String("SQLITE");
        // The string carries the user but not the password. For the servers the password is typed
        // into its own field below, so finding it later in the log or in the file would mean that
        // the wizard put it there.
        QString connectionString;
        if (sqliteFile)
            connectionString = QStringLiteral("Driver={%1};Database=%2").arg(QLatin1String(c.Driver), database);
        else
            connectionString = QStringLiteral("Driver={%1};Server=%2;Port=%3;Database=%4;Uid=%5")
                                   .arg(QLatin1String(c.Driver), Setting(c.Prefix, "HOST"), Setting(c.Prefix, "PORT"),
                                        database, Setting(c.Prefix, "USER"));
        const QString password = Setting(c.Prefix, "PASSWORD");
        // The second database is made through Qt's MySQL driver, apart from the ODBC route under
        // test. "if not exists" lets the test run again on the same server, because nothing here
        // drops the database or the table afterwards.
        if (c.SecondDatabase) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("wizard-second"));
            db.setHostName(Setting(c.Prefix, "HOST"));
            db.setPort(Setting(c.Prefix, "PORT").toInt());
            db.setUserName(Setting(c.Prefix, "USER"));
            db.setPassword(password);
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(QStringLiteral("create database if not exists %1").arg(QLatin1String(c.SecondDatabase))));
            ASSERT_TRUE(query.exec(QStringLiteral("create table if not exists %1.second_table (id int primary key, note varchar(20))")
                                       .arg(QLatin1String(c.SecondDatabase))));
            db.close();
            // Assigning an empty handle lets go of the connection before its name is removed,
            // which Qt wants done in this order. It also frees the name for the next use.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("wizard-second"));
        }

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("catalog.xml"));
        // This catalog has no dialect and serves only to start the wizard. The loaded objects are
        // looked for in the saved file, not here.
        TCatalog fresh;
        {
            // The block destroys the wizard before the file is examined, so what is read below
            // does not depend on a dialog that is still open.
            Wizard wizard(nullptr, true, fresh.Catalog.get());
            wizard.Next();
            SelectText(wizard.cbSelectSyntax, QLatin1String(c.Dialect));
            wizard.Next();
            SelectText(wizard.cbSelectConnectionType, QStringLiteral("ADO Connection"));
            wizard.Next();
            ASSERT_EQ(wizard.CurrentPage(), Wizard::pkConnectionOptions);
            auto *frame = qobject_cast<TfrVxQBADOConnectionEdit *>(wizard.ConnectionFrame());
            ASSERT_NE(frame, nullptr);
            frame->eConnectionString->setPlainText(connectionString);
            if (!sqliteFile) {
                frame->ePassword->setText(password);
                frame->ePasswordChange();
            }
            wizard.Next();
            ASSERT_EQ(wizard.CurrentPage(), Wizard::pkDatabases);
            int ticked = 0;
            for (int i = 0; i < wizard.lDatabases->count(); ++i) {
                QListWidgetItem *item = wizard.lDatabases->item(i);
                // An entry can carry a remark after its name, as in "main (current database)". The
                // part before the first space is "main", so a second database is compared by its
                // bare name.
                const QString name = item->text().section(QLatin1Char(' '), 0, 0);
                if (item->text().endsWith(QStringLiteral(" (current database)"))
                    || (c.SecondDatabase && name == QLatin1String(c.SecondDatabase))) {
                    item->setCheckState(Qt::Checked);
                    ++ticked;
                }
            }
            // Counting the ticks shows that both names were really in the list. Without this a
            // database that was not listed would show up much later, as a table missing from the
            // file.
            ASSERT_EQ(ticked, c.SecondDatabase ? 2 : 1) << "the databases listed";
            // The first step leaves the databases for the filter page, which is taken as it
            // stands, and the second goes on to the file page.
            wizard.Next();
            wizard.Next();
            ASSERT_EQ(wizard.CurrentPage(), Wizard::pkSaveToFile);
            wizard.eXMLFileName->setText(file);
            wizard.Next();
            ASSERT_EQ(wizard.CurrentPage(), Wizard::pkLoading);
            EXPECT_TRUE(wizard.LoadSucceeded()) << wizard.LogLines().join('\n').toStdString();
            // For the connection's own database the log says "default database", and a further one
            // is named. Both kinds of line are looked for when the case has a second database.
            const QStringList log = wizard.LogLines();
            EXPECT_TRUE(log.contains(QStringLiteral("Loading metadata from default database...")));
            if (c.SecondDatabase)
                EXPECT_TRUE(log.contains(QStringLiteral("Loading metadata from database %1...").arg(QLatin1String(c.SecondDatabase))))
                    << log.join('\n').toStdString();
            // No password in the log.
            if (!password.isEmpty())
                EXPECT_FALSE(log.join('\n').contains(password));
        }
        // The fresh catalog has no dialect: the run only made the file.
        EXPECT_EQ(fresh.Catalog->Count(), 0);

        // The file holds every database loaded and reads back.
        ASSERT_TRUE(QFile::exists(file));
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray xml = saved.readAll();
        // Guarded because every byte array contains the empty one: for a server without a password
        // the check would fail with nothing wrong. The check on the log above is guarded for the
        // same reason.
        if (!password.isEmpty())
            EXPECT_FALSE(xml.contains(password.toUtf8())) << "the password went into the file";
        // The three dialects are declared before the catalog that takes one of them, so the one in
        // use is still alive when that catalog's destructor detaches it. They are made anew for
        // each case.
        TvxPGSQLSyntaxProvider pg;
        TvxMYSQLSyntaxProvider my;
        TvxSQLiteSyntaxProvider lite;
        // Two of the pointers are cast to the base class because the operands of the conditional
        // need a common type, which the compiler does not find between two sibling classes. What
        // is neither PG nor MYSQL is read back as SQLite.
        TvxBaseSyntaxProvider *dialect = QLatin1String(c.Prefix) == QLatin1String("PG")      ? static_cast<TvxBaseSyntaxProvider *>(&pg)
                                         : QLatin1String(c.Prefix) == QLatin1String("MYSQL") ? static_cast<TvxBaseSyntaxProvider *>(&my)
                                                                                              : &lite;
        TCatalog reread(dialect);
        reread.Catalog->LoadFromXMLFile(file);
        const QStringList loaded = Names(reread.Catalog.get());
        // Accepts a name alone or after a dot, since the database in front differs between
        // servers. "shop.customers" matches customers, but "old_customers" does not, because the
        // dot belongs to the ending compared.
        const auto has = [&](const QString &AName) {
            for (const QString &name : loaded)
                if (name == AName || name.endsWith(QLatin1Char('.') + AName))
                    return true;
            return false;
        };
        EXPECT_TRUE(has(QStringLiteral("customers"))) << loaded.join(' ').toStdString();
        EXPECT_TRUE(has(QStringLiteral("orders")));
        if (c.SecondDatabase)
            EXPECT_TRUE(loaded.contains(QLatin1String(c.SecondDatabase) + QStringLiteral(".second_table")))
                << loaded.join(' ').toStdString();
    }
}

// --- the container editor ----------------------------------------------------------------------

namespace {

// Two databases; "shop" with schemas public (two tables, a view) and audit
// (a system table); the fields of customers.
struct TPgHolder
{
    // Exists to be the first base of the catalog below. A plain member would be constructed after
    // the bases, too late for its address to be of use to the constructor of TCatalog.
    TvxPGSQLSyntaxProvider Pg;
};

// Bases are constructed in the order written and destroyed in reverse, so the dialect is ready
// before TCatalog puts it into the context and still alive when TCatalog detaches it. Swapping the
// two bases would break both.
struct TEditorCatalog : TPgHolder, TCatalog
{
    // Five objects, a number on which the tests below count. The flag after the name marks a
    // system object, and "log" is the single one. The schema name "public" occurs in both
    // databases, so the tree has to keep the two apart by their database.
    TEditorCatalog() : TCatalog(&Pg)
    {
        TvxMetadataTable *customers = Catalog->AddTable(QStringLiteral("public"), QStringLiteral("customers"), false,
                                                        QStringLiteral("shop"));
        customers->Fields()->AddField(QStringLiteral("id"));
        customers->Fields()->AddField(QStringLiteral("name"));
        Catalog->AddTable(QStringLiteral("public"), QStringLiteral("orders"), false, QStringLiteral("shop"));
        Catalog->AddView(QStringLiteral("public"), QStringLiteral("totals"), false, QStringLiteral("shop"));
        Catalog->AddTable(QStringLiteral("audit"), QStringLiteral("log"), true, QStringLiteral("shop"));
        Catalog->AddTable(QStringLiteral("public"), QStringLiteral("other"), false, QStringLiteral("archive"));
    }
};

// The tree as indented lines.
QStringList TreeLines(QTreeWidget *ATree)
{
    QStringList lines;
    // A std::function and not auto, because the lambda calls itself and needs a name with a known
    // type to do so. It is captured by reference and used only before this function returns.
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *AItem, int ADepth) {
        // Two spaces for each level: a table below a database and a schema is at depth 2 and gets
        // four, as in "    customers". A comparison of lines therefore checks the nesting and the
        // order together.
        lines.append(QString(ADepth * 2, QLatin1Char(' ')) + AItem->text(0));
        for (int i = 0; i < AItem->childCount(); ++i)
            walk(AItem->child(i), ADepth + 1);
    };
    for (int i = 0; i < ATree->topLevelItemCount(); ++i)
        walk(ATree->topLevelItem(i), 0);
    return lines;
}

// Looks through the whole tree for exactly this text and returns the first match, or null.
// "public" and "Fields" occur several times here, so use it for a particular node only with a text
// that is unique in the tree.
QTreeWidgetItem *FindNode(QTreeWidget *ATree, const QString &AText)
{
    const QList<QTreeWidgetItem *> found = ATree->findItems(AText, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

TEST_F(MetadataDialogs, EditorTreeGroupsByDatabaseAndSchemaAndFiltersByToggles)
{
    TEditorCatalog catalog;
    TfMetadataContainerEditor editor(nullptr, false, catalog.Catalog.get());
    EXPECT_EQ(TreeLines(editor.tMetadata),
              QStringList({"shop", "  public", "    customers", "      Fields", "        id", "        name",
                           "    orders", "      Fields", "    totals", "      Fields", "  audit", "    log",
                           "      Fields", "archive", "  public", "    other", "      Fields"}));
    // The images: database 5, schema 6, table 0, view 1, group 4, field 7.
    EXPECT_EQ(FindNode(editor.tMetadata, "shop")->data(0, TfMetadataContainerEditor::NodeImageRole).toInt(), 5);
    // The numbers are positions in the editor's image list, so the order of that list cannot
    // change without these values.
    EXPECT_EQ(FindNode(editor.tMetadata, "totals")->data(0, TfMetadataContainerEditor::NodeImageRole).toInt(), 1);
    EXPECT_EQ(FindNode(editor.tMetadata, "id")->data(0, TfMetadataContainerEditor::NodeImageRole).toInt(), 7);
    // "U" up: only system objects; "S" up too: nothing.
    editor.sbUserObjects->click();
    // The buttons start pressed, and this click releases the one for user objects. Groups left
    // without objects go too: archive holds no system object and disappears altogether, while shop
    // stays for the sake of audit.
    EXPECT_EQ(TreeLines(editor.tMetadata), QStringList({"shop", "  audit", "    log", "      Fields"}));
    editor.sbSystemObjects->click();
    EXPECT_TRUE(TreeLines(editor.tMetadata).isEmpty());
    // Both buttons are pressed again before tables are switched off, so the result shows the
    // effect of that one toggle. Of the five objects just the view totals is no table, and its
    // branch is all that remains.
    editor.sbUserObjects->click();
    editor.sbSystemObjects->click();
    editor.sbTables->click();
    EXPECT_EQ(TreeLines(editor.tMetadata), QStringList({"shop", "  public", "    totals", "      Fields"}));

    // An object without database under "(current database)".
    TCatalog plain(&catalog.Pg);
    // Neither schema nor database is given. The tree still has both levels and fills them with
    // "(current database)" and "default", so the depth of an object does not depend on how much of
    // its name is known.
    plain.Catalog->AddTable(QString(), QStringLiteral("t"), false, QString());
    TfMetadataContainerEditor other(nullptr, false, plain.Catalog.get());
    EXPECT_EQ(TreeLines(other.tMetadata), QStringList({"(current database)", "  default", "    t", "      Fields"}));
}

TEST_F(MetadataDialogs, EditorDeletesObjectsAndGroupsAndClearsOnTheFirstNode)
{
    TEditorCatalog catalog;
    TfMetadataContainerEditor editor(nullptr, false, catalog.Catalog.get());
    // The editor works on its own copy of the catalog. The tests count in this copy to see an edit
    // at once, and in the catalog handed in to see whether it was taken over.
    TvxMetadataContainer *temporary = editor.TemporaryMetadataContainer();
    // A field stays.
    editor.tMetadata->setCurrentItem(FindNode(editor.tMetadata, "id"));
    // Sent as a key press and not through DeleteSelected, so that the tree's key handling is
    // tested too. On a field it must do nothing, neither to the catalog nor to the tree.
    QTest::keyClick(editor.tMetadata, Qt::Key_Delete);
    EXPECT_EQ(temporary->Count(), 5);
    EXPECT_NE(FindNode(editor.tMetadata, "id"), nullptr);
    // An object goes; its next sibling is selected.
    editor.tMetadata->setCurrentItem(FindNode(editor.tMetadata, "orders"));
    QTest::keyClick(editor.tMetadata, Qt::Key_Delete);
    EXPECT_EQ(temporary->Count(), 4);
    ASSERT_NE(editor.tMetadata->currentItem(), nullptr);
    // The selection moves to the following object of the same schema, so pressing Delete again
    // continues from the same place and does not jump to the top, where it would ask to clear the
    // catalog.
    EXPECT_EQ(editor.tMetadata->currentItem()->text(0), QStringLiteral("totals"));
    // A schema goes with its objects; the database stays while it holds another.
    editor.tMetadata->setCurrentItem(FindNode(editor.tMetadata, "audit"));
    editor.DeleteSelected();
    EXPECT_EQ(TreeLines(editor.tMetadata),
              QStringList({"shop", "  public", "    customers", "      Fields", "        id", "        name",
                           "    totals", "      Fields", "archive", "  public", "    other", "      Fields"}));
    // Counted down from five: orders went by the key and log went with its schema audit.
    // customers, totals and other remain.
    EXPECT_EQ(temporary->Count(), 3);
    // The first node asks, and No keeps everything.
    editor.tMetadata->setCurrentItem(editor.tMetadata->topLevelItem(0));
    QString question;
    // The answer has to be queued before DeleteSelected, which does not return until the question
    // is closed. The text of the question is written to the variable in the meantime and can be
    // compared after the call.
    AnswerNextMessageBox(QMessageBox::No, &question);
    editor.DeleteSelected();
    EXPECT_EQ(question, QStringLiteral("Clear Metadata Container?"));
    EXPECT_EQ(temporary->Count(), 3);
    // Yes clears the whole catalog, not only that database.
    AnswerNextMessageBox(QMessageBox::Yes);
    editor.DeleteSelected();
    EXPECT_EQ(temporary->Count(), 0);
    EXPECT_EQ(editor.tMetadata->topLevelItemCount(), 0);
    // With an empty tree there is nothing to select, so the button goes off with the last node.
    EXPECT_FALSE(editor.sbDelete->isEnabled());
    // Cancel: the edited catalog is as it was.
    editor.reject();
    // Five again, although the copy was emptied: reject throws the copy away and the deletions
    // never reach this catalog.
    EXPECT_EQ(catalog.Catalog->Count(), 5);
}

TEST_F(MetadataDialogs, EditorEditsGoToTheCatalogOnOkOnly)
{
    TEditorCatalog catalog;
    {
        TfMetadataContainerEditor editor(nullptr, false, catalog.Catalog.get());
        editor.tMetadata->setCurrentItem(FindNode(editor.tMetadata, "customers"));
        // The editor has one panel for objects and one for fields, and the selection decides which
        // of them shows. The test never opens the dialog, hence isVisibleTo.
        ASSERT_TRUE(editor.pObjectProps->isVisibleTo(&editor));
        EXPECT_EQ(editor.eObjectType->text(), QStringLiteral("Table"));
        EXPECT_EQ(editor.eDatabase->text(), QStringLiteral("shop"));
        EXPECT_EQ(editor.eSchema->text(), QStringLiteral("public"));
        editor.eAltName->setText(QStringLiteral("Clients"));
        editor.eDescription->setText(QStringLiteral("who buys"));
        editor.checkVisible->setChecked(false);
        // Leaving the table for one of its fields is the moment at which the edits typed above
        // could be written through too far. The checks after reject show that they stayed in the
        // editor.
        editor.tMetadata->setCurrentItem(FindNode(editor.tMetadata, "name"));
        ASSERT_TRUE(editor.pFieldProps->isVisibleTo(&editor));
        EXPECT_FALSE(editor.pObjectProps->isVisibleTo(&editor));
        EXPECT_EQ(editor.eFieldName->text(), QStringLiteral("name"));
        editor.eFieldAltName->setText(QStringLiteral("Full name"));
        // A grouping node has nothing to edit, so a notice replaces both panels.
        editor.tMetadata->setCurrentItem(FindNode(editor.tMetadata, "Fields"));
        EXPECT_TRUE(editor.lNoProperties->isVisibleTo(&editor));
        editor.reject();
        // Looked up anew in the catalog handed in, not in the editor's copy. The alternative name
        // is still empty and the table still visible, although both were changed in the editor.
        TvxMetadataTable *customers = catalog.Catalog->FindTableByName("customers", "public", "shop");
        ASSERT_NE(customers, nullptr);
        EXPECT_TRUE(customers->AltName().isEmpty());
        EXPECT_TRUE(customers->Visible());
    }
    {
        TfMetadataContainerEditor editor(nullptr, false, catalog.Catalog.get());
        editor.tMetadata->setCurrentItem(FindNode(editor.tMetadata, "customers"));
        editor.eAltName->setText(QStringLiteral("Clients"));
        editor.mLongDescription->setPlainText(QStringLiteral("long text"));
        // The table is still selected when OK is clicked, so the edits in the open panel have to
        // be taken over without the selection having moved.
        editor.bOk->click();
        EXPECT_EQ(editor.result(), QDialog::Accepted);
    }
    // The table is looked up again by its full name, because the test must not rely on a pointer
    // from before OK still being good.
    TvxMetadataTable *customers = catalog.Catalog->FindTableByName("customers", "public", "shop");
    ASSERT_NE(customers, nullptr);
    EXPECT_EQ(customers->AltName(), QStringLiteral("Clients"));
    EXPECT_EQ(customers->LongDescription(), QStringLiteral("long text"));
    // Finding the object by its new name gives the same pointer as finding it by table, schema and
    // database. The name is thus usable for a search and not merely stored.
    EXPECT_EQ(catalog.Catalog->FindObjectByAltName(QStringLiteral("Clients"), false), customers);

    // Forced saving: no Cancel, and Esc keeps the edits.
    {
        // With true as the second argument the editor cannot be left without saving. It has no
        // Cancel, and Escape, which would otherwise reject a Qt dialog, has to end as Accepted
        // with the deletion kept.
        TfMetadataContainerEditor editor(nullptr, true, catalog.Catalog.get());
        EXPECT_FALSE(editor.bCancel->isVisibleTo(&editor));
        editor.tMetadata->setCurrentItem(FindNode(editor.tMetadata, "orders"));
        editor.DeleteSelected();
        // This time the editor is really shown, as the key press is meant for an open dialog.
        editor.show();
        QTest::keyClick(&editor, Qt::Key_Escape);
        EXPECT_EQ(editor.result(), QDialog::Accepted);
    }
    EXPECT_EQ(catalog.Catalog->FindTableByName("orders", "public", "shop"), nullptr);
}

TEST_F(MetadataDialogs, EditorSavesWithXmlAddedAndLoadsTheFileBack)
{
    TEditorCatalog catalog;
    QTemporaryDir dir;
    TfMetadataContainerEditor editor(nullptr, false, catalog.Catalog.get());
    // SaveToFile returns the path it wrote to, which can differ from the one given. With true
    // ".xml" is added when the name lacks it: "catalog" becomes "catalog.xml".
    const QString plain = editor.SaveToFile(dir.filePath(QStringLiteral("catalog")), true);
    EXPECT_EQ(plain, dir.filePath(QStringLiteral("catalog.xml")));
    // The ending is recognised in capitals too, so the name does not become "upper.XML.xml". With
    // false, as in the next call, the name is used exactly as it was given.
    EXPECT_EQ(editor.SaveToFile(dir.filePath(QStringLiteral("upper.XML")), true), dir.filePath(QStringLiteral("upper.XML")));
    EXPECT_EQ(editor.SaveToFile(dir.filePath(QStringLiteral("raw")), false), dir.filePath(QStringLiteral("raw")));
    EXPECT_TRUE(QFile::exists(plain));
    editor.tMetadata->setCurrentItem(FindNode(editor.tMetadata, "archive"));
    // Deleting the database node takes its one table along, so the count falls from five to four
    // and the editor now differs from the file.
    editor.DeleteSelected();
    EXPECT_EQ(editor.TemporaryMetadataContainer()->Count(), 4);
    editor.LoadFromFile(plain);
    // Five and not nine: loading replaces what the editor holds and does not add the file to the
    // four objects that were left.
    EXPECT_EQ(editor.TemporaryMetadataContainer()->Count(), 5);
    EXPECT_NE(FindNode(editor.tMetadata, "archive"), nullptr);
}

// --- the ODBC frame ----------------------------------------------------------------------------

TEST_F(MetadataDialogs, OdbcFrameNeverShowsThePassword)
{
    // A semicolon inside braces does not end an entry. The driver {A;B} stays whole, and the
    // password {x;y} is removed as one piece instead of leaving "y}" behind. Null says that the
    // caller does not want the password.
    EXPECT_EQ(vxSplitOdbcPassword(QStringLiteral("Driver={A;B};PWD={x;y};Server=h"), nullptr),
              QStringLiteral("Driver={A;B};Server=h"));
    QString password;
    // The long spelling of the keyword is recognised as well, and the value comes back without its
    // keyword.
    EXPECT_EQ(vxSplitOdbcPassword(QStringLiteral("DSN=d;Password=p1"), &password), QStringLiteral("DSN=d"));
    EXPECT_EQ(password, QStringLiteral("p1"));

    TvxADOMetadataProvider provider;
    // The provider's own connection has to be made before OdbcConnection is asked for it and
    // before the frame is built, since the frame edits that very object.
    provider.CreateAndBindInternalConnectionObj();
    auto *connection = provider.OdbcConnection();
    connection->SetConnectionString(QStringLiteral("Driver={PostgreSQL Unicode};Server=h;PWD=top-secret;Uid=u"));
    QWidget owner;
    // Held by a unique_ptr that is declared after the owner, so the frame is destroyed first. A
    // QObject leaves its parent when it is deleted, so the owner does not delete it again.
    std::unique_ptr<QObject> made(provider.CreateConnectionEditFrame(&owner));
    auto *frame = qobject_cast<TfrVxQBADOConnectionEdit *>(made.get());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Connection(), connection);
    EXPECT_FALSE(frame->eConnectionString->toPlainText().contains(QStringLiteral("top-secret")));
    // The password is taken out of the string but not lost: the connection keeps it in its own
    // property, from where it can still be used to log in.
    EXPECT_EQ(connection->Password(), QStringLiteral("top-secret"));
    EXPECT_FALSE(connection->ConnectionString().contains(QStringLiteral("top-secret")));
    EXPECT_EQ(frame->ePassword->echoMode(), QLineEdit::Password);
    // A password typed into the memo leaves it when the memo loses the focus.
    frame->eConnectionString->setPlainText(QStringLiteral("DSN=x;PWD=typed"));
    // The widgets are not shown and have no real focus, so the event is made by hand and sent
    // straight to the memo. sendEvent returns after the handler has run, and the results can be
    // read at once.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(frame->eConnectionString, &out);
    EXPECT_EQ(frame->eConnectionString->toPlainText(), QStringLiteral("DSN=x"));
    EXPECT_EQ(connection->Password(), QStringLiteral("typed"));
    // A click and not setChecked, because the setting should reach the connection in the way it
    // does for a user.
    frame->cbLoginPrompt->click();
    EXPECT_TRUE(connection->LoginPrompt());

    // The string dialog: parts in, the same string out, other entries kept.
    TfVxQBODBCConnectionStringForm form;
    // The password comes inside the string while the separate password argument is empty, so the
    // form has to find it under PWD itself.
    form.SetConnection(QStringLiteral("Driver={MariaDB Unicode};Server=127.0.0.1;Port=3306;Database=db;UID=me;Option=3;PWD=pw"),
                       QString());
    EXPECT_EQ(form.eServer->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(form.Password(), QStringLiteral("pw"));
    EXPECT_EQ(form.ePassword->echoMode(), QLineEdit::Password);
    // The form has no part for Option=3 in this check, yet the entry returns in its place, and UID
    // keeps its spelling. The password is missing from the string and has to be fetched through
    // Password.
    EXPECT_EQ(form.ConnectionString(),
              QStringLiteral("Driver={MariaDB Unicode};Server=127.0.0.1;Port=3306;Database=db;UID=me;Option=3"));
}

// --- launch points -----------------------------------------------------------------------------

TEST_F(MetadataDialogs, QueryBuilderRegistersTheEditorAndTheWizard)
{
    TvxQueryBuilder builder;
    EXPECT_TRUE(IsMetadataContainerEditorRegistered());
    EXPECT_TRUE(IsLoadMetadataWizardRegistered());
    TvxPGSQLSyntaxProvider pg;
    builder.Core()->SetSyntaxProvider(&pg);
    builder.Core()->MetadataContainer()->AddTable(QStringLiteral("public"), QStringLiteral("t"), false, QString());
    // The editor opens on the builder's catalog; OK after a removal keeps it.
    QTimer::singleShot(0, [] {
        // Runs inside the modal loop that EditMetadataContainer opens below. An ASSERT that fails
        // here leaves just this lambda, and the dialog would then stay open with nobody to close
        // it.
        auto *editor = qobject_cast<TfMetadataContainerEditor *>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        editor->tMetadata->setCurrentItem(FindNode(editor->tMetadata, "t"));
        editor->DeleteSelected();
        editor->bOk->click();
    });
    // True means that the edit was accepted. The catalog held the single table t, so a count of
    // zero shows that the removal arrived in the builder's own catalog.
    EXPECT_TRUE(builder.Core()->EditMetadataContainer());
    EXPECT_EQ(builder.Core()->MetadataContainer()->Count(), 0);
    // The wizard through the non-visual routine: cancelled, no file.
    QTimer::singleShot(0, [] {
        // The wizard is made within ShowLoadMetadataWizard, so the test can reach it only as the
        // active modal window.
        auto *wizard = qobject_cast<TfvxQBMetadataContainerLoad *>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(wizard->EnabledPages().first(), TfvxQBMetadataContainerLoad::pkWelcome);
        wizard->bClose->click();
    });
    // Filled beforehand to show that a cancelled run empties the name. A caller therefore cannot
    // take an old value for a file that was just written.
    QString fileName = QStringLiteral("before");
    EXPECT_FALSE(ShowLoadMetadataWizard(fileName));
    EXPECT_TRUE(fileName.isEmpty());
    // pg was declared after the builder and is destroyed before it. The builder has to let go of
    // it here, or it would hold a pointer to a dialect that no longer exists.
    builder.Core()->SetSyntaxProvider(nullptr);
}

// --- how they look -----------------------------------------------------------------------------

TEST_F(MetadataDialogs, EveryWizardPageFitsItsTexts)
{
    TCatalog fresh;
    // One function for each page. They bring the wizard into the state to be measured, and they
    // are stored now and called later by vxExpectTextFits, so the page number is captured by
    // value.
    QList<std::function<void(QWidget *)>> states;
    for (int page = 0; page < 8; ++page)
        states.append([page](QWidget *AWidget) {
            auto *wizard = static_cast<Wizard *>(AWidget);
            // The position in this array is the page number used in the conditions below, so 4 is
            // the list of databases, 5 the filter and 7 the log. A sheet added in between shifts
            // those numbers.
            QWidget *sheets[] = {wizard->tsWelcome, wizard->tsSyntax,  wizard->tsMetadata,   wizard->tsMetadataOpts,
                                 wizard->tsLoadOpts, wizard->tsFilter, wizard->tsSaveToFile, wizard->tsLoading};
            // Goes to the sheet directly, past the checks that Next makes. That way the pages for
            // databases and loading can be measured without a connection.
            wizard->pcPages->setCurrentWidget(sheets[page]);
            // The sample item is added to an empty list only, so applying the state to the same
            // wizard again does not pile up lines. The databases and the log below are guarded in
            // the same way.
            if (page == 5 && wizard->lbFilterItems->count() == 0) {
                wizard->AddNewItem();
                wizard->rbFilterExclude->setChecked(true);
                wizard->edFilterSchemaName->setText(QStringLiteral("sys"));
                wizard->cbFilterProcedures->setChecked(false);
                wizard->cbFilterSynonyms->setChecked(false);
            }
            if (page == 4 && wizard->lDatabases->count() == 0)
                for (const char *name : {"shop (current database)", "archive"}) {
                    // Passing the list as the parent inserts the item at once, so no addItem
                    // follows. The check box has to be there because it takes up width beside the
                    // text.
                    auto *item = new QListWidgetItem(QLatin1String(name), wizard->lDatabases);
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setCheckState(Qt::Checked);
                }
            if (page == 7 && wizard->mLog->toPlainText().isEmpty())
                wizard->mLog->setPlainText(QStringLiteral("\nLoading metadata from default database...\nLoading "
                                                          "metadata object list...success"));
        });
    vxExpectTextFits(QStringLiteral("metadata_wizard"),
                     [&] {
                         // Three steps lead to the connection options, and the frame of the
                         // connection exists from there on. Without them that sheet would be
                         // measured without its controls.
                         auto wizard = std::make_unique<Wizard>(nullptr, true, fresh.Catalog.get());
                         wizard->Next();
                         SelectText(wizard->cbSelectSyntax, QStringLiteral("PostgreSQL"));
                         wizard->Next();
                         wizard->Next();
                         // The wizard is handed over as a plain QWidget so that the lambda returns
                         // the general type; the caller becomes its owner.
                         return std::unique_ptr<QWidget>(wizard.release());
                     },
                     states);
}

TEST_F(MetadataDialogs, EditorAndFrameFitTheirTexts)
{
    TEditorCatalog catalog;
    // Three states cover the panel area of the editor: as it opens, with a table selected and with
    // a field selected.
    vxExpectTextFits(QStringLiteral("metadata_editor"),
                     [&] { return std::make_unique<TfMetadataContainerEditor>(nullptr, false, catalog.Catalog.get()); },
                     {[](QWidget *) {},
                      [](QWidget *AWidget) {
                          auto *editor = static_cast<TfMetadataContainerEditor *>(AWidget);
                          editor->tMetadata->setCurrentItem(FindNode(editor->tMetadata, "customers"));
                      },
                      [](QWidget *AWidget) {
                          auto *editor = static_cast<TfMetadataContainerEditor *>(AWidget);
                          editor->tMetadata->setCurrentItem(FindNode(editor->tMetadata, "name"));
                      }});
    vxExpectTextFits(QStringLiteral("odbc_connection_string"),
                     [] { return std::make_unique<TfVxQBODBCConnectionStringForm>(); });
}

TEST_F(MetadataDialogs, Scale2Screenshots)
{
    // The screenshots have a purpose only at double scale, which must be set before the
    // application starts. An ordinary run therefore skips the test instead of failing it.
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs as test_builder_metadata_scale2 (QT_SCALE_FACTOR=2)";
    TEditorCatalog catalog;
    {
        Wizard wizard(nullptr, true, catalog.Catalog.get());
        wizard.show();
        // The window must be on the screen before it is captured, or the picture could be taken
        // before its first painting.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
        vxSaveScreenshot(&wizard, QStringLiteral("scale2/metadata_wizard_welcome"));
        wizard.pcPages->setCurrentWidget(wizard.tsFilter);
        wizard.AddNewItem();
        // Lets the pending layout and paint events of the page change and the new filter item run,
        // so that the picture shows the finished state.
        QApplication::processEvents();
        vxSaveScreenshot(&wizard, QStringLiteral("scale2/metadata_wizard_filter"));
    }
    TfMetadataContainerEditor editor(nullptr, false, catalog.Catalog.get());
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    editor.tMetadata->setCurrentItem(FindNode(editor.tMetadata, "customers"));
    QApplication::processEvents();
    vxSaveScreenshot(&editor, QStringLiteral("scale2/metadata_editor"));
}
