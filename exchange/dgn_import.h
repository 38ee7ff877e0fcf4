// Import of version 7 design files (DGN): graphic elements become DireD features, or temporary
// texts, sorted into one layer per DGN level.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kuv {

class TDiredTextElement;
class TEntity;
class TGeometryElement;
class TPolyLineElement;
class TRectEntity;
class TtmpText;
class TWCS;

// The byte-level readers of the design file, shared with the tests.
namespace dgn {
// A VAX D-floating value (four little-endian words, the most significant
// first) as an IEEE double; the reserved operand reads as 0.
double VaxDToDouble(const uint8_t* p);
// Three characters of a Radix-50 word.
std::string Radix50(uint16_t word);
// The palette index of a DGN colour index.
int16_t PaletteIndex(uint8_t dgnColour);
} // namespace dgn

// The import tool. Made by scripts and by the cadastre builders; it owns the
// result Levels as a child (another owner may take it too; it lives until
// its last owner lets go). Elements that cannot be converted are reported
// to the protocol with their byte offset and skipped; a file whose units
// cannot be read, or that ends without the end mark, ends the reading with a
// message naming the file and the offset. One message box sums the errors up.
class TDGNImport : public TTool {
  KUV_CLASS(TDGNImport)
public:
  TDGNImport() = default;
  TDGNImport(const std::string& aFileName, TWCS* aWCS);

  virtual TWCS* GetWCS();
  // Reads the whole file into memory; false (with the reason) when it cannot be read.
  virtual bool OpenStream(std::string& error);
  void DoIt() override;
  // Styles the current temporary text by the DGN font number.
  void FillTextStyle(int32_t aCode);

  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& value) { FFileName = value; }
  // The result, created (as a child) on first use.
  TRectEntity* GetLevels();
  TEntity* GetTextStyles() const { return FTextStyles.Get(); }
  void SetTextStyles(TEntity* value) { FTextStyles = value; }
  bool GetAsTMPText() const { return FAsTMPText; }
  void SetAsTMPText(bool value) { FAsTMPText = value; }
  int32_t GetTMPTextColor() const { return FTMPTextColor; }
  void SetTMPTextColor(int32_t value) { FTMPTextColor = value; }
  bool GetIgnor3d() const { return FIgnor3d; }
  void SetIgnor3d(bool value) { FIgnor3d = value; }

  // What the last DoIt met: elements that failed, and the error texts.
  int ErrorCount() const { return FErrorCount; }

  // The chords of all arcs of one import together may not pass this many
  // vertices (an element of 80 bytes with a huge axis gives thousands): the
  // arc that would pass it ends the reading as an error, making nothing;
  // what was read before stays.
  int64_t FMaxArcVertices = 10000000;

protected:
  void ForgetChild(TElement* child) override;

private:
  struct TElementView;
  // The axes (master units), rotation (radians) and centre of an arc or ellipse.
  struct TDgnEllipse {
    double A = 0, B = 0, Rotation = 0, CX = 0, CY = 0;
  };
  void readElement(const TElementView& e);
  void readHeader(const TElementView& e);
  void readCell(const TElementView& e);
  void readLine(const TElementView& e);
  void readLineString(const TElementView& e);
  void readArc(const TElementView& e);
  void readEllipse(const TElementView& e);
  TDgnEllipse readEllipseBody(const TElementView& e, size_t axesAt, size_t originAt,
                              size_t rotationAt) const;
  // A line feature of chords within 0.01 of the ellipse from one angle to
  // another (a whole turn as given, other ends normalised as arcs' are).
  void addChordedEllipse(const TElementView& e, TDgnEllipse g, double from, double to,
                         bool wholeTurn);
  void readText(const TElementView& e);
  void readTextNode(const TElementView& e);
  void addFeature(const TElementView& e, TGeometryElement* feature);
  // Appends the point at the offset (x, y and, in 3D, z) to the line.
  void addVertex(TPolyLineElement* line, const TElementView& e, size_t at);
  void placeTmpText(const TElementView& e, TtmpText* text, int32_t rotation, int32_t heightMult,
                    size_t originAt);
  // Master units of a coordinate in units of resolution, taken from the global origin.
  double toMaster(int64_t uor, int axis) const;
  void checkRange(const TElementView& e, double x, double y) const;
  void report(const std::string& text);

  std::string FFileName;
  TRectEntity* FLevels = nullptr;
  TElementRef<TEntity> FTextStyles;
  bool FAsTMPText = false;
  int32_t FTMPTextColor = 0;
  bool FIgnor3d = false;
  TElementRef<TWCS> FWCS;

  std::string FBytes;
  bool FHeaderRead = false;
  bool F3D = false;
  int32_t FUOR = 0;
  double FOrigin[3] = {0, 0, 0};
  TElementRef<TRectEntity> FLevelEntities[64]; // handlers run by the progress may free them
  TElementRef<TtmpText> FCurrentTmpText;
  int FErrorCount = 0;
  int64_t FArcVertices = 0;
  std::map<std::string, int> FSkipped;
};

void RegisterDgnImportClasses();

} // namespace kuv
