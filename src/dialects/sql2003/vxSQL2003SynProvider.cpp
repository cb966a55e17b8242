/*
 * Plugs the SQL-2003 scanner and parser into the provider framework and overrides the few answers
 * in which this dialect differs from its SQL-92 parent. Stored-procedure calls can be wrapped in
 * TABLE( ) either as a finished string or through a builder, and both ways have to give the same
 * SQL.
 */
#include "dialects/sql2003/vxSQL2003SynProvider.h"

#include "core/vxProviderRegistries.h"
#include "core/vxSQLBuilder.h"
#include "dialects/sql2003/SQL2003Pars.h"
#include "dialects/sql2003/SQL2003Scan.h"
#include "platform/Exception.h"

TvxSQL2003SyntaxProvider::TvxSQL2003SyntaxProvider(QObject *AOwner) : TvxSQL92SyntaxProvider(AOwner) {}

TvxBaseScannerClass TvxSQL2003SyntaxProvider::GetScannerClass() const
{
    return vxScannerClass<SQL2003Scanner>();
}

// Belongs with GetScannerClass: the parser's grammar is resolved against SQL2003Scanner's token
// kinds, so the two must be replaced together.
TvxBaseParserClass TvxSQL2003SyntaxProvider::GetParserClass() const
{
    return vxParserClass<SQL2003Parser>();
}

std::vector<int> TvxSQL2003SyntaxProvider::GetStringTokenIds() const
{
    return {s3kString, s3kNationalString, s3kUnicodeString, s3kHexString};
}

void TvxSQL2003SyntaxProvider::GetBuiltinFunctionNames(QStringList &Names)
{
    // Calls the root provider by name and so bypasses any list of the SQL-92 parent; the names
    // below are appended to what it gives.
    TvxBaseSyntaxProvider::GetBuiltinFunctionNames(Names);
    for (const char *name : {"Position", "Char_Length", "Character_Length", "Octet_Length", "Extract", "Cardinality",
                             "Abs", "Mod", "Ln", "Exp", "Power", "SqRt", "Floor", "Ceil", "Ceiling", "Width_Bucket",
                             "SubString", "Upper", "Lower", "Convert", "Translate", "Trim", "Overlay", "Normalize",
                             "Current_Time", "LocalTime", "Current_Timestamp", "LocalTimestamp", "NullIf",
                             "Coalesce", "Set"})
        Names << QString::fromLatin1(name);
}

QString TvxSQL2003SyntaxProvider::ServerName() const
{
    return QStringLiteral("ANSI SQL2003");
}

QString TvxSQL2003SyntaxProvider::CreateWrapperForStoredProc(const QString &AStoredProcCallExpression)
{
    return QStringLiteral("TABLE(") + AStoredProcCallExpression + QStringLiteral(")");
}

// Writes only the opening half. The caller writes the call itself and then runs
// EndBuildWrapperForStoredProc, without which the bracket stays open.
void TvxSQL2003SyntaxProvider::BeginBuildWrapperForStoredProc(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *)
{
    ABuilder->WriteKeyword(QStringLiteral("Table"));
    ABuilder->WriteSymbol(QStringLiteral("("));
}

void TvxSQL2003SyntaxProvider::EndBuildWrapperForStoredProc(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *)
{
    ABuilder->WriteSymbol(QStringLiteral(")"));
}

void RegisterSQL2003SyntaxProvider(TvxSyntaxProvidersList *ARegistry)
{
    // The registry receives the class's meta-object, not an instance, so no provider is created
    // here.
    VX_ASSERT(ARegistry != nullptr);
    ARegistry->RegisterSyntaxProvider(&TvxSQL2003SyntaxProvider::staticMetaObject);
}
