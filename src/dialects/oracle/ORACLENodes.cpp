/*
 * Holds the Oracle additions to a generic SELECT tree and writes them back as SQL text. Clause
 * nodes list their child nodes in RegisterASTFields, copy plain values such as modes and flags in
 * DoConditionalAssign, and write their text in BuildSQLDirect. Extender classes sit beside the
 * generic nodes and take over their text: BuildSQLForNode calls the generic node's own part
 * writers in turn and slips the Oracle clauses in between, or hands the node to the inherited
 * writer when it is of another class. RegisterOracleExtenders ties the extenders to a syntax
 * provider. The nodes share no state beyond the builder, which receives the text strictly in call
 * order, so the order of the calls is the order of the SQL.
 */
#include "dialects/oracle/ORACLENodes.h"

#include "core/vxASTWriting.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLBuilder.h"

VX_AST_DEFINE_CLASS(ToraSQLForUpdateClause)
VX_AST_DEFINE_CLASS(ToraSQLSubQueryRestrictionClause)
VX_AST_DEFINE_CLASS(ToraSQLHierarchicalQueryClause)
VX_AST_DEFINE_CLASS(ToraSQLHierarchicalQueryClause2)
VX_AST_DEFINE_CLASS(ToraSQLFromObjectOnly)
VX_AST_DEFINE_CLASS(ToraSQLPartitionClause)
VX_AST_DEFINE_CLASS(ToraSQLSampleClause)
VX_AST_DEFINE_CLASS(ToraSQLModelCellReferenceOptions)
VX_AST_DEFINE_CLASS(ToraSQLModelReturnRowsClause)
VX_AST_DEFINE_CLASS(ToraSQLModelColumn)
VX_AST_DEFINE_CLASS(ToraSQLModelColumnsList)
VX_AST_DEFINE_CLASS(ToraSQLModelColumnClauses)
VX_AST_DEFINE_CLASS(ToraSQLModelCellAssignment)
VX_AST_DEFINE_CLASS(ToraSQLModelRuleItem)
VX_AST_DEFINE_CLASS(ToraSQLModelRulesClause)
VX_AST_DEFINE_CLASS(ToraSQLModelReference)
VX_AST_DEFINE_CLASS(ToraSQLModelMain)
VX_AST_DEFINE_CLASS(ToraSQLModelClause)
VX_AST_DEFINE_CLASS(ToraSQLSubQueryExtender)
VX_AST_DEFINE_CLASS(ToraSQLFromSourceExtender)
VX_AST_DEFINE_CLASS(ToraSQLFromQueryExtender)
VX_AST_DEFINE_CLASS(ToraWithClauseItemExtender)
VX_AST_DEFINE_CLASS(ToraSQLSelectStatementExtender)

namespace {

// Puts a space between two words but none before the first or after the last, so {"For", "Update"}
// gives "For Update" and the caller adds the separators on both sides. The words go through
// fromLatin1 and must stay plain Latin-1 literals.
void Keywords(TSQLBuilder *Builder, std::initializer_list<const char *> AWords)
{
    bool first = true;
    for (const char *word : AWords) {
        if (!first)
            Builder->Space(3);
        first = false;
        Builder->WriteKeyword(QString::fromLatin1(word));
    }
}

// UPDATE, UPSERT or UPSERT ALL, each followed by a space.
void BuildUpdateType(TSQLBuilder *Builder, ToraSQLModelUpdateType AType)
{
    // A value outside the three cases returns before the closing space, so a rule without an
    // update type leaves no stray space ahead of what follows. Callers therefore add no space of
    // their own after this call.
    switch (AType) {
    case utUpdate: Keywords(Builder, {"Update"}); break;
    case utUpsert: Keywords(Builder, {"Upsert"}); break;
    case utUpsertAll: Keywords(Builder, {"Upsert", "All"}); break;
    default: return;
    }
    Builder->Space(3);
}

// The items of a list, "," and a space between two of them.
void BuildCommaList(TastNodeWithList *AList, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The comma goes before an item from the second one on, so three items give "a, b, c" and an
    // empty list gives nothing. Brackets are left to the caller. Items are used without a null
    // check, so the list must not hold null entries.
    for (int i = 0; i < AList->Count(); ++i) {
        if (i > 0) {
            Builder->WriteSymbol(QStringLiteral(","));
            Builder->Space(3);
        }
        AList->Items(i)->BuildSQL(Builder, Format);
    }
}

} // namespace

// --- ToraSQLForUpdateClause ----------------------------------------------------------

void ToraSQLForUpdateClause::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                 const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                 TastGarbage &AGarbage)
{
    // The inherited call comes first and handles what the base class knows about. WaitMode and
    // WaitTime are plain values rather than child nodes, so they are copied by hand; a new plain
    // member has to be added here too, or a clone loses it. The cast leaves both values alone when
    // the source is of another class.
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<ToraSQLForUpdateClause *>(ASource)) {
        WaitMode = source->WaitMode;
        WaitTime = source->WaitTime;
    }
}

// The list items are the columns after OF, and an empty list drops the OF part altogether. With
// items a and b, owmWait and a WaitTime of 5 the text is "For Update Of a, b Wait 5".
void ToraSQLForUpdateClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Keywords(Builder, {"For", "Update"});
    if (Count() > 0) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Of"));
        for (int i = 0; i < Count(); ++i) {
            Builder->Space(3);
            Items(i)->BuildSQL(Builder, Format);
            if (i + 1 < Count())
                Builder->WriteSymbol(QStringLiteral(","));
        }
    }
    // WaitTime counts in owmWait mode alone and is ignored in the others. A mode not tested here
    // adds nothing, which leaves the plain locking clause.
    if (WaitMode == owmNoWait) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("NoWait"));
    } else if (WaitMode == owmWait) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Wait"));
        Builder->Space(3);
        Builder->WriteNumber(QString::number(WaitTime));
    } else if (WaitMode == owmSkipLocked) {
        Builder->Space(3);
        Keywords(Builder, {"Skip", "Locked"});
    }
}

// --- ToraSQLSubQueryRestrictionClause ------------------------------------------------

void ToraSQLSubQueryRestrictionClause::RegisterASTFields(TastFieldsList *AList)
{
    // Fields are registered by the address of the member, with the class that declares them. The
    // inherited fields go in first, so this class's children follow those of its base.
    inherited::RegisterASTFields(AList);
    AList->Add(&Constraint, &StaticClass());
}

void ToraSQLSubQueryRestrictionClause::DoConditionalAssign(TastNodeBase *ASource,
                                                           const TvxConditionalCloneCallback &ACallback,
                                                           const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                           TastGarbage &AGarbage)
{
    // Constraint is not copied here because it is a registered child node; RestrictionType is a
    // plain value and needs the explicit copy.
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<ToraSQLSubQueryRestrictionClause *>(ASource))
        RestrictionType = source->RestrictionType;
}

void ToraSQLSubQueryRestrictionClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // Returning here keeps a constraint name out of the read-only form, since Oracle's grammar
    // offers the name after CHECK OPTION.
    if (RestrictionType == osrWithReadOnly) {
        Keywords(Builder, {"With", "Read", "Only"});
        return;
    }
    // Any restriction type other than osrWithReadOnly ends up here, so a new enum value would be
    // written as a check option until it gets a branch of its own. With a constraint c the text is
    // "With Check Option Constraint c".
    Keywords(Builder, {"With", "Check", "Option"});
    if (Constraint) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Constraint"));
        Builder->Space(3);
        Constraint->BuildSQL(Builder, Format);
    }
}

// --- hierarchical queries -------------------------------------------------------------

void ToraSQLHierarchicalQueryClause::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&StartWith, &StaticClass());
    AList->Add(&ConnectBy, &StaticClass());
}

void ToraSQLHierarchicalQueryClause::DoConditionalAssign(TastNodeBase *ASource,
                                                         const TvxConditionalCloneCallback &ACallback,
                                                         const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                         TastGarbage &AGarbage)
{
    // NoCycle is a flag and not a node, so it is copied separately from the two registered
    // conditions. ToraSQLHierarchicalQueryClause2 has no copy code here and relies on its base for
    // it.
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<ToraSQLHierarchicalQueryClause *>(ASource))
        NoCycle = source->NoCycle;
}

namespace {

// Shared by START WITH and CONNECT BY so that both conditions are laid out alike. ACondition is
// dereferenced at once, so callers test it for null first.
void BuildCondition(TSQLExpressionItem *ACondition, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The indent has to be open before the line break below, so that a condition moved to a new
    // line starts indented. The scope object closes it when the function returns.
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    Builder->NewLineOrSpace(vxNewLineAfterPartKeywords(Format), 1);
    // The condition borrows the WHERE layout. Format may be null, in which case a null layout is
    // passed on instead of reading through the pointer.
    ACondition->BuildSQLCosmetic(Builder, Format, Format ? Format->WhereFormat() : nullptr, 0, false);
}

} // namespace

void ToraSQLHierarchicalQueryClause::BuildStartWith(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // START WITH is optional in a hierarchical query, so a missing condition leaves out the
    // keywords as well.
    if (!StartWith)
        return;
    Keywords(Builder, {"Start", "With"});
    BuildCondition(StartWith, Builder, Format);
}

void ToraSQLHierarchicalQueryClause::BuildConnectBy(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Keywords(Builder, {"Connect", "By"});
    // NOCYCLE belongs between the keywords and the condition, giving "Connect By NoCycle" followed
    // by the condition.
    if (NoCycle) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("NoCycle"));
    }
    if (ConnectBy)
        BuildCondition(ConnectBy, Builder, Format);
}

void ToraSQLHierarchicalQueryClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // START WITH comes first in this class. The separator depends on the same test that
    // BuildStartWith makes, so a query without START WITH does not begin with an empty line or a
    // space.
    BuildStartWith(Builder, Format);
    if (StartWith)
        Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    BuildConnectBy(Builder, Format);
}

void ToraSQLHierarchicalQueryClause2::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The same two parts in the opposite order. Oracle accepts both orders, and having a class for
    // each lets the order be kept when the query is written back.
    BuildConnectBy(Builder, Format);
    if (ConnectBy)
        Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
    BuildStartWith(Builder, Format);
}

// --- FROM parts -------------------------------------------------------------------------

void ToraSQLFromObjectOnly::BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // Brackets the object name alone. The alias stays outside because ToraSQLFromSourceExtender
    // writes it with a separate BuildAlias call after BuildExpression, so object t with alias x
    // gives "Only(t) x".
    Builder->WriteKeyword(QStringLiteral("Only"));
    Builder->WriteSymbol(QStringLiteral("("));
    inherited::BuildExpression(Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

void ToraSQLPartitionClause::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Partition, &StaticClass());
}

void ToraSQLPartitionClause::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                 const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                 TastGarbage &AGarbage)
{
    // PartitionType decides between the two keywords and is a plain value, so it is copied here,
    // while the Partition node is covered by its registration.
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<ToraSQLPartitionClause *>(ASource))
        PartitionType = source->PartitionType;
}

void ToraSQLPartitionClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // Values other than opSubPartition give the Partition keyword. A node p1 gives "Partition(p1)"
    // or "SubPartition(p1)".
    Builder->WriteKeyword(PartitionType == opSubPartition ? QStringLiteral("SubPartition")
                                                          : QStringLiteral("Partition"));
    Builder->WriteSymbol(QStringLiteral("("));
    if (Partition)
        Partition->BuildSQL(Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

void ToraSQLSampleClause::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                              const TvxConditionalCloneMappingCallback &AMappingCallback,
                                              TastGarbage &AGarbage)
{
    // The sample clause has no registered children of its own in this code, so these three values
    // are all it adds to the copy.
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<ToraSQLSampleClause *>(ASource)) {
        Block = source->Block;
        Percent = source->Percent;
        Seed = source->Seed;
    }
}

// With Block set, Percent "10" and Seed "3" the text is "Sample Block (10) Seed (3)". The select
// format is unnamed because nothing here depends on it.
void ToraSQLSampleClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    Builder->WriteKeyword(QStringLiteral("Sample"));
    if (Block) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Block"));
    }
    Builder->Space(3);
    Builder->WriteSymbol(QStringLiteral("("));
    Builder->WriteNumber(Percent);
    Builder->WriteSymbol(QStringLiteral(")"));
    // The seed is tested as text, not as a number: "0" is not empty and is written as a seed,
    // whereas an empty text means that no SEED part was given.
    if (!Seed.isEmpty()) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Seed"));
        Builder->Space(3);
        Builder->WriteSymbol(QStringLiteral("("));
        Builder->WriteNumber(Seed);
        Builder->WriteSymbol(QStringLiteral(")"));
    }
}

// --- MODEL -----------------------------------------------------------------------------

void ToraSQLModelCellReferenceOptions::DoConditionalAssign(TastNodeBase *ASource,
                                                           const TvxConditionalCloneCallback &ACallback,
                                                           const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                           TastGarbage &AGarbage)
{
    // Both options are plain enum values and have to be copied by hand for a clone to write the
    // same text.
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<ToraSQLModelCellReferenceOptions *>(ASource)) {
        NavType = source->NavType;
        UniqueType = source->UniqueType;
    }
}

void ToraSQLModelCellReferenceOptions::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    // The two options are independent. ntIgnore with uqtDimension gives "Ignore Nav Unique
    // Dimension"; either one alone is written without extra spaces, and with neither set the node
    // writes nothing.
    if (NavType != ntNone)
        Keywords(Builder, {NavType == ntIgnore ? "Ignore" : "Keep", "Nav"});
    if (UniqueType == uqtNone)
        return;
    // The separator is needed only when a NAV option was written before; UniqueType is known to be
    // set at this point.
    if (NavType != ntNone)
        Builder->Space(3);
    // uqtNone has already returned, so the other branch stands for the single reference form.
    if (UniqueType == uqtDimension)
        Keywords(Builder, {"Unique", "Dimension"});
    else
        Keywords(Builder, {"Unique", "Single", "Reference"});
}

void ToraSQLModelReturnRowsClause::DoConditionalAssign(TastNodeBase *ASource,
                                                       const TvxConditionalCloneCallback &ACallback,
                                                       const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                       TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<ToraSQLModelReturnRowsClause *>(ASource))
        ReturnRows = source->ReturnRows;
}

void ToraSQLModelReturnRowsClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    // rrUpdated selects "Return Updated Rows"; other values fall back to "Return All Rows", which
    // is also Oracle's default.
    Keywords(Builder, {"Return", ReturnRows == rrUpdated ? "Updated" : "All", "Rows"});
}

void ToraSQLModelColumn::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Expression, &StaticClass());
    AList->Add(&Alias, &StaticClass());
}

void ToraSQLModelColumn::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (Expression)
        Expression->BuildSQL(Builder, Format);
    // The space is tied to the alias, so a column without one ends right after its expression and
    // the comma or bracket that follows sits tight against it.
    if (Alias) {
        Builder->Space(3);
        Alias->BuildSQL(Builder, Format);
    }
}

void ToraSQLModelColumnsList::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // Writes the bare list. The brackets come from ToraSQLModelColumnClauses, which uses the list
    // for partition, dimension and measure columns alike.
    BuildCommaList(this, Builder, Format);
}

void ToraSQLModelColumnClauses::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&PartitionColumns, &StaticClass());
    AList->Add(&Partition, &StaticClass());
    AList->Add(&PartitionAlias, &StaticClass());
    AList->Add(&Columns1, &StaticClass());
    AList->Add(&Columns2, &StaticClass());
}

void ToraSQLModelColumnClauses::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The partition part is optional and ends with its own space, so that DIMENSION BY can follow
    // directly whether or not the part is there.
    if (PartitionColumns) {
        Keywords(Builder, {"Partition", "By"});
        Builder->Space(3);
        Builder->WriteSymbol(QStringLiteral("("));
        BuildChildSQL(PartitionColumns, Builder, false, Format);
        Builder->WriteSymbol(QStringLiteral(")"));
        Builder->Space(3);
    }
    // No Space call separates these two children from the text after them, so the spacing has to
    // come from the true argument. The bracketed lists pass false because a closing bracket
    // follows at once.
    BuildChildSQL(Partition, Builder, true, Format);
    BuildChildSQL(PartitionAlias, Builder, true, Format);
    // Columns1 holds the dimension columns and Columns2 the measures; swapping them would give
    // valid-looking SQL with another meaning. Both keywords are written unconditionally, since a
    // model needs both parts. Lists a, b and c give "Partition By (a) Dimension By (b) Measures
    // (c)".
    Keywords(Builder, {"Dimension", "By"});
    Builder->Space(3);
    Builder->WriteSymbol(QStringLiteral("("));
    BuildChildSQL(Columns1, Builder, false, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Measures"));
    Builder->Space(3);
    Builder->WriteSymbol(QStringLiteral("("));
    BuildChildSQL(Columns2, Builder, false, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

void ToraSQLModelCellAssignment::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&MeasureColumn, &StaticClass());
}

// The node itself is the list of cell subscripts, and MeasureColumn is the name in front. Measure
// s with items 1 and 2 gives "s[1, 2]".
void ToraSQLModelCellAssignment::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildChildSQL(MeasureColumn, Builder, false, Format);
    Builder->WriteSymbol(QStringLiteral("["));
    BuildCommaList(this, Builder, Format);
    Builder->WriteSymbol(QStringLiteral("]"));
}

void ToraSQLModelRuleItem::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&CellAssignment, &StaticClass());
    AList->Add(&OrderByClause, &StaticClass());
    AList->Add(&Expression, &StaticClass());
}

void ToraSQLModelRuleItem::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                               const TvxConditionalCloneMappingCallback &AMappingCallback,
                                               TastGarbage &AGarbage)
{
    // UpdateType here is the setting of a single rule. ToraSQLModelRulesClause has a member of the
    // same name for the whole rule set and copies it separately.
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<ToraSQLModelRuleItem *>(ASource))
        UpdateType = source->UpdateType;
}

void ToraSQLModelRuleItem::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // BuildUpdateType brings its own closing space or writes nothing, so the cell can follow
    // directly. An utUpdate rule for cell s[1] with expression x gives "Update s[1] = x".
    BuildUpdateType(Builder, UpdateType);
    BuildChildSQL(CellAssignment, Builder, false, Format);
    // ORDER BY belongs to the cell on the left side, so it has to be written before the equals
    // sign. The keywords and the list come from two separate calls on the same node.
    if (OrderByClause) {
        Builder->Space(3);
        OrderByClause->BuildOrderByKeywords(Builder, Format);
        Builder->Space(3);
        OrderByClause->BuildSQL(Builder, Format);
    }
    Builder->Space(3);
    Builder->WriteSymbol(QStringLiteral("="));
    Builder->Space(2);
    BuildChildSQL(Expression, Builder, false, Format);
}

void ToraSQLModelRulesClause::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&IterateCount, &StaticClass());
    AList->Add(&IterateUntil, &StaticClass());
}

void ToraSQLModelRulesClause::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                  const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                  TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // The update type and rule order are plain values; the iteration parts are registered child
    // nodes and need no copy here.
    if (auto *source = dynamic_cast<ToraSQLModelRulesClause *>(ASource)) {
        UpdateType = source->UpdateType;
        OrderType = source->OrderType;
    }
}

// Optional parts end with a space instead of starting with one, so the opening bracket of the
// rules is preceded by a single space in each combination. Without options the text is "Rules (r1,
// r2)"; with utUpsert, otAutomatic and a count of 10 it is "Rules Upsert Automatic Order
// Iterate(10) (r1, r2)".
void ToraSQLModelRulesClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("Rules"));
    Builder->Space(3);
    BuildUpdateType(Builder, UpdateType);
    if (OrderType != otNone) {
        // otNone is excluded above, so a value other than otAutomatic is written as sequential
        // order.
        Keywords(Builder, {OrderType == otAutomatic ? "Automatic" : "Sequential", "Order"});
        Builder->Space(3);
    }
    if (IterateCount) {
        Builder->WriteKeyword(QStringLiteral("Iterate"));
        Builder->WriteSymbol(QStringLiteral("("));
        IterateCount->BuildSQL(Builder, Format);
        Builder->WriteSymbol(QStringLiteral(")"));
        Builder->Space(3);
        // UNTIL is nested in the ITERATE branch because the grammar allows it only as an addition
        // to a count. An IterateUntil without IterateCount is not written.
        if (IterateUntil) {
            Builder->WriteKeyword(QStringLiteral("Until"));
            Builder->WriteSymbol(QStringLiteral("("));
            // The stop condition is laid out with the HAVING format, or with a null one when no
            // Format is given.
            IterateUntil->BuildSQLCosmetic(Builder, Format, Format ? Format->HavingFormat() : nullptr, 0, false);
            Builder->WriteSymbol(QStringLiteral(")"));
            Builder->Space(3);
        }
    }
    Builder->WriteSymbol(QStringLiteral("("));
    BuildCommaList(this, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

void ToraSQLModelReference::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Name, &StaticClass());
    AList->Add(&SubQuery, &StaticClass());
    AList->Add(&ColumnClauses, &StaticClass());
    AList->Add(&CellReferenceOptions, &StaticClass());
}

// Written back as read, so that a MODEL clause with reference models keeps
// its meaning.
void ToraSQLModelReference::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // There is no Space call between Name and ON, so the true argument has to supply that space.
    Builder->WriteKeyword(QStringLiteral("Reference"));
    Builder->Space(3);
    BuildChildSQL(Name, Builder, true, Format);
    Builder->WriteKeyword(QStringLiteral("On"));
    Builder->Space(3);
    // Two formats are passed: the one the builder keeps for subqueries in FROM, and that of the
    // surrounding statement. The reference query is thus laid out like a derived table.
    if (SubQuery)
        BuildSQLSubQuery(SubQuery, Builder, Builder->FromSubQueryFormat(), Format);
    Builder->Space(3);
    BuildChildSQL(ColumnClauses, Builder, false, Format);
    if (CellReferenceOptions) {
        Builder->Space(3);
        CellReferenceOptions->BuildSQL(Builder, Format);
    }
}

void ToraSQLModelMain::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Name, &StaticClass());
    AList->Add(&ColumnClauses, &StaticClass());
    AList->Add(&CellReferenceOptions, &StaticClass());
    AList->Add(&RulesClause, &StaticClass());
}

void ToraSQLModelMain::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The MAIN keyword appears together with a name and is left out for an unnamed main model,
    // which then begins with its column clauses.
    if (Name) {
        Builder->WriteKeyword(QStringLiteral("Main"));
        Builder->Space(3);
        Name->BuildSQL(Builder, Format);
        Builder->Space(3);
    }
    // The order is fixed by the grammar: columns, cell reference options, rules. The rules close
    // the model, so they ask for no space after them.
    BuildChildSQL(ColumnClauses, Builder, true, Format);
    BuildChildSQL(CellReferenceOptions, Builder, true, Format);
    BuildChildSQL(RulesClause, Builder, false, Format);
}

void ToraSQLModelClause::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&CellReferenceOptions, &StaticClass());
    AList->Add(&ReturnRows, &StaticClass());
    AList->Add(&MainModel, &StaticClass());
}

void ToraSQLModelClause::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("Model"));
    Builder->Space(3);
    // These options apply to the whole MODEL clause and must come ahead of the models. The main
    // model has its own cell reference options, written in ToraSQLModelMain after its columns.
    BuildChildSQL(CellReferenceOptions, Builder, true, Format);
    BuildChildSQL(ReturnRows, Builder, true, Format);
    // The list items are the reference models, which have to precede the main model. An empty list
    // goes straight on to MainModel.
    for (int i = 0; i < Count(); ++i)
        BuildChildSQL(Items(i), Builder, true, Format);
    BuildChildSQL(MainModel, Builder, false, Format);
}

// --- extenders ---------------------------------------------------------------------------

void ToraSQLSubQueryExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&HierarchicalQueryClause, &StaticClass());
    AList->Add(&ModelClause, &StaticClass());
}

void ToraSQLSubQueryExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The cast picks out the node class whose parts are written below; other nodes keep the
    // inherited text.
    auto *q = dynamic_cast<TSQLSubQuerySelectExpression *>(n);
    if (!q) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    // From here on the select is assembled part by part without the inherited writer, so a part
    // added to the generic select expression must also be called here to show up in Oracle text.
    q->BuildSelectList(Builder, Format);
    q->BuildFromClause(Builder, Format);
    q->BuildWhereClause(Builder, Format);
    // CONNECT BY has its place after WHERE and before GROUP BY. The extender writes the separator
    // itself and does so inside the test, so a plain query gets no extra line.
    if (HierarchicalQueryClause) {
        Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
        HierarchicalQueryClause->BuildSQL(Builder, Format);
    }
    q->BuildGroupByClause(Builder, Format);
    q->BuildHavingClause(Builder, Format);
    // MODEL works on the grouped result, hence its place after HAVING and before ORDER BY.
    if (ModelClause) {
        Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
        ModelClause->BuildSQL(Builder, Format);
    }
    q->BuildOrderByClause(Builder, Format);
}

void ToraSQLFromSourceExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Partition, &StaticClass());
    AList->Add(&Sample, &StaticClass());
    AList->Add(&QueryPartition, &StaticClass());
    AList->Add(&Flashback, &StaticClass());
}

// Kept apart from the other table clauses because it follows the alias, where they precede it.
// ToraSQLFromQueryExtender uses it as well.
void ToraSQLFromSourceExtender::BuildQueryPartition(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (QueryPartition) {
        Builder->Space(3);
        QueryPartition->BuildSQL(Builder, Format);
    }
}

void ToraSQLFromSourceExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    auto *source = dynamic_cast<TSQLFromSource *>(n);
    // A bracketed group holds none of these clauses, and its alias follows
    // the brackets that the group around it writes.
    if (!source || dynamic_cast<TSQLFromGroup *>(source)) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    source->BuildExpression(Builder, Format);
    // Partition, sample and flashback follow the table in this order. The casts give the three
    // members one common type for the loop, and get() lends the pointers while the members keep
    // ownership.
    for (TastNode *part : {static_cast<TastNode *>(Partition.get()), static_cast<TastNode *>(Sample.get()),
                           static_cast<TastNode *>(Flashback.get())}) {
        if (!part)
            continue;
        Builder->Space(3);
        part->BuildSQL(Builder, Format);
    }
    // Oracle expects the alias after the table clauses but before PARTITION BY of a partitioned
    // outer join, so the last two calls cannot change places.
    source->BuildAlias(Builder, Format);
    BuildQueryPartition(Builder, Format);
}

void ToraSQLFromQueryExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&SubQueryRestriction, &StaticClass());
}

void ToraSQLFromQueryExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    auto *query = dynamic_cast<TSQLFromQuery *>(n);
    // Without a restriction there is nothing to put inside the brackets, so the inherited writer
    // does the whole job, including the partition, sample and flashback clauses.
    if (!query || !SubQueryRestriction) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    // The derived table as TSQLFromQuery writes it, the restriction inside
    // its brackets.
    TSQLBuilderSelectFormat *inner = Builder->FromSubQueryFormat();
    // The position is saved before anything is written, so that in dynamic mode the first indent
    // is anchored at the start of the derived table, ahead of a possible LATERAL.
    const bool dynamicIndents = TSQLBuilder::IsDynamicIndentsBuilder(Builder);
    const int pos = Builder->SavePosition();
    if (dynamicIndents)
        Builder->AddIndent(0, pos);
    if (query->SubQuery)
        query->SubQuery->BuildLateral(Builder, Format);
    Builder->WriteSymbol(QStringLiteral("("));
    // One indent is opened here in both modes, on top of the anchor indent of dynamic mode. That
    // makes two to close in dynamic mode and one otherwise, which TClose has to match.
    if (dynamicIndents)
        Builder->AddIndent(1.0, -1);
    else
        Builder->AddIndent(inner->IndentGlobal(), -1);
    if (inner->SubqueryTextFromNewLine())
        Builder->NewLine();
    {
        // Closes the brackets from its destructor, when the inner block ends. The block must
        // therefore end before the table clauses and the alias are written, or they would land
        // inside the brackets.
        struct TClose
        {
            TSQLBuilder *Builder;
            TSQLBuilderSelectFormat *Inner;
            bool Dynamic;
            ~TClose()
            {
                // The inner indent ends before the line break, so the closing bracket returns to
                // the outer level. The anchor indent is ended after the bracket, which is still
                // placed relative to it.
                Builder->EndIndent();
                if (Inner->SubqueryTextFromNewLine())
                    Builder->NewLine();
                Builder->WriteSymbol(QStringLiteral(")"));
                if (Dynamic)
                    Builder->EndIndent();
            }
        } close{Builder, inner, dynamicIndents};
        BuildChildSQL(query->SubQuery, Builder, false, inner);
        // The restriction must follow the complete subquery yet stay within the brackets, as in
        // "(select ... With Read Only)". It uses the inner format like the query it limits.
        Builder->Space(3);
        SubQueryRestriction->BuildSQL(Builder, inner);
    }
    // Repeats the order used in ToraSQLFromSourceExtender, because this path does not go through
    // that writer. A table clause added there has to be added here as well.
    for (TastNode *part : {static_cast<TastNode *>(Partition.get()), static_cast<TastNode *>(Sample.get()),
                           static_cast<TastNode *>(Flashback.get())}) {
        if (!part)
            continue;
        Builder->Space(3);
        part->BuildSQL(Builder, Format);
    }
    query->BuildAlias(Builder, Format);
    BuildQueryPartition(Builder, Format);
}

void ToraWithClauseItemExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&SearchClause, &StaticClass());
    AList->Add(&CycleClause, &StaticClass());
}

void ToraWithClauseItemExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The generic item is written in full first, since SEARCH and CYCLE come after the closing
    // bracket of its query. When both are present, SEARCH must precede CYCLE.
    inherited::BuildSQLForNode(n, Builder, Format);
    for (TastNode *clause : {static_cast<TastNode *>(SearchClause.get()), static_cast<TastNode *>(CycleClause.get())}) {
        if (!clause)
            continue;
        Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
        clause->BuildSQL(Builder, Format);
    }
}

void ToraSQLSelectStatementExtender::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&ForUpdate, &StaticClass());
    AList->Add(&SubQueryRestriction, &StaticClass());
}

void ToraSQLSelectStatementExtender::BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The part writers called below are reached through TSQLSubSelectStatement, so a statement of
    // another class goes to the inherited writer.
    auto *statement = dynamic_cast<TSQLSubSelectStatement *>(n);
    if (!statement) {
        inherited::BuildSQLForNode(n, Builder, Format);
        return;
    }
    // A null Format means no indent. The position is saved before any text is written and is -1
    // when the builder does not use dynamic indents.
    const int indent = Format ? Format->IndentGlobal() : 0;
    const int position = TSQLBuilder::IsDynamicIndentsBuilder(Builder) ? Builder->SavePosition() : -1;
    // Stays open until the function returns, so the closing FOR UPDATE and restriction lines share
    // the indent of the rest of the statement.
    TSQLIndentScope scope(Builder, indent, position);
    // Replaces the inherited writer for the whole statement. The row limiting parts come after
    // ORDER BY, because they depend on the sorted result, and the Oracle clauses come last.
    statement->BuildWithClause(Builder, Format);
    statement->BuildSelects(Builder, Format);
    statement->BuildOrderByClause(Builder, Format);
    statement->BuildResultOffsetClause(Builder, Format);
    statement->BuildFetchFirstClause(Builder, Format);
    for (TastNode *clause :
         {static_cast<TastNode *>(ForUpdate.get()), static_cast<TastNode *>(SubQueryRestriction.get())}) {
        if (!clause)
            continue;
        Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 1);
        clause->BuildSQL(Builder, Format);
    }
}

void RegisterOracleExtenders(TvxBaseSyntaxProvider *AProvider)
{
    // TSQLFromQuery has an entry of its own besides TSQLFromSource because its restriction goes
    // inside the brackets, which ToraSQLFromSourceExtender cannot reach: it has the expression
    // written in a single call. An extender class without an entry here is not attached by this
    // function, so its clauses would need another registration.
    AProvider->RegisterExtender(TSQLFromQuery::StaticClass(), ToraSQLFromQueryExtender::StaticClass());
    AProvider->RegisterExtender(TSQLFromSource::StaticClass(), ToraSQLFromSourceExtender::StaticClass());
    AProvider->RegisterExtender(TSQLSubQuerySelectExpression::StaticClass(), ToraSQLSubQueryExtender::StaticClass());
    AProvider->RegisterExtender(TSQLSelectStatement::StaticClass(), ToraSQLSelectStatementExtender::StaticClass());
    AProvider->RegisterExtender(TSQLWithClauseItem::StaticClass(), ToraWithClauseItemExtender::StaticClass());
}
