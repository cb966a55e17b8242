#pragma once
// Dialect codes: the integer a connection factory names a connection's SQL
// dialect by, the syntax provider each code makes, and the 15 rows of the
// query window's dialect list.
//
//     bool showParams = false;
//     TvxBaseSyntaxProvider *p = CreateSyntaxProviderForCode(40, owner, &showParams); // SQLite
//     int code = DialectCodeOfQtDriver(QStringLiteral("QPSQL"));                      // 30
//
// Codes 0, 1, 3, 4 (universal, with its parameters dialog), 10-18 (MS SQL
// Server 7 to 2019), 20-24 (MySQL 3.0.0 to 8.0.12), 30 (PostgreSQL), 40
// (SQLite), 50-57 (Oracle 7 to 19c), 60-62 (Informix 8 to 10), 70-75 (Jet 3
// or 4), 100 and 101 (Sybase ASA, ASE); any other code, negative ones
// included, makes the universal provider without its dialog.

#include <QString>

class QMetaObject;
class QObject;
class TvxBaseSyntaxProvider;

namespace zkddemo {

inline constexpr int kSyntaxRowCount = 15;

// A new provider for ACode, owned by AOwner, with the code's server version.
// AShowParams (may be nil) tells whether the code asks for the universal
// provider's parameters dialog (code 4 only).
TvxBaseSyntaxProvider *CreateSyntaxProviderForCode(int ACode, QObject *AOwner, bool *AShowParams = nullptr);

// The caption of a row of the dialect list ("Universal", "ANSI SQL/92", ...).
QString SyntaxRowCaption(int ARow);
// The provider class of a row; a row outside 0..14 gives row 0.
const QMetaObject *GetSyntaxProviderClass(int AIndex);
// The first row whose class is exactly AClass; 0 when there is none.
int FindSyntaxComboIndex(const QMetaObject *AClass);

// The dialect code of what the data-access layer reports: a Qt Sql driver
// name ("QSQLITE", "QPSQL", "QMYSQL", ...) or, for ODBC, the DBMS name the
// driver gives (SQL_DBMS_NAME: "SQLite", "PostgreSQL", "MySQL", ...). A name
// that is not known, or ODBC without a DBMS name, gives 4 (universal).
int DialectCodeOfQtDriver(const QString &ADriverName);
int DialectCodeOfDbmsName(const QString &ADbmsName);

} // namespace zkddemo
