// Import of the drawing part of text DXF files: lines, arcs, circles, polylines and block
// inserts become DireD lines.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kuv {

class TDiredLineElement;
class TEntity;
class TOwnerEntity;
class TRectEntity;

// A vertex as read.
struct TDxfXY {
  double X = 0, Y = 0;
};

// The import tool, made by scripts. The features go into Lines (not owned:
// the script's target entity); the block definitions and the inventory of
// entity names met are the tool's children "BLOCKS" and "ENTITIES". Layer
// and line-type tables are reported as protocol texts. A file that ends
// inside an entity, a table or a section ends the reading with a protocol
// message naming the file and the line; the unfinished entity is dropped.
// Arcs of a negative radius, or of one so large that no step of the chord
// can be told from 0, are reported and skipped; no arc gets more than
// kMaxArcVertices vertices. What one import may make beyond what the file
// lists is bounded, by the file's size and by the F*Max* fields below: past
// a bound the reading ends with a protocol message naming the file and the
// line, and what was made before stays; the insert or arc that would pass
// the bound makes nothing.
class TDxfImport : public TTool {
  KUV_CLASS(TDxfImport)
public:
  static constexpr int kMaxArcVertices = 100000;
  ~TDxfImport() override;

  void DoIt() override;

  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& value) { FFileName = value; }
  TEntity* GetLines() const { return FLines.Get(); }
  void SetLines(TEntity* value) { FLines = value; }
  // The block definitions and the entity inventory, made on first use.
  TOwnerEntity* GetBlocks();
  TOwnerEntity* GetEntities();

  // Reads the next pair; true when a value line was read.
  bool ReadGroupValue();
  bool EndOfSection() const;
  bool EndOfTable() const;
  int GroupCode() const { return FCode; }
  // The value of the pair: valid until the next pair is read.
  std::string_view GroupValue() const { return FValue; }

  // Features made by all inserts of one run together may not pass this many
  // vertices (a file nesting inserts of inserts grows exponentially), nor
  // this many features (a short insert of a block of many lines, repeated).
  int64_t FMaxInsertVertices = 20000000;
  int64_t FMaxInsertFeatures = 2000000;
  // The chords of all arcs and circles of one run together may not pass
  // this many vertices (a few bytes of a huge radius give kMaxArcVertices).
  int64_t FMaxArcVertices = 10000000;
  // Within those outer bounds, each is also bounded by the file's size: so
  // many per byte of the file, a file counting as at least FBoundBaseBytes
  // long, so that what a small file makes stays small.
  double FInsertVerticesPerByte = 2;
  double FInsertFeaturesPerByte = 0.25;
  double FArcVerticesPerByte = 8;
  int64_t FBoundBaseBytes = 262144;

protected:
  void ForgetChild(TElement* child) override;

private:
  // Appends the next chunk of the file to FBytes, dropping what was read; false at its end.
  bool fill();
  void closeFile();
  bool next();
  void ReadSection();
  // Reads a section whose group 0 `item` pairs each start the reader.
  void readItems(std::string_view item, void (TDxfImport::*reader)(), const char* section);
  void ReadTABLES();
  void ReadTable();
  void ReadLTYPE();
  void ReadLAYER();
  void ReadBlocks();
  void ReadBlock();
  void ReadENTITIES();
  void ReadEntity();
  void ReadLine();
  void ReadLWPolyLine();
  void ReadPolyLine();
  void ReadVertex(double& x, double& y);
  void ReadArc(bool circle);
  // Hands each group of the entity being read to `group` until the group 0
  // that starts the next one, which is left pending; false when the file
  // ends first.
  bool readEntityGroups(const std::function<void()>& group);
  void ReadInsert();
  void text(const std::string& message);
  // Reports the end of the file inside what is being read, once.
  void endInside(const std::string& what);
  // Ends the reading at a bound of what the import makes: "DXF: `what` mají
  // přes `bound` `unit`, čtení končí (file, řádek `line`)".
  [[noreturn]] void endAtBound(const char* what, int64_t bound, const char* unit, int64_t line);
  void addFeature(TDiredLineElement* feature);
  // "(file, řádek N)" of the given line, or of the line last read.
  std::string location(int64_t line = -1) const;
  double number() const;

  std::string FFileName;
  TElementRef<TEntity> FLines;
  TOwnerEntity* FBlocks = nullptr;
  TOwnerEntity* FEntities = nullptr;

  // The file is read in chunks: FBytes holds the bytes from offset FBase on.
  int FFile = -1;
  std::string FBytes;
  size_t FPos = 0;
  uint64_t FBase = 0;
  bool FFileEnd = false;
  int64_t FLineNo = 0;
  size_t FProgressStep = 1;
  uint64_t FLastProgress = 0;
  int FCode = -1;
  std::string_view FValue; // into the file's bytes, or FUpper for group 0
  std::string FUpper;
  bool FEof = false;
  bool FPending = false;
  bool FEofReported = false;
  TElementRef<TEntity> FActual; // a handler run by the progress may free it
  int64_t FInsertVertices = 0;
  int64_t FInsertFeatures = 0;
  int64_t FArcVertices = 0;
  // The bounds of this run: the outer ones, lowered to the file's share.
  int64_t FInsertVerticesBound = 0;
  int64_t FInsertFeaturesBound = 0;
  int64_t FArcVerticesBound = 0;
  struct TBlockBase {
    TElementRef<TRectEntity> Block;
    double X = 0, Y = 0;
  };
  std::unordered_map<std::string, TBlockBase> FBlockBases; // by upper-case name
  std::unordered_set<std::string> FEntityNames;
  std::string FLastEntityName;
  // A layer name as read and as converted, for the run of entities on one layer.
  std::string FLayerRaw, FLayer;
  std::vector<TDxfXY> FPoints; // the vertices of the polyline being read
  const std::string& layerName();
};

void RegisterDxfImportClasses();

} // namespace kuv
