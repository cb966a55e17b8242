// The demo's settings files, read by the demo's own code: the SQL layouts of
// the options file (zkdoptions, the reader TfmZKDOptions uses) and the
// connections file (the connection factories). The first byte picks the file
// (even: options, odd: connections), the rest is its text.
//
// Options: any file must read without an exception into the three layouts;
// what is written back must read as the same layouts (the same text written
// again), and a statement laid out with them must read back as the same tree.
// The layouts take only sane values, so the text stays small.
//
// Connections: every saved connection of every factory is listed, named,
// asked for its dialect code and its connection string; a connection string
// without its password pairs has no password left (the file keeps strings
// so when the password is not to be saved), and a value set into a string
// reads back as set.

#include "core/vxASTStatements.h"
#include "core/vxParser.h"
#include "core/vxSQLBuilder.h"
#include "demo/CommonClasses.h"
#include "demo/uOptionsFile.h"
#include "fuzz_model_support.h"
#include "fuzz_roundtrip.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

const char *const kSections[] = {"MainQuery", "Subqueries", "DerivedQueries"};

// A folder for the files, made once.
QString FilePath(const char *AName)
{
    static QTemporaryDir *folder = new QTemporaryDir;
    return folder->filePath(QString::fromLatin1(AName));
}

void WriteFile(const QString &APath, const QByteArray &AData)
{
    QFile file(APath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(AData) != AData.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(APath));
        std::abort();
    }
}

QByteArray ReadFile(const QString &APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void LoadLayouts(const QString &APath, TSQLBuilder &ABuilder, const QString &AInput)
{
    const vxplatform::TIniFile file(APath);
    TSQLBuilderSelectFormat *formats[] = {ABuilder.MainQueryFormat(), ABuilder.ExpressionsSubQueryFormat(),
                                          ABuilder.FromSubQueryFormat()};
    try {
        for (int i = 0; i < 3; ++i)
            zkdoptions::LoadSelectFormat(file, QString::fromLatin1(kSections[i]), formats[i]);
    } catch (const std::exception &e) {
        vxfuzz::Fail("the options file's layouts do not read", AInput, QString::fromUtf8(e.what()));
    }
}

// The layouts written to a fresh file at APath; its text.
QByteArray SaveLayouts(const QString &APath, TSQLBuilder &ABuilder)
{
    QFile::remove(APath);
    vxplatform::TIniFile file(APath);
    const TSQLBuilderSelectFormat *formats[] = {ABuilder.MainQueryFormat(), ABuilder.ExpressionsSubQueryFormat(),
                                                ABuilder.FromSubQueryFormat()};
    for (int i = 0; i < 3; ++i)
        zkdoptions::SaveSelectFormat(file, QString::fromLatin1(kSections[i]), formats[i]);
    return ReadFile(APath);
}

void CheckOptions(const QByteArray &AData, const QString &AInput)
{
    const QString path = FilePath("options.ini");
    WriteFile(path, AData);
    TSQLBuilderPiped first;
    LoadLayouts(path, first, AInput);
    const QByteArray once = SaveLayouts(FilePath("written.ini"), first);
    TSQLBuilderPiped second;
    LoadLayouts(FilePath("written.ini"), second, AInput);
    const QByteArray twice = SaveLayouts(FilePath("again.ini"), second);
    if (twice != once)
        vxfuzz::Fail("the written layouts read as other layouts", AInput, QString::fromUtf8(once),
                     QString::fromUtf8(twice));

    TvxBaseSQLContext *context = vxfuzz::Universal().Context.get();
    static const QString statement = QStringLiteral(
        "SELECT a, (SELECT Max(b) FROM u WHERE u.a = t.a AND (u.b > 1 OR u.c < 2)), CASE WHEN a > 1 THEN 'x' ELSE 'y' "
        "END FROM t INNER JOIN (SELECT a, b FROM v WHERE (a = 1 OR b = 2) AND c = 3) d ON d.a = t.a "
        "WHERE t.a > 1 AND (t.b = 2 OR (t.c = 3 AND t.d = 4)) GROUP BY a HAVING (Count(*) > 1 OR Sum(b) < 2) AND a > 0");
    std::unique_ptr<TSQLSelectStatement> tree(context->ParseSelect(statement));
    const QString text = tree->SimpleSQL(&first);
    // Indents of at most 100 at a few levels: a few kilobytes.
    if (text.size() > 65536)
        vxfuzz::Fail("the layouts of the options file give a huge text", AInput, QString::number(text.size()));
    std::unique_ptr<TSQLSelectStatement> again;
    try {
        again.reset(context->ParseSelect(text));
    } catch (const EvxSQLError &e) {
        vxfuzz::Fail("the statement laid out by the options file does not parse", AInput, text, e.Message());
    }
    if (vxfuzz::ShapeOf(context, again.get(), false) != vxfuzz::ShapeOf(context, tree.get(), false))
        vxfuzz::Fail("the statement laid out by the options file reads as another tree", AInput, text);
}

void CheckConnectionString(const QString &AString, const QString &AInput)
{
    const QString stripped = zkdconn::RemovePassword(AString);
    if (!zkdconn::PasswordOf(stripped).isEmpty())
        vxfuzz::Fail("a password is left in a connection string without its password pairs", AInput, AString,
                     stripped);
    for (const QString &value : {QStringLiteral("s3;cr}e{t="), QString()}) {
        const QString set = zkdconn::SetValue(AString, QStringLiteral("PWD"), value);
        if (zkdconn::Value(set, QStringLiteral("PWD")) != value)
            vxfuzz::Fail("a value set into a connection string reads back as another", AInput, AString, set);
    }
    (void)zkdconn::UserNameOf(AString);
    (void)zkdconn::DriverOf(AString);
}

void CheckConnections(const QByteArray &AData, const QString &AInput)
{
    const QString path = FilePath("connections.ini");
    WriteFile(path, AData);
    std::unique_ptr<TZKDBaseConnectionFactory> factories[] = {
        std::make_unique<TZKDADOConnectionFactory>(path), std::make_unique<TZKDFireDACConnectionFactory>(path),
        std::make_unique<TZKDODBCConnectionFactory>(path), std::make_unique<TZKDXMLConnectionFactory>(path)};
    for (const auto &factory : factories) {
        for (const QString &name : factory->Connections()) {
            if (!factory->ConnectionExists(name))
                vxfuzz::Fail("a listed connection does not exist", AInput, name);
            (void)factory->CheckConnectionName(name, name);
            (void)factory->SavePassword(name);
            (void)factory->GetDialectCode(name);
            CheckConnectionString(factory->ReadValue(name, QStringLiteral("ConnectionString")), AInput);
        }
    }
    CheckConnectionString(QString::fromUtf8(AData), AInput);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize < 1 || ASize > 8193)
        return 0;
    vxfuzz::EnsureApplication();
    const QByteArray data = vxfuzz::Bytes(AData + 1, ASize - 1);
    const QString input = QString::fromUtf8(data);
    if (AData[0] % 2 == 0)
        CheckOptions(data, input);
    else
        CheckConnections(data, input);
    return 0;
}
