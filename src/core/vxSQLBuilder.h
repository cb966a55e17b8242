#pragma once
// The SQL text builder and its format options.
//
// Syntax-tree nodes write themselves token by token into a TSQLBuilder, which
// decides everything about the shape of the text that is not grammar: letter
// case of keywords and built-in names, spaces, line breaks and indents, and
// the layout options of a SELECT that the nodes consult while writing.
//
//   TSQLBuilder        explicit line breaks and indents (the common base)
//   TSQLBuilderFast    everything on one line, single spaces, no indents
//   TSQLBuilderPiped   queues the output and breaks lines itself against a
//                      right margin, choosing the best break by a score
//
// A build is bracketed by BeginBuild ... EndBuild (or a TSQLBuildScope), which
// hold the builder's own lock, so one thread builds with a builder at a time.
//
// Spaces are requests: Space(n) makes a space pending before the next token,
// several requests between two tokens give one space carrying the lowest
// new-line index n (the lower, the better a place to break a line: 0 before
// FROM and WHERE, 1 before other clauses and around AND/OR, 2 after list
// commas, 3 between words; -1 never breaks). A space requested at a line
// start is dropped, and consecutive NewLine calls give one line break.

#include "core/vxLog.h"
#include "core/vxUpdatable.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TvxMetadataContainer;
class TastNodeBase;

// ---------------------------------------------------------------------------
// Enumerations (published through Qt's meta-object system; usable unqualified)

namespace SQLBuilderEnums {
Q_NAMESPACE

enum TvxKeywordFormat { akfFirstUpper, akfUpperCase, akfLowerCase };
Q_ENUM_NS(TvxKeywordFormat)

enum TvxBuiltinFormat { abfPascalCase, abfUpperCase, abfLowerCase };
Q_ENUM_NS(TvxBuiltinFormat)

enum TvxIdentQuotation { icNone, icIfNeed, icAll };
Q_ENUM_NS(TvxIdentQuotation)

enum TvxObjectPrefixSkipping { opsSkipAll, opsSkipDatabase, opsSkipNone };
Q_ENUM_NS(TvxObjectPrefixSkipping)

// skDontCare: write the optional keyword when the parsed statement had it or
// the dialect requires it; skSkipIfPossible: only when the dialect requires
// it; skPrintAlways: always.
enum TvxSkipKeywordMode { skDontCare, skSkipIfPossible, skPrintAlways };
Q_ENUM_NS(TvxSkipKeywordMode)

// Where a condition breaks its lines at AND/OR: never, at the top-level ORs,
// at the top-level ANDs and ORs, at every AND and OR.
enum TSQLBuilderConditionFormatNL { nlNone, nlTopmostOr, nlTopmostLogical, nlAllLogical };
Q_ENUM_NS(TSQLBuilderConditionFormatNL)

enum TSQLBuilderElementType {
    vxetString,
    vxetSpace,
    vxetNewLinePoint,
    vxetAddIndent,
    vxetEndIndent,
    vxetIndent,
    vxetSavePosition,
    vxetClearPosition // declared for completeness; never produced
};
Q_ENUM_NS(TSQLBuilderElementType)

} // namespace SQLBuilderEnums

// The enumerations and their values at file scope, as the rest of the code names them.
using SQLBuilderEnums::TvxKeywordFormat;
using enum SQLBuilderEnums::TvxKeywordFormat;
using SQLBuilderEnums::TvxBuiltinFormat;
using enum SQLBuilderEnums::TvxBuiltinFormat;
using SQLBuilderEnums::TvxIdentQuotation;
using enum SQLBuilderEnums::TvxIdentQuotation;
using SQLBuilderEnums::TvxObjectPrefixSkipping;
using enum SQLBuilderEnums::TvxObjectPrefixSkipping;
using SQLBuilderEnums::TvxSkipKeywordMode;
using enum SQLBuilderEnums::TvxSkipKeywordMode;
using SQLBuilderEnums::TSQLBuilderConditionFormatNL;
using enum SQLBuilderEnums::TSQLBuilderConditionFormatNL;
using SQLBuilderEnums::TSQLBuilderElementType;
using enum SQLBuilderEnums::TSQLBuilderElementType;

// ---------------------------------------------------------------------------
// Format options

// The widest indent a format option takes, in characters (the options
// dialogs offer 0..100). The indents of nested parts add up, so a wider one
// from a settings file or a host would make the text, and the memory it
// takes, grow without bound.
inline constexpr int vxMaxIndent = 100;

// AValue when it lies in 0..vxMaxIndent; else raises EInvalidArgument
// naming the option AName.
int vxCheckedIndent(int AValue, const char *AName);

// Layout of a list (select list, GROUP BY, WINDOW, ORDER BY).
class TSQLBuilderItemsListFormat : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(bool NewLineAfterItem READ NewLineAfterItem WRITE SetNewLineAfterItem)
    Q_PROPERTY(bool NewLineBeforeComma READ NewLineBeforeComma WRITE SetNewLineBeforeComma)

public:
    explicit TSQLBuilderItemsListFormat(IvxBatchUpdatable *AParent = nullptr);
    void Assign(QObject *ASource) override;

    // A new line after each item's separator (default True).
    bool NewLineAfterItem() const { return fNewLineAfterItem; }
    void SetNewLineAfterItem(bool AValue) { SetOption(fNewLineAfterItem, AValue); }
    // The separating comma starts a new line (default False).
    bool NewLineBeforeComma() const { return fNewLineBeforeComma; }
    void SetNewLineBeforeComma(bool AValue) { SetOption(fNewLineBeforeComma, AValue); }

private:
    bool fNewLineAfterItem = true;
    bool fNewLineBeforeComma = false;
};

// Layout of a condition (WHERE, HAVING, join conditions).
class TSQLBuilderConditionFormat : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(SQLBuilderEnums::TSQLBuilderConditionFormatNL NewLineBefore READ NewLineBefore WRITE SetNewLineBefore)
    Q_PROPERTY(SQLBuilderEnums::TSQLBuilderConditionFormatNL NewLineAfter READ NewLineAfter WRITE SetNewLineAfter)
    Q_PROPERTY(int IndentNestedConditions READ IndentNestedConditions WRITE SetIndentNestedConditions)

public:
    explicit TSQLBuilderConditionFormat(IvxBatchUpdatable *AParent = nullptr);
    void Assign(QObject *ASource) override;

    // New line before the AND/OR keywords (default nlNone).
    TSQLBuilderConditionFormatNL NewLineBefore() const { return fNewLineBefore; }
    void SetNewLineBefore(TSQLBuilderConditionFormatNL AValue) { SetOption(fNewLineBefore, AValue); }
    // New line after the AND/OR keywords (default nlTopmostOr).
    TSQLBuilderConditionFormatNL NewLineAfter() const { return fNewLineAfter; }
    void SetNewLineAfter(TSQLBuilderConditionFormatNL AValue) { SetOption(fNewLineAfter, AValue); }
    // Indent inside the brackets of a nested group; none when 0 (default 2).
    // Every indent setter raises EInvalidArgument for a value outside
    // 0..vxMaxIndent.
    int IndentNestedConditions() const { return fIndentNestedConditions; }
    void SetIndentNestedConditions(int AValue)
    {
        SetOption(fIndentNestedConditions, vxCheckedIndent(AValue, "IndentNestedConditions"));
    }

private:
    TSQLBuilderConditionFormatNL fNewLineBefore = nlNone;
    TSQLBuilderConditionFormatNL fNewLineAfter = nlTopmostOr;
    int fIndentNestedConditions = 2;
};

// Layout of the FROM list.
class TSQLBuilderFromClauseFormat : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(bool NewLineAfterDatasource READ NewLineAfterDatasource WRITE SetNewLineAfterDatasource)
    Q_PROPERTY(bool NewLineAfterJoin READ NewLineAfterJoin WRITE SetNewLineAfterJoin)
    Q_PROPERTY(bool NewLineBeforeComma READ NewLineBeforeComma WRITE SetNewLineBeforeComma)
    Q_PROPERTY(bool NewLineBeforeJoinExpression READ NewLineBeforeJoinExpression WRITE SetNewLineBeforeJoinExpression)
    Q_PROPERTY(TSQLBuilderConditionFormat *JoinConditionFormat READ JoinConditionFormat WRITE SetJoinConditionFormat)

public:
    explicit TSQLBuilderFromClauseFormat(IvxBatchUpdatable *AParent = nullptr);
    ~TSQLBuilderFromClauseFormat() override;
    void Assign(QObject *ASource) override;

    // Defaults: True, False, False, False.
    bool NewLineAfterDatasource() const { return fNewLineAfterDatasource; }
    void SetNewLineAfterDatasource(bool AValue) { SetOption(fNewLineAfterDatasource, AValue); }
    bool NewLineAfterJoin() const { return fNewLineAfterJoin; }
    void SetNewLineAfterJoin(bool AValue) { SetOption(fNewLineAfterJoin, AValue); }
    bool NewLineBeforeComma() const { return fNewLineBeforeComma; }
    void SetNewLineBeforeComma(bool AValue) { SetOption(fNewLineBeforeComma, AValue); }
    // A new line before the ON condition.
    bool NewLineBeforeJoinExpression() const { return fNewLineBeforeJoinExpression; }
    void SetNewLineBeforeJoinExpression(bool AValue) { SetOption(fNewLineBeforeJoinExpression, AValue); }
    // Owned; the setter copies the given format's values.
    TSQLBuilderConditionFormat *JoinConditionFormat() const { return fJoinConditionFormat.get(); }
    void SetJoinConditionFormat(TSQLBuilderConditionFormat *AValue) { fJoinConditionFormat->Assign(AValue); }

private:
    bool fNewLineAfterDatasource = true;
    bool fNewLineAfterJoin = false;
    bool fNewLineBeforeComma = false;
    bool fNewLineBeforeJoinExpression = false;
    std::unique_ptr<TSQLBuilderConditionFormat> fJoinConditionFormat;
};

// Layout of CASE expressions.
class TSQLConditionalOperatorsFormat : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(bool NewLineBeforeWhen READ NewLineBeforeWhen WRITE SetNewLineBeforeWhen)
    Q_PROPERTY(bool NewLineAfterWhen READ NewLineAfterWhen WRITE SetNewLineAfterWhen)
    Q_PROPERTY(bool NewLineBeforeThen READ NewLineBeforeThen WRITE SetNewLineBeforeThen)
    Q_PROPERTY(bool NewLineAfterThen READ NewLineAfterThen WRITE SetNewLineAfterThen)
    Q_PROPERTY(int IndentExpressions READ IndentExpressions WRITE SetIndentExpressions)
    Q_PROPERTY(int IndentBranch READ IndentBranch WRITE SetIndentBranch)

public:
    explicit TSQLConditionalOperatorsFormat(IvxBatchUpdatable *AParent = nullptr);
    void Assign(QObject *ASource) override;

    // Defaults: True, False, True, False, 2, 2.
    bool NewLineBeforeWhen() const { return fNewLineBeforeWhen; }
    void SetNewLineBeforeWhen(bool AValue) { SetOption(fNewLineBeforeWhen, AValue); }
    bool NewLineAfterWhen() const { return fNewLineAfterWhen; }
    void SetNewLineAfterWhen(bool AValue) { SetOption(fNewLineAfterWhen, AValue); }
    bool NewLineBeforeThen() const { return fNewLineBeforeThen; }
    void SetNewLineBeforeThen(bool AValue) { SetOption(fNewLineBeforeThen, AValue); }
    bool NewLineAfterThen() const { return fNewLineAfterThen; }
    void SetNewLineAfterThen(bool AValue) { SetOption(fNewLineAfterThen, AValue); }
    int IndentExpressions() const { return fIndentExpressions; }
    void SetIndentExpressions(int AValue) { SetOption(fIndentExpressions, vxCheckedIndent(AValue, "IndentExpressions")); }
    int IndentBranch() const { return fIndentBranch; }
    void SetIndentBranch(int AValue) { SetOption(fIndentBranch, vxCheckedIndent(AValue, "IndentBranch")); }
    // True when any of the four new-line options is set.
    bool NewLineBeforeEnd() const
    {
        return fNewLineBeforeWhen || fNewLineAfterWhen || fNewLineBeforeThen || fNewLineAfterThen;
    }

private:
    bool fNewLineBeforeWhen = true;
    bool fNewLineAfterWhen = false;
    bool fNewLineBeforeThen = true;
    bool fNewLineAfterThen = false;
    int fIndentExpressions = 2;
    int fIndentBranch = 2;
};

// Layout options of one SELECT.
class TSQLBuilderSelectFormat : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(bool SubqueryTextFromNewLine READ SubqueryTextFromNewLine WRITE SetSubqueryTextFromNewLine)
    Q_PROPERTY(int IndentGlobal READ IndentGlobal WRITE SetIndentGlobal)
    Q_PROPERTY(bool MainPartsFromNewLine READ MainPartsFromNewLine WRITE SetMainPartsFromNewLine)
    Q_PROPERTY(int IndentInPart READ IndentInPart WRITE SetIndentInPart)
    Q_PROPERTY(bool NewLineAfterPartKeywords READ NewLineAfterPartKeywords WRITE SetNewLineAfterPartKeywords)
    Q_PROPERTY(TSQLBuilderItemsListFormat *SelectListFormat READ SelectListFormat WRITE SetSelectListFormat)
    Q_PROPERTY(TSQLBuilderFromClauseFormat *FromClauseFormat READ FromClauseFormat WRITE SetFromClauseFormat)
    Q_PROPERTY(TSQLBuilderConditionFormat *WhereFormat READ WhereFormat WRITE SetWhereFormat)
    Q_PROPERTY(TSQLBuilderItemsListFormat *GroupByFormat READ GroupByFormat WRITE SetGroupByFormat)
    Q_PROPERTY(TSQLBuilderConditionFormat *HavingFormat READ HavingFormat WRITE SetHavingFormat)
    Q_PROPERTY(TSQLBuilderItemsListFormat *WindowFormat READ WindowFormat WRITE SetWindowFormat)
    Q_PROPERTY(TSQLBuilderItemsListFormat *OrderByFormat READ OrderByFormat WRITE SetOrderByFormat)
    Q_PROPERTY(TSQLConditionalOperatorsFormat *ConditionalOperatorsFormat READ ConditionalOperatorsFormat WRITE
                   SetConditionalOperatorsFormat)

public:
    explicit TSQLBuilderSelectFormat(IvxBatchUpdatable *AParent = nullptr);
    ~TSQLBuilderSelectFormat() override;
    void Assign(QObject *ASource) override;

    // The text of a bracketed sub-query starts on a new line after "(" and ")"
    // stands on its own line (default False).
    bool SubqueryTextFromNewLine() const { return fSubqueryTextFromNewLine; }
    void SetSubqueryTextFromNewLine(bool AValue) { SetOption(fSubqueryTextFromNewLine, AValue); }
    // Indent of the whole query relative to its surroundings (default 0).
    int IndentGlobal() const { return fIndentGlobal; }
    void SetIndentGlobal(int AValue) { SetOption(fIndentGlobal, vxCheckedIndent(AValue, "IndentGlobal")); }
    // Each main clause starts on a new line (default True).
    bool MainPartsFromNewLine() const { return fMainPartsFromNewLine; }
    void SetMainPartsFromNewLine(bool AValue) { SetOption(fMainPartsFromNewLine, AValue); }
    // Indent of a clause's content under its keyword (default 2).
    int IndentInPart() const { return fIndentInPart; }
    void SetIndentInPart(int AValue) { SetOption(fIndentInPart, vxCheckedIndent(AValue, "IndentInPart")); }
    // A new line after each clause keyword (default False).
    bool NewLineAfterPartKeywords() const { return fNewLineAfterPartKeywords; }
    void SetNewLineAfterPartKeywords(bool AValue) { SetOption(fNewLineAfterPartKeywords, AValue); }

    // Owned sub-formats; each setter copies the given format's values.
    TSQLBuilderItemsListFormat *SelectListFormat() const { return fSelectListFormat.get(); }
    void SetSelectListFormat(TSQLBuilderItemsListFormat *AValue) { fSelectListFormat->Assign(AValue); }
    TSQLBuilderFromClauseFormat *FromClauseFormat() const { return fFromClauseFormat.get(); }
    void SetFromClauseFormat(TSQLBuilderFromClauseFormat *AValue) { fFromClauseFormat->Assign(AValue); }
    TSQLBuilderConditionFormat *WhereFormat() const { return fWhereFormat.get(); }
    void SetWhereFormat(TSQLBuilderConditionFormat *AValue) { fWhereFormat->Assign(AValue); }
    TSQLBuilderItemsListFormat *GroupByFormat() const { return fGroupByFormat.get(); }
    void SetGroupByFormat(TSQLBuilderItemsListFormat *AValue) { fGroupByFormat->Assign(AValue); }
    TSQLBuilderConditionFormat *HavingFormat() const { return fHavingFormat.get(); }
    void SetHavingFormat(TSQLBuilderConditionFormat *AValue) { fHavingFormat->Assign(AValue); }
    TSQLBuilderItemsListFormat *WindowFormat() const { return fWindowFormat.get(); }
    void SetWindowFormat(TSQLBuilderItemsListFormat *AValue) { fWindowFormat->Assign(AValue); }
    TSQLBuilderItemsListFormat *OrderByFormat() const { return fOrderByFormat.get(); }
    void SetOrderByFormat(TSQLBuilderItemsListFormat *AValue) { fOrderByFormat->Assign(AValue); }
    TSQLConditionalOperatorsFormat *ConditionalOperatorsFormat() const { return fConditionalOperatorsFormat.get(); }
    void SetConditionalOperatorsFormat(TSQLConditionalOperatorsFormat *AValue)
    {
        fConditionalOperatorsFormat->Assign(AValue);
    }

private:
    bool fSubqueryTextFromNewLine = false;
    int fIndentGlobal = 0;
    bool fMainPartsFromNewLine = true;
    int fIndentInPart = 2;
    bool fNewLineAfterPartKeywords = false;
    std::unique_ptr<TSQLBuilderItemsListFormat> fSelectListFormat;
    std::unique_ptr<TSQLBuilderFromClauseFormat> fFromClauseFormat;
    std::unique_ptr<TSQLBuilderConditionFormat> fWhereFormat;
    std::unique_ptr<TSQLBuilderItemsListFormat> fGroupByFormat;
    std::unique_ptr<TSQLBuilderConditionFormat> fHavingFormat;
    std::unique_ptr<TSQLBuilderItemsListFormat> fWindowFormat;
    std::unique_ptr<TSQLBuilderItemsListFormat> fOrderByFormat;
    std::unique_ptr<TSQLConditionalOperatorsFormat> fConditionalOperatorsFormat;
};

// ---------------------------------------------------------------------------
// Builders

class TSQLBuilder;

// OnBeginBuildSQLForNode / OnEndBuildSQLForNode (ASender, ANode).
using TSQLBuilderNodeEvent = std::function<void(TSQLBuilder *ASender, TastNodeBase *ANode)>;

// What a builder carries from one token to the next: the text of what
// follows depends on it (a pending space, a line start, the last character,
// which decides whether two tokens need a space between them).
struct TSQLBuilderState
{
    bool NewLineWasWritten = false;
    bool SpaceWritten = false;
    int SpaceNewLineIndex = 0;
    char16_t LastChar = 0;
    bool LastWasNumber = false;
    friend bool operator==(const TSQLBuilderState &, const TSQLBuilderState &) = default;
};

// The text one part of a tree was written as in an earlier build, with the
// format it was written in, whether it came first in its list, and the
// builder's state before and after it. Spliced in only where the format,
// the place and the state before it are the same again.
struct TSQLKeptText
{
    const TSQLBuilderSelectFormat *Format = nullptr;
    bool First = false;
    TSQLBuilderState Entry;
    TSQLBuilderState Exit;
    QString Text;
};

// Texts of parts of a tree kept from earlier builds, by the part's node.
// Whoever keeps them answers only for nodes that have not changed since they
// were written, with the same settings, dialect and catalog. A FROM list asks
// for each of its members (the member with its join operator and condition).
class IvxKeptSQLTexts
{
public:
    virtual ~IvxKeptSQLTexts() = default;
    // The text kept for ANode, or nil.
    virtual const TSQLKeptText *FindKeptText(const TastNodeBase *ANode) = 0;
    // ANode was just written as AText.
    virtual void KeepText(const TastNodeBase *ANode, TSQLKeptText &&AText) = 0;
};

class TSQLBuilder : public TvxUpdatablePersistent
{
    Q_OBJECT
    Q_PROPERTY(int RightMargin READ RightMargin WRITE SetRightMargin)
    Q_PROPERTY(SQLBuilderEnums::TvxKeywordFormat KeywordFormat READ KeywordFormat WRITE SetKeywordFormat)
    Q_PROPERTY(SQLBuilderEnums::TvxBuiltinFormat BuiltinFormat READ BuiltinFormat WRITE SetBuiltinFormat)
    Q_PROPERTY(SQLBuilderEnums::TvxIdentQuotation QuoteIdentifiers READ QuoteIdentifiers WRITE SetQuoteIdentifiers)
    Q_PROPERTY(TSQLBuilderSelectFormat *MainQueryFormat READ MainQueryFormat WRITE SetMainQueryFormat)
    Q_PROPERTY(TSQLBuilderSelectFormat *ExpressionsSubQueryFormat READ ExpressionsSubQueryFormat WRITE
                   SetExpressionsSubQueryFormat)
    Q_PROPERTY(TSQLBuilderSelectFormat *FromSubQueryFormat READ FromSubQueryFormat WRITE SetFromSubQueryFormat)
    Q_PROPERTY(TSQLBuilderSelectFormat *CTESubQueryFormat READ CTESubQueryFormat WRITE SetCTESubQueryFormat)
    Q_PROPERTY(SQLBuilderEnums::TvxObjectPrefixSkipping ObjectPrefixSkipping READ ObjectPrefixSkipping WRITE
                   SetObjectPrefixSkipping)
    Q_PROPERTY(bool UseAltNames READ UseAltNames WRITE SetUseAltNames)
    Q_PROPERTY(bool ExpandVirtualFields READ ExpandVirtualFields WRITE SetExpandVirtualFields)
    Q_PROPERTY(bool ExpandVirtualObjects READ ExpandVirtualObjects WRITE SetExpandVirtualObjects)
    Q_PROPERTY(SQLBuilderEnums::TvxSkipKeywordMode OuterKeywordInLinks READ OuterKeywordInLinks WRITE
                   SetOuterKeywordInLinks)
    Q_PROPERTY(SQLBuilderEnums::TvxSkipKeywordMode InnerKeywordInLinks READ InnerKeywordInLinks WRITE
                   SetInnerKeywordInLinks)
    Q_PROPERTY(SQLBuilderEnums::TvxSkipKeywordMode AsKeywordInExpressionAlias READ AsKeywordInExpressionAlias WRITE
                   SetAsKeywordInExpressionAlias)
    Q_PROPERTY(SQLBuilderEnums::TvxSkipKeywordMode AsKeywordInObjectAlias READ AsKeywordInObjectAlias WRITE
                   SetAsKeywordInObjectAlias)
    Q_PROPERTY(bool ParenthesizeANDGroups READ ParenthesizeANDGroups WRITE SetParenthesizeANDGroups)
    Q_PROPERTY(bool ParenthesizeSingleCriterion READ ParenthesizeSingleCriterion WRITE SetParenthesizeSingleCriterion)

public:
    // AParent hears of every option change (may be nil).
    explicit TSQLBuilder(IvxBatchUpdatable *AParent = nullptr);
    ~TSQLBuilder() override;

    // Copies every setting of another builder inside one update (the
    // metadata container and the node events are not settings and stay).
    void Assign(QObject *ASource) override;

    // True when ABuilder is a TSQLBuilderPiped with DynamicIndents set.
    static bool IsDynamicIndentsBuilder(const TSQLBuilder *ABuilder);

    // --- building
    // Takes the builder's lock (blocking while another thread builds with
    // it; re-entrant for the same thread), resets the output, the indents and
    // the pending space, and makes a line start pending.
    void BeginBuild();
    // Writes out what is queued, ends the build and releases the lock (also
    // when the flush raised).
    void EndBuild();
    bool BuildingInProgress() const { return fBuildingInProgress; }
    // The text of the last build.
    QString Result() const { return GetResult(); }
    QString GetResult() const;

    // --- writing one token (see the header comment for spaces and lines)
    void WriteKeyword(const QString &AKeyword);
    void WriteBuiltin(const QString &ABuiltin);
    void WriteIdentifier(const QString &AIdentifier);
    void WriteSymbol(const QString &ASymbol);
    void WriteNumber(const QString &ANumber);
    void WriteString(const QString &AString);
    void WriteKeywordAndSpace(const QString &AKeyword, int ANewLineIndex);

    void Space(int ANewLineIndex);
    virtual void NewLine();
    void NewLineOrSpace(bool ANewLine, int ANewLineIndex);
    void GoodNewLinePos(int ANewLineIndex);
    // Indent by AIndent relative to the current level; APosition: a handle
    // from SavePosition (piped builder with DynamicIndents), or -1.
    virtual void AddIndent(double AIndent, int APosition);
    virtual void EndIndent();
    // A handle to the current output column (-1: not supported).
    virtual int SavePosition();
    virtual void WriteIndent();

    // --- texts kept from earlier builds
    // Kept texts this build may splice in (until EndBuild). A builder hands
    // them out (KeptTexts) only where a part's text depends on nothing but
    // the part, the settings and the state it starts in: a TSQLBuilderFast
    // itself (one line, no indents, no positions) with no node hooks set;
    // else nil, and everything is written anew.
    // (Answers the ones set before.)
    IvxKeptSQLTexts *SetKeptTexts(IvxKeptSQLTexts *AValue) { return std::exchange(fKeptTexts, AValue); }
    IvxKeptSQLTexts *KeptTexts() const;
    TSQLBuilderState State() const;
    // A mark of the output written so far, and the text written since one.
    int OutputMark() const { return fResult.Count(); }
    QString OutputSince(int AMark) const { return fResult.PartsFrom(AMark); }
    // Writes a kept text where the state is its Entry; the state is then its Exit.
    void WriteKept(const TSQLKeptText &AText);
    // The next token continues the last one (a parameter's prefix and its
    // name, as in "?@" or ":@p"): no space is put between them even where
    // two such characters would otherwise be kept apart.
    void GlueNext() { fGlueNext = true; }

    // Node hooks: fire OnBeginBuildSQLForNode / OnEndBuildSQLForNode.
    virtual void DoBeginBuildSQLForNode(TastNodeBase *ANode);
    virtual void DoEndBuildSQLForNode(TastNodeBase *ANode);

    // Display width of a text: its number of characters.
    virtual double GetTextWidth(const QString &AText) const;
    // The absolute indent of the current level (0 when none).
    double CurrentIndent() const;
    int IndentLevel() const { return fIndentIndex + 1; }

    // --- published options
    int RightMargin() const { return fRightMargin; }
    void SetRightMargin(int AValue);
    // The layout width: RightMargin, or 2147483647.0 when that is 0 or less.
    double RightWeight() const { return fRightWeight; }
    TvxKeywordFormat KeywordFormat() const { return fKeywordFormat; }
    void SetKeywordFormat(TvxKeywordFormat AValue) { SetOption(fKeywordFormat, AValue); }
    TvxBuiltinFormat BuiltinFormat() const { return fBuiltinFormat; }
    void SetBuiltinFormat(TvxBuiltinFormat AValue) { SetOption(fBuiltinFormat, AValue); }
    TvxIdentQuotation QuoteIdentifiers() const { return fQuoteIdentifiers; }
    void SetQuoteIdentifiers(TvxIdentQuotation AValue) { SetOption(fQuoteIdentifiers, AValue); }
    TSQLBuilderSelectFormat *MainQueryFormat() const { return fMainFmt.get(); }
    void SetMainQueryFormat(TSQLBuilderSelectFormat *AValue) { fMainFmt->Assign(AValue); }
    TSQLBuilderSelectFormat *ExpressionsSubQueryFormat() const { return fSubFmt.get(); }
    void SetExpressionsSubQueryFormat(TSQLBuilderSelectFormat *AValue) { fSubFmt->Assign(AValue); }
    TSQLBuilderSelectFormat *FromSubQueryFormat() const { return fDerFmt.get(); }
    void SetFromSubQueryFormat(TSQLBuilderSelectFormat *AValue) { fDerFmt->Assign(AValue); }
    TSQLBuilderSelectFormat *CTESubQueryFormat() const { return fCteFmt.get(); }
    void SetCTESubQueryFormat(TSQLBuilderSelectFormat *AValue) { fCteFmt->Assign(AValue); }
    TvxObjectPrefixSkipping ObjectPrefixSkipping() const { return fObjectPrefixSkipping; }
    void SetObjectPrefixSkipping(TvxObjectPrefixSkipping AValue) { SetOption(fObjectPrefixSkipping, AValue); }
    bool UseAltNames() const { return fUseAltNames; }
    void SetUseAltNames(bool AValue) { SetOption(fUseAltNames, AValue); }
    bool ExpandVirtualFields() const { return fExpandVirtualFields; }
    void SetExpandVirtualFields(bool AValue) { SetOption(fExpandVirtualFields, AValue); }
    bool ExpandVirtualObjects() const { return fExpandVirtualObjects; }
    void SetExpandVirtualObjects(bool AValue) { SetOption(fExpandVirtualObjects, AValue); }
    TvxSkipKeywordMode OuterKeywordInLinks() const { return fOuterKeywordInLinks; }
    void SetOuterKeywordInLinks(TvxSkipKeywordMode AValue) { SetOption(fOuterKeywordInLinks, AValue); }
    TvxSkipKeywordMode InnerKeywordInLinks() const { return fInnerKeywordInLinks; }
    void SetInnerKeywordInLinks(TvxSkipKeywordMode AValue) { SetOption(fInnerKeywordInLinks, AValue); }
    TvxSkipKeywordMode AsKeywordInExpressionAlias() const { return fAsKeywordInExpressionAlias; }
    void SetAsKeywordInExpressionAlias(TvxSkipKeywordMode AValue) { SetOption(fAsKeywordInExpressionAlias, AValue); }
    TvxSkipKeywordMode AsKeywordInObjectAlias() const { return fAsKeywordInObjectAlias; }
    void SetAsKeywordInObjectAlias(TvxSkipKeywordMode AValue) { SetOption(fAsKeywordInObjectAlias, AValue); }
    bool ParenthesizeANDGroups() const { return fParenthesizeANDGroups; }
    void SetParenthesizeANDGroups(bool AValue) { SetOption(fParenthesizeANDGroups, AValue); }
    bool ParenthesizeSingleCriterion() const { return fParenthesizeSingleCriterion; }
    void SetParenthesizeSingleCriterion(bool AValue) { SetOption(fParenthesizeSingleCriterion, AValue); }

    // The catalog that node classes may consult while writing (not owned).
    TvxMetadataContainer *MetadataContainer() const { return fMetadataContainer; }
    void SetMetadataContainer(TvxMetadataContainer *AValue) { SetOption(fMetadataContainer, AValue); }

    // Events
    TSQLBuilderNodeEvent OnBeginBuildSQLForNode;
    TSQLBuilderNodeEvent OnEndBuildSQLForNode;

protected:
    // Output slots: the builders differ here.
    virtual void PushIndent(double AIndent);
    virtual void PopIndent();
    virtual void ResetOutput();
    virtual void FlushOutput();
    virtual void WriteSpace(int ANewLineIndex);
    virtual void WriteNewLine();
    virtual void DoWriteIndent();
    virtual void DoGoodNewLinePos(int ANewLineIndex);
    virtual void AppendKeyword(const QString &AText);
    virtual void AppendBuiltin(const QString &AText);
    virtual void AppendIdentifier(const QString &AText);
    virtual void AppendSymbol(const QString &AText);
    virtual void AppendNumber(const QString &AText);
    virtual void AppendString(const QString &AText);

    // Floor(current indent) spaces straight into the result.
    void WriteIndentSpaces();
    // Steps 1 and 2 of every write: the indent at a line start, then a
    // pending space; then a space where ANext would otherwise join the text
    // before it into one token (see vxTokensWouldJoin and vxNumberWouldJoin).
    // ANumber: ANext is a number literal.
    void BeforeWrite(const QString &ANext, bool ANumber = false);

    // Copies the settings of ASource (inside the caller's update batch).
    void AssignSettings(const TSQLBuilder *ASource);

    bool fBuildingInProgress = false;
    TvxMetadataContainer *fMetadataContainer = nullptr;
    bool fNewLineWasWritten = false;
    bool fSpaceWritten = false;
    int fSpaceNewLineIndex = 2147483647;
    int fRightMargin = 80;
    double fRightWeight = 80.0;
    std::unique_ptr<TSQLBuilderSelectFormat> fSubFmt;
    std::unique_ptr<TSQLBuilderSelectFormat> fMainFmt;
    std::unique_ptr<TSQLBuilderSelectFormat> fDerFmt;
    std::unique_ptr<TSQLBuilderSelectFormat> fCteFmt;
    QString fNewLine = QStringLiteral("\r\n");
    std::vector<double> fIndents;
    int fIndentIndex = -1;
    TvxKeywordFormat fKeywordFormat = akfFirstUpper;
    TvxBuiltinFormat fBuiltinFormat = abfPascalCase;
    TvxIdentQuotation fQuoteIdentifiers = icIfNeed;
    TvxObjectPrefixSkipping fObjectPrefixSkipping = opsSkipAll;
    bool fUseAltNames = true;
    bool fExpandVirtualFields = false;
    bool fExpandVirtualObjects = false;
    TvxSkipKeywordMode fOuterKeywordInLinks = skDontCare;
    TvxSkipKeywordMode fInnerKeywordInLinks = skDontCare;
    TvxSkipKeywordMode fAsKeywordInExpressionAlias = skDontCare;
    TvxSkipKeywordMode fAsKeywordInObjectAlias = skDontCare;
    bool fParenthesizeANDGroups = true;
    bool fParenthesizeSingleCriterion = false;
    TvxSimpleStringBuilder fResult;

private:
    // The last character written by a token, a space or a line break (0 at
    // the start of a build).
    QChar fLastChar;
    // Whether the last thing written was a number literal.
    bool fLastWasNumber = false;
    bool fGlueNext = false;
    IvxKeptSQLTexts *fKeptTexts = nullptr;
    QRecursiveMutex fLock;
    int fLockDepth = 0;
};

// True when a token ending in ALast followed at once by a token starting with
// AFirst could read as one token (or a comment) in some dialect: two word
// characters ("~", "#", "$" and every character above 127 count as word
// characters, as dialects take them into names; the at sign does not, as
// parameter prefixes and database links are written as separate symbols on
// purpose), "--", "/*", "*/", the parts of the two-character operators, a dot
// before a digit or "*", and a quote character before the same one.
bool vxTokensWouldJoin(QChar ALast, QChar AFirst);
// True when a number literal and the token next to it could read as another
// number: ALastWasNumber and ANext starts with a dot or a word character
// ("4" ".f" is "4." "f", "1." "e5" is "1.e5"), or ANextIsNumber starts with
// a dot after a word character or a dot ("a" ".5" is "a.5"). (A digit
// before a dot also ends a name, "t1.c", so the characters alone cannot
// tell.)
bool vxNumberWouldJoin(QChar ALast, bool ALastWasNumber, const QString &ANext, bool ANextIsNumber);

// Holds one build of a builder for the life of a scope:
//     { TSQLBuildScope build(Builder); ...write...; }  then Builder->Result().
class TSQLBuildScope
{
public:
    explicit TSQLBuildScope(TSQLBuilder *ABuilder) : fBuilder(ABuilder) { fBuilder->BeginBuild(); }
    ~TSQLBuildScope() { fBuilder->EndBuild(); }
    TSQLBuildScope(const TSQLBuildScope &) = delete;
    TSQLBuildScope &operator=(const TSQLBuildScope &) = delete;

private:
    TSQLBuilder *fBuilder;
};

// Writes everything on one line: a new line becomes a space (index 3) and
// indents do nothing.
class TSQLBuilderFast : public TSQLBuilder
{
    Q_OBJECT

public:
    explicit TSQLBuilderFast(IvxBatchUpdatable *AParent = nullptr);

    void NewLine() override;
    // Length of the text built so far.
    int GetLength() const;

protected:
    void PushIndent(double AIndent) override;
    void PopIndent() override;
};

// One queued output element of the piped builder.
struct TSQLBuilderElement
{
    TSQLBuilderElementType ElementType = vxetString;
    int NewLineIndex = 0;
    double AddIndent = 0.0;
    int SavedPositionIdx = -1;
    double Width = 0.0;
    QString Val;
    QString ValToWrite;
};

// Queues the output and lays each line out against the right margin,
// breaking at the space or new-line point with the best BreakScore.
class TSQLBuilderPiped : public TSQLBuilder
{
    Q_OBJECT
    Q_PROPERTY(bool DynamicIndents READ DynamicIndents WRITE SetDynamicIndents)
    Q_PROPERTY(bool DynamicRightMargin READ DynamicRightMargin WRITE SetDynamicRightMargin)

public:
    explicit TSQLBuilderPiped(IvxBatchUpdatable *AParent = nullptr);
    ~TSQLBuilderPiped() override;

    void Assign(QObject *ASource) override;

    // Indents follow the column where a bracket's content began (default False).
    bool DynamicIndents() const { return fDynamicIndents; }
    void SetDynamicIndents(bool AValue) { SetOption(fDynamicIndents, AValue); }
    // The margin is measured from the current indent (default False).
    bool DynamicRightMargin() const { return fDynamicRightMargin; }
    void SetDynamicRightMargin(bool AValue) { SetOption(fDynamicRightMargin, AValue); }

    void AddIndent(double AIndent, int APosition) override;
    void EndIndent() override;
    int SavePosition() override;

    // room := margin - position; when room < 10 (or not a number) it is
    // damped to room / 10 + 10; score := 100 - NewLineIndex * room.
    static double BreakScore(const TSQLBuilderElement &AElement, double AMargin, double APosition);

    // Elements queued and not yet written.
    int PipeCount() const { return static_cast<int>(fBuf.size() - fBufHead); }

protected:
    void ResetOutput() override;
    void FlushOutput() override;
    void WriteSpace(int ANewLineIndex) override;
    void WriteNewLine() override;
    void DoWriteIndent() override;
    void DoGoodNewLinePos(int ANewLineIndex) override;
    void AppendKeyword(const QString &AText) override;
    void AppendBuiltin(const QString &AText) override;
    void AppendIdentifier(const QString &AText) override;
    void AppendSymbol(const QString &AText) override;
    void AppendNumber(const QString &AText) override;
    void AppendString(const QString &AText) override;

    // Laying out overflowing lines ahead of the flush is on by default; the
    // text is the same either way.
    void SetLayoutAhead(bool AValue) { fLayoutAhead = AValue; }

private:
    void QueueText(const QString &AText);
    // One layout pass: scan for the best break, write up to it, break the
    // line. AEager: run only when the queued elements settle the pass.
    bool LayoutPass(bool AEager);
    void LayoutAhead();
    void QueueLayout(TSQLBuilderElementType AType, int ANewLineIndex = 0, double AAddIndent = 0.0,
                     int ASavedPositionIdx = -1);

    // The pipe: elements from fBufHead on are queued; the written ones before
    // it are released and the storage is reused once the pipe runs empty.
    std::vector<TSQLBuilderElement> fBuf;
    size_t fBufHead = 0;
    double fPipeWidth = 0.0;     // width of the queued elements
    bool fPendingIndent = false; // a break was written: indent the next text
    bool fEagerBlocked = false;  // the front line has no break: wait for the flush
    bool fLayoutAhead = true;
    bool fDynamicIndents = false;
    bool fDynamicRightMargin = false;
    std::vector<int> fSavedPositions;
    int fSavedPositionIdx = -1;
};
