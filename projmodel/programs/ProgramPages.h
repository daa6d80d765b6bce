// The pages of the program nodes and collections, made by dialog id: the
// motion program page (4054), the cyclic (4259) and real-time (4257)
// program pages and the collection page (4065).
#pragma once
#include "viewkit/ViewkitTypes.h"

class BaseViewManager;
class CSoftView;
class UAppNodeBase;

BaseViewManager* MakeProgramPage(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
