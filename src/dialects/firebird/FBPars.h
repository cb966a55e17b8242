#pragma once
// Parser of the Firebird dialect. The grammar (FB.grammar, resource
// ":/GRAMMAR/FB") runs on the shared grammar engine; the server version
// gates CASE (1.5), derived tables (2.0) and SIMILAR TO (2.5) through
// predicates. The rules it writes as the InterBase grammar does are built by
// the InterBase family's builders (dialects/interbase/IBBuilders.h); WITH,
// AT TIME ZONE, IIF, DATEADD, DATEDIFF, OVERLAY, POSITION and the PLAN token
// lists are built here.
//
// ServerVersion is 10, 15, 20, 25, 30 or 40 (Firebird 1.0 ... 4.0); the
// provider sets it.

#include "core/vxGrammarParser.h"
#include "FBGrammar.h"
#include "dialects/firebird/FBScan.h"

class FBParser : public TvxGrammarParser
{
public:
    FBParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);

    static const TvxGrammar &GrammarTables();
    static const TvxPredicateTable &Predicates();
    static const TvxRuleBuilders &RuleBuilders();

#define FB_RULE_WAYCALC(name)                                                                                        \
    void name##WayCalc(TvxWayPointsList &ends) { RuleWayCalc(static_cast<int>(fr##name), ends); }
    FB_GRAMMAR_RULES(FB_RULE_WAYCALC)
#undef FB_RULE_WAYCALC
};
