#include "demo/uSecretStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace zkdsecrets {

namespace {

// The entries' service name in the secret store.
const QString kService = QStringLiteral("vxqb-demo connections");

// Runs a job to its end; true when it succeeded.
bool run(QKeychain::Job &AJob)
{
    AJob.setAutoDelete(false);
    AJob.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&AJob, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    AJob.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return AJob.error() == QKeychain::NoError;
}

} // namespace

bool Available()
{
    // Without a session bus address there is no desktop session to ask (and
    // asking would have the bus library try to start one).
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    for (const char *name : {"org.freedesktop.secrets", "org.kde.kwalletd5", "org.kde.kwalletd6"})
        if (bus.interface()->isServiceRegistered(QString::fromLatin1(name)).value())
            return true;
    return false;
}

bool Write(const QString &AKey, const QString &ASecret)
{
    if (!Available())
        return false;
    QKeychain::WritePasswordJob job(kService);
    job.setKey(AKey);
    job.setTextData(ASecret);
    return run(job);
}

std::optional<QString> Read(const QString &AKey)
{
    if (!Available())
        return std::nullopt;
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(AKey);
    if (!run(job))
        return std::nullopt;
    return job.textData();
}

void Remove(const QString &AKey)
{
    if (!Available())
        return;
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(AKey);
    run(job);
}

} // namespace zkdsecrets
