#pragma once
// The ANSI SQL-2003 dialect, shown to users as "ANSI SQL2003".
//
// It parses with the SQL-2003 scanner and parser, allows common table
// expressions and NULLS FIRST/LAST ordering, and writes a stored-procedure
// call in a FROM clause inside TABLE( ). Its catalog behaviour is the SQL-92
// dialect's (reading through INFORMATION_SCHEMA with UseInformationSchema,
// database and schema support learnt from each load), so it derives from
// that provider. It never claims a connected server, so the automatic choice
// of a dialect never picks it.

#include "dialects/sql92/vxSQL92SynProvider.h"

class TvxSQL2003SyntaxProvider : public TvxSQL92SyntaxProvider
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxSQL2003SyntaxProvider(QObject *AOwner = nullptr);

    TvxBaseScannerClass GetScannerClass() const override;
    TvxBaseParserClass GetParserClass() const override;
    // The four string kinds: plain, N'...', U&'...' and X'...'.
    std::vector<int> GetStringTokenIds() const override;
    void GetBuiltinFunctionNames(QStringList &Names) override;
    bool IsSupportCTE() const override { return true; }
    bool IsSupportNullOrdering() const override { return true; }
    QString ServerName() const override;
    // TABLE(call)
    QString CreateWrapperForStoredProc(const QString &AStoredProcCallExpression) override;
    void BeginBuildWrapperForStoredProc(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *AFormat) override;
    void EndBuildWrapperForStoredProc(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *AFormat) override;
};

// Registers TvxSQL2003SyntaxProvider in the syntax-provider registry.
void RegisterSQL2003SyntaxProvider(TvxSyntaxProvidersList *ARegistry);
