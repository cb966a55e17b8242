#pragma once
// The query statistics text of a builder and the dialog that shows it.
//
//     QString text = BuildQueryStatisticsText(builder->Core());
//     TfmQueryStats dialog(window);  dialog.MemoStats->setPlainText(text);  dialog.exec();

#include <QDialog>
#include <QString>

#include <functional>

class QPlainTextEdit;
class QPushButton;
class TvxQueryBuilderCore;

// "Used Objects: ", one object's full name a line, a blank line, "Used
// Columns: " likewise, a blank line, "Output Expressions: " likewise; lines
// end with CR LF. Empty for no builder.
QString BuildQueryStatisticsText(TvxQueryBuilderCore *ABuilder);

class TfmQueryStats : public QDialog
{
    Q_OBJECT
public:
    explicit TfmQueryStats(QWidget *AParent = nullptr);

    QPlainTextEdit *MemoStats = nullptr;
    QPushButton *bCopy = nullptr;
    QPushButton *bSave = nullptr;
    QPushButton *bClose = nullptr;

    // Writes the memo's text to AFileName; false when it cannot be written.
    bool SaveToFile(const QString &AFileName);
    // The file to save to; empty when cancelled. Tests replace it.
    std::function<QString()> OnChooseFile;

private:
    void CopyClick();
    void SaveClick();
};
