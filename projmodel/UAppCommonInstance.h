// One numbered instance of a registry object that the user adds and deletes
// (a home, an index, a jog, a cam table, a program), as a node below its
// collection (UApp3CommonInstances). Its display row has three columns:
// 0 the instance name, 1 the instance number, 2 the key-data text. The node
// instance number always equals the instance number.
#pragma once
#include "projmodel/UAppNodeBase.h"

#include <string>
#include <vector>

class UApp3CommonInstances;

class UAppCommonInstance : public UAppNodeBase {
public:
    static constexpr RegistryIdType kNameParameter = 0x2001;

    UAppCommonInstance(CUApp* uapp, CSoftView* view, HINSTANCE resources);

    virtual int SetInstance(int number);
    virtual int SetName(const std::string& name);
    virtual int SetKeyDataText(const std::string& text);
    // Derived classes set a name such as "Home #%d"; the base only answers 1.
    virtual int SetDefaultName(int number);
    virtual std::string GetName() const;
    // 1: the name; 2: "%d\n" and the name; 3: as 2, three blanks and the key data.
    virtual std::string GetInfoText(int type);
    // Reads the instance's name parameter and its key data into the row.
    virtual void InstanceLoadFromRegistry(int& ok, std::string& messages, int continueOnFailure);
    // Derived classes read a key parameter of their instance.
    virtual std::string GetKeyDataText();

    void LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void PrgGetRIDInfo(short* registryId, int type, std::vector<std::string>& texts, int& found) override;

    int GetInstance() const { return m_nInstanceNumber; }
    // The collection this instance belongs to (its parent), or null.
    UApp3CommonInstances* GetCollection() const;
    // The registry id of this instance: the collection's template with the
    // number in its low byte (0 without a collection).
    RegistryIdType GetInstanceId() const;

protected:
    void EnsureColumns();
    int m_nInstanceNumber = 0;
};
