#pragma once
// The SQL formatting dialog: edits one layout format of the SQL text
// builder in place (where the parts of a SELECT start new lines and how far
// they are indented). The builder options dialog opens it for the main
// query, for sub-queries in expressions and for derived tables.
//
//     TfmSQLBuilderOptions dialog;
//     dialog.SelectFormat = format;   // edited in place
//     dialog.exec();                  // OK and Cancel both keep the edits
//
// The dialog is made once and only hidden when closed: showing it reads the
// format into the controls, hiding it writes them back (whichever button
// closed it; the caller discards by keeping its own copy).

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TSQLBuilderConditionFormat;
class TSQLBuilderSelectFormat;
class TvxQBLocalizerForm;

class TfmSQLBuilderOptions : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSQLBuilderOptions(QWidget *AParent = nullptr);

    // The format edited in place; set before showing.
    TSQLBuilderSelectFormat *SelectFormat = nullptr;

    // Format to controls and back (showing and hiding run them).
    void LoadFormat();
    void SaveFormat();

    QGroupBox *gbCommon = nullptr;
    QCheckBox *checkPartsFromNewLines = nullptr;
    QCheckBox *checkNewLineAfterKeywords = nullptr;
    QLabel *lblGlobalIndent = nullptr;
    QSpinBox *editGlobalIndent = nullptr;
    QLabel *lblPartIndent = nullptr;
    QSpinBox *editPartIndent = nullptr;
    QGroupBox *gbSelect = nullptr;
    QCheckBox *checkNewLineAfterSelectItem = nullptr;
    QGroupBox *gbFrom = nullptr;
    QCheckBox *checkNewLineAfterDatasource = nullptr;
    QCheckBox *checkNewLineAfterJoin = nullptr;
    QGroupBox *gbWhere = nullptr;
    QCheckBox *checkNewLineWhereTop = nullptr;
    QCheckBox *checkNewLineWhereRest = nullptr;
    QLabel *lblWhereIndent = nullptr;
    QSpinBox *editWhereIndent = nullptr;
    QGroupBox *gbGroupBy = nullptr;
    QCheckBox *checkNewLineAfterGroupItem = nullptr;
    QGroupBox *gbHaving = nullptr;
    QCheckBox *checkNewLineHavingTop = nullptr;
    QCheckBox *checkNewLineHavingRest = nullptr;
    QLabel *lblHavingIndent = nullptr;
    QSpinBox *editHavingIndent = nullptr;
    QGroupBox *gbOrderBy = nullptr;
    QCheckBox *checkNewLineAfterOrderItem = nullptr;
    QPushButton *bOk = nullptr;
    QPushButton *bCancel = nullptr;

    // The enabling rules of a condition section (run on every click).
    void checkNewLineWhereTopClick();
    void checkNewLineWhereRestClick();
    void checkNewLineHavingTopClick();
    void checkNewLineHavingRestClick();

    TvxQBLocalizerForm *Localizer() const { return fLocalizer; }

protected:
    void showEvent(QShowEvent *AEvent) override;
    void hideEvent(QHideEvent *AEvent) override;

private:
    void Localize();
    void LoadCondition(TSQLBuilderConditionFormat *AFormat, QCheckBox *ATop, QCheckBox *ARest, QSpinBox *AIndent);
    void SaveCondition(TSQLBuilderConditionFormat *AFormat, QCheckBox *ATop, QCheckBox *ARest, QSpinBox *AIndent);

    TvxQBLocalizerForm *fLocalizer = nullptr;
    bool fLoaded = false;
};
