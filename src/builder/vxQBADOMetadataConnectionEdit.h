#pragma once
// The settings frame of an ODBC connection (vxplatform::TOdbcConnection), the
// frame the ODBC metadata provider offers the metadata loading wizard: the
// connection string in a memo, a password field, "Edit..." for a dialog that
// writes the string from its parts, and the login-prompt flag.
//
// The password never shows: a "PWD=" or "Password=" entry of a connection
// string is taken out of the text the memo shows and kept in the
// connection's Password (which the driver receives as PWD), and it is typed
// only into fields that echo nothing. Neither the frame nor its dialog writes
// a password anywhere but into the connection.

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "platform/OdbcDataSet.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TvxQBLocalizerForm;

// AConnectionString without its password entries; the last password found
// goes to APassword (left as it is when there is none).
QString vxSplitOdbcPassword(const QString &AConnectionString, QString *APassword);

class TfrVxQBADOConnectionEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TfrVxQBADOConnectionEdit(QWidget *AParent = nullptr);

    vxplatform::TOdbcConnection *Connection() const { return fConnection.data(); }
    // The same connection again: nothing. Otherwise the memo shows its
    // connection string (a password in it moves to the connection's
    // Password), the check box its LoginPrompt.
    void SetConnection(vxplatform::TOdbcConnection *AValue);

    QLabel *lConnectionString;
    QPlainTextEdit *eConnectionString;
    QPushButton *bEditConnectionString;
    QLabel *lPassword;
    QLineEdit *ePassword;
    QCheckBox *cbLoginPrompt;
    TvxQBLocalizerForm *Localizer;

    // The handlers (public for tests).
    void eConnectionStringChange();
    void ePasswordChange();
    void bEditConnectionStringClick();
    void cbLoginPromptClick();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    // Takes a password typed into the memo out of it.
    void MovePasswordOutOfMemo();

    QPointer<vxplatform::TOdbcConnection> fConnection;
    bool fLoading = false;
};

// "Edit...": the connection string written from its parts (driver or data
// source, server, port, database, user, password); the other entries of the
// string are kept as they were.
class TfVxQBODBCConnectionStringForm : public QDialog
{
    Q_OBJECT
public:
    explicit TfVxQBODBCConnectionStringForm(QWidget *AParent = nullptr);

    // Shows the parts of AConnectionString and APassword.
    void SetConnection(const QString &AConnectionString, const QString &APassword);
    // The string written from the parts (without the password) and the password.
    QString ConnectionString() const;
    QString Password() const;

    QLineEdit *eDriver;
    QLineEdit *eDSN;
    QLineEdit *eServer;
    QLineEdit *ePort;
    QLineEdit *eDatabase;
    QLineEdit *eUser;
    QLineEdit *ePassword;
    QPushButton *bOk;
    QPushButton *bCancel;
    TvxQBLocalizerForm *Localizer;

private:
    QStringList fOtherEntries;
};

// Registers the frame maker with the ODBC metadata provider.
void RegisterADOConnectionEditFrame();
