// The connection dialogs: pages per factory, when OK is enabled, Add, Edit
// and Delete through the factories, the editing dialogs' rules, the login
// dialog, and how each looks (size check, screenshots).

#include <gtest/gtest.h>

#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "connections_fixture.h"
#include "demo/CommonClasses.h"
#include "demo/fuZKDConnect.h"
#include "demo/fuZKDEditConnection.h"
#include "demo/fuZKDEditODBCConnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTest>

using namespace connectionstest;

namespace {

// Runs the pending events after moving the current row, so a slot that reacts through the event
// queue has also finished before the caller reads a button's state. ARow must be a row the list
// has; -1 would leave the list without a current item.
void Select(QListWidget *AList, int ARow)
{
    AList->setCurrentRow(ARow);
    QApplication::processEvents();
}

} // namespace

// The tests count on these exact entries: two ADO connections with Sales on row 0 and Stock on row
// 1, no FireDAC or ODBC ones, and one XML connection. Adding or reordering entries breaks the row
// numbers, the counts and the proposed names checked below.
class ConnectDialog : public ConnectionsFile
{
protected:
    void SetUp() override
    {
        // gtest calls only the most derived SetUp, so without this call the base fixture's own
        // preparation would be skipped.
        ConnectionsFile::SetUp();
        // The doubled backslash is a single one in the file, so the first section reads [ADO
        // Connections\Sales]: the factory's group, then the connection's name. The XML path leads
        // nowhere on purpose, as the tests only list that entry or choose it by name.
        WriteFile("[ADO Connections\\Sales]\r\nConnectionString=DSN=sales\r\n"
                  "[ADO Connections\\Stock]\r\nConnectionString=DSN=stock\r\n"
                  "[XML Connections\\shop.xml]\r\nFilePath=/nowhere/shop.xml\r\n");
    }
};

TEST_F(ConnectDialog, OnePagePerFactoryAndOkFollowsTheActivePagesSelection)
{
    TfmZKDConnect dialog;
    // A message nobody expects becomes a test failure that carries its text.
    dialog.OnShowMessage = [](const QString &AMessage) { ADD_FAILURE() << AMessage.toStdString(); };
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Database Connection"));
    // Stops the test on a wrong count, because the lines below index the pages 0 to 3.
    ASSERT_EQ(dialog.pcConnType->count(), 4);
    const QStringList captions{"ADO", "FireDAC", "ODBC", "XML"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dialog.pcConnType->tabText(i), captions[i]);
        // Compares two truths, so it checks both directions: pages 0 to 2 must have a login prompt
        // box and page 3 must have none.
        EXPECT_EQ(dialog.LoginPromptOf(i) == nullptr, i == 3) << "only the XML page lacks a login prompt";
    }
    EXPECT_EQ(dialog.pcConnType->currentIndex(), 0);
    EXPECT_EQ(dialog.ListOf(0)->count(), 2);
    EXPECT_EQ(dialog.ListOf(1)->count(), 0);
    EXPECT_FALSE(dialog.bOk->isEnabled());

    Select(dialog.ListOf(0), 1);
    EXPECT_TRUE(dialog.bOk->isEnabled());
    // Each page keeps its own selection. Page 1 is empty, so OK goes off; going back to page 0
    // turns it on again without a new Select, because Stock is still selected there.
    dialog.pcConnType->setCurrentIndex(1);
    EXPECT_FALSE(dialog.bOk->isEnabled()) << "the new page has no selection";
    dialog.pcConnType->setCurrentIndex(0);
    EXPECT_TRUE(dialog.bOk->isEnabled());

    // Delete: gone from list and file, nothing selected, OK disabled.
    dialog.DeleteButtonOf(0)->click();
    // Stock was on row 1, so one entry is left. OK being off shows that the selection did not
    // slide over to Sales, where a second click on Delete would have removed it too.
    EXPECT_EQ(dialog.ListOf(0)->count(), 1);
    EXPECT_FALSE(dialog.bOk->isEnabled());
    // Asks the factory and not the dialog, which proves that the deletion went further than the
    // list widget.
    EXPECT_EQ(Ado()->Connections(), QStringList{"Sales"});

    // OK gives the selected connection, its factory and the prompt box.
    Select(dialog.ListOf(0), 0);
    // Ticked before OK, since NeedPrompt is read from the closed dialog afterwards.
    dialog.LoginPromptOf(0)->setChecked(true);
    dialog.bOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ConnectionName, QStringLiteral("Sales"));
    EXPECT_EQ(dialog.ConnectionFactory, Ado());
    EXPECT_TRUE(dialog.NeedPrompt);
}

TEST_F(ConnectDialog, AddProposesTheNextNumberAndEditRenamesTheItem)
{
    TfmZKDConnect dialog;
    dialog.OnShowMessage = [](const QString &AMessage) { ADD_FAILURE() << AMessage.toStdString(); };
    dialog.show();
    dialog.pcConnType->setCurrentIndex(1);
    QStringList proposed;
    // Adds one connection through the Add button: notes the name the dialog proposes, leaves it as
    // it is, fills in AString and accepts. AString is captured by value, while proposed is shared
    // so that the names of both calls add up.
    const auto add = [&](const QString &AString) {
        // The answer has to be arranged before the click below, which is what brings up the
        // editing dialog.
        OnNextDialog([&proposed, AString](QWidget *AWidget) {
            auto *edit = qobject_cast<TfmZKDEditConnection *>(AWidget);
            // A fatal assertion leaves only this lambda, not the test. It also guards the lines
            // below against a null pointer when another kind of dialog comes up.
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->ConnectionType(), ctFireDAC);
            proposed << edit->editName->text();
            edit->SetConnectionString(AString);
            edit->bOk->click();
        });
        dialog.AddButtonOf(1)->click();
    };
    add(QStringLiteral("DriverID=QSQLITE;Database=/a.db"));
    add(QStringLiteral("DriverID=QSQLITE;Database=/b.db"));
    // The first call finds no FireDAC connection and gets Connection1; the second finds that one
    // stored and gets Connection2. As the handler never changes the name, the proposals are also
    // the names stored.
    EXPECT_EQ(proposed, (QStringList{"Connection1", "Connection2"}));
    EXPECT_EQ(dialog.ListOf(1)->count(), 2);
    EXPECT_EQ(dialog.ListOf(1)->currentItem()->text(), QStringLiteral("Connection2"));
    EXPECT_TRUE(dialog.bOk->isEnabled());
    EXPECT_EQ(FireDAC()->Connections(), (QStringList{"Connection1", "Connection2"}));

    // Edit works on the current item, which is Connection2 since the last add.
    OnNextDialog([](QWidget *AWidget) {
        auto *edit = qobject_cast<TfmZKDEditConnection *>(AWidget);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->editName->text(), QStringLiteral("Connection2"));
        // The name clashes with the other entry, so OK must go off. The next name is free but
        // padded with spaces, and it is stored trimmed, as "Local".
        edit->editName->setText(QStringLiteral("Connection1"));
        EXPECT_FALSE(edit->bOk->isEnabled()) << "the other connection's name";
        edit->editName->setText(QStringLiteral("  Local  "));
        edit->bOk->click();
    });
    dialog.EditButtonOf(1)->click();
    EXPECT_EQ(dialog.ListOf(1)->currentItem()->text(), QStringLiteral("Local"));
    EXPECT_EQ(FireDAC()->Connections(), (QStringList{"Connection1", "Local"}));

    // Double-click on the selected connection acts as OK.
    Q_EMIT dialog.ListOf(1)->itemDoubleClicked(dialog.ListOf(1)->currentItem());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ConnectionName, QStringLiteral("Local"));
    EXPECT_EQ(dialog.ConnectionFactory, FireDAC());
    // The prompt box was not ticked on this page, so the answer stays false.
    EXPECT_FALSE(dialog.NeedPrompt);
}

TEST_F(ConnectDialog, AFactoryErrorIsShownAndTheDialogStays)
{
    // Only the last part of this path equals the stored entry, whose path is /nowhere/shop.xml.
    // The clash is therefore about the file's name, not its full path.
    const QString file = Dir.filePath(QStringLiteral("shop.xml"));
    TfmZKDConnect dialog;
    QStringList messages;
    // Collects the messages instead of failing on them, as here one is expected. Comparing the
    // whole list below also catches a message shown twice.
    dialog.OnShowMessage = [&messages](const QString &AMessage) { messages << AMessage; };
    dialog.show();
    dialog.pcConnType->setCurrentIndex(3);
    // Stands in for the wizard that would ask for a file, and must be set before Add is clicked.
    Xml()->LoadMetadataWizard = [file](QWidget *) { return file; };
    dialog.AddButtonOf(3)->click();
    EXPECT_EQ(messages, QStringList{"A connection named \"shop.xml\" already exists."});
    EXPECT_EQ(dialog.ListOf(3)->count(), 1);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(ConnectDialog, ShowConnectDialogClearsTheNameAndAnswersFalseOnCancel)
{
    // The name and the prompt flag start with values that the call has to replace: the name must
    // be empty after a cancel, and the flag must be false after the XML connection is accepted.
    QString name = QStringLiteral("stale");
    TZKDBaseConnectionFactory *factory = nullptr;
    bool prompt = true;
    OnNextDialog([](QWidget *AWidget) { qobject_cast<QDialog *>(AWidget)->reject(); });
    EXPECT_FALSE(ShowConnectDialog(name, factory, prompt));
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(factory, nullptr);

    // The second call reuses the variables left by the cancelled one, so it also shows that a
    // cancel does not spoil the next choice.
    OnNextDialog([](QWidget *AWidget) {
        auto *dialog = qobject_cast<TfmZKDConnect *>(AWidget);
        ASSERT_NE(dialog, nullptr);
        dialog->pcConnType->setCurrentIndex(3);
        dialog->ListOf(3)->setCurrentRow(0);
        dialog->bOk->click();
    });
    EXPECT_TRUE(ShowConnectDialog(name, factory, prompt));
    EXPECT_EQ(name, QStringLiteral("shop.xml"));
    EXPECT_EQ(factory, Xml());
    EXPECT_FALSE(prompt) << "XML connections open without a login prompt";
}

TEST(EditConnectionDialog, OkNeedsANameAndAStringAndTheMemoTakesNoLineBreaks)
{
    TfmZKDEditConnection dialog(nullptr, ctADO);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Database Connection"));
    EXPECT_FALSE(dialog.bOk->isEnabled());
    // A name of spaces only counts as no name, so OK stays off although the string is filled in.
    dialog.editName->setText(QStringLiteral("  "));
    dialog.SetConnectionString(QStringLiteral("DSN=x"));
    EXPECT_FALSE(dialog.bOk->isEnabled());
    dialog.editName->setText(QStringLiteral("a"));
    EXPECT_TRUE(dialog.bOk->isEnabled());
    dialog.memoString->setFocus();
    // With the cursor at the end, a Return that got through would make the text "DSN=x" plus a
    // line break, and the comparison below would fail.
    dialog.memoString->moveCursor(QTextCursor::End);
    QTest::keyClick(dialog.memoString, Qt::Key_Return);
    EXPECT_EQ(dialog.memoString->toPlainText(), QStringLiteral("DSN=x"));
    // Text set from code takes another way in than typed keys. Its line break is turned into a
    // space, so the two lines become "DSN=x; UID=me".
    dialog.SetConnectionString(QStringLiteral("DSN=x;\nUID=me"));
    EXPECT_EQ(dialog.ConnectionString(), QStringLiteral("DSN=x; UID=me"));
    // The name is still "a" here, so it is the blank string alone that turns OK off.
    dialog.SetConnectionString(QStringLiteral("   "));
    EXPECT_FALSE(dialog.bOk->isEnabled());
}

TEST(EditConnectionDialog, EditBuildsTheStringFieldByFieldKeepingOtherPairs)
{
    TfmZKDEditConnection dialog(nullptr, ctFireDAC);
    // Options has a second equals sign inside its value, so a pair must be split at the first one
    // only. PG is an alias, which the editor shows under its driver's caption.
    dialog.SetConnectionString(QStringLiteral("DriverID=PG;Server=old;Options=connect_timeout=3"));
    OnNextDialog([](QWidget *AWidget) {
        auto *editor = qobject_cast<TfmZKDConnectionStringEditor *>(AWidget);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->cbDriver->currentText(), QStringLiteral("PostgreSQL (QPSQL)"));
        EXPECT_EQ(editor->edServer->text(), QStringLiteral("old"));
        editor->edServer->setText(QStringLiteral("db.example"));
        editor->edPort->setValue(5433);
        editor->edDatabase->setText(QStringLiteral("sales"));
        editor->edUser->setText(QStringLiteral("me"));
        editor->bOk->click();
    });
    dialog.bEdit->click();
    // Known pairs change where they stand: PG becomes QPSQL and old becomes db.example. Options
    // keeps its third place untouched, and the pairs that were missing follow at the end as Port,
    // Database and User_Name.
    EXPECT_EQ(dialog.ConnectionString(),
              QStringLiteral("DriverID=QPSQL;Server=db.example;Options=connect_timeout=3;Port=5433;Database=sales;"
                             "User_Name=me"));
    // A cancelled editor leaves the string as it was.
    OnNextDialog([](QWidget *AWidget) { qobject_cast<QDialog *>(AWidget)->reject(); });
    dialog.bEdit->click();
    EXPECT_TRUE(dialog.ConnectionString().startsWith(QStringLiteral("DriverID=QPSQL;Server=db.example")));
}

// The driver list names the databases, each with its Qt driver in brackets;
// what is stored is the driver's name, whether picked or typed.
TEST(EditConnectionDialog, DriverListNamesTheDatabasesAndTheStringKeepsTheDriverName)
{
    // The installed Qt plug-ins differ from machine to machine, so the list part of the checks
    // below runs only for drivers found here. QSQLITE is required, because the editor is opened on
    // it.
    const QStringList drivers = QSqlDatabase::drivers();
    ASSERT_TRUE(drivers.contains(QStringLiteral("QSQLITE")));
    TfmZKDConnectionStringEditor editor(nullptr, ctFireDAC, QStringLiteral("DriverID=SQLite;Database=/tmp/a.db"));
    EXPECT_EQ(editor.cbDriver->currentText(), QStringLiteral("SQLite (QSQLITE)")) << "an alias finds its driver";
    const struct
    {
        const char *Driver;
        const char *Shown;
    } cases[] = {{"QPSQL", "PostgreSQL (QPSQL)"},
                 {"QMARIADB", "MariaDB / MySQL (QMARIADB)"},
                 {"QMYSQL", "MariaDB / MySQL (QMYSQL)"},
                 {"QSQLITE", "SQLite (QSQLITE)"},
                 {"QIBASE", "Firebird / InterBase (QIBASE)"},
                 {"QODBC", "ODBC (QODBC)"}};
    for (const auto &c : cases) {
        const QString driver = QLatin1String(c.Driver);
        // The caption does not depend on the plug-in being installed, so it is checked for every
        // row before the skip.
        EXPECT_EQ(zkdconn::DriverCaption(driver), QLatin1String(c.Shown));
        if (!drivers.contains(driver))
            continue;
        // Looks in the item's data, which holds the bare driver name; the item's text is the
        // caption with the name in brackets.
        const int at = editor.cbDriver->findData(driver);
        ASSERT_GE(at, 0) << c.Driver;
        EXPECT_EQ(editor.cbDriver->itemText(at), QLatin1String(c.Shown));
        editor.cbDriver->setCurrentIndex(at);
        EXPECT_EQ(zkdconn::DriverOf(editor.ConnectionString()), driver) << c.Driver;
        // The semicolon after the driver matters: it shows that the Database pair still follows
        // once the driver has been replaced.
        EXPECT_TRUE(editor.ConnectionString().startsWith(QStringLiteral("DriverID=%1;").arg(driver)))
            << qPrintable(editor.ConnectionString());
    }
    // No plug-in name of the list is shown bare.
    for (int i = 0; i < editor.cbDriver->count(); ++i) {
        const QString driver = editor.cbDriver->itemData(i).toString();
        // DriverCaption gives back the name itself for a driver it has no caption for, and such an
        // item may be shown bare.
        if (zkdconn::DriverCaption(driver) != driver) {
            EXPECT_NE(editor.cbDriver->itemText(i), driver);
        }
    }
    // A driver typed by hand, or one of no known database, is stored as typed.
    editor.cbDriver->setCurrentText(QStringLiteral("QOCI"));
    EXPECT_TRUE(editor.ConnectionString().startsWith(QStringLiteral("DriverID=QOCI;")));
    editor.cbDriver->setCurrentText(QStringLiteral("PG"));
    // Read through DriverOf, which resolves aliases, so a typed PG must lead to the same driver as
    // picking QPSQL.
    EXPECT_EQ(zkdconn::DriverOf(editor.ConnectionString()), QStringLiteral("QPSQL"));
}

TEST(EditODBCConnectionDialog, DataSourceModeAndStringModeExcludeEachOther)
{
    TfmZKDEditODBCConnection dialog(nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit OBDC connection"));
    EXPECT_TRUE(dialog.rbDSN->isChecked());
    EXPECT_TRUE(dialog.cbDSN->isEnabled());
    EXPECT_FALSE(dialog.memoString->isEnabled());
    EXPECT_FALSE(dialog.bOk->isEnabled());

    // A click, unlike setChecked, also emits clicked(), as a person's choice does.
    dialog.rbString->click();
    EXPECT_FALSE(dialog.cbDSN->isEnabled()) << "no data source can be picked in string mode";
    EXPECT_TRUE(dialog.memoString->isEnabled());
    dialog.memoString->setPlainText(QStringLiteral("Driver={SQLite3};Database=/x.db"));
    dialog.editName->setText(QStringLiteral("x"));
    EXPECT_TRUE(dialog.bOk->isEnabled());

    // Picking a data source in DSN mode overwrites the typed string.
    dialog.cbDSN->addItem(QStringLiteral("sales"));
    dialog.rbDSN->click();
    // Qt emits activated() only when a person picks an item, not when the index is set from code,
    // so the test emits it itself. The item was added by hand above, which keeps the test
    // independent of the data sources set up on the machine.
    Q_EMIT dialog.cbDSN->activated(dialog.cbDSN->findText(QStringLiteral("sales")));
    EXPECT_EQ(dialog.ConnectionString(), QStringLiteral("DSN=sales"));

    // A stored "DSN=name" shows as the chosen data source.
    TfmZKDEditODBCConnection other(nullptr);
    // A fresh dialog, so neither the mode nor the list is left over from the steps above. Nothing
    // here adds "stock" to the list, yet it must show as the current text.
    other.SetConnectionString(QStringLiteral("DSN=stock"));
    EXPECT_TRUE(other.rbDSN->isChecked());
    EXPECT_EQ(other.cbDSN->currentText(), QStringLiteral("stock"));
}

TEST(LoginDialog, GivesTheUserAndPasswordOrNothingWhenCancelled)
{
    // The user goes in filled and must appear in the dialog; the password goes in empty and is
    // only handed back.
    QString user = QStringLiteral("me"), password;
    OnNextDialog([](QWidget *AWidget) {
        auto *login = qobject_cast<TfmZKDLogin *>(AWidget);
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->edUser->text(), QStringLiteral("me"));
        EXPECT_EQ(login->edPassword->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(login->windowTitle().contains(QStringLiteral("s3cret")));
        login->edPassword->setText(QStringLiteral("s3cret"));
        login->bOk->click();
    });
    ASSERT_TRUE(ShowLoginDialog(QStringLiteral("Sales"), user, password));
    EXPECT_EQ(password, QStringLiteral("s3cret"));
    // A separate variable takes the cancelled call's answer, as password still holds the value of
    // the accepted one.
    OnNextDialog([](QWidget *AWidget) { qobject_cast<QDialog *>(AWidget)->reject(); });
    QString other;
    EXPECT_FALSE(ShowLoginDialog(QStringLiteral("Sales"), user, other));
    EXPECT_TRUE(other.isEmpty());
}

// --- look ---------------------------------------------------------------------------

TEST_F(ConnectDialog, EveryConnectionDialogShowsItsTextsWhole)
{
    // The fixture's file gives the lists real entries to show. The first step leaves the dialog on
    // its opening page, the second turns to the XML page, the one without a login prompt box.
    vxExpectTextFits(QStringLiteral("demo_connect"), [] { return std::make_unique<TfmZKDConnect>(); },
                     {[](QWidget *) {},
                      [](QWidget *AWidget) { static_cast<TfmZKDConnect *>(AWidget)->pcConnType->setCurrentIndex(3); }});
    vxExpectTextFits(QStringLiteral("demo_edit_connection"), [] {
        auto dialog = std::make_unique<TfmZKDEditConnection>(nullptr, ctFireDAC);
        dialog->editName->setText(QStringLiteral("Sales"));
        dialog->SetConnectionString(QStringLiteral("DriverID=QPSQL;Server=127.0.0.1;Port=5432;Database=sales;User_Name=me"));
        return dialog;
    }, {[](QWidget *) {}, [](QWidget *AWidget) {
        static_cast<TfmZKDEditConnection *>(AWidget)->editName->setText(QStringLiteral("Stock"));
    }});
    vxExpectTextFits(QStringLiteral("demo_edit_connection_ado"), [] {
        return std::make_unique<TfmZKDEditConnection>(nullptr, ctADO);
    });
    vxExpectTextFits(QStringLiteral("demo_connection_string_editor"), [] {
        return std::make_unique<TfmZKDConnectionStringEditor>(nullptr, ctFireDAC,
                                                              QStringLiteral("DriverID=QPSQL;Server=127.0.0.1"));
    });
    vxExpectTextFits(QStringLiteral("demo_edit_odbc_connection"), [] {
        auto dialog = std::make_unique<TfmZKDEditODBCConnection>(nullptr);
        // Set before the name, so the check is in place when the name changes. It answers "Sales"
        // with a message and any other name with an empty string, which means no objection.
        dialog->OnCheckName = [](const QString &AName) {
            return AName == QLatin1String("Sales") ? QStringLiteral("A connection named \"Sales\" already exists.")
                                                   : QString();
        };
        dialog->editName->setText(QStringLiteral("Sales"));
        return dialog;
    });
    vxExpectTextFits(QStringLiteral("demo_login"), [] {
        return std::make_unique<TfmZKDLogin>(nullptr, QStringLiteral("Sales"));
    });
}

TEST_F(ConnectDialog, Scale2)
{
    // At the normal pixel ratio the pictures would not be the double-sized ones their folder name
    // promises, so the test is skipped there.
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs as test_demo_scale2 (QT_SCALE_FACTOR=2)";
    // Holds functions that build the dialogs, not the dialogs themselves: each one is made when
    // its turn comes and destroyed at the end of that turn, so they never overlap on the screen.
    const QList<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> dialogs = {
        {QStringLiteral("connect"), [] { return std::make_unique<TfmZKDConnect>(); }},
        {QStringLiteral("edit_connection"),
         [] {
             auto dialog = std::make_unique<TfmZKDEditConnection>(nullptr, ctFireDAC);
             dialog->editName->setText(QStringLiteral("Sales"));
             dialog->SetConnectionString(QStringLiteral("DriverID=QPSQL;Server=127.0.0.1;Database=sales"));
             return dialog;
         }},
        {QStringLiteral("connection_string_editor"),
         [] {
             return std::make_unique<TfmZKDConnectionStringEditor>(nullptr, ctFireDAC,
                                                                   QStringLiteral("DriverID=QPSQL;Server=127.0.0.1"));
         }},
        {QStringLiteral("edit_odbc_connection"), [] { return std::make_unique<TfmZKDEditODBCConnection>(nullptr); }},
        {QStringLiteral("login"), [] { return std::make_unique<TfmZKDLogin>(nullptr, QStringLiteral("Sales")); }},
    };
    for (const auto &[name, make] : dialogs) {
        std::unique_ptr<QWidget> dialog = make();
        dialog->show();
        // The picture is taken only once the window is on the screen; a dialog that never gets
        // there ends the test, and the ones after it are not tried.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // The name completes the path, so "login" is saved as scale2/demo_login.
        vxSaveScreenshot(dialog.get(), QStringLiteral("scale2/demo_%1").arg(name));
    }
}
