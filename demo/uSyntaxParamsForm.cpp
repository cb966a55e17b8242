/*
 * Shows a modal dialog that edits two settings of a universal syntax provider: the preferred
 * server and whether the server is detected automatically. The constructor fills the controls from
 * the provider, and only OkClick writes them back, so Cancel leaves the provider as it was. The
 * dialog keeps a plain pointer to the provider, which must outlive it.
 */
#include "demo/uSyntaxParamsForm.h"

#include "core/vxQBTexts.h"
#include "demo/fuZKDForms.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "platform/Exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfSyntaxParamsForm::TfSyntaxParamsForm(TvxUniversalSyntaxProvider *ASyntaxProvider, QWidget *AParent)
    : QDialog(AParent), fSyntaxProvider(ASyntaxProvider)
{
    VX_ASSERT(ASyntaxProvider != nullptr);
    setObjectName(QStringLiteral("TfSyntaxParamsForm"));
    setWindowTitle(VXQB_TEXT("TfSyntaxParamsForm", "Caption", "Universal Syntax Providers params"));
    auto *layout = new QVBoxLayout(this);
    lblInfo = zkddemo::NewNote(this, QStringLiteral("lblInfo"));
    lblInfo->setText(VXQB_TEXT(
        "TfSyntaxParamsForm", "lblInfo.Caption",
        "Zentiq detects database server via execution of series of server-specific queries. Thus, a number of "
        "exceptions should arise until the right server will be found. You may avoid these exceptions at design "
        "time by selecting database server to start the detection procedure from."));
    // A label does not paint its own background by default, so without this the tooltip background
    // colour set below would not show.
    lblInfo->setAutoFillBackground(true);
    QPalette pal = lblInfo->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    lblInfo->setPalette(pal);
    lblInfo->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(lblInfo);

    auto *form = new QFormLayout();
    lblServer = new QLabel(VXQB_TEXT("TfSyntaxParamsForm", "Label1.Caption", "Database Server:"), this);
    cbPreferredServer = new QComboBox(this);
    cbPreferredServer->setObjectName(QStringLiteral("cbPreferredServer"));
    for (const char *name : {"MSSQL", "MSAccess", "MySQL", "Oracle", "PostgreSQL", "Firebird", "Interbase", "DB2",
                             "Sybase", "Informix", "SQLite"})
        cbPreferredServer->addItem(QString::fromLatin1(name));
    // "Other" comes last, at index 11. The items must follow the order of
    // TvxUniversalSyntaxServerType, since the index is cast to and from that enum; only this
    // caption is translated.
    cbPreferredServer->addItem(VXQB_TEXT("TfSyntaxParamsForm", "cbPreferredServer.Items11", "Other"));
    lblServer->setBuddy(cbPreferredServer);
    form->addRow(lblServer, cbPreferredServer);
    layout->addLayout(form);
    cbAutodetectServer = new QCheckBox(
        VXQB_TEXT("TfSyntaxParamsForm", "cbAutodetectServer.Caption", "Autodetect Database Server"), this);
    cbAutodetectServer->setObjectName(QStringLiteral("cbAutodetectServer"));
    layout->addWidget(cbAutodetectServer);

    bOk = zkddemo::NewButton(this, QStringLiteral("bOk"));
    bOk->setText(VXQB_TEXT("TfSyntaxParamsForm", "bOk.Caption", "Ok"));
    bOk->setDefault(true);
    bCancel = zkddemo::NewButton(this, QStringLiteral("bCancel"));
    bCancel->setText(VXQB_TEXT("TfSyntaxParamsForm", "bCancel.Caption", "Cancel"));
    layout->addWidget(zkddemo::NewButtonRow(this, QStringLiteral("pnlButtons"), {}, {bOk, bCancel}));
    connect(bOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    // This runs after the items are added, because an empty combo box cannot take an index.
    cbPreferredServer->setCurrentIndex(static_cast<int>(fSyntaxProvider->PreferredServer()));
    cbAutodetectServer->setChecked(fSyntaxProvider->AutoDetectServer());
    // The note wraps: it takes at least the height its text needs at its
    // narrowest width, so the dialog never clips it.
    lblInfo->setMinimumWidth(400);
    // The height depends on the text and margins, so it is measured after both are set, and for
    // the same 400 pixels as the minimum width.
    lblInfo->setMinimumHeight(lblInfo->heightForWidth(400));
}

void TfSyntaxParamsForm::OkClick()
{
    // An index of -1 means nothing is selected; the provider then keeps its preferred server,
    // while the autodetect setting is still written.
    if (cbPreferredServer->currentIndex() >= 0)
        fSyntaxProvider->SetPreferredServer(static_cast<TvxUniversalSyntaxServerType>(cbPreferredServer->currentIndex()));
    fSyntaxProvider->SetAutoDetectServer(cbAutodetectServer->isChecked());
    accept();
}

// Returns true only after Ok, when the provider already holds the new values. Closing the window
// or pressing Escape counts as Cancel.
bool ShowSyntaxParamsForm(TvxUniversalSyntaxProvider *ASyntaxProvider, QWidget *AParent)
{
    VX_ASSERT(ASyntaxProvider != nullptr);
    TfSyntaxParamsForm form(ASyntaxProvider, AParent);
    return form.exec() == QDialog::Accepted;
}
