/*
 * Keeps the caller's row table by pointer, so the table must outlive the object. Invoke and
 * SetPollingEnable(1) both subscribe only while no publisher table exists, so repeating either
 * adds no second subscription.
 */
#include "altmodel/calc/QdPollHolder.h"

QdPollHolder::QdPollHolder(const CalcPublisherItem* table, const char* className) : m_table(table) {
    m_strClassName = className;
}

QdPollHolder::~QdPollHolder() = default;

int QdPollHolder::Invoke() {
    if (_EnterInvoke()) return 0;
    if (!m_pPublisherTable && m_pIRegistry) _AquirePublishers(m_table);
    _ExitInvoke();
    return 1;
}

HRESULT QdPollHolder::OnAttributeChange(AttributeIdEnum, ULONG) { return S_OK; }

void QdPollHolder::SetPollingEnable(int enable) {
    if (enable == 1) {
        if (!m_pPublisherTable && m_pIRegistry) _AquirePublishers(m_table);
    } else if (m_pPublisherTable) {
        _ReleasePublishers();
    }
}
