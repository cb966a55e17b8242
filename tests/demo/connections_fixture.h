#pragma once
// What the connection tests share: the factories over a connections file in
// a fresh folder, and a hand for the modal dialog that opens next.

#include <gtest/gtest.h>

#include "demo/CommonClasses.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace connectionstest {

// Runs AAction on the next modal dialog once it shows; a dialog still open
// afterwards is cancelled, so that a failed step never hangs the test.
inline void OnNextDialog(std::function<void(QWidget *)> AAction, int ATries = 500)
{
    QTimer::singleShot(10, qApp, [AAction, ATries] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            if (ATries > 0)
                OnNextDialog(AAction, ATries - 1);
            else
                ADD_FAILURE() << "no dialog opened";
            return;
        }
        QPointer<QWidget> guard(modal);
        AAction(modal);
        if (guard && guard->isVisible())
            if (auto *dialog = qobject_cast<QDialog *>(guard.data()); dialog && dialog == QApplication::activeModalWidget())
                dialog->reject();
    });
}

class ConnectionsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        SetConnectionsFile(FileName());
    }
    void TearDown() override
    {
        SetConnectionsFile(QString());
        SetLoginPromptHandler({});
    }

    QString FileName() const { return Dir.filePath(QStringLiteral("connections.ini")); }
    void WriteFile(const char *AText)
    {
        QFile file(FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(AText);
    }
    QString FileText() const { return QString::fromUtf8(ReadBytes(FileName())); }
    static QByteArray ReadBytes(const QString &AFileName)
    {
        QFile file(AFileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString TiniText(const QString &ASection, const QString &AKey) const
    {
        return vxplatform::TIniFile(FileName()).ReadString(ASection, AKey);
    }

    TZKDBaseConnectionFactory *Ado() const { return ConnectionFactories().at(0); }
    TZKDBaseConnectionFactory *FireDAC() const { return ConnectionFactories().at(1); }
    TZKDBaseConnectionFactory *Odbc() const { return ConnectionFactories().at(2); }
    TZKDXMLConnectionFactory *Xml() const { return static_cast<TZKDXMLConnectionFactory *>(ConnectionFactories().at(3)); }

    QTemporaryDir Dir;
};

} // namespace connectionstest
