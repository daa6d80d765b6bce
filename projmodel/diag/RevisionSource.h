// The firmware revision fields of the Status pages: a drive that fills its
// revision item with the revision's two characters as a number (16689 for
// "A1") has it shown as the scanner names it. Each page keeps one
// RevisionSources for its controls.
#pragma once
#include "corelib/RegistryEnums.h"

#include <map>
#include <memory>

class IDataPublisher;
class IViewkit;

namespace diag {

class RevisionSources {
public:
    RevisionSources();
    ~RevisionSources();
    RevisionSources(const RevisionSources&) = delete;
    RevisionSources& operator=(const RevisionSources&) = delete;

    // Binds the value control to the item (its publisher) at address, read
    // as the revision's characters, when the item holds them in a project
    // of that registry type (HoldsRevisionCharacters); false, and nothing
    // bound, where the item holds a plain number.
    bool Bind(IViewkit* control, int registryType, const RegistryIdType* address, IDataPublisher* item);

private:
    // One for each item, kept while the page lives: a control of an earlier
    // load of the page's tab may still hold the one it was given.
    std::map<IDataPublisher*, std::unique_ptr<IDataPublisher, void (*)(IDataPublisher*)>> m_made;
};

}  // namespace diag
