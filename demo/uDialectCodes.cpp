/*
 * Maps integer dialect codes to new syntax providers, list rows to captions and provider classes,
 * and driver or DBMS names back to codes. A name typically goes through one of the DialectCodeOf
 * functions, and the resulting code through CreateSyntaxProviderForCode. Unknown input does not
 * fail: names give code 4, other codes a universal provider, and rows or classes row 0.
 */
#include "demo/uDialectCodes.h"

#include "dialects/db2/vxDB2SynProvider.h"
#include "dialects/firebird/vxFbSynProvider.h"
#include "dialects/informix/vxInformixSynProvider.h"
#include "dialects/interbase/vxIBSynProvider.h"
#include "dialects/msaccess/vxACCESSSynProvider.h"
#include "dialects/mssql/vxMSSQLSynProvider.h"
#include "dialects/mysql/vxMYSQLSynProvider.h"
#include "dialects/oracle/vxOracleSynProvider.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"
#include "dialects/sql2003/vxSQL2003SynProvider.h"
#include "dialects/sql89/vxSQL89SynProvider.h"
#include "dialects/sql92/vxSQL92SynProvider.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "dialects/sybase/vxSybaseSynProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"

#include <QMetaObject>

namespace zkddemo {

namespace {

struct TSyntaxRow {
    const char *Caption;
    const QMetaObject *Class;
};

// The position in this table is the row number, so reordering it changes what a stored or selected
// index means. Universal must stay first, because the lookups below fall back to row 0. Raising
// kSyntaxRowCount without adding a row would leave null pointers at the end.
const TSyntaxRow kSyntaxRows[kSyntaxRowCount] = {
    {"Universal", &TvxUniversalSyntaxProvider::staticMetaObject},
    {"ANSI SQL/92", &TvxSQL92SyntaxProvider::staticMetaObject},
    {"Microsoft SQL Server", &TvxMSSQLSyntaxProvider::staticMetaObject},
    {"Microsoft Access", &TvxMSAccessSyntaxProvider::staticMetaObject},
    {"Oracle", &TvxOracleSyntaxProvider::staticMetaObject},
    {"MySQL", &TvxMYSQLSyntaxProvider::staticMetaObject},
    {"PostgreSQL", &TvxPGSQLSyntaxProvider::staticMetaObject},
    {"InterBase", &TvxIBSyntaxProvider::staticMetaObject},
    {"Firebird", &TvxFirebirdSyntaxProvider::staticMetaObject},
    {"Informix", &TvxInformixSyntaxProvider::staticMetaObject},
    {"SQLite", &TvxSQLiteSyntaxProvider::staticMetaObject},
    {"ANSI SQL/89", &TvxSQL89SyntaxProvider::staticMetaObject},
    {"Sybase", &TvxSybaseSyntaxProvider::staticMetaObject},
    {"ANSI SQL/2003", &TvxSQL2003SyntaxProvider::staticMetaObject},
    {"DB2", &TvxDB2SyntaxProvider::staticMetaObject},
};

} // namespace

TvxBaseSyntaxProvider *CreateSyntaxProviderForCode(int ACode, QObject *AOwner, bool *AShowParams)
{
    // Cleared first, so a caller's old value does not survive for codes other than 4.
    if (AShowParams)
        *AShowParams = false;
    switch (ACode) {
    case 0:
        return new TvxSQL92SyntaxProvider(AOwner);
    case 1:
        return new TvxSQL89SyntaxProvider(AOwner);
    case 3:
        return new TvxSQL2003SyntaxProvider(AOwner);
    case 4:
        if (AShowParams)
            *AShowParams = true;
        return new TvxUniversalSyntaxProvider(AOwner);
    case 30:
        return new TvxPGSQLSyntaxProvider(AOwner);
    case 40:
        return new TvxSQLiteSyntaxProvider(AOwner);
    case 100:
    case 101: {
        // The braces around this case keep p in its own scope; without them the jump to default
        // would cross its initialization and not compile.
        auto *p = new TvxSybaseSyntaxProvider(AOwner);
        p->SetServerVersion(ACode == 100 ? svSybaseASA : svSybaseASE);
        return p;
    }
    default:
        break;
    }
    if (ACode >= 10 && ACode <= 18) {
        auto *p = new TvxMSSQLSyntaxProvider(AOwner);
        // Code 17 gives svMSSQL7 + 7. This arithmetic needs the enum's versions to be consecutive
        // and in the order of the codes.
        p->SetServerVersion(static_cast<TvxQBServerVersionMSSQL>(svMSSQL7 + (ACode - 10)));
        return p;
    }
    if (ACode >= 20 && ACode <= 24) {
        // One entry for each code from 20 to 24, so widening the range above needs a new string
        // here too. Code 22 gives "4.1.0".
        static const char *const versions[] = {"3.0.0", "4.0.0", "4.1.0", "5.0.0", "8.0.12"};
        auto *p = new TvxMYSQLSyntaxProvider(AOwner);
        p->SetServerVersion(QString::fromLatin1(versions[ACode - 20]));
        return p;
    }
    if (ACode >= 50 && ACode <= 57) {
        auto *p = new TvxOracleSyntaxProvider(AOwner);
        // The same offset rule: code 53 gives svOracle7 + 3.
        p->SetServerVersion(static_cast<TvxQBServerVersionOracle>(svOracle7 + (ACode - 50)));
        return p;
    }
    if (ACode >= 60 && ACode <= 62) {
        auto *p = new TvxInformixSyntaxProvider(AOwner);
        p->SetServerVersion(static_cast<TvxInformixVersion>(svInformixDS8 + (ACode - 60)));
        return p;
    }
    if (ACode >= 70 && ACode <= 75) {
        auto *p = new TvxMSAccessSyntaxProvider(AOwner);
        // Codes 70 and 72 give Jet 3; 71, 73, 74 and 75 give Jet 4.
        p->SetServerVersion(ACode == 70 || ACode == 72 ? svMSJET3 : svMSJET4);
        return p;
    }
    // Gaps between the ranges, such as 2, 19 or 58, end here, with AShowParams left false.
    return new TvxUniversalSyntaxProvider(AOwner);
}

QString SyntaxRowCaption(int ARow)
{
    // This also covers -1, the index of a combo box with nothing selected.
    if (ARow < 0 || ARow >= kSyntaxRowCount)
        ARow = 0;
    return QString::fromLatin1(kSyntaxRows[ARow].Caption);
}

const QMetaObject *GetSyntaxProviderClass(int AIndex)
{
    if (AIndex < 0 || AIndex >= kSyntaxRowCount)
        AIndex = 0;
    return kSyntaxRows[AIndex].Class;
}

// Compares meta-object addresses, so a class derived from a listed provider does not match its
// base and gives 0.
int FindSyntaxComboIndex(const QMetaObject *AClass)
{
    for (int i = 0; i < kSyntaxRowCount; ++i)
        if (kSyntaxRows[i].Class == AClass)
            return i;
    return 0;
}

int DialectCodeOfQtDriver(const QString &ADriverName)
{
    // Case and outer spaces are ignored, but the rest must match exactly: " qpsql " gives 30,
    // "QPSQL2" gives 4.
    const QString name = ADriverName.trimmed().toUpper();
    if (name == QLatin1String("QSQLITE") || name == QLatin1String("QSQLITE3"))
        return 40;
    if (name == QLatin1String("QPSQL") || name == QLatin1String("QPSQL7"))
        return 30;
    if (name == QLatin1String("QMYSQL") || name == QLatin1String("QMARIADB") || name == QLatin1String("QMYSQL3"))
        return 24;
    if (name == QLatin1String("QOCI") || name == QLatin1String("QOCI8"))
        return 53;
    if (name == QLatin1String("QTDS") || name == QLatin1String("QTDS7"))
        return 17;
    return 4;
}

int DialectCodeOfDbmsName(const QString &ADbmsName)
{
    // Unlike driver names, most of these are matched as substrings, so extra words around the
    // product name do no harm. The first match wins.
    const QString name = ADbmsName.trimmed().toUpper();
    if (name.isEmpty())
        return 4;
    if (name.contains(QLatin1String("SQLITE")))
        return 40;
    if (name.contains(QLatin1String("POSTGRES")))
        return 30;
    if (name.contains(QLatin1String("MYSQL")) || name.contains(QLatin1String("MARIADB")))
        return 24;
    if (name.contains(QLatin1String("ORACLE")))
        return 56;
    if (name.contains(QLatin1String("MICROSOFT SQL SERVER")))
        return 17;
    // "ACCESS" must be the whole name, so that a longer name merely containing the word is not
    // taken for it.
    if (name == QLatin1String("ACCESS") || name.contains(QLatin1String("MS JET")))
        return 75;
    return 4;
}

} // namespace zkddemo
