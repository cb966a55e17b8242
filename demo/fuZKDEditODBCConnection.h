#pragma once
// The editing dialog of an ODBC connection: its name, a data source chosen
// by name or a connection string, the login, the password and whether the
// password is kept in the connections file.

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TvxQBLocalizerForm;

class TfmZKDEditODBCConnection : public QDialog
{
    Q_OBJECT
public:
    explicit TfmZKDEditODBCConnection(QWidget *AOwner);
    ~TfmZKDEditODBCConnection() override;

    QString ConnectionString() const;
    void SetConnectionString(const QString &AValue);
    // Empty when a name may be used, else the reason shown under the name.
    std::function<QString(const QString &AName)> OnCheckName;

    QLabel *lblName = nullptr;
    QLineEdit *editName = nullptr;
    QLabel *lblNameError = nullptr;
    QRadioButton *rbDSN = nullptr;
    QComboBox *cbDSN = nullptr;
    QRadioButton *rbString = nullptr;
    QPlainTextEdit *memoString = nullptr;
    QLabel *lblLogin = nullptr;
    QLineEdit *edLogin = nullptr;
    QLabel *lblPassword = nullptr;
    QLineEdit *edPassword = nullptr;
    QCheckBox *cbSavePassword = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;

private:
    void Localize();
    void UpdateOk();
    void ModeClick();
    void DataSourceChosen(int AIndex);

    TvxQBLocalizerForm *fLocalizer = nullptr;
};
