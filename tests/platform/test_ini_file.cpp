/*
 * Checks two INI classes that share one reading and writing interface: TMemIniFile works in memory
 * and is loaded and saved on request, while TIniFile brings each write to its file at once. The
 * tests parse text or bytes, change keys and sections, and compare the result in order. They also
 * hold loader and writer to the same rules, so that what was loaded can be saved and read back
 * unchanged.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

using namespace vxplatform;

namespace {

// The length is passed explicitly; the three bytes are the UTF-8 byte order mark that saved files
// start with.
const QByteArray kBom("\xEF\xBB\xBF", 3);

TEST(MemIniFile, LoadsWithAndWithoutByteOrderMarkAndAnyLineEnds)
{
    // Mixes CR LF, a lone LF and, after [Other], a lone CR. Blanks around the name and value are
    // trimmed, and only the first equals sign separates, so Key=a=b gives a=b.
    const QByteArray body = "; comment\r\n[Main]\r\nName = Sales \r\nEmpty=\r\nNoValue\n[Other]\rKey=a=b\r\n";
    for (const QByteArray &data : {body, QByteArray(kBom + body)}) {
        TMemIniFile ini;
        ini.LoadFromBytes(data);
        EXPECT_EQ(ini.ReadSections(), (QStringList{"Main", "Other"}));
        EXPECT_EQ(ini.ReadString("Main", "Name"), "Sales");
        // A key that exists with an empty value returns that empty value; the default is for
        // missing keys only.
        EXPECT_EQ(ini.ReadString("Main", "Empty", "dflt"), "");
        EXPECT_TRUE(ini.ValueExists("Main", "NoValue"));
        EXPECT_EQ(ini.ReadString("Other", "Key"), "a=b");
        EXPECT_EQ(ini.ReadSection("Main"), (QStringList{"Name", "Empty", "NoValue"}));
    }
}

TEST(MemIniFile, SectionsAndKeysAreCaseSensitiveAndKeepTheirOrder)
{
    TMemIniFile ini;
    ini.LoadFromString("[b]\nz=1\n[B]\nZ=2\n[a]\ny=3\nx=4\n[b]\nw=5\n");
    EXPECT_EQ(ini.ReadSections(), (QStringList{"b", "B", "a"}));
    EXPECT_EQ(ini.ReadString("b", "z"), "1");
    EXPECT_EQ(ini.ReadString("b", "Z", "none"), "none");
    EXPECT_EQ(ini.ReadString("B", "Z"), "2");
    EXPECT_EQ(ini.ReadSection("a"), (QStringList{"y", "x"}));
    // a section named twice continues the first one
    EXPECT_EQ(ini.ReadSectionValues("b"), (QStringList{"z=1", "w=5"}));
}

TEST(MemIniFile, WriteAndDeleteTouchOnlyTheNamedKey)
{
    TMemIniFile ini;
    // The key names begin alike on purpose: a search by prefix would hit Caption.0 or CaptionX
    // when Caption is written, or Caption when Cap is deleted.
    ini.LoadFromString("[S]\nCaption=a\nCaption.0=b\nCaptionX=c\nCap=d\n");
    ini.WriteString("S", "Caption", "new");
    EXPECT_EQ(ini.ReadSectionValues("S"), (QStringList{"Caption=new", "Caption.0=b", "CaptionX=c", "Cap=d"}));
    ini.DeleteKey("S", "Cap");
    EXPECT_EQ(ini.ReadSection("S"), (QStringList{"Caption", "Caption.0", "CaptionX"}));
    ini.DeleteKey("S", "Caption");
    EXPECT_EQ(ini.ReadSection("S"), (QStringList{"Caption.0", "CaptionX"}));
    ini.WriteString("New", "k", "v");
    EXPECT_EQ(ini.ReadSections(), (QStringList{"S", "New"}));
    ini.EraseSection("S");
    EXPECT_EQ(ini.ReadSections(), (QStringList{"New"}));
    EXPECT_FALSE(ini.SectionExists("S"));
}

TEST(MemIniFile, SavesWithByteOrderMarkAndReadsBackTheSame)
{
    TMemIniFile ini;
    ini.WriteString("ADO Connections\\Sales", "ConnectionString", "Provider=SQLOLEDB.1;Data Source=x");
    ini.WriteString("ODBC Connections\\\u00C4", "Password", "p\u00E4ss");
    ini.WriteInteger("Numbers", "Count", -12);
    ini.WriteBool("Numbers", "On", true);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ini.SaveToStream(buffer);
    const QByteArray data = buffer.data();
    EXPECT_TRUE(data.startsWith(kBom));
    EXPECT_TRUE(data.contains("[Numbers]\r\nCount=-12\r\nOn=1\r\n"));

    TMemIniFile back;
    // QBuffer has to be closed before it can be opened in another mode; opening for reading starts
    // again at the first byte.
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    back.LoadFromStream(buffer);
    // Comparing the bytes covers the order of sections and keys as well as the values.
    EXPECT_EQ(back.SaveToBytes(), data);
    EXPECT_EQ(back.ReadString("ODBC Connections\\\u00C4", "Password"), "p\u00E4ss");
    EXPECT_EQ(back.ReadInteger("Numbers", "Count", 0), -12);
    EXPECT_TRUE(back.ReadBool("Numbers", "On", false));
    EXPECT_EQ(back.ReadInteger("Numbers", "Missing", 7), 7);
}

TEST(MemIniFile, RejectsNamesAndValuesThatWouldCorruptTheFile)
{
    TMemIniFile ini;
    // Each refused part would be read back as something else: an equals sign ends the key, a
    // leading semicolon makes a comment, a closing bracket ends the section name, and a line feed
    // starts a new line.
    EXPECT_THROW(ini.WriteString("S", "a=b", "v"), EIniFileError);
    EXPECT_THROW(ini.WriteString("S", "", "v"), EIniFileError);
    EXPECT_THROW(ini.WriteString("S", ";k", "v"), EIniFileError);
    EXPECT_THROW(ini.WriteString("S]", "k", "v"), EIniFileError);
    EXPECT_THROW(ini.WriteString("S", "k", "two\nlines"), EIniFileError);
    // A refused write must not leave an empty section behind either.
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

// What the writer refuses, the loader leaves out: every loaded file can be
// written and read back the same.
TEST(MemIniFile, LoadingTakesOnlyWhatWritingAccepts)
{
    TMemIniFile ini;
    // A bad header drops the keys below it too, so both lost keys vanish instead of joining a
    // neighbouring section. Within [ok], the line without a key name and the unclosed [half are
    // skipped, which leaves only k.
    ini.LoadFromString("[a]b]\nlost=1\n[]\nlost=2\n[ok]\nk=v\n=nokey\n[half\n[ok2]\nx=1\n");
    EXPECT_EQ(ini.ReadSections(), (QStringList{"ok", "ok2"}));
    EXPECT_EQ(ini.ReadSection("ok"), (QStringList{"k"}));
    TMemIniFile again;
    again.LoadFromString(ini.ToString());
    EXPECT_EQ(again.ToString(), ini.ToString());
    // Every section and key loaded can be written again.
    for (const QString &section : ini.ReadSections())
        for (const QString &key : ini.ReadSection(section))
            EXPECT_NO_THROW(ini.WriteString(section, key, ini.ReadString(section, key)));
}

TEST(IniFile, EveryWriteReachesTheFileAndOtherObjectsSeeIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("connections.ini");
    // Both objects are created before the file exists, so neither can pass by having read the
    // content in its constructor.
    TIniFile first(path), second(path);
    EXPECT_EQ(first.ReadString("X", "k", "none"), "none");
    first.WriteString("XML Connections\\Northwind.xml", "FilePath", "/data/Northwind.xml");
    EXPECT_EQ(second.ReadString("XML Connections\\Northwind.xml", "FilePath"), "/data/Northwind.xml");
    second.WriteString("ADO Connections\\A", "ConnectionString", "x");
    second.EraseSection("XML Connections\\Northwind.xml");
    EXPECT_EQ(first.ReadSections(), (QStringList{"ADO Connections\\A"}));

    TMemIniFile mem(path);
    EXPECT_EQ(mem.ReadString("ADO Connections\\A", "ConnectionString"), "x");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith(kBom));
}

TEST(IniFile, MissingFolderRaisesOnWrite)
{
    TIniFile ini(QStringLiteral("/nonexistent-folder-for-test/x.ini"));
    // Reading from a missing file just gives the default, whereas writing to it, or loading it
    // explicitly, throws.
    EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
    EXPECT_THROW(ini.WriteString("S", "k", "v"), EIniFileError);
    TMemIniFile mem;
    EXPECT_THROW(mem.LoadFromFile(QStringLiteral("/nonexistent-folder-for-test/x.ini")), EIniFileError);
}

} // namespace
