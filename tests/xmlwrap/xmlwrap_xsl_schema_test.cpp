// XSL transformations and schema validation.
#include "xmlwrap_test_util.h"

using namespace xmltest;

namespace {
// Runs stylesheets over documents, directly and through a template with its processor, and
// validates documents against a schema cache. A sheet is itself a loaded document: it is passed
// straight to TransformNode, or set on a template that then creates processors. Results come back
// as text or are built into a second document. For validation, schemas are added to a cache by
// namespace, the cache is attached to a document, and Validate returns an error object whose code
// is 0 on success.
const char* kSheet =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"text\"/>"
    "<xsl:param name=\"sep\" select=\"','\"/>"
    "<xsl:template match=\"/\"><xsl:for-each select=\"//drive\"><xsl:value-of select=\"@PID\"/>"
    "<xsl:value-of select=\"$sep\"/></xsl:for-each></xsl:template>"
    "</xsl:stylesheet>";
}

TEST(Xsl, TransformNodeAndProcessor) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.Load(Fixture("drives_three.xml").c_str()), -1);
  CXMLDOMDocument2 sheet = NewDocument();
  ASSERT_EQ(sheet.LoadXML(kSheet), -1);
  // No parameter is passed, so $sep keeps its default comma. The sheet writes it after each PID,
  // the last one included.
  EXPECT_EQ(doc.TransformNode(sheet), "21,5,87,");

  CXSLTemplate tmpl = CXSLTemplate40Class::CreateXSLTemplate(nullptr, 23);
  tmpl.SetRefStylesheet(sheet);
  // The template needs its stylesheet first; CreateProcessor throws on a template without one.
  CXSLProcessor proc = tmpl.CreateProcessor();
  EXPECT_EQ(proc.GetReadyState(), 0);
  proc.SetInput(_variant_t(static_cast<IUnknown*>(static_cast<IXMLDOMNode*>(doc.P()))));
  // Replaces the default separator for this processor, turning "21,5,87," into "21|5|87|". The
  // last argument is the parameter's namespace, empty here.
  proc.AddParameter("sep", "|", "");
  EXPECT_EQ(proc.Transform(), -1);
  EXPECT_EQ(proc.GetOutput().AsNarrow(), "21|5|87|");
  // Compares pointers: the processor returns the very sheet that was set, not a copy.
  EXPECT_EQ(proc.GetStylesheet().P(), static_cast<IXMLDOMNode*>(sheet.P()));

  // Output into a document.
  CXMLDOMDocument2 copySheet = NewDocument();
  ASSERT_EQ(copySheet.LoadXML(
                "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                "<xsl:template match=\"/\"><ids><xsl:copy-of select=\"//drive[@volts='400']\"/></ids></xsl:template>"
                "</xsl:stylesheet>"),
            -1);
  CXMLDOMDocument2 out = NewDocument();
  doc.TransformNodeToObject(copySheet, _variant_t(static_cast<IUnknown*>(static_cast<IXMLDOMNode*>(out.P()))));
  // Of the three drives, the sheet copies those with volts of 400, and the first PID found in the
  // new document is 5.
  EXPECT_EQ(out.SelectSingleNode("/ids/drive/@PID").GetText(), "5");
}

TEST(Xsl, BadSheetsAndOutsideAccessFail) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML("<r/>"), -1);
  CXMLDOMDocument2 notSheet = NewDocument();
  notSheet.LoadXML("<not-a-sheet/>");
  EXPECT_THROW(doc.TransformNode(notSheet), CComException);
  CXSLTemplate tmpl = CXSLTemplateClass::CreateXSLTemplate(nullptr, 23);
  // The refused sheet is not kept, so the template is still empty and CreateProcessor throws as
  // well.
  EXPECT_THROW(tmpl.SetRefStylesheet(notSheet), CComException);
  EXPECT_THROW(tmpl.CreateProcessor(), CComException);

  // A sheet cannot read files through document().
  CXMLDOMDocument2 reader = NewDocument();
  std::string sheet =
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:value-of select=\"document('" +
      Fixture("parameters_dtd.xml") + "')//Parameter\"/></xsl:template></xsl:stylesheet>";
  ASSERT_EQ(reader.LoadXML(sheet.c_str()), -1);
  std::string result;
  // Both outcomes are accepted, an exception or a result without the file's data. After an
  // exception result stays empty and the check below still holds.
  try {
    result = doc.TransformNode(reader);
  } catch (CComException&) {
  }
  EXPECT_EQ(result.find("21"), std::string::npos);
}

TEST(Schema, ValidateAgainstTheCache) {
  CXMLDOMSchemaCollection2 cache = CXMLSchemaCache40Class::CreateXMLDOMSchemaCollection2(nullptr, 23);
  cache.Add("urn:caldris:axis", Fixture("axis.xsd").c_str());
  EXPECT_EQ(cache.GetLength(), 1);
  EXPECT_EQ(cache.GetNamespaceURI(0), "urn:caldris:axis");
  EXPECT_FALSE(!cache.Get("urn:caldris:axis"));
  // An unknown namespace gives an empty wrapper, while an index past the end throws.
  EXPECT_TRUE(!cache.Get("urn:other"));
  cache.Validate();
  // A schema under the wrong namespace, or no schema at all, is refused.
  EXPECT_THROW(cache.Add("urn:wrong", Fixture("axis.xsd").c_str()), CComException);
  EXPECT_THROW(cache.Add("urn:x", Fixture("no-such.xsd").c_str()), CComException);
  EXPECT_THROW(cache.GetNamespaceURI(5), CComException);
  EXPECT_THROW(cache.GetSchema("urn:caldris:axis"), CComException);

  CXMLDOMDocument2 good = NewDocument();
  ASSERT_EQ(good.LoadXML("<axis xmlns=\"urn:caldris:axis\" id=\"3\"><speed>10</speed></axis>"), -1);
  // The cache travels as an IUnknown in a variant, and the same cache serves the next document
  // too.
  good.SetRefSchemas(_variant_t(static_cast<IUnknown*>(cache.P())));
  EXPECT_EQ(good.Validate().GetErrorCode(), 0);

  CXMLDOMDocument2 bad = NewDocument();
  ASSERT_EQ(bad.LoadXML("<axis xmlns=\"urn:caldris:axis\">\n<speed>fast</speed></axis>"), -1);
  bad.SetRefSchemas(_variant_t(static_cast<IUnknown*>(cache.P())));
  // A validation failure is reported in the returned object and does not throw, so the code has to
  // be checked.
  CXMLDOMParseError e = bad.Validate();
  EXPECT_NE(e.GetErrorCode(), 0);
  EXPECT_FALSE(e.GetReason().empty());

  CXMLDOMDocument2 none = NewDocument();
  none.LoadXML("<x/>");
  // Without an attached cache, validation reports an error; it does not pass by default.
  EXPECT_NE(none.Validate().GetErrorCode(), 0);
  // The namespaces a document uses, read-only.
  CXMLDOMSchemaCollection ns = good.GetNamespaces();
  EXPECT_EQ(ns.GetLength(), 1);
  EXPECT_EQ(ns.GetNamespaceURI(0), "urn:caldris:axis");
  // This collection is derived from the document, so it refuses changes, unlike the cache filled
  // above.
  EXPECT_THROW(ns.Remove("urn:caldris:axis"), CComException);
}
