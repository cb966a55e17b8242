#pragma once
// The ANSI SQL-92 dialect, shown to users as "ANSI SQL92".
//
// It parses with the SQL-92 scanner and parser, keeps the base provider's
// answers to every capability question, and can read the catalog through the
// standard INFORMATION_SCHEMA views (UseInformationSchema) instead of the
// metadata provider's own catalog calls. It never claims a connected server,
// so the automatic choice of a dialect never picks it.

#include "core/vxBaseSyntaxProvider.h"

class TvxSyntaxProvidersList;

class TvxSQL92SyntaxProvider : public TvxBaseSyntaxProvider
{
    Q_OBJECT
    Q_PROPERTY(TvxIdentCaseSensitivity IdentCaseSens READ IdentCaseSens WRITE SetIdentCaseSens)
    Q_PROPERTY(bool UseInformationSchema READ UseInformationSchema WRITE SetUseInformationSchema)
    Q_PROPERTY(bool SupportSchemas READ SupportSchemas WRITE SetSupportSchemas)
    Q_PROPERTY(bool SupportDatabases READ SupportDatabases WRITE SetSupportDatabases)
    Q_CLASSINFO("default:IdentCaseSens", "icsNonSensitive")
    Q_CLASSINFO("default:UseInformationSchema", "false")
    Q_CLASSINFO("default:SupportSchemas", "true")
    Q_CLASSINFO("default:SupportDatabases", "true")

public:
    Q_INVOKABLE explicit TvxSQL92SyntaxProvider(QObject *AOwner = nullptr);

    // The base copy; from another SQL-92 provider also IdentCaseSens and
    // UseInformationSchema (the support flags stay as they are).
    void Assign(QObject *ASource) override;

    // --- published
    // Read tables, views, relations, the default database and fields through
    // INFORMATION_SCHEMA queries.
    bool UseInformationSchema() const { return fUseInformationSchema; }
    void SetUseInformationSchema(bool AValue) { fUseInformationSchema = AValue; }
    // The answers of IsSupportDatabases and IsSupportSchemas; every catalog
    // load sets them from the objects it brought.
    bool SupportDatabases() const { return fSupportDatabases; }
    void SetSupportDatabases(bool AValue) { fSupportDatabases = AValue; }
    bool SupportSchemas() const { return fSupportSchemas; }
    void SetSupportSchemas(bool AValue) { fSupportSchemas = AValue; }

    // --- overridden operations
    TvxBaseScannerClass GetScannerClass() const override;
    TvxBaseParserClass GetParserClass() const override;
    std::vector<int> GetStringTokenIds() const override;
    void GetBuiltinFunctionNames(QStringList &Names) override;
    void GetUnionOperatorsList(QStringList &sl) override;
    bool IsSupportDatabases() const override { return fSupportDatabases; }
    bool IsSupportSchemas() const override { return fSupportSchemas; }
    QString GetEditPropsFormClass(QObject *ForObj) override;
    QString ServerName() const override;
    void NotifyMetadataObjectsLoaded(QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                                     TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase) override;
    void LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                             TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                             TSQLQualifiedName *ADatabase) override;
    void LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                               TSQLQualifiedName *ADatabase) override;
    // With UseInformationSchema, the columns of INFORMATION_SCHEMA.COLUMNS
    // with the primary key; nothing otherwise. Failures reach the caller.
    void LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataObject *AMetadataObject) override;
    TSQLQualifiedName *GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection) override;
    bool IsFixedSizeType(const QString &ATypeName) override;

private:
    bool fUseInformationSchema = false;
    bool fSupportDatabases = true;
    bool fSupportSchemas = true;
};

// Registers TvxSQL92SyntaxProvider in the syntax-provider registry.
void RegisterSQL92SyntaxProvider(TvxSyntaxProvidersList *ARegistry);
