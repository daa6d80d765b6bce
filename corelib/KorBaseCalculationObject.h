// Base of every calculation object: it computes derived parameters from
// registry items (its publishers, acquired from a static table), offers the
// results to views as a publisher itself, keeps its own subscribers
// (interfaces and windows) and guards Invoke against re-entry. Its four
// interface parts forward to its virtual operations and count no references.
#pragma once
#include "corelib/CalcPublisherItem.h"
#include "corelib/ICalculationObject.h"
#include "corelib/IDataPublisher.h"
#include "corelib/IDataSubscriber.h"
#include "corelib/IRegistry.h"
#include "corelib/IUnitsObject.h"
#include "corelib/TqlVariant.h"
#include "platform/archive.h"
#include "platform/winmsg.h"

#include <string>
#include <vector>

// Derived classes override Invoke and those attribute and units operations they offer, whose
// defaults answer E_NOTIMPL. Subscribing and unsubscribing already work in the base.
class KorBaseCalculationObject : public CObject {
    CALDX_DECLARE_DYNAMIC(KorBaseCalculationObject)
public:
    static CObject* CreateObject();

    KorBaseCalculationObject();
    ~KorBaseCalculationObject() override;
    // Copying is ruled out because the inner parts hold a pointer to their own object: in a copy
    // they would forward to the source, and both objects would release the same registry
    // reference.
    KorBaseCalculationObject(const KorBaseCalculationObject&) = delete;
    KorBaseCalculationObject& operator=(const KorBaseCalculationObject&) = delete;

    // Set-up.
    void SetRegistry(IRegistry* registry);  // kept when not null; no reference added
    void SetCalcId(int id);                 // the instance becomes the id's low 16 bits
    int GetCalcId() const { return m_nCalcId; }
    void SetInstance(unsigned short instance) { m_nInstance = instance; }
    // Copies five parts, so the caller's array need not outlive the call.
    void SetRegAddr(const RegistryIdType address[5]);
    // The pointer is borrowed: it points into this object and ends with it, whatever AddRef calls
    // were made on it.
    ICalculationObject* GetICalculationObject() { return &m_xCalculationObject; }
    std::string GetStrClassName() const { return m_strClassName; }
    void GetStrClassName(std::string& name) const { name = m_strClassName; }
    int GetState() const { return m_nState; }

    // Returns the result of Invoke. Since it also closes this object's subscribers, it belongs
    // before views attach.
    virtual int Initialize();
    virtual int Invoke();
    HRESULT InvokeAtCreate();
    // Virtual, but the destructor runs the base version, so an override that frees something of
    // its own needs a call before destruction.
    virtual void ReleaseRegistry();
    // Forgets the registry items read so far (ending their subscriptions),
    // so that the next Invoke finds them again: called while they still
    // exist, before the registry is built anew from a file.
    void LetGoOfPublishers() { _ReleasePublishers(); }

    // The object as a publisher to views.
    virtual HRESULT GetAttribute(HWND requester, AttributeIdEnum attribute, TqlVariant& value);
    // The overloads differ in who is asking, a window or an interface. A derived class that
    // overrides one of them hides the others of that name for calls through its own type.
    virtual HRESULT GetAttribute(IDataSubscriber* requester, AttributeIdEnum attribute, TqlVariant& value);
    virtual HRESULT SetAttribute(HWND originator, AttributeIdEnum attribute, TqlVariant& value);
    virtual HRESULT SetAttribute(IDataSubscriber* originator, AttributeIdEnum attribute, TqlVariant& value);
    virtual HRESULT Subscribe(HWND window, AttributeIdEnum attribute, int poll, ULONG cookie);
    virtual HRESULT Subscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute, int poll, ULONG cookie);
    virtual HRESULT Unsubscribe(HWND window, AttributeIdEnum attribute);
    virtual HRESULT Unsubscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute);
    // The object as a subscriber of its publishers (cookie = table index).
    virtual HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie);
    virtual HRESULT OnClose(ULONG cookie);
    // Units object.
    virtual HRESULT FormatValue(int value, std::string& text, int withUnits, int decimals);
    virtual HRESULT GetHeadPosition(POSITION& position);
    virtual HRESULT GetNext(POSITION& position, int& value, std::string& name, int flags);

    // The states are 0 for uninitialized, 1 while Initialize runs Invoke, and 2 afterwards.
    // Initialize goes through these virtual setters, so an override can act on a change of state.
    virtual void SetStateToUninitialized() { m_nState = 0; }
    virtual void SetStateToInitializing() { m_nState = 1; }
    virtual void SetStateToInitialized() { m_nState = 2; }

    // x with that many implied decimal places as a number: x / 10^digits.
    static double ConvertWithLSBDigits(double x, unsigned short digits);

    BOOL QueryInterfaceOf(const GUID& iid, void** out) { return _QueryInterface(iid, out); }

protected:
    // The first table of an object; it sizes the slots that _AquireMorePublishers can then fill
    // but not extend.
    void _AquirePublishers(const CalcPublisherItem* table);
    void _AquireMorePublishers(const CalcPublisherItem* table);
    void _NullapDataPublishers(unsigned short count);
    void _ReleasePublishers();
    // These two checks return 0 for a null row or while no registry is set.
    int _IsSupportedByRev(const CalcPublisherItem* row);
    int _IsSupportedByDevice(const CalcPublisherItem* row);

    // The reads return 1 for success and 0 for failure. After a failure the numeric forms leave 0
    // and the text form leaves "?".
    int _Read(unsigned index, TqlVariant& value, AttributeIdEnum attribute);
    int _Read(unsigned index, short& value, AttributeIdEnum attribute);
    int _Read(unsigned index, unsigned short& value, AttributeIdEnum attribute);
    int _Read(unsigned index, int& value, AttributeIdEnum attribute);
    int _Read(unsigned index, unsigned int& value, AttributeIdEnum attribute);
    int _Read(unsigned index, double& value, AttributeIdEnum attribute);
    int _Read(unsigned index, std::string& text, AttributeIdEnum attribute);
    // A second name for the unsigned read, with the output placed last.
    int _GetAttribute(unsigned index, AttributeIdEnum attribute, unsigned int& out) { return _Read(index, out, attribute); }
    int _Read(const RegistryIdType* address, TqlVariant& value, AttributeIdEnum attribute);
    int _ReadFormatted(int index, std::string& out, OnlineValueStorageEnum storage);

    // The writes return 1 when the publisher accepted the value. An index beyond the slots throws
    // CInvalidArgException, so rows have to be acquired first.
    int _Write(unsigned index, TqlVariant& value, AttributeIdEnum attribute);
    int _Write(unsigned index, short value, AttributeIdEnum attribute);
    int _Write(unsigned index, unsigned short value, AttributeIdEnum attribute);
    int _Write(unsigned index, int value, AttributeIdEnum attribute);
    int _Write(unsigned index, unsigned int value, AttributeIdEnum attribute);
    int _Write(unsigned index, double value, AttributeIdEnum attribute);
    int _Write(unsigned index, const char* value, AttributeIdEnum attribute);
    TqlVariant& _MakeVariant(TqlVariant& v, double x);

    void _RefreshControls(AttributeIdEnum attribute);
    void _DeleteAllSubscribers();
    // Used as a pair around the body of an Invoke: when _EnterInvoke returns true, leave without
    // _ExitInvoke, as the outer run still owns the flag.
    bool _EnterInvoke();
    void _ExitInvoke() { m_bInsideInvoke = 0; }
    IDataSubscriber* _GetIDataSubscriber() { return &m_xDataSubscriber; }
    BOOL _QueryInterface(const GUID& iid, void** out);

    // Moves a subscription from the address in current to newAddress and keeps current in step.
    // The caller holds current between calls and should not change it by hand.
    int _SubscribeToAddressParameter(const RegistryIdType newAddress[5], RegistryIdType current[5],
                                     AttributeIdEnum attribute);
    int _GetAddressParameter(const RegistryIdType addressItem[5], RegistryIdType target[5], TqlVariant& targetName,
                             std::string& units, int& lsbDigits, int& min, int& max);
    int _SetAddressParameter(const RegistryIdType addressItem[5], TqlVariant name);

    // Members used by derived objects.
    std::vector<IDataPublisher*> m_apDataPublishers;
    // Same length as m_apDataPublishers: 1 where the publisher took the subscription, 0 where the
    // slot is empty, the row asked for none or the publisher refused.
    std::vector<BYTE> m_abSubscribed;
    // Holds one reference per entry, taken in Subscribe and given back in Unsubscribe or
    // _DeleteAllSubscribers. The attribute and cookie arrays below run parallel to it.
    std::vector<IDataSubscriber*> m_apSubscribers;
    // Window subscribers are kept apart because they are told by message and not by call; their
    // attributes and cookies have arrays of their own.
    std::vector<HWND> m_ahWndSubscribers;
    std::vector<AttributeIdEnum> m_aSubscriberAttributes;
    std::vector<AttributeIdEnum> m_aWndAttributes;
    std::vector<ULONG> m_aSubscriberCookies;
    std::vector<ULONG> m_aWndCookies;
    // All 16 bits are kept, but table addresses are converted with the low 8 bits.
    unsigned short m_nInstance = 0;
    int m_nCalcId = 0;
    IRegistry* m_pIRegistry = nullptr;
    // Null until a first table has been acquired with a registry present, and again after
    // _ReleasePublishers.
    const CalcPublisherItem* m_pPublisherTable = nullptr;
    // Goes up for a slot filled from a table row; a slot that a later row fills again still counts
    // once.
    int m_nAquired = 0;
    // Stored for derived classes; the base acquires its publishers from the table's addresses and
    // does not read this one.
    RegistryIdType m_RegAddr[5] = {0, 0, 0, 0, 0};
    // Set by _EnterInvoke and cleared by _ExitInvoke; while it is 1, a nested run is turned away.
    BYTE m_bInsideInvoke = 0;
    // While this is 0, InvokeAtCreate returns S_FALSE without running Invoke.
    int m_bInvokeAtCreate = 0;
    int m_nState = 0;
    std::string m_strClassName = "Not defined";
    // The value the table's publishers are subscribed to (and polled into):
    // every attribute, or the device's own value for an object that shows
    // the drive's state of a setting the project also keeps.
    AttributeIdEnum m_eTableAttribute = ATTR_NULL;

private:
    void _AquireRow(const CalcPublisherItem* row, RevEnum rev);
    // grow is true for the first table, which may enlarge the slot array and empties the slots it
    // names before filling them.
    void _AquireRows(const CalcPublisherItem* table, bool grow);

    class XCalculationObjectCls : public ICalculationObject {
    public:
        explicit XCalculationObjectCls(KorBaseCalculationObject* outer) : m_pOuter(outer) {}
        HRESULT QueryInterface(const GUID& iid, void** out) override;
        // The fixed 1 is no real count: the part is a member, so its life is that of the outer
        // object and a client's reference cannot prolong it.
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT Invoke() override;
        HRESULT InvokeAtCreate() override;
        HRESULT SetRegistry(IRegistry* registry) override;
        HRESULT SetInstance(unsigned short instance) override;
        KorBaseCalculationObject* m_pOuter;
    };
    // This part is what publishers know as their subscriber. Its address stays the same for the
    // object's life, so Unsubscribe names the same subscriber as Subscribe did.
    class XDataSubscriberCls : public IDataSubscriber {
    public:
        explicit XDataSubscriberCls(KorBaseCalculationObject* outer) : m_pOuter(outer) {}
        HRESULT QueryInterface(const GUID& iid, void** out) override;
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
        HRESULT OnClose(ULONG cookie) override;
        KorBaseCalculationObject* m_pOuter;
    };
    class XDataPublisherCls : public IDataPublisher {
    public:
        explicit XDataPublisherCls(KorBaseCalculationObject* outer) : m_pOuter(outer) {}
        HRESULT QueryInterface(const GUID& iid, void** out) override;
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT GetAttribute(HWND requester, AttributeIdEnum attribute, TqlVariant& value) override;
        HRESULT GetAttribute(IDataSubscriber* requester, AttributeIdEnum attribute, TqlVariant& value) override;
        HRESULT SetAttribute(HWND originator, AttributeIdEnum attribute, TqlVariant& value) override;
        HRESULT SetAttribute(IDataSubscriber* originator, AttributeIdEnum attribute, TqlVariant& value) override;
        HRESULT Subscribe(HWND window, AttributeIdEnum attribute, int poll, ULONG cookie) override;
        HRESULT Subscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute, int poll, ULONG cookie) override;
        HRESULT Unsubscribe(HWND window, AttributeIdEnum attribute) override;
        HRESULT Unsubscribe(IDataSubscriber* subscriber, AttributeIdEnum attribute) override;
        HRESULT Reserved(void*& out) override;
        KorBaseCalculationObject* m_pOuter;
    };
    class XUnitsObjectCls : public IUnitsObject {
    public:
        explicit XUnitsObjectCls(KorBaseCalculationObject* outer) : m_pOuter(outer) {}
        HRESULT QueryInterface(const GUID& iid, void** out) override;
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT FormatValue(int value, std::string& text, int withUnits, int decimals) override;
        HRESULT GetHeadPosition(POSITION& position) override;
        HRESULT GetNext(POSITION& position, int& value, std::string& name, int flags) override;
        KorBaseCalculationObject* m_pOuter;
    };

protected:
    // The parts merely store this pointer while the object is being built and do not call through
    // it, so passing it at this stage does no harm.
    XCalculationObjectCls m_xCalculationObject{this};
    XDataSubscriberCls m_xDataSubscriber{this};
    XDataPublisherCls m_xDataPublisher{this};
    XUnitsObjectCls m_xUnitsObject{this};

public:
    IDataPublisher* GetIDataPublisher() { return &m_xDataPublisher; }
    IUnitsObject* GetIUnitsObject() { return &m_xUnitsObject; }
};
