#pragma once
// The builders of the universal parser's second pass, split by grammar area:
//   UNIVERSALParsSelect.cpp       statements, query expressions, select list,
//                                 ORDER BY and GROUP BY
//   UNIVERSALParsFrom.cpp         FROM, table sources and joins
//   UNIVERSALParsConditions.cpp   logical expressions and predicates
//   UNIVERSALParsExpressions.cpp  names, literals, operators and functions
//   UNIVERSALParsTypes.cpp        data types and interval fields
// UNIVERSALParser::RuleBuilders() (UNIVERSALPars.cpp) registers every area.
//
// The builders under "Generic builders" never compare a decision with the
// universal grammar's named alternatives: they only step over decisions and
// read sub-rules and tokens in order. A rule of another grammar with the same
// shape (given above each) builds the same nodes with them.

#include "core/vxAST.h"
#include "core/vxASTExpressions.h"
#include "core/vxGrammarParser.h"
#include "core/vxRuleReader.h"

#include <QString>

class TSQLSubQuerySelectExpression;
class TSQLFromGroup;

namespace UniversalBuilders {

// Token lists made by the builders add tokens without a space before them
// and with this new-line index.
constexpr int kNewLine = 2;

// --- registration per area ---------------------------------------------------

void RegisterSelectBuilders(TvxRuleBuilders &ABuilders);
void RegisterFromBuilders(TvxRuleBuilders &ABuilders);
void RegisterConditionBuilders(TvxRuleBuilders &ABuilders);
void RegisterExpressionBuilders(TvxRuleBuilders &ABuilders);
void RegisterTypeBuilders(TvxRuleBuilders &ABuilders);

// --- generic builders --------------------------------------------------------

// `identifier` { "." `identifier` } in any nesting of options: a name node
// of class T (TSQLDatabaseObject, TSQLObjectColumn, TSQLQualifiedName). Each
// identifier goes to index 0 as it is read, so the last part written ends at
// index 0; the dots are not kept.
template <class T>
TastNode *BuildDottedName(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    TvxOwned<T> name = r.New<T>();
    for (const TvxConcreteNode::TItem &item : ANode.Items()) {
        if (item.IsToken())
            continue;
        TvxOwned<TastNode> part(AParser.Build(*item.Node));
        name->Insert(0, part.release());
    }
    return name.release();
}

// `operand` { ( op | op ... ) `operand` }: a left-associative chain of
// binary operators, the operator kept as written.
TastNode *BuildBinaryChain(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);

// `operand` { OP `operand` }: the operand alone, or a TCollection
// (TSQLExpressionOr, TSQLExpressionAnd) of every operand.
template <class TCollection>
TastNode *BuildLogicalChain(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)
{
    TvxRuleReader r(AParser, ANode);
    TvxOwned<TSQLExpressionItem> first = r.Node<TSQLExpressionItem>();
    if (!r.Taken())
        return first.release();
    TvxOwned<TCollection> chain = r.New<TCollection>();
    chain->Add(first.release());
    do {
        r.Token();
        chain->Add(r.Node<TSQLExpressionItem>().release());
    } while (r.Taken());
    return chain.release();
}

// A rule that is one expression rule (`expression` = `expressionAdd`): that
// rule's node.
TastNode *BuildSubExpression(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);

// `expression` { "," `expression` }
TastNode *BuildExpressionsList(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// [ ( `expression` | `expressionLogical` ) { "," `expression` } ]
TastNode *BuildFunctionParametersList(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// *string*
TastNode *BuildStringLiteral(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// ( "=" | "<>" | ... ): the operator as written.
TastNode *BuildComparisonOperator(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// SUBSTRING "(" `expression` FROM `expression` [ FOR `expression` ] ")"
TastNode *BuildSubstringFunction(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// CAST "(" `expression` AS `SQLType` ")"
TastNode *BuildCastFunction(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// `qualifiedName`: a user-defined type.
TastNode *BuildSQLTypeUser(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);

// [ `selectItem` { "," `selectItem` } ]
TastNode *BuildSelectList(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// ORDER BY `orderByItem` { "," `orderByItem` }
TastNode *BuildOrderByClause(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// GROUP BY `expression` { "," `expression` }
TastNode *BuildGroupByList(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);

// FROM [ `tableSource` ]
TastNode *BuildFromClause(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// `subTableSource` { `joinedTable` }: a TSQLFromGroup.
TastNode *BuildTableSource(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);
// The same rule's sources added to a group the caller made.
void FillTableSource(TvxGrammarParser &AParser, const TvxConcreteNode &ANode, TSQLFromGroup *ATarget);
// [ AS ] `identifier`
TastNode *BuildAliasObject(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);

} // namespace UniversalBuilders
