#pragma once
// Parser of the MS SQL Server dialect. The grammar (MSSQL.grammar, resource
// ":/GRAMMAR/MSSQL") runs on the shared grammar engine; the conditions it
// names (server versions, the provider's INTO switch, non-strict conditions)
// are predicates registered here, and the rules that build the same nodes as
// the ANSI rules of the same name use the shared builders of
// src/dialects/common. The dialect's own rules (TOP, INTO, COMPUTE, FOR,
// OPTION, hints, APPLY, PIVOT, full-text sources, COLLATE, AT TIME ZONE,
// method calls, window clauses, CONVERT, IIF, the date functions, PARSE and
// the system values) are built in MSSQLBuilders.cpp.
//
// ServerVersion is the server's major version (7 = 7.0, 8 = 2000, 9 = 2005,
// 10 = 2008, 11 = 2012 ... 16 = 2022); the provider sets it.

#include "core/vxGrammarParser.h"
#include "MSSQLGrammar.h"
#include "dialects/mssql/MSSQLScan.h"

class MSSQLParser : public TvxGrammarParser
{
public:
    MSSQLParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);

    // The dialect's grammar, loaded once per process from its resource.
    static const TvxGrammar &GrammarTables();
    // The conditions the grammar names.
    static const TvxPredicateTable &Predicates();
    // Builders of syntax-tree nodes per rule (the second pass).
    static const TvxRuleBuilders &RuleBuilders();

#define MSSQL_RULE_WAYCALC(name)                                                                                     \
    void name##WayCalc(TvxWayPointsList &ends) { RuleWayCalc(static_cast<int>(mr##name), ends); }
    MSSQL_GRAMMAR_RULES(MSSQL_RULE_WAYCALC)
#undef MSSQL_RULE_WAYCALC
};

// The builders of the dialect's own rules (MSSQLBuilders.cpp), for a grammar
// that builds on this one.
namespace MSSQLBuilders {
void Register(TvxRuleBuilders &ABuilders);
// The fixed spelling of a keyword of the FOR, OPTION and hint clauses
// ("xmldata" -> "XmlData"); other words get a capital first letter.
QString KeywordSpelling(const QString &AWord);
} // namespace MSSQLBuilders

// Whether the provider of a SQL context denies SELECT ... INTO (answered by
// the Transact-SQL providers; false for any other).
bool MSSQLDenyIntoClause(TvxBaseSQLContext *ASQLContext);
