// The builder core as a query provider: its parameters and its statistics.

#include "core/vxAST.h"
#include "core/vxASTStatements.h"
#include "core/vxSQLContext.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryStatistics.h"

TSQLSubSelectStatement *TvxQueryBuilderCore::GetResultAst()
{
    return ResultQueryAST();
}

TvxParametersList *TvxQueryBuilderCore::Parameters()
{
    if (!fParameters)
        fParameters = std::make_unique<TvxParametersList>(this);
    return fParameters.get();
}

TvxQueryStatistics *TvxQueryBuilderCore::QueryStatistics()
{
    if (!fStatistics) {
        fStatistics = std::make_unique<TvxQueryStatistics>(this, fSQLContext.get());
        fStatistics->SetStatisticsInvalid();
    }
    if (!fResultQueryAST) {
        RebuildResultQueryAST();
    }
    if (!fStatistics->StatisticsValid())
        RecalculateStatistics();
    return fStatistics.get();
}

void TvxQueryBuilderCore::InvalidateStatistics()
{
    if (fStatistics)
        fStatistics->SetStatisticsInvalid();
}

void TvxQueryBuilderCore::RecalculateStatistics()
{
    if (fDestroying || !fStatistics)
        return;
    TSQLSelectStatement *statement = ResultQueryAST();
    if (!statement) {
        fStatistics->LoadFromStatement(nullptr);
        return;
    }
    statement->PrepareCalcStatisticsRecursive();
    // Each round merges what the round before made known (common table
    // expressions before their readers); it ends when nothing is added.
    for (int round = 0; round < 64 && statement->CalcStatisticsRecursive() > 0; ++round) {
    }
    fStatistics->LoadFromStatement(statement);
}
