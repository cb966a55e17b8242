/*
 * Builds and runs the tabbed dialog that edits the MySQL-specific parts of one SELECT block: its
 * mode, options, INTO file target, ROLLUP, LIMIT and lock. LoadProps finds the SELECT node and the
 * two extenders and fills the controls, and SaveProps writes back through the same pointers, so it
 * must come second. CheckCanClose validates only the LIMIT numbers; file names and delimiters may
 * hold any text, because NewLiteral turns them into string literals and StripLiteralQuotes does
 * the reverse on load. The click handlers cascade, so one outer check box settles the state of
 * everything that depends on it.
 */
#include "builder/vxQueryPropsMY.h"

#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"
#include "widgets/vxQBLocalizerForm.h"
#include "core/vxScanner.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/auto/vxAutoSynProvider.h"
#include "dialects/common/vxLimitClauses.h"
#include "dialects/mysql/MYSQLScan.h"
#include "dialects/mysql/vxMYSQLNodes.h"
#include "dialects/mysql/vxMYSQLSynProvider.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSelectList.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"
#include "widgets/vxNamed.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

// Builds the three tabs, wires the check boxes to the enabling handlers and brings captions and
// enabled states to their starting point. Values set here, such as the file name, stay in the
// fields when the loaded query has nothing to put there.
TvxQueryPropsMYForm::TvxQueryPropsMYForm(QWidget *AParent) : TvxQBPropertiesForm(AParent)
{
    setObjectName(QStringLiteral("TvxQueryPropsMYForm"));
    setWindowTitle(QStringLiteral("Query Properties"));
    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    const int border = ScaleByDPI(4);
    layout->setContentsMargins(border, border, border, border);

    pcMain = vxNamed(new QTabWidget(this), "pcMain");

    // --- General
    tsOptions = vxNamed(new QWidget, "tsOptions");
    // The page is created without a parent; addTab hands it to the tab widget further down, which
    // then owns it.
    auto *general = new QVBoxLayout(tsOptions);
    gbSelectType = vxNamed(new QGroupBox(QStringLiteral("SELECT"), tsOptions), "gbSelectType");
    rbNone = vxNamed(new QRadioButton(QStringLiteral("Default"), gbSelectType), "rbNone");
    rbDistinct = vxNamed(new QRadioButton(QStringLiteral("DISTINCT"), gbSelectType), "rbDistinct");
    rbAll = vxNamed(new QRadioButton(QStringLiteral("ALL"), gbSelectType), "rbAll");
    auto *modes = new QHBoxLayout(gbSelectType);
    // Exclusive choice among radio buttons follows their parent, so each independent set in this
    // dialog sits in its own container: the mode, the lock kind, the file kind and the cache kind.
    for (QRadioButton *b : {rbNone, rbDistinct, rbAll})
        modes->addWidget(b);
    modes->addStretch(1);
    general->addWidget(gbSelectType);

    // This group box is kept only in a local variable. Localize reaches it through its object
    // name, so that name must not change on its own; the same goes for the FIELDS, LINES and
    // Options boxes.
    auto *gbGroupBy = vxNamed(new QGroupBox(QStringLiteral("GROUP BY"), tsOptions), "gbGroupBy");
    cbGroupByWithRollup = vxNamed(new QCheckBox(QStringLiteral("WITH ROLLUP"), gbGroupBy), "cbGroupByWithRollup");
    (new QHBoxLayout(gbGroupBy))->addWidget(cbGroupByWithRollup);
    general->addWidget(gbGroupBy);

    auto *gbLimit = vxNamed(new QGroupBox(tsOptions), "gbLimit");
    cbLimit = vxNamed(new QCheckBox(QStringLiteral("LIMIT"), gbLimit), "cbLimit");
    eLimit = vxNamed(new QLineEdit(QStringLiteral("0"), gbLimit), "eLimit");
    cbOffset = vxNamed(new QCheckBox(QStringLiteral("OFFSET"), gbLimit), "cbOffset");
    eOffset = vxNamed(new QLineEdit(QStringLiteral("0"), gbLimit), "eOffset");
    auto *limits = new QGridLayout(gbLimit);
    limits->addWidget(cbLimit, 0, 0);
    limits->addWidget(eLimit, 0, 1);
    limits->addWidget(cbOffset, 1, 0);
    limits->addWidget(eOffset, 1, 1);
    general->addWidget(gbLimit);

    auto *gbLock = vxNamed(new QGroupBox(tsOptions), "gbLock");
    cbLock = vxNamed(new QCheckBox(QStringLiteral("LOCK"), gbLock), "cbLock");
    rbLockForUpdate = vxNamed(new QRadioButton(QStringLiteral("FOR UPDATE"), gbLock), "rbLockForUpdate");
    rbLockInShareMode = vxNamed(new QRadioButton(QStringLiteral("IN SHARE MODE"), gbLock), "rbLockInShareMode");
    // One of the two is preselected so that ticking LOCK always comes with a valid kind. The file
    // and cache pairs are preset for the same reason.
    rbLockForUpdate->setChecked(true);
    auto *locks = new QHBoxLayout(gbLock);
    locks->addWidget(cbLock);
    locks->addWidget(rbLockForUpdate);
    locks->addWidget(rbLockInShareMode);
    locks->addStretch(1);
    general->addWidget(gbLock);
    general->addStretch(1);
    pcMain->addTab(tsOptions, QStringLiteral("General"));

    // --- INTO Clause
    tsSelectInto = vxNamed(new QWidget, "tsSelectInto");
    auto *into = new QVBoxLayout(tsSelectInto);
    auto *intoRow = new QHBoxLayout;
    cbInto = vxNamed(new QCheckBox(QStringLiteral("INTO"), tsSelectInto), "cbInto");
    rbOutFile = vxNamed(new QRadioButton(QStringLiteral("OUTFILE"), tsSelectInto), "rbOutFile");
    rbDumpFile = vxNamed(new QRadioButton(QStringLiteral("DUMPFILE"), tsSelectInto), "rbDumpFile");
    rbOutFile->setChecked(true);
    eFileName = vxNamed(new QLineEdit(QStringLiteral("filename.dat"), tsSelectInto), "eFileName");
    intoRow->addWidget(cbInto);
    intoRow->addWidget(rbOutFile);
    intoRow->addWidget(rbDumpFile);
    intoRow->addWidget(eFileName, 1);
    into->addLayout(intoRow);
    auto *gbFields = vxNamed(new QGroupBox(QStringLiteral("FIELDS"), tsSelectInto), "gbFields");
    cbFTerminated = vxNamed(new QCheckBox(QStringLiteral("TERMINATED BY"), gbFields), "cbFTerminated");
    // The field shows a backslash followed by t, not a tab character. Escapes are edited as they
    // are written in SQL and are resolved by the server.
    eFTerm = vxNamed(new QLineEdit(QStringLiteral("\\t"), gbFields), "eFTerm");
    cbFEnclosed = vxNamed(new QCheckBox(QStringLiteral("ENCLOSED BY"), gbFields), "cbFEnclosed");
    eFEnc = vxNamed(new QLineEdit(gbFields), "eFEnc");
    cbFEnclosedOpt = vxNamed(new QCheckBox(QStringLiteral("OPTIONALLY"), gbFields), "cbFEnclosedOpt");
    cbFEscaped = vxNamed(new QCheckBox(QStringLiteral("ESCAPED BY"), gbFields), "cbFEscaped");
    // The field shows two backslashes, which is how a single backslash is written inside a MySQL
    // string.
    eFEsc = vxNamed(new QLineEdit(QStringLiteral("\\\\"), gbFields), "eFEsc");
    auto *fields = new QGridLayout(gbFields);
    fields->addWidget(cbFTerminated, 0, 0);
    fields->addWidget(eFTerm, 0, 1);
    fields->addWidget(cbFEnclosed, 1, 0);
    fields->addWidget(eFEnc, 1, 1);
    fields->addWidget(cbFEnclosedOpt, 1, 2);
    fields->addWidget(cbFEscaped, 2, 0);
    fields->addWidget(eFEsc, 2, 1);
    into->addWidget(gbFields);
    auto *gbLines = vxNamed(new QGroupBox(QStringLiteral("LINES"), tsSelectInto), "gbLines");
    cbRStarting = vxNamed(new QCheckBox(QStringLiteral("STARTING BY"), gbLines), "cbRStarting");
    eRStart = vxNamed(new QLineEdit(gbLines), "eRStart");
    cbRTerminated = vxNamed(new QCheckBox(QStringLiteral("TERMINATED BY"), gbLines), "cbRTerminated");
    eRTerm = vxNamed(new QLineEdit(QStringLiteral("\\n"), gbLines), "eRTerm");
    auto *lines = new QGridLayout(gbLines);
    lines->addWidget(cbRStarting, 0, 0);
    lines->addWidget(eRStart, 0, 1);
    lines->addWidget(cbRTerminated, 1, 0);
    lines->addWidget(eRTerm, 1, 1);
    into->addWidget(gbLines);
    into->addStretch(1);
    pcMain->addTab(tsSelectInto, QStringLiteral("INTO Clause"));

    // --- Options
    tsLock = vxNamed(new QWidget, "tsLock");
    // Despite the name of the page, it holds the SELECT options; the lock controls are on the
    // General page.
    auto *optionsPage = new QVBoxLayout(tsLock);
    auto *gbOptions = vxNamed(new QGroupBox(QStringLiteral("Options"), tsLock), "GroupBox1");
    cbHighPriority = vxNamed(new QCheckBox(QStringLiteral("HIGH_PRIORITY"), gbOptions), "cbHighPriority");
    cbStraightJoin = vxNamed(new QCheckBox(QStringLiteral("STRAIGHT_JOIN"), gbOptions), "cbStraightJoin");
    cbBigResult = vxNamed(new QCheckBox(QStringLiteral("SQL_BIG_RESULT"), gbOptions), "cbBigResult");
    cbBufferResult = vxNamed(new QCheckBox(QStringLiteral("SQL_BUFFER_RESULT"), gbOptions), "cbBufferResult");
    cbSmallResult = vxNamed(new QCheckBox(QStringLiteral("SQL_SMALL_RESULT"), gbOptions), "cbSmallResult");
    cbCalcFoundRows = vxNamed(new QCheckBox(QStringLiteral("SQL_CALC_FOUND_ROWS"), gbOptions), "cbCalcFoundRows");
    cbCacheOp = vxNamed(new QCheckBox(QStringLiteral("Cache Option:"), gbOptions), "cbCacheOp");
    rbCache = vxNamed(new QRadioButton(QStringLiteral("SQL_CACHE"), gbOptions), "rbCache");
    rbNoCache = vxNamed(new QRadioButton(QStringLiteral("SQL_NO_CACHE"), gbOptions), "rbNoCache");
    rbCache->setChecked(true);
    auto *options = new QGridLayout(gbOptions);
    // The counter runs from 0 to 5 and stacks the six plain options in the first column, while the
    // cache choice takes rows 0 to 2 of the second.
    int row = 0;
    for (QCheckBox *b : {cbHighPriority, cbStraightJoin, cbBigResult, cbBufferResult, cbSmallResult, cbCalcFoundRows})
        options->addWidget(b, row++, 0);
    options->addWidget(cbCacheOp, 0, 1);
    options->addWidget(rbCache, 1, 1);
    options->addWidget(rbNoCache, 2, 1);
    optionsPage->addWidget(gbOptions);
    optionsPage->addStretch(1);
    pcMain->addTab(tsLock, QStringLiteral("Options"));
    layout->addWidget(pcMain);

    // --- Buttons
    auto *buttons = new QHBoxLayout;
    bOk = vxNamed(new QPushButton(QStringLiteral("OK"), this), "bOk");
    bCancel = vxNamed(new QPushButton(QStringLiteral("Cancel"), this), "bCancel");
    bOk->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(bOk);
    buttons->addWidget(bCancel);
    layout->addLayout(buttons);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    connect(cbLimit, &QCheckBox::toggled, this, [this] { cbLimitClick(); });
    connect(cbOffset, &QCheckBox::toggled, this, [this] { cbOffsetClick(); });
    connect(cbLock, &QCheckBox::toggled, this, [this] { cbLockClick(); });
    connect(cbCacheOp, &QCheckBox::toggled, this, [this] { cbCacheOpClick(); });
    connect(cbInto, &QCheckBox::toggled, this, [this] { cbIntoClick(); });
    // Listening to one button of the pair is enough: choosing DUMPFILE unticks OUTFILE, so this
    // signal fires in both directions.
    connect(rbOutFile, &QRadioButton::toggled, this, [this] { rbOutFileClick(); });
    // Ticking a delimiter box changes only its own field, yet the shared handler recomputes all
    // five pairs, which keeps the rule in one place.
    for (QCheckBox *b : {cbFTerminated, cbFEnclosed, cbFEscaped, cbRStarting, cbRTerminated})
        connect(b, &QCheckBox::toggled, this, [this] { rbOutFileClick(); });

    Localize();
    if (TvxQBLocalizerStandalone *localizer = GlobalLocalizer())
        localizer->RegisterLocalizeNotification(this, &TvxQueryPropsMYForm::LocalizerLocalize);
    // The boxes start unticked and have emitted no signal, so the handlers are run by hand. OFFSET
    // and the delimiter fields need no call here because cbLimitClick and cbIntoClick pass the
    // update on to them.
    cbLimitClick();
    cbLockClick();
    cbCacheOpClick();
    cbIntoClick();
}

// Ends the registration made in the constructor, so that a later language change does not call
// into a destroyed form.
TvxQueryPropsMYForm::~TvxQueryPropsMYForm()
{
    if (TvxQBLocalizerStandalone *localizer = GlobalLocalizer())
        localizer->UnregisterLocalizeNotification(this, &TvxQueryPropsMYForm::LocalizerLocalize);
}

void TvxQueryPropsMYForm::LocalizerLocalize(QObject *)
{
    Localize();
}

void TvxQueryPropsMYForm::Localize()
{
    setWindowTitle(VXQB_MSG("vxQBQueryPropsCaption", "Query Properties"));
    rbNone->setText(VXQB_MSG("vxQBQueryPropsSetQuentifierDefault", "Default"));
    bOk->setText(VXQB_MSG("vxQBButtonOk", "Ok"));
    bCancel->setText(VXQB_MSG("vxQBButtonCancel", "Cancel"));
    pcMain->setTabText(pcMain->indexOf(tsOptions), VXQB_MSG("vxQBQueryPropsMYGeneral", "General"));
    // LoadProps takes this page out when INTO is not allowed, and indexOf then returns -1. If the
    // page comes back later, LoadProps inserts it with a freshly translated caption.
    if (pcMain->indexOf(tsSelectInto) >= 0)
        pcMain->setTabText(pcMain->indexOf(tsSelectInto), VXQB_MSG("vxQBQueryPropsMYInto", "INTO Clause"));
    pcMain->setTabText(pcMain->indexOf(tsLock), VXQB_MSG("vxQBQueryPropsMYOptions", "Options"));
    cbCacheOp->setText(VXQB_MSG("vxQBQueryPropsMYCacheOption", "Cache Option:"));
    gbSelectType->setTitle(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsOptions.gbSelectType.Caption", "SELECT"));
    rbDistinct->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsOptions.gbSelectType.rbDistinct.Caption", "DISTINCT"));
    rbAll->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsOptions.gbSelectType.rbAll.Caption", "ALL"));
    // Sets the title by searching for the child's object name, since the form has no member for
    // this box.
    vxSetChildCaption(this, "gbGroupBy", VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsOptions.gbGroupBy.Caption", "GROUP BY"));
    cbGroupByWithRollup->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsOptions.gbGroupBy.cbGroupByWithRollup.Caption", "WITH ROLLUP"));
    cbLimit->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsOptions.gbLimit.cbLimit.Caption", "LIMIT"));
    cbOffset->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsOptions.gbLimit.cbOffset.Caption", "OFFSET"));
    cbLock->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsOptions.gbLock.cbLock.Caption", "LOCK"));
    rbLockForUpdate->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsOptions.gbLock.rbLockForUpdate.Caption", "FOR UPDATE"));
    rbLockInShareMode->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsOptions.gbLock.rbLockInShareMode.Caption", "IN SHARE MODE"));
    cbInto->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsSelectInto.cbInto.Caption", "INTO"));
    rbOutFile->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsSelectInto.rbOutFile.Caption", "OUTFILE"));
    rbDumpFile->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsSelectInto.rbDumpFile.Caption", "DUMPFILE"));
    vxSetChildCaption(this, "gbFields", VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsSelectInto.gbFields.Caption", "FIELDS"));
    cbFTerminated->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsSelectInto.gbFields.cbFTerminated.Caption", "TERMINATED BY"));
    cbFEnclosed->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsSelectInto.gbFields.cbFEnclosed.Caption", "ENCLOSED BY"));
    cbFEnclosedOpt->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsSelectInto.gbFields.cbFEnclosedOpt.Caption", "OPTIONALLY"));
    cbFEscaped->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsSelectInto.gbFields.cbFEscaped.Caption", "ESCAPED BY"));
    vxSetChildCaption(this, "gbLines", VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsSelectInto.gbLines.Caption", "LINES"));
    cbRStarting->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsSelectInto.gbLines.cbRStarting.Caption", "STARTING BY"));
    cbRTerminated->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsSelectInto.gbLines.cbRTerminated.Caption", "TERMINATED BY"));
    vxSetChildCaption(this, "GroupBox1", VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsLock.GroupBox1.Caption", "Options"));
    cbHighPriority->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsLock.GroupBox1.cbHighPriority.Caption", "HIGH_PRIORITY"));
    cbStraightJoin->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsLock.GroupBox1.cbStraightJoin.Caption", "STRAIGHT_JOIN"));
    cbBigResult->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsLock.GroupBox1.cbBigResult.Caption", "SQL_BIG_RESULT"));
    cbBufferResult->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsLock.GroupBox1.cbBufferResult.Caption", "SQL_BUFFER_RESULT"));
    cbSmallResult->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsLock.GroupBox1.cbSmallResult.Caption", "SQL_SMALL_RESULT"));
    cbCalcFoundRows->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsLock.GroupBox1.cbCalcFoundRows.Caption", "SQL_CALC_FOUND_ROWS"));
    rbCache->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsLock.GroupBox1.rbCache.Caption", "SQL_CACHE"));
    rbNoCache->setText(VXQB_TEXT("TvxQueryPropsMYForm", "pcMain.tsLock.GroupBox1.rbNoCache.Caption", "SQL_NO_CACHE"));
}

// --- enabling ------------------------------------------------------------------------

void TvxQueryPropsMYForm::cbLimitClick()
{
    // OFFSET is available only together with LIMIT. The last call is needed because disabling the
    // OFFSET box does not emit toggled, so its field would otherwise stay editable.
    eLimit->setEnabled(cbLimit->isChecked());
    cbOffset->setEnabled(cbLimit->isChecked());
    cbOffsetClick();
}

void TvxQueryPropsMYForm::cbOffsetClick()
{
    // Both conditions count: with LIMIT unticked the OFFSET box may still be ticked, but it is
    // disabled, and so the field is disabled too.
    eOffset->setEnabled(cbOffset->isChecked() && cbOffset->isEnabled());
}

void TvxQueryPropsMYForm::cbLockClick()
{
    rbLockForUpdate->setEnabled(cbLock->isChecked());
    rbLockInShareMode->setEnabled(cbLock->isChecked());
}

void TvxQueryPropsMYForm::cbCacheOpClick()
{
    rbCache->setEnabled(cbCacheOp->isChecked());
    rbNoCache->setEnabled(cbCacheOp->isChecked());
}

void TvxQueryPropsMYForm::cbIntoClick()
{
    // The radio buttons must be updated before rbOutFileClick runs, because that method reads
    // whether rbOutFile is enabled.
    rbOutFile->setEnabled(cbInto->isChecked());
    rbDumpFile->setEnabled(cbInto->isChecked());
    eFileName->setEnabled(cbInto->isChecked());
    rbOutFileClick();
}

// Applies the rule that delimiters belong to OUTFILE only. With INTO off or DUMPFILE chosen, all
// boxes and fields are disabled; with OUTFILE active, each field also needs its own box ticked.
void TvxQueryPropsMYForm::rbOutFileClick()
{
    const bool outfile = rbOutFile->isChecked() && rbOutFile->isEnabled();
    const std::pair<QCheckBox *, QLineEdit *> pairs[] = {
        {cbFTerminated, eFTerm}, {cbFEnclosed, eFEnc}, {cbFEscaped, eFEsc}, {cbRStarting, eRStart}, {cbRTerminated, eRTerm}};
    for (const auto &p : pairs) {
        p.first->setEnabled(outfile);
        p.second->setEnabled(outfile && p.first->isChecked());
    }
    // OPTIONALLY qualifies ENCLOSED BY, so it follows that box and not just the file kind.
    cbFEnclosedOpt->setEnabled(outfile && cbFEnclosed->isChecked());
}

// --- load and save ---------------------------------------------------------------------

TvxMYSQLSyntaxProvider *TvxQueryPropsMYForm::MySQLProvider() const
{
    // Finds the MySQL provider either directly or behind the automatic one. The result is null
    // without a context, for another dialect, or while the automatic provider has not yet detected
    // a dialect, so callers have to test it.
    TvxBaseSyntaxProvider *provider = SQLContext() ? SQLContext()->SyntaxProvider() : nullptr;
    if (auto *mysql = qobject_cast<TvxMYSQLSyntaxProvider *>(provider))
        return mysql;
    if (auto *automatic = qobject_cast<TvxAutoSyntaxProvider *>(provider))
        if (automatic->IsSyntaxProviderDetected())
            return qobject_cast<TvxMYSQLSyntaxProvider *>(automatic->SyntaxProviderInternal());
    return nullptr;
}

QString TvxQueryPropsMYForm::StripLiteralQuotes(const QString &AText)
{
    // Text that is too short or does not start with a single quote is returned unchanged.
    // Otherwise the first and last characters go and doubled quotes become single ones: 'it''s' is
    // shown as it's. Backslash sequences are left as they are, so that they can be saved again
    // unaltered.
    if (AText.size() < 2 || !AText.startsWith(QLatin1Char('\'')))
        return AText;
    QString inner = AText.mid(1, AText.size() - 2);
    inner.replace(QStringLiteral("''"), QStringLiteral("'"));
    return inner;
}

TastTokenString *TvxQueryPropsMYForm::NewLiteral(const QString &AText) const
{
    // Quotes are doubled before the outer pair is added, so it's becomes 'it''s', the reverse of
    // what StripLiteralQuotes does.
    QString inner = AText;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    QString literal = QLatin1Char('\'') + inner + QLatin1Char('\'');
    // The text with its escapes as typed, when it reads as one complete
    // string; else (a lone backslash before the closing quote ...) the text
    // as a plain value, so nothing typed here can end the literal early.
    TvxBaseSyntaxProvider *provider = SQLContext() ? SQLContext()->SyntaxProvider() : nullptr;
    // Asking the dialect's own scanner means the text is judged by the same rules that will later
    // read it. Without a provider there is no scanner and the quoted text is used as it stands.
    std::unique_ptr<TvxBaseScanner> scanner = provider ? provider->CreateScanner() : nullptr;
    if (scanner) {
        scanner->Init(literal);
        const TvxToken *token = scanner->Token(0);
        // The first token has to be a finished string that covers the whole text. For 'it''s' that
        // means a length of 7; a shorter token would mean that the string ended early and
        // something was left behind it.
        const bool one = token->kind() == mykString && !token->partial() && token->length() == literal.size();
        if (!one)
            literal = provider->QuoteStringValue(AText);
    }
    // The token is created in the context of the edited SELECT node, so LoadProps must have set
    // that pointer before this is called.
    return TastTokenString::Create(q->SQLContext(), literal);
}

// Resolves the edited object and fills every tab from the tree. Handlers are called explicitly
// after setChecked, because no signal comes when a box already has the wanted state.
void TvxQueryPropsMYForm::LoadProps()
{
    usq = qobject_cast<TvxUnionSubQuery *>(obj);
    VX_ASSERT(usq != nullptr);
    q = usq->UnionSubQueryAST();
    VX_ASSERT(q != nullptr);
    // Both extenders may be null. Without the first, options, INTO, LIMIT and lock are shown as
    // unset; without the second, only the ROLLUP box is affected.
    e = MySQLSelectExtender(q);
    ge = MySQLGroupByExtender(usq->SelectList() ? usq->SelectList()->GroupByAST() : nullptr);
    TvxMYSQLSyntaxProvider *provider = MySQLProvider();
    TSQLBuilder *writer = SQLContext() ? SQLContext()->SQLBuilderExpression() : nullptr;
    auto text = [writer](TastNode *ANode) { return ANode && writer ? ANode->SimpleSQL(writer) : QString(); };

    // DISTINCTROW is a MySQL synonym of DISTINCT and shares its button. Pressing OK therefore
    // stores the plain DISTINCT form.
    if (dynamic_cast<TSQLSubQuerySelectModeAll *>(q->SelectMode.get()))
        rbAll->setChecked(true);
    else if (dynamic_cast<TSQLSubQuerySelectModeDistinct *>(q->SelectMode.get()) ||
             dynamic_cast<TSQLSubQuerySelectModeDistinctRow *>(q->SelectMode.get()))
        rbDistinct->setChecked(true);
    else
        rbNone->setChecked(true);

    // Without an extender every option reads as false, which spares each line below its own null
    // check.
    auto option = [this](TMYSQLSubQuerySelectOption AOption) { return e && e->HasOption(AOption); };
    cbHighPriority->setChecked(option(myopHighPriority));
    cbStraightJoin->setChecked(option(myopStraightJoin));
    cbSmallResult->setChecked(option(myopSQLSmallResult));
    cbBigResult->setChecked(option(myopSQLBigResult));
    cbBufferResult->setChecked(option(myopSQLBufferResult));
    cbCalcFoundRows->setChecked(option(myopSQLCalcFoundRows));
    // The box is enabled only for a known MySQL provider with a version number above 40000;
    // exactly 40000 is not enough. Its tick still shows the loaded state, and since SaveProps
    // reads the tick and not the enabled state, an existing option survives.
    cbCalcFoundRows->setEnabled(provider && provider->ServerVersionInt() > 40000);
    // Two options of the tree share one box and a pair of radio buttons. If neither is set, the
    // box is unticked and the radio choice stays as it was.
    cbCacheOp->setChecked(option(myopSQLCache) || option(myopSQLNoCache));
    cbCacheOpClick();
    if (option(myopSQLCache))
        rbCache->setChecked(true);
    else if (option(myopSQLNoCache))
        rbNoCache->setChecked(true);

    // The page is taken out or put back to match the provider. removeTab does not delete the page,
    // so the same widget can be inserted again at position 1, between General and Options.
    const bool denyInto = SQLContext() && SQLContext()->SyntaxProvider() && SQLContext()->SyntaxProvider()->DenyIntoClause();
    const int intoPage = pcMain->indexOf(tsSelectInto);
    if (denyInto && intoPage >= 0)
        pcMain->removeTab(intoPage);
    else if (!denyInto && intoPage < 0)
        pcMain->insertTab(1, tsSelectInto, VXQB_MSG("vxQBQueryPropsMYInto", "INTO Clause"));
    if (!denyInto) {
        cbInto->setChecked(e && e->IntoFile);
        cbIntoClick();
        if (e && e->IntoFile) {
            // An OUTFILE target carries the delimiters; any other target is shown as DUMPFILE,
            // which has only a file name.
            if (auto *out = dynamic_cast<TMYSQLSelectIntoOutfile *>(e->IntoFile.get())) {
                rbOutFile->setChecked(true);
                // Ties each box and field to its literal, so the loop treats the five clauses
                // alike.
                const std::tuple<QCheckBox *, QLineEdit *, TastTokenString *> fields[] = {
                    {cbFTerminated, eFTerm, out->FieldsTerminatedBy.get()},
                    {cbFEnclosed, eFEnc, out->FieldsEnclosedBy.get()},
                    {cbFEscaped, eFEsc, out->FieldsEscapedBy.get()},
                    {cbRStarting, eRStart, out->LinesStartingBy.get()},
                    {cbRTerminated, eRTerm, out->LinesTerminatedBy.get()}};
                for (const auto &[box, edit, literal] : fields) {
                    // A clause counts as present when its literal exists, even if its text is
                    // empty. For an absent clause the field is emptied, except that ESCAPED BY
                    // gets its two backslashes back as a suggestion.
                    box->setChecked(literal != nullptr);
                    edit->setText(literal ? StripLiteralQuotes(literal->Token())
                                          : edit == eFEsc ? QStringLiteral("\\\\") : QString());
                }
                cbFEnclosedOpt->setChecked(out->FieldsEnclosedByOptionally);
            } else {
                rbDumpFile->setChecked(true);
            }
            rbOutFileClick();
            // A target without a file name leaves the preset text in the field.
            if (e->IntoFile->FileName)
                eFileName->setText(StripLiteralQuotes(e->IntoFile->FileName->Token()));
        }
    }

    cbGroupByWithRollup->setEnabled(ge != nullptr);
    cbGroupByWithRollup->setChecked(ge && ge->WithRollup);

    // The limit node has a plain form and forms derived from it that also hold an offset. The cast
    // below tells them apart: LIMIT 10 ticks only the first box, LIMIT 10 OFFSET 20 ticks both.
    TSQLLimit *limit = e ? e->Limit.get() : nullptr;
    cbLimit->setChecked(limit != nullptr);
    cbLimitClick();
    if (limit) {
        eLimit->setText(text(limit->Limit.get()));
        auto *offset = dynamic_cast<TSQLOffsetLimit *>(limit);
        cbOffset->setChecked(offset != nullptr);
        cbOffsetClick();
        if (offset)
            eOffset->setText(text(offset->Offset.get()));
    }

    cbLock->setChecked(e && e->Lock != mylmNone);
    cbLockClick();
    if (e && e->Lock == mylmForUpdate)
        rbLockForUpdate->setChecked(true);
    else if (e && e->Lock == mylmLockInShare)
        rbLockInShareMode->setChecked(true);
    // Opens on the General page, whichever page was current or was added or removed above.
    pcMain->setCurrentWidget(tsOptions);
    adjustSize();
}

void TvxQueryPropsMYForm::CheckCanClose()
{
    // Without LIMIT nothing else needs checking: OFFSET depends on it, and a number left in a
    // disabled field must not keep the dialog open.
    if (!cbLimit->isChecked())
        return;
    if (!vxIsLimitNumber(eLimit->text()))
        throw vxplatform::Exception(
            VXQB_MSG("vxQBQueryPropsMYInvalidLimit", "The number of rows after LIMIT is not a whole number."));
    // OFFSET is checked only when ticked. Both fields accept whole numbers only, so an expression
    // loaded from the query has to be replaced by a number or its box unticked.
    if (cbOffset->isChecked() && !vxIsLimitNumber(eOffset->text()))
        throw vxplatform::Exception(
            VXQB_MSG("vxQBQueryPropsMYInvalidOffset", "The number of rows after OFFSET is not a whole number."));
}

// Writes the controls back into the tree through the pointers set by LoadProps. Checks are made on
// ticks, not on enabled states, so dependent boxes are read together with the box they depend on.
void TvxQueryPropsMYForm::SaveProps()
{
    VX_ASSERT(q != nullptr);
    TvxBaseSQLContext *context = q->SQLContext();
    if (rbDistinct->isChecked())
        q->SelectMode.Set(TSQLSubQuerySelectModeDistinct::New(context));
    else if (rbAll->isChecked())
        q->SelectMode.Set(TSQLSubQuerySelectModeAll::New(context));
    else
        q->SelectMode.Set(static_cast<TSQLSubQuerySelectMode *>(nullptr));
    // Without the SELECT extender there is no place for the remaining settings, so only the select
    // mode above is saved.
    if (!e)
        return;

    e->SetOption(myopHighPriority, cbHighPriority->isChecked());
    e->SetOption(myopSQLBigResult, cbBigResult->isChecked());
    e->SetOption(myopSQLBufferResult, cbBufferResult->isChecked());
    e->SetOption(myopStraightJoin, cbStraightJoin->isChecked());
    e->SetOption(myopSQLSmallResult, cbSmallResult->isChecked());
    e->SetOption(myopSQLCalcFoundRows, cbCalcFoundRows->isChecked());
    // Both cache options are written each time. The exclusive radio buttons let at most one of
    // them become true, and unticking the box clears both.
    e->SetOption(myopSQLCache, cbCacheOp->isChecked() && rbCache->isChecked());
    e->SetOption(myopSQLNoCache, cbCacheOp->isChecked() && rbNoCache->isChecked());

    // The old target is dropped first, so an unticked box or a page removed by LoadProps ends with
    // no INTO clause. A ticked box always gets a newly built target.
    e->IntoFile.Set(static_cast<TMYSQLSelectIntoFile *>(nullptr));
    if (pcMain->indexOf(tsSelectInto) >= 0 && cbInto->isChecked()) {
        TvxOwned<TMYSQLSelectIntoFile> target;
        if (rbOutFile->isChecked()) {
            TvxOwned<TMYSQLSelectIntoOutfile> out(TMYSQLSelectIntoOutfile::Create(context));
            // An unticked box gives a null literal, meaning that the clause is left out. A ticked
            // box with an empty field still gives a literal, so an empty delimiter stays distinct
            // from a missing one when loaded again.
            auto field = [this](QCheckBox *ABox, QLineEdit *AEdit) {
                return TvxOwned<TastTokenString>(ABox->isChecked() ? NewLiteral(AEdit->text()) : nullptr);
            };
            out->FieldsTerminatedBy.Set(field(cbFTerminated, eFTerm));
            out->FieldsEnclosedBy.Set(field(cbFEnclosed, eFEnc));
            out->FieldsEscapedBy.Set(field(cbFEscaped, eFEsc));
            out->LinesStartingBy.Set(field(cbRStarting, eRStart));
            out->LinesTerminatedBy.Set(field(cbRTerminated, eRTerm));
            out->FieldsEnclosedByOptionally = cbFEnclosedOpt->isChecked();
            target = std::move(out);
        } else {
            target.reset(TMYSQLSelectIntoDumpFile::Create(context));
        }
        // The file name belongs to the common base of both targets, so it is set once here, before
        // ownership passes to the extender.
        target->FileName.Set(TvxOwned<TastTokenString>(NewLiteral(eFileName->text())));
        e->IntoFile.Set(std::move(target));
    }

    // The ROLLUP flag lives on the GROUP BY list and not on the SELECT node, hence the separate
    // extender and null test.
    if (ge)
        ge->WithRollup = cbGroupByWithRollup->isChecked();

    // The number is tested again although CheckCanClose has done so; a text that fails here would
    // remove the LIMIT clause instead of storing an unusable value.
    if (cbLimit->isChecked() && vxIsLimitNumber(eLimit->text())) {
        TSQLLimit *limit = e->Limit.get();
        if (cbOffset->isChecked() && vxIsLimitNumber(eOffset->text())) {
            // An existing node that already holds an offset is kept with its concrete class and
            // only gets new numbers. A plain limit or none at all is replaced by a new node, and
            // the pointer is then read again because the old one was given up.
            if (!dynamic_cast<TSQLOffsetLimit *>(limit)) {
                e->Limit.Set(TvxOwned<TSQLLimit>(TSQLLimitOffset::Create(context)));
                limit = e->Limit.get();
            }
            static_cast<TSQLOffsetLimit *>(limit)->Offset.Set(vxLimitNumber(context, eOffset->text()));
        } else if (!limit || &limit->ClassType() != &TSQLLimit::StaticClass()) {
            // Reached when no offset is wanted and the node is missing or not exactly the plain
            // class. Unticking OFFSET on LIMIT 10 OFFSET 20 thus puts a plain node in place, which
            // then receives the 10.
            e->Limit.Set(TvxOwned<TSQLLimit>(TSQLLimit::Create(context)));
            limit = e->Limit.get();
        }
        // By now the pointer refers to the node held by the extender in each branch, whether kept
        // or new, so the row count is set in one place.
        limit->Limit.Set(vxLimitNumber(context, eLimit->text()));
    } else {
        e->Limit.Set(static_cast<TSQLLimit *>(nullptr));
    }

    // The lock kind is stored only while LOCK is ticked, because one radio button stays selected
    // even when the pair is disabled.
    if (!cbLock->isChecked())
        e->Lock = mylmNone;
    else if (rbLockForUpdate->isChecked())
        e->Lock = mylmForUpdate;
    else if (rbLockInShareMode->isChecked())
        e->Lock = mylmLockInShare;
    else
        e->Lock = mylmNone;
}

void RegisterQueryPropsMYForm()
{
    // Lets the dialog be created by its class name.
    RegisterPropertiesFormClass<TvxQueryPropsMYForm>();
}
