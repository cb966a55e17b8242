// Inside the model: the identifier that names a FROM source in its block,
// read without copying it.
#pragma once

class TSQLFromSource;
class TastTokenIdentifier;

// What GetDatasourceIdentifier copies: owned by the FROM source, the CTE it
// reads or its catalog object (nil: none).
TastTokenIdentifier *DatasourceIdentifierOf(TSQLFromSource *AFromSource);
