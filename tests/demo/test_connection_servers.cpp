// Connections to the test servers made through the demo's dialogs: the Qt
// Sql ("FireDAC") factory to PostgreSQL, MariaDB and Firebird, the ADO and
// ODBC factories through the servers' ODBC drivers; the password is asked
// as the connection opens, never stored, and never shown in an error.

#include <gtest/gtest.h>

#include "connections_fixture.h"
#include "demo/CommonClasses.h"
#include "demo/fuZKDEditConnection.h"
#include "demo_fixture.h"
#include "metadata/providers/providers_fixture.h"
#include "metadata/vxMetadataProvider.h"
#include "model/vxQueryBuilderCore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace connectionstest;
using namespace providerstest;

namespace {

// Opens the named connection in a builder with APassword given at the login
// prompt; the builder's provider when it connected.
void ExpectConnects(TZKDBaseConnectionFactory *AFactory, const QString &AName, const QString &APassword)
{
    demotest::TBuilderWindow window;
    // The handler answers in place of a login dialog, so it has to be set before SetupQueryBuilder
    // runs. It fills in just the password, leaves the user name as the factory passed it, and
    // returns true to accept the login.
    SetLoginPromptHandler([APassword](const QString &, QString &, QString &APasswordOut) {
        APasswordOut = APassword;
        return true;
    });
    // A failed ASSERT leaves this helper but not the test that called it, so a caller goes on to
    // its next check even when the connection was not made.
    ASSERT_TRUE(AFactory->SetupQueryBuilder(window.Builder.get(), AName, false));
    TvxBaseMetadataProvider *provider = window.Builder->Core()->MetadataProvider();
    ASSERT_NE(provider, nullptr);
    EXPECT_TRUE(provider->Connected());
    EXPECT_FALSE(window.Builder->Core()->WorkOffline());
    EXPECT_FALSE(provider->GetConnectionDescription().contains(APassword));
    // The core lets go of the provider before it is deleted. In the other order the core would be
    // left with a pointer to a freed object while the window is torn down at the end of the scope.
    window.Builder->Core()->SetMetadataProvider(nullptr);
    delete provider;
}

// The refusal has to arrive as an exception: a plain return, with true or false, reaches
// ADD_FAILURE. Afterwards the core must still be without a provider, so a failed login leaves
// nothing half connected.
void ExpectWrongPasswordIsNotShown(TZKDBaseConnectionFactory *AFactory, const QString &AName)
{
    demotest::TBuilderWindow window;
    const QString wrong = QStringLiteral("Wr0ng-Pa55word");
    SetLoginPromptHandler([wrong](const QString &, QString &, QString &APassword) {
        APassword = wrong;
        return true;
    });
    try {
        AFactory->SetupQueryBuilder(window.Builder.get(), AName, false);
        ADD_FAILURE() << "a wrong password connected";
    } catch (const vxplatform::Exception &e) {
        // The server's or driver's own words may be part of the message, so the whole text is
        // searched for the password that was just tried.
        EXPECT_FALSE(e.Message().contains(wrong)) << e.Message().toStdString();
    }
    EXPECT_EQ(window.Builder->Core()->MetadataProvider(), nullptr);
}

} // namespace

// ConnectionsFile already supplies the gtest Test base, so just the parameter interface is added
// here; TestWithParam would bring in Test a second time.
class ConnectionServers : public ConnectionsFile, public ::testing::WithParamInterface<const TServer *>
{
};

TEST_P(ConnectionServers, QtSqlConnectionMadeInTheDialogsConnects)
{
    const TServer &server = *GetParam();
    // A fatal failure inside RequireServer ends that function alone; the wrapper makes it end this
    // test too.
    ASSERT_NO_FATAL_FAILURE(RequireServer(server));
    const QString password = Setting(server, "PASSWORD");
    // Each handler is set before the step that opens its dialog: this one before CreateConnection,
    // the nested one before the click on bEdit. Both capture the server by reference, which holds
    // because the dialogs are done before the test returns.
    OnNextDialog([&server](QWidget *AWidget) {
        auto *dialog = qobject_cast<TfmZKDEditConnection *>(AWidget);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->bOk->isEnabled());
        OnNextDialog([&server](QWidget *AEditor) {
            auto *editor = qobject_cast<TfmZKDConnectionStringEditor *>(AEditor);
            ASSERT_NE(editor, nullptr);
            // The driver is looked up by the item's data, not its visible text. findData gives -1
            // when it is not listed, and the assertion stops there instead of selecting nothing.
            const int listed = editor->cbDriver->findData(QLatin1String(server.QtDriver));
            ASSERT_GE(listed, 0);
            editor->cbDriver->setCurrentIndex(listed);
            editor->edServer->setText(Setting(server, "HOST"));
            editor->edPort->setValue(Setting(server, "PORT").toInt());
            editor->edDatabase->setText(Setting(server, "DATABASE"));
            editor->edUser->setText(Setting(server, "USER"));
            editor->edPassword->setText(Setting(server, "PASSWORD"));
            editor->bOk->click();
        });
        dialog->bEdit->click();
        EXPECT_TRUE(dialog->ConnectionString().contains(QStringLiteral("DriverID=%1").arg(server.QtDriver)));
        // The password was typed in the editor, yet the save box stays unticked. That is the state
        // in which the file must not receive it, as checked after CreateConnection.
        EXPECT_FALSE(dialog->cbSavePassword->isChecked());
        ASSERT_TRUE(dialog->bOk->isEnabled());
        dialog->bOk->click();
    });
    QString name = QLatin1String(server.Name);
    ASSERT_TRUE(FireDAC()->CreateConnection(name));
    EXPECT_FALSE(FileText().contains(password)) << "the password is not stored";
    // The code follows from the driver alone, without connecting: 30 for PostgreSQL, 24 for
    // MariaDB, and 4 for the remaining server, Firebird.
    EXPECT_EQ(FireDAC()->GetDialectCode(name), QLatin1String(server.Prefix) == QLatin1String("PG")      ? 30
                                               : QLatin1String(server.Prefix) == QLatin1String("MYSQL") ? 24
                                                                                                      : 4);
    ExpectConnects(FireDAC(), name, password);
    ExpectWrongPasswordIsNotShown(FireDAC(), name);
}

// The servers with an ODBC driver here (Firebird has none).
class OdbcConnectionServers : public ConnectionServers
{
};

TEST_P(OdbcConnectionServers, OdbcDriverConnectionsConnectThroughAdoAndOdbc)
{
    const TServer &server = *GetParam();
    ASSERT_NO_FATAL_FAILURE(RequireServer(server));
    const QString password = Setting(server, "PASSWORD");
    // The connection string is written straight to the file, so this test covers connecting and
    // not the dialogs.
    Ado()->WriteValue(QStringLiteral("Ado"), QStringLiteral("ConnectionString"), OdbcConnectionString(server));
    EXPECT_EQ(Ado()->GetDialectCode(QStringLiteral("Ado")),
              QLatin1String(server.Prefix) == QLatin1String("PG") ? 30 : 24);
    ExpectConnects(Ado(), QStringLiteral("Ado"), password);
    ExpectWrongPasswordIsNotShown(Ado(), QStringLiteral("Ado"));

    // The ODBC factory keeps the user under a Username key of its own, so Uid is taken out of the
    // string. The login must then get the user from that key.
    Odbc()->WriteValue(QStringLiteral("Odbc"), QStringLiteral("ConnectionString"),
                       zkdconn::RemoveKey(OdbcConnectionString(server), QStringLiteral("Uid")));
    Odbc()->WriteValue(QStringLiteral("Odbc"), QStringLiteral("Username"), Setting(server, "USER"));
    ExpectConnects(Odbc(), QStringLiteral("Odbc"), password);
    EXPECT_FALSE(FileText().contains(password));
}

// The lambda turns the server's Name into the last part of the test name. gtest wants such names
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Servers, ConnectionServers, ::testing::Values(&kPostgreSQL, &kMariaDB, &kFirebird),
                         [](const auto &AInfo) { return std::string(AInfo.param->Name); });
// Deriving from ConnectionServers shares its fixture but not its tests: TEST_P binds a test to the
// suite it names, so the Qt SQL test is not repeated here.
INSTANTIATE_TEST_SUITE_P(Servers, OdbcConnectionServers, ::testing::Values(&kPostgreSQL, &kMariaDB),
                         [](const auto &AInfo) { return std::string(AInfo.param->Name); });
