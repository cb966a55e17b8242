/*
 * Lets the user edit a named ODBC connection either by picking a data source or by typing a
 * connection string. The memo holds the string in both modes: picking a source writes "DSN=name"
 * into it, and ConnectionString reads it back from there. Edits to the name or the memo lead to
 * UpdateOk, which decides whether OK can be pressed, while the radio buttons only switch which of
 * the two inputs is enabled. The constructor must create the widgets before Localize runs, because
 * that sets their texts and calls UpdateOk.
 */
#include "demo/fuZKDEditODBCConnection.h"

#include "core/vxQBTexts.h"
#include "demo/CommonClasses.h"
#include "demo/fuZKDEditConnection.h"
#include "demo/fuZKDForms.h"
#include "widgets/vxQBLocalizerForm.h"
#include "widgets/vxNamed.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfmZKDEditODBCConnection::TfmZKDEditODBCConnection(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("fmZKDEditODBCConnection"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout();
    lblName = vxNamed(new QLabel(this), QStringLiteral("lblName"));
    editName = vxNamed(new QLineEdit(this), QStringLiteral("editName"));
    lblName->setBuddy(editName);
    lblNameError = zkddemo::NewNote(this, QStringLiteral("lblNameError"));
    lblNameError->setStyleSheet(QStringLiteral("color: #b00020;"));
    lblNameError->hide();
    rbDSN = vxNamed(new QRadioButton(this), QStringLiteral("rbDSN"));
    cbDSN = vxNamed(new QComboBox(this), QStringLiteral("cbDSN"));
    rbString = vxNamed(new QRadioButton(this), QStringLiteral("rbString"));
    memoString = vxNamed(NewSingleLineMemo(this), QStringLiteral("memoString"));
    // Matches rbDSN being checked below; setChecked emits no clicked signal, so ModeClick does not
    // run here.
    memoString->setEnabled(false);
    auto *group = new QButtonGroup(this);
    group->addButton(rbDSN);
    group->addButton(rbString);
    rbDSN->setChecked(true);
    lblLogin = vxNamed(new QLabel(this), QStringLiteral("lblLogin"));
    edLogin = vxNamed(new QLineEdit(this), QStringLiteral("edLogin"));
    lblLogin->setBuddy(edLogin);
    lblPassword = vxNamed(new QLabel(this), QStringLiteral("lblPassword"));
    edPassword = vxNamed(new QLineEdit(this), QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    lblPassword->setBuddy(edPassword);
    cbSavePassword = vxNamed(new QCheckBox(this), QStringLiteral("cbSavePassword"));
    grid->addWidget(lblName, 0, 0);
    grid->addWidget(editName, 0, 1);
    grid->addWidget(lblNameError, 1, 1);
    grid->addWidget(rbDSN, 2, 0);
    grid->addWidget(cbDSN, 2, 1);
    grid->addWidget(rbString, 3, 0, 1, 2);
    grid->addWidget(memoString, 4, 0, 1, 2);
    grid->addWidget(lblLogin, 5, 0);
    grid->addWidget(edLogin, 5, 1);
    grid->addWidget(lblPassword, 6, 0);
    grid->addWidget(edPassword, 6, 1);
    grid->addWidget(cbSavePassword, 7, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);
    layout->addLayout(grid, 1);
    bOk = zkddemo::NewButton(this, QStringLiteral("bOk"));
    bOk->setDefault(true);
    bOk->setEnabled(false);
    bCancel = zkddemo::NewButton(this, QStringLiteral("bCancel"));
    layout->addWidget(zkddemo::NewButtonRow(this, QStringLiteral("pButtons"), {}, {bOk, bCancel}));

    // The data sources the system knows, none chosen yet.
    cbDSN->addItems(zkdconn::OdbcDataSources());
    // Filling an empty combo box selects its first item, which would show a source that the memo
    // does not hold.
    cbDSN->setCurrentIndex(-1);

    connect(editName, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    // Also fires when code sets the text, so a chosen data source reaches UpdateOk this way.
    connect(memoString, &QPlainTextEdit::textChanged, this, [this] { UpdateOk(); });
    connect(rbDSN, &QRadioButton::clicked, this, [this] { ModeClick(); });
    connect(rbString, &QRadioButton::clicked, this, [this] { ModeClick(); });
    // activated reports only the user's choices, so setCurrentIndex in SetConnectionString leaves
    // the memo's text alone.
    connect(cbDSN, &QComboBox::activated, this, [this](int AIndex) { DataSourceChosen(AIndex); });
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    fLocalizer = new TvxQBLocalizerForm(this);
    fLocalizer->OnLocalize = [this](QObject *) { Localize(); };
    fLocalizer->Loaded();
    Localize();
}

TfmZKDEditODBCConnection::~TfmZKDEditODBCConnection() = default;

QString TfmZKDEditODBCConnection::ConnectionString() const
{
    QString text = memoString->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text.trimmed();
}

// Loads the memo first, then picks the mode that fits the text; an empty string selects the data
// source mode.
void TfmZKDEditODBCConnection::SetConnectionString(const QString &AValue)
{
    QString text = AValue;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Each break character becomes its own blank, so "A=1\r\nB=2" turns into "A=1  B=2" with two
    // blanks.
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    memoString->setPlainText(text);
    // A plain "DSN=name" shows as the chosen data source, anything else as a string.
    const QString dsn = zkdconn::Value(text, QStringLiteral("DSN"));
    // With dsn "Sales", the text "dsn=Sales" is plain, but "DSN=Sales;UID=x" is not, since the
    // additional pair could not be shown in the list.
    const bool plain = !dsn.isEmpty() && text.trimmed().compare(QStringLiteral("DSN=") + dsn, Qt::CaseInsensitive) == 0;
    if (plain) {
        // A source missing from the system's list is added so that it can still be shown. findText
        // is case-sensitive, so "sales" is added beside "Sales".
        if (cbDSN->findText(dsn) < 0)
            cbDSN->addItem(dsn);
        cbDSN->setCurrentIndex(cbDSN->findText(dsn));
    }
    (plain || text.trimmed().isEmpty() ? rbDSN : rbString)->setChecked(true);
    // setChecked emits no clicked signal, so the inputs are switched here.
    ModeClick();
}

void TfmZKDEditODBCConnection::Localize()
{
    zkddemo::ApplyReadingDirection(this, fLocalizer);
    setWindowTitle(VXQB_TEXT("TfmZKDEditODBCConnection", "Caption", "Edit OBDC connection"));
    lblName->setText(VXQB_TEXT("TfmZKDEditODBCConnection", "lblName.Caption", "&Name:"));
    rbDSN->setText(VXQB_TEXT("TfmZKDEditODBCConnection", "rbDSN.Caption", "&DSN:"));
    rbString->setText(VXQB_TEXT("TfmZKDEditODBCConnection", "rbString.Caption", "Connection string:"));
    lblLogin->setText(VXQB_TEXT("TfmZKDEditODBCConnection", "lblLogin.Caption", "Login:"));
    lblPassword->setText(VXQB_TEXT("TfmZKDEditODBCConnection", "lblPassword.Caption", "Password:"));
    cbSavePassword->setText(VXQB_TEXT("TfmZKDEditODBCConnection", "cbSavePassword.Caption",
                                      "Save the &password in the connections file"));
    bOk->setText(VXQB_TEXT("TfmZKDEditODBCConnection", "bOk.Caption", "OK"));
    bCancel->setText(VXQB_TEXT("TfmZKDEditODBCConnection", "bCancel.Caption", "Cancel"));
    // Asks OnCheckName again, renewing the refusal text, before the dialog is fitted to its texts.
    UpdateOk();
    zkddemo::FitDialogToTexts(this, QSize(420, 0));
}

// A blank name disables OK without showing a note, and OnCheckName is not asked. Assigning
// OnCheckName does not trigger this method; the new check applies from the next call.
void TfmZKDEditODBCConnection::UpdateOk()
{
    const QString name = editName->text().trimmed();
    QString refusal;
    if (!name.isEmpty() && OnCheckName)
        refusal = OnCheckName(name);
    lblNameError->setText(refusal);
    lblNameError->setVisible(!refusal.isEmpty());
    bOk->setEnabled(!name.isEmpty() && refusal.isEmpty() && !ConnectionString().isEmpty());
}

// The memo keeps its text when the mode changes, so a chosen "DSN=name" can be extended by hand.
void TfmZKDEditODBCConnection::ModeClick()
{
    cbDSN->setEnabled(rbDSN->isChecked());
    memoString->setEnabled(!rbDSN->isChecked());
}

void TfmZKDEditODBCConnection::DataSourceChosen(int AIndex)
{
    // Index -1 means no item.
    if (AIndex < 0 || !rbDSN->isChecked())
        return;
    memoString->setPlainText(QStringLiteral("DSN=") + cbDSN->itemText(AIndex));
}
