// What the three motor lists share: the list offers only the custom-motor
// instances (motors of the motor files) below its units item, and each run
// works out the drive's currents, the selected motor's currents and speed,
// and from them the maximum motor speed and the peak torque.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "registry/units/UnitsEnum.h"

class UnitsMotorList : public UnitsEnum {
    CALDX_DECLARE_DYNAMIC(UnitsMotorList)
public:
    // cookieLimit: rows above it are written by the run itself, so a change
    // they report must not write the motor type back.
    UnitsMotorList(CoRegistry& registry, ULONG cookieLimit);

    // S_OK at the first instance; 1 with a null position when the list has
    // entries but no instance; E_FAIL when it is empty.
    HRESULT GetHeadPosition(POSITION& position) override;
    // The instance at position: its id and motor name ("Not found" when the
    // name can't be read); E_INVALIDARG when position is no instance.
    virtual HRESULT GetNextCustomMotor(POSITION& position, int& value, std::string& name);
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;

    // The drive-current table: continuous and peak current of a drive type
    // of a family (family 0: any family, the last record of the type wins).
    static bool DriveCurrents(int family, int driveType, double& continuous, double& peak);
    // Standard-motor data: the first record of the id whose revision range
    // holds rev (any revision when rev is negative, then the last record).
    struct StdMotor {
        int id, poles, lines;
        double marker, u, ref;
        int encoderType, variableGain;
        double inertia, ke, resistance, inductance, maxSpeed, continuous, peak;
        int minRev, maxRev;
    };
    static const StdMotor* FindStdMotor(int id, int rev);
    // Appends the rows that the two lists of the main database share, from
    // the table's next index on: peak torque, peak current, torque decimals,
    // maximum motor speed (and in revolutions), the seven velocity and
    // distance scaling rows, then the six current rows.
    static void AppendSpeedTorqueAndCurrentRows(std::vector<CalcPublisherItem>& table);
    // Family code of the drive-current table for a registry and drive type;
    // 0 for a type outside 1 to 22.
    static int DriveFamily(int registryType, int driveType);

protected:
    enum ENUM_STATES { STOP = 0, UNCHANGED = 1, CHANGED = 2 };
    // One run of a list: the list itself, its publishers on the first run,
    // then (unless the drive mode is not the list's) the drive and motor
    // information, the check that the list still offers the selected motor,
    // the list's own results and the controls' refresh. Returns the list's
    // result, 0 when a step stops the run.
    int _InvokeMotorList(const CalcPublisherItem* table);
    // False when the drive runs in a mode whose motors this list does not offer.
    virtual bool _ServesDriveMode() { return true; }
    virtual int _GetDriveInformation() = 0;
    virtual int _GetMotorInformation() = 0;
    // The selection and motor-type rows that _ValidateMotorType keeps in
    // step; false when the list leaves the selection as it is.
    virtual bool _SelectionRows(unsigned& /*selection*/, unsigned& /*motorType*/) const { return false; }
    // What a run that was not stopped writes besides the list.
    virtual void _WriteResults() = 0;
    // The value of the first entry whose motor name matches wanted; -1 when
    // none. instancesOnly skips the entries that are no motor instance.
    int _FindMotorByName(const std::string& wanted, bool instancesOnly);
    // Unless output is held: the drive type as the list's unit string and
    // the selected motor to the selection row.
    void _WriteDriveTypeAndSelection(unsigned listRow, unsigned selectionRow);
    bool _Offers(int handle) override;
    static bool IsMotorInstance(int value) { return value >= 0 && (value & 0x8000) && (value & 0xFF) != 0xFF; }
    // A row's value divided by 10^(its LSB digits); 0 when the row is missing.
    double _Descaled(unsigned row);
    int _LSBDigits(unsigned row);
    // The value of a motor instance's parameter, {cvxUnits, list, motor, id}.
    bool _ReadInstance(RegistryIdType list, int motor, RegistryIdType id, TqlVariant& value);
    // min(drive, motor) peak over continuous current in percent, rounded;
    // 0 when the continuous current is 0.
    int _PeakTorquePercent() const;
    // Drive currents from the drive-model file; the message names the
    // class and ends with a full stop when withStop.
    void _CurrentsFromModelFile(int driveType, const char* who, bool withStop);
    void _ShowOnce(const std::string& text);
    // The rows shared by the two lists of the main database, from first on:
    // peak torque, peak current, torque decimals, maximum motor speed and in
    // revolutions, then velocity decimals, scaling enable, distance-velocity
    // scale, time scale, characteristic distance, characteristic length and
    // distance decimals.
    // Maximum motor speed in velocity units, capped at clamp.
    void _WriteMaxSpeed(unsigned first, double clamp);
    // Peak torque (percent, times 10 per torque decimal) to both rows, only
    // when it differs from the one last written: the Torque page lets the
    // user type over it, and a value typed, opened from a file or uploaded
    // stays until the drive type, the motor or the torque decimals change
    // it. The first run after the registry's values were loaded keeps them.
    void _WritePeakTorque(unsigned first);
    // Currents in hundredths of an ampere to the six rows from first (drive
    // continuous, drive peak, system continuous, system peak, motor
    // continuous, motor peak), written drive, motor, then system.
    void _WriteCurrents(unsigned first);
    // The drive currents of a custom drive: read back while online, else 0.
    void _CustomDriveCurrents(unsigned first);
    // When the list no longer offers the selected motor (a box says so once
    // the object is initialized and the motor files are in use), the first
    // motor it offers takes its place in both selection rows.
    int _ValidateMotorType(int c, unsigned selectionRow, unsigned motorTypeRow);
    // The rows a standard motor is written to.
    struct StdMotorRows {
        unsigned name, customFlag, exponent, continuous, ke, peak, inductance, resistance, inertia, marker, ref, u,
            maxSpeed, lines, poles, encoderType, gain;
    };
    // Loads the standard motor of the id valid at the base interface
    // revision; false, nothing written, when there is none or the device
    // has no name row.
    bool _WriteStdMotor(int id, const StdMotorRows& rows);
    // The first instance the list offers; false when none.
    bool _FirstInstance(int& value);

    int m_nDriveType = 1;
    // The peak torque last written (or found loaded) and the registry's
    // load count it was seen at.
    std::optional<int> m_peakTorqueWritten;
    unsigned m_peakTorqueLoads = 0;
    ULONG m_nLastCookie = 0;
    double m_dDriveContinuous = 0;
    double m_dDrivePeak = 0;
    int m_nSelectedMotor = -1;
    int m_nCustomMotor = 0;
    int m_nUseMotorFiles = 0;
    double m_dMotorPeak = 0;
    double m_dMotorContinuous = 0;
    double m_dMaxMotorSpeed = 0;
    int m_nOutputMark = 0;

private:
    ULONG m_nCookieLimit;
};
