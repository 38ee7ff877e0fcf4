// Devices that receive lines of text instead of drawing: the text-file device, and the renderer
// that writes one line per element on it.
#pragma once

#include "drawing/device.h"
#include "drawing/interpret.h"

#include <cstdio>
#include <string>

namespace kuv {

// Writes the texts it is given into a text file in Windows-1250 with CR LF
// line ends. Scripts make it by name, write FileName and then Tx and LnTx.
// Every file operation that fails raises EInOutError: creating the file,
// writing after Reset (the file is then open for reading) and closing a file
// that is not open.
class TTextFileDevice : public TDevice {
  KUV_CLASS(TTextFileDevice)
public:
  TTextFileDevice();
  ~TTextFileDevice() override;

  // The file's name while it is open for output, else empty.
  std::string GetFileName() const;
  // Closes an open file and creates the named one anew, empty, for output.
  // While a load is under way the name is only kept.
  void SetFileName(const std::string& value);
  // True: Reset; false: nothing.
  void SetDoReset(bool value);
  void SetTx(const std::string& value) { WriteText(value); }
  void SetLnTx(const std::string& value) { WriteLnText(value); }

  void SetVisible(bool) override {}
  void Clear() override {}
  // The text, flushed to the file at once.
  void WriteText(const std::string& aText) override;
  // The text and CR LF; flushed when the buffer is full or the file closed.
  void WriteLnText(const std::string& aText) override;
  // Reopens the file from its start for reading.
  void Reset() override;
  void Close() override;
  void Adjust() override {}
  void SetupPage(TObject*) override {}

private:
  enum class TMode { Closed, Input, Output };
  void write(const std::string& bytes, bool flush);
  // Closes the open file; a failure raises once the file is let go.
  void closeFile();

  std::string FName;
  std::FILE* FFile = nullptr;
  TMode FMode = TMode::Closed;
};

// A renderer that writes "TDI: " and the name of every element it is given
// on a text-file device, and nothing on any other device.
class TTextDeviceInterpret : public TInterpret {
  KUV_CLASS(TTextDeviceInterpret)
public:
  void Process(TElement* element) override;
};

void RegisterTextDeviceClasses();

} // namespace kuv
