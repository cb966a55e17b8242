/*
 * Turns a query's statistics into plain text and offers that text for reading, copying and saving.
 * BuildQueryStatisticsText() and the dialog are independent: the caller builds the text and puts
 * it into MemoStats, and the dialog works only on what the memo holds. Copying and saving both
 * read the memo again, so they give the same text the user sees. Saving goes from SaveClick(),
 * which obtains a file name, to SaveToFile(), whose result decides whether a warning appears.
 */
#include "demo/fuQueryStats.h"

#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "demo/fuZKDForms.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryStatistics.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

QString BuildQueryStatisticsText(TvxQueryBuilderCore *ABuilder)
{
    if (!ABuilder)
        return QString();
    const QString crlf = QStringLiteral("\r\n");
    TvxQueryStatistics *stats = ABuilder->QueryStatistics();
    QString text = VXQB_TEXT("TfmQueryStats", "UsedObjects", "Used Objects: ");
    // A missing list is treated like an empty one: its heading still appears with no names below
    // it. Each name brings its own line break in front, so objects a and b give the heading, then
    // a, then b, with no break after b.
    if (TvxStatisticsDatabaseObjectsList *objects = stats->UsedDatabaseObjects())
        for (int i = 0; i < objects->Count(); ++i)
            text += crlf + objects->Items(i)->FullName()->QualifiedName();
    // The first break ends the last name's line and the second makes the blank line between
    // sections.
    text += crlf + crlf + VXQB_TEXT("TfmQueryStats", "UsedColumns", "Used Columns: ");
    if (TvxStatisticsColumnsList *columns = stats->UsedDatabaseObjectColumns())
        for (int i = 0; i < columns->Count(); ++i)
            text += crlf + columns->Items(i)->FullName()->QualifiedName();
    text += crlf + crlf + VXQB_TEXT("TfmQueryStats", "OutputExpressions", "Output Expressions: ");
    if (TvxStatisticsOutputColumnsList *outputs = stats->OutputColumns())
        for (int i = 0; i < outputs->Count(); ++i)
            text += crlf + outputs->Items(i)->Expression();
    return text;
}

TfmQueryStats::TfmQueryStats(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("TfmQueryStats"));
    setWindowTitle(VXQB_TEXT("TfmQueryStats", "Caption", "Query Statistics"));
    // The existing flags are kept and the maximize button added, since passing that hint alone
    // would drop the dialog's other window flags.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    auto *layout = new QVBoxLayout(this);
    MemoStats = new QPlainTextEdit(this);
    MemoStats->setObjectName(QStringLiteral("MemoStats"));
    MemoStats->setReadOnly(true);
    MemoStats->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoStats->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(MemoStats, 1);
    bCopy = zkddemo::NewButton(this, QStringLiteral("bCopy"));
    bCopy->setText(VXQB_TEXT("TfmQueryStats", "bCopy.Caption", "Copy to Clipboard"));
    bSave = zkddemo::NewButton(this, QStringLiteral("bSave"));
    bSave->setText(VXQB_TEXT("TfmQueryStats", "bSave.Caption", "Save to File..."));
    bClose = zkddemo::NewButton(this, QStringLiteral("bClose"));
    bClose->setText(VXQB_TEXT("TfmQueryStats", "bClose.Caption", "Close"));
    layout->addWidget(zkddemo::NewButtonRow(this, QStringLiteral("pnlButtons"), {}, {bCopy, bSave, bClose}));
    connect(bCopy, &QPushButton::clicked, this, [this] { CopyClick(); });
    connect(bSave, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(bClose, &QPushButton::clicked, this, &QDialog::reject);
    // The buttons keep their texts whole in every language: the row is at
    // least as wide as their texts ask.
    for (QPushButton *b : {bCopy, bSave, bClose})
        b->setMinimumWidth(b->sizeHint().width());
    // Sizing comes last, when the texts and the buttons' minimum widths are settled.
    zkddemo::FitDialogToTexts(this, QSize(560, 420));
}

void TfmQueryStats::CopyClick()
{
    // Selecting only shows the user what was copied; the clipboard gets the whole text in any
    // case.
    MemoStats->selectAll();
    QApplication::clipboard()->setText(MemoStats->toPlainText());
}

bool TfmQueryStats::SaveToFile(const QString &AFileName)
{
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed save
    // leaves an existing file as it was.
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // The result of write() needs no check of its own, because commit() returns false after an
    // earlier write error. The memo gives lines ending in LF, which the Text flag turns into CR LF
    // on Windows only.
    file.write(MemoStats->toPlainText().toUtf8());
    return file.commit();
}

void TfmQueryStats::SaveClick()
{
    QString name;
    // When set, the callback takes the place of the file dialog, so saving can run without a modal
    // window.
    if (OnChooseFile)
        name = OnChooseFile();
    else
        name = QFileDialog::getSaveFileName(
            this, VXQB_TEXT("TfmQueryStats", "SaveDialog.Title", "Save Query Statistics"),
            QStringLiteral("./stats.txt"), VXQB_TEXT("TfmQueryStats", "SaveDialog.Filter", "Text files (*.txt)"));
    if (name.isEmpty())
        return;
    // Only a failure is announced; after a successful save the dialog stays open without a
    // message.
    if (!SaveToFile(name))
        QMessageBox::warning(this, windowTitle(),
                             VXQB_TEXT("TfmQueryStats", "SaveFailed", "Cannot write the file %1.").arg(name));
}
