// The three yes-or-no probes: they answer from the call's success code and
// never throw.
#include "xmlwrap/XmlDomWrappers.h"

using namespace xmlwrap_detail;

int CXMLDOMNode::TestNode(const char* query) {
  // An empty wrapper counts as no match.
  if (!P()) return 0;
  IXMLDOMNode* found = nullptr;
  HRESULT hr = P()->selectSingleNode(In(query), &found);
  if (found) found->Release();
  // A query without a match succeeds with S_FALSE and a null node, so the comparison is with S_OK
  // itself; SUCCEEDED would report a match here too.
  return hr == S_OK ? 1 : 0;
}

int CXMLDOMNode::IsNextSibling() {
  if (!P()) return 0;
  IXMLDOMNode* next = nullptr;
  HRESULT hr = P()->get_nextSibling(&next);
  if (next) next->Release();
  return hr == S_OK ? 1 : 0;
}

int CXMLDOMNamedNodeMap::TestNamedItem(const char* name) {
  if (!P()) return 0;
  IXMLDOMNode* item = nullptr;
  HRESULT hr = P()->getNamedItem(In(name), &item);
  if (item) item->Release();
  return hr == S_OK ? 1 : 0;
}
