// Saved passwords and the desktop's secret service. The SecretService tests
// run in test_demo_secret_service, in a session bus of their own with a
// private keyring (tests/demo/with_secret_service.sh); elsewhere they skip.
#include "connections_fixture.h"
#include "demo_fixture.h"

#include "demo/fuZKDEditConnection.h"
#include "demo/fuZKDEditODBCConnection.h"
#include "demo/uSecretStore.h"
#include "model/vxQueryBuilderCore.h"
#include "builder/vxQueryBuilder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPlainTextEdit>

using namespace connectionstest;

namespace {

// Adds the secret service to the connections file fixture. Without the session bus made for these
// tests they are skipped, but once the variable is set, a service that does not answer is a
// failure and not a skip.
class SecretService : public ConnectionsFile
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the tests below need no check of
        // their own.
        if (!qEnvironmentVariableIsSet("VXQB_TEST_SESSION_BUS"))
            GTEST_SKIP() << "runs in test_demo_secret_service, with a secret service of its own";
        ASSERT_TRUE(zkdsecrets::Available()) << "the private secret service did not start (gnome-keyring-daemon)";
        ConnectionsFile::SetUp();
    }

    // The secret service's entry of a connection's key, as the factory names it.
    QString Key(TZKDBaseConnectionFactory *AFactory, const QString &AConnName, const QString &AKey) const
    {
        // Three parts joined by line feeds: the absolute path of the connections file, the section
        // of the connection and the key within it. The same connection name in another file or of
        // another kind thus gets another entry.
        return QFileInfo(FileName()).absoluteFilePath() + QLatin1Char('\n') + AFactory->SectionOf(AConnName) +
               QLatin1Char('\n') + AKey;
    }
};

// The driver does not exist, so opening gets as far as the driver's refusal and needs no server.
// The password is the last part, and what stays in the file is the string up to it.
const QString cString = QStringLiteral("Driver={No Such Driver};Uid=me;PWD=secret-1");

} // namespace

TEST_F(SecretService, ASavedPasswordLivesInTheServiceAndTheFileKeepsOnlyAReference)
{
    // A connection string with its password (ADO).
    QString name = QStringLiteral("Saved");
    // The handler is set first because CreateConnection opens the dialog itself and returns only
    // after it has been answered.
    OnNextDialog([](QWidget *AWidget) {
        auto *dialog = qobject_cast<TfmZKDEditConnection *>(AWidget);
        ASSERT_NE(dialog, nullptr);
        dialog->SetConnectionString(cString);
        dialog->cbSavePassword->setChecked(true);
        dialog->bOk->click();
    });
    ASSERT_TRUE(Ado()->CreateConnection(name));
    EXPECT_TRUE(Ado()->SavePassword(name));
    // The two reads differ on purpose: ReadValue shows what the file holds, the string without its
    // password, and ReadSecretValue follows the store key to the full string in the service.
    EXPECT_EQ(Ado()->ReadValue(name, QStringLiteral("ConnectionString")),
              QStringLiteral("Driver={No Such Driver};Uid=me"));
    EXPECT_EQ(Ado()->ReadValue(name, QStringLiteral("ConnectionStringStore")), QStringLiteral("SecretService"));
    EXPECT_EQ(Ado()->ReadSecretValue(name, QStringLiteral("ConnectionString")), cString);
    // An ODBC connection's own password key.
    QString odbc = QStringLiteral("Odbc");
    OnNextDialog([](QWidget *AWidget) {
        auto *dialog = qobject_cast<TfmZKDEditODBCConnection *>(AWidget);
        ASSERT_NE(dialog, nullptr);
        dialog->rbString->click();
        dialog->memoString->setPlainText(QStringLiteral("Driver={No Such Driver};Server=h"));
        dialog->edLogin->setText(QStringLiteral("me"));
        dialog->edPassword->setText(QStringLiteral("secret-2"));
        dialog->cbSavePassword->setChecked(true);
        dialog->bOk->click();
    });
    ASSERT_TRUE(Odbc()->CreateConnection(odbc));
    // Here the password has a key of its own, so the value in the file is empty altogether, not
    // shortened as the connection string is.
    EXPECT_EQ(Odbc()->ReadValue(odbc, QStringLiteral("Password")), QString());
    EXPECT_EQ(Odbc()->ReadSecretValue(odbc, QStringLiteral("Password")), QStringLiteral("secret-2"));

    // Searches the whole file, so a password written under some other key or section would be
    // found too.
    const QString text = FileText();
    EXPECT_FALSE(text.contains(QStringLiteral("secret-1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("secret-2"))) << text.toStdString();

    // Opening uses the service's password: the login is not asked, and the
    // missing driver's refusal comes through.
    demotest::TBuilderWindow window;
    int asked = 0;
    // Counts the questions and answers each with a cancel. A login prompt would therefore show in
    // the count.
    SetLoginPromptHandler([&asked](const QString &, QString &, QString &) {
        ++asked;
        return false;
    });
    // The exception is the sign of success: the connection got past the login to the driver, which
    // does not exist.
    EXPECT_THROW(Ado()->SetupQueryBuilder(window.Builder.get(), name, false), vxplatform::Exception);
    EXPECT_THROW(Odbc()->SetupQueryBuilder(window.Builder.get(), odbc, false), vxplatform::Exception);
    EXPECT_EQ(asked, 0);
}

TEST_F(SecretService, EditingShowsTheSavedPasswordAndRenamingOrDeletingForgetsTheOldEntry)
{
    // Starts from an empty file, so the connection made below is the only one in it.
    WriteFile("");
    QString name = QStringLiteral("Old");
    OnNextDialog([](QWidget *AWidget) {
        auto *dialog = qobject_cast<TfmZKDEditConnection *>(AWidget);
        ASSERT_NE(dialog, nullptr);
        dialog->SetConnectionString(cString);
        dialog->cbSavePassword->setChecked(true);
        dialog->bOk->click();
    });
    ASSERT_TRUE(FireDAC()->CreateConnection(name));
    // Taken before the edit, because EditConnection changes name to the new one and the old key
    // could not be built from it afterwards.
    const QString oldKey = Key(FireDAC(), name, QStringLiteral("ConnectionString"));
    // Proves that the key built by the fixture is the one really used. Without this, the later
    // check that the entry is gone would also pass for a misspelt key.
    ASSERT_EQ(zkdsecrets::Read(oldKey), cString);

    OnNextDialog([](QWidget *AWidget) {
        auto *dialog = qobject_cast<TfmZKDEditConnection *>(AWidget);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->ConnectionString(), cString) << "the password is there to edit";
        EXPECT_TRUE(dialog->cbSavePassword->isChecked());
        dialog->editName->setText(QStringLiteral("New"));
        dialog->bOk->click();
    });
    ASSERT_TRUE(FireDAC()->EditConnection(name));
    // The new name comes back through the argument, so the calls below reach the renamed
    // connection.
    EXPECT_EQ(name, QStringLiteral("New"));
    EXPECT_FALSE(zkdsecrets::Read(oldKey).has_value()) << "the old name's entry is gone";
    // The password has moved with the connection: the entry under the new name holds the same full
    // string.
    const QString newKey = Key(FireDAC(), name, QStringLiteral("ConnectionString"));
    EXPECT_EQ(zkdsecrets::Read(newKey), cString);

    // Unticking "save password" forgets it in the service as in the file.
    OnNextDialog([](QWidget *AWidget) {
        auto *dialog = qobject_cast<TfmZKDEditConnection *>(AWidget);
        ASSERT_NE(dialog, nullptr);
        dialog->cbSavePassword->setChecked(false);
        dialog->bOk->click();
    });
    ASSERT_TRUE(FireDAC()->EditConnection(name));
    EXPECT_FALSE(zkdsecrets::Read(newKey).has_value());
    // With no entry left in the service, the secret read gives what the file has, the string
    // without its password.
    EXPECT_EQ(FireDAC()->ReadSecretValue(name, QStringLiteral("ConnectionString")),
              QStringLiteral("Driver={No Such Driver};Uid=me"));

    FireDAC()->DeleteConnection(name);
    EXPECT_TRUE(FireDAC()->Connections().isEmpty());
}

TEST_F(SecretService, AFileThatKeepsItsPasswordIsReadAsBefore)
{
    // There is no PasswordStore key, so the password is taken from the file itself, even while a
    // secret service is running.
    WriteFile("[ODBC Connections\\Plain]\r\nConnectionString=Driver={No Such Driver}\r\nUsername=me\r\n"
              "Password=in-the-file\r\nSavePassword=1\r\n");
    EXPECT_EQ(Odbc()->ReadSecretValue(QStringLiteral("Plain"), QStringLiteral("Password")),
              QStringLiteral("in-the-file"));
}

// Without a secret service (the ordinary test runs have no session bus), a
// file that refers to one asks for the password, as for an unsaved one.
TEST_F(ConnectionsFile, AReferenceToASecretServiceThatDoesNotRunAsksForThePassword)
{
    // The test means something only without a service, so one that happens to run is reported here
    // and not as a puzzling failure further down.
    ASSERT_FALSE(zkdsecrets::Available());
    // The file says that the password is kept in the service but holds none itself, which leaves
    // the prompt as the only source.
    WriteFile("[ODBC Connections\\Kept]\r\nConnectionString=Driver={No Such Driver}\r\nUsername=me\r\n"
              "PasswordStore=SecretService\r\nSavePassword=1\r\n");
    demotest::TBuilderWindow window;
    int asked = 0;
    SetLoginPromptHandler([&asked](const QString &, QString &AUserName, QString &) {
        ++asked;
        EXPECT_EQ(AUserName, QStringLiteral("me"));
        return false;
    });
    // The cancelled prompt gives false and no exception: the missing driver is not reached, unlike
    // when the password is found.
    EXPECT_FALSE(Odbc()->SetupQueryBuilder(window.Builder.get(), QStringLiteral("Kept"), false));
    EXPECT_EQ(asked, 1);
    // Saving without a service keeps the password in the file, as before.
    QString name = QStringLiteral("Saved");
    OnNextDialog([](QWidget *AWidget) {
        auto *dialog = qobject_cast<TfmZKDEditConnection *>(AWidget);
        ASSERT_NE(dialog, nullptr);
        dialog->SetConnectionString(cString);
        dialog->cbSavePassword->setChecked(true);
        dialog->bOk->click();
    });
    ASSERT_TRUE(Ado()->CreateConnection(name));
    // The full string is in the file and the store key is empty, so a later read takes the file's
    // value and does not look for a service.
    EXPECT_EQ(Ado()->ReadValue(name, QStringLiteral("ConnectionString")), cString);
    EXPECT_EQ(Ado()->ReadValue(name, QStringLiteral("ConnectionStringStore")), QString());
}
