#pragma once
// The sample database the program opens on: "sample.sqlite", made at build
// time beside the program, and its saved connection.
//
//     zkddemo::OpenSampleQueryWindow(mainForm);   // at start-up

#include <QString>

class TMainForm;
class TZKDBaseConnectionFactory;

namespace zkddemo {

// The name of the sample's saved connection.
QString SampleConnectionName();
// The full path of "sample.sqlite": the program's folder, then up to six
// folders above it, then "share/vxqb" beside the program's parent; empty when
// not found.
QString FindSampleDatabaseFile();
// On first start (no connections file yet) writes the Qt Sql connection to
// ADatabase into the connections file (AConnectionsFile: the file the
// factories use, empty for the per-user one). Returns the factory that keeps
// it, or nil when ADatabase is empty.
TZKDBaseConnectionFactory *RegisterSampleConnection(const QString &ADatabase,
                                                    const QString &AConnectionsFile = QString());
// Opens a query window on the sample's connection when it is saved; nil
// otherwise.
void OpenSampleQueryWindow(TMainForm *AMainForm);

} // namespace zkddemo
