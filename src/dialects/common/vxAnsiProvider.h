#pragma once
// Answers that the providers of the ANSI-shaped dialects share.

#include <QString>

class TvxMetadataContainer;

// Whether a column of the type needs no size: False for the character and
// binary types whose size is written in brackets after the name (char,
// varchar, national character varying, binary, ...), ignoring case; True for
// every other name, the empty one included.
bool AnsiIsFixedSizeType(const QString &ATypeName);

// Whether some object of the catalog has a database name, respectively a
// schema name (how a provider learns database and schema support from what
// a load brought).
bool CatalogHasDatabaseNames(TvxMetadataContainer *AContainer);
bool CatalogHasSchemaNames(TvxMetadataContainer *AContainer);
