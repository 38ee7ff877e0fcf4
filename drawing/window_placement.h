// The published placement of a tool's window (Left, Top, Width, Height, Caption), shared by the
// tools that show one window of their own.
#pragma once

#include <cstdint>
#include <string>

namespace kuv {

class TGuiForm;

// A mix-in for a window tool: the placement is read and written on the
// window that PlacementWindow gives. Without one, reads give 0 or "" and
// writes do nothing; a negative width or height is written as 0.
class TWindowPlacement {
public:
  virtual ~TWindowPlacement() = default;

  virtual int32_t GetLeft();
  virtual int32_t GetTop();
  virtual int32_t GetWidth();
  virtual int32_t GetHeight();
  virtual void SetLeft(int32_t value);
  virtual void SetTop(int32_t value);
  virtual void SetWidth(int32_t value);
  virtual void SetHeight(int32_t value);
  virtual std::string GetCaption();
  virtual void SetCaption(const std::string& value);

protected:
  TWindowPlacement() = default;
  TWindowPlacement(const TWindowPlacement&) = default;
  TWindowPlacement& operator=(const TWindowPlacement&) = default;
  // The tool's window; a tool may make it here on first use.
  virtual TGuiForm* PlacementWindow() = 0;
};

} // namespace kuv
