// The HTTP request object: a small synchronous HTTP/1.1 client on POSIX
// sockets. Plain http only; every request closes its connection.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "xmlwrap/XmlClassRegistry.h"
#include "xmlwrap/XmlDomObjects.h"

namespace xmlwrap_impl {

namespace {

// Results for failures on the network side. The unrecognized scheme comes from open, the others
// from Exchange and ParseHead. Their top bit is set, so FAILED holds for each; the literals do not
// fit a signed 32-bit value, hence the casts.
constexpr HRESULT HTTP_E_CANNOT_CONNECT = static_cast<HRESULT>(0x80072EFDu);
constexpr HRESULT HTTP_E_TIMEOUT = static_cast<HRESULT>(0x80072EE2u);
constexpr HRESULT HTTP_E_NAME_NOT_RESOLVED = static_cast<HRESULT>(0x80072EE7u);
constexpr HRESULT HTTP_E_INVALID_SERVER_RESPONSE = static_cast<HRESULT>(0x80072F78u);
constexpr HRESULT HTTP_E_UNRECOGNIZED_SCHEME = static_cast<HRESULT>(0x80072EE6u);

// Accepts only what HTTP allows in a method or header name. Spaces, line breaks, colons and bytes
// from 127 up are refused, so a name cannot end early and change the lines around it.
bool IsToken(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (c <= 32 || c >= 127 || std::strchr("()<>@,;:\\\"/[]?={}", c)) return false;
  return true;
}
// Tabs pass because header values may contain them; carriage returns and line feeds do not, as
// they would begin a new header line.
bool HasControl(const std::string& s) {
  for (unsigned char c : s)
    if (c < 32 && c != '\t') return true;
  return false;
}
std::string Lower(std::string s) {
  // The inner cast matters: std::tolower is undefined for negative values, which bytes from 128 up
  // become where char is signed.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string Base64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size, since size - 2 would wrap around for inputs shorter than two bytes.
  // Three bytes become four characters: "u:p" gives "dTpw".
  for (; i + 2 < in.size(); i += 3) {
    // Without the unsigned casts a byte from 128 up could be sign-extended and spoil the bits of
    // its neighbours.
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    out += t[v >> 18];
    out += t[(v >> 12) & 63];
    out += t[(v >> 6) & 63];
    out += t[v & 63];
  }
  // One or two bytes are left over, and padding fills the group to four characters: "a" gives
  // "YQ==" and "ab" gives "YWI=".
  if (i < in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += t[v >> 18];
    out += t[(v >> 12) & 63];
    out += i + 1 < in.size() ? t[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Closes its descriptor when Exchange returns, whichever return is taken; -1 means there is none.
// Do not copy it, as both copies would close the same descriptor.
class Socket {
 public:
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
};

// Waits until the socket is ready; false on time-out (ms < 0: no limit).
bool WaitReady(int fd, short events, long ms) {
  pollfd p{fd, events, 0};
  int r;
  do {
    // An interrupted wait starts again with the full time. Errors and hang-ups on the socket also
    // count as ready, so the caller's next socket call is what reports them.
    r = ::poll(&p, 1, ms < 0 ? -1 : static_cast<int>(ms));
  } while (r < 0 && errno == EINTR);
  return r > 0;
}

}  // namespace

// One request at a time moves through the ready states: open parses the URL and sets 1,
// setRequestHeader collects headers, and send runs Exchange, which sets 2 once the request is out
// and 3 once the response head is parsed. send then sets 4. The getters check m_readyState before
// they answer. Every step runs on the caller's thread, and the handler is called from inside open
// and send. The object lives by its reference count.
class XmlHttpObj final : public IServerXMLHTTPRequest2 {
 public:
  explicit XmlHttpObj(bool server) : m_server(server) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // A plain request does not admit to the server interfaces, although the class implements their
    // methods for both kinds.
    if (riid == IID_IUnknown || riid == IID_IXMLHTTPRequest ||
        (m_server && (riid == IID_IServerXMLHTTPRequest || riid == IID_IServerXMLHTTPRequest2)))
      *ppv = static_cast<IServerXMLHTTPRequest2*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // The count is an ordinary integer, so references must not be taken or released from several
  // threads at once.
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    // Keeps the new count in a local because the member is gone after delete.
    ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }

  // The unnamed argument asks for asynchronous work and is ignored. Failures found while taking
  // the URL apart return before Reset, so they leave an earlier request and its answer as they
  // were.
  HRESULT open(const std::string& method, const std::string& url, _variant_t, _variant_t user,
               _variant_t password) override {
    if (!IsToken(method)) return E_INVALIDARG;
    std::string lower = Lower(url);
    if (lower.rfind("http://", 0) != 0) return lower.find("://") == std::string::npos ? E_INVALIDARG : HTTP_E_UNRECOGNIZED_SCHEME;
    if (HasControl(url) || url.find(' ') != std::string::npos) return E_INVALIDARG;
    std::string rest = url.substr(7);
    size_t slash = rest.find('/');
    std::string hostPort = slash == std::string::npos ? rest : rest.substr(0, slash);
    std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
    size_t hash = path.find('#');
    if (hash != std::string::npos) path.erase(hash);
    std::string userInfo;
    // Searches from the right, so an @ inside the user info does not cut the host short.
    size_t at = hostPort.rfind('@');
    if (at != std::string::npos) {
      userInfo = hostPort.substr(0, at);
      hostPort = hostPort.substr(at + 1);
    }
    std::string host = hostPort, port = "80";
    // An IPv6 address stands in brackets because it contains colons itself: "[::1]:8080" gives
    // host "::1" and port "8080".
    if (!hostPort.empty() && hostPort[0] == '[') {
      size_t close = hostPort.find(']');
      if (close == std::string::npos) return E_INVALIDARG;
      host = hostPort.substr(1, close - 1);
      if (close + 1 < hostPort.size() && hostPort[close + 1] == ':') port = hostPort.substr(close + 2);
    } else {
      size_t colon = hostPort.rfind(':');
      if (colon != std::string::npos) {
        host = hostPort.substr(0, colon);
        port = hostPort.substr(colon + 1);
      }
    }
    if (host.empty() || port.empty() || port.find_first_not_of("0123456789") != std::string::npos) return E_INVALIDARG;
    Reset();
    m_method = method;
    m_url = url;
    m_host = host;
    m_port = port;
    // Keeps the port and any brackets as written but not the user info, since this goes out in the
    // Host header.
    m_hostHeader = hostPort;
    m_path = path;
    std::string u = user.vt == VT_BSTR ? user.bstrVal : std::string();
    std::string p = password.vt == VT_BSTR ? password.bstrVal : std::string();
    // A user name passed as an argument wins over the one in the URL.
    if (u.empty() && !userInfo.empty()) {
      size_t c = userInfo.find(':');
      u = userInfo.substr(0, c);
      if (c != std::string::npos) p = userInfo.substr(c + 1);
    }
    if (HasControl(u) || HasControl(p)) return E_INVALIDARG;
    m_auth = u.empty() ? std::string() : "Basic " + Base64(u + ":" + p);
    SetState(1);
    return S_OK;
  }
  HRESULT setRequestHeader(const std::string& name, const std::string& value) override {
    // Headers are accepted only between open and send; open clears those of the request before.
    if (m_readyState != 1) return E_FAIL;
    // A header cannot carry a line break into the request.
    if (!IsToken(name) || HasControl(value)) return E_INVALIDARG;
    m_requestHeaders.emplace_back(name, value);
    return S_OK;
  }
  HRESULT getResponseHeader(const std::string& name, std::string* value) override {
    if (m_readyState < 2) return E_FAIL;
    std::string want = Lower(name);
    std::string joined;
    bool found = false;
    for (auto& h : m_responseHeaders)
      if (Lower(h.first) == want) {
        // Repeated headers are joined in order of arrival: two lines with the values "a" and "b"
        // give "a, b". Names are compared without regard to case.
        joined += (found ? ", " : "") + h.second;
        found = true;
      }
    *value = joined;
    return found ? S_OK : S_FALSE;
  }
  HRESULT getAllResponseHeaders(std::string* headers) override {
    if (m_readyState < 2) return E_FAIL;
    headers->clear();
    for (auto& h : m_responseHeaders) *headers += h.first + ": " + h.second + "\r\n";
    return S_OK;
  }
  // Takes text, a DOM node or nothing as the body. A body of another kind is refused with the
  // state still at 1, so send may be called again; after a real attempt the state is 4 and open is
  // needed first.
  HRESULT send(_variant_t body) override {
    if (m_readyState != 1) return E_FAIL;
    std::string data;
    if (body.vt == VT_BSTR) data = body.bstrVal;
    else if (body.vt == VT_UNKNOWN || body.vt == VT_DISPATCH) {
      XmlNodeObj* d = XmlNodeObj::From(body.punkVal);
      if (!d) return E_INVALIDARG;
      d->get_xml(&data);
    } else if (body.vt != VT_EMPTY && body.vt != VT_NULL) {
      return E_INVALIDARG;
    }
    HRESULT hr = Exchange(data);
    // State 4 follows failures too, so it only means that the request has ended. The returned
    // HRESULT tells whether it worked.
    SetState(4);
    return hr;
  }
  HRESULT abort() override {
    Reset();
    return S_OK;
  }
  HRESULT get_status(long* status) override {
    // State 2 comes before the response head is read, so a handler asking at that point gets 0.
    if (m_readyState < 2) return E_FAIL;
    *status = m_status;
    return S_OK;
  }
  HRESULT get_statusText(std::string* text) override {
    if (m_readyState < 2) return E_FAIL;
    *text = m_statusText;
    return S_OK;
  }
  HRESULT get_responseXML(IDispatch** doc) override {
    if (m_readyState < 4) return E_FAIL;
    XmlNodeObj* d = XmlNodeObj::NewDocument();
    // Must come before loadXML, because white space is kept or dropped while parsing. Each call
    // parses the body anew, so changes made to one returned document do not show in the next.
    d->put_preserveWhiteSpace(VARIANT_TRUE);
    VARIANT_BOOL ok = 0;
    HRESULT hr = d->loadXML(m_body, &ok);
    if (FAILED(hr)) {
      d->Release();
      return hr;
    }
    // A body that is not XML gives an empty document, as a failed load does.
    hr = d->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(doc));
    // Drops the reference held here; on success the caller keeps the one QueryInterface added.
    d->Release();
    return hr;
  }
  HRESULT get_responseText(std::string* text) override {
    // Allowed from state 3, but Exchange fills m_body only after the whole response is in, so a
    // handler sees an empty text at that state.
    if (m_readyState < 3) return E_FAIL;
    *text = m_body;
    return S_OK;
  }
  // The body's bytes, unconverted, in a string variant.
  HRESULT get_responseBody(_variant_t* body) override {
    if (m_readyState < 4) return E_FAIL;
    *body = _variant_t::FromUtf8(m_body);
    return S_OK;
  }
  HRESULT get_responseStream(_variant_t* body) override {
    body->Clear();
    return E_NOTIMPL;
  }
  HRESULT get_readyState(long* state) override {
    *state = m_readyState;
    return S_OK;
  }
  HRESULT put_onreadystatechange(IDispatch* handler) override {
    // Takes the new reference before dropping the old one, so that setting the same handler again
    // cannot destroy it in between.
    if (handler) handler->AddRef();
    if (m_handler) m_handler->Release();
    m_handler = handler;
    return S_OK;
  }
  HRESULT setTimeouts(long resolve, long connect, long sendTimeout, long receive) override {
    // Checks all four values before storing the first, so a refused call changes nothing. -1 is
    // the only negative value accepted.
    if (resolve < -1 || connect < -1 || sendTimeout < -1 || receive < -1) return E_INVALIDARG;
    m_timeouts[0] = resolve;
    m_timeouts[1] = connect;
    m_timeouts[2] = sendTimeout;
    m_timeouts[3] = receive;
    return S_OK;
  }
  // Requests run to their end inside send, so the response is there already.
  HRESULT waitForResponse(_variant_t, VARIANT_BOOL* done) override {
    *done = m_readyState == 4 ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT getOption(SERVERXMLHTTP_OPTION option, _variant_t* value) override {
    if (option == SXH_OPTION_URL) {
      *value = _variant_t::FromUtf8(m_url);
      return S_OK;
    }
    for (auto& o : m_options)
      if (o.first == option) {
        *value = o.second;
        return S_OK;
      }
    value->Clear();
    return S_OK;
  }
  HRESULT setOption(SERVERXMLHTTP_OPTION option, _variant_t value) override {
    // The URL is set by open alone; getOption answers it from m_url and not from the list.
    if (option == SXH_OPTION_URL) return E_INVALIDARG;
    for (auto& o : m_options)
      if (o.first == option) {
        o.second = value;
        return S_OK;
      }
    m_options.emplace_back(option, value);
    return S_OK;
  }

 private:
  ~XmlHttpObj() {
    if (m_handler) m_handler->Release();
  }
  // Moves to a ready state and tells the handler, as the component does.
  void SetState(long state) {
    // Stored before the call so that a handler asking for the ready state sees the new one.
    m_readyState = state;
    if (!m_handler) return;
    AddRef();  // the handler may let the request go
    IDispatch* h = m_handler;
    // The handler may replace itself through put_onreadystatechange while it runs; this reference
    // keeps it alive until Invoke returns.
    h->AddRef();
    DISPPARAMS none{nullptr, 0};
    const IID nullIid{};
    h->Invoke(0, nullIid, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
    h->Release();
    Release();
  }
  // Sets the state directly, so the handler is not told. Time-outs, options and the handler itself
  // stay for the next request.
  void Reset() {
    m_readyState = 0;
    m_requestHeaders.clear();
    m_responseHeaders.clear();
    m_body.clear();
    m_status = 0;
    m_statusText.clear();
  }

  // Does one full round trip on a new connection: resolve, connect, send, read. Redirects are not
  // followed; their status simply reaches the caller.
  HRESULT Exchange(const std::string& data) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(m_host.c_str(), m_port.c_str(), &hints, &res) != 0 || !res) return HTTP_E_NAME_NOT_RESOLVED;
    Socket s;
    HRESULT hr = HTTP_E_CANNOT_CONNECT;
    // Tries the resolved addresses in turn until one connects. If all fail, a time-out on one of
    // them decides the result, even when the others refused.
    for (addrinfo* a = res; a; a = a->ai_next) {
      int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) continue;
      int flags = ::fcntl(fd, F_GETFL, 0);
      ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
      int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
      // A non-blocking connect normally reports "in progress". The socket turns writable once the
      // attempt is decided, for good or bad, and SO_ERROR then says which.
      if (r < 0 && errno == EINPROGRESS) {
        if (!WaitReady(fd, POLLOUT, m_timeouts[1])) {
          ::close(fd);
          hr = HTTP_E_TIMEOUT;
          continue;
        }
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        r = err ? -1 : 0;
      }
      if (r < 0) {
        ::close(fd);
        continue;
      }
      // From here on the Socket object owns the descriptor; the failing paths above close it
      // themselves.
      s.fd = fd;
      break;
    }
    ::freeaddrinfo(res);
    if (s.fd < 0) return hr;

    std::string req = m_method + " " + m_path + " HTTP/1.1\r\nHost: " + m_hostHeader + "\r\n";
    bool haveLength = false, haveConnection = false;
    for (auto& h : m_requestHeaders) {
      std::string n = Lower(h.first);
      // Length and connection headers set by the caller take the place of the ones added below.
      if (n == "content-length") haveLength = true;
      if (n == "connection") haveConnection = true;
      req += h.first + ": " + h.second + "\r\n";
    }
    if (!m_auth.empty()) req += "Authorization: " + m_auth + "\r\n";
    // Asks the server to close after answering, which also marks the end of a body sent without a
    // length.
    if (!haveConnection) req += "Connection: close\r\n";
    // POST and PUT announce even an empty body with a length of 0; a GET without data carries no
    // length at all.
    if (!haveLength && (!data.empty() || m_method == "POST" || m_method == "PUT"))
      req += "Content-Length: " + std::to_string(data.size()) + "\r\n";
    req += "\r\n" + data;

    size_t sent = 0;
    while (sent < req.size()) {
      // The limit applies to each wait and not to the whole transfer, so a slow but steady peer
      // can take longer in total.
      if (!WaitReady(s.fd, POLLOUT, m_timeouts[2])) return HTTP_E_TIMEOUT;
      // MSG_NOSIGNAL turns a connection closed by the peer into an error code; otherwise SIGPIPE
      // could end the process. Fewer bytes than asked for may go out, hence the loop.
      ssize_t n = ::send(s.fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        return HTTP_E_CANNOT_CONNECT;
      }
      sent += static_cast<size_t>(n);
    }
    SetState(2);

    std::string in;
    char buf[8192];
    // Offset of the first body byte, or npos while the head is still arriving.
    size_t headerEnd = std::string::npos;
    long long contentLength = -1;
    bool chunked = false;
    // Reading ends when the announced length is there, when the last chunk has arrived, or when
    // the server closes the connection.
    for (;;) {
      if (headerEnd != std::string::npos) {
        size_t have = in.size() - headerEnd;
        if (contentLength >= 0 && have >= static_cast<size_t>(contentLength)) break;
        if (chunked && ChunkedComplete(in.substr(headerEnd))) break;
      }
      if (!WaitReady(s.fd, POLLIN, m_timeouts[3])) return HTTP_E_TIMEOUT;
      ssize_t n = ::recv(s.fd, buf, sizeof buf, 0);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        return HTTP_E_CANNOT_CONNECT;
      }
      if (n == 0) break;
      in.append(buf, static_cast<size_t>(n));
      if (headerEnd == std::string::npos) {
        // Searches all bytes received so far, because the blank line may be split between two
        // reads. If it starts at 40, the body starts at 44.
        size_t e = in.find("\r\n\r\n");
        if (e != std::string::npos) {
          headerEnd = e + 4;
          HRESULT ph = ParseHead(in.substr(0, e));
          if (FAILED(ph)) return ph;
          for (auto& h : m_responseHeaders) {
            std::string name = Lower(h.first);
            if (name == "content-length") contentLength = std::atoll(h.second.c_str());
            if (name == "transfer-encoding" && Lower(h.second).find("chunked") != std::string::npos) chunked = true;
          }
          // These answers have no body even if their headers announce a length. Without this the
          // loop would wait for bytes that are not coming.
          if (m_method == "HEAD" || m_status == 204 || m_status == 304) contentLength = 0;
          SetState(3);
        }
      }
    }
    if (headerEnd == std::string::npos) return HTTP_E_INVALID_SERVER_RESPONSE;
    std::string body = in.substr(headerEnd);
    if (chunked) {
      if (!Dechunk(body, &m_body)) return HTTP_E_INVALID_SERVER_RESPONSE;
    } else {
      // Cuts off bytes that arrived beyond the announced length.
      if (contentLength >= 0 && body.size() > static_cast<size_t>(contentLength)) body.resize(contentLength);
      m_body = body;
    }
    return S_OK;
  }

  HRESULT ParseHead(const std::string& head) {
    size_t eol = head.find("\r\n");
    std::string status = head.substr(0, eol);
    // The fixed positions below need at least 12 characters, the length of "HTTP/1.1 200". In
    // "HTTP/1.1 404 Not Found" the code is at 9 to 11 and the text starts at 13.
    if (status.rfind("HTTP/1.", 0) != 0 || status.size() < 12) return HTTP_E_INVALID_SERVER_RESPONSE;
    m_status = std::atol(status.substr(9, 3).c_str());
    m_statusText = status.size() > 13 ? status.substr(13) : std::string();
    size_t pos = eol == std::string::npos ? head.size() : eol + 2;
    while (pos < head.size()) {
      size_t e = head.find("\r\n", pos);
      // The last header line has no line end of its own, as the caller cut the head just before
      // the blank line.
      if (e == std::string::npos) e = head.size();
      std::string line = head.substr(pos, e - pos);
      size_t c = line.find(':');
      if (c != std::string::npos) {
        std::string v = line.substr(c + 1);
        // Drops spaces and tabs before the value, so "Server:  x" is stored as "x". Lines without
        // a colon are skipped.
        size_t b = v.find_first_not_of(" \t");
        m_responseHeaders.emplace_back(line.substr(0, c), b == std::string::npos ? "" : v.substr(b));
      }
      pos = e + 2;
    }
    return S_OK;
  }

  static bool ChunkedComplete(const std::string& body) {
    std::string out;
    return Dechunk(body, &out);
  }
  // Joins the chunks into the plain body. "4\r\nWiki\r\n0\r\n\r\n" reads size 4, copies "Wiki",
  // moves from 3 to 9 and stops at size 0. False covers both incomplete and malformed data; the
  // receive loop then simply reads on.
  static bool Dechunk(const std::string& in, std::string* out) {
    out->clear();
    size_t pos = 0;
    for (;;) {
      size_t e = in.find("\r\n", pos);
      if (e == std::string::npos) return false;
      std::string sizeText = in.substr(pos, e - pos);
      char* end = nullptr;
      // Sizes are hexadecimal, and parsing stops at the first other character, so "1a;x=1" gives
      // 26 and the extension is ignored.
      unsigned long long n = std::strtoull(sizeText.c_str(), &end, 16);
      if (end == sizeText.c_str()) return false;
      pos = e + 2;
      if (n == 0) return in.find("\r\n", pos) != std::string::npos;
      // The first comparison bounds n, so the sum in the second cannot wrap around on a huge size.
      if (n > in.size() || pos + n + 2 > in.size()) return false;
      out->append(in, pos, n);
      pos += n + 2;
    }
  }

  bool m_server;
  ULONG m_refs = 0;
  // 0 is unopened, 1 opened, 2 sent, 3 response head read, 4 ended.
  long m_readyState = 0;
  std::string m_method, m_url, m_host, m_port, m_hostHeader, m_path, m_auth;
  std::vector<std::pair<std::string, std::string>> m_requestHeaders, m_responseHeaders;
  std::string m_body, m_statusText;
  long m_status = 0;
  // Resolve, connect, send and receive, in milliseconds (-1: no limit).
  long m_timeouts[4] = {-1, 60000, 30000, 30000};
  // Holds a counted reference or null.
  IDispatch* m_handler = nullptr;
  std::vector<std::pair<SERVERXMLHTTP_OPTION, _variant_t>> m_options;
};

// The object starts with a count of 0, so the AddRef here gives the caller the one reference it
// must release.
IUnknown* NewHttpRequest(bool server) {
  auto* h = new XmlHttpObj(server);
  h->AddRef();
  return h;
}

}  // namespace xmlwrap_impl
