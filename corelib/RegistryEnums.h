// The registry's id, attribute, type and revision enumerations, as the
// registry defines them, and the few enumerations that the interfaces below
// name and the registry defines elsewhere (declared here with their fixed
// underlying type).
#pragma once
#include "registry/AttributeIds.h"
#include "registry/RegistryIds.h"
#include "registry/RegistryTypes.h"

enum OnlineValueStorageEnum : int;
enum EnumXol4SlotType : int;
enum AtomicTypeEnum : int;
enum RegistryTypeEnum : int;
enum EnumUserLevelGroup : int;
