// The SAX reader and writer, and handler classes derived by a user.
#include "xmlwrap/XmlSaxHandlers.h"
#include "xmlwrap_test_util.h"

using namespace xmltest;

namespace {

// Drives the SAX reader and writer through handlers derived from the wrapper's base classes, and
// also calls the handlers' interfaces directly. The recording classes append a short mark for each
// event to a log string, so one comparison checks content and order together. Handlers live on the
// heap and are reference counted: a test takes a reference with AddRef, hands the handler to the
// reader, later clears the reader's slot with null and calls Release. An exception thrown inside a
// handler becomes an HRESULT at the interface, and Parse turns it back into a CComException.
class RecordingHandler : public CVBSAXContentHandler {
 public:
  explicit RecordingHandler(int* destroyed = nullptr) : m_destroyed(destroyed) {}
  // Counts deletions in an int owned by the test, which must outlive the handler; a result of
  // exactly 1 shows that the last Release deleted the object once.
  ~RecordingHandler() override {
    if (m_destroyed) ++*m_destroyed;
  }
  void SetRefDocumentLocator(CVBSAXLocator locator) override { m_locator = locator; }
  void StartDocument() override { log += "[doc"; }
  void EndDocument() override { log += "doc]"; }
  void StartPrefixMapping(std::string& prefix, std::string& uri) override { log += "{" + prefix + "=" + uri; }
  void EndPrefixMapping(std::string& prefix) override { log += prefix + "}"; }
  void StartElement(std::string& uri, std::string& localName, std::string& qName, CVBSAXAttributes attrs) override {
    log += "<" + qName;
    if (!uri.empty()) log += "@" + uri;
    for (long i = 0; i < attrs.GetLength(); ++i) log += " " + attrs.GetQName(i) + "=" + attrs.GetValue(i);
    log += ">";
    // The locator is empty when a test calls startElement without a reader, so it is checked
    // before use. The value kept is the line of the latest start tag.
    if (!!m_locator) line = m_locator.GetLineNumber();
    // The comparison comes after the log entry and before the change below, so a throwing element
    // is still logged and its name goes back unaltered.
    if (throwOn == localName) AfxThrowComException(E_FAIL);
    // Assigning to the reference lets a test see that changed texts travel back to the caller.
    localName += "-changed";
  }
  void EndElement(std::string&, std::string&, std::string& qName) override { log += "</" + qName + ">"; }
  void Characters(std::string& text) override { log += text; }
  void IgnorableWhitespace(std::string&) override {}
  void ProcessingInstruction(std::string& target, std::string& data) override { log += "?" + target + " " + data; }
  void SkippedEntity(std::string& name) override { log += "&" + name + ";"; }

  std::string log;
  std::string throwOn;
  long line = 0;

 private:
  CVBSAXLocator m_locator;
  int* m_destroyed;
};

class RecordingErrors : public CVBSAXErrorHandler {
 public:
  void Error(CVBSAXLocator, std::string&, long) override {}
  // The parameters hide the members of the same names, hence this->. The code is kept so that it
  // can be compared with the one Parse throws.
  void FatalError(CVBSAXLocator locator, std::string& message, long code) override {
    this->line = locator.GetLineNumber();
    this->message = message;
    this->code = code;
  }
  void IgnorableWarning(CVBSAXLocator, std::string&, long) override {}
  long line = 0, code = 0;
  std::string message;
};

class RecordingLexical : public CVBSAXLexicalHandler {
 public:
  void StartDTD(std::string& name, std::string&, std::string&) override { log += "DTD(" + name; }
  void EndDTD() override { log += ")"; }
  void StartEntity(std::string& n) override { log += "E(" + n; }
  void EndEntity(std::string&) override { log += ")"; }
  void StartCDATA() override { log += "C("; }
  void EndCDATA() override { log += ")"; }
  void Comment(std::string& text) override { log += "!" + text; }
  std::string log;
};

}  // namespace

TEST(SaxReader, DeliversEventsToADerivedHandler) {
  CVBSAXXMLReader reader = CSAXXMLReader40Class::CreateVBSAXXMLReader(nullptr, 23);
  auto* handler = new RecordingHandler();
  // A new handler starts with a count of zero, so this call creates the test's own reference.
  // Without it, the reader's release would delete the handler while the test still reads its log.
  handler->AddRef();
  reader.SetRefContentHandler(*handler);
  auto* lexical = new RecordingLexical();
  lexical->AddRef();
  // The lexical handler has no setter of its own here and goes in as a SAX property. The inner
  // cast picks the handler's interface, the outer one widens it to the IUnknown that the variant
  // carries.
  reader.PutProperty("http://xml.org/sax/properties/lexical-handler",
                     _variant_t(static_cast<IUnknown*>(static_cast<IVBSAXLexicalHandler*>(*lexical))));
  reader.Parse(
      "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"ent\">]>\n<r xmlns:p=\"urn:p\" a=\"1 &amp; 2\">"
      "<p:b>t&e;</p:b><!--c--><![CDATA[<x>]]><?go now?></r>");
  // The prefix mapping surrounds the element that declares it, and xmlns:p is not listed among the
  // attributes. Entity e is expanded, so "t" and "ent" arrive as "tent"; the CDATA content arrives
  // as plain characters, and the comment goes to the lexical handler alone.
  EXPECT_EQ(handler->log, "[doc{p=urn:p<r a=1 & 2><p:b@urn:p>tent</p:b><x>?go now</r>p}doc]");
  EXPECT_EQ(lexical->log, "DTD(r)E(e)!cC()");
  EXPECT_EQ(handler->line, 3);
  IVBSAXContentHandler* current = reader.GetContentHandler();
  EXPECT_EQ(current, static_cast<IVBSAXContentHandler*>(*handler));
  current->Release();  // the getter's reference
  // The reader lets go of both handlers first, so the two Release calls below drop the last
  // references.
  reader.SetRefContentHandler(nullptr);
  reader.PutProperty("http://xml.org/sax/properties/lexical-handler", _variant_t());
  handler->Release();
  lexical->Release();
}

TEST(SaxReader, ErrorsReachTheErrorHandlerAndThrow) {
  CVBSAXXMLReader reader = CSAXXMLReaderClass::CreateVBSAXXMLReader(nullptr, 23);
  auto* errors = new RecordingErrors();
  errors->AddRef();
  reader.SetRefErrorHandler(*errors);
  try {
    // The mismatched end tag stands on the second line, which is the line the error handler must
    // report.
    reader.Parse("<r>\n<a></b>\n</r>");
    FAIL() << "not well-formed";
  } catch (CComException& e) {
    EXPECT_EQ(e.m_hr, errors->code);
  }
  EXPECT_EQ(errors->line, 2);
  EXPECT_FALSE(errors->message.empty());
  reader.SetRefErrorHandler(nullptr);
  errors->Release();

  // A handler that throws stops the parse with its code.
  auto* handler = new RecordingHandler();
  handler->AddRef();
  handler->throwOn = "b";
  reader.SetRefContentHandler(*handler);
  try {
    // The log gets as far as the start of b; the exception then ends the parse, so c is never
    // reported.
    reader.Parse("<r><a/><b/><c/></r>");
    FAIL();
  } catch (CComException& e) {
    EXPECT_EQ(e.m_hr, E_FAIL);
  }
  EXPECT_EQ(handler->log.find("<c"), std::string::npos);
  reader.SetRefContentHandler(nullptr);
  handler->Release();
}

TEST(SaxReader, ExternalEntitiesAreSkippedNotRead) {
  CVBSAXXMLReader reader = CSAXXMLReader30Class::CreateVBSAXXMLReader(nullptr, 23);
  auto* handler = new RecordingHandler();
  handler->AddRef();
  reader.SetRefContentHandler(*handler);
  reader.ParseURL(Fixture("xxe_file.xml").c_str());
  EXPECT_EQ(handler->log.find("SECRET"), std::string::npos);
  // The unread entity is still announced through SkippedEntity, which logs it as "&ext;".
  EXPECT_NE(handler->log.find("&ext;"), std::string::npos);
  EXPECT_THROW(reader.ParseURL("http://127.0.0.1:9/x.xml"), CComException);
  EXPECT_THROW(reader.PutFeature("http://xml.org/sax/features/external-general-entities", 1), CComException);
  // A feature that is on reads as -1, the COM value for true, and one that is off as 0.
  EXPECT_EQ(reader.GetFeature("http://xml.org/sax/features/namespaces"), -1);
  EXPECT_EQ(reader.GetFeature("http://xml.org/sax/features/namespace-prefixes"), 0);
  reader.SetRefContentHandler(nullptr);
  handler->Release();
}

TEST(SaxHandlers, IncomingCallsConvertTextsBothWays) {
  auto* handler = new RecordingHandler();
  handler->AddRef();
  IVBSAXContentHandler* itf = *handler;
  std::string uri, local = "motor", qn = "motor";
  CSAXAttributes40Class::CreateMXAttributes(nullptr, 23);
  CMXAttributes attrs = CSAXAttributesClass::CreateMXAttributes(nullptr, 23);
  // The literal is split because a hex escape takes in as many hex digits as follow, and C is one
  // of them.
  attrs.AddAttribute("", "unit", "unit", "CDATA", "\xB0" "C");
  IVBSAXAttributes* vb = nullptr;
  // The attribute object also serves the interface that handlers receive. QueryInterface adds a
  // reference, which the test gives back with vb->Release().
  ASSERT_EQ(attrs.P()->QueryInterface(IID_IVBSAXAttributes, reinterpret_cast<void**>(&vb)), S_OK);
  ULONG before = RefCount(vb);
  EXPECT_EQ(itf->startElement(&uri, &local, &qn, vb), S_OK);
  EXPECT_EQ(local, "motor-changed");  // the change reaches the caller
  EXPECT_EQ(RefCount(vb), before);     // the wrapper's reference is gone again
  EXPECT_NE(handler->log.find("unit=\xB0" "C"), std::string::npos);  // narrow text for the handler
  handler->throwOn = "motor";
  // The first call left "motor-changed" here, so the name is reset to match throwOn and trigger
  // the exception.
  local = "motor";
  EXPECT_EQ(itf->startElement(&uri, &local, &qn, vb), E_FAIL);
  EXPECT_EQ(local, "motor");  // texts are written back after a throw too
  vb->Release();

  // The attribute collection refuses an index past the end.
  CVBSAXAttributes view(nullptr, 0);
  IVBSAXAttributes* p = nullptr;
  attrs.P()->QueryInterface(IID_IVBSAXAttributes, reinterpret_cast<void**>(&p));
  // Attach with 0 adopts the reference from QueryInterface, so p needs no Release; the wrapper
  // drops it at the end of the scope.
  view.Attach(p, 0);
  EXPECT_THROW(view.GetLocalName(5), CComException);
  EXPECT_EQ(view.GetValueFromQName("unit"), "\xB0" "C");
  handler->Release();
}

// Follows one handler's count from creation to deletion. QueryInterface raises it from 0 to 1,
// AddRef to 2, and Release returns it to 1, which is the reference later handed over to the
// reader.
TEST(SaxHandlers, ReferenceCountingAndInterfaces) {
  int destroyed = 0;
  auto* handler = new RecordingHandler(&destroyed);
  IVBSAXContentHandler* itf = *handler;
  void* out = nullptr;
  EXPECT_EQ(handler->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<void*>(handler->GetInterface()));
  EXPECT_EQ(handler->AddRef(), 2u);
  handler->Release();
  // Starts from a non-null value to prove that a refused interface request clears the output
  // pointer.
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(handler->QueryInterface(IID_IXMLDOMNode, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(handler->QueryInterface(IID_IUnknown, nullptr), E_FAIL);

  UINT count = 0;
  EXPECT_EQ(itf->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ITypeInfo* a = nullptr;
  ITypeInfo* b = nullptr;
  itf->GetTypeInfo(0, 0, &a);
  // Index 7 yields the same type information as index 0, so the index does not select anything.
  // Each call adds a reference, hence two releases.
  itf->GetTypeInfo(7, 0, &b);
  EXPECT_EQ(a, b);
  a->Release();
  b->Release();
  std::string names[] = {"startElement", "characters"};
  DISPID ids[2];
  EXPECT_EQ(itf->GetIDsOfNames(IID_IUnknown, names, 2, 0, ids), S_OK);
  EXPECT_EQ(ids[0], 6);
  EXPECT_EQ(ids[1], 8);
  std::string unknown = "noSuchMember";
  EXPECT_EQ(itf->GetIDsOfNames(IID_IUnknown, &unknown, 1, 0, ids), DISP_E_UNKNOWNNAME);
  // A late-bound call reaches the operation; texts go both ways.
  _variant_t args[1];
  args[0] = _variant_t("late");
  DISPPARAMS dp{args, 1};
  // 8 is the identifier looked up above for "characters", so the call ends in Characters and logs
  // the argument. An unknown identifier or a missing argument gives a failure code instead.
  EXPECT_EQ(itf->Invoke(8, IID_IUnknown, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(handler->log, "late");
  EXPECT_EQ(itf->Invoke(99, IID_IUnknown, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  DISPPARAMS none{nullptr, 0};
  EXPECT_NE(itf->Invoke(8, IID_IUnknown, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);

  // The reader's references keep the handler; the last release deletes it once.
  {
    CVBSAXXMLReader reader = CSAXXMLReader40Class::CreateVBSAXXMLReader(nullptr, 23);
    reader.SetRefContentHandler(itf);
    // The order matters: the reader must hold its reference before this one goes, or the handler
    // would be deleted here.
    itf->Release();  // drop ours: the reader holds the only one
    EXPECT_EQ(destroyed, 0);
    reader.Parse("<r/>");
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(SaxWriter, WritesEventsAsXml) {
  CMXWriter writer = CMXXMLWriter40Class::CreateMXWriter(nullptr, 23);
  writer.SetOmitXMLDeclaration(1);
  EXPECT_EQ(writer.GetOmitXMLDeclaration(), -1);
  // The writer object is a content handler too, so the reader can feed it directly with no handler
  // class in between.
  IVBSAXContentHandler* content = nullptr;
  ASSERT_EQ(writer.P()->QueryInterface(IID_IVBSAXContentHandler, reinterpret_cast<void**>(&content)), S_OK);
  CVBSAXXMLReader reader = CSAXXMLReader40Class::CreateVBSAXXMLReader(nullptr, 23);
  reader.SetRefContentHandler(content);
  reader.Parse("<r a=\"&lt;1&gt;\"><b>x &amp; y</b><c/></r>");
  // The reader resolves the entities and the writer escapes them again, so the output equals the
  // input.
  EXPECT_EQ(writer.GetOutput().AsNarrow(), "<r a=\"&lt;1&gt;\"><b>x &amp; y</b><c/></r>");
  content->Release();

  // With a declaration, into a document.
  CMXWriter toDoc = CMXXMLWriterClass::CreateMXWriter(nullptr, 23);
  CXMLDOMDocument2 doc = NewDocument();
  // The document is converted through IXMLDOMNode to IUnknown for the variant; the writer then
  // builds nodes in it instead of text.
  toDoc.SetOutput(_variant_t(static_cast<IUnknown*>(static_cast<IXMLDOMNode*>(doc.P()))));
  IVBSAXContentHandler* h = CMXXMLWriterClass::CreateVBSAXContentHandler(nullptr, 23);
  // This handler belongs to a separate writer and only proves that the factory works. It is
  // released before h is reused for the writer bound to the document.
  h->Release();
  ASSERT_EQ(toDoc.P()->QueryInterface(IID_IVBSAXContentHandler, reinterpret_cast<void**>(&h)), S_OK);
  reader.SetRefContentHandler(h);
  reader.Parse("<axis id=\"4\"><speed>12</speed></axis>");
  EXPECT_EQ(doc.SelectSingleNode("/axis/speed").GetText(), "12");
  h->Release();
}

namespace {
// Overrides the hook that runs before each operation. When it throws, the caller receives the
// exception's code and NotationDecl is not reached.
class GuardedHandler : public CVBSAXDTDHandler {
 public:
  void NotationDecl(std::string& name, std::string&, std::string&) override { seen += name; }
  void UnparsedEntityDecl(std::string&, std::string&, std::string&, std::string&) override {}
  bool refuse = false;
  std::string seen;

 protected:
  void MethodPrologue() override {
    if (refuse) AfxThrowComException(E_ACCESSDENIED);
  }
};
}  // namespace

TEST(SaxHandlers, PrologueGuardsEveryCall) {
  auto* h = new GuardedHandler();
  h->AddRef();
  IVBSAXDTDHandler* itf = *h;
  std::string n = "png", p, s = "image/png";
  EXPECT_EQ(itf->notationDecl(&n, &p, &s), S_OK);
  h->refuse = true;
  EXPECT_EQ(itf->notationDecl(&n, &p, &s), E_ACCESSDENIED);
  EXPECT_EQ(h->seen, "png");
  // The guard must be lifted before parsing, or the notation would be refused and "gif" would not
  // be added to seen.
  h->refuse = false;
  // Declarations reach the DTD handler through the reader.
  CVBSAXXMLReader reader = CSAXXMLReader40Class::CreateVBSAXXMLReader(nullptr, 23);
  reader.SetRefDtdHandler(itf);
  reader.Parse("<!DOCTYPE r [<!NOTATION gif SYSTEM \"image/gif\">]><r/>");
  EXPECT_EQ(h->seen, "pnggif");
  reader.SetRefDtdHandler(nullptr);
  h->Release();
}

// The base constructor looks up the type information, so both failures arise while the object is
// being built. An unknown library and an interface not found in a known library give different
// codes.
TEST(SaxHandlers, UnknownTypeLibraryThrows) {
  struct Odd : CDispatchInterfaceImplementationWrapper {
    explicit Odd(const GUID& lib, const IID& iid) : CDispatchInterfaceImplementationWrapper(lib, 4, 0, iid) {}
    IUnknown* GetInterface() override { return nullptr; }
  };
  const GUID otherLib = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  try {
    Odd o(otherLib, IID_IVBSAXContentHandler);
    FAIL();
  } catch (CComException& e) {
    EXPECT_EQ(e.m_hr, TYPE_E_LIBNOTREGISTERED);
  }
  try {
    Odd o(LIBID_XmlComponent, IID_IXMLDOMNode);
    FAIL();
  } catch (CComException& e) {
    EXPECT_EQ(e.m_hr, TYPE_E_ELEMENTNOTFOUND);
  }
}
