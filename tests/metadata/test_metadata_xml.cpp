// The metadata XML file: round trips, the readers' conversions and errors.

#include "MetadataFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include "dialects/universal/vxUniversalSynProvider.h"
#include "platform/XmlChildReader.h"

using namespace vxplatform;

namespace {

// A catalog that uses every element and attribute of the format.
void FillCatalog(TvxMetadataContainer *ACatalog, TvxBaseSQLContext *AContext)
{
    // Builds a name from its parts, outermost first. Callers pass get() of the returned temporary,
    // which dies at the end of the calling statement, so the pointer is good for that one call
    // only.
    auto name = [&](std::initializer_list<QString> AParts) {
        std::unique_ptr<TSQLQualifiedName> result(TSQLQualifiedName::Create(AContext));
        for (const QString &part : AParts)
            result->AddName(part, false);
        return result;
    };
    // Makes a single identifier, case-insensitive unless told otherwise; the lifetime is as short
    // as that of a name built above.
    auto id = [&](const QString &AText, bool ACaseSensitive = false) {
        return std::unique_ptr<TastTokenIdentifier>(TastTokenIdentifier::Create(AContext, AText, ACaseSensitive));
    };

    // Keeps XML() from trying to load fields, so the view and the synonym below are written with
    // their lists still unloaded.
    ACatalog->SetWorkOffline(true);
    ACatalog->SetDefaultDatabaseName(name({"srv", "db"}).get());
    // A semicolon separates the schemas, and the quotes make the second one a quoted identifier.
    ACatalog->SetDefaultSchemaNamesStr("dbo;\"Sales\"");
    ACatalog->CustomAggregateFunctions()->Add(QStringLiteral("dbo.my_agg"));
    ACatalog->CustomAggregateFunctions()->Add(QStringLiteral("median"));

    // A table with a two-part database, an empty schema and a DB link.
    TvxMetadataTable *orders = ACatalog->AddTable(id("").get(), id("Orders").get(), true, name({"srv", "db"}).get());
    orders->SetDBLinkStr("lnk");
    orders->SetAltName("All orders");
    orders->SetAltNameCaseSensitive(true);
    // Makes the table a virtual calculated object. Its source, dbo.Customers, is added only
    // further down, so the expression is set before the name can be found.
    orders->SetExpression("dbo.Customers");
    // Differs from the default on purpose, because a flag at its default is not written to the
    // XML.
    orders->SetVisible(false);
    orders->SetShortDescription("Orders");
    // The line break inside the text has to survive the round trip.
    orders->SetLongDescription("Every order\nof every customer");
    TvxMetadataField *fid = orders->OwnFields()->AddField(QStringLiteral("id"));
    fid->SetPrimaryKey(true);
    fid->SetFieldType(ftInteger);
    fid->SetFieldTypeName("int");
    fid->SetShortDescription("Key");
    // The quotes belong to the SQL text of the name: they make the identifier case-sensitive and
    // are not part of it.
    TvxMetadataField *amount = orders->OwnFields()->AddField(QStringLiteral("\"Amount\""));
    amount->SetNullable(false);
    amount->SetReadOnly(true);
    amount->SetFieldType(ftBCD);
    amount->SetFieldTypeName("numeric");
    // Size, precision and scale are set to different values so that a mix-up shows: the type is
    // displayed as numeric(10,2), and the 8 does not appear.
    amount->SetSize(8);
    amount->SetPrecision(10);
    amount->SetScale(2);
    amount->SetAltName(QString::fromUtf8("Amount \xE2\x82\xAC"));
    amount->SetAltNameCaseSensitive(true);
    // Holds the characters that XML has to escape, angle brackets, ampersand and quotes.
    amount->SetLongDescription("<net> & \"gross\"");
    amount->SetExpression("id * 2");

    // An inverted relation with unknown cardinalities, and a plain one.
    TvxMetadataQualifiedNamesList keys(nullptr, AContext), children(nullptr, AContext);
    keys.Add(QStringLiteral("CustomerID"));
    children.Add(QStringLiteral("ID"));
    // Points to the Customers table by its full name although that table is added later; the round
    // trip test checks that the link is found in the copy.
    TvxMetadataRelation *toCustomers =
        orders->OwnRelations()->AddRelation(&keys, id("dbo").get(), id("Customers").get(), &children,
                                            name({"srv", "db"}).get());
    toCustomers->SetInverted(true);
    // Unknown is not the default cardinality, so both values have to be written and read to
    // survive.
    toCustomers->SetKeyCardinality(mrcUnknown);
    toCustomers->SetChildCardinality(mrcUnknown);
    TvxMetadataQualifiedNamesList twoPart(nullptr, AContext);
    // A single entry whose name has two parts, not two entries. The same list serves as the key
    // and the child fields of the relation below, which also leaves out schema and database and
    // sets no cardinality.
    twoPart.Add(QStringLiteral("a.b"));
    orders->OwnRelations()->AddRelation(&twoPart, nullptr, id("Lines").get(), &twoPart, nullptr);

    TvxMetadataTable *customers = ACatalog->AddTable(id("dbo").get(), id("Customers").get(), false,
                                                     name({"srv", "db"}).get());
    customers->OwnFields()->AddField(QStringLiteral("ID"));
    // Both identifiers are case-sensitive and the name contains a space, so they keep their
    // meaning only if the case flag is stored with them.
    ACatalog->AddTable(id("Sales", true).get(), id("Mixed Case", true).get(), false, nullptr);
    // Its fields are left untouched, so it stands for an object whose list was not loaded, as
    // opposed to one with an empty list.
    ACatalog->AddView("dbo.v");

    TvxMetadataProcedure *proc = ACatalog->AddProcedure("dbo.p");
    TvxMetadataParameter *a = proc->Parameters()->Add();
    a->SetName(id("@a").get());
    a->SetFieldType(ftInteger);
    a->SetParamType(::ptInput);
    a->SetSize(4);
    TvxMetadataParameter *b = proc->Parameters()->Add();
    b->SetName(id("@b").get());
    b->SetFieldType(ftFMTBcd);
    b->SetPrecision(12);
    b->SetScale(3);
    // An input-output parameter, so that its direction differs from that of the first one.
    b->SetParamType(::ptInputOutput);
    b->SetAltName("B");
    b->SetAltNameCaseSensitive(true);
    b->SetShortDescription("b");
    b->SetLongDescription("the b");
    proc->OwnFields()->AddField(QStringLiteral("result"));

    // Created with an empty target, which the three setters then fill part by part to
    // srv.db.dbo.Customers.
    TvxMetadataSynonym *synonym = ACatalog->AddSynonym("dbo.cust", "");
    synonym->SetReferencedDatabase(name({"srv", "db"}).get());
    synonym->SetReferencedSchema(id("dbo").get());
    synonym->SetReferencedName(id("Customers").get());
}

} // namespace

// Expressions are parsed, so these tests speak a dialect with a parser.
class MetadataXml : public MetadataFixture
{
protected:
    // Runs after the members are constructed, so Universal exists when the context gets its
    // address.
    MetadataXml() { Context.SetSyntaxProvider(&Universal); }
    ~MetadataXml() override
    {
        // The catalog goes while its dialect still exists. Then the context gets the fixture's
        // provider back, because Universal is destroyed before the inherited context.
        Catalog.reset();
        Context.SetSyntaxProvider(&Provider);
    }

    TvxUniversalSyntaxProvider Universal;
};

TEST_F(MetadataXml, XmlRoundTripKeepsEveryElement)
{
    FillCatalog(Catalog.get(), &Context);
    const QString xml = Catalog->XML();
    // The text form carries no XML declaration; the file form does, as XmlFileRoundTrip checks.
    EXPECT_FALSE(xml.startsWith("<?xml"));
    // Orders is the one system object and the one hidden object. Together with the check for the
    // opposite values this shows that flags at their defaults are left out.
    EXPECT_EQ(xml.count("<system>1</system>"), 1);
    EXPECT_EQ(xml.count("<visible>0</visible>"), 1);
    EXPECT_FALSE(xml.contains("<system>0") || xml.contains("<visible>1"));

    TvxMetadataContainer copy(nullptr, &Context);
    copy.SetWorkOffline(true);
    copy.LoadFromXML(xml);
    // Equal text would not reveal an element that the writer leaves out both times, so the checks
    // below also compare the values that were read.
    EXPECT_EQ(copy.XML(), xml);

    ASSERT_EQ(copy.Count(), Catalog->Count());
    EXPECT_EQ(Parts(copy.DefaultDatabaseName()), "srv.db");
    EXPECT_EQ(copy.DefaultSchemaNamesStr(), Catalog->DefaultSchemaNamesStr());
    EXPECT_EQ(copy.CustomAggregateFunctions()->Count(), 2);

    // Objects come back in the order in which FillCatalog added them, and Orders was the first.
    auto *orders = dynamic_cast<TvxMetadataTable *>(copy.Items(0));
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(Parts(orders->FullName()), "srv.db..Orders@lnk");
    EXPECT_EQ(orders->AltName(), "All orders");
    EXPECT_TRUE(orders->AltNameCaseSensitive());
    EXPECT_EQ(orders->Expression(), "dbo.Customers");
    EXPECT_TRUE(orders->IsVirtualCalculatedObject());
    EXPECT_TRUE(orders->System());
    EXPECT_FALSE(orders->Visible());
    EXPECT_EQ(orders->LongDescription(), "Every order\nof every customer");
    EXPECT_EQ(copy.FindObjectByAltName("All orders", true), orders);

    TvxMetadataFieldsList *fields = orders->OwnFields();
    ASSERT_TRUE(fields->Loaded());
    ASSERT_EQ(fields->Count(), 2);
    EXPECT_TRUE(fields->Items(0)->PrimaryKey());
    // FillCatalog did not set this flag, so the value comes from the default for an absent
    // element.
    EXPECT_TRUE(fields->Items(0)->Nullable());
    EXPECT_EQ(fields->Items(0)->FieldType(), ftInteger);
    TvxMetadataField *amount = fields->Items(1);
    EXPECT_TRUE(amount->Name()->Items(0)->IsEmpty() == false);
    // The case flag comes from the quotes in FillCatalog and has to come back with the name, or
    // Amount would match in any letter case.
    EXPECT_TRUE(static_cast<TastTokenIdentifier *>(amount->Name()->Items(0))->CaseSensitive());
    EXPECT_FALSE(amount->Nullable());
    EXPECT_TRUE(amount->ReadOnly());
    // Precision and scale are shown in place of the size, which is 8.
    EXPECT_EQ(amount->GetFieldTypeNameAndSize(), "numeric(10,2)");
    EXPECT_EQ(amount->AltName(), QString::fromUtf8("Amount \xE2\x82\xAC"));
    EXPECT_EQ(amount->LongDescription(), "<net> & \"gross\"");
    EXPECT_EQ(amount->Expression(), "id * 2");

    TvxMetadataRelation *relation = orders->OwnRelations()->Items(0);
    EXPECT_TRUE(relation->Inverted());
    EXPECT_EQ(relation->KeyCardinality(), mrcUnknown);
    EXPECT_EQ(relation->ChildCardinality(), mrcUnknown);
    EXPECT_EQ(Parts(relation->ChildTable()), "srv.db.dbo.Customers");
    // Resolved to the table inside the copy, not to the one in the source catalog.
    EXPECT_EQ(relation->ChildMetadataObject(), copy.Items(1));
    EXPECT_FALSE(orders->OwnRelations()->Items(1)->Inverted());
    // The cardinalities of the plain relation were not set, so they come back as the defaults, one
    // on the key side and many on the child side.
    EXPECT_EQ(orders->OwnRelations()->Items(1)->KeyCardinality(), mrcOne);
    EXPECT_EQ(orders->OwnRelations()->Items(1)->ChildCardinality(), mrcMany);
    // The dot still separates two parts; a name read as one identifier "a.b" would lose its
    // qualifier.
    EXPECT_EQ(Parts(orders->OwnRelations()->Items(1)->KeyFields()->Items(0)), "a.b");

    auto *proc = dynamic_cast<TvxMetadataProcedure *>(copy.FindObjectByFullName(QStringLiteral("dbo.p")));
    ASSERT_NE(proc, nullptr);
    ASSERT_TRUE(proc->Parameters()->Loaded());
    ASSERT_EQ(proc->Parameters()->Count(), 2);
    EXPECT_EQ(proc->Parameters()->Items(1)->ParamType(), ::ptInputOutput);
    EXPECT_EQ(proc->Parameters()->Items(1)->FieldType(), ftFMTBcd);
    EXPECT_EQ(proc->Parameters()->Items(1)->Scale(), 3);

    auto *synonym = copy.FindSynonymByFullName(QStringLiteral("dbo.cust"));
    ASSERT_NE(synonym, nullptr);
    // The referenced database, schema and name were stored separately and together lead to the
    // Customers table of the copy.
    EXPECT_EQ(synonym->ReferencedObject(), copy.Items(1));
    // Resolving the target does not load the synonym's own list.
    EXPECT_FALSE(synonym->OwnFields()->Loaded());

    // Objects whose fields were never loaded stay so.
    auto *view = copy.FindViewByFullName(QStringLiteral("dbo.v"));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->OwnFields()->Loaded());
}

TEST_F(MetadataXml, XmlFileRoundTrip)
{
    FillCatalog(Catalog.get(), &Context);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fileName = dir.filePath("catalog.xml");
    Catalog->SaveToXMLFile(fileName);

    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    TvxMetadataContainer copy(nullptr, &Context);
    copy.SetWorkOffline(true);
    // Must be gone after the load, which replaces the content; if it stayed, the comparison of the
    // texts below would fail.
    copy.AddTable("stays_not");
    copy.LoadFromXMLFile(fileName);
    EXPECT_EQ(copy.XML(), Catalog->XML());

    // Adding keeps what is there: every object twice, the first one found.
    copy.AddFromXMLFile(fileName);
    // Six objects become twelve. The view then stands at index 3 and again among the added ones,
    // and the lookup returns the earlier one.
    EXPECT_EQ(copy.Count(), 2 * Catalog->Count());
    EXPECT_EQ(copy.FindObjectByFullName(QStringLiteral("dbo.v")), copy.Items(3));

    // The parent directory does not exist. Saving reports this by an exception and does not create
    // the directory.
    EXPECT_THROW(Catalog->SaveToXMLFile(dir.filePath("missing/catalog.xml")), Exception);
}

TEST_F(MetadataFixture, XmlReadersConvertTypesAndCardinalities)
{
    // Written by hand because the writer would not produce these forms: type names and codes of
    // several platforms, padded or empty cardinalities, a size that is no number and an element
    // the catalog does not know.
    Catalog->AddFromXML(R"(<metadata>
      <table><name name="t"/>
        <fields>
          <field><name><item name="a"/></name><type platform="net">Int32</type></field>
          <field><name><item name="b"/></name><type>24</type></field>
          <field><name><item name="c"/></name><type platform="java">4</type></field>
          <field><name><item name="d"/></name><type platform="delphi">16</type><size>x</size></field>
          <field><name><item name="e"/></name><type platform="NET">Int16</type><nullable>0</nullable></field>
        </fields>
        <relations>
          <relation type="FK"><key_fields/><key_cardinality> * </key_cardinality>
            <child_name name="c"/><child_fields/><child_cardinality></child_cardinality></relation>
        </relations>
      </table>
      <index><name name="ix"/></index>
      <view><name name="v"/><visible>false</visible><system>0</system></view>
    </metadata>)");
    // Three elements but two objects: the index is skipped without an error.
    ASSERT_EQ(Catalog->Count(), 2);
    TvxMetadataFieldsList *fields = Catalog->Items(0)->OwnFields();
    ASSERT_EQ(fields->Count(), 5);
    // The platform attribute decides how the type is read. For net it is a name, and the
    // attribute's own letter case is ignored, so "NET" with Int16 gives ftSmallint. For java and
    // delphi it is a number, and 24 without a platform reads as ftWideString.
    const TFieldType expected[] = {ftInteger, ftWideString, ftInteger, ftMemo, ftSmallint};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fields->Items(i)->FieldType(), expected[i]) << i;
    // The text "x" is no number and reads as 0. A number out of range, such as -1, is refused
    // instead, as the bad XML test shows.
    EXPECT_EQ(fields->Items(3)->Size(), 0);
    EXPECT_FALSE(fields->Items(4)->Nullable());

    TvxMetadataRelation *relation = Catalog->Items(0)->OwnRelations()->Items(0);
    // Comes from the type attribute "FK" of the relation.
    EXPECT_TRUE(relation->Inverted());
    // The spaces around the asterisk are ignored. The empty child cardinality on the next line
    // reads as many as well.
    EXPECT_EQ(relation->KeyCardinality(), mrcMany);
    EXPECT_EQ(relation->ChildCardinality(), mrcMany);

    // Flags are true for any value but 0.
    EXPECT_TRUE(Catalog->Items(1)->Visible());
    EXPECT_FALSE(Catalog->Items(1)->System());
}

TEST_F(MetadataFixture, BadXmlGivesAClearErrorAndLeavesTheCatalogAlone)
{
    Catalog->SetDefaultDatabaseNameStr("DB");
    Catalog->AddTable("kept");
    // The state that must be found unchanged after each failed read, including the default
    // database.
    const QString before = Catalog->XML();

    struct Case
    {
        const char *Xml;
        const char *MessageStart;
    };
    // The messages are compared by their beginning, as more detail may follow. In the case with a
    // bad second table, a default database and a good table come first, so both have to be undone.
    // The precision 2147483648 is one above the largest 32-bit int, and the scale case shows that
    // parameters are checked like fields.
    const std::vector<Case> cases = {
        {"<catalog><table><name name=\"t\"/></table></catalog>", "Bad XML file: tag \"metadata\" not found."},
        {"<metadata><table><name name=\"t\"/>", "Error parsing XML: "},
        {"", "Error parsing XML: "},
        // The second object cannot be read: the first one is taken back too.
        {"<metadata><default_database><item name=\"X\"/></default_database><table><name name=\"ok\"/></table>"
         "<table><name name=\"bad\" case_sens=\"maybe\"/></table></metadata>",
         "Invalid Boolean value"},
        // sizes below 0 or beyond an int, in fields and in parameters
        {"<metadata><table><name name=\"t\"/><fields><field><name><item name=\"a\"/></name><size>-1</size>"
         "</field></fields></table></metadata>",
         "Error parsing XML: invalid size \"-1\""},
        {"<metadata><table><name name=\"t\"/><fields><field><name><item name=\"a\"/></name>"
         "<precision>2147483648</precision></field></fields></table></metadata>",
         "Error parsing XML: invalid precision"},
        {"<metadata><procedure><name name=\"p\"/><parameters><parameter><name name=\"x\"/>"
         "<scale>-3</scale></parameter></parameters></procedure></metadata>",
         "Error parsing XML: invalid scale"},
    };
    for (const Case &c : cases) {
        // Loading replaces the content and adding keeps it, but a failure must leave the same
        // catalog in both modes. A load that cleared the catalog before it had read the text would
        // fail here.
        for (bool add : {false, true}) {
            try {
                if (add)
                    Catalog->AddFromXML(QString::fromUtf8(c.Xml));
                else
                    Catalog->LoadFromXML(QString::fromUtf8(c.Xml));
                // Reached only if no exception came.
                ADD_FAILURE() << "no error for " << c.Xml;
            } catch (const Exception &e) {
                EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.MessageStart)))
                    << e.Message().toStdString();
            }
            EXPECT_EQ(Catalog->XML(), before) << c.Xml << (add ? " (add)" : " (load)");
        }
    }

    // A file that cannot be opened is reported with the same exception type and the same prefix as
    // one that cannot be parsed.
    try {
        Catalog->AddFromXMLFile("/nonexistent/catalog.xml");
        ADD_FAILURE() << "no error";
    } catch (const EvxMetadataError &e) {
        EXPECT_TRUE(e.Message().startsWith("Error parsing XML: "));
    }
    EXPECT_EQ(Catalog->XML(), before);
}

// A metadata file is read as UTF-8 (or as what its BOM or declaration says):
// bytes that are not UTF-8 are refused, not replaced; every parse error names
// the file, the line and the column.
TEST_F(MetadataFixture, FileErrorsNameFileLineAndColumn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("catalog.xml");
    // Replaces the content of the one test file. The file object closes when the lambda returns,
    // so the data is complete on disk before the catalog reads it.
    auto write = [&](const QByteArray &AData) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(AData);
    };
    Catalog->AddTable("kept");
    const QString before = Catalog->XML();
    struct Case
    {
        const char *Name;
        QByteArray Data;
        QString Message;
    };
    const std::vector<Case> cases = {
        {"a stray Latin-1 byte", "<metadata>\n  <table><name name=\"caf\xE9\"/></table>\n</metadata>",
         "invalid UTF-8 (file \"%1\", line 2, column 25)"},
        {"after a BOM and multi-byte characters", "\xEF\xBB\xBF<metadata><table><name name=\"\xC3\xA9\xC3\xA9\xC0\xAF\"/>",
         "invalid UTF-8 (file \"%1\", line 1, column 32)"},
        {"a surrogate", "<metadata>\n\n<!-- \xED\xA0\x80 --></metadata>", "invalid UTF-8 (file \"%1\", line 3, column 6)"},
        {"a cut sequence at the end", "<metadata/>\xE2\x82", "invalid UTF-8 (file \"%1\", line 1, column 12)"},
        // (the end of the text: the last character, a line break)
        {"an unclosed element", "<metadata>\n<table>\n  <name name=\"t\"/>\n",
         "Error parsing XML: Start-end tags mismatch (file \"%1\", line 3, column 19)"},
        {"a position after a multi-line attribute",
         "<metadata>\n<table>\n<name name=\"a\r\nb\"/>\n</tabel></metadata>",
         "Error parsing XML: Start-end tags mismatch (file \"%1\", line 5, column 3)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        write(c.Data);
        for (bool add : {false, true}) {
            try {
                if (add)
                    Catalog->AddFromXMLFile(path);
                else
                    Catalog->LoadFromXMLFile(path);
                ADD_FAILURE() << "no error";
            } catch (const EvxMetadataError &e) {
                // Checks both ends of the message and leaves the wording between them free. The %1
                // in the expected text stands for the path of the test file.
                EXPECT_TRUE(e.Message().startsWith("Error parsing XML: ")) << e.Message().toStdString();
                EXPECT_TRUE(e.Message().endsWith(c.Message.arg(path))) << e.Message().toStdString();
            }
            EXPECT_EQ(Catalog->XML(), before);
        }
    }

    // What does read: UTF-8 with and without a BOM, and Latin-1 that says so.
    const QString name = QString::fromUtf8("caf\xC3\xA9");
    for (const QByteArray &data :
         {QByteArray("<metadata><table><name name=\"caf\xC3\xA9\"/></table></metadata>"),
          QByteArray("\xEF\xBB\xBF<metadata><table><name name=\"caf\xC3\xA9\"/></table></metadata>"),
          QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><metadata><table><name name=\"caf\xE9\"/>"
                     "</table></metadata>")}) {
        write(data);
        Catalog->LoadFromXMLFile(path);
        ASSERT_EQ(Catalog->Count(), 1) << data.toStdString();
        EXPECT_EQ(Catalog->Items(0)->NameStrNotQuoted(), name) << data.toStdString();
    }
}

// Outside input may nest database links without end: reading refuses it with
// the parse error, without exhausting the stack, and the catalog stays.
TEST_F(MetadataFixture, EndlesslyNestedDatabaseLinksAreRefused)
{
    Catalog->AddTable("kept");
    const QString before = Catalog->XML();
    // Returns the XML of one table whose link holds ADepth further links. The item "l" sits in the
    // innermost link and "m" in the outermost, so the closing tags have to equal the opening ones
    // in number.
    auto nested = [](int ADepth) -> QString {
        // The object's link element, then ADepth links of links.
        QString xml = QStringLiteral("<metadata><table><dblink>");
        for (int i = 0; i < ADepth; ++i)
            xml += QStringLiteral("<dblink>");
        xml += QStringLiteral("<item name=\"l\"/>");
        for (int i = 0; i < ADepth; ++i)
            xml += QStringLiteral("</dblink>");
        return xml + QStringLiteral("<item name=\"m\"/></dblink><name name=\"t\"/></table></metadata>");
    };
    // The first depth would exhaust the stack if each level took a recursive call without a limit.
    // The second is one above the limit and pins down where refusal begins.
    for (int depth : {100000, TSQLQualifiedName::MaxXMLDBLinkDepth + 1}) {
        try {
            Catalog->AddFromXML(nested(depth));
            ADD_FAILURE() << "no error at depth " << depth;
        } catch (const EvxMetadataError &e) {
            EXPECT_TRUE(e.Message().startsWith("Error parsing XML: ")) << e.Message().toStdString();
        }
        EXPECT_EQ(Catalog->XML(), before) << depth;
    }
    // As deep as allowed reads and writes back the same.
    Catalog->AddFromXML(nested(TSQLQualifiedName::MaxXMLDBLinkDepth));
    ASSERT_EQ(Catalog->Count(), 2);
    const QString once = Catalog->XML();
    // The text contains the table "kept" too, so replacing the catalog with it must give the same
    // text again.
    Catalog->LoadFromXML(once);
    EXPECT_EQ(Catalog->XML(), once);
}

// Field type codes outside the field types read as unknown and are not
// written back.
TEST_F(MetadataFixture, FieldTypesOutOfRangeReadAsUnknown)
{
    Catalog->AddFromXML(R"(<metadata><table><name name="t"/><fields>
          <field><name><item name="a"/></name><type platform="delphi">-7</type></field>
          <field><name><item name="b"/></name><type platform="delphi">999</type></field>
          <field><name><item name="c"/></name><type platform="delphi">52</type></field>
          <field><name><item name="d"/></name><type platform="delphi">51</type><size>2147483647</size></field>
          <field><name><item name="e"/></name><type>-1</type></field>
        </fields></table></metadata>)");
    TvxMetadataFieldsList *fields = Catalog->Items(0)->OwnFields();
    ASSERT_EQ(fields->Count(), 5);
    // The codes 51 and 52 mark the upper edge: 51 is still ftSingle and 52 is already unknown.
    // Negative codes are unknown with and without a platform, and none of these makes the whole
    // read fail.
    const TFieldType expected[] = {ftUnknown, ftUnknown, ftUnknown, ftSingle, ftUnknown};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fields->Items(i)->FieldType(), expected[i]) << i;
    // The largest 32-bit int is accepted as a size; one more is out of range.
    EXPECT_EQ(fields->Items(3)->Size(), 2147483647);
    const QString xml = Catalog->XML();
    EXPECT_FALSE(xml.contains(QStringLiteral(">-7<")));
    EXPECT_FALSE(xml.contains(QStringLiteral(">999<")));
}

TEST_F(MetadataXml, VirtualObjectsTakeTheColumnsOfTheirSource)
{
    // The names in an expression are looked up in the container of the context, so without this
    // the source table would not be found.
    Context.SetMetadataContainer(Catalog.get());
    Catalog->SetWorkOffline(true);
    TvxMetadataTable *customers = Catalog->AddTable("dbo.Customers");
    customers->OwnFields()->AddField(QStringLiteral("ID"));
    customers->OwnFields()->AddField(QStringLiteral("Name"));
    TvxMetadataTable *view = Catalog->AddTable("dbo.AllCustomers");
    view->SetExpression("dbo.Customers");
    ASSERT_TRUE(view->IsVirtualCalculatedObject());
    // The catalog is offline, so the columns come from the field list of dbo.Customers in memory,
    // in the same order.
    view->LoadFields(nullptr);
    QStringList names;
    for (int i = 0; i < view->OwnFields()->Count(); ++i)
        names.append(view->OwnFields()->Items(i)->NameStrNotQuoted());
    EXPECT_EQ(names, QStringList({"ID", "Name"}));

    // An expression that does not parse is refused before it replaces the old one, so the table
    // keeps its source.
    EXPECT_ANY_THROW(view->SetExpression("select from where"));
    EXPECT_EQ(view->Expression(), "dbo.Customers");
    // An empty expression turns the object back into a plain table.
    view->SetExpression("");
    EXPECT_FALSE(view->IsVirtualCalculatedObject());
    // The destructor of the fixture resets the catalog, and the context must not keep a pointer to
    // it by then.
    Context.SetMetadataContainer(nullptr);
}

// A file is read one object at a time (its whole tree is never held): what
// that reads, and every error it raises, are those of reading the same text
// whole, whatever markup stands between and inside the objects.
TEST_F(MetadataXml, FileReadInPartsReadsAsTheWholeText)
{
    FillCatalog(Catalog.get(), &Context);
    const QString full = Catalog->XML();
    // Orders is the first object, so all before this position is the start tag of the document and
    // the catalog's defaults.
    const qsizetype firstObject = full.indexOf("<table");
    const qsizetype end = full.lastIndexOf("</metadata>");
    // A position of -1 would make left() return the whole text and the pieces below would be
    // wrong.
    ASSERT_GT(firstObject, 0);
    // The catalog's own objects, then the defaults moved behind them.
    const QString head = full.left(firstObject);
    const QString objects = full.mid(firstObject, end - firstObject);
    // Skips the start tag of the document, up to its first closing bracket, and keeps the default
    // elements.
    const QString defaults = head.mid(head.indexOf('>') + 1);
    // Puts tag-like text where a simple search for brackets would go wrong: "/>" inside attribute
    // values, <table> in a CDATA section, and </view> in both CDATA and a comment of a real view.
    // Loose text and a processing instruction stand between objects. The defaults come after the
    // objects, so the reader may not rely on their place.
    const QString tricky =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- before -->\n<?pi x?>\n"
        "<metadata xmlns:xsi=\"x\" note='a > b /> &lt;'>\n  text &amp; <![CDATA[<table>]]><!-- <view> -->\n"
        + objects.left(objects.indexOf("<view")) + "<?between?> loose text\n"
        + objects.mid(objects.indexOf("<view")) + "<index a=\"/>\"><name name=\"i\"/></index>\n" + defaults
        + "<view><name name='q&gt;' /><descr><![CDATA[</view> <x>]]></descr><!-- </view> --></view></metadata>\n"
          "<!-- after -->\n";
    struct Case
    {
        const char *Name;
        QString Xml;
        bool InParts; // read in parts (otherwise whole, after the split gave up)
    };
    // Errors inside an object do not stop the reading in parts. A document type, another root
    // element, or a document, object or comment that is not closed properly does.
    const std::vector<Case> cases = {
        {"as written", full, true},
        {"markup everywhere", tricky, true},
        {"a document type", "<!DOCTYPE metadata>" + full, false},
        {"a second object that does not parse",
         "<metadata><table><name name=\"a\"/></table><table><name name=\"b\"/></tabel></metadata>", true},
        // Whole, the parse error comes before the first object's error.
        {"a bad object before one that does not parse",
         "<metadata><table><name name=\"a\" case_sens=\"maybe\"/></table><view></wiev></metadata>", true},
        {"a bad object", "<metadata><table><name name=\"a\" case_sens=\"maybe\"/></table></metadata>", true},
        {"an element that is not read and does not parse",
         "<metadata><table><name name=\"a\"/></table><index></indx></metadata>", true},
        {"another document element", "<catalog><table><name name=\"t\"/></table></catalog>", false},
        {"text after the document element", "<metadata><table><name name=\"t\"/></table></metadata>x", true},
        {"an unclosed document element", "<metadata><table><name name=\"t\"/></table>", false},
        {"an unclosed object", "<metadata><table><name name=\"t\"/></metadata>", false},
        {"an unclosed comment", "<metadata><table><name name=\"t\"/></table><!-- </metadata>", false},
        {"a bad end tag of the document element", "<metadata><table/></metadatum>", false},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("catalog.xml");
    // An error message without the file's name (a text read whole names none).
    auto withoutFile = [&](const QString &AMessage) {
        // Cuts out only the part with the path. Line and column stay in the message, so the
        // comparison covers them as well.
        return QString(AMessage).replace(QStringLiteral("file \"%1\", ").arg(path), QString());
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        {
            // This scope closes the file, and so flushes it, before the reader opens it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.Xml.toUtf8());
        }
        TvxXMLChildReader reader;
        // Both have to hold, so a file with the root "catalog" counts as not read in parts whether
        // or not it opens.
        EXPECT_EQ(reader.open(path) && reader.rootName() == "metadata", c.InParts);
        for (bool add : {false, true}) {
            // Fresh catalogs for each mode. Both start with the table "there", which shows whether
            // a load replaced it, an add kept it and a failure left it alone.
            TvxMetadataContainer whole(nullptr, &Context), parts(nullptr, &Context);
            for (TvxMetadataContainer *catalog : {&whole, &parts}) {
                catalog->SetWorkOffline(true);
                catalog->AddTable("there");
            }
            // Stay empty when the read succeeds, so the comparison below also fails if only one of
            // the two ways raises an error.
            QString wholeError, partsError;
            try {
                add ? whole.AddFromXML(c.Xml) : whole.LoadFromXML(c.Xml);
            } catch (const Exception &e) {
                wholeError = e.Message();
            }
            try {
                add ? parts.AddFromXMLFile(path) : parts.LoadFromXMLFile(path);
            } catch (const Exception &e) {
                partsError = withoutFile(e.Message());
            }
            EXPECT_EQ(partsError, wholeError) << (add ? "add" : "load");
            // Compared after failures too: both ways must leave the catalog in the same state.
            EXPECT_EQ(parts.XML(), whole.XML()) << (add ? "add" : "load");
        }
    }
    // The text with markup everywhere reads the whole catalog.
    {
        // The loop left the text of its last case in the file, so the tricky one is written again.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(tricky.toUtf8());
    }
    TvxMetadataContainer copy(nullptr, &Context);
    copy.SetWorkOffline(true);
    copy.LoadFromXMLFile(path);
    // One more than the original: the view at the end is added, and the index element gives no
    // object.
    EXPECT_EQ(copy.Count(), Catalog->Count() + 1);
    EXPECT_EQ(copy.DefaultSchemaNamesStr(), Catalog->DefaultSchemaNamesStr());
    EXPECT_EQ(copy.CustomAggregateFunctions()->Count(), 2);
    TvxMetadataObject *last = copy.Items(copy.Count() - 1);
    // The entity in the single-quoted attribute is decoded to the bracket itself.
    EXPECT_EQ(last->NameStrNotQuoted(), "q>");
    // The CDATA content is taken as plain text, and the comment after it adds nothing to the
    // description.
    EXPECT_EQ(last->ShortDescription(), "</view> <x>");
}

// Names, alternate names and descriptions read back exactly, whatever line
// ends, tabs and control characters they hold, through the text and through
// a file; a character no XML text can hold is refused with its code, and the
// catalog file is then not written.
TEST_F(MetadataXml, EveryTextReadsBackAsWritten)
{
    // An XML parser turns CR and CR LF into LF, and tabs or line breaks in attribute values into
    // spaces, so these have to be written in a form that survives. The control characters and
    // U+FFFE and U+FFFF may not stand in XML 1.0 text at all, yet must come back. The value with
    // outer spaces shows that text is not trimmed.
    const QString values[] = {
        QStringLiteral("a\rb"), QStringLiteral("a\r\nb\r"), QStringLiteral("a\tb\nc"), QStringLiteral(" x "),
        QStringLiteral("\x01\x1f"), QString(QChar(0xFFFE)) + QChar(0xFFFF) + QStringLiteral("<&>\""),
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString &value : values) {
        // Percent-encoded so that control characters stay readable in the test output.
        SCOPED_TRACE(value.toUtf8().toPercentEncoding().toStdString());
        // Each value starts with an empty catalog, so the copy must hold exactly one object.
        Catalog->Clear();
        // The prefix keeps the name from consisting only of white space or control characters,
        // while the alternate name and the description take the bare value.
        TvxMetadataTable *table = Catalog->AddTable(Name({QStringLiteral("t") + value}, true).get());
        table->SetAltName(value);
        table->SetLongDescription(value);
        // The last three arguments are the alternate name and the two descriptions. They all get
        // the same value, so this test would not notice if they were exchanged.
        TvxMetadataField *field = table->Fields()->AddField(Name({QStringLiteral("f") + value}, true).get(), ftString,
                                                            10, true, false, value, value, value);
        ASSERT_NE(field, nullptr);
        const QString xml = Catalog->XML();
        const QString fileName = dir.filePath(QStringLiteral("catalog.xml"));
        Catalog->SaveToXMLFile(fileName);
        // The text and the file come from the same catalog, so both copies are held against the
        // same XML.
        for (bool fromFile : {false, true}) {
            TvxMetadataContainer copy(nullptr, &Context);
            copy.SetWorkOffline(true);
            if (fromFile)
                copy.LoadFromXMLFile(fileName);
            else
                copy.LoadFromXML(xml);
            EXPECT_EQ(copy.XML(), xml);
            ASSERT_EQ(copy.Count(), 1);
            auto *t = dynamic_cast<TvxMetadataTable *>(copy.Items(0));
            ASSERT_NE(t, nullptr);
            // The name is checked as well as the text, because a name is stored in an attribute,
            // where white space is treated differently from element content.
            EXPECT_EQ(Parts(t->FullName()), QStringLiteral("t") + value);
            EXPECT_EQ(t->AltName(), value);
            EXPECT_EQ(t->LongDescription(), value);
            ASSERT_EQ(t->OwnFields()->Count(), 1);
            TvxMetadataField *f = t->OwnFields()->Items(0);
            EXPECT_EQ(f->NameStrNotQuoted(), QStringLiteral("f") + value);
            EXPECT_EQ(f->ShortDescription(), value);
            EXPECT_EQ(f->LongDescription(), value);
            EXPECT_EQ(f->AltName(), value);
        }
    }

    Catalog->Clear();
    // Half of a surrogate pair without its partner is no character, so it cannot be encoded in
    // UTF-8.
    Catalog->AddTable(QStringLiteral("t"))->SetLongDescription(QStringLiteral("lone ") + QChar(0xD800));
    const QString fileName = dir.filePath(QStringLiteral("refused.xml"));
    try {
        Catalog->SaveToXMLFile(fileName);
        ADD_FAILURE() << "a lone surrogate was written";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("U+D800"))) << e.Message().toStdString();
    }
    // The failed save must not leave an empty or half-written file behind.
    EXPECT_FALSE(QFile::exists(fileName));
}
