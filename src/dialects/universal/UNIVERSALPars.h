#pragma once
// Parser of the universal dialect. The grammar lives in the resource
// ":/GRAMMAR/UNIVERSAL" and runs on the shared grammar engine; the conditions
// that the grammar text names as predicates are registered here.
//
// First pass: every grammar rule has its way calculation, <rule>WayCalc, and
// the nine entry operations run the rules selectStatement, subSelectStatement,
// dbObject, expression, selectItem, expressionLogical, subTableSource,
// identifier and expressionsList. Second pass: the winning way is replayed
// into a concrete tree (Replay / ReplayEntry / ParseTree of the engine) and
// turned into syntax-tree nodes by the rule builders of RuleBuilders().

#include "core/vxGrammarParser.h"
#include "dialects/universal/UNIVERSALScan.h"

#include <QString>

// The rules of the universal grammar, in the order of the grammar text.
#define UNIVERSAL_GRAMMAR_RULES(X)                                                                                   \
    X(UNIVERSAL)                                                                                                     \
    X(selectStatement)                                                                                               \
    X(queryExpression)                                                                                               \
    X(orderByClause)                                                                                                 \
    X(subSelectStatement)                                                                                            \
    X(orderByItem)                                                                                                   \
    X(expression)                                                                                                    \
    X(subQueryExpression)                                                                                            \
    X(querySpecification)                                                                                            \
    X(selectClause)                                                                                                  \
    X(fromClause)                                                                                                    \
    X(expressionLogical)                                                                                             \
    X(groupByList)                                                                                                   \
    X(selectList)                                                                                                    \
    X(selectItem)                                                                                                    \
    X(aliasExpression)                                                                                               \
    X(dbObject)                                                                                                      \
    X(tableSource)                                                                                                   \
    X(subTableSource)                                                                                                \
    X(joinedTable)                                                                                                   \
    X(aliasObject)                                                                                                   \
    X(functionParametersList)                                                                                        \
    X(identifier)                                                                                                    \
    X(stringLiteral)                                                                                                 \
    X(expressionsList)                                                                                               \
    X(expressionAnd)                                                                                                 \
    X(expressionNot)                                                                                                 \
    X(expressionLogicalTerm)                                                                                         \
    X(comparisonOperator)                                                                                            \
    X(expressionCompWithSet)                                                                                         \
    X(expressionParameter)                                                                                           \
    X(expressionAdd)                                                                                                 \
    X(expressionFactor)                                                                                              \
    X(expressionUnary)                                                                                               \
    X(expressionTerm)                                                                                                \
    X(constant)                                                                                                      \
    X(dbColumn)                                                                                                      \
    X(SQLFunction)                                                                                                   \
    X(SubstringFunction)                                                                                             \
    X(caseFunction)                                                                                                  \
    X(castFunction)                                                                                                  \
    X(odbcDateTime)                                                                                                  \
    X(odbcGuid)                                                                                                      \
    X(odbcStoredProcCall)                                                                                            \
    X(odbcFunCall)                                                                                                   \
    X(nonSecondDatetimeField)                                                                                        \
    X(SQLTypeUser)                                                                                                   \
    X(qualifiedName)                                                                                                 \
    X(SQLType)                                                                                                       \
    X(startField)                                                                                                    \
    X(endField)                                                                                                      \
    X(singleDatetimeField)                                                                                           \
    X(builtInFunctionName)                                                                                           \
    X(keywordAsIdentifier)

// Rule indexes of the universal grammar (urselectStatement, ...).
enum TUNIVERSALRule : int {
#define UNIVERSAL_RULE_ENUM(name) ur##name,
    UNIVERSAL_GRAMMAR_RULES(UNIVERSAL_RULE_ENUM)
#undef UNIVERSAL_RULE_ENUM
    urRuleCount
};

class UNIVERSALParser : public TvxGrammarParser
{
public:
    UNIVERSALParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);

    // The dialect's grammar, loaded once per process from its resource.
    static const TvxGrammar &GrammarTables();
    // The conditions the grammar names: notBeforePredicate, looseLeftOperand
    // and booleanComparison.
    static const TvxPredicateTable &Predicates();
    // Builders of syntax-tree nodes per rule (the second pass).
    static const TvxRuleBuilders &RuleBuilders();

    // The way calculation of every rule (selectStatementWayCalc, ...).
#define UNIVERSAL_RULE_WAYCALC(name)                                                                                 \
    void name##WayCalc(TvxWayPointsList &ends) { RuleWayCalc(static_cast<int>(ur##name), ends); }
    UNIVERSAL_GRAMMAR_RULES(UNIVERSAL_RULE_WAYCALC)
#undef UNIVERSAL_RULE_WAYCALC
};
