#pragma once
// Rule builders of the second pass that several dialects share: the rules of
// the ANSI SELECT statement as the universal and the SQL-92 grammars (and the
// grammars built on SQL-92) write them, which build the same syntax-tree nodes
// in every dialect.
//
// How a dialect uses them:
//   AnsiBuilders::RegisterSelectBuilders<G>(builders);      statements, select
//                                                          list, ORDER BY, GROUP BY
//   AnsiBuilders::RegisterFromBuilders<G>(builders);        FROM, sources, joins
//   AnsiBuilders::RegisterConditionBuilders<G>(builders);   logical expressions
//   AnsiBuilders::RegisterExpressionBuilders<G>(builders);  names, literals,
//                                                          operators, functions
//   AnsiBuilders::RegisterTypeBuilders<G>(builders);        data types
// where G is the dialect grammar's generated <NAME>Grammar::Choices. Then the
// dialect registers what only it has (its start rule, its built-in function
// names, rules of its own) and may replace any shared builder by registering
// its own under the same rule name.
//
// A builder that compares decisions reads them through G's named alternatives
// (G::selectItem::kStar), so the numbers may differ between grammars; it
// checks at compile time that the rule has the shape it reads (the rule's line
// of the grammar's .choices file), so a grammar whose rule reads differently
// does not build until it registers a builder of its own. Builders written
// under "shape-free" read no named alternative: they step over the decisions
// and read sub-rules and tokens in order, whatever the grammar.

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLists.h"
#include "core/vxASTLogical.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxGrammarParser.h"
#include "core/vxQualifiedName.h"
#include "core/vxRuleReader.h"

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <string_view>

class TSQLFromGroup;
class TSQLQualifiedName;
class TastNodeWithList;
class TvxBaseSQLContext;

namespace AnsiBuilders {

// Token lists made by the builders add tokens without a space before them
// and with this new-line index.
constexpr int kNewLine = 2;

// Whether a grammar's rule has the choice points a shared builder reads.
constexpr bool HasShape(const char *ARuleShape, std::string_view AShape)
{
    return std::string_view(ARuleShape) == AShape;
}

// The bits of the given alternatives, for TvxRuleBuilders::Register's
// AHandsOn (alternatives of which a builder hands a lone sub-rule's node on).
constexpr uint64_t Alternatives(std::initializer_list<int> AAlternatives)
{
    uint64_t bits = 0;
    for (int a : AAlternatives)
        bits |= uint64_t(1) << a;
    return bits;
}
// Every alternative (and a rule without alternatives) hands on.
constexpr uint64_t kHandsOn = TvxRuleBuilders::kAllAlternatives;

// --- helpers ------------------------------------------------------------------

// The aggregate test of the second pass: prefixed, plain and custom aggregates
// of the SQL context, in this order; without a dialect, the five standard
// aggregates.
bool IsAggregateName(TvxBaseSQLContext *AContext, TSQLQualifiedName *AName);
// IsAggregateName; an aggregate's name takes the spelling of the dialect's
// list (AggregateNormalize) when the context has a dialect.
bool NormalizeIfAggregateName(TvxBaseSQLContext *AContext, TSQLQualifiedName *AName);
// A quoted identifier's name: the text between the first and the last
// character, each doubled closing character reduced to one.
QString Unquote(QStringView AText);
// A token's text as written, and a quoted identifier token's name (Unquote),
// both shared with earlier tokens of the same text where they can be. The
// reference holds until the next call of the same function in this thread:
// copy the text (a node's text) before that.
const QString &SharedTokenText(const TvxToken *AToken);
const QString &SharedUnquotedText(const TvxToken *AToken);
// An operator token's text as written (a constant text for the usual ones).
QString OperatorText(const TvxToken *AToken);
// "(" number ")" into a token list.
void AddBracketedNumber(TvxRuleReader &r, TastNodeWithList *AList);
// "(" number [ "," number ] ")" into a token list (the option read here).
void AddPrecisionAndScale(TvxRuleReader &r, TastNodeWithList *AList);

// --- shape-free builders -------------------------------------------------------

// The start rule of a grammar (`UNIVERSAL`, `SQL92` = `selectStatement`):
// builds the statement and drops it; no entry runs it.
TvxOwned<TastNode> BuildStartRule(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// `identifier` { "." `identifier` } in any nesting of options: a name node of
// class T (TSQLDatabaseObject, TSQLObjectColumn, TSQLQualifiedName). Each
// identifier goes to index 0 as it is read, so the last part written ends at
// index 0; the dots are not kept.
template <class T>
TvxOwned<TastNode> BuildDottedName(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    TvxOwned<T> name = r.New<T>();
    for (const TvxConcreteNode::TItem &item : ANode.Items()) {
        if (item.IsToken())
            continue;
        TvxOwned<TastNode> part(AParser.Build(*item.Node));
        name->Insert(0, std::move(part));
    }
    return name;
}
// `operand` { ( op | op ... ) `operand` }: a left-associative chain of
// binary operators, the operator kept as written.
TvxOwned<TastNode> BuildBinaryChain(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// `operand` { OP `operand` }: the operand alone, or a TCollection
// (TSQLExpressionOr, TSQLExpressionAnd) of every operand.
template <class TCollection>
TvxOwned<TastNode> BuildLogicalChain(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLExpressionItem> first = r.Node<TSQLExpressionItem>();
    if (!r.Taken())
        return first;
    TvxOwned<TCollection> chain = r.New<TCollection>();
    chain->Add(std::move(first));
    do {
        r.Token();
        chain->Add(r.Node<TSQLExpressionItem>());
    } while (r.Taken());
    return chain;
}
// A rule that is one other rule (`expression` = `expressionAdd`): its node.
TvxOwned<TastNode> BuildSubExpression(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// `expression` { "," `expression` }
TvxOwned<TastNode> BuildExpressionsList(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// *string*
TvxOwned<TastNode> BuildStringLiteral(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// ( "=" | "<>" | ... ): the operator as written.
TvxOwned<TastNode> BuildComparisonOperator(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// SUBSTRING "(" `expression` FROM `expression` [ FOR `expression` ] ")"
TvxOwned<TastNode> BuildSubstringFunction(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// CAST "(" `expression` AS `SQLType` ")"
TvxOwned<TastNode> BuildCastFunction(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// `qualifiedName`: a user-defined type.
TvxOwned<TastNode> BuildSQLTypeUser(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// ( NAME | NAME ... ): a one-part name holding the built-in name of the
// alternative taken, from ANames (one per alternative, in grammar order).
TvxOwned<TastNode> BuildBuiltInFunctionName(TvxGrammarParser &AParser, const TvxConcreteNode &ANode,
                                   const char *const *ANames, int ACount);
// ( WORD | WORD ... ): a keyword token with the fixed spelling of the
// alternative taken, from AWords (one per alternative, in grammar order).
TvxOwned<TastNode> BuildKeywordOf(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, const char *const *AWords,
                                  int ACount);
// [ `selectItem` { "," `selectItem` } ]
TvxOwned<TastNode> BuildSelectList(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// ORDER BY `orderByItem` { "," `orderByItem` }
TvxOwned<TastNode> BuildOrderByClause(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// GROUP BY `expression` { "," `expression` }
TvxOwned<TastNode> BuildGroupByList(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// FROM [ `tableSource` ]
TvxOwned<TastNode> BuildFromClause(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// `subTableSource` { `joinedTable` } or `subTableSource` { "," `subTableSource` }:
// a TSQLFromGroup.
TvxOwned<TastNode> BuildTableSource(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// The same rule's sources added to a group the caller made.
void FillTableSource(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLFromGroup *ATarget);
// [ AS ] `identifier`
TvxOwned<TastNode> BuildAliasObject(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// `keywordAsIdentifier` makes nothing: `identifier` reads its keyword.
TvxOwned<TastNode> BuildNothing(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);

// --- registration per area (vxAnsiBuilders<Area>.h) ----------------------------

template <class G>
void RegisterSelectBuilders(TvxRuleBuilders &ABuilders);
template <class G>
void RegisterFromBuilders(TvxRuleBuilders &ABuilders);
template <class G>
void RegisterConditionBuilders(TvxRuleBuilders &ABuilders);
template <class G>
void RegisterExpressionBuilders(TvxRuleBuilders &ABuilders);
template <class G>
void RegisterTypeBuilders(TvxRuleBuilders &ABuilders);
// EXTRACT, SUBSTRING ... FROM ... FOR and TRIM ... FROM with their date-time
// fields, where a grammar writes them as SQL-92 does.
template <class G>
void RegisterSpecialFunctionBuilders(TvxRuleBuilders &ABuilders);

} // namespace AnsiBuilders

#include "dialects/common/vxAnsiBuildersConditions.h"
#include "dialects/common/vxAnsiBuildersExpressions.h"
#include "dialects/common/vxAnsiBuildersFrom.h"
#include "dialects/common/vxAnsiBuildersFunctions.h"
#include "dialects/common/vxAnsiBuildersSelect.h"
#include "dialects/common/vxAnsiBuildersTypes.h"
