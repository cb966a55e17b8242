#pragma once
// The order in which the metadata tree and the add-object dialog list the
// catalog's objects. Texts compare case-insensitively in the user's locale;
// a qualified name compares first by its database link (no link first), then
// by its number of parts (fewer first), then part by part from the outermost
// inwards.
//
//   ostName            database link, database, schema, object name
//   ostTypeName        object kind (table, view, procedure, synonym, other),
//                      then as ostName
//   ostSchemaTypeName  database link, database, schema, kind, object name
//   ostNone            catalog order
//
// The object name is the alternate name when ASQLBuilder uses alternate
// names and the object has one, else the name token's text.

#include <QList>

#include "model/vxQBOptionEnums.h"

class TvxMetadataObject;
class TSQLBuilder;

void vxSortMetadataObjects(QList<TvxMetadataObject *> &AObjects, TvxQBObjectsSortingType ASortingType,
                           const TSQLBuilder *ASQLBuilder);

// 0 table, 1 view, 2 procedure, 3 synonym, 4 anything else.
int vxMetadataObjectKindOrder(const TvxMetadataObject *AObject);
