// The text device that writes into a text window: the main tool's protocol.
#pragma once

#include "drawing/device.h"

#include <cstdint>
#include <string>

namespace kuv {

class TStdtxtForm;

// Writes texts into a text window of its own, made with the device (on
// top of other windows). The window frees the device when the user closes
// it; the device never frees the window. Going, the device posts message 3
// (Done) with no receiver, so that the main tool forgets it. Needs the
// windowing layer.
class TMemoFormDevice : public TDevice {
  KUV_CLASS(TMemoFormDevice)
public:
  TMemoFormDevice();
  ~TMemoFormDevice() override;

  // nil once the window has gone.
  TStdtxtForm* GetForm() const { return FForm; }
  // Called by a window that goes first.
  void FormGone() { FForm = nullptr; }

  // The window's position and size; -1 without a window.
  int32_t GetLeft() const;
  void SetLeft(int32_t value);
  int32_t GetTop() const;
  void SetTop(int32_t value);
  int32_t GetWidth() const;
  void SetWidth(int32_t value);
  int32_t GetHeight() const;
  void SetHeight(int32_t value);
  std::string GetCaption() const;

  void SetVisible(bool value) override;
  void SetCaption(const std::string& value) override;
  int32_t GetTextColor() override;
  void SetTextColor(int32_t value) override;
  void Clear() override;
  void WriteText(const std::string& aText) override;
  void WriteLnText(const std::string& aText) override;
  // The window is busy (cannot be closed) from Reset to Close.
  void Reset() override;
  void Close() override;
  void Adjust() override {}
  void SetupPage(TObject*) override {}

private:
  TStdtxtForm* FForm = nullptr; // frees itself when closed
};

void RegisterMemoFormDeviceClasses();

} // namespace kuv
