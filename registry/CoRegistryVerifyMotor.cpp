// Verifying the project's motor against the motor files: a custom motor no
// file knows is added to the user's motor file, a known name with other
// values lets the user choose in the motor dialog, and a motor that needs
// newer base firmware is reported. Also the firmware test before a download
// and the record's "use the motor files" switch.
#include "drivelink/DdfUtil.h"
#include "platform/gui/CustomDlg.h"
#include "platform/gui/msgbox.h"
#include "registry/CoRegistry.h"
#include "registry/MotorFields.h"
#include "registry/VariantInt.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

using namespace motorfields;

namespace {

// Prefix of the trace lines in Verify; only the servo variant turns them on, through its traced
// constant.
constexpr const char* kServoXol4 = "[CoRegistry::_VerifyMotorXol4]";

void TraceXol4(bool on, const std::string& text) {
    // The text goes in as an argument rather than as the format, so a percent sign in a motor name
    // is printed as it stands.
    if (on) tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s - %s", kServoXol4, text.c_str());
}

// What differs between the three variants of the verification.
struct KorVariant {
    using D = MotorDesc;
    // kor turns on the extra steps in Verify: the custom motor check, the standard name list and
    // the refresh of the list entry. Being constants, these values are settled at compile time for
    // each variant.
    static constexpr bool kor = true, traced = false;
    // Lowest interface revisions at which the dialog offers overwriting (firstFrom) and using the
    // existing motor (secondFrom). Here both start together at 25.
    static constexpr int firstFrom = 25, secondFrom = 25;
    static constexpr const char* fileWords = "motor.ddf file";
    static constexpr UINT secondText = 14543;
    static constexpr const char* secondWords = "motor.ddf file";
    static HRESULT Read(CoRegistry& r, D& d) { return r.GetUserDefinedMotor(d); }
    static MotorDescList& List(CoRegistry& r) { return r.GetMotorList(); }
    static HRESULT Add(CoRegistry& r, D& d) { return r.AddCustomMotorInstance(d); }
    static HRESULT Load(CoRegistry& r, D& d, RegistryIdType i) { return r.LoadCustomServoMotorInstanceKor(d, i); }
    static int Store(D& d) { return MotorFile().StoreDef(d); }
    static int OverWrite(unsigned short rev, D& d) { return MotorFile().OverWriteDef(rev, d); }
    static BOOL Find(CoRegistry& r, const std::string& n, RegistryIdType& i) {
        return r._FindCustomServoMotorInstance(n, i);
    }
    // GetRIDAxis has to run first: it fills the address, and the two assignments after it then
    // replace whatever it left in elements 1 and 2.
    static void Selection(CoRegistry& r, RegistryIdType* a) {
        r.GetRIDAxis(a);
        a[1] = RID_cvxMotorType;
        a[2] = RID_NULL;
    }
};

struct Xol4ServoVariant {
    using D = MotorDescXol4;
    static constexpr bool kor = false, traced = true;
    // The two choices start at different revisions here: 17 offers neither, 18 to 20 offer only
    // the existing motor, and 21 and up offer both.
    static constexpr int firstFrom = 21, secondFrom = 18;
    static constexpr const char* fileWords = "rkmotor.ddf or rkstdmotor.ddf files";
    static constexpr UINT secondText = 14548;
    static constexpr const char* secondWords = "rkmotor.ddf file";
    static HRESULT Read(CoRegistry& r, D& d) { return r.GetUserDefinedMotorXol4(d); }
    static MotorDescXol4List& List(CoRegistry& r) { return r.GetMotorListXol4(); }
    static HRESULT Add(CoRegistry& r, D& d) { return r.AddCustomMotorInstanceXol4(d); }
    static HRESULT Load(CoRegistry& r, D& d, RegistryIdType i) { return r.LoadCustomServoMotorInstanceXol4(d, i); }
    static int Store(D& d) { return MotorFileXol4().StoreDef(d); }
    static int OverWrite(unsigned short rev, D& d) { return MotorFileXol4().OverWriteDef(rev, d); }
    static BOOL Find(CoRegistry& r, const std::string& n, RegistryIdType& i) {
        return r._FindCustomServoMotorInstance(n, i);
    }
    static void Selection(CoRegistry&, RegistryIdType* a) {
        a[0] = RID_MotorAxis;
        a[1] = RID_cvxMotorType;
        a[2] = RID_NULL;
    }
};

struct Xol4VectorVariant {
    using D = MotorDescXol4Vector;
    static constexpr bool kor = false, traced = false;
    // As for the servo variant, but the existing motor is offered from 19, so revision 18 offers
    // neither choice.
    static constexpr int firstFrom = 21, secondFrom = 19;
    static constexpr const char* fileWords = "rkmotor.ddf or rkstdmotor.ddf files";
    static constexpr UINT secondText = 14548;
    static constexpr const char* secondWords = "rkmotor.ddf file";
    static HRESULT Read(CoRegistry& r, D& d) { return r.GetUserDefinedMotorXol4Vector(d); }
    static MotorDescXol4VectorList& List(CoRegistry& r) { return r.GetVectorMotorList(); }
    static HRESULT Add(CoRegistry& r, D& d) { return r.AddCustomMotorInstanceXol4Vector(d); }
    static HRESULT Load(CoRegistry& r, D& d, RegistryIdType i) {
        return r.LoadCustomServoMotorInstanceXol4Vector(d, i);
    }
    static int Store(D& d) { return MotorFileXol4().StoreDef(d); }
    static int OverWrite(unsigned short rev, D& d) { return MotorFileXol4().OverWriteDef(rev, d); }
    // Vector motors have their own lookup; the servo variant shares its lookup with KorVariant.
    static BOOL Find(CoRegistry& r, const std::string& n, RegistryIdType& i) {
        return r._FindVectorMotorInstanceXol4(n, i);
    }
    static void Selection(CoRegistry&, RegistryIdType* a) {
        a[0] = RID_MotorAxis;
        a[1] = RID_cvxVectorMotorType;
        a[2] = RID_NULL;
    }
};

// The selection parameter's value, or a value no selection has.
int64_t SelectionValue(CoRegistry& reg, const RegistryIdType* address) {
    TqlVariant v;
    // INT64_MIN stays in place when the attribute can't be read, so two failed reads compare as
    // equal, which Verify takes to mean that the selection did not change.
    int64_t n = INT64_MIN;
    if (SUCCEEDED(reg.GetAttribute(address, ATTR_cvxValue, v))) VariantToInt64(v, n);
    return n;
}

HRESULT WriteSelection(CoRegistry& reg, const RegistryIdType* address, RegistryIdType instance,
                       AttributeIdEnum attribute = ATTR_cvxValue) {
    TqlVariant v(static_cast<int>(instance));
    return reg.SetAttribute(address, attribute, v);
}

template <class V>
HRESULT Verify(CoRegistry& reg, BOOL uploaded) {
    using D = typename V::D;
    // Without a custom motor there is nothing to compare, and S_OK lets the caller carry on. The
    // other two variants have no such test and always read the motor.
    if (V::kor && !reg.IsCustomMotor()) return S_OK;
    TraceXol4(V::traced, "Start Motor Verification.");
    D motor;
    HRESULT result = V::Read(reg, motor);
    // Marks where the motor came from; the firmware message below shows this text in braces.
    // Together with section -1 it also has to be kept out of the list entry when a motor is
    // overwritten.
    motor.m_source = uploaded ? "UploadedMotor" : "OpenFileMotor";
    motor.m_sectionNumber = -1;
    if (FAILED(result)) return result;

    const int rev = reg.GetInterfaceRevision();
    CustomDlg dlg(nullptr);
    dlg.m_bAllowOverwrite = rev >= V::firstFrom;
    dlg.m_bAllowUseExisting = rev >= V::secondFrom;
    // Below revision 25 the standard motor names are put into the dialog's name list as well,
    // ahead of the names from the motor list.
    if (V::kor && rev < 25) reg._LoadListStdMotorNames(dlg.m_motorNames);

    bool nameMatch = false, fullMatch = false;
    // A name may occur more than once, so a match with other values does not end the search.
    // Example: if the first entry of that name differs and the second is equal, both flags end up
    // true and no dialog appears.
    for (const auto& m : V::List(reg)) {
        dlg.m_motorNames.push_back(m->GetDisplayName());
        if (!m->HasSameName(motor)) continue;
        nameMatch = true;
        TraceXol4(V::traced, "Motor Name Found in DDF (" + m->GetDisplayName() + ").");
        if (m->HasSameParameters(motor, dlg.m_differences)) {
            fullMatch = true;
            // On a full match the validity and the revision range are taken from the list entry,
            // and IsValid is not called for the project's motor.
            motor.m_valid = m->m_valid;
            motor.m_minRevision = m->m_minRevision;
            motor.m_maxRevision = m->m_maxRevision;
            TraceXol4(V::traced, "Motor Parameters match DDF.");
            // Stopping here leaves the dialog's name list incomplete, which does no harm because
            // every path after a full match returns before the dialog is shown.
            break;
        }
    }
    if (!fullMatch) motor.IsValid(uploaded);
    // An invalid motor ends the check without a message from here and with the success code of the
    // read. For KorVariant the custom motor flag is cleared too.
    if (motor.m_valid != 1) {
        if (V::kor) reg.SetCustomMotorFlag(false);
        return result;
    }

    RegistryIdType selection[MAX_REGISTRY_DEPTH] = {};
    V::Selection(reg, selection);
    const unsigned short base = reg.GetBaseInterfaceRev();
    // Both ends of the range are allowed. With a range of 21 to 30, base revisions 21 and 30 pass,
    // while 20 and 31 get the message.
    if (base < motor.m_minRevision || base > motor.m_maxRevision) {
        // Must be read before the flag is cleared, since the comparison below looks for a change
        // made by that call. The Xol4 variants write nothing between the two reads, so they are
        // expected to drop the sentence.
        const int64_t before = SelectionValue(reg, selection);
        if (V::kor) reg.SetCustomMotorFlag(false);
        std::string text = ddf::Msg(14564, std::to_string(motor.m_minRevision), std::to_string(base));
        // The last sentence says the selection went back to the default
        // motor; it is said only when that really happened.
        if (SelectionValue(reg, selection) == before) {
            const std::string sentence = " The motor selection has been set to the default motor.";
            const size_t at = text.find(sentence);
            if (at != std::string::npos) text.erase(at, sentence.size());
        }
        plat::MessageBox(text + "{" + motor.m_source + "}", {}, MB_OK);
        TraceXol4(V::traced, "Motor is not valid for this firmware");
        return result;
    }
    // This default is what a motor with an unknown name gets: the dialog is skipped and the motor
    // is added straight away.
    int option = CustomDlg::kCreateNew;
    if (nameMatch && fullMatch) {
        // The files already hold this motor with the same values, so only the switch is set;
        // files, list and selection stay as they are.
        reg._SetUseDDF(TRUE);
        return result;
    }
    if (nameMatch) {
        dlg.m_strMessage = ddf::Msg(14542, V::fileWords) + ddf::Msg(V::secondText, V::secondWords) + ddf::Msg(14544);
        // The warning depends on the origin: 14387 for an uploaded motor, 14388 for one from an
        // opened project.
        dlg.m_strWarning = ddf::Msg(uploaded ? 14387 : 14388);
        dlg.m_strMotorName = motor.GetDisplayName();
        dlg.DoModal();
        if (V::kor || dlg.m_strMotorName != motor.m_name) {
            motor.m_name = dlg.m_strMotorName;
            // The name in the record must follow the one chosen in the dialog, because the cases
            // below store and look up the motor by motor.m_name.
            reg.SetUserDefinedMotorName(motor.m_name);
        }
        option = dlg.m_nOption;
    }
    RegistryIdType instance = 0;
    switch (option) {
        case CustomDlg::kCreateNew:
            TraceXol4(V::traced, "Add new motor to DDF");
            // The list owns its own heap copy, and it is this copy, not the local motor, that is
            // handed to Add on the next line.
            V::List(reg).push_back(std::make_unique<D>(motor));
            V::Add(reg, *V::List(reg).back());
            V::Store(motor);
            reg._SetUseDDF(TRUE);
            // The lookup has to come after Add, which is given the new motor; the selection is
            // written only when an instance is found under its name.
            if (V::Find(reg, motor.m_name, instance)) WriteSelection(reg, selection, instance);
            break;
        case CustomDlg::kOverwrite:
            TraceXol4(V::traced, "Overwrite Existing motor to DDF");
            // A zero result ends the case before the switch, the list entry or the selection is
            // touched.
            if (!V::OverWrite(base, motor)) break;
            if (!V::Find(reg, motor.m_name, instance)) {
                plat::MessageBox(ddf::Printf("Error: Can not find %s in DDF records", motor.GetDisplayName().c_str()),
                                 {}, MB_OK);
                result = E_FAIL;
                break;
            }
            V::Load(reg, motor, instance);
            if (V::kor)
                for (auto& m : V::List(reg))
                    if (m->HasSameName(motor)) {
                        // The assignment below copies every field, so the entry's own source and
                        // section are saved first and put back afterwards. Otherwise the entry
                        // would carry "OpenFileMotor" or "UploadedMotor" and section -1.
                        const std::string source = m->m_source;
                        const int16_t section = m->m_sectionNumber;
                        *m = motor;
                        m->m_source = source;
                        m->m_sectionNumber = section;
                    }
            reg._SetUseDDF(TRUE);
            WriteSelection(reg, selection, instance);
            break;
        case CustomDlg::kUseExisting:
            TraceXol4(V::traced, "Use Defined DDF motor");
            if (!V::Find(reg, motor.m_name, instance)) {
                plat::MessageBox(
                    ddf::Printf("Error: Can not find \"%s\" in DDF records", motor.GetDisplayName().c_str()), {},
                    MB_OK);
                break;
            }
            reg._SetUseDDF(TRUE);
            WriteSelection(reg, selection, instance);
            WriteSelection(reg, selection, instance, ATTR_NULL);
            break;
        // With the switch off, a later VerifyMotor call with onlyIfUseDDF set returns at once; the
        // selection is left alone.
        case CustomDlg::kNoMotorFiles: reg._SetUseDDF(FALSE); break;
        default: break;
    }
    return result;
}

template <class V>
HRESULT FirmwareSupports(CoRegistry& reg, const char* who) {
    typename V::D motor;
    if (FAILED(V::Read(reg, motor))) return E_FAIL;
    // The result is kept until after the revision test, so a motor that needs newer firmware gets
    // its message even when IsValid returns zero.
    const int valid = motor.IsValid(FALSE);
    const unsigned short base = reg.GetBaseInterfaceRev();
    // Only the lower end is tested here, unlike in Verify. Example: a motor needing 24 on base
    // revision 21 gives a message naming both numbers, a trace line and E_FAIL.
    if (base < motor.m_minRevision) {
        const std::string text = ddf::Printf(
            "One or more Motor parameters requires at least Base Interface Revision %d (Firmware supports revision %d).",
            static_cast<int>(motor.m_minRevision), static_cast<int>(base));
        plat::MessageBox(text, {}, MB_OK);
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::%s]%s", who, text.c_str());
        return E_FAIL;
    }
    return valid ? S_OK : E_FAIL;
}

}  // namespace

HRESULT CoRegistry::VerifyMotor(BOOL uploaded, BOOL onlyIfUseDDF) {
    if (onlyIfUseDDF && !_IsUseDDF()) return S_OK;
    if (m_nCategory != REGCAT_XOL4) return _VerifyMotorKor3(uploaded);
    // Runs before the mode is asked for on the next line, and only after an upload.
    if (uploaded) _SetcvxMotortypeUpload();
    return _IsVectorMode() ? _VerifyMotorXol4Vector(uploaded) : _VerifyMotorXol4(uploaded);
}

void CoRegistry::_FinishLoadWithMotorCheck(const char* trace) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s", trace);
    // The result is not used: the load is completed by _SetCreated whatever the check returns.
    VerifyMotor(FALSE, TRUE);
    _SetCreated();
}

// Runs the full check even when the record's switch is off, and treats the motor as one from an
// opened project.
HRESULT CoRegistry::_SaveDDFValues() { return VerifyMotor(FALSE, FALSE); }

HRESULT CoRegistry::_VerifyMotorKor3(BOOL uploaded) { return Verify<KorVariant>(*this, uploaded); }
HRESULT CoRegistry::_VerifyMotorXol4(BOOL uploaded) { return Verify<Xol4ServoVariant>(*this, uploaded); }
HRESULT CoRegistry::_VerifyMotorXol4Vector(BOOL uploaded) { return Verify<Xol4VectorVariant>(*this, uploaded); }

HRESULT CoRegistry::_IsMotorFirmwareSupported() {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[CoRegistry::_IsMotorFirmwareSupported] - Enter");
    if (m_nCategory != REGCAT_XOL4) return _IsMotorFirmwareSupportedKor3();
    return _IsVectorMode() ? _IsMotorFirmwareSupportedXol4Vector() : _IsMotorFirmwareSupportedXol4();
}

HRESULT CoRegistry::_IsMotorFirmwareSupportedKor3() {
    return FirmwareSupports<KorVariant>(*this, "_IsMotorFirmwareSupportedKor3");
}
HRESULT CoRegistry::_IsMotorFirmwareSupportedXol4() {
    return FirmwareSupports<Xol4ServoVariant>(*this, "_IsMotorFirmwareSupportedXol4");
}
HRESULT CoRegistry::_IsMotorFirmwareSupportedXol4Vector() {
    return FirmwareSupports<Xol4VectorVariant>(*this, "_IsMotorFirmwareSupportedXol4Vector");
}

BOOL CoRegistry::_IsUseDDF() {
    // Starts at 1 so that the motor files count as in use unless a stored 0 is actually read.
    int64_t use = 1;
    if (m_nCategory == REGCAT_XOL4) {
        // Revisions up to 20 always count as using the files, and _SetUseDDF refuses to write for
        // them; the other category has the same rule below 25.
        if (m_eInterfaceRev <= 20) return TRUE;
        int64_t mode = 0;
        if (!_ReadInt({RID_RkDrive, RID_DriveMode}, mode)) return TRUE;
        if (mode == kServoMode) return (!_ReadInt({RID_Motor, RID_UseDDF}, use) || use != 0) ? TRUE : FALSE;
        if (mode == kClosedLoopVectorMode)
            return (!_ReadInt({RID_VectorMotor, RID_UseDDF}, use) || use != 0) ? TRUE : FALSE;
        // Reached only for modes other than the two above, which have no switch read here: zero
        // gives FALSE, any other value TRUE.
        return mode != 0 ? TRUE : FALSE;
    }
    if (m_eInterfaceRev < 25) return TRUE;
    RegistryIdType record[MAX_REGISTRY_DEPTH] = {};
    GetRIDUserDefinedMotorData(record);
    // Only the first id of the motor data address is needed, because the switch sits directly
    // under that record. An unreadable switch again counts as on.
    return (!_ReadInt({record[0], RID_UseDDF}, use) || use != 0) ? TRUE : FALSE;
}

// TRUE means that the switch was written or that the current drive mode has none. FALSE means that
// the revision is too old, the mode could not be read or the write failed.
BOOL CoRegistry::_SetUseDDF(BOOL use) {
    RegistryIdType record = 0;
    if (m_nCategory == REGCAT_XOL4) {
        if (m_eInterfaceRev <= 20) return FALSE;
        int64_t mode = 0;
        if (!_ReadInt({RID_RkDrive, RID_DriveMode}, mode)) return FALSE;
        if (mode == kServoMode) record = RID_Motor;
        else if (mode == kClosedLoopVectorMode) record = RID_VectorMotor;
        else return TRUE;
    } else {
        if (m_eInterfaceRev < 25) return FALSE;
        RegistryIdType address[MAX_REGISTRY_DEPTH] = {};
        GetRIDUserDefinedMotorData(address);
        record = address[0];
    }
    // Any nonzero argument is stored as 1.
    return SUCCEEDED(_WriteInt({record, RID_UseDDF}, use ? 1 : 0)) ? TRUE : FALSE;
}
