/*
 * Writes the MySQL-specific parts of a parsed SELECT back as SQL text and lists their child nodes
 * for the syntax tree. The INTO targets write themselves, while the extenders hang on general
 * nodes, are found through Extender(), and write their node together with MySQL's additions. For a
 * whole statement, BuildStatement has the node write its SELECT blocks, and the block extender
 * puts each block's clauses in MySQL's order. The two share OuterOrderBy, which is set just while
 * the blocks are written, so that a statement's ORDER BY can come out ahead of the last block's
 * LIMIT.
 */
#include "dialects/mysql/vxMYSQLNodes.h"

#include "core/vxASTClauses.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxASTWriting.h"
#include "core/vxSQLBuilder.h"

#include <iterator>

// --- INTO targets -------------------------------------------------------------

VX_AST_DEFINE_ABSTRACT_CLASS(TMYSQLSelectIntoFile)

void TMYSQLSelectIntoFile::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    // The OUTFILE and DUMPFILE forms both write FileName but do not register it themselves, so
    // this entry has to stay.
    AList->Add(&FileName, &StaticClass());
}

// INTO OUTFILE with its FIELDS and LINES options. Each option is a string literal node that is
// null when the option was not given; FieldsEnclosedByOptionally is a plain flag that qualifies
// FieldsEnclosedBy.
VX_AST_DEFINE_CLASS(TMYSQLSelectIntoOutfile)

void TMYSQLSelectIntoOutfile::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&FieldsTerminatedBy, &StaticClass());
    AList->Add(&FieldsEnclosedBy, &StaticClass());
    AList->Add(&FieldsEscapedBy, &StaticClass());
    AList->Add(&LinesStartingBy, &StaticClass());
    AList->Add(&LinesTerminatedBy, &StaticClass());
}

// The flag is not a node and so is missing from the registered fields; without this copy a clone
// would turn OPTIONALLY ENCLOSED BY into ENCLOSED BY. The cast yields null for a source of another
// class, and the flag then keeps its value.
void TMYSQLSelectIntoOutfile::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                  const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                  TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TMYSQLSelectIntoOutfile *>(ASource))
        FieldsEnclosedByOptionally = source->FieldsEnclosedByOptionally;
}

namespace {

// " Word Word 'literal'" with spaces of priority 3.
void WriteOption(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format, std::initializer_list<const char *> AWords,
                 TastTokenString *ALiteral)
{
    // Each word gets a space before it and none after, so options can be chained: {"Terminated",
    // "By"} with the literal ',' gives " Terminated By ','". ALiteral is used without a test, so
    // callers check it for null first.
    for (const char *word : AWords) {
        Builder->Space(3);
        Builder->WriteKeyword(QString::fromLatin1(word));
    }
    Builder->Space(3);
    ALiteral->BuildSQL(Builder, Format);
}

} // namespace

void TMYSQLSelectIntoOutfile::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Into"));
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Outfile"));
    Builder->Space(3);
    // The indent holds until the function returns, so the file name and all options after it are
    // written inside it.
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    if (FileName)
        FileName->BuildSQL(Builder, Format);
    // FIELDS stands once before its group and needs at least one option after it, hence the joint
    // test before the keyword. With just FieldsEscapedBy set, the result is Fields Escaped By and
    // the literal.
    if (FieldsTerminatedBy || FieldsEnclosedBy || FieldsEscapedBy) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Fields"));
        if (FieldsTerminatedBy)
            WriteOption(Builder, Format, {"Terminated", "By"}, FieldsTerminatedBy.get());
        if (FieldsEnclosedBy) {
            // The flag matters just when there is an ENCLOSED BY literal; set without one, it
            // writes nothing.
            if (FieldsEnclosedByOptionally)
                WriteOption(Builder, Format, {"Optionally", "Enclosed", "By"}, FieldsEnclosedBy.get());
            else
                WriteOption(Builder, Format, {"Enclosed", "By"}, FieldsEnclosedBy.get());
        }
        if (FieldsEscapedBy)
            WriteOption(Builder, Format, {"Escaped", "By"}, FieldsEscapedBy.get());
    }
    // MySQL reads LINES after FIELDS, so this group must stay second. It follows the same rule: no
    // keyword unless one of its options is present.
    if (LinesStartingBy || LinesTerminatedBy) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Lines"));
        if (LinesStartingBy)
            WriteOption(Builder, Format, {"Starting", "By"}, LinesStartingBy.get());
        if (LinesTerminatedBy)
            WriteOption(Builder, Format, {"Terminated", "By"}, LinesTerminatedBy.get());
    }
}

// INTO DUMPFILE takes a file name and none of the FIELDS or LINES options.
VX_AST_DEFINE_CLASS(TMYSQLSelectIntoDumpFile)

void TMYSQLSelectIntoDumpFile::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Into"));
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Dumpfile"));
    Builder->Space(3);
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    if (FileName)
        FileName->BuildSQL(Builder, Format);
}

// --- the SELECT block ---------------------------------------------------------

VX_AST_DEFINE_CLASS(TMYSQLSubQuerySelectExpressionExtender)

void TMYSQLSubQuerySelectExpressionExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&IntoFile, &StaticClass());
    AList->Add(&Limit, &StaticClass());
    AList->Add(&Proc, &StaticClass());
}

void TMYSQLSubQuerySelectExpressionExtender::DoConditionalAssign(
    TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
    const TvxConditionalCloneMappingCallback &AMappingCallback, TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TMYSQLSubQuerySelectExpressionExtender *>(ASource)) {
        // Options and Lock are plain values outside the registered fields, so they are copied by
        // hand. OuterOrderBy is left out on purpose of its use: it is a short-lived link to the
        // statement being written and means nothing in a clone.
        Options = source->Options;
        Lock = source->Lock;
    }
}

void TMYSQLSubQuerySelectExpressionExtender::BuildIntoFile(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!IntoFile)
        return;
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    IntoFile->BuildSQL(Builder, Format);
}

void TMYSQLSubQuerySelectExpressionExtender::BuildLimit(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // A limit node starts its own line or space.
    if (Limit)
        Limit->BuildSQL(Builder, Format);
}

void TMYSQLSubQuerySelectExpressionExtender::BuildProc(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!Proc)
        return;
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    Builder->WriteKeyword(QStringLiteral("Procedure"));
    Builder->Space(3);
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    Proc->BuildSQL(Builder, Format);
}

void TMYSQLSubQuerySelectExpressionExtender::BuildLock(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // Without a lock nothing is written, not even the line break. Any value other than mylmNone
    // and mylmForUpdate comes out as Lock In Share Mode, so a new lock kind needs its own case
    // here.
    if (Lock == mylmNone)
        return;
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    const QStringList words = Lock == mylmForUpdate
                                  ? QStringList{QStringLiteral("For"), QStringLiteral("Update")}
                                  : QStringList{QStringLiteral("Lock"), QStringLiteral("In"), QStringLiteral("Share"),
                                                QStringLiteral("Mode")};
    for (int i = 0; i < words.size(); ++i) {
        // The line break or space before the clause is already out, so the first word gets no
        // space of its own.
        if (i > 0)
            Builder->Space(3);
        Builder->WriteKeyword(words[i]);
    }
}

// Writes the whole block clause by clause instead of leaving it to the node, because MySQL's
// additions fall between the general clauses: options before the select list, INTO between the
// list and FROM, and LIMIT, PROCEDURE and the lock at the end. A node that is no SELECT block goes
// to the inherited writer.
void TMYSQLSubQuerySelectExpressionExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder,
                                                             TSQLBuilderSelectFormat *Format)
{
    auto *q = dynamic_cast<TSQLSubQuerySelectExpression *>(n);
    if (!q) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    // The position in this table is the bit number in Options, so the order must match the option
    // flags. Options = 5 has bits 0 and 2 set and gives High_Priority SQL_Small_Result. The words
    // come out in table order, whatever order the text read had.
    static const char *const words[] = {"High_Priority",     "Straight_Join", "SQL_Small_Result",
                                        "SQL_Big_Result",    "SQL_Buffer_Result", "SQL_Cache",
                                        "SQL_No_Cache",      "SQL_Calc_Found_Rows"};
    Builder->WriteKeyword(QStringLiteral("Select"));
    {
        // The inner braces end this indent after the select list, so that INTO, FROM and the later
        // clauses are not written inside it.
        TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
        q->BuildSelectMode(Builder, Format);
        for (int bit = 0; bit < int(std::size(words)); ++bit)
            if (Options & (1u << bit)) {
                Builder->Space(3);
                Builder->WriteKeyword(QString::fromLatin1(words[bit]));
            }
        if (vxNewLineAfterPartKeywords(Format))
            Builder->NewLine();
        q->BuildSelectListItems(Builder, Format);
    }
    BuildIntoFile(Builder, Format);
    q->BuildFromClause(Builder, Format);
    q->BuildWhereClause(Builder, Format);
    q->BuildGroupByClause(Builder, Format);
    q->BuildHavingClause(Builder, Format);
    q->BuildWindowClause(Builder, Format);
    q->BuildOrderByClause(Builder, Format);
    // Set by BuildStatement when this is the last block and has no ORDER BY of its own, so two
    // ORDER BY clauses do not meet here. It has to come before BuildLimit, as MySQL reads LIMIT
    // after ORDER BY.
    if (OuterOrderBy)
        OuterOrderBy->BuildOrderByClause(Builder, Format);
    BuildLimit(Builder, Format);
    BuildProc(Builder, Format);
    BuildLock(Builder, Format);
}

// --- GROUP BY ... WITH ROLLUP ---------------------------------------------------

VX_AST_DEFINE_CLASS(TMYSQLGroupByListExtender)

void TMYSQLGroupByListExtender::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                    const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                    TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // WithRollup is a plain flag, so it is copied here; a clone would otherwise lose its WITH
    // ROLLUP.
    if (auto *source = dynamic_cast<TMYSQLGroupByListExtender *>(ASource))
        WithRollup = source->WithRollup;
}

void TMYSQLGroupByListExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The node writes its list first, since WITH ROLLUP follows the last grouping item, as in a, b
    // With Rollup.
    n->BuildSQLDirect(Builder, Format);
    if (WithRollup) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("With"));
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Rollup"));
    }
}

// --- string literals ----------------------------------------------------------------

VX_AST_DEFINE_CLASS(TMYSQLastTokenStringExtender)

void TMYSQLastTokenStringExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Charset, &StaticClass());
    AList->Add(&Collation, &StaticClass());
}

// Surrounds the literal with its optional character set and collation. No space is written between
// the introducer and the literal, so the parts join as _utf8'x' Collate utf8_bin.
void TMYSQLastTokenStringExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder,
                                                   TSQLBuilderSelectFormat *Format)
{
    // The introducer is a character set's name joined to the quote, never a
    // quoted name: `_utf8`'x' would read as a name and a string alias.
    if (Charset)
        Builder->WriteIdentifier(Charset->Token());
    n->BuildSQLDirect(Builder, Format);
    if (Collation) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Collate"));
        Builder->Space(3);
        Collation->BuildSQL(Builder, Format);
    }
}

// --- select item aliases -----------------------------------------------------------

VX_AST_DEFINE_CLASS(TMYSQLAliasExpressionAliasExtender)

void TMYSQLAliasExpressionAliasExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder,
                                                         TSQLBuilderSelectFormat *Format)
{
    // Stays null for any other node, which then goes straight to the inherited writer.
    auto *alias = dynamic_cast<TSQLAliasExpressionAlias *>(n);
    // Only after a bare word: a quoted name, a bracket or a string before the
    // alias stays as written ('a' 'b' is read as a string and its alias, and
    // printed so, since the server joins the two).
    const QChar last = QChar(Builder->State().LastChar);
    if (alias && dynamic_cast<TastTokenString *>(alias->Alias.get()) &&
        (last.isLetterOrNumber() || last == u'_' || last == u'$')) {
        // The node writes AS itself when the dialect, the format or the text
        // read asks for it; otherwise it is written here.
        const TvxSkipKeywordMode mode = Builder->AsKeywordInExpressionAlias();
        // Tells whether the node will write AS, so that the word appears exactly once. With
        // skDontCare and an alias read without AS this is false, and a 'x' becomes a As 'x'; had
        // the text contained AS, it would be true and the node would write it.
        const bool written = TvxDialectAnswers::IsAsKeywordInExpressionAliasMandatory(alias->SQLContext()) ||
                             mode == skPrintAlways || (mode == skDontCare && alias->AsKeyword);
        if (!written) {
            Builder->WriteKeyword(QStringLiteral("As"));
            Builder->Space(3);
        }
    }
    inherited::BuildSQLForNode(n, Builder, Format);
}

// --- statements ------------------------------------------------------------------

VX_AST_DEFINE_CLASS(TMYSQLSubSelectStatementExtender)

void TMYSQLSubSelectStatementExtender::BuildStatement(TastNode *n, TSQLBuilder *Builder,
                                                      TSQLBuilderSelectFormat *Format)
{
    // Shared by both statement extenders. The block extender's clauses are written inside
    // BuildSelects, so the statement's ORDER BY must be handed over before that call if it is to
    // precede the last block's LIMIT.
    auto *statement = dynamic_cast<TSQLSubSelectStatement *>(n);
    if (!statement) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    // The last block takes the statement's ORDER BY when a clause that MySQL
    // reads after ORDER BY ends it.
    auto *last = statement->Count() > 0
                     ? dynamic_cast<TSQLSubQuerySelectExpression *>(statement->Items(statement->Count() - 1))
                     : nullptr;
    TMYSQLSubQuerySelectExpressionExtender *tail = MySQLSelectExtender(last);
    // A null last gives a null tail, and the test of tail comes first, so last is not dereferenced
    // for an empty statement. For a union ending in Limit 5 with a statement ORDER BY this is
    // true; without LIMIT, PROCEDURE or lock the statement writes the clause itself.
    const bool handOver = tail && statement->OrderBy && !last->OrderBy &&
                          (tail->Limit || tail->Proc || tail->Lock != mylmNone);
    statement->BuildWithClause(Builder, Format);
    if (handOver)
        tail->OuterOrderBy = statement;
    statement->BuildSelects(Builder, Format);
    // The link is cleared right after use; left set, a later writing of the block alone would
    // repeat the statement's ORDER BY. The else matters as well: a clause handed over must not be
    // written a second time here.
    if (handOver)
        tail->OuterOrderBy = nullptr;
    else
        statement->BuildOrderByClause(Builder, Format);
    statement->BuildResultOffsetClause(Builder, Format);
    statement->BuildFetchFirstClause(Builder, Format);
}

void TMYSQLSubSelectStatementExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder,
                                                       TSQLBuilderSelectFormat *Format)
{
    BuildStatement(n, Builder, Format);
}

// Differs from the subselect extender just in opening an indent scope around the same
// BuildStatement.
VX_AST_DEFINE_CLASS(TMYSQLSelectStatementExtender)

void TMYSQLSelectStatementExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder,
                                                    TSQLBuilderSelectFormat *Format)
{
    // Without a format the indent is 0. A position is saved just for a builder with dynamic
    // indents; otherwise -1 stands for none.
    const int indent = Format ? Format->IndentGlobal() : 0;
    const int position = TSQLBuilder::IsDynamicIndentsBuilder(Builder) ? Builder->SavePosition() : -1;
    TSQLIndentScope scope(Builder, indent, position);
    BuildStatement(n, Builder, Format);
}

// Gives null for a null node, a node without an extender and one whose extender is of another
// class, so callers need a single test. BuildStatement relies on this for an empty statement.
TMYSQLSubQuerySelectExpressionExtender *MySQLSelectExtender(TastNode *ASelect)
{
    return ASelect ? dynamic_cast<TMYSQLSubQuerySelectExpressionExtender *>(ASelect->Extender()) : nullptr;
}

TMYSQLGroupByListExtender *MySQLGroupByExtender(TastNode *AGroupBy)
{
    return AGroupBy ? dynamic_cast<TMYSQLGroupByListExtender *>(AGroupBy->Extender()) : nullptr;
}

TMYSQLastTokenStringExtender *MySQLStringExtender(TastNode *AString)
{
    return AString ? dynamic_cast<TMYSQLastTokenStringExtender *>(AString->Extender()) : nullptr;
}
