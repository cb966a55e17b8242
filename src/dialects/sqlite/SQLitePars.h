#pragma once
// Parser of the SQLite dialect. The grammar (SQLite.grammar, resource
// ":/GRAMMAR/SQLite") runs on the shared grammar engine. Rules that build the
// same nodes as the ANSI rules of the same name use the shared builders of
// src/dialects/common (AnsiBuilders); the rules SQLite has on its own (LIMIT,
// COLLATE, windows, its comparison levels, IN over a table, ROWID, its
// constants and data types) are built here.
//
// SQLiteGrammar.h is generated from the grammar at build time: the rule
// enumeration (srselectStatement, ...) and the named alternatives the
// builders compare decisions with (SQLiteGrammar::limitClause::kComma, ...).

#include "core/vxGrammarParser.h"
#include "SQLiteGrammar.h"
#include "dialects/sqlite/SQLiteScan.h"

class SQLiteParser : public TvxGrammarParser
{
public:
    SQLiteParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);

    // The dialect's grammar, loaded once per process from its resource.
    static const TvxGrammar &GrammarTables();
    // The conditions the grammar names: notBeforePredicate, looseCompare and
    // looseOrder.
    static const TvxPredicateTable &Predicates();
    // Builders of syntax-tree nodes per rule (the second pass).
    static const TvxRuleBuilders &RuleBuilders();

    // The way calculation of every rule (selectStatementWayCalc, ...).
#define SQLITE_RULE_WAYCALC(name)                                                                                    \
    void name##WayCalc(TvxWayPointsList &ends) { RuleWayCalc(static_cast<int>(sr##name), ends); }
    SQLite_GRAMMAR_RULES(SQLITE_RULE_WAYCALC)
#undef SQLITE_RULE_WAYCALC
};
