/*
 * Three modal dialogs for database connections and the memo they need: one edits a connection's
 * name and string, one edits such a string field by field, and one asks for a user name and
 * password. The first opens the second from its Edit button, hands it the current string and puts
 * the result back into its memo. The second starts from the string it was given and rewrites only
 * the keys it has fields for. ShowLoginDialog wraps the third in a single call. Each constructor
 * builds the controls, then creates the localizer, and Localize sets the captions on every call.
 */
#include "demo/fuZKDEditConnection.h"

#include "core/vxQBTexts.h"
#include "demo/fuZKDForms.h"
#include "widgets/vxQBLocalizerForm.h"
#include "widgets/vxNamed.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// A plain-text memo that takes no line breaks (pasted ones become blanks).
class TSingleLineMemo : public QPlainTextEdit
{
public:
    explicit TSingleLineMemo(QWidget *AParent) : QPlainTextEdit(AParent)
    {
        // Tab moves on to the next control, so no tab character gets typed into the connection
        // string.
        setTabChangesFocus(true);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // A connection string can run on for a long stretch without a blank, so lines may break in
        // the middle of a word to stay within the memo's width.
        setWordWrapMode(QTextOption::WrapAnywhere);
    }

    // Room for four lines of a connection string.
    QSize sizeHint() const override
    {
        // The frame and the document margin each count twice, for top and bottom. With a line
        // spacing of 15, a frame width of 1 and a margin of 4, the hint is 15 * 4 + 2 + 8 = 70
        // pixels high.
        const int frame = 2 * frameWidth() + int(document()->documentMargin() * 2);
        return QSize(QPlainTextEdit::sizeHint().width(), fontMetrics().lineSpacing() * 4 + frame);
    }
    // The layout may squeeze the memo down to two lines, half of what sizeHint asks for.
    QSize minimumSizeHint() const override
    {
        const int frame = 2 * frameWidth() + int(document()->documentMargin() * 2);
        return QSize(QPlainTextEdit::minimumSizeHint().width(), fontMetrics().lineSpacing() * 2 + frame);
    }

protected:
    void keyPressEvent(QKeyEvent *AEvent) override
    {
        // Covers the main and the keypad key. Modifiers are not looked at, so Shift+Enter adds no
        // line separator either. An ignored event travels on to the parent widget.
        if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
            AEvent->ignore(); // the dialog's default button
            return;
        }
        QPlainTextEdit::keyPressEvent(AEvent);
    }
    // Pasted and dropped text both arrive here without passing keyPressEvent, so line breaks have
    // to be replaced a second time. Only the plain text of the source is used.
    void insertFromMimeData(const QMimeData *ASource) override
    {
        QString text = ASource->text();
        // The pair goes first, so that a Windows line break becomes one blank: "a\r\nb" gives "a
        // b". With the single characters replaced first it would give two blanks.
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        insertPlainText(text);
    }
};

// The same replacement as for pasted text, needed because setPlainText does not go through
// insertFromMimeData. SetConnectionString applies it on the way in and ConnectionString on the way
// out.
QString oneLine(QString AText)
{
    AText.replace(QLatin1String("\r\n"), QLatin1String(" "));
    AText.replace(QLatin1Char('\n'), QLatin1Char(' '));
    AText.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return AText;
}


} // namespace

// Makes the memo for callers that cannot name its class, which is local to this file. AParent owns
// the result; with a null parent the caller does.
QPlainTextEdit *NewSingleLineMemo(QWidget *AParent)
{
    return new TSingleLineMemo(AParent);
}

// --- TfmZKDEditConnection ---------------------------------------------------------

TfmZKDEditConnection::TfmZKDEditConnection(QWidget *AOwner, TvxConnectionType AConnectionType)
    : QDialog(AOwner), FConnectionType(AConnectionType)
{
    setObjectName(QStringLiteral("fmZKDEditConnection"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout();
    lblName = vxNamed(new QLabel(this), QStringLiteral("lblName"));
    editName = vxNamed(new QLineEdit(this), QStringLiteral("editName"));
    lblName->setBuddy(editName);
    lblNameError = vxNamed(zkddemo::NewNote(this, QStringLiteral("lblNameError")), QStringLiteral("lblNameError"));
    lblNameError->setStyleSheet(QStringLiteral("color: #b00020;"));
    lblNameError->hide();
    lblString = vxNamed(new QLabel(this), QStringLiteral("lblString"));
    memoString = vxNamed(NewSingleLineMemo(this), QStringLiteral("memoString"));
    lblString->setBuddy(memoString);
    bEdit = zkddemo::NewButton(this, QStringLiteral("bEdit"));
    cbSavePassword = vxNamed(new QCheckBox(this), QStringLiteral("cbSavePassword"));
    grid->addWidget(lblName, 0, 0);
    grid->addWidget(editName, 0, 1, 1, 2);
    grid->addWidget(lblNameError, 1, 1, 1, 2);
    grid->addWidget(lblString, 2, 0, 1, 3);
    grid->addWidget(memoString, 3, 0, 1, 2);
    grid->addWidget(bEdit, 3, 2, Qt::AlignTop);
    grid->addWidget(cbSavePassword, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    // Extra height goes to the memo's row, while the other rows keep their own height.
    grid->setRowStretch(3, 1);
    layout->addLayout(grid, 1);
    bOk = zkddemo::NewButton(this, QStringLiteral("bOk"));
    bOk->setDefault(true);
    // Stays off until UpdateOk finds an accepted name and a string that is not blank.
    bOk->setEnabled(false);
    bCancel = zkddemo::NewButton(this, QStringLiteral("bCancel"));
    layout->addWidget(zkddemo::NewButtonRow(this, QStringLiteral("pButtons"), {}, {bOk, bCancel}));
    // Only these two connection types have a field-by-field editor; EditClick tests the same
    // condition, so both places must change together.
    bEdit->setVisible(FConnectionType == ctADO || FConnectionType == ctFireDAC);

    connect(editName, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(memoString, &QPlainTextEdit::textChanged, this, [this] { UpdateOk(); });
    connect(bEdit, &QPushButton::clicked, this, [this] { EditClick(); });
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The localizer must exist before Localize runs, since Localize passes it to
    // ApplyReadingDirection.
    fLocalizer = new TvxQBLocalizerForm(this);
    fLocalizer->OnLocalize = [this](QObject *) { Localize(); };
    fLocalizer->Loaded();
    Localize();
}

TfmZKDEditConnection::~TfmZKDEditConnection() = default;

// The string as one line without outer blanks. UpdateOk tests this same value, so a memo holding
// only blanks counts as empty.
QString TfmZKDEditConnection::ConnectionString() const
{
    return oneLine(memoString->toPlainText()).trimmed();
}

void TfmZKDEditConnection::SetConnectionString(const QString &AValue)
{
    memoString->setPlainText(oneLine(AValue));
}

void TfmZKDEditConnection::Localize()
{
    zkddemo::ApplyReadingDirection(this, fLocalizer);
    setWindowTitle(VXQB_TEXT("TfmZKDEditConnection", "Caption", "Edit Database Connection"));
    lblName->setText(VXQB_TEXT("TfmZKDEditConnection", "lblName.Caption", "&Name:"));
    lblString->setText(VXQB_TEXT("TfmZKDEditConnection", "lblString.Caption", "Connection &string:"));
    bEdit->setText(VXQB_TEXT("TfmZKDEditConnection", "bEdit.Caption", "&Edit..."));
    cbSavePassword->setText(VXQB_TEXT("TfmZKDEditConnection", "cbSavePassword.Caption",
                                      "Save the &password in the connections file"));
    bOk->setText(VXQB_TEXT("TfmZKDEditConnection", "bOk.Caption", "OK"));
    bCancel->setText(VXQB_TEXT("TfmZKDEditConnection", "bCancel.Caption", "Cancel"));
    // Asks OnCheckName again, so that a refusal on display is fetched anew along with the other
    // texts.
    UpdateOk();
    // Comes after all captions are set, because the fitting depends on their length.
    zkddemo::FitDialogToTexts(this, QSize(460, 0));
}

// Runs on every change of the name or the string. OnCheckName returns the reason for refusing a
// name, or an empty string to accept it. It gets the trimmed name, so " Sales " is checked as
// "Sales". An empty name is not checked at all: OK is off, but no message appears.
void TfmZKDEditConnection::UpdateOk()
{
    const QString name = editName->text().trimmed();
    QString refusal;
    if (!name.isEmpty() && OnCheckName)
        refusal = OnCheckName(name);
    lblNameError->setText(refusal);
    lblNameError->setVisible(!refusal.isEmpty());
    bOk->setEnabled(!name.isEmpty() && refusal.isEmpty() && !ConnectionString().isEmpty());
}

void TfmZKDEditConnection::EditClick()
{
    if (FConnectionType != ctADO && FConnectionType != ctFireDAC)
        return;
    QString result;
    // A handler set in OnEditString replaces the built-in editor and must return the new string,
    // or an empty one for no change.
    if (OnEditString) {
        result = OnEditString(ConnectionString());
    } else {
        TfmZKDConnectionStringEditor editor(this, FConnectionType, ConnectionString());
        if (editor.exec() == QDialog::Accepted)
            result = editor.ConnectionString();
    }
    // Result is still empty after Cancel, and the memo then keeps its text. Setting a new string
    // fires textChanged, which brings OK up to date through UpdateOk.
    if (!result.isEmpty())
        SetConnectionString(result);
}

// --- TfmZKDConnectionStringEditor ----------------------------------------------------------

TfmZKDConnectionStringEditor::TfmZKDConnectionStringEditor(QWidget *AOwner, TvxConnectionType AConnectionType,
                                                           const QString &AConnectionString)
    : QDialog(AOwner), FConnectionType(AConnectionType), fOriginal(AConnectionString)
{
    setObjectName(QStringLiteral("fmZKDConnectionStringEditor"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout();
    lblDriver = vxNamed(new QLabel(this), QStringLiteral("lblDriver"));
    cbDriver = vxNamed(new QComboBox(this), QStringLiteral("cbDriver"));
    cbDriver->setEditable(true);
    lblServer = vxNamed(new QLabel(this), QStringLiteral("lblServer"));
    edServer = vxNamed(new QLineEdit(this), QStringLiteral("edServer"));
    lblPort = vxNamed(new QLabel(this), QStringLiteral("lblPort"));
    edPort = vxNamed(new QSpinBox(this), QStringLiteral("edPort"));
    edPort->setRange(0, 65535);
    // Qt shows this text in place of the minimum value, so port 0 looks blank and means "no port".
    // It has to be a blank, as an empty string would switch the feature off and show "0".
    edPort->setSpecialValueText(QStringLiteral(" "));
    lblDatabase = vxNamed(new QLabel(this), QStringLiteral("lblDatabase"));
    edDatabase = vxNamed(new QLineEdit(this), QStringLiteral("edDatabase"));
    lblUser = vxNamed(new QLabel(this), QStringLiteral("lblUser"));
    edUser = vxNamed(new QLineEdit(this), QStringLiteral("edUser"));
    lblPassword = vxNamed(new QLabel(this), QStringLiteral("lblPassword"));
    edPassword = vxNamed(new QLineEdit(this), QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    const QList<std::pair<QLabel *, QWidget *>> rows = {{lblDriver, cbDriver},     {lblServer, edServer},
                                                        {lblPort, edPort},         {lblDatabase, edDatabase},
                                                        {lblUser, edUser},         {lblPassword, edPassword}};
    // A pair's position in the list is its grid row. The buddy lets the label's Alt key move the
    // focus to the field.
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].first->setBuddy(rows[i].second);
        grid->addWidget(rows[i].first, i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    bOk = zkddemo::NewButton(this, QStringLiteral("bOk"));
    bOk->setDefault(true);
    bCancel = zkddemo::NewButton(this, QStringLiteral("bCancel"));
    layout->addWidget(zkddemo::NewButtonRow(this, QStringLiteral("pButtons"), {}, {bOk, bCancel}));
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    const bool sql = FConnectionType == ctFireDAC;
    QString driver;
    if (sql) {
        // Each driver by its database's name; the stored string keeps the
        // driver's own name (the item's data).
        for (const QString &name : QSqlDatabase::drivers())
            cbDriver->addItem(zkdconn::DriverCaption(name), name);
        driver = zkdconn::DriverOf(AConnectionString);
        edServer->setText(zkdconn::Value(AConnectionString, QStringLiteral("Server")));
        edUser->setText(zkdconn::UserNameOf(AConnectionString));
    } else {
        cbDriver->addItems(zkdconn::OdbcDrivers());
        driver = zkdconn::Value(AConnectionString, QStringLiteral("Driver"));
        edServer->setText(zkdconn::Value(AConnectionString, QStringLiteral("Server")));
        edUser->setText(zkdconn::UserNameOf(AConnectionString));
    }
    // Only the ctFireDAC items carry data to search by. For ODBC drivers the index stays -1 and
    // the name goes in as text.
    const int listed = sql ? cbDriver->findData(driver) : -1;
    if (listed >= 0)
        cbDriver->setCurrentIndex(listed);
    else
        cbDriver->setCurrentText(driver);
    // A missing port converts to 0, which the box shows as blank and ConnectionString leaves out
    // again.
    edPort->setValue(zkdconn::Value(AConnectionString, QStringLiteral("Port")).toInt());
    edDatabase->setText(zkdconn::Value(AConnectionString, QStringLiteral("Database")));
    edPassword->setText(zkdconn::PasswordOf(AConnectionString));

    fLocalizer = new TvxQBLocalizerForm(this);
    fLocalizer->OnLocalize = [this](QObject *) { Localize(); };
    fLocalizer->Loaded();
    Localize();
}

TfmZKDConnectionStringEditor::~TfmZKDConnectionStringEditor() = default;

// Starts from the string the dialog was opened with, so settings that have no field here are kept.
// The fields are then written over it one by one.
QString TfmZKDConnectionStringEditor::ConnectionString() const
{
    const bool sql = FConnectionType == ctFireDAC;
    QString text = fOriginal;
    // Sets one key, or removes it when the field is empty. The other spellings in AOthers go
    // first; otherwise the string could hold the same setting twice with different values. For
    // ctFireDAC, a user stored under UID is dropped there and written as User_Name.
    const auto put = [&text](const QString &AKey, const QString &AValue, const QStringList &AOthers) {
        for (const QString &other : AOthers)
            text = zkdconn::RemoveKey(text, other);
        text = AValue.isEmpty() ? zkdconn::RemoveKey(text, AKey) : zkdconn::SetValue(text, AKey, AValue);
    };
    // Port 0 becomes an empty string, which makes put remove the key.
    const QString port = edPort->value() > 0 ? QString::number(edPort->value()) : QString();
    if (sql) {
        put(QStringLiteral("DriverID"), zkdconn::DriverOfCaption(cbDriver->currentText()), {QStringLiteral("Driver")});
        put(QStringLiteral("Server"), edServer->text().trimmed(), {QStringLiteral("Host")});
        put(QStringLiteral("Port"), port, {});
        put(QStringLiteral("Database"), edDatabase->text().trimmed(), {});
        put(QStringLiteral("User_Name"), edUser->text().trimmed(), {QStringLiteral("User"), QStringLiteral("UID")});
        // The password is taken as typed, because blanks at its ends may belong to it; the other
        // text fields are trimmed.
        put(QStringLiteral("Password"), edPassword->text(), {QStringLiteral("PWD")});
    } else {
        put(QStringLiteral("Driver"), cbDriver->currentText().trimmed(), {});
        put(QStringLiteral("Server"), edServer->text().trimmed(), {});
        put(QStringLiteral("Port"), port, {});
        put(QStringLiteral("Database"), edDatabase->text().trimmed(), {});
        // User and password keys swap roles between the branches: UID and PWD are written here,
        // and the names used for ctFireDAC are the ones removed.
        put(QStringLiteral("UID"), edUser->text().trimmed(), {QStringLiteral("User"), QStringLiteral("User_Name")});
        put(QStringLiteral("PWD"), edPassword->text(), {QStringLiteral("Password")});
    }
    return text;
}

void TfmZKDConnectionStringEditor::Localize()
{
    zkddemo::ApplyReadingDirection(this, fLocalizer);
    setWindowTitle(VXQB_TEXT("TfmZKDConnectionStringEditor", "Caption", "Edit connection"));
    // The letters marked with & (D, S, O, B, U, P) all differ, so each Alt key reaches exactly one
    // field. Translations need the same care.
    lblDriver->setText(VXQB_TEXT("TfmZKDConnectionStringEditor", "lblDriver.Caption", "&Driver:"));
    lblServer->setText(VXQB_TEXT("TfmZKDConnectionStringEditor", "lblServer.Caption", "&Server:"));
    lblPort->setText(VXQB_TEXT("TfmZKDConnectionStringEditor", "lblPort.Caption", "P&ort:"));
    lblDatabase->setText(VXQB_TEXT("TfmZKDConnectionStringEditor", "lblDatabase.Caption", "Data&base:"));
    lblUser->setText(VXQB_TEXT("TfmZKDConnectionStringEditor", "lblUser.Caption", "&User name:"));
    lblPassword->setText(VXQB_TEXT("TfmZKDConnectionStringEditor", "lblPassword.Caption", "&Password:"));
    bOk->setText(VXQB_TEXT("TfmZKDConnectionStringEditor", "bOk.Caption", "OK"));
    bCancel->setText(VXQB_TEXT("TfmZKDConnectionStringEditor", "bCancel.Caption", "Cancel"));
    zkddemo::FitDialogToTexts(this, QSize(360, 240));
}

// --- TfmZKDLogin ----------------------------------------------------------------------

TfmZKDLogin::TfmZKDLogin(QWidget *AOwner, const QString &AConnName) : QDialog(AOwner), fConnName(AConnName)
{
    setObjectName(QStringLiteral("fmZKDLogin"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    lblConnection = zkddemo::NewNote(this, QStringLiteral("lblConnection"));
    layout->addWidget(lblConnection);
    auto *grid = new QGridLayout();
    lblUser = vxNamed(new QLabel(this), QStringLiteral("lblUser"));
    edUser = vxNamed(new QLineEdit(this), QStringLiteral("edUser"));
    lblUser->setBuddy(edUser);
    lblPassword = vxNamed(new QLabel(this), QStringLiteral("lblPassword"));
    edPassword = vxNamed(new QLineEdit(this), QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    lblPassword->setBuddy(edPassword);
    grid->addWidget(lblUser, 0, 0);
    grid->addWidget(edUser, 0, 1);
    grid->addWidget(lblPassword, 1, 0);
    grid->addWidget(edPassword, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    bOk = zkddemo::NewButton(this, QStringLiteral("bOk"));
    bOk->setDefault(true);
    bCancel = zkddemo::NewButton(this, QStringLiteral("bCancel"));
    layout->addWidget(zkddemo::NewButtonRow(this, QStringLiteral("pButtons"), {}, {bOk, bCancel}));
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    fLocalizer = new TvxQBLocalizerForm(this);
    fLocalizer->OnLocalize = [this](QObject *) { Localize(); };
    fLocalizer->Loaded();
    Localize();
}

TfmZKDLogin::~TfmZKDLogin() = default;

void TfmZKDLogin::Localize()
{
    zkddemo::ApplyReadingDirection(this, fLocalizer);
    setWindowTitle(VXQB_TEXT("TfmZKDLogin", "Caption", "Database Login"));
    // The name is put in anew on each call, which is why the dialog keeps it in fConnName. A
    // translation must contain %1, or the name will not appear.
    lblConnection->setText(VXQB_TEXT("TfmZKDLogin", "lblConnection.Caption", "Log in to the connection \"%1\".")
                               .arg(fConnName));
    lblUser->setText(VXQB_TEXT("TfmZKDLogin", "lblUser.Caption", "&User name:"));
    lblPassword->setText(VXQB_TEXT("TfmZKDLogin", "lblPassword.Caption", "&Password:"));
    bOk->setText(VXQB_TEXT("TfmZKDLogin", "bOk.Caption", "OK"));
    bCancel->setText(VXQB_TEXT("TfmZKDLogin", "bCancel.Caption", "Cancel"));
    zkddemo::FitDialogToTexts(this, QSize(320, 130));
}

// AUserName is both the suggestion and the result, while APassword is only written. On Cancel the
// function returns false and leaves both as they were. OK is never disabled, so true can come with
// an empty user name or password.
bool ShowLoginDialog(const QString &AConnName, QString &AUserName, QString &APassword, QWidget *AOwner)
{
    TfmZKDLogin dialog(AOwner, AConnName);
    dialog.edUser->setText(AUserName);
    // With the user name already filled in, typing can start at the password.
    if (!AUserName.isEmpty())
        dialog.edPassword->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The values are read while the dialog still exists; it is a local object and is destroyed on
    // return. The password must be copied before its field is cleared.
    AUserName = dialog.edUser->text().trimmed();
    APassword = dialog.edPassword->text();
    dialog.edPassword->clear();
    return true;
}
