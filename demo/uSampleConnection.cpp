/*
 * Registers the sample database as a saved connection on first start and opens a query window on
 * it. An existing connections file is left alone, so a sample connection the user has removed is
 * not added again.
 */
#include "demo/uSampleConnection.h"

#include "demo/fuZKDBuilder.h"
#include "demo/fuZKDDemoMain.h"
#include "demo/CommonClasses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace zkddemo {

namespace {

const QString kSampleFile = QStringLiteral("sample.sqlite");

// Gives nullptr when no factory has this name; the comparison is case-sensitive.
TZKDBaseConnectionFactory *FactoryNamed(const QString &AName)
{
    for (TZKDBaseConnectionFactory *factory : ConnectionFactories())
        if (factory->Name() == AName)
            return factory;
    return nullptr;
}

} // namespace

QString SampleConnectionName()
{
    return QStringLiteral("Sample sales database");
}

QString FindSampleDatabaseFile()
{
    return FindDemoDataFile(kSampleFile);
}

TZKDBaseConnectionFactory *RegisterSampleConnection(const QString &ADatabase, const QString &AConnectionsFile)
{
    // Before the factories are made: they write the file (the XML sample).
    const bool firstStart =
        !QFileInfo::exists(AConnectionsFile.isEmpty() ? GetConnectionsFileName() : AConnectionsFile);
    TZKDBaseConnectionFactory *factory = FactoryNamed(QStringLiteral("FireDAC"));
    const QString database = ADatabase;
    if (!factory || database.isEmpty())
        return nullptr;
    // On later starts the factory is returned without writing, so the caller cannot take a
    // non-null result as proof that the connection exists.
    if (!firstStart)
        return factory;
    factory->WriteValue(SampleConnectionName(), QStringLiteral("ConnectionString"),
                        QStringLiteral("DriverID=QSQLITE;Database=") + database);
    return factory;
}

void OpenSampleQueryWindow(TMainForm *AMainForm)
{
    TZKDBaseConnectionFactory *factory = RegisterSampleConnection(FindSampleDatabaseFile());
    if (!factory)
        return;
    QStringList names;
    factory->GetConnections(names);
    // The saved list decides: without the sample's name in it, no window opens.
    if (!names.contains(SampleConnectionName()))
        return;
    AMainForm->OpenQuery(QStringLiteral("Noname1"), SampleConnectionName(), factory, false);
}

} // namespace zkddemo
