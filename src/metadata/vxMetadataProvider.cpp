#include "metadata/vxMetadataProvider.h"

#include "metadata/vxMetadataObjects.h"
#include "platform/Exception.h"

using namespace vxplatform;

TvxBaseMetadataProvider::TvxBaseMetadataProvider(QObject *AOwner) : QObject(AOwner) {}

TvxBaseMetadataProvider::~TvxBaseMetadataProvider() = default;

void TvxBaseMetadataProvider::LoadMetadataForTable(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                   TvxMetadataTable *AMetadataTable)
{
    VX_ASSERT(ASQLContext != nullptr && AMetadataTable != nullptr);
    if (CanExecSQL())
        LoadFieldsForTableFromDriver(ASQLContext, AConnection, AMetadataTable);
}

void TvxBaseMetadataProvider::LoadMetadataForView(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                  TvxMetadataView *AMetadataView)
{
    VX_ASSERT(ASQLContext != nullptr && AMetadataView != nullptr);
    if (CanExecSQL())
        LoadFieldsForViewFromDriver(ASQLContext, AConnection, AMetadataView);
}

void TvxBaseMetadataProvider::LoadMetadataForProcedure(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                       TvxMetadataProcedure *AMetadataProcedure)
{
    VX_ASSERT(ASQLContext != nullptr && AMetadataProcedure != nullptr);
    if (!CanExecSQL())
        return;
    TvxUpdateScope scope(AMetadataProcedure);
    LoadParamsForProcedureFromDriver(ASQLContext, AConnection, AMetadataProcedure);
    LoadFieldsForProcedureFromDriver(ASQLContext, AConnection, AMetadataProcedure);
}

void TvxBaseMetadataProvider::LoadMetadataForSynonym(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                     TvxMetadataSynonym *AMetadataSynonym)
{
    VX_ASSERT(ASQLContext != nullptr && AMetadataSynonym != nullptr);
    if (CanExecSQL())
        LoadFieldsForSynonymFromDriver(ASQLContext, AConnection, AMetadataSynonym);
}

void TvxBaseMetadataProvider::LoadFieldsForObjectFromDriver(TvxBaseSQLContext *ASQLContext, QObject *,
                                                            TvxMetadataObject *AMetadataObject)
{
    VX_ASSERT(ASQLContext != nullptr && AMetadataObject != nullptr);
}

void TvxBaseMetadataProvider::LoadFieldsForTableFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                           TvxMetadataTable *AMetadataTable)
{
    LoadFieldsForObjectFromDriver(ASQLContext, AConnection, AMetadataTable);
}

void TvxBaseMetadataProvider::LoadFieldsForViewFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                          TvxMetadataView *AMetadataView)
{
    LoadFieldsForObjectFromDriver(ASQLContext, AConnection, AMetadataView);
}

void TvxBaseMetadataProvider::LoadParamsForProcedureFromDriver(TvxBaseSQLContext *ASQLContext, QObject *,
                                                               TvxMetadataProcedure *AMetadataProcedure)
{
    VX_ASSERT(ASQLContext != nullptr && AMetadataProcedure != nullptr);
}

void TvxBaseMetadataProvider::LoadFieldsForProcedureFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                               TvxMetadataProcedure *AMetadataProcedure)
{
    LoadFieldsForObjectFromDriver(ASQLContext, AConnection, AMetadataProcedure);
}

void TvxBaseMetadataProvider::LoadFieldsForSynonymFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                             TvxMetadataSynonym *AMetadataSynonym)
{
    LoadFieldsForObjectFromDriver(ASQLContext, AConnection, AMetadataSynonym);
}
