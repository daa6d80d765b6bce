/*
 * Loads an XML list of drives and answers queries by scanning it from the front or by stepping
 * through it. _LoadDocument creates the DOM document on first use, loads the file and selects the
 * drive nodes once; the queries then read attributes from that list. A position is just an encoded
 * list index, checked against the current list on each use. After another file is loaded, an old
 * position therefore means whatever drive now stands at that index.
 */
#include "xmlwrap/cOstModelLookup.h"

#include "platform/folders.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "xmlwrap/XmlClassFactories.h"

namespace {
// Offset added to an index so that the first drive, index 0, does not become the null position
// that ends a walk.
constexpr uintptr_t kFirstPosition = 0xF000;
constexpr const char* kDrives = "//drive_list/drive";

POSITION PositionOf(long index) { return reinterpret_cast<POSITION>(kFirstPosition + static_cast<uintptr_t>(index)); }
}  // namespace

// The wrapper exists from the start but is empty, so HasDocument is false until the first load
// creates a document.
cOstModelLookup::cOstModelLookup() : m_pDoc(new CXMLDOMDocument2()) {}

cOstModelLookup::~cOstModelLookup() { delete m_pDoc; }

// Uses the address of this very function to find the module that contains it. The slash is kept:
// /opt/app/lib.so has its last one at 8, so 9 characters remain, /opt/app/.
std::string cOstModelLookup::DataFolder() {
  const std::string path = plat::ModuleFileOf(reinterpret_cast<const void*>(&cOstModelLookup::DataFolder));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

HRESULT cOstModelLookup::LoadDocument(const char* path) { return _LoadDocument(path); }

HRESULT cOstModelLookup::_LoadDocument(const char* path) {
  try {
    // A later load reuses the document that is already there.
    if (!HasDocument()) *m_pDoc = CDOMDocument40Class::CreateXMLDOMDocument2(nullptr, CLSCTX_ALL);
    m_pDoc->SetProperty("SelectionLanguage", "XPath");
    // Synchronous loading makes the result of Load final. This and the white space setting must
    // come before Load, since they govern how it works.
    m_pDoc->SetAsync(0);
    m_pDoc->SetPreserveWhiteSpace(1);
  } catch (CComException&) {
    return E_FAIL;
  }
  std::string file = path ? path : "";
  // The file ships beside the program: a bare name is never taken from the
  // current folder.
  if (!file.empty() && file.find('/') == std::string::npos) file = DataFolder() + file;
  // The drives are selected once per file: every walk and lookup reads that
  // list (a walk over the table selected them again at each step).
  m_drives = CXMLDOMNodeList();
  // The old list was dropped just before, so a failed load cannot leave the previous file's drives
  // in use.
  if (!m_pDoc->Load(file.c_str())) return E_FAIL;
  m_drives = m_pDoc->SelectNodes(kDrives);
  return S_OK;
}

CXMLDOMNodeList cOstModelLookup::Drives() { return !m_drives ? m_pDoc->SelectNodes(kDrives) : m_drives; }

// A missing drive or attribute gives empty text, which atoi in the callers turns into 0.
std::string cOstModelLookup::Attribute(const CXMLDOMNodeList& drives, long index, const char* name) {
  CXMLDOMNodeList list(drives);
  CXMLDOMNode drive = list.GetItem(index);
  if (!drive) return std::string();
  CXMLDOMNamedNodeMap attributes = drive.GetAttributes();
  if (!attributes) return std::string();
  CXMLDOMNode attribute = attributes.GetNamedItem(name);
  if (!attribute) return std::string();
  return attribute.GetText();
}

int cOstModelLookup::GetDriveCount() {
  if (!HasDocument()) return -1;
  return static_cast<int>(Drives().GetLength());
}

// With 4 drives, 0xF003 gives 3, while 0xF004 and anything below 0xF000 give -1.
int cOstModelLookup::IndexOf(POSITION pos) {
  if (!pos || !HasDocument()) return -1;
  uintptr_t v = reinterpret_cast<uintptr_t>(pos);
  if (v < kFirstPosition) return -1;
  uintptr_t index = v - kFirstPosition;
  // The count can be -1, which would become a huge unsigned limit without the max.
  if (index >= static_cast<uintptr_t>(std::max(GetDriveCount(), 0))) return -1;
  return static_cast<int>(index);
}

// Amps is compared with the raw attribute, which GetDriveContinuousCurrent divides by 100: a drive
// listed as 2.5 there is found here with 250.
unsigned int cOstModelLookup::LookupPID(unsigned int volts, unsigned int amps) {
  unsigned int pid = 255;
  if (!HasDocument()) return pid;
  CXMLDOMNodeList drives = Drives();
  long n = drives.GetLength();
  for (long i = 0; i < n; ++i) {
    if (static_cast<unsigned int>(std::atoi(Attribute(drives, i, "volts").c_str())) == volts &&
        static_cast<unsigned int>(std::atoi(Attribute(drives, i, "amps").c_str())) == amps) {
      pid = static_cast<unsigned int>(std::atoi(Attribute(drives, i, "PID").c_str()));
      break;
    }
  }
  return pid;
}

// Leaves model untouched when it returns false.
bool cOstModelLookup::ModelOfPID(unsigned int pid, std::string& model) {
  if (!HasDocument()) return false;
  CXMLDOMNodeList drives = Drives();
  long n = drives.GetLength();
  for (long i = 0; i < n; ++i) {
    if (static_cast<unsigned int>(std::atoi(Attribute(drives, i, "PID").c_str())) != pid) continue;
    model = Attribute(drives, i, "model");
    return true;
  }
  return false;
}

// Decided by the first letter of the model alone: P gives Plr, and anything else, even a drive
// without a model, gives Rk.
std::string cOstModelLookup::LookupPlatform(unsigned int pid) {
  std::string model;
  if (!ModelOfPID(pid, model)) return std::string();
  return !model.empty() && model[0] == 'P' ? "Plr" : "Rk";
}

std::string cOstModelLookup::LookupRkFrameSize(unsigned int pid) {
  std::string model;
  if (!ModelOfPID(pid, model) || model.empty()) return std::string();
  return model.substr(0, 1);
}

POSITION cOstModelLookup::GetFirstDevice() { return GetDriveCount() > 0 ? PositionOf(0) : nullptr; }

// Moves pos forward and returns the new position, not the one passed in. With 2 drives, 0xF000
// becomes 0xF001 and then null.
POSITION cOstModelLookup::GetNextDevice(POSITION& pos) {
  int index = IndexOf(pos);
  if (index < 0 || index + 1 >= GetDriveCount()) {
    pos = nullptr;
    return nullptr;
  }
  pos = PositionOf(index + 1);
  return pos;
}

unsigned int cOstModelLookup::GetCurrentPID(POSITION& pos) {
  int index = IndexOf(pos);
  if (index < 0) return 0xFFFF;
  CXMLDOMNodeList drives = Drives();
  return static_cast<unsigned int>(std::atoi(Attribute(drives, index, "PID").c_str()));
}

// The PID is read before pos moves on, so the last drive still yields its PID while pos becomes
// null.
unsigned int cOstModelLookup::GetNextPID(POSITION& pos) {
  int index = IndexOf(pos);
  if (index < 0) {
    pos = nullptr;
    return 0xFFFF;
  }
  unsigned int pid = GetCurrentPID(pos);
  GetNextDevice(pos);
  return pid;
}

std::string cOstModelLookup::GetCurrentName(POSITION& pos) {
  int index = IndexOf(pos);
  if (index < 0) return std::string();
  CXMLDOMNodeList drives = Drives();
  return Attribute(drives, index, "model");
}

// The attribute holds hundredths: 150 gives 1.5. An invalid position gives 0.
float cOstModelLookup::GetDriveContinuousCurrent(POSITION& pos) {
  int index = IndexOf(pos);
  if (index < 0) return 0.0f;
  CXMLDOMNodeList drives = Drives();
  return static_cast<float>(static_cast<double>(std::atoi(Attribute(drives, index, "amps").c_str())) / 100.0);
}

float cOstModelLookup::GetDrivePeakCurrent(POSITION& pos) {
  int index = IndexOf(pos);
  if (index < 0) return 0.0f;
  CXMLDOMNodeList drives = Drives();
  return static_cast<float>(static_cast<double>(std::atoi(Attribute(drives, index, "peakamps").c_str())) / 100.0);
}

// The first match in file order wins. Without a document the first position is null and the loop
// does not run.
POSITION cOstModelLookup::FindPID(unsigned int pid) {
  for (POSITION pos = GetFirstDevice(); pos; GetNextDevice(pos))
    if (GetCurrentPID(pos) == pid) return pos;
  return nullptr;
}
