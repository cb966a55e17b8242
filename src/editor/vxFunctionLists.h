#pragma once
// The function lists of code completion: one resource per syntax-provider
// class, :/FUNCTIONS/<class name without its first three characters>
// _FUNCTIONS in upper case (TvxMSSQLSyntaxProvider reads
// MSSQLSYNTAXPROVIDER_FUNCTIONS). A class without a list of its own uses the
// list of the nearest ancestor that has one, down to
// BASESYNTAXPROVIDER_FUNCTIONS.
//
// A list is text in lines (CR LF), four lines an entry: the key (lower case;
// "***" at its start marks a template rather than a function), the display
// name, the insert text ("%CURSOR%" where the caret goes) and the
// description (the syntax, the two characters backslash and n, a sentence;
// may be empty). A trailing group of fewer than four lines is ignored. The
// text is read as UTF-8, with or without a byte-order mark.

#include "editor/vxTextTypes.h"

#include <QByteArray>
#include <QMetaObject>
#include <QString>

#include <vector>

struct TvxFunctionListEntry
{
    QString Key;
    QString DisplayName;
    QString InsertText;
    QString Description;
    // ttCode for a key beginning with "***", else ttFunction.
    TvxTemplateType TemplateType() const;
};

// The resource name of a provider class name.
QString vxFunctionListResourceName(const QString &AProviderClassName);
// The entries of a list's text, in order.
std::vector<TvxFunctionListEntry> vxReadFunctionList(const QByteArray &AText);
// The resource read for a provider class (the first found up its ancestry
// while it derives from TvxBaseSyntaxProvider); empty when none is found.
QString vxFunctionListResourceFor(const QMetaObject *AProviderClass);
// The entries of that resource; none when no resource is found.
std::vector<TvxFunctionListEntry> vxLoadFunctionList(const QMetaObject *AProviderClass);
