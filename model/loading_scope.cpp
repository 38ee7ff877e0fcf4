// The "load under way" mark: a per-thread count of the loads in progress.
#include "model/loading_scope.h"

namespace kuv {

namespace {

thread_local int loadsUnderWay = 0;

} // namespace

TLoadScope::TLoadScope() { ++loadsUnderWay; }
TLoadScope::~TLoadScope() { --loadsUnderWay; }

TLoadPause::TLoadPause() : FSaved(loadsUnderWay) { loadsUnderWay = 0; }
TLoadPause::~TLoadPause() { loadsUnderWay = FSaved; }

bool IsLoadUnderWay() { return loadsUnderWay > 0; }

} // namespace kuv
