/*
 * Lets a user edit the ODBC connection string and password of a connection, in an embeddable frame
 * and in a dialog that shows the string as separate fields. Both read the string through the same
 * entry splitter, and both hold the password apart from the rest of the text. The frame writes
 * edits to its connection at once, closing the connection first, while the dialog works on copies
 * that the frame takes over after OK. A maker function registered with the metadata provider
 * creates the frame and hands it the provider's connection.
 */
#include "builder/vxQBADOMetadataConnectionEdit.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "metadata/providers/vxADOMetadataProvider.h"
#include "platform/OdbcDataSet.h"
#include "widgets/vxDialogSizing.h"
#include "core/vxQBTexts.h"
#include "widgets/vxQBLocalizerForm.h"

using vxplatform::TOdbcConnection;

namespace {

// The entries of a connection string: "key=value" split at the semicolons
// outside braces; each entry keeps its text as written.
QStringList SplitEntries(const QString &AText)
{
    // Braces shield semicolons: "Driver={A;B};UID=u" gives "Driver={A;B}" and "UID=u". Entries
    // come out trimmed, and blank ones, as from ";;" or a trailing semicolon, are dropped.
    QStringList entries;
    QString current;
    int depth = 0;
    for (const QChar c : AText) {
        // The depth never goes below zero, so a stray closing brace cannot stop later semicolons
        // from splitting. The braces themselves stay in the entry; EntryValue strips them.
        if (c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char('}') && depth > 0)
            --depth;
        if (c == QLatin1Char(';') && depth == 0) {
            if (!current.trimmed().isEmpty())
                entries.append(current.trimmed());
            current.clear();
        } else {
            current.append(c);
        }
    }
    // The last entry has no semicolon after it, so it is added here.
    if (!current.trimmed().isEmpty())
        entries.append(current.trimmed());
    return entries;
}

// An entry without an equals sign is all key, and EntryValue then gives an empty value for it.
QString EntryKey(const QString &AEntry)
{
    const qsizetype eq = AEntry.indexOf(QLatin1Char('='));
    return (eq < 0 ? AEntry : AEntry.left(eq)).trimmed();
}

// Splits at the first equals sign, so "PWD=a=b" yields "a=b". Trimming comes before one outer pair
// of braces is removed, so blanks inside the braces survive: "UID={ x }" yields " x " with its
// blanks.
QString EntryValue(const QString &AEntry)
{
    const qsizetype eq = AEntry.indexOf(QLatin1Char('='));
    QString value = eq < 0 ? QString() : AEntry.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')))
        value = value.mid(1, value.size() - 2);
    return value;
}

// Both vxSplitOdbcPassword and the dialog's SetConnection decide by this test, so a spelling added
// here takes effect in both.
bool IsPasswordKey(const QString &AKey)
{
    return AKey.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0
           || AKey.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

// A value in braces when it holds a character that would end or change the entry.
QString QuoteValue(const QString &AValue)
{
    // Outer blanks need the braces too, because EntryValue trims an unbraced value: "a;b" becomes
    // "{a;b}", while "ab" stays as it is.
    if (AValue.contains(QLatin1Char(';')) || AValue.contains(QLatin1Char('{')) || AValue.contains(QLatin1Char('='))
        || AValue.trimmed() != AValue)
        return QLatin1Char('{') + AValue + QLatin1Char('}');
    return AValue;
}

} // namespace

// Returns the string without its password entries and puts the password into APassword, which may
// be null. "DSN=a; PWD={x;y}; UID=b" returns "DSN=a;UID=b" and gives "x;y". Without a password
// entry APassword keeps its value, so callers load it with their current password beforehand. If
// there are several, the last one wins.
QString vxSplitOdbcPassword(const QString &AConnectionString, QString *APassword)
{
    QStringList kept;
    bool found = false;
    for (const QString &entry : SplitEntries(AConnectionString)) {
        if (IsPasswordKey(EntryKey(entry))) {
            found = true;
            if (APassword)
                *APassword = EntryValue(entry);
        } else {
            kept.append(entry);
        }
    }
    // Unless a password was found, the text goes back exactly as given, not rejoined from trimmed
    // entries; MovePasswordOutOfMemo relies on this to see by comparison that nothing was removed.
    return found ? kept.join(QLatin1Char(';')) : AConnectionString;
}

// --- the frame ---------------------------------------------------------------------------------

TfrVxQBADOConnectionEdit::TfrVxQBADOConnectionEdit(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("TfrVxQBADOConnectionEdit"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 6, 2, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    lConnectionString = new QLabel(VXQB_TEXT("TfrVxQBADOConnectionEdit", "lConnectionString.text", "Connection String:"), this);
    lConnectionString->setObjectName(QStringLiteral("lConnectionString"));
    bEditConnectionString = new QPushButton(VXQB_TEXT("TfrVxQBADOConnectionEdit", "bEditConnectionString.text", "Edit..."), this);
    bEditConnectionString->setObjectName(QStringLiteral("bEditConnectionString"));
    eConnectionString = new QPlainTextEdit(this);
    eConnectionString->setObjectName(QStringLiteral("eConnectionString"));
    // Tab leaves the memo instead of typing a tab character, and that loss of focus makes
    // eventFilter move a typed password out.
    eConnectionString->setTabChangesFocus(true);
    eConnectionString->installEventFilter(this);
    lPassword = new QLabel(VXQB_TEXT("TfrVxQBADOConnectionEdit", "lPassword.text", "Password:"), this);
    lPassword->setObjectName(QStringLiteral("lPassword"));
    ePassword = new QLineEdit(this);
    ePassword->setObjectName(QStringLiteral("ePassword"));
    ePassword->setEchoMode(QLineEdit::Password);
    lPassword->setBuddy(ePassword);
    cbLoginPrompt = new QCheckBox(VXQB_TEXT("TfrVxQBADOConnectionEdit", "cbLoginPrompt.text", "Login prompt"), this);
    cbLoginPrompt->setObjectName(QStringLiteral("cbLoginPrompt"));
    grid->addWidget(lConnectionString, 0, 0);
    grid->addWidget(bEditConnectionString, 0, 2, Qt::AlignRight);
    grid->addWidget(eConnectionString, 1, 0, 1, 3);
    grid->addWidget(lPassword, 2, 0);
    grid->addWidget(ePassword, 2, 1, 1, 2);
    grid->addWidget(cbLoginPrompt, 3, 0, 1, 3);
    // Spare width goes to the middle column and spare height to the memo's row, so the other rows
    // keep their height.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    vxKeepMinimum(this, QSize(186, 155));

    connect(eConnectionString, &QPlainTextEdit::textChanged, this, [this] { eConnectionStringChange(); });
    // textEdited fires for typing but not for setText, so code that sets the password field itself
    // must call ePasswordChange afterwards.
    connect(ePassword, &QLineEdit::textEdited, this, [this] { ePasswordChange(); });
    connect(bEditConnectionString, &QPushButton::clicked, this, [this] { bEditConnectionStringClick(); });
    connect(cbLoginPrompt, &QCheckBox::clicked, this, [this] { cbLoginPromptClick(); });

    Localizer = new TvxQBLocalizerForm(this);
    Localizer->SetProperties({QStringLiteral("lConnectionString.text"), QStringLiteral("bEditConnectionString.text"),
                              QStringLiteral("lPassword.text"), QStringLiteral("cbLoginPrompt.text")});
    Localizer->Loaded();
}

// Loads the frame from a connection; null empties the fields. Setting the same pointer again
// returns early and does not reload the fields.
void TfrVxQBADOConnectionEdit::SetConnection(TOdbcConnection *AValue)
{
    if (fConnection == AValue)
        return;
    fConnection = AValue;
    fLoading = true;
    // Starts from the connection's own password, which a password entry in the string then
    // overrides; the result is written back only when it differs.
    QString password = AValue ? AValue->Password() : QString();
    const QString text = AValue ? vxSplitOdbcPassword(AValue->ConnectionString(), &password) : QString();
    if (AValue && password != AValue->Password())
        AValue->SetPassword(password);
    ePassword->setText(password);
    cbLoginPrompt->setChecked(AValue && AValue->LoginPrompt());
    // Loading ends before the memo is filled, because eConnectionStringChange does nothing while
    // fLoading is set and the stripped string has to reach the connection.
    fLoading = false;
    // Stores the string without the password, as every change of the memo does.
    eConnectionString->setPlainText(text);
    eConnectionStringChange();
}

// Stores the memo's text as it stands; taking a password entry out is the work of
// MovePasswordOutOfMemo and SetConnection. The connection is closed before its string changes.
void TfrVxQBADOConnectionEdit::eConnectionStringChange()
{
    if (fLoading || !fConnection)
        return;
    fConnection->Close();
    fConnection->SetConnectionString(eConnectionString->toPlainText());
}

void TfrVxQBADOConnectionEdit::ePasswordChange()
{
    if (fLoading || !fConnection)
        return;
    fConnection->Close();
    fConnection->SetPassword(ePassword->text());
}

// Moves a password entry typed or pasted into the memo to the password field, replacing what the
// field held. Runs when the memo loses focus and before the dialog opens.
void TfrVxQBADOConnectionEdit::MovePasswordOutOfMemo()
{
    QString password = ePassword->text();
    const QString text = eConnectionString->toPlainText();
    const QString kept = vxSplitOdbcPassword(text, &password);
    if (kept == text)
        return;
    // setText does not emit textEdited, hence the direct call that stores the password. Setting
    // the memo afterwards stores the shortened string through its textChanged signal.
    ePassword->setText(password);
    ePasswordChange();
    eConnectionString->setPlainText(kept);
}

bool TfrVxQBADOConnectionEdit::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == eConnectionString && AEvent->type() == QEvent::FocusOut)
        MovePasswordOutOfMemo();
    // The event is passed on, so the memo still handles its own loss of focus.
    return QWidget::eventFilter(AWatched, AEvent);
}

// Opens the dialog on the current string and password and takes both back after OK. The connection
// is closed before the dialog appears, so it stays closed after Cancel as well.
void TfrVxQBADOConnectionEdit::bEditConnectionStringClick()
{
    if (!fConnection)
        return;
    // Done here as well as on focus loss, so the dialog starts from a memo without a password
    // entry even if the click did not take the focus from the memo.
    MovePasswordOutOfMemo();
    fConnection->Close();
    TfVxQBODBCConnectionStringForm form(this);
    form.SetConnection(eConnectionString->toPlainText(), ePassword->text());
    if (form.exec() != QDialog::Accepted)
        return;
    ePassword->setText(form.Password());
    ePasswordChange();
    // Storing the new string is left to the memo's textChanged signal; the password needed its own
    // call above.
    eConnectionString->setPlainText(form.ConnectionString());
}

void TfrVxQBADOConnectionEdit::cbLoginPromptClick()
{
    if (fConnection)
        fConnection->SetLoginPrompt(cbLoginPrompt->isChecked());
}

// --- the connection-string dialog ----------------------------------------------------------------

namespace {

// Ties a key of the connection string to the dialog field that edits it, by pointer to member, so
// that reading and writing can loop over one table.
struct TPart
{
    const char *Key;
    QLineEdit *TfVxQBODBCConnectionStringForm::*Edit;
};

// The order here is the order in which ConnectionString writes the entries. The password is not in
// the table, since it travels separately through Password().
const TPart kParts[] = {
    {"Driver", &TfVxQBODBCConnectionStringForm::eDriver},   {"DSN", &TfVxQBODBCConnectionStringForm::eDSN},
    {"Server", &TfVxQBODBCConnectionStringForm::eServer},   {"Port", &TfVxQBODBCConnectionStringForm::ePort},
    {"Database", &TfVxQBODBCConnectionStringForm::eDatabase}, {"UID", &TfVxQBODBCConnectionStringForm::eUser},
};

// Matches without regard to case and accepts some other spellings. The table's own key is what
// gets written, so "User ID=bob" is read into the user field and comes back as "UID=bob".
bool IsKey(const QString &AKey, const char *AName)
{
    if (AKey.compare(QLatin1String(AName), Qt::CaseInsensitive) == 0)
        return true;
    // The spellings drivers also accept.
    if (qstrcmp(AName, "UID") == 0)
        return AKey.compare(QLatin1String("User"), Qt::CaseInsensitive) == 0
               || AKey.compare(QLatin1String("User ID"), Qt::CaseInsensitive) == 0
               || AKey.compare(QLatin1String("Username"), Qt::CaseInsensitive) == 0;
    if (qstrcmp(AName, "Server") == 0)
        return AKey.compare(QLatin1String("Servername"), Qt::CaseInsensitive) == 0
               || AKey.compare(QLatin1String("Host"), Qt::CaseInsensitive) == 0;
    return false;
}

} // namespace

TfVxQBODBCConnectionStringForm::TfVxQBODBCConnectionStringForm(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("TfVxQBODBCConnectionStringForm"));
    setWindowTitle(VXQB_TEXT("TfVxQBODBCConnectionStringForm", "windowTitle", "ODBC Connection"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    auto addRow = [&](const char *AName, const QString &ACaption) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(AName));
        auto *label = new QLabel(ACaption, this);
        // Swaps the leading "e" for "l", so "eDriver" gives "lDriver". The localizer's property
        // list below uses these label names, so a renamed field needs its entry there changed too.
        label->setObjectName(QStringLiteral("l") + QString::fromLatin1(AName).mid(1));
        label->setBuddy(edit);
        form->addRow(label, edit);
        return edit;
    };
    eDriver = addRow("eDriver", VXQB_TEXT("TfVxQBODBCConnectionStringForm", "lDriver.text", "&Driver:"));
    eDSN = addRow("eDSN", VXQB_TEXT("TfVxQBODBCConnectionStringForm", "lDSN.text", "Data &source name:"));
    eServer = addRow("eServer", VXQB_TEXT("TfVxQBODBCConnectionStringForm", "lServer.text", "&Server:"));
    ePort = addRow("ePort", VXQB_TEXT("TfVxQBODBCConnectionStringForm", "lPort.text", "P&ort:"));
    eDatabase = addRow("eDatabase", VXQB_TEXT("TfVxQBODBCConnectionStringForm", "lDatabase.text", "D&atabase:"));
    eUser = addRow("eUser", VXQB_TEXT("TfVxQBODBCConnectionStringForm", "lUser.text", "&User name:"));
    ePassword = addRow("ePassword", VXQB_TEXT("TfVxQBODBCConnectionStringForm", "lPassword.text", "&Password:"));
    ePassword->setEchoMode(QLineEdit::Password);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    bOk = new QPushButton(VXQB_TEXT("TfVxQBODBCConnectionStringForm", "bOk.text", "OK"), this);
    bOk->setObjectName(QStringLiteral("bOk"));
    bOk->setDefault(true);
    bCancel = new QPushButton(VXQB_TEXT("TfVxQBODBCConnectionStringForm", "bCancel.text", "Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    buttons->addWidget(bOk);
    buttons->addWidget(bCancel);
    layout->addLayout(buttons);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    Localizer = new TvxQBLocalizerForm(this);
    Localizer->SetProperties({QStringLiteral("windowTitle"), QStringLiteral("lDriver.text"), QStringLiteral("lDSN.text"),
                              QStringLiteral("lServer.text"), QStringLiteral("lPort.text"),
                              QStringLiteral("lDatabase.text"), QStringLiteral("lUser.text"),
                              QStringLiteral("lPassword.text"), QStringLiteral("bOk.text"),
                              QStringLiteral("bCancel.text")});
    Localizer->Loaded();
    vxFitDialog(this, QSize(320, 0));
}

// Spreads a connection string over the fields. Fields and kept entries are cleared first, so
// nothing from an earlier call remains.
void TfVxQBODBCConnectionStringForm::SetConnection(const QString &AConnectionString, const QString &APassword)
{
    QString password = APassword;
    fOtherEntries.clear();
    for (const TPart &part : kParts)
        (this->*part.Edit)->clear();
    for (const QString &entry : SplitEntries(AConnectionString)) {
        const QString key = EntryKey(entry);
        if (IsPasswordKey(key)) {
            // A password inside the string takes precedence over the one passed in, and it is kept
            // out of fOtherEntries so that ConnectionString cannot write it back.
            password = EntryValue(entry);
            continue;
        }
        bool known = false;
        for (const TPart &part : kParts) {
            if (IsKey(key, part.Key)) {
                (this->*part.Edit)->setText(EntryValue(entry));
                known = true;
                break;
            }
        }
        // Entries without a field are kept as written and put back by ConnectionString, so OK does
        // not lose them.
        if (!known)
            fOtherEntries.append(entry);
    }
    ePassword->setText(password);
}

// Builds the string from the fields, skipping blank ones, with the kept entries at the end. Driver
// "X Y", server "h" and a kept "Opt=3" give "Driver={X Y};Server=h;Opt=3". The password is left
// out, so the caller must fetch it with Password().
QString TfVxQBODBCConnectionStringForm::ConnectionString() const
{
    QStringList entries;
    for (const TPart &part : kParts) {
        const QString value = (this->*part.Edit)->text().trimmed();
        if (value.isEmpty())
            continue;
        // A driver's name goes in braces, as drivers with blanks in their names need.
        const bool driver = qstrcmp(part.Key, "Driver") == 0;
        entries.append(QLatin1String(part.Key) + QLatin1Char('=')
                       + (driver ? QLatin1Char('{') + value + QLatin1Char('}') : QuoteValue(value)));
    }
    entries.append(fOtherEntries);
    return entries.join(QLatin1Char(';'));
}

// Returned untrimmed, unlike the other fields, since blanks can be part of a password.
QString TfVxQBODBCConnectionStringForm::Password() const
{
    return ePassword->text();
}

// Must run before the provider is asked for an edit frame, as it supplies the function that makes
// one.
void RegisterADOConnectionEditFrame()
{
    TvxADOMetadataProvider::SetConnectionEditFrameMaker([](TvxADOMetadataProvider *AProvider, QObject *AOwner) -> QObject * {
        auto *parent = qobject_cast<QWidget *>(AOwner);
        auto *frame = new TfrVxQBADOConnectionEdit(parent);
        // An owner that is no widget cannot parent the frame: it goes with it.
        if (!parent && AOwner)
            QObject::connect(AOwner, &QObject::destroyed, frame, &QObject::deleteLater);
        // A connection of another class casts to null; the frame then shows empty fields and its
        // handlers change nothing.
        frame->SetConnection(qobject_cast<TOdbcConnection *>(AProvider->Connection()));
        return frame;
    });
}
