#pragma once
// Resources of the program, looked up by type and name.
//
// A file resources/<TYPE>/<NAME> of the source tree is compiled into the
// program as the Qt resource ":/<TYPE>/<NAME>". Types and names are compared
// without regard to letter case (the upper-case form is tried first), so
// ResourceExists("LANGUAGE", "English.lng") finds :/LANGUAGE/ENGLISH.LNG.

#include "platform/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vxplatform {

// Raised when a resource that must exist is missing.
class EResNotFound : public Exception
{
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EResNotFound"); }
};

// The Qt resource path of a resource (":/TYPE/NAME"), or an empty string when there is none.
QString ResourcePath(const QString &AType, const QString &AName);

bool ResourceExists(const QString &AType, const QString &AName);

// The bytes of a resource; raises EResNotFound ("Resource NAME not found") when it is missing.
QByteArray LoadResource(const QString &AType, const QString &AName);

// The names of every resource of a type, as compiled in, sorted.
QStringList ResourceNames(const QString &AType);

} // namespace vxplatform
