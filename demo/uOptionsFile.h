#pragma once
// The SQL layouts of the options file ("options.ini", TfmZKDOptions): one
// section per layout ("MainQuery", "Subqueries", "DerivedQueries") with the
// clause breaks, the list breaks, the AND/OR breaks and the indents of that
// layout. Reading takes any file: a missing key, or a stored number outside
// what the layout takes (a kind of line break outside the four, an indent
// outside 0..vxMaxIndent), gives the default.
//
//     vxplatform::TIniFile file(fileName);
//     zkdoptions::LoadSelectFormat(file, QStringLiteral("MainQuery"), builder->MainQueryFormat());

#include <QString>

class TSQLBuilderSelectFormat;

namespace vxplatform {
class TIniFile;
} // namespace vxplatform

namespace zkdoptions {

void LoadSelectFormat(const vxplatform::TIniFile &AFile, const QString &ASection, TSQLBuilderSelectFormat *AFormat);
void SaveSelectFormat(vxplatform::TIniFile &AFile, const QString &ASection, const TSQLBuilderSelectFormat *AFormat);

} // namespace zkdoptions
