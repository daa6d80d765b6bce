/*
 * Declines each callback, so that a derived container overrides just those it needs; the strings
 * and rectangles passed in stay untouched, and callers have to test the result before they use
 * them.
 */
#include "viewkit/CBaseUAppContainer.h"

HRESULT CBaseUAppContainer::SetSize(UINT, RECT&) { return E_FAIL; }
HRESULT CBaseUAppContainer::SupportControl(IViewkit*) { return E_FAIL; }
HRESULT CBaseUAppContainer::ShutDown() { return E_FAIL; }
HRESULT CBaseUAppContainer::GetResourceDllName(std::string&) { return E_FAIL; }
HRESULT CBaseUAppContainer::UnsupportControl(IViewkit*) { return E_FAIL; }
HRESULT CBaseUAppContainer::DialogLoaded(UINT) { return E_FAIL; }
HRESULT CBaseUAppContainer::GetStatusBarRangeString(std::string&) { return E_FAIL; }
HRESULT CBaseUAppContainer::F1Help() { return E_FAIL; }
HRESULT CBaseUAppContainer::RefreshView() { return E_FAIL; }
HRESULT CBaseUAppContainer::DoTick(UINT) { return E_FAIL; }
// On this failure the view's notice for a missing page falls back to a general wording.
HRESULT CBaseUAppContainer::GetPageName(std::string&) { return E_FAIL; }
// Nothing here handles commands: the view's own routing follows.
HRESULT CBaseUAppContainer::OnCmdMsg(UINT, int) { return E_NOTIMPL; }
