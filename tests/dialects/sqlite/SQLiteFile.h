#pragma once
// A fresh SQLite file for the tests that need a real database: made in a
// temporary folder with the statements given, then opened through the data
// layer's Qt Sql connection with a metadata provider over it.

#include "metadata/vxMetadataProvider.h"
#include "platform/SqlDataSet.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

class TSQLiteFile
{
public:
    // Creates the file and runs the statements; a failing one fails the test.
    void Create(const QStringList &AStatements)
    {
        ASSERT_TRUE(fDir.isValid());
        fPath = fDir.filePath(QStringLiteral("test.db"));
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(fPath);
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery query(db);
            for (const QString &statement : AStatements)
                if (!statement.trimmed().isEmpty())
                    ASSERT_TRUE(query.exec(statement))
                        << statement.toStdString() << ": " << query.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        Connection.SetDriverName(QStringLiteral("QSQLITE"));
        Connection.SetDatabaseName(fPath);
        Connection.Open();
        Metadata.SetConnection(&Connection);
    }
    const QString &Path() const { return fPath; }

    vxplatform::TSqlConnection Connection;
    TvxBaseMetadataProvider Metadata;

private:
    QTemporaryDir fDir;
    QString fPath;
};

// The statements of a script, split at semicolons that end a line; lines
// that start with "--" are left out.
inline QStringList SplitScript(const QString &AText)
{
    QStringList lines;
    for (const QString &line : AText.split(u'\n'))
        if (!line.trimmed().startsWith(QStringLiteral("--")))
            lines << line;
    QStringList result;
    for (QString statement : lines.join(u'\n').split(QRegularExpression(QStringLiteral(";\\s*(\\n|$)")))) {
        statement = statement.trimmed();
        if (!statement.isEmpty())
            result << statement;
    }
    return result;
}
