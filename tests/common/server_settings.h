#pragma once

// Settings of the test servers that `scripts/test-servers start` runs: from
// the environment (scripts/test exports them), else from the servers.env it
// leaves at the well-known place ($VXQB_SERVERS_DIR or /tmp/vxqb-servers), so
// that a person can start the servers and run a test program by hand.

#include <QFile>
#include <QHash>
#include <QString>

namespace vxqbtest {

inline QString ServerSetting(const QString &AName)
{
    const QString fromEnvironment = qEnvironmentVariable(AName.toLatin1().constData());
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    static const QHash<QString, QString> fromFile = [] {
        QHash<QString, QString> values;
        QString dir = qEnvironmentVariable("VXQB_SERVERS_DIR");
        if (dir.isEmpty())
            dir = QStringLiteral("/tmp/vxqb-servers");
        QFile file(dir + QStringLiteral("/servers.env"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return values;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0)
                continue;
            QString value = line.mid(eq + 1);
            if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
                value = value.mid(1, value.size() - 2);
            values.insert(line.left(eq), value);
        }
        return values;
    }();
    return fromFile.value(AName);
}

} // namespace vxqbtest
