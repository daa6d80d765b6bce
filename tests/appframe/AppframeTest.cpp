/*
 * Defines run-time creation for the shared test document and view, once.
 */
#include "AppframeTest.h"

namespace aft {
CALDX_IMPLEMENT_DYNCREATE(TestDoc, QdDoc)
CALDX_IMPLEMENT_DYNCREATE(TestView, CView)
}  // namespace aft
