#pragma once
// The ANSI SQL-89 dialect, shown to users as "ANSI SQL89".
//
// It parses with the SQL-89 scanner and parser, which have no JOIN syntax:
// joins are conditions in WHERE, so the provider answers no to ANSI and
// cross joins, and the query builder writes links as conditions. Schema
// support is learnt from each catalog load. It never claims a connected
// server, so the automatic choice of a dialect never picks it.

#include "core/vxBaseSyntaxProvider.h"

class TvxSyntaxProvidersList;

class TvxSQL89SyntaxProvider : public TvxBaseSyntaxProvider
{
    Q_OBJECT
    Q_PROPERTY(TvxIdentCaseSensitivity IdentCaseSens READ IdentCaseSens WRITE SetIdentCaseSens)
    Q_CLASSINFO("default:IdentCaseSens", "icsSensitiveUpperCase")

public:
    Q_INVOKABLE explicit TvxSQL89SyntaxProvider(QObject *AOwner = nullptr);

    // --- overridden operations
    TvxBaseScannerClass GetScannerClass() const override;
    TvxBaseParserClass GetParserClass() const override;
    std::vector<int> GetStringTokenIds() const override;
    bool IsSupportANSIJoins() const override { return false; }
    bool IsSupportCrossJoin() const override { return false; }
    bool IsSupportSchemas() const override { return fSupportSchemas; }
    // The link and data-source dialogs; no query dialog.
    QString GetEditPropsFormClass(QObject *ForObj) override;
    QString ServerName() const override;
    // Schemas are supported when some loaded object has a schema name.
    void NotifyMetadataObjectsLoaded(QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                                     TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase) override;
    bool IsFixedSizeType(const QString &ATypeName) override;

private:
    bool fSupportSchemas = true;
};

// Registers TvxSQL89SyntaxProvider in the syntax-provider registry.
void RegisterSQL89SyntaxProvider(TvxSyntaxProvidersList *ARegistry);
