// A calculation object that only makes the registry poll a few parameters
// while the page that holds it is shown online: SetPollingEnable(1)
// subscribes its rows with polling, any other value lets them go. It
// computes nothing, so a notification has no work; in particular a late
// one never subscribes the rows again after the page let them go.
#pragma once
#include "corelib/KorBaseCalculationObject.h"

class QdPollHolder : public KorBaseCalculationObject {
public:
    explicit QdPollHolder(const CalcPublisherItem* table, const char* className);
    ~QdPollHolder() override;
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
    void SetPollingEnable(int enable);
    bool IsPolling() const { return m_pPublisherTable != nullptr; }

private:
    const CalcPublisherItem* m_table;
};
