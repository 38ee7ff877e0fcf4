// Frame tools and the frame selector base.
#include "editing/frame_tools.h"

#include "model/class_registry.h"

namespace kuv {

KUV_IMPLEMENT_CLASS(TFrameSelector, TTool, "FrameSelect") {
  using T = TFrameSelector;
  b.Float<&T::GetX, &T::SetX>("X");
  b.Float<&T::GetY, &T::SetY>("Y");
}

// A descendant's FindInput cannot run from this constructor: descendants
// call it from their own (the base has nothing to find).
TFrameSelector::TFrameSelector() { TFrameSelector::FindInput(); }

void TFrameSelector::DoIt() {}
void TFrameSelector::FindInput() {}

KUV_IMPLEMENT_CLASS(TFrameTool, TInterfaceTool, "FrameSelect") {
  using T = TFrameTool;
  b.Object<TFrameSelector, &T::GetFrameSelector, &T::SetFrameSelector>("FrameSelector")
      .Stored(false);
  b.String<&T::GetFrameName, &T::SetFrameName>("FrameName");
}

TEntity* TFrameTool::FindFrame(double x, double y) {
  TFrameSelector* selector = FFrameSelector.Get();
  if (!selector) return nullptr;
  selector->SetX(x);
  selector->SetY(y);
  selector->DoIt();
  return As<TEntity>(selector->GetOutput());
}

// Neither class is registered: their registered descendants are.
void RegisterFrameToolClasses() {}

} // namespace kuv
