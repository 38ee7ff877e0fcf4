// Tools that work inside a frame (one unit of a model around the working point), and the selector
// that finds that frame.
#pragma once

#include "drawing/interface_tool.h"

#include <string>

namespace kuv {

class TEntity;

// Finds the frame that contains the point (X, Y): a descendant keeps the
// model it searches (FindInput, called once by the constructor) and sets
// Output to the frame, or to nil, in DoIt. This base finds nothing and
// leaves Output as it was.
class TFrameSelector : public TTool {
  KUV_CLASS(TFrameSelector)
public:
  TFrameSelector();
  void DoIt() override;
  virtual void FindInput();

  double GetX() const { return FX; }
  void SetX(double value) { FX = value; }
  double GetY() const { return FY; }
  void SetY(double value) { FY = value; }

protected:
  double FX = 0;
  double FY = 0;
};

// The base of the editors and selectors of the map window. The window hands
// it a frame selector at each activation; FrameName asks for a particular
// one by name (empty: the window's current one).
class TFrameTool : public TInterfaceTool {
  KUV_CLASS(TFrameTool)
public:
  TFrameSelector* GetFrameSelector() const { return FFrameSelector.Get(); }
  void SetFrameSelector(TFrameSelector* value) { FFrameSelector = value; }
  const std::string& GetFrameName() const { return FFrameName; }
  void SetFrameName(const std::string& value) { FFrameName = value; }

  // The frame under a model point: the selector's Output after DoIt when it
  // is an entity; nil without a selector or frame.
  TEntity* FindFrame(double x, double y);

protected:
  TElementRef<TFrameSelector> FFrameSelector; // not owned
  std::string FFrameName;
};

void RegisterFrameToolClasses();

} // namespace kuv
