// The HTTP request wrappers against a small server of the test's own on
// 127.0.0.1 (a free port picked by the system).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "xmlwrap_test_util.h"

using namespace xmltest;

namespace {

// One background thread answers connections one after another, with one request per connection. It
// shares two things with the test thread: m_stop, which is atomic, and m_last, which m_mutex
// guards.
class TestServer {
 public:
  TestServer() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 leaves the choice to the system; getsockname then reads back the port it gave.
    a.sin_port = 0;
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(m_fd, 8);
    socklen_t len = sizeof a;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    // Started last, because Run polls m_fd at once. The socket is already listening, so a client
    // can connect as soon as the constructor returns.
    m_thread = std::thread([this] { Run(); });
  }
  // The join comes before the close so that Run never polls a closed descriptor. An idle Run sees
  // the flag after at most one 50 ms poll; a busy one finishes its current Serve first.
  ~TestServer() {
    m_stop = true;
    m_thread.join();
    ::close(m_fd);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
  std::string LastRequest() {
    std::lock_guard<std::mutex> l(m_mutex);
    return m_last;
  }

 private:
  void Run() {
    while (!m_stop) {
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept(m_fd, nullptr, nullptr);
      if (c < 0) continue;
      Serve(c);
      ::close(c);
    }
  }
  void Serve(int c) {
    std::string in;
    char buf[4096];
    // npos means the end of the head has not arrived yet; after that, need holds the size of the
    // whole request.
    size_t need = std::string::npos;
    while (true) {
      size_t e = in.find("\r\n\r\n");
      if (e != std::string::npos && need == std::string::npos) {
        size_t cl = in.find("Content-Length: ");
        // With the blank line at offset 100 and "Content-Length: 9" before it, need is 100 + 4 + 9
        // = 113. The 16 skips the header name, colon and space, and cl < e ignores the same words
        // inside a body.
        need = e + 4 + (cl != std::string::npos && cl < e ? std::stoul(in.substr(cl + 16)) : 0);
      }
      if (need != std::string::npos && in.size() >= need) break;
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) return;
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return;
      in.append(buf, static_cast<size_t>(n));
    }
    {
      std::lock_guard<std::mutex> l(m_mutex);
      // Stored before the reply goes out, so a test that has its answer finds its own request in
      // LastRequest.
      m_last = in;
    }
    // "GET /drives.xml HTTP/1.1" is cut after the first space and again at the next one, which
    // leaves "/drives.xml".
    std::string path = in.substr(in.find(' ') + 1);
    path = path.substr(0, path.find(' '));
    std::string reply;
    if (path == "/drives.xml") {
      std::string body = "<drive_list><drive PID=\"21\" model=\"1201\"/></drive_list>";
      reply = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nX-Test: one\r\nContent-Length: " +
              std::to_string(body.size()) + "\r\n\r\n" + body;
    } else if (path == "/chunked") {
      reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n";
    } else if (path == "/echo") {
      std::string body = in.substr(in.find("\r\n\r\n") + 4);
      reply = "HTTP/1.1 201 Created\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    } else if (path == "/silent") {
      // Silent until the client gives up and hangs up, however long it takes.
      pollfd p{c, POLLIN, 0};
      // recv returns 0 once the client closes the connection, which ends the loop; bytes that
      // arrive before that are dropped.
      while (::poll(&p, 1, 60000) > 0 && ::recv(c, buf, sizeof buf, 0) > 0) {
      }
      return;
    } else {
      reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    }
    ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
  }

  int m_fd = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
  std::mutex m_mutex;
  std::string m_last;
};

// Records the ready states it is told about.
class StateRecorder final : public IDispatch {
 public:
  // The pointer is borrowed without AddRef, so the request has to outlive the last Invoke.
  explicit StateRecorder(IXMLHTTPRequest* req) : m_req(req) {}
  HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Counts without deleting, since the recorder lives on the test's stack. A count back at its
  // starting value of 1 shows that the references taken were given back.
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT* c) override {
    *c = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const std::string*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // The arguments are ignored; the state is read from the request itself and appended as a digit,
  // so four changes give a string such as "1234".
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, _variant_t*, EXCEPINFO*, UINT*) override {
    long s = 0;
    m_req->get_readyState(&s);
    states += std::to_string(s);
    return S_OK;
  }
  std::string states;
  ULONG refs = 1;

 private:
  IXMLHTTPRequest* m_req;
};

}  // namespace

TEST(Http, GetParsesStatusHeadersAndXml) {
  TestServer server;
  CXMLHTTPRequest req = CXMLHTTP40Class::CreateXMLHTTPRequest(nullptr, 23);
  EXPECT_EQ(req.GetReadyState(), 0);
  StateRecorder recorder(req.P());
  // Set before Open, so that the change to state 1 is recorded as well.
  req.SetOnreadystatechange(&recorder);
  req.Open("GET", server.Url("/drives.xml").c_str(), _variant_t(false), _variant_t(), _variant_t());
  req.SetRequestHeader("Accept", "text/xml");
  req.Send(_variant_t());
  EXPECT_EQ(req.GetReadyState(), 4);
  EXPECT_EQ(recorder.states, "1234");
  // Detached while the recorder still exists: it is declared after req and so is destroyed before
  // it.
  req.SetOnreadystatechange(nullptr);
  EXPECT_EQ(recorder.refs, 1u);
  EXPECT_EQ(req.GetStatus(), 200);
  EXPECT_EQ(req.GetStatusText(), "OK");
  // The server sends "X-Test", so this also checks that header names match regardless of case.
  EXPECT_EQ(req.GetResponseHeader("x-test"), "one");
  EXPECT_NE(req.GetAllResponseHeaders().find("Content-Type: text/xml\r\n"), std::string::npos);
  IDispatch* xml = req.GetResponseXML();
  ASSERT_NE(xml, nullptr);
  IXMLDOMDocument2* doc = nullptr;
  ASSERT_EQ(xml->QueryInterface(IID_IXMLDOMDocument2, reinterpret_cast<void**>(&doc)), S_OK);
  xml->Release();
  CXMLDOMDocument2 d(doc, 0);
  EXPECT_EQ(d.SelectSingleNode("//drive/@PID").GetText(), "21");
  EXPECT_NE(server.LastRequest().find("Accept: text/xml\r\n"), std::string::npos);
  EXPECT_NE(server.LastRequest().find("Host: 127.0.0.1:"), std::string::npos);
}

TEST(Http, PostBodyChunkedRepliesAndAuthentication) {
  TestServer server;
  IServerXMLHTTPRequest2* raw = CServerXMLHTTP40Class::CreateServerXMLHTTPRequest2(nullptr, 23);
  CServerXMLHTTPRequest req(raw, 0);
  req.Open("POST", server.Url("/echo").c_str(), _variant_t(false), "user", "pa:ss");
  // The byte above ASCII checks that text survives the trip out and back through /echo unchanged.
  req.Send("<a>\xE9</a>");
  EXPECT_EQ(req.GetStatus(), 201);
  EXPECT_EQ(req.GetResponseText(), "<a>\xE9</a>");
  // The server never asks for credentials, so the header has to be sent unprompted.
  EXPECT_NE(server.LastRequest().find("Authorization: Basic dXNlcjpwYTpzcw==\r\n"), std::string::npos);
  // The synchronous Send has already completed, so the wait reports success at once; -1 is the COM
  // value for true.
  EXPECT_EQ(req.WaitForResponse(_variant_t(static_cast<int32_t>(1))), -1);
  EXPECT_EQ(req.GetOption(SXH_OPTION_URL).AsNarrow(), server.Url("/echo"));

  req.Open("GET", server.Url("/chunked").c_str(), _variant_t(false), _variant_t(), _variant_t());
  req.Send(_variant_t());
  EXPECT_EQ(req.GetResponseText(), "hello world");
  req.Open("GET", server.Url("/missing").c_str(), _variant_t(false), _variant_t(), _variant_t());
  req.Send(_variant_t());
  // An HTTP error status is still a complete answer, so Send does not throw here.
  EXPECT_EQ(req.GetStatus(), 404);
}

TEST(Http, FailuresThrow) {
  TestServer server;
  CServerXMLHTTPRequest req(CServerXMLHTTP30Class::CreateServerXMLHTTPRequest2(nullptr, 23), 0);
  // A header cannot smuggle a line break into the request.
  req.Open("GET", server.Url("/drives.xml").c_str(), _variant_t(false), _variant_t(), _variant_t());
  EXPECT_THROW(req.SetRequestHeader("X-A", "1\r\nX-Injected: 2"), CComException);
  EXPECT_THROW(req.SetRequestHeader("Bad Name", "1"), CComException);
  EXPECT_THROW(req.Open("GET", "ftp://127.0.0.1/x", _variant_t(false), _variant_t(), _variant_t()), CComException);
  EXPECT_THROW(req.Open("GE T", server.Url("/x").c_str(), _variant_t(false), _variant_t(), _variant_t()),
               CComException);
  // Status before a request is an error.
  CXMLHTTPRequest fresh = CXMLHTTPClass::CreateXMLHTTPRequest(nullptr, 23);
  EXPECT_THROW(fresh.GetStatus(), CComException);
  // The receive time-out (the fourth value) ends a silent exchange.
  req.SetTimeouts(1000, 1000, 1000, 200);
  req.Open("GET", server.Url("/silent").c_str(), _variant_t(false), _variant_t(), _variant_t());
  try {
    req.Send(_variant_t());
    FAIL() << "the server never answers";
  } catch (CComException& e) {
    // HRESULT is signed and failure codes are negative, hence the cast before comparing with an
    // unsigned constant.
    EXPECT_EQ(static_cast<uint32_t>(e.m_hr), 0x80072EE2u);
  }
  // Nothing listens on a port that was just closed.
  int port;
  {
    TestServer gone;
    port = std::stoi(gone.Url("").substr(17));
  }
  req.Open("GET", ("http://127.0.0.1:" + std::to_string(port) + "/").c_str(), _variant_t(false), _variant_t(),
           _variant_t());
  EXPECT_THROW(req.Send(_variant_t()), CComException);
}
