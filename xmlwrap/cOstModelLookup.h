// The drive-model table: drives of the Rk range and the Pellor family read
// from the drive-model file "ostrel.xml", looked up by ratings or by product
// id (PID), and listed in file order through opaque positions.
#pragma once
#include <string>

#include "platform/comobj.h"
#include "xmlwrap/XmlDomWrappers.h"

class cOstModelLookup {
 public:
  cOstModelLookup();
  ~cOstModelLookup();
  cOstModelLookup(const cOstModelLookup&) = delete;
  cOstModelLookup& operator=(const cOstModelLookup&) = delete;

  // S_OK when the file was parsed, E_FAIL otherwise. A bare file name is
  // looked for in the program's data folder, never in the current folder.
  HRESULT LoadDocument(const char* path);

  // PID of the first drive with these ratings; 255 when none matches.
  unsigned int LookupPID(unsigned int volts, unsigned int amps);
  // "Plr" or "Rk" for the first drive with the PID; empty when there is none.
  std::string LookupPlatform(unsigned int pid);
  // First character of the model of the first drive with the PID.
  std::string LookupRkFrameSize(unsigned int pid);
  // Number of drives; -1 before a document exists.
  int GetDriveCount();
  POSITION GetFirstDevice();
  POSITION GetNextDevice(POSITION& pos);
  unsigned int GetCurrentPID(POSITION& pos);
  unsigned int GetNextPID(POSITION& pos);
  std::string GetCurrentName(POSITION& pos);
  float GetDriveContinuousCurrent(POSITION& pos);
  float GetDrivePeakCurrent(POSITION& pos);
  POSITION FindPID(unsigned int pid);

  static int IsPellor(unsigned int pid) { return pid >= 1 && pid <= 18 ? 1 : 0; }
  static int IsPellorB(unsigned int pid) { return pid >= 1 && pid <= 9 ? 1 : 0; }
  static int IsPellorVRZ(unsigned int pid) { return pid >= 10 && pid <= 18 ? 1 : 0; }

  // The folder the drive-model file ships in (with a trailing '/').
  static std::string DataFolder();

  // Does the work of LoadDocument. Callers of other libraries bind it
  // directly, so it is public.
  HRESULT _LoadDocument(const char* path);

 private:
  bool HasDocument() const { return !!*m_pDoc; }
  // The index of a valid position, or -1.
  int IndexOf(POSITION pos);
  // The model of the first drive with the PID; false when no drive has it.
  bool ModelOfPID(unsigned int pid, std::string& model);
  // Text of one attribute of the drive at an index (empty when absent).
  std::string Attribute(const CXMLDOMNodeList& drives, long index, const char* name);
  // The drives of the document: those selected when the file was loaded (a
  // document whose load failed is asked again).
  CXMLDOMNodeList Drives();

  CXMLDOMDocument2* m_pDoc;
  CXMLDOMNodeList m_drives;
};
