// The connection factories and the connections file: listing, names,
// dialect codes, passwords kept out of the file unless asked for, the XML
// sample and catalog files, and connections to the test servers.

#include "common/test_paths.h"
#include <gtest/gtest.h>

#include "connections_fixture.h"
#include "demo/CommonClasses.h"
#include "demo/fuZKDEditConnection.h"
#include "demo/fuZKDEditODBCConnection.h"
#include "demo_fixture.h"
#include "metadata/providers/providers_fixture.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataProvider.h"
#include "model/vxDialogLaunchers.h"
#include "model/vxQueryBuilderCore.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace connectionstest;

// A connection is a section one level below the factory's own, with the prefix compared without
// regard to case: "[ado connections\lower]" counts. "a\b" lies a level too deep, "ADO
// ConnectionsX" merely starts alike, and the bare "[ADO Connections]" names no connection.
TEST_F(ConnectionsFile, ListsTheDirectSubSectionsOfItsOwnSectionInFileOrder)
{
    WriteFile("[ADO Connections\\Sales]\r\nConnectionString=DSN=sales\r\n"
              "[FireDAC Connections\\Local]\r\nConnectionString=DriverID=QSQLITE\r\n"
              "[ado connections\\lower]\r\nConnectionString=x\r\n"
              "[ADO Connections\\a\\b]\r\nConnectionString=x\r\n"
              "[ADO ConnectionsX\\c]\r\nConnectionString=x\r\n"
              "[ADO Connections]\r\nConnectionString=x\r\n"
              "[ADO Connections\\Stock]\r\nConnectionString=DSN=stock\r\n");
    EXPECT_EQ(Ado()->Connections(), (QStringList{"Sales", "lower", "Stock"}));
    EXPECT_EQ(FireDAC()->Connections(), QStringList{"Local"});
    // No section of this factory is in the file, which gives an empty list and not an error.
    EXPECT_TRUE(Odbc()->Connections().isEmpty());

    Ado()->DeleteConnection(QStringLiteral("Sales"));
    EXPECT_EQ(Ado()->Connections(), (QStringList{"lower", "Stock"}));
    EXPECT_EQ(FireDAC()->Connections(), QStringList{"Local"}) << "another factory's connection stays";
}

TEST_F(ConnectionsFile, FactoriesHaveTheirNamesSectionsAndMultiQueryFlags)
{
    const auto &factories = ConnectionFactories();
    // The size is asserted first because the loop indexes the list up to 3.
    ASSERT_EQ(factories.size(), 4);
    const QStringList names{"ADO", "FireDAC", "ODBC", "XML"};
    const QList<bool> multi{true, true, false, false};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(factories[i]->Name(), names[i]);
        // The section is the factory's name plus " Connections", as in "ADO Connections". Changing
        // a name would therefore cut existing files off from their entries.
        EXPECT_EQ(factories[i]->Section(), names[i] + QStringLiteral(" Connections"));
        EXPECT_EQ(factories[i]->IsSupportMultiQueries(), multi[i]);
        // All four factories share one file and are kept apart by their sections alone.
        EXPECT_EQ(factories[i]->FileName(), FileName());
    }
}

// CheckConnectionName returns the reason for a refusal, and an empty text when the name can be
// used. The second argument is the name the connection has now, empty for a new one.
TEST_F(ConnectionsFile, RefusesNamesThatWouldBeLostOrOverwriteAnother)
{
    WriteFile("[ADO Connections\\Sales]\r\nConnectionString=DSN=sales\r\n"
              "[ODBC Connections\\Other]\r\nConnectionString=DSN=x\r\n");
    struct TCase
    {
        const char *Name;
        const char *OldName;
        bool Refused;
    };
    // "  Sales " is refused because it is compared trimmed, while "Sales" from "Sales" is a
    // connection keeping its own name. "Other" is taken under ODBC only, so ADO may use it.
    // Backslash, brackets and line breaks would spoil the section header: "a\b" would be stored a
    // level too deep and not be listed.
    const TCase cases[] = {
        {"Stock", "", false},   {"Sales", "", true},       {"  Sales ", "", true}, {"Sales", "Sales", false},
        {"Sales", "Stock", true}, {"Other", "", false},    {"", "", true},         {"   ", "", true},
        {"a\\b", "", true},     {"a]b", "", true},         {"a[b", "", true},      {"a\nb", "", true},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(!Ado()->CheckConnectionName(QString::fromUtf8(c.Name), QString::fromUtf8(c.OldName)).isEmpty(),
                  c.Refused)
            << "'" << c.Name << "' from '" << c.OldName << "'";
    // With the old name left out the connection counts as new, so an existing "Sales" is a clash.
    EXPECT_EQ(Ado()->CheckConnectionName(QStringLiteral("Sales")),
              QStringLiteral("A connection named \"Sales\" already exists."));
}

// The OLE DB provider decides when it is a known one; otherwise the ODBC driver's name is searched
// for a known database. 4 is the answer when neither tells.
TEST(ConnectionDialectCodes, AdoByProviderThenByOdbcDriver)
{
    // "{ODBC Driver 18 for SQL Server}" gives 17, the same as SQLOLEDB and SQLNCLI11, so the route
    // to a server does not change its dialect. MSDASQL with an unknown DSN, an unknown driver and
    // an empty string all end at 4.
    const std::pair<const char *, int> cases[] = {
        {"", 4},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\db.mdb", 75},
        {"Provider=SQLOLEDB.1;Data Source=srv", 17},
        {"Provider=SQLNCLI11;Server=srv", 17},
        {"Provider=MSDAORA;Data Source=orcl", 56},
        {"Provider=OraOLEDB.Oracle", 56},
        {"Provider=MySQLProv;Location=x", 24},
        {"Provider=MSDASQL;DSN=x", 4},
        {"Driver={PostgreSQL Unicode};Server=h", 30},
        {"Driver={MariaDB Unicode};Server=h", 24},
        {"Driver=SQLite3;Database=/x.db", 40},
        {"Driver={ODBC Driver 18 for SQL Server};Server=h", 17},
        {"Driver={Some Other};Server=h", 4},
        {"DSN=no such data source", 4},
    };
    for (const auto &[text, code] : cases)
        EXPECT_EQ(TZKDADOConnectionFactory::DialectCodeOf(QString::fromUtf8(text)), code) << text;
}

TEST(ConnectionDialectCodes, FireDACByDriver)
{
    // FireDAC's driver names and Qt's lead to the same codes, in any case: "PG" and "qpsql" both
    // give 30, "MySQL" and "QMYSQL" both 24. QIBASE, ODBC and a string without DriverID fall back
    // to 4.
    const std::pair<const char *, int> cases[] = {
        {"", 4},
        {"DriverID=Ora;Database=orcl", 53},
        {"DriverID=MSSQL;Server=h", 17},
        {"DriverID=MySQL;Server=h", 24},
        {"DriverID=QMYSQL;Server=h", 24},
        {"DriverID=PG;Server=h", 30},
        {"DriverID=qpsql;Server=h", 30},
        {"DriverID=SQLite;Database=/x.db", 40},
        {"DriverID=QIBASE;Database=/x.fdb", 4},
        {"DriverID=ODBC;Database=DSN=x", 4},
        {"Database=/x.db", 4},
    };
    for (const auto &[text, code] : cases)
        EXPECT_EQ(TZKDFireDACConnectionFactory::DialectCodeOf(QString::fromUtf8(text)), code) << text;
}

TEST_F(ConnectionsFile, DialectCodesOfStoredConnections)
{
    WriteFile("[ADO Connections\\Jet]\r\nConnectionString=Provider=Microsoft.Jet.OLEDB.4.0\r\n"
              "[FireDAC Connections\\Ora]\r\nConnectionString=DriverID=Ora\r\n"
              "[ODBC Connections\\PG]\r\nConnectionString=Driver={PostgreSQL Unicode}\r\n"
              "[XML Connections\\x.xml]\r\nFilePath=/x.xml\r\n");
    EXPECT_EQ(Ado()->GetDialectCode(QStringLiteral("Jet")), 75);
    // A connection that is not in the file gets the fallback code and raises no error.
    EXPECT_EQ(Ado()->GetDialectCode(QStringLiteral("missing")), 4);
    EXPECT_EQ(FireDAC()->GetDialectCode(QStringLiteral("Ora")), 53);
    // The driver names PostgreSQL, for which the ADO factory would answer 30, but the ODBC factory
    // does not look into the string and stays at 4.
    EXPECT_EQ(Odbc()->GetDialectCode(QStringLiteral("PG")), 4);
    EXPECT_EQ(Xml()->GetDialectCode(QStringLiteral("x.xml")), 4);
}

TEST(ConnectionStrings, PairsAreReadSetAndRemovedWithBracesAndCase)
{
    // Braces let a value hold a semicolon, and a doubled closing brace inside them stands for one:
    // "{a;b}}c}" is read as "a;b}c". Splitting at each semicolon would cut this password in two.
    const QString text = QStringLiteral("Driver={PostgreSQL Unicode};Server=h;PWD={a;b}}c};Uid=me");
    EXPECT_EQ(zkdconn::Value(text, QStringLiteral("driver")), QStringLiteral("PostgreSQL Unicode"));
    EXPECT_EQ(zkdconn::PasswordOf(text), QStringLiteral("a;b}c"));
    EXPECT_EQ(zkdconn::UserNameOf(text), QStringLiteral("me"));
    EXPECT_EQ(zkdconn::RemovePassword(text), QStringLiteral("Driver={PostgreSQL Unicode};Server=h;Uid=me"));
    // The password key has two spellings, PWD and Password, and both must go, or one of them would
    // reach the file.
    EXPECT_EQ(zkdconn::RemovePassword(QStringLiteral("DriverID=PG;Password=s")), QStringLiteral("DriverID=PG"));
    // The key is found without regard to case and takes the caller's spelling, so Uid becomes UID.
    // The new value "x;y" is put in braces for its semicolon, and the trailing separator stays.
    EXPECT_EQ(zkdconn::SetValue(QStringLiteral("Server=h;Uid=me;"), QStringLiteral("UID"), QStringLiteral("x;y")),
              QStringLiteral("Server=h;UID={x;y};"));
    // A key that is not there yet is appended, with a separator put before it.
    EXPECT_EQ(zkdconn::SetValue(QStringLiteral("Server=h"), QStringLiteral("Port"), QStringLiteral("5")),
              QStringLiteral("Server=h;Port=5"));
    // Writing and reading back must return the same value, here one with outer spaces and with
    // braces in the wrong order.
    EXPECT_EQ(zkdconn::Value(zkdconn::SetValue(QString(), QStringLiteral("PWD"), QStringLiteral(" }{ ")),
                             QStringLiteral("pwd")),
              QStringLiteral(" }{ "));
}

// Both passes write to the same file, first without and then with the save box ticked, so the
// count at the end covers the two connections together.
TEST_F(ConnectionsFile, CreatedConnectionKeepsNoPasswordUnlessAskedAndTheFileIsPrivate)
{
    for (const bool save : {false, true}) {
        QString name = save ? QStringLiteral("Saved") : QStringLiteral("Connection1");
        OnNextDialog([save](QWidget *AWidget) {
            auto *dialog = qobject_cast<TfmZKDEditConnection *>(AWidget);
            ASSERT_NE(dialog, nullptr);
            // The password comes in inside the connection string, not in a field of its own, so
            // leaving it out means editing the string before it is stored.
            dialog->SetConnectionString(QStringLiteral("Driver={PostgreSQL Unicode};Uid=me;PWD=secret-1"));
            dialog->cbSavePassword->setChecked(save);
            ASSERT_TRUE(dialog->bOk->isEnabled());
            dialog->bOk->click();
        });
        ASSERT_TRUE(Ado()->CreateConnection(name));
        EXPECT_EQ(Ado()->SavePassword(name), save);
        EXPECT_EQ(Ado()->ReadValue(name, QStringLiteral("ConnectionString")),
                  save ? QStringLiteral("Driver={PostgreSQL Unicode};Uid=me;PWD=secret-1")
                       : QStringLiteral("Driver={PostgreSQL Unicode};Uid=me"));
        // User, group and others as Qt counts them: 0x0600 is rw-------.
        EXPECT_EQ(int(QFile::permissions(FileName()) & 0x0777), 0x0600) << "the connections file is 0600";
    }
    // One occurrence means the ticked pass wrote the password once and the unticked pass left no
    // copy behind.
    EXPECT_EQ(FileText().count(QStringLiteral("secret-1")), 1);
}

TEST(ConnectionsSettings, TheSettingsFolderIsPrivate)
{
    const QString folder = GetSettingsFolder();
    // The folder's name ends with a slash, which the file name check below relies on when it joins
    // the two directly.
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/Quorvel/ZKDDemo/"))) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The mask keeps Qt's user, group and other bits and drops its separate owner bits. A folder
    // needs the execute bit to be entered, hence 0x0700 where the file has 0x0600.
    EXPECT_EQ(int(QFile::permissions(folder) & 0x0777), 0x0700) << "rwx------";
    EXPECT_EQ(GetConnectionsFileName(), folder + QStringLiteral("connections.ini"));
}

TEST_F(ConnectionsFile, RenamingLeavesOneSectionAndARenameOntoAnotherConnectionIsRefused)
{
    WriteFile("[FireDAC Connections\\Old]\r\nConnectionString=DriverID=QSQLITE;Database=/a.db\r\n"
              "[FireDAC Connections\\Taken]\r\nConnectionString=DriverID=QSQLITE;Database=/b.db\r\n");
    // Onto another connection's name: OK stays disabled and says why.
    OnNextDialog([](QWidget *AWidget) {
        auto *dialog = qobject_cast<TfmZKDEditConnection *>(AWidget);
        ASSERT_NE(dialog, nullptr);
        // The dialog opens with what the file holds for the connection, before anything is
        // changed.
        EXPECT_EQ(dialog->ConnectionString(), QStringLiteral("DriverID=QSQLITE;Database=/a.db"));
        dialog->editName->setText(QStringLiteral("Taken"));
        EXPECT_FALSE(dialog->bOk->isEnabled());
        // isVisible is true only when the parents are visible as well, so this also relies on the
        // handler running once the dialog is on the screen.
        EXPECT_TRUE(dialog->lblNameError->isVisible());
        EXPECT_EQ(dialog->lblNameError->text(), QStringLiteral("A connection named \"Taken\" already exists."));
        dialog->editName->setText(QStringLiteral("Old"));
        EXPECT_TRUE(dialog->bOk->isEnabled()) << "its own name is fine";
        dialog->reject();
    });
    QString name = QStringLiteral("Old");
    // Rejecting the dialog makes EditConnection return false, and both sections must still be
    // there in their old order.
    EXPECT_FALSE(FireDAC()->EditConnection(name));
    EXPECT_EQ(FireDAC()->Connections(), (QStringList{"Old", "Taken"}));

    OnNextDialog([](QWidget *AWidget) {
        auto *dialog = qobject_cast<TfmZKDEditConnection *>(AWidget);
        ASSERT_NE(dialog, nullptr);
        // The outer spaces are dropped before the name is stored: " New " becomes "New", and the
        // caller's variable receives that form.
        dialog->editName->setText(QStringLiteral(" New "));
        dialog->SetConnectionString(QStringLiteral("DriverID=QSQLITE;Database=/c.db"));
        dialog->bOk->click();
    });
    ASSERT_TRUE(FireDAC()->EditConnection(name));
    EXPECT_EQ(name, QStringLiteral("New"));
    // The old section is removed and the new one written at the end, so a renamed connection moves
    // behind "Taken" instead of keeping its place.
    EXPECT_EQ(FireDAC()->Connections(), (QStringList{"Taken", "New"}));
    EXPECT_EQ(FireDAC()->ReadValue(name, QStringLiteral("ConnectionString")),
              QStringLiteral("DriverID=QSQLITE;Database=/c.db"));
    // The neighbour's string is read as well, to show that the rename did not touch it.
    EXPECT_EQ(FireDAC()->ReadValue(QStringLiteral("Taken"), QStringLiteral("ConnectionString")),
              QStringLiteral("DriverID=QSQLITE;Database=/b.db"));
}

TEST_F(ConnectionsFile, OdbcConnectionStoresUserAndOnlyASavedPassword)
{
    for (const bool save : {false, true}) {
        QString name = save ? QStringLiteral("Saved") : QStringLiteral("Plain");
        OnNextDialog([save](QWidget *AWidget) {
            auto *dialog = qobject_cast<TfmZKDEditODBCConnection *>(AWidget);
            ASSERT_NE(dialog, nullptr);
            // click() emits clicked as a person's click would, whereas setChecked would emit just
            // toggled, so handlers on either signal run.
            dialog->rbString->click();
            dialog->memoString->setPlainText(QStringLiteral("Driver={MariaDB Unicode};Server=h"));
            dialog->edLogin->setText(QStringLiteral("me"));
            dialog->edPassword->setText(QStringLiteral("secret-2"));
            dialog->cbSavePassword->setChecked(save);
            dialog->bOk->click();
        });
        ASSERT_TRUE(Odbc()->CreateConnection(name));
        // The string is stored as typed. User and password go under keys of their own, so neither
        // is merged into it.
        EXPECT_EQ(Odbc()->ReadValue(name, QStringLiteral("ConnectionString")),
                  QStringLiteral("Driver={MariaDB Unicode};Server=h"));
        EXPECT_EQ(Odbc()->ReadValue(name, QStringLiteral("Username")), QStringLiteral("me"));
        // With the box unticked nothing is kept; Qt compares a null string equal to an empty one,
        // so this holds whether the key is missing or empty.
        EXPECT_EQ(Odbc()->ReadValue(name, QStringLiteral("Password")),
                  save ? QStringLiteral("secret-2") : QString());
    }
    // Editing shows what is stored, the saved password included, and keeps it.
    QString name = QStringLiteral("Saved");
    OnNextDialog([](QWidget *AWidget) {
        auto *dialog = qobject_cast<TfmZKDEditODBCConnection *>(AWidget);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->rbString->isChecked());
        EXPECT_TRUE(dialog->memoString->isEnabled());
        EXPECT_EQ(dialog->edLogin->text(), QStringLiteral("me"));
        EXPECT_EQ(dialog->edPassword->text(), QStringLiteral("secret-2"));
        EXPECT_TRUE(dialog->cbSavePassword->isChecked());
        // The password is still in its field when the box is unticked, so the box alone decides
        // whether it is written.
        dialog->cbSavePassword->setChecked(false);
        dialog->bOk->click();
    });
    ASSERT_TRUE(Odbc()->EditConnection(name));
    EXPECT_FALSE(FileText().contains(QStringLiteral("secret-2"))) << "unticking forgets the password";
}

// The prompt appears when a user name is stored without a password. Refusing it is a quiet false,
// while a driver that cannot connect throws, and in both cases the builder stays without a
// provider.
TEST_F(ConnectionsFile, LoginIsAskedWithoutAStoredPasswordAndCancelLeavesTheBuilderAlone)
{
    WriteFile("[ODBC Connections\\NoServer]\r\nConnectionString=Driver={No Such Driver}\r\nUsername=me\r\n"
              "[ODBC Connections\\NoUser]\r\nConnectionString=Driver={No Such Driver}\r\n");
    demotest::TBuilderWindow window;
    int asked = 0;
    // The handler counts its calls and returns false, which stands for Cancel. The count tells
    // later whether the second connection asked as well.
    SetLoginPromptHandler([&asked](const QString &AConnName, QString &AUserName, QString &) {
        ++asked;
        EXPECT_EQ(AConnName, QStringLiteral("NoServer"));
        EXPECT_EQ(AUserName, QStringLiteral("me"));
        return false;
    });
    // The driver does not exist, so a false here instead of an exception shows that the cancelled
    // login ended the attempt before any connecting.
    EXPECT_FALSE(Odbc()->SetupQueryBuilder(window.Builder.get(), QStringLiteral("NoServer"), false));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(window.Builder->Core()->MetadataProvider(), nullptr);
    // No user named: nothing is asked, and the driver's refusal comes through.
    EXPECT_THROW(Odbc()->SetupQueryBuilder(window.Builder.get(), QStringLiteral("NoUser"), false),
                 vxplatform::Exception);
    // The count is still 1: the connection without a user went to the driver without a prompt.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(window.Builder->Core()->MetadataProvider(), nullptr);
    // Providers are looked for among the factory's children; one left there after the exception
    // would pile up with each failed attempt.
    EXPECT_TRUE(Odbc()->findChildren<TvxBaseMetadataProvider *>().isEmpty()) << "the failed provider is freed";
    // A connection that is not set up leaves the builder as it was.
    EXPECT_TRUE(Odbc()->SetupQueryBuilder(window.Builder.get(), QStringLiteral("Missing"), true));
    EXPECT_EQ(window.Builder->Core()->MetadataProvider(), nullptr);
}

TEST_F(ConnectionsFile, XmlConnectionIsNamedByItsFileAndLoadsItsCatalogOffline)
{
    const QString catalog = (vxqbtest::SourceDir() + QStringLiteral("/tests/core/binding/data/catalog.xml"));
    // The catalog is copied to the temporary folder because the confirmed edit below writes to the
    // file, and the source tree must stay as it is.
    const QString copy = Dir.filePath(QStringLiteral("shop.xml"));
    ASSERT_TRUE(QFile::copy(catalog, copy));
    // The wizard is a replaceable function that returns the chosen file's path, so the test can
    // pick a file without a dialog.
    Xml()->LoadMetadataWizard = [copy](QWidget *) { return copy; };
    QString name = QStringLiteral("Connection1");
    ASSERT_TRUE(Xml()->CreateConnection(name));
    // The name passed in was just a suggestion: the factory replaces "Connection1" with the file's
    // own name, without its folder.
    EXPECT_EQ(name, QStringLiteral("shop.xml"));
    EXPECT_EQ(TiniText(QStringLiteral("XML Connections\\shop.xml"), QStringLiteral("FilePath")), copy);
    QString again;
    // The name comes from the file alone, so a second file called shop.xml would land in the same
    // section. The factory throws instead of overwriting it.
    EXPECT_THROW(Xml()->CreateConnection(again), EZKDConnectionError) << "a second shop.xml would replace the first";
    // An empty path means that the wizard was cancelled, which gives false and not an exception.
    Xml()->LoadMetadataWizard = [](QWidget *) { return QString(); };
    EXPECT_FALSE(Xml()->CreateConnection(again)) << "a cancelled wizard";

    demotest::TBuilderWindow window;
    ASSERT_TRUE(Xml()->SetupQueryBuilder(window.Builder.get(), name, false));
    // The metadata comes from the catalog file, so the builder works offline with a filled
    // container and needs no provider.
    EXPECT_TRUE(window.Builder->Core()->WorkOffline());
    EXPECT_GT(window.Builder->Core()->MetadataContainer()->Count(), 0);
    EXPECT_EQ(window.Builder->Core()->MetadataProvider(), nullptr);
    // Without an editor the edit changes nothing (the builder registered the
    // real one).
    RegisterMetadataContainerEditor(kMetadataContainerEditorClass, {});
    // The bytes are compared, not the loaded objects, so even a rewrite with the same content
    // would be noticed.
    const QByteArray before = ReadBytes(copy);
    EXPECT_FALSE(Xml()->EditConnection(name));
    EXPECT_EQ(ReadBytes(copy), before);
    // With one, a confirmed edit is saved back to the same file under the same name.
    const int objects = window.Builder->Core()->MetadataContainer()->Count();
    int calls = 0;
    // This editor changes nothing and returns true, which counts as confirmed. It also checks that
    // the container it is given was loaded from the file, with as many objects as the builder
    // shows.
    RegisterMetadataContainerEditor(kMetadataContainerEditorClass,
                                    [&calls, objects](TvxMetadataContainer *AContainer, bool, TvxMetadataFilter *) {
                                        ++calls;
                                        EXPECT_EQ(AContainer->Count(), objects);
                                        return true;
                                    });
    {
        // The comment after the root element is valid XML but no part of the metadata, so its
        // absence later proves that the file was written again. The inner scope closes the file
        // before the edit reads it.
        QFile file(copy); // a trailing comment that a save drops
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("<!-- before the edit -->\n");
    }
    EXPECT_TRUE(Xml()->EditConnection(name));
    // The registered editor refers to the local variable calls, so it must be taken out before the
    // test returns and that variable is gone.
    RegisterMetadataContainerEditor(kMetadataContainerEditorClass, {});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(name, QStringLiteral("shop.xml"));
    EXPECT_FALSE(ReadBytes(copy).contains("before the edit")) << "saved anew";
}

TEST_F(ConnectionsFile, TheSampleConnectionFollowsTheSampleFile)
{
    const QString sample = QCoreApplication::applicationDirPath() + QStringLiteral("/Northwind.xml");
    // The sample lies beside the test program, where a build may already have put one. This
    // remembers whether the test made the file itself, so that it removes only its own copy.
    const bool made = !QFile::exists(sample);
    if (made) {
        ASSERT_TRUE(QFile::copy((vxqbtest::SourceDir() + QStringLiteral("/tests/core/binding/data/catalog.xml")), sample));
    }
    const QString found = FindSampleMetadataFile();
    EXPECT_EQ(found, QFileInfo(sample).absoluteFilePath());
    {
        // Constructing the factory is enough to enter the sample in the connections file; no other
        // call comes before the read.
        TZKDXMLConnectionFactory factory(FileName());
        EXPECT_EQ(factory.ReadValue(QStringLiteral("Northwind.xml"), QStringLiteral("FilePath")), found);
        EXPECT_TRUE(factory.Connections().contains(QStringLiteral("Northwind.xml")));
    }
    if (made) {
        QFile::remove(sample);
        // No sample any more: the stored path is cleared when nothing is found above.
        if (FindSampleMetadataFile().isEmpty()) {
            // A new factory over the same file stands for the next start of the program: its
            // constructor must bring the stored path up to date now that the sample is gone.
            TZKDXMLConnectionFactory factory(FileName());
            EXPECT_EQ(factory.ReadValue(QStringLiteral("Northwind.xml"), QStringLiteral("FilePath")), QString());
        }
    }
}
