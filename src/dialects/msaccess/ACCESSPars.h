#pragma once
// Parser of the MS Access dialect (Jet 3 and Jet 4 SQL). The grammar
// (ACCESS.grammar, resource ":/GRAMMAR/ACCESS") runs on the shared grammar
// engine; rules written as in the ANSI grammars use the builders of
// src/dialects/common, ACCESSBuilders.cpp builds the rest (TOP and INTO into
// the block's extender, the one-level expressions and conditions, column
// references with "!" and "$" qualifiers, the built-in names, CONVERT,
// constants).
//
// ServerVersion is 3 for Jet 3 and 4 for Jet 4 (the provider sets it): a
// derived table in FROM needs 4. The provider's DenyIntoClause bars INTO.

#include "ACCESSGrammar.h"
#include "core/vxGrammarParser.h"
#include "dialects/msaccess/ACCESSScan.h"

class ACCESSParser : public TvxGrammarParser
{
public:
    ACCESSParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);

    static const TvxGrammar &GrammarTables();
    static const TvxPredicateTable &Predicates();
    static const TvxRuleBuilders &RuleBuilders();

#define ACCESS_RULE_WAYCALC(name) \
    void name##WayCalc(TvxWayPointsList &ends) \
    { \
        RuleWayCalc(static_cast<int>(ar##name), ends); \
    }
    ACCESS_GRAMMAR_RULES(ACCESS_RULE_WAYCALC)
#undef ACCESS_RULE_WAYCALC
};

namespace ACCESSBuilders {
void Register(TvxRuleBuilders &ABuilders);
// The written form of a built-in function name, given in any letter case
// (Left$ for "LEFT$"); empty when the name is none.
QString BuiltInSpelling(QStringView AName);
} // namespace ACCESSBuilders
