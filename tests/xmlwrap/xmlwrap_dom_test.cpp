// Documents, nodes and collections over the DOM, with the XPath answers
// checked against xmllint on the same files.
#include "xmlwrap_test_util.h"

#include <chrono>

using namespace xmltest;

// The load calls answer -1 for success and 0 for failure, so comparing with 1 would be wrong. The
// details of a failure are found in the parse error object.
TEST(DomDocument, LoadAnswersWithBoolNotThrow) {
  CXMLDOMDocument2 doc = NewDocument();
  EXPECT_EQ(doc.Load(Fixture("no-such-file.xml").c_str()), 0);
  CXMLDOMParseError missing = doc.GetParseError();
  EXPECT_NE(missing.GetErrorCode(), 0);
  EXPECT_FALSE(missing.GetReason().empty());
  EXPECT_EQ(doc.Load(Fixture("drives_three.xml").c_str()), -1);
  // A successful load resets the error left by the failed one before it.
  EXPECT_EQ(doc.GetParseError().GetErrorCode(), 0);
  EXPECT_EQ(doc.GetDocumentElement().GetTagName(), "drive_list");
  // A URL is never fetched.
  EXPECT_EQ(doc.Load("http://127.0.0.1:9/drives.xml"), 0);
  // The failed load also dropped the document that was loaded before. The operator ! on a wrapper
  // is true when it holds no node.
  EXPECT_TRUE(!doc.GetDocumentElement());
}

// One broken text with the place where the error must be reported. Lines and columns count from 1,
// and srcText is the whole source line without its line break.
struct ParseCase {
  const char* text;
  long line;
  long column;
  const char* srcText;
};

TEST(DomDocument, ParseErrorsGiveReasonLineAndColumn) {
  const ParseCase cases[] = {
      {"<a>\n  <b>\n</a>", 3, 5, "</a>"},
      {"<a x=\"1\" x=\"2\"/>", 1, 15, "<a x=\"1\" x=\"2\"/>"},
      {"<a>\n<b>text</c>\n</a>", 2, 12, "<b>text</c>"},
      {"", 1, 1, ""},
      {"<a>&undefined;</a>", 1, 15, "<a>&undefined;</a>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CXMLDOMDocument2 doc = NewDocument();
    EXPECT_EQ(doc.LoadXML(c.text), 0);
    CXMLDOMParseError e = doc.GetParseError();
    EXPECT_NE(e.GetErrorCode(), 0);
    EXPECT_FALSE(e.GetReason().empty());
    EXPECT_EQ(e.GetLine(), c.line);
    EXPECT_EQ(e.GetLinepos(), c.column);
    EXPECT_EQ(e.GetSrcText(), c.srcText);
    // A failed load leaves an empty document.
    EXPECT_TRUE(!doc.GetDocumentElement());
  }
  // The same from a file, with its path in the error.
  CXMLDOMDocument2 doc = NewDocument();
  // The same string is compared with the error's URL, so the path must come back exactly as it was
  // passed in.
  std::string broken = Fixture("drives_broken.xml");
  EXPECT_EQ(doc.Load(broken.c_str()), 0);
  CXMLDOMParseError e = doc.GetParseError();
  EXPECT_EQ(e.GetLine(), 4);
  EXPECT_EQ(e.GetSrcText(), "</drive_list>");
  EXPECT_EQ(e.GetUrl(), broken);
}

TEST(DomDocument, ExternalEntitiesAndDtdsAreNeverRead) {
  const char* files[] = {"xxe_file.xml", "xxe_http.xml", "xxe_dtd.xml"};
  for (const char* f : files) {
    SCOPED_TRACE(f);
    CXMLDOMDocument2 doc = NewDocument();
    // The result of the load is not checked here. Whether or not a file is accepted, its external
    // content must appear in neither the markup nor the text.
    doc.Load(Fixture(f).c_str());
    std::string all = doc.GetXml() + doc.GetText();
    EXPECT_EQ(all.find("SECRET"), std::string::npos) << all;
  }
  // The file entity's document still loads; its reference stays unexpanded.
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.Load(Fixture("xxe_file.xml").c_str()), -1);
  EXPECT_EQ(doc.SelectSingleNode("/root/other").GetText(), "plain");
  EXPECT_EQ(doc.SelectSingleNode("/root/value").GetText(), "");
  // Entity expansion bombs are refused at parse time.
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE b [<!ENTITY l0 \"lol\">";
  // Each entity holds ten references to the one before it. Nine rounds make l9 stand for a
  // thousand million copies of "lol", about three thousand million characters from a text of a few
  // hundred bytes, so it has to fail while parsing.
  for (int i = 1; i < 10; ++i) {
    bomb += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) bomb += "&l" + std::to_string(i - 1) + ";";
    bomb += "\">";
  }
  bomb += "]><b>&l9;</b>";
  CXMLDOMDocument2 bombDoc = NewDocument();
  EXPECT_EQ(bombDoc.LoadXML(bomb.c_str()), 0);
  EXPECT_FALSE(bombDoc.GetParseError().GetReason().empty());
  // Same through text in memory, asking for externals to be resolved.
  CXMLDOMDocument2 asked = NewDocument();
  // Even a caller that asks for externals does not get them.
  asked.SetResolveExternals(1);
  asked.LoadXML(ReadFile(Fixture("xxe_file.xml")).c_str());
  EXPECT_EQ(asked.GetXml().find("SECRET"), std::string::npos);
}

// Every walker of a loaded tree recurses along its depth: a document nested
// deeper than the parser's limit is refused when it is read, and one within
// it loads whole.
TEST(DomDocument, NestingBeyondTheParsersLimitIsRefused) {
  // 200 levels must load and 100,000 must not, so the limit may lie anywhere in between without
  // breaking the test.
  const struct {
    int depth;
    bool loads;
  } cases[] = {{200, true}, {100000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    std::string text;
    for (int i = 0; i < c.depth; ++i) text += "<a>";
    for (int i = 0; i < c.depth; ++i) text += "</a>";
    CXMLDOMDocument2 doc = NewDocument();
    // Turns the -1 or 0 of LoadXML into the bool of the table.
    EXPECT_EQ(doc.LoadXML(text.c_str()) != 0, c.loads);
    if (!c.loads) {
      EXPECT_FALSE(doc.GetParseError().GetReason().empty());
    }
  }
}

TEST(DomDocument, InlineDtdParsesWithItsEntitiesAndDefaults) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.Load(Fixture("parameters_dtd.xml").c_str()), -1) << doc.GetParseError().GetReason();
  EXPECT_EQ(doc.GetDoctype().GetName(), "ParameterFile");
  EXPECT_EQ(doc.GetDoctype().GetEntities().GetLength(), 1);
  CXMLDOMNode name = doc.SelectSingleNode("//Parameter[@Name='Motor.UserDefinedMotorName']");
  // The wrappers are tested through operator !, so "not empty" is written as a double negative.
  ASSERT_FALSE(!name);
  EXPECT_EQ(name.GetText(), "Servo Caldris 1");
  // Character references in an ISO-8859-1 file arrive as Windows-1252 text.
  EXPECT_EQ(doc.SelectSingleNode("//Parameter[@Name='Setup.Comment']").GetText(), "Ger\xE4t \xB0" "C");
  EXPECT_EQ(doc.GetDocumentElement().GetAttributes().GetNamedItem("RegistryType").GetText(), "REG_XOL4");
}

// The queries run once through the wrapper and once through the external tool, on the same file.
// Both the number of results and the text of each are compared, so a change in order shows up as
// well.
TEST(DomNodes, XPathAnswersMatchXmllint) {
  std::string file = Fixture("parameters_dtd.xml");
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.Load(file.c_str()), -1);
  const char* queries[] = {"/ParameterFile/Parameter", "//Parameter[@Units='text']", "//Parameter[2]",
                           "//@Name", "/ParameterFile/Parameter[last()]", "//Parameter[contains(@Name,'Motor')]"};
  for (const char* q : queries) {
    SCOPED_TRACE(q);
    CXMLDOMNodeList list = doc.SelectNodes(q);
    std::string count = Xmllint(std::string("count(") + q + ")", file);
    EXPECT_EQ(std::to_string(list.GetLength()), count);
    for (long i = 0; i < list.GetLength(); ++i) {
      // The parentheses are needed: without them the index would count within each parent and not
      // over the whole result. XPath counts from 1 and GetItem from 0, hence the i + 1.
      std::string expr = std::string("string((") + q + ")[" + std::to_string(i + 1) + "])";
      // The wrapper answers in Windows-1252 and the tool in UTF-8, so one side is converted before
      // comparing.
      EXPECT_EQ(plat::Cp1252ToUtf8(list.GetItem(i).GetText()), Xmllint(expr, file)) << expr;
    }
  }
  // Relative to a node.
  CXMLDOMElement root = doc.GetDocumentElement();
  EXPECT_EQ(root.SelectNodes("Parameter").GetLength(), 3);
  EXPECT_EQ(root.SelectSingleNode("Parameter/@Name").GetText(), Xmllint("string(/ParameterFile/Parameter/@Name)", file));
}

// Paths of plain names are answered without the XPath engine: the same
// nodes in the same order as the engine gives for the same path with a
// predicate that changes nothing.
TEST(DomNodes, PlainNamePathsSelectWhatTheEngineSelects) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML("<?xml version=\"1.0\"?>\n"
                        "<!DOCTYPE r [<!ELEMENT r ANY>]>\n"
                        "<r><a n=\"1\"><b n=\"2\"/><!-- c --><a n=\"3\"><b n=\"4\"/></a><b n=\"5\"><a n=\"6\"/></b></a>"
                        "<?pi x?><b n=\"7\"/><q:a xmlns:q=\"urn:q\" n=\"8\"><b n=\"9\"/></q:a>"
                        "<x xmlns=\"urn:d\"><a n=\"10\"/></x><a n=\"11\">t<![CDATA[c]]><b n=\"12\"/></a></r>"),
            -1);
  // Lists the n attributes of the found elements, each followed by a space, so one string shows
  // both which nodes were found and in what order. It works only for elements that have an n,
  // which r and x do not.
  auto numbers = [](CXMLDOMNodeList list) {
    std::string out;
    for (long i = 0; i < list.GetLength(); ++i) {
      CXMLDOMNode n = list.GetItem(i);
      out += n.GetAttributes().GetNamedItem("n").GetText() + " ";
    }
    return out;
  };
  // The contexts other than the document: an element with descendants, and an attribute, which has
  // no children and so finds nothing.
  CXMLDOMNode inner = doc.SelectSingleNode("//a[@n='1']");
  ASSERT_TRUE(!!inner);
  CXMLDOMNode attribute = inner.SelectSingleNode("@n");
  ASSERT_TRUE(!!attribute);
  struct Case {
    CXMLDOMNode context;
    const char* path;
  };
  const Case cases[] = {
      {CXMLDOMNode(doc.P(), 1), "//a"},       {CXMLDOMNode(doc.P(), 1), "//b"},
      {CXMLDOMNode(doc.P(), 1), "//a/b"},     {CXMLDOMNode(doc.P(), 1), "//r/a/b"},
      {CXMLDOMNode(doc.P(), 1), "/r/a"},      {CXMLDOMNode(doc.P(), 1), "/r/a/b"},
      {CXMLDOMNode(doc.P(), 1), "r/a/a/b"},   {CXMLDOMNode(doc.P(), 1), "//x/a"},
      {CXMLDOMNode(doc.P(), 1), "//missing"}, {inner, "b"},
      {inner, "a/b"},                         {inner, "//b/a"},
      {inner, "/r/b"},                        {attribute, "b"},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.path);
    const std::string plain = numbers(c.context.SelectNodes(c.path));
    // The predicate [true()] keeps every node, but makes the path more than plain names, which
    // sends it through the engine.
    EXPECT_EQ(plain, numbers(c.context.SelectNodes((std::string(c.path) + "[true()]").c_str())));
    CXMLDOMNode first = c.context.SelectSingleNode(c.path);
    // The single node must be the first of the list. From "2 4 5 12 " this cuts "2 ", including
    // the space; from an empty list it cuts nothing, to match an empty wrapper.
    EXPECT_EQ(!first ? std::string() : first.GetAttributes().GetNamedItem("n").GetText() + " ",
              plain.substr(0, plain.find(' ') == std::string::npos ? 0 : plain.find(' ') + 1));
  }
  // Nested matches come in document order, and no namespaced element is
  // taken for a plain name.
  EXPECT_EQ(numbers(doc.SelectNodes("//a/b")), "2 4 5 12 ");
  // 8 is q:a and 10 inherits the default namespace of x, so neither is a plain a.
  EXPECT_EQ(numbers(doc.SelectNodes("//a")), "1 3 6 11 ");
  EXPECT_EQ(numbers(doc.SelectNodes("//x/a")), "");
}

TEST(DomNodes, EmptyAnswersAreEmptyWrappersNotErrors) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML("<r><a x=\"1\"/><b/><c/></r>"), -1);
  CXMLDOMNode none = doc.SelectSingleNode("//missing");
  EXPECT_TRUE(!none);
  // TestNode answers 1 or 0, unlike HasChildNodes below, which answers -1 for yes.
  EXPECT_EQ(CXMLDOMNode(doc.GetDocumentElement().P(), 1).TestNode("//missing"), 0);
  EXPECT_EQ(CXMLDOMNode(doc.GetDocumentElement().P(), 1).TestNode("b"), 1);
  EXPECT_EQ(doc.SelectNodes("//missing").GetLength(), 0);

  CXMLDOMNode a = doc.SelectSingleNode("/r/a");
  CXMLDOMNamedNodeMap attrs = a.GetAttributes();
  EXPECT_TRUE(!attrs.GetNamedItem("y"));
  EXPECT_EQ(attrs.TestNamedItem("y"), 0);
  EXPECT_EQ(attrs.TestNamedItem("x"), 1);
  EXPECT_EQ(attrs.GetNamedItem("x").GetText(), "1");
  // The length itself is the first index past the end, so the answer is an empty wrapper and not
  // an exception.
  EXPECT_TRUE(!attrs.GetItem(attrs.GetLength()));

  CXMLDOMNodeList children = doc.GetDocumentElement().GetChildNodes();
  EXPECT_EQ(children.GetLength(), 3);
  EXPECT_TRUE(!children.GetItem(3));
  EXPECT_TRUE(!children.GetItem(-1));
  EXPECT_EQ(children.GetItem(0).IsNextSibling(), 1);
  EXPECT_EQ(children.GetItem(2).IsNextSibling(), 0);
  EXPECT_EQ(doc.GetDocumentElement().HasChildNodes(), -1);
  EXPECT_EQ(children.GetItem(1).HasChildNodes(), 0);
  // A text node has no attribute map.
  CXMLDOMDocument2 t = NewDocument();
  t.LoadXML("<r>x</r>");
  EXPECT_TRUE(!t.GetDocumentElement().GetFirstChild().GetAttributes());
}

TEST(DomNodes, MalformedOrNonNodeQueriesThrow) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML("<r/>"), -1);
  // Three of these are broken syntax. count(//r) is valid XPath, but its result is a number and
  // not a set of nodes, so it is refused too.
  const char* bad[] = {"//[", "count(//r)", "///", "r["};
  for (const char* q : bad) {
    SCOPED_TRACE(q);
    EXPECT_THROW(doc.SelectNodes(q), CComException);
    EXPECT_THROW(doc.SelectSingleNode(q), CComException);
    // TestNode swallows the failure, so its 0 can mean either "not found" or "not a valid query".
    EXPECT_EQ(CXMLDOMNode(doc.GetDocumentElement().P(), 1).TestNode(q), 0);
  }
}

TEST(DomNodes, BuildSaveAndReload) {
  TempDir tmp;
  CXMLDOMDocument2 doc = NewDocument();
  // The encoding declared here is the one Save writes in, which the check of the bytes on disk
  // relies on.
  ASSERT_EQ(doc.LoadXML("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><ParameterFile RegistryType=\"REG_KOR3\"/>"), -1);
  CXMLDOMElement root = doc.GetDocumentElement();
  CXMLDOMComment note = doc.CreateComment(" written by the test ");
  root.AppendChild(note);
  for (int i = 0; i < 3; ++i) {
    CXMLDOMElement p = doc.CreateElement("Parameter");
    p.SetAttribute("Name", ("Axis.Value" + std::to_string(i)).c_str());
    p.SetAttribute("Index", _variant_t(static_cast<int32_t>(i)));
    // For i = 1 this is 0xFFFFFFEF, or 4294967279. It lies above the signed range, so the reload
    // shows that the number was written as unsigned.
    p.SetAttribute("Mask", _variant_t(0xFFFFFFF0u - static_cast<uint32_t>(i)));
    // The third text holds a character outside ASCII as well as markup characters, so both
    // encoding and escaping are exercised.
    p.SetText(i == 2 ? "caf\xE9 & <more>" : std::to_string(i * 10).c_str());
    CXMLDOMNode appended = root.AppendChild(p);
    // AppendChild hands back the node it was given and not a copy. The casts bring both pointers
    // to the same interface so that they can be compared.
    EXPECT_EQ(static_cast<IXMLDOMNode*>(appended.P()), static_cast<IXMLDOMNode*>(p.P()));
  }
  CXMLDOMText text = doc.CreateTextNode("tail");
  CXMLDOMNode same = root.AppendChild(text);
  EXPECT_EQ(same.P(), static_cast<IXMLDOMNode*>(text.P()));

  std::string path = tmp.File("params.xml");
  doc.Save(path.c_str());
  std::string saved = ReadFile(path);
  EXPECT_NE(saved.find("encoding=\"ISO-8859-1\""), std::string::npos);
  EXPECT_NE(saved.find("caf\xE9 &amp; &lt;more&gt;"), std::string::npos);  // Latin-1 bytes on disk

  CXMLDOMDocument2 back = NewDocument();
  ASSERT_EQ(back.Load(path.c_str()), -1);
  EXPECT_EQ(back.SelectNodes("//Parameter").GetLength(), 3);
  // Checked after a round trip through the file, once with the wrapper and then with the external
  // tool, so that a matching mistake in writing and reading would not go unnoticed.
  EXPECT_EQ(back.SelectSingleNode("//Parameter[@Index='1']/@Mask").GetText(), "4294967279");
  EXPECT_EQ(back.SelectSingleNode("//Parameter[@Index='2']").GetText(), "caf\xE9 & <more>");
  EXPECT_EQ(Xmllint("string(//Parameter[@Name='Axis.Value1'])", path), "10");
  EXPECT_EQ(Xmllint("count(//comment())", path), "1");

  // Saving where nothing can be written throws.
  EXPECT_THROW(doc.Save(tmp.File("no/such/folder/x.xml").c_str()), CComException);
}

TEST(DomNodes, TreeEditingKeepsNodesValid) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML("<r><a>1</a><b>2</b><c>3</c></r>"), -1);
  CXMLDOMElement root = doc.GetDocumentElement();
  CXMLDOMNode b = doc.SelectSingleNode("/r/b");
  CXMLDOMNode removed = root.RemoveChild(b);
  // The node returned is the one taken out, so b can still be used and is put back below.
  EXPECT_EQ(removed.P(), b.P());
  EXPECT_EQ(root.GetXml(), "<r><a>1</a><c>3</c></r>");
  // The removed node lives on and can go back in.
  EXPECT_EQ(b.GetText(), "2");
  CXMLDOMNode a = doc.SelectSingleNode("/r/a");
  // The reference node is passed as a variant holding its interface pointer; the new node goes in
  // front of it.
  root.InsertBefore(b, _variant_t(static_cast<IUnknown*>(a.P())));
  EXPECT_EQ(root.GetXml(), "<r><b>2</b><a>1</a><c>3</c></r>");
  CXMLDOMElement d = doc.CreateElement("d");
  // The new node comes first and the old one second. The old one stays readable through a, outside
  // the tree.
  root.ReplaceChild(d, a);
  EXPECT_EQ(root.GetXml(), "<r><b>2</b><d/><c>3</c></r>");
  EXPECT_EQ(a.GetXml(), "<a>1</a>");
  // Texts replaced under a live node object.
  CXMLDOMNode cText = doc.SelectSingleNode("/r/c/text()");
  // SetText puts a new text node in place of the old one. cText keeps the old node with its "3"
  // and does not follow the element.
  doc.SelectSingleNode("/r/c").SetText("new");
  EXPECT_EQ(cText.GetText(), "3");
  EXPECT_EQ(doc.SelectSingleNode("/r/c").GetText(), "new");
  // Deep and shallow clones.
  CXMLDOMNode deep = root.CloneNode(1);
  // The argument selects depth: 1 copies everything below, 0 the element alone.
  CXMLDOMNode shallow = root.CloneNode(0);
  EXPECT_EQ(deep.GetXml(), root.GetXml());
  EXPECT_EQ(shallow.GetXml(), "<r/>");
  // A node cannot go below itself, nor into another document.
  EXPECT_THROW(d.AppendChild(root), CComException);
  CXMLDOMDocument2 other = NewDocument();
  other.LoadXML("<o/>");
  EXPECT_THROW(other.GetDocumentElement().AppendChild(d), CComException);
  // Attribute removal while a node object holds the attribute.
  CXMLDOMElement e = doc.CreateElement("e");
  e.SetAttribute("k", "v");
  CXMLDOMAttribute k = e.GetAttributeNode("k");
  e.RemoveAttribute("k");
  // The attribute object keeps its value after it has been taken off its element.
  EXPECT_EQ(k.GetValue().AsNarrow(), "v");
  EXPECT_EQ(e.GetXml(), "<e/>");
  // Reloading the document leaves old nodes and selections readable.
  CXMLDOMNode keep = doc.SelectSingleNode("/r/b");
  // At this point r holds b, d and c, so item 2 of the list is c with its text "new".
  CXMLDOMNodeList oldList = doc.SelectNodes("/r/*");
  CXMLDOMNodeList oldByName = doc.GetElementsByTagName("c");
  // The reload replaces the whole tree, yet the nodes and selections taken before still belong to
  // the old one and must keep it alive.
  doc.LoadXML("<x/>");
  EXPECT_EQ(keep.GetText(), "2");
  ASSERT_EQ(oldList.GetLength(), 3);
  EXPECT_EQ(oldList.GetItem(2).GetText(), "new");
  EXPECT_EQ(oldByName.GetItem(0).GetText(), "new");
  EXPECT_EQ(doc.GetDocumentElement().GetTagName(), "x");
}

TEST(DomNodes, NodeKindsAndCharacterData) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML("<?pi data?><r xmlns:p=\"urn:p\"><![CDATA[x<y]]><!--c--><p:q p:a=\"1\">t</p:q></r>"), -1);
  CXMLDOMNode pi = doc.GetFirstChild();
  EXPECT_EQ(pi.GetNodeType(), NODE_PROCESSING_INSTRUCTION);
  EXPECT_EQ(pi.GetNodeName(), "pi");
  EXPECT_EQ(pi.GetNodeTypeString(), "processinginstruction");
  // XPath's text() matches CDATA sections too, but the node keeps its own type and name.
  CXMLDOMNode cdata = doc.SelectSingleNode("/r/text()");
  EXPECT_EQ(cdata.GetNodeType(), NODE_CDATA_SECTION);
  EXPECT_EQ(cdata.GetNodeName(), "#cdata-section");
  EXPECT_EQ(cdata.GetText(), "x<y");
  CXMLDOMNode q = doc.SelectSingleNode("/r/*");
  EXPECT_EQ(q.GetNodeName(), "p:q");
  EXPECT_EQ(q.GetBaseName(), "q");
  EXPECT_EQ(q.GetPrefix(), "p");
  EXPECT_EQ(q.GetNamespaceURI(), "urn:p");
  // The query's prefix z is bound here to the same namespace that the document calls p. Matching
  // goes by the namespace, so the prefixes may differ.
  doc.SetProperty("SelectionNamespaces", "xmlns:z='urn:p'");
  EXPECT_FALSE(!doc.SelectSingleNode("//z:q[@z:a='1']"));
  EXPECT_EQ(doc.GetProperty("SelectionLanguage").AsNarrow(), "XPath");
  EXPECT_THROW(doc.SetProperty("NoSuchProperty", "x"), CComException);

  CXMLDOMText text = doc.CreateTextNode("hello world");
  EXPECT_EQ(text.GetLength(), 11);
  EXPECT_EQ(text.SubstringData(6, 5), "world");
  // The steps are "hello, world", then "HELLO, world", then "HELLO,world" once the space at index
  // 6 is deleted.
  text.InsertData(5, ",");
  text.ReplaceData(0, 5, "HELLO");
  text.DeleteData(6, 1);
  EXPECT_EQ(text.GetData(), "HELLO,world");
  EXPECT_THROW(text.SubstringData(50, 1), CComException);
  CXMLDOMElement holder = doc.CreateElement("h");
  // The text needs a parent before it is split, because the second half becomes its next sibling.
  holder.AppendChild(text);
  CXMLDOMText rest = text.SplitText(6);
  EXPECT_EQ(rest.GetData(), "world");
  EXPECT_EQ(holder.GetChildNodes().GetLength(), 2);
  // The split changes the number of nodes but not the gathered text.
  EXPECT_EQ(holder.GetText(), "HELLO,world");
  // Invalid names are refused.
  EXPECT_THROW(doc.CreateElement("1bad"), CComException);
  EXPECT_THROW(doc.CreateElement(""), CComException);
  EXPECT_THROW(holder.SetAttribute("bad name", "x"), CComException);
  EXPECT_EQ(doc.GetImplementation().HasFeature("XML", "1.0"), -1);
  EXPECT_EQ(doc.GetImplementation().HasFeature("HTML", "1.0"), 0);
}

TEST(DomNodes, TextGathersEveryTextBelowANode) {
  struct Case {
    const char* xml;
    const char* query;
    const char* text;
  };
  // Text and CDATA are joined in document order at any depth, comments are left out, and entities
  // appear expanded: "x&e;y" with e as "ent" gives "xenty". Elements and attributes follow the
  // same rules.
  const Case cases[] = {
      {"<r><a>v</a></r>", "/r/a", "v"},
      {"<r><a/></r>", "/r/a", ""},
      {"<r><a>x<![CDATA[<y>]]>z</a></r>", "/r/a", "x<y>z"},
      {"<r><a><![CDATA[q]]></a></r>", "/r/a", "q"},
      {"<r><a>x<b>y</b>z</a></r>", "/r/a", "xyz"},
      {"<r><a>x<!--c-->y</a></r>", "/r/a", "xy"},
      {"<r><a><!--c--></a></r>", "/r/a", ""},
      {"<r><a>1 &amp; 2</a></r>", "/r/a", "1 & 2"},
      {"<r a=\"1 &amp; 2\"/>", "/r/@a", "1 & 2"},
      {"<r a=\"\"/>", "/r/@a", ""},
      {"<!DOCTYPE r [<!ENTITY e \"ent\">]><r a=\"x&e;y\">p&e;q</r>", "/r/@a", "xenty"},
      {"<!DOCTYPE r [<!ENTITY e \"ent\">]><r a=\"x&e;y\">p&e;q</r>", "/r", "pentq"},
      {"<r><a>caf\xE9</a></r>", "/r/a", "caf\xE9"},  // the wrapper speaks Windows-1252
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    CXMLDOMDocument2 doc = NewDocument();
    ASSERT_EQ(doc.LoadXML(c.xml), -1);
    CXMLDOMNode node = doc.SelectSingleNode(c.query);
    ASSERT_FALSE(!node);
    EXPECT_EQ(node.GetText(), c.text);
  }
}

TEST(DomDocument, LargeFilesLoadWhole) {
  // Longer than any one read of the file.
  TempDir dir;
  std::string xml = "<r>";
  for (int i = 0; i < 20000; ++i) xml += "<p n=\"" + std::to_string(i) + "\">" + std::to_string(i * 7) + "</p>";
  xml += "<last>end</last></r>";
  // Makes sure that the text is longer than 196,608 bytes, so that loading it takes more than one
  // read. Otherwise the test would no longer check what it is for.
  ASSERT_GT(xml.size(), 3u << 16);
  WriteFile(dir.File("big.xml"), xml);
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.Load(dir.File("big.xml").c_str()), -1);
  EXPECT_EQ(doc.SelectNodes("/r/p").GetLength(), 20000);
  // The last numbered element must hold 139993, which shows that nothing was lost or shifted where
  // two reads meet.
  EXPECT_EQ(doc.SelectSingleNode("/r/p[@n='19999']").GetText(), std::to_string(19999 * 7));
  EXPECT_EQ(doc.SelectSingleNode("/r/last").GetText(), "end");
  // An empty file is a parse error, not a missing one.
  WriteFile(dir.File("empty.xml"), "");
  EXPECT_EQ(doc.Load(dir.File("empty.xml").c_str()), 0);
  // This is the reason given for a file that does not exist, and an empty file must not be
  // confused with one.
  EXPECT_NE(doc.GetParseError().GetReason(), "The system cannot locate the object specified.");
}

TEST(DomNodes, WhiteSpaceFollowsTheDocumentSetting) {
  const char* text = "<r>\n  <a/>\n</r>";
  CXMLDOMDocument2 keep = NewDocument();
  keep.LoadXML(text);
  // The three children are the line break with its indent, the element a, and the last line break.
  EXPECT_EQ(keep.GetDocumentElement().GetChildNodes().GetLength(), 3);
  CXMLDOMDocument2 drop = NewDocument();
  // The setting has to be made before loading, because white space is dropped while the text is
  // parsed.
  drop.SetPreserveWhiteSpace(0);
  EXPECT_EQ(drop.GetPreserveWhiteSpace(), 0);
  drop.LoadXML(text);
  EXPECT_EQ(drop.GetDocumentElement().GetChildNodes().GetLength(), 1);
}

TEST(DomNodes, SelectionsAndMapsIterate) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML("<r><i n=\"1\"/><i n=\"2\"/><i n=\"3\"/></r>"), -1);
  CXMLDOMNodeList list = doc.SelectNodes("//i");
  std::string seen;
  // NextNode moves a position kept in the list and answers an empty wrapper at the end. Reset is
  // needed before the list can be walked again.
  for (CXMLDOMNode n = list.NextNode(); !!n; n = list.NextNode()) seen += n.GetAttributes().GetNamedItem("n").GetText();
  EXPECT_EQ(seen, "123");
  list.Reset();
  EXPECT_FALSE(!list.NextNode());

  IXMLDOMSelection* sel = nullptr;
  ASSERT_EQ(list.P()->QueryInterface(IID_IXMLDOMSelection, reinterpret_cast<void**>(&sel)), S_OK);
  CXMLDOMSelection selection(sel, 0);
  EXPECT_EQ(selection.GetExpr(), "//i");
  // Setting a new expression runs it on the same document and replaces the result. The elements
  // with n of 2 and 3 remain.
  selection.SetExpr("//i[@n>1]");
  EXPECT_EQ(selection.GetLength(), 2);
  // The copy has its own result list, so it still counts two nodes after RemoveAll empties the
  // original. RemoveAll takes the nodes out of the document as well, not only out of the
  // selection.
  CXMLDOMSelection copy = selection.Clone();
  selection.RemoveAll();
  EXPECT_EQ(doc.GetDocumentElement().GetXml(), "<r><i n=\"1\"/></r>");
  EXPECT_EQ(copy.GetLength(), 2);
  EXPECT_THROW(selection.SetExpr("//["), CComException);

  CXMLDOMElement el = doc.CreateElement("e");
  el.SetAttribute("a", "1");
  el.SetAttribute("b", "2");
  CXMLDOMNamedNodeMap map = el.GetAttributes();
  EXPECT_EQ(map.GetLength(), 2);
  EXPECT_EQ(map.GetItem(1).GetNodeName(), "b");
  EXPECT_EQ(map.RemoveNamedItem("a").GetText(), "1");
  EXPECT_EQ(map.GetLength(), 1);
  // The element itself is not counted among the elements below it, so the answer is 0.
  EXPECT_EQ(el.GetElementsByTagName("*").GetLength(), 0);
  EXPECT_EQ(doc.GetElementsByTagName("i").GetLength(), 1);
}

TEST(DomNodes, ChildListsFollowEveryEdit) {
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML("<r><a/><b/></r>"), -1);
  CXMLDOMElement root = doc.GetDocumentElement();
  // The list and the attribute map are fetched once, before any edit, and used to the end. Both
  // must look at the current state of the tree each time and not at a copy made here.
  CXMLDOMNodeList kids = root.GetChildNodes();
  CXMLDOMNamedNodeMap attributes = root.GetAttributes();
  ASSERT_EQ(kids.GetLength(), 2);
  EXPECT_EQ(attributes.GetLength(), 0);
  auto names = [&] {
    std::string s;
    for (long i = 0; i < kids.GetLength(); ++i) s += kids.GetItem(i).GetNodeName();
    return s;
  };
  root.AppendChild(doc.CreateElement("c"));
  EXPECT_EQ(names(), "abc");
  root.InsertBefore(doc.CreateElement("z"), _variant_t(static_cast<IUnknown*>(kids.GetItem(0).P())));
  EXPECT_EQ(names(), "zabc");
  // Item 1 is now a, since z was put in front of it. After the removal item 2 is c, which the next
  // edit replaces.
  root.RemoveChild(kids.GetItem(1));
  EXPECT_EQ(names(), "zbc");
  root.ReplaceChild(doc.CreateElement("y"), kids.GetItem(2));
  EXPECT_EQ(names(), "zby");
  // Setting the text removes all children and leaves one text node, so the list shrinks from three
  // to one.
  root.SetText("t");
  EXPECT_EQ(kids.GetLength(), 1);
  EXPECT_EQ(kids.GetItem(0).GetNodeType(), NODE_TEXT);
  root.SetAttribute("k", "1");
  root.SetAttribute("m", "2");
  EXPECT_EQ(attributes.GetLength(), 2);
  root.RemoveAttribute("k");
  ASSERT_EQ(attributes.GetLength(), 1);
  EXPECT_EQ(attributes.GetItem(0).GetNodeName(), "m");
  // A list of the document follows a reload.
  CXMLDOMNodeList top = doc.GetChildNodes();
  ASSERT_EQ(top.GetLength(), 1);
  doc.LoadXML("<?pi x?><x/>");
  // The instruction and the new root make two. This differs from the selections of the test above,
  // which stay with the old tree after a reload.
  EXPECT_EQ(top.GetLength(), 2);
}

TEST(DomNodes, WalkingLongListsTakesTimeInProportion) {
  // 200,000 children read item by item, as a child list and as a
  // selection: each step costs the same however long the list is, so this
  // takes well under a second, where copying the list per step took hours.
  const int n = 200000;
  std::string xml = "<r>";
  for (int i = 0; i < n; ++i) xml += "<p/>";
  xml += "</r>";
  CXMLDOMDocument2 doc = NewDocument();
  ASSERT_EQ(doc.LoadXML(xml.c_str()), -1);
  // Both kinds of list are walked, as each could lose the position it remembers in its own way.
  // The length is asked for on every step too, so it must be as cheap as GetItem.
  for (CXMLDOMNodeList list : {doc.GetDocumentElement().GetChildNodes(), doc.SelectNodes("/r/p")}) {
    long seen = 0;
    // Counts only items that hold a node, so a gap in the walk shows up as a wrong sum. No time is
    // measured: a step that grows with the list shows up only as a test that takes far too long.
    for (long i = 0; i < list.GetLength(); ++i) seen += !!list.GetItem(i);
    EXPECT_EQ(seen, n);
  }
}
