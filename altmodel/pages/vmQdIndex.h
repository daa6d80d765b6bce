// The page of one index (a point-to-point move profile) of the register-mapped
// indexer drives: a list that switches between the indexes, the index's
// settings edited through its instance, radio buttons over bit groups of its
// control register, a distance caption that follows the index type, settings
// enabled by type and control register, a button that starts the shown index
// on the drive, four tabs and the velocity profile chart.
#pragma once
#include "altmodel/calc/CalcQdIndexGraph.h"
#include "altmodel/pages/vmQdPage.h"

class vmQdIndex : public vmQdPage {
public:
    static constexpr UINT kDialog = 4403;
    static constexpr UINT kCalculationsTab = 4448;
    static constexpr UINT kChart = 44241;
    static constexpr UINT kIndexList = 46067;
    static constexpr UINT kDistanceCaption = 46072;
    static constexpr UINT kType = 46088;
    static constexpr UINT kStartIndex = 46114;
    // The opcode that starts the index given in the first argument.
    static constexpr long kStartIndexOpcode = 0x8002;

    vmQdIndex(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmQdIndex() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int DisplayDialog(UINT instance) override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    using vmQdPage::GetAttribute;
    using vmQdPage::SetAttribute;

    unsigned short IndexNumber() const { return m_nIndex; }

protected:
    const std::vector<qd::PageControl>& Controls() const override;

private:
    // A setting of the shown index: its value, or another attribute of it.
    HRESULT _Item(RegistryIdType parameter, AttributeIdEnum attribute, TqlVariant& value);
    int _ItemValue(RegistryIdType parameter);

    unsigned short m_nIndex = 0;
    CalcQdIndexGraph m_graph;
};
