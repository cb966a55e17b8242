#pragma once
// The string rules of a connected session that decide how its dialect
// quotes values (IsBackslashEscapeInStrings). MySQL's sql_mode is read by
// MySQLNoBackslashEscapes (vxCatalogSQL.h).

class QObject;
class TvxBaseMetadataProvider;

// Whether the PostgreSQL session reads a backslash in a plain string literal
// as an escape (standard_conforming_strings off); false when the setting
// cannot be read. A lost connection reaches the caller.
bool PgSQLBackslashEscapes(TvxBaseMetadataProvider *AProvider, QObject *AConnection);
