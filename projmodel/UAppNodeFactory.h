// The node classes that other nodes create by class name: the root's
// branches and the advanced nodes the container adds and removes. Each node
// class enters its maker under its own name; a class that is not part of
// the build has no maker, and a branch of it is then left out of the tree.
#pragma once
#include "viewkit/ViewkitTypes.h"

#include <functional>
#include <string>

class CSoftView;
class CUApp;
class UAppNodeBase;

class UAppNodeFactory {
public:
    using Maker = std::function<UAppNodeBase*(CUApp*, CSoftView*, HINSTANCE)>;

    // Enters (or replaces) the maker of a class; an empty maker removes it.
    static void Register(const std::string& className, Maker maker);
    static bool IsRegistered(const std::string& className);
    // A new node of the class, or null when the class has no maker.
    static UAppNodeBase* Create(const std::string& className, CUApp* uapp, CSoftView* view, HINSTANCE resources);

    // Enters a maker for the life of the guard and puts back what was there.
    class Scoped {
    public:
        Scoped(std::string className, Maker maker);
        ~Scoped();
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        std::string m_name;
        Maker m_previous;
    };

private:
    static Maker Find(const std::string& className);
};
