#pragma once
// Orderings of catalog objects for the builder's object lists (metadata tree,
// add-object dialog). The tree services of the syntax provider (WrapQuery,
// ExpandQueryColumns, GetQueryColumnNames, IsQueryHaveDuplicatedColumnNames,
// CalcExpressionType) are declared with the provider (vxBaseSyntaxProvider.h)
// and defined in vxProviderTreeServices.cpp.
//
// Keys: the kind rank (table 0, view 1, procedure 2, synonym 3, anything
// else last); the database link and the database by CompareNamesForOrder; the
// schema by CompareTokenTexts; the name key (the alternate name when the
// context's metadata builder uses alternate names and it is not empty, else
// the name as written) ignoring letter case.

#include <QList>

class TvxMetadataObject;

enum TvxQBObjectsSortingType { ostName, ostTypeName, ostSchemaTypeName, ostNone };

// 0 for objects of exactly the same class; else -1 when the first one's kind
// rank is lower, 1 otherwise.
int CompareObjectKinds(TvxMetadataObject *AObject1, TvxMetadataObject *AObject2);
// Link, database, schema, name.
int CompareObjectsByName(TvxMetadataObject *AObject1, TvxMetadataObject *AObject2);
// Kind, link, database, schema, name.
int CompareObjectsByTypeName(TvxMetadataObject *AObject1, TvxMetadataObject *AObject2);
// Link, database, schema, kind, name.
int CompareObjectsBySchemaTypeName(TvxMetadataObject *AObject1, TvxMetadataObject *AObject2);

// Sorts a list of catalog objects as ASortingType says (stable; ostNone leaves it).
void SortMetadataObjects(QList<TvxMetadataObject *> &AObjects, TvxQBObjectsSortingType ASortingType);
