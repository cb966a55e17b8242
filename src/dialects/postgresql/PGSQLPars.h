#pragma once
// Parser of the PostgreSQL dialect. The grammar (PGSQL.grammar, resource
// ":/GRAMMAR/PGSQL") runs on the shared grammar engine; the rules that build
// the same nodes as the ANSI grammars use the shape-free builders of
// src/dialects/common, the others are built here (PGSQLPars.cpp: statements,
// sources and conditions; PGSQLParsValues.cpp: value expressions, calls,
// literals and types).
//
// ComparisonOperators holds the comparison operators the host declared on
// the provider (copied before every parse): an operand never starts with one
// of them, so a criteria cell may begin with one ("~~ 'a%'").

#include "core/vxGrammarParser.h"
#include "PGSQLGrammar.h"
#include "dialects/postgresql/PGSQLScan.h"

#include <QStringList>

#include <vector>

class PGSQLParser : public TvxGrammarParser
{
public:
    PGSQLParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);

    static const TvxGrammar &GrammarTables();
    static const TvxPredicateTable &Predicates();
    static const TvxRuleBuilders &RuleBuilders();

    const QStringList &ComparisonOperators() const { return fComparisonOperators; }
    // Copies the lines (the caller keeps its list).
    void SetComparisonOperators(const QStringList &AValue) { fComparisonOperators = AValue; }

    // The aggregate names this parse has met, each with the one token the
    // context made of it. A call names the same few aggregates again and
    // again: the ones met before are spelled from here instead of being
    // looked up and copied from the context's lists once more.
    struct TKnownAggregate
    {
        QString Text;           // the name as written (one identifier)
        bool CaseSensitive;     // whether it was quoted
        QString Spelling;       // the built-in token the context gave it
        TvxPos Position;        // that token's position
    };
    const TKnownAggregate *KnownAggregate(const QString &AText, bool ACaseSensitive) const;
    void KeepAggregate(TKnownAggregate AKnown) { fKnownAggregates.push_back(std::move(AKnown)); }

#define PGSQL_RULE_WAYCALC(name)                                                                                     \
    void name##WayCalc(TvxWayPointsList &ends) { RuleWayCalc(static_cast<int>(pr##name), ends); }
    PGSQL_GRAMMAR_RULES(PGSQL_RULE_WAYCALC)
#undef PGSQL_RULE_WAYCALC

private:
    QStringList fComparisonOperators;
    std::vector<TKnownAggregate> fKnownAggregates;
};

// Builders of the value rules (PGSQLParsValues.cpp), registered with the others.
void RegisterPGSQLValueBuilders(TvxRuleBuilders &ABuilders);
// The spelling of a built-in function of the dialect's list, given in any
// letter case; empty when it is none (vxPGSQLSynProvider.cpp).
QString PGSQLBuiltinFunctionSpelling(const QString &AName);
