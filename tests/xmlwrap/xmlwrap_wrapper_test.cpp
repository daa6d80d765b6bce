// The calling wrapper, the exception and the class factories.
#include "xmlwrap_test_util.h"

using namespace xmltest;

TEST(CallingWrapper, FactoryResultHandsItsOnlyReferenceToTheTarget) {
  CXMLDOMDocument2 doc;
  EXPECT_TRUE(!doc);
  doc = CDOMDocument40Class::CreateXMLDOMDocument2(nullptr, 23);
  ASSERT_FALSE(!doc);
  EXPECT_EQ(RefCount(doc.P()), 1u);
  {
    CXMLDOMDocument2 copy(doc);
    EXPECT_EQ(copy.P(), doc.P());
    EXPECT_EQ(RefCount(doc.P()), 2u);
    CXMLDOMDocument2& same = copy;
    copy = same;  // self-assignment changes nothing
    EXPECT_EQ(RefCount(doc.P()), 2u);
  }
  EXPECT_EQ(RefCount(doc.P()), 1u);
  // The document stays usable after the copy is gone.
  EXPECT_EQ(doc.LoadXML("<a><b/></a>"), -1);
  EXPECT_EQ(doc.GetDocumentElement().GetTagName(), "a");
}

TEST(CallingWrapper, AttachDetachAndRawAssignment) {
  CXMLDOMDocument2 a = CDOMDocument40Class::CreateXMLDOMDocument2(nullptr, 23);
  CXMLDOMDocument2 b = CDOMDocument40Class::CreateXMLDOMDocument2(nullptr, 23);
  IXMLDOMDocument2* pa = a.P();
  IXMLDOMDocument2* pb = b.P();
  // Attach on a full wrapper changes nothing.
  EXPECT_EQ(a.Attach(pb, 1), 0);
  EXPECT_EQ(a.P(), pa);
  EXPECT_EQ(RefCount(pa), 1u);
  EXPECT_EQ(RefCount(pb), 1u);
  // So does assigning a raw pointer; the old pointer comes back.
  EXPECT_EQ((a = pb), pa);
  EXPECT_EQ(RefCount(pb), 1u);

  // Detach(0) hands the reference over; Attach(p, 0) adopts it.
  IXMLDOMDocument2* raw = a.Detach(0);
  EXPECT_EQ(raw, pa);
  EXPECT_TRUE(!a);
  EXPECT_EQ(a.Detach(1), nullptr);
  CXMLDOMDocument2 c;
  EXPECT_EQ(c.Attach(raw, 0), 1);
  EXPECT_EQ(RefCount(pa), 1u);

  // Detach(1) releases before returning: keep one extra reference to see it.
  pa->AddRef();
  EXPECT_EQ(c.Detach(1), pa);
  EXPECT_EQ(RefCount(pa), 1u);
  pa->Release();

  IXMLDOMDocument2* copy = b.CopyTo();
  EXPECT_EQ(RefCount(pb), 2u);
  copy->Release();
  // Raw assignment to an empty wrapper takes its own reference.
  CXMLDOMDocument2 d;
  EXPECT_EQ((d = pb), pb);
  EXPECT_EQ(RefCount(pb), 2u);
}

TEST(CallingWrapper, EmptyWrapperDereferenceThrows) {
  CXMLDOMNode empty;
  EXPECT_THROW(*empty, CComException);
}

TEST(CallingWrapper, CreatesByClassNameAndIdentifier) {
  CXMLDOMDocument2 byName;
  EXPECT_EQ(byName.CoCreateInstance("DOMDocument.4.0", nullptr, CLSCTX_ALL), S_OK);
  EXPECT_FALSE(!byName);
  CXMLDOMDocument2 prefixed;
  EXPECT_EQ(prefixed.CoCreateInstance("Lib2.FreeThreadedDOMDocument.4.0", nullptr, CLSCTX_ALL), S_OK);
  CXSLTemplate byGuid;
  EXPECT_EQ(byGuid.CoCreateInstance("{2933BF94-7B36-11D2-B20E-00C04F983E60}", nullptr, CLSCTX_ALL), S_OK);
  EXPECT_FALSE(!byGuid);

  CXMLDOMDocument2 unknown;
  EXPECT_EQ(unknown.CoCreateInstance("NoSuch.Class", nullptr, CLSCTX_ALL), CO_E_CLASSSTRING);
  EXPECT_TRUE(!unknown);
  const GUID none = {0x12345678, 0x1, 0x2, {0, 1, 2, 3, 4, 5, 6, 7}};
  EXPECT_EQ(unknown.CoCreateInstance(none, nullptr, CLSCTX_ALL), REGDB_E_CLASSNOTREG);
  // An older schema cache does not offer the second collection interface.
  CXMLDOMSchemaCollection2 old;
  EXPECT_EQ(old.CoCreateInstance(CXMLSchemaCache30Class::m_ClsId, nullptr, CLSCTX_ALL), E_NOINTERFACE);
}

TEST(CallingWrapper, FactoryFailuresThrowWithTheCreationCode) {
  CXMLDOMDocument2 outer = CDOMDocument40Class::CreateXMLDOMDocument2(nullptr, 23);
  try {
    CDOMDocument40Class::CreateXMLDOMDocument2(outer.P(), 23);
    FAIL() << "aggregation must fail";
  } catch (CComException& e) {
    EXPECT_EQ(e.m_hr, CLASS_E_NOAGGREGATION);
    EXPECT_STREQ(e.what(), "Class does not support aggregation (or class object is remote)");
  }
  // Documents hand out no event source.
  try {
    CDOMDocument40Class::CreateXMLDOMDocumentEvents(nullptr, 23);
    FAIL() << "no event interface";
  } catch (CComException& e) {
    EXPECT_EQ(e.m_hr, E_NOINTERFACE);
  }
}

TEST(CallingWrapper, EveryFactoryCreatesItsObject) {
  EXPECT_FALSE(!CDOMDocumentClass::CreateXMLDOMDocument2(nullptr, 23));
  EXPECT_FALSE(!CFreeThreadedDOMDocument30Class::CreateXMLDOMDocument2(nullptr, 23));
  EXPECT_FALSE(!CXMLSchemaCache26Class::CreateXMLDOMSchemaCollection(nullptr, 23));
  EXPECT_FALSE(!CXMLSchemaCache40Class::CreateXMLDOMSchemaCollection2(nullptr, 23));
  EXPECT_FALSE(!CXSLTemplate40Class::CreateXSLTemplate(nullptr, 23));
  EXPECT_FALSE(!CXMLHTTP40Class::CreateXMLHTTPRequest(nullptr, 23));
  IServerXMLHTTPRequest2* server = CServerXMLHTTP40Class::CreateServerXMLHTTPRequest2(nullptr, 23);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(RefCount(server), 1u);
  server->Release();
  EXPECT_FALSE(!CSAXXMLReader40Class::CreateVBSAXXMLReader(nullptr, 23));
  IMXReaderControl* control = CSAXXMLReaderClass::CreateMXReaderControl(nullptr, 23);
  ASSERT_NE(control, nullptr);
  control->Release();
  EXPECT_FALSE(!CMXXMLWriter40Class::CreateMXWriter(nullptr, 23));
  IVBSAXContentHandler* handler = CMXXMLWriter30Class::CreateVBSAXContentHandler(nullptr, 23);
  ASSERT_NE(handler, nullptr);
  handler->Release();
  EXPECT_FALSE(!CSAXAttributes40Class::CreateMXAttributes(nullptr, 23));
  ISAXAttributes* attrs = CSAXAttributesClass::CreateSAXAttributes(nullptr, 23);
  ASSERT_NE(attrs, nullptr);
  attrs->Release();
}

TEST(CallingWrapper, ExceptionCarriesCodeAndPlatformText) {
  try {
    AfxThrowComException(E_FAIL);
  } catch (CComException& e) {
    EXPECT_EQ(e.m_hr, E_FAIL);
    EXPECT_STREQ(e.what(), "Unspecified error");
  }
  EXPECT_EQ(ComErrorText(static_cast<long>(0x80071234u)), "Error 0x80071234");
}

TEST(CallingWrapper, NarrowTextsCrossAsWindows1252) {
  CXMLDOMDocument2 doc = NewDocument();
  // "Gerät 5 °C €" in Windows-1252.
  const char text[] = "Ger\xE4t 5 \xB0" "C \x80";
  ASSERT_EQ(doc.LoadXML("<r/>"), -1);
  CXMLDOMElement root = doc.GetDocumentElement();
  root.SetText(text);
  root.SetAttribute("unit", text);
  EXPECT_EQ(root.GetText(), text);
  // The component holds UTF-8.
  EXPECT_NE(root.GetXml().find("Ger\xE4t"), std::string::npos);
  std::string value = root.GetAttribute("unit").AsNarrow();
  EXPECT_EQ(value, text);
  // A null text reaches the component as an empty one.
  root.SetText(nullptr);
  EXPECT_EQ(root.GetText(), "");
  EXPECT_EQ(root.HasChildNodes(), 0);
}

namespace {
// A writer that records what the wrapper hands it, to see the conversions.
class FakeWriter final : public IMXWriter {
 public:
  HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT put_output(_variant_t v) override {
    output = v.bstrVal;
    return S_FALSE;
  }
  HRESULT get_output(_variant_t* v) override {
    *v = _variant_t::FromUtf8(output);
    return S_OK;
  }
  HRESULT put_encoding(const std::string& e) override {
    encoding = e;
    return S_OK;
  }
  HRESULT get_encoding(std::string* e) override {
    *e = "caf\xC3\xA9 \xE2\x82\xAC \xE2\x98\x83";  // UTF-8: café, euro sign, a snowman
    return S_OK;
  }
  HRESULT put_byteOrderMark(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_byteOrderMark(VARIANT_BOOL* v) override {
    *v = VARIANT_FALSE;
    return S_OK;
  }
  HRESULT put_indent(VARIANT_BOOL v) override {
    indentArg = v;
    return S_OK;
  }
  HRESULT get_indent(VARIANT_BOOL* v) override {
    *v = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT put_standalone(VARIANT_BOOL) override { return static_cast<HRESULT>(0x80070057u); }
  HRESULT get_standalone(VARIANT_BOOL* v) override { *v = 0; return S_OK; }
  HRESULT put_omitXMLDeclaration(VARIANT_BOOL) override { return S_OK; }
  HRESULT get_omitXMLDeclaration(VARIANT_BOOL* v) override { *v = 0; return S_OK; }
  HRESULT put_version(const std::string&) override { return S_OK; }
  HRESULT get_version(std::string* v) override { v->clear(); return S_OK; }
  HRESULT put_disableOutputEscaping(VARIANT_BOOL) override { return S_OK; }
  HRESULT get_disableOutputEscaping(VARIANT_BOOL* v) override { *v = 0; return S_OK; }
  HRESULT flush() override { return S_OK; }

  ULONG refs = 1;
  VARIANT_BOOL indentArg = 0;
  std::string encoding = "unset", output;
};
}  // namespace

TEST(CallingWrapper, ArgumentAndResultConversions) {
  FakeWriter fake;
  {
    CMXWriter w(&fake, 1);
    EXPECT_EQ(fake.refs, 2u);
    w.SetIndent(1);
    EXPECT_EQ(fake.indentArg, 1);  // TRUE arrives as 1, not as -1
    EXPECT_EQ(w.GetIndent(), -1);  // a true result is -1
    EXPECT_EQ(w.GetByteOrderMark(), 0);
    w.SetEncoding(nullptr);
    EXPECT_EQ(fake.encoding, "");  // a null text arrives as an empty one
    // Returned texts become Windows-1252; what it lacks becomes '?'.
    EXPECT_EQ(w.GetEncoding(), "caf\xE9 \x80 ?");
    w.SetOutput("x");  // S_FALSE is success
    EXPECT_EQ(fake.output, "x");
    try {
      w.SetStandalone(1);
      FAIL();
    } catch (CComException& e) {
      EXPECT_EQ(e.m_hr, E_INVALIDARG);
      EXPECT_STREQ(e.what(), "The parameter is incorrect.");
    }
    EXPECT_THROW(w.SetByteOrderMark(0), CComException);
  }
  EXPECT_EQ(fake.refs, 1u);  // the wrapper released its reference
  // Operations on an empty wrapper throw instead of crashing.
  CMXWriter empty;
  EXPECT_THROW(empty.Flush(), CComException);
  CXMLDOMNode none;
  EXPECT_EQ(none.TestNode("x"), 0);
  EXPECT_EQ(none.IsNextSibling(), 0);
}
