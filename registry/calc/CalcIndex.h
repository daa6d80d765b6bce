// The profile results of one index of the module family: the distances and
// times of its acceleration, constant-velocity and deceleration segments,
// its peak velocity and its whole distance and time, as texts; the labels of
// the index page by index type and timed mode; the units of the analog
// limit; and the key data of the index's initiate parameters.
#pragma once
#include <string>

#include "corelib/KorBaseCalculationObject.h"
#include "registry/calc/CalcIndexProfile.h"

class CalcIndex : public KorBaseCalculationObject {
    CALDX_DECLARE_SERIAL(CalcIndex)
public:
    CalcIndex();
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;

    // A result as the pages show it: "%#.*f" without a trailing ".".
    static std::string FormatResult(double value, int decimals);

protected:
    // Publisher indexes shared by the index, the jog and the cam tables.
    enum Row {
        ROW_OWN = 0,
        ROW_CHAR_LENGTH = 1, ROW_DIST_DECIMAL = 2, ROW_CHAR_DISTANCE = 3,
        ROW_VEL_DECIMAL = 4, ROW_VEL_SCALING = 5, ROW_VEL_SCALE = 6, ROW_VEL_TIMESCALE = 7,
        ROW_ACC_DECIMAL = 8, ROW_ACC_INVERT = 9, ROW_ACC_TIMESCALE = 10,
        ROW_ACCEL = 11, ROW_DECEL = 12, ROW_DISTANCE = 13, ROW_VELOCITY = 14, ROW_TYPE = 15, ROW_TIMEBASE = 16,
        ROW_ACCEL_DIST = 17, ROW_ACCEL_TIME = 18, ROW_ATVEL_DIST = 19, ROW_ATVEL_TIME = 20,
        ROW_DECEL_DIST = 21, ROW_DECEL_TIME = 22, ROW_IDX_DIST = 23, ROW_IDX_TIME = 24, ROW_PEAK_VEL = 25,
        ROW_START = 26, ROW_TYPE2 = 27, ROW_DISTANCE2 = 28, ROW_ANALOG_TYPE = 29, ROW_ANALOG_VALUE = 30,
        ROW_ROLLOVER_ENABLE = 31, ROW_ROLLOVER_POSN = 32,
        ROW_MACC_DECIMAL = 33, ROW_MVEL_DECIMAL = 34, ROW_MDIST_DECIMAL = 35,
        ROW_INITIATE = 39, ROW_INITIATE_COMPOUND = 40, ROW_NAME = 41, ROW_REG_OFFSET = 42,
        ROW_TIMED_ENABLE = 43, ROW_TIMED_TIME = 44, ROW_INITIATE_BLEND = 45,
    };

    // The time base (1 master, 2 time) and, on the master, its decimals
    // from three rows (acceleration, velocity, distance) from firstMasterRow.
    int _ReadTimeBase(int timeBaseRow, int firstMasterRow = ROW_MACC_DECIMAL);
    // Units of distance, velocity and acceleration from the units rows.
    void _SetUpUnits();
    // Velocity, acceleration and deceleration in user units; false when one is 0.
    bool _SetUpMove(int velocityRow, int accelRow, int decelRow);
    // Writes one result row, or its zero when nothing was computed.
    void _WriteResult(int row, double value, int decimals, bool computed);
    // One line of key data: the name, the time base's text when not on time,
    // the type's text when asked, then "name=value" of each row, by commas.
    std::string _KeyLine(int timeBase, std::initializer_list<int> formattedRows, int typeRow, bool withType);

    unsigned short m_nDistDecimals = 0, m_nVelDecimals = 0, m_nAccelDecimals = 0;
    unsigned short m_nMasterAccelDecimals = 0, m_nMasterVelDecimals = 0, m_nMasterDistDecimals = 0;
    ZentarUnits m_DistanceUnits, m_VelocityUnits, m_AccelerationUnits, m_IndexDistance;
    ZentarUnits m_MasterUnits1, m_MasterUnits2;
    CalcIndexProfile m_Profile;
    int m_nInvertAccel = 0;
    int m_nType = 0;
    int m_nRollover = 0;
    int m_nTimeBase = 0;
    ZentarUnits::enumTime m_eResultsTime = ZentarUnits::TIME_SEC;
    double m_dTimedTime = 0;
    bool m_bRunBefore = false;

private:
    void _Labels(int type, bool timed);
    void _AnalogLimit();
    void _KeyData(int timeBase, int type);
};
