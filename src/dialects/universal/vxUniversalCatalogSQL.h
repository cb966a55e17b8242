#pragma once

// The catalog SQL of every server family, registered with the universal
// dialect's server descriptors.

#include <QString>

class QObject;
class TvxBaseMetadataProvider;

// Registers every family with the universal dialect's server descriptors
// (idempotent; StartupSyntaxCore calls it).
void RegisterCatalogSQLHelpers();

// The version of the connected server of the given family (an int of
// UniversalSyntaxEnums::TvxUniversalSyntaxServerType) as a text: the server's own version
// text, followed by the family's version code in brackets where it has one
// ("10.11.6-MariaDB [101106]"); empty when it cannot be read.
QString CatalogServerVersion(int AServerType, TvxBaseMetadataProvider *AProvider, QObject *AConnection);
