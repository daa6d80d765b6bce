// Gives the data values of one queue the decimal places of what the queue
// holds: master distances, axis distances or a fixed number of decimals.
#pragma once
#include <vector>

#include "corelib/KorBaseCalculationObject.h"

class CalcQueueInstance : public KorBaseCalculationObject {
    CALDX_DECLARE_SERIAL(CalcQueueInstance)
public:
    CalcQueueInstance();
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;

    // The decimals of a queue source: 1 master distance, 2 and 3 axis
    // distance, 5 to 10 one to six places, anything else none.
    static int DecimalsOfSource(int source, int distDecimals, int masterDistDecimals);

private:
    std::vector<CalcPublisherItem> m_table;  // row 0 names this object's own queue
};
