#pragma once
// "Query Properties" of one SELECT of a query (a union member) in the MySQL
// dialect, on three pages: General (the select mode, WITH ROLLUP, LIMIT and
// OFFSET, the lock clause), INTO Clause (INTO OUTFILE with its FIELDS and
// LINES options, or INTO DUMPFILE; left out when the provider denies INTO)
// and Options (HIGH_PRIORITY ... SQL_CALC_FOUND_ROWS, SQL_CACHE or
// SQL_NO_CACHE). The provider names it (GetEditPropsFormClass); the builder
// opens it through the property-dialog base. It writes straight into the
// union member's SELECT node and its MySQL extenders.

#include "widgets/vxQBPropertiesForm.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class TastTokenString;
class TvxMYSQLSyntaxProvider;
class TvxUnionSubQuery;
class TSQLSubQuerySelectExpression;
class TMYSQLSubQuerySelectExpressionExtender;
class TMYSQLGroupByListExtender;

class TvxQueryPropsMYForm : public TvxQBPropertiesForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TvxQueryPropsMYForm(QWidget *AParent = nullptr);
    ~TvxQueryPropsMYForm() override;

    void LoadProps() override;
    void SaveProps() override;
    // LIMIT and OFFSET must be whole numbers: anything else keeps the dialog
    // open with a message.
    void CheckCanClose() override;

    void Localize();
    void LocalizerLocalize(QObject *ASender);

    // The MySQL provider of the edit: the context's, or the one the
    // automatic provider detected; nil for any other.
    TvxMYSQLSyntaxProvider *MySQLProvider() const;

    QTabWidget *pcMain;
    QWidget *tsOptions, *tsSelectInto, *tsLock;
    QGroupBox *gbSelectType;
    QRadioButton *rbNone, *rbDistinct, *rbAll;
    QCheckBox *cbGroupByWithRollup;
    QCheckBox *cbLimit, *cbOffset;
    QLineEdit *eLimit, *eOffset;
    QCheckBox *cbLock;
    QRadioButton *rbLockForUpdate, *rbLockInShareMode;
    QCheckBox *cbInto;
    QLineEdit *eFileName;
    QRadioButton *rbDumpFile, *rbOutFile;
    QCheckBox *cbFTerminated, *cbFEnclosed, *cbFEnclosedOpt, *cbFEscaped, *cbRStarting, *cbRTerminated;
    QLineEdit *eFTerm, *eFEnc, *eFEsc, *eRStart, *eRTerm;
    QCheckBox *cbHighPriority, *cbStraightJoin, *cbBigResult, *cbBufferResult, *cbSmallResult, *cbCalcFoundRows;
    QCheckBox *cbCacheOp;
    QRadioButton *rbCache, *rbNoCache;
    QPushButton *bOk, *bCancel;

    void cbLimitClick();
    void cbOffsetClick();
    void cbLockClick();
    void cbCacheOpClick();
    void cbIntoClick();
    void rbOutFileClick();

private:
    // The text of a literal as the edit shows it: without its outer quotes,
    // doubled quotes as one.
    static QString StripLiteralQuotes(const QString &AText);
    // A literal of what the edit holds: the text between quotes (escapes as
    // typed) when that reads as one string in the session's mode, else the
    // text as a plain value.
    TastTokenString *NewLiteral(const QString &AText) const;

    TvxUnionSubQuery *usq = nullptr;
    TSQLSubQuerySelectExpression *q = nullptr;
    TMYSQLSubQuerySelectExpressionExtender *e = nullptr;
    TMYSQLGroupByListExtender *ge = nullptr;
};

// Registers the dialog under its class name (CreatePropertiesForm).
void RegisterQueryPropsMYForm();
