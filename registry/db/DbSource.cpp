/*
 * Chooses the reader class for a registry type and sets it up with the interface revision and the
 * type's family mask. Both settings decide which records of the database count as valid, so they
 * are made before the caller gets the reader.
 */
#include "registry/db/DbSource.h"

#include "registry/db/DbSourceKor2.h"
#include "registry/db/DbSourceKor3.h"
#include "registry/db/DbSourceKor3E.h"
#include "registry/db/DbSourceKor4.h"
#include "registry/db/DbSourceKor4E.h"
#include "registry/db/DbSourceOvm.h"
#include "registry/db/DbSourcePlxE.h"
#include "registry/db/DbSourceVyxB.h"
#include "registry/db/DbSourceVyxI.h"
#include "registry/db/DbSourceVyxP.h"
#include "registry/db/DbSourceWyb.h"
#include "registry/db/DbSourceWyi.h"
#include "registry/db/DbSourceXol4.h"

CALDX_IMPLEMENT_DYNAMIC(DbSource, CObject)

DbSource* CreateDbSource(RegTypeEnum type, RevEnum interfaceRev) {
    DbSource* src = nullptr;
    // Types that differ only in an option share a class, and the mask tells them apart again:
    // DbSourceKor3 answers REG_KOR3PB when the mask holds OPTION_PROFIBUS.
    switch (type) {
    case REG_KOR3:
    case REG_KOR3DN:
    case REG_KOR3PB: src = new DbSourceKor3; break;
    case REG_KOR4:
    case REG_KOR4DN:
    case REG_KOR4PB: src = new DbSourceKor4; break;
    case REG_XOL4: src = new DbSourceXol4; break;
    case REG_KOR3EIP: src = new DbSourceKor3E; break;
    case REG_KOR4EIP: src = new DbSourceKor4E; break;
    case REG_KORWYB: src = new DbSourceWyb; break;
    case REG_KORWYI:
    case REG_KORWYIDN: src = new DbSourceWyi; break;
    case REG_VYXB: src = new DbSourceVyxB; break;
    case REG_VYXI:
    case REG_VYXIDN: src = new DbSourceVyxI; break;
    case REG_VYXP:
    case REG_VYXPDN:
    case REG_VYXPPB: src = new DbSourceVyxP; break;
    case REG_OVM: src = new DbSourceOvm; break;
    case REG_KOR2OVD: src = new DbSourceKor2; break;
    case REG_XOL4_PELLOR_B:
    case REG_XOL4_PELLOR_VRZ: src = new DbSourcePlxE; break;
    // Leaves before the setters below, which would otherwise be called on a null pointer.
    default: return nullptr;
    }
    src->SetInterfaceRev(interfaceRev);
    src->SetFamilyMask(RegistryTypeMask(type));
    return src;
}
