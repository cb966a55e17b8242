#pragma once
// The editing dialog of an ADO or Qt Sql ("FireDAC") connection: its name
// and connection string, whether the password is kept in the connections
// file, and an "Edit" button that builds the connection string field by
// field (TfmZKDConnectionStringEditor).

#include "demo/CommonClasses.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TvxQBLocalizerForm;

class TfmZKDEditConnection : public QDialog
{
    Q_OBJECT
public:
    TfmZKDEditConnection(QWidget *AOwner, TvxConnectionType AConnectionType);
    ~TfmZKDEditConnection() override;

    TvxConnectionType ConnectionType() const { return FConnectionType; }
    // The connection string as typed, line breaks left out.
    QString ConnectionString() const;
    void SetConnectionString(const QString &AValue);

    // Empty when a name may be used, else the reason shown under the name
    // (the factory's CheckConnectionName); unset: every name that is not
    // blank.
    std::function<QString(const QString &AName)> OnCheckName;

    QLabel *lblName = nullptr;
    QLineEdit *editName = nullptr;
    QLabel *lblNameError = nullptr;
    QLabel *lblString = nullptr;
    QPlainTextEdit *memoString = nullptr;
    QPushButton *bEdit = nullptr;
    QCheckBox *cbSavePassword = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;

    // The "Edit" button's editor; unset: TfmZKDConnectionStringEditor. Gives
    // the new string, or an empty one when cancelled.
    std::function<QString(const QString &AConnectionString)> OnEditString;

private:
    void Localize();
    void UpdateOk();
    void EditClick();

    TvxConnectionType FConnectionType = ctUnknown;
    TvxQBLocalizerForm *fLocalizer = nullptr;
};

// The "Edit" editor of a connection string: a driver (the Qt Sql drivers for
// ctFireDAC, the ODBC drivers for ctADO), server, port, database, user name
// and password, read from the string and written back over it (other pairs
// kept).
class TfmZKDConnectionStringEditor : public QDialog
{
    Q_OBJECT
public:
    TfmZKDConnectionStringEditor(QWidget *AOwner, TvxConnectionType AConnectionType, const QString &AConnectionString);
    ~TfmZKDConnectionStringEditor() override;

    QString ConnectionString() const;

    QLabel *lblDriver = nullptr;
    QComboBox *cbDriver = nullptr;
    QLabel *lblServer = nullptr;
    QLineEdit *edServer = nullptr;
    QLabel *lblPort = nullptr;
    QSpinBox *edPort = nullptr;
    QLabel *lblDatabase = nullptr;
    QLineEdit *edDatabase = nullptr;
    QLabel *lblUser = nullptr;
    QLineEdit *edUser = nullptr;
    QLabel *lblPassword = nullptr;
    QLineEdit *edPassword = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;

private:
    void Localize();

    TvxConnectionType FConnectionType = ctUnknown;
    QString fOriginal;
    TvxQBLocalizerForm *fLocalizer = nullptr;
};

// The login dialog asked when a connection opens: user name and password.
class TfmZKDLogin : public QDialog
{
    Q_OBJECT
public:
    TfmZKDLogin(QWidget *AOwner, const QString &AConnName);
    ~TfmZKDLogin() override;

    QLabel *lblConnection = nullptr;
    QLabel *lblUser = nullptr;
    QLineEdit *edUser = nullptr;
    QLabel *lblPassword = nullptr;
    QLineEdit *edPassword = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;

private:
    void Localize();

    QString fConnName;
    TvxQBLocalizerForm *fLocalizer = nullptr;
};

// A memo for a connection string: it takes no line breaks (pasted ones
// become blanks) and leaves the Enter key to the dialog.
QPlainTextEdit *NewSingleLineMemo(QWidget *AParent);

// Shows TfmZKDLogin modally (the default login prompt).
bool ShowLoginDialog(const QString &AConnName, QString &AUserName, QString &APassword, QWidget *AOwner = nullptr);
