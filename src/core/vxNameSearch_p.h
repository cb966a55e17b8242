#pragma once
// Core internal (included by vxQualifiedName.cpp and vxSQLContext.cpp): a
// search of a list of names among some of its items only.

#include <QtGlobal>

class TSQLQualifiedName;
class TSQLQualifiedNamesList;

// TSQLQualifiedNamesList::FindByName among the items at AIndexes (ascending):
// the first of them equal to AObject, or -1.
int vxFindNameAmong(const TSQLQualifiedNamesList &AList, TSQLQualifiedName *AObject, const int *AIndexes,
                    qsizetype ACount);
