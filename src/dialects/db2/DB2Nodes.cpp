/*
 * Writes the DB2-specific parts of a syntax tree back as SQL text. Each clause node writes its own
 * keywords and children, while the extenders, tied to core node classes by RegisterDB2Extenders,
 * decide where those clauses stand relative to the text of the core node. The select extender
 * drives the whole statement piece by piece and ends with the DB2 clauses; a FROM object gets its
 * sample clause after it, and a derived table gets its prefix words before it. Clause nodes write
 * no space before themselves, so the caller must write the separator first.
 */
#include "dialects/db2/DB2Nodes.h"

#include "core/vxASTFromSources.h"
#include "core/vxASTWriting.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLBuilder.h"

VX_AST_DEFINE_CLASS(TDB2SQLForUpdateClause)
VX_AST_DEFINE_CLASS(TDB2SQLForReadOnlyClause)
VX_AST_DEFINE_CLASS(TDB2SQLForFetchOnlyClause)
VX_AST_DEFINE_CLASS(TDB2SQLOptimizeForClause)
VX_AST_DEFINE_CLASS(TDB2SQLIsolationClause)
VX_AST_DEFINE_CLASS(TDB2SQLSelectStatementExtender)
VX_AST_DEFINE_CLASS(TDB2SQLFromObjectExtender)
VX_AST_DEFINE_CLASS(TDB2SQLFromQueryExtender)

namespace {

// Keywords separated by spaces.
void Words(TSQLBuilder *Builder, std::initializer_list<const char *> AWords)
{
    // The separator goes before each word but the first, so the run has no space at either end:
    // {"For", "Read", "Only"} gives "For Read Only". Callers add the spaces around it themselves.
    bool first = true;
    for (const char *w : AWords) {
        if (!first)
            Builder->Space(3);
        first = false;
        Builder->WriteKeyword(QString::fromLatin1(w));
    }
}

} // namespace

// --- trailing clauses -------------------------------------------------------------

void TDB2SQLForUpdateClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Words(Builder, {"For", "Update"});
    // An empty column list ends the clause at "For Update"; with columns A and B the text goes on
    // to "For Update Of A, B".
    if (Count() == 0)
        return;
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Of"));
    Builder->Space(3);
    for (int i = 0; i < Count(); ++i) {
        if (i > 0) {
            Builder->WriteSymbol(QStringLiteral(","));
            Builder->Space(3);
        }
        if (TastNode *column = Items(i))
            column->BuildSQL(Builder, Format);
    }
}

void TDB2SQLForReadOnlyClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    Words(Builder, {"For", "Read", "Only"});
}

void TDB2SQLForFetchOnlyClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    Words(Builder, {"For", "Fetch", "Only"});
}

void TDB2SQLOptimizeForClause::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Count, &StaticClass());
}

void TDB2SQLOptimizeForClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Words(Builder, {"Optimize", "For"});
    Builder->Space(3);
    if (!Count) {
        Builder->WriteKeyword(QStringLiteral("Rows"));
        return;
    }
    Count->BuildSQL(Builder, Format);
    Builder->Space(3);
    // The comparison is on the token's text, not on a numeric value: "1" gives "Row", while "10"
    // and even "01" give "Rows".
    Builder->WriteKeyword(Count->Token() == QLatin1String("1") ? QStringLiteral("Row") : QStringLiteral("Rows"));
}

void TDB2SQLIsolationClause::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&IsolationType, &StaticClass());
    AList->Add(&LockType, &StaticClass());
}

void TDB2SQLIsolationClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("With"));
    Builder->Space(3);
    if (IsolationType)
        IsolationType->BuildSQL(Builder, Format);
    // Without a lock type the clause ends at the isolation level, as in "With UR"; with one it
    // continues, as in "With RS Use And Keep Share Locks".
    if (!LockType)
        return;
    Builder->Space(3);
    Words(Builder, {"Use", "And", "Keep"});
    Builder->Space(3);
    LockType->BuildSQL(Builder, Format);
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Locks"));
}

// --- extenders ----------------------------------------------------------------------

void TDB2SQLSelectStatementExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&ForClause, &StaticClass());
    AList->Add(&OptimizeForClause, &StaticClass());
    AList->Add(&IsolationClause, &StaticClass());
}

void TDB2SQLSelectStatementExtender::BuildForClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!ForClause)
        return;
    // The separator is written only once the clause is known to be set, so an absent clause leaves
    // neither a stray space nor an empty line. The two methods below keep the same rule.
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    ForClause->BuildSQL(Builder, Format);
}

void TDB2SQLSelectStatementExtender::BuildOptimizeForClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!OptimizeForClause)
        return;
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    OptimizeForClause->BuildSQL(Builder, Format);
}

void TDB2SQLSelectStatementExtender::BuildIsolationClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!IsolationClause)
        return;
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    IsolationClause->BuildSQL(Builder, Format);
}

void TDB2SQLSelectStatementExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    auto *statement = dynamic_cast<TSQLSelectStatement *>(n);
    // Nodes of another class go to the base extender, because the Build calls below belong to
    // TSQLSelectStatement.
    if (!statement) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    // A null format means no indent, and -1 is passed as the position when the builder does not
    // use dynamic indents. The scope object lives until the method returns, so the DB2 clauses are
    // written inside it too.
    const int indent = Format ? Format->IndentGlobal() : 0;
    const int position = TSQLBuilder::IsDynamicIndentsBuilder(Builder) ? Builder->SavePosition() : -1;
    TSQLIndentScope scope(Builder, indent, position);
    statement->BuildWithClause(Builder, Format);
    statement->BuildSelects(Builder, Format);
    statement->BuildOrderByClause(Builder, Format);
    statement->BuildResultOffsetClause(Builder, Format);
    statement->BuildFetchFirstClause(Builder, Format);
    BuildForClause(Builder, Format);
    BuildOptimizeForClause(Builder, Format);
    BuildIsolationClause(Builder, Format);
}

void TDB2SQLFromObjectExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&TableSample, &StaticClass());
}

void TDB2SQLFromObjectExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The object is written first, since the sample clause has to follow it.
    inherited::BuildSQLForNode(n, Builder, Format);
    if (TableSample) {
        Builder->Space(3);
        TableSample->BuildSQL(Builder, Format);
    }
}

void TDB2SQLFromQueryExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Lateral, &StaticClass());
    AList->Add(&ContinueHandler, &StaticClass());
}

void TDB2SQLFromQueryExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // Both prefixes come before the sub-query and in this order: "Lateral", then the handler, then
    // "Within". Each adds its own trailing space, so a missing one leaves no gap.
    if (Lateral) {
        Lateral->BuildSQL(Builder, Format);
        Builder->Space(3);
    }
    if (ContinueHandler) {
        ContinueHandler->BuildSQL(Builder, Format);
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Within"));
        Builder->Space(3);
    }
    inherited::BuildSQLForNode(n, Builder, Format);
}

void RegisterDB2Extenders(TvxBaseSyntaxProvider *AProvider)
{
    // The parser finds these extenders through DB2Extender, which gives null when a node has none
    // of the wanted class; its builders then read the DB2 clauses but do not keep them.
    AProvider->RegisterExtender(TSQLSelectStatement::StaticClass(), TDB2SQLSelectStatementExtender::StaticClass());
    AProvider->RegisterExtender(TSQLFromObject::StaticClass(), TDB2SQLFromObjectExtender::StaticClass());
    AProvider->RegisterExtender(TSQLFromQuery::StaticClass(), TDB2SQLFromQueryExtender::StaticClass());
}
