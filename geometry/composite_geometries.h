// Composite geometries: multi-part lines, areas bounded by chains of shared lines, multi-part
// areas.
#pragma once

#include "geometry/geometry_elements.h"

#include <cstdint>
#include <string>

namespace kuv {

// The orientation bits of a chain of lines: the bit of child i is bit
// (i mod 8) of character i div 8 of a string of 16-bit characters. A set bit
// takes the line in its own direction; a clear or missing bit backwards.
class TLineOrigins {
public:
  bool Get(int index) const;
  // Lengthens the string as needed; a negative index is ignored.
  void Set(int index, bool value);
  bool Empty() const { return FBits.empty(); }
  // Makes room at index (bits from there move up by one) and sets it.
  void Insert(int index, int count, bool value);
  // Drops the bit at index (bits after it move down by one).
  void Remove(int index, int count);
  // Two upper-case hexadecimal digits per character.
  std::string ToHex() const;
  // Pairs of hexadecimal digits; an odd last digit is ignored, a pair that is
  // not hexadecimal gives a character of code 0.
  void FromHex(const std::string& text);

private:
  std::u16string FBits;
};

// Where the last walk of a chain's vertices stood, so that the next index
// near it is found from there and a walk vertex by vertex stays linear: the
// child reached, the chain index of its first vertex, and the chain's count
// once counted. It holds while no element list changed (ListChanges is
// still Stamp): the chain's lines and their vertices are as they were. After
// any change the next look-up starts from the chain's beginning again.
struct TChainWalk {
  uint64_t Stamp = UINT64_MAX;
  int32_t Child = 0; // the child the walk stands at
  int32_t Start = 0; // the chain index of that child's first vertex
  // The highest chain index past the vertices of the lines before Child
  // (Start itself unless a line without vertices came before it).
  int32_t Reach = 0;
  int32_t Count = 0;
  bool Counted = false; // Count holds the chain's count
  bool Plain = true;    // no line before Child is without vertices
};

// One line made of several polylines, each taken forwards or backwards. The
// parts are shared children (the same line may belong to several composites
// and to a layer at once); removing a part only drops this owner link. Its
// vertex sequence is the chain's: each part contributes its vertices but the
// last in chain direction, so the chain's own final vertex is not in it.
class TMultiPolyLineElement : public TPolyLineElement {
  KUV_CLASS(TMultiPolyLineElement)
public:
  TMultiPolyLineElement() { FFlags |= flagComposite; }
  void RemoveElement(TElement* element) override;
  bool IsHitByXY(double x, double y, double tolerance) override;
  void on_tm_DivideGeometry(TNelpaMessage* message) override;
  int32_t GetCoordsCount() override;
  T2DCoordinate* GetCoordElement(int index) override;
  void AddPolyLine(TPolyElement* poly, bool begin) override;
  TGeometry* GetSimpleGeometryByXY(double x, double y, double tolerance) override;
  double GetLength() override;

  bool GetOrigin(int index) const { return FOrigins.Get(index); }
  void SetOrigin(int index, bool value) { FOrigins.Set(index, value); }
  bool HasLine(TPolyLineElement* poly, bool begin);
  void InsertLine(int index, TPolyLineElement* poly, bool begin);
  std::string GetLinesOriginesHex() const { return FOrigins.ToHex(); }
  void SetLinesOriginesHex(const std::string& value) { FOrigins.FromHex(value); }

protected:
  T2DCoordinate* chainEndVertex() override;

private:
  TLineOrigins FOrigins;
  TChainWalk FWalk;
};

// A topological area whose boundary is a closed chain of shared polylines,
// each taken forwards or backwards; neighbouring areas share the lines.
// Holes are added as for any area. Point-in-area tests read the chain's
// vertices as a plain copy (CreateAreaElement) would hold them.
class TPolyLineAreaElement : public TAreaElement {
  KUV_CLASS(TPolyLineAreaElement)
public:
  TPolyLineAreaElement() { FFlags |= flagComposite; }
  void RemoveElement(TElement* element) override;
  bool IsHitByXY(double x, double y, double tolerance) override;
  void on_tm_DivideGeometry(TNelpaMessage* message) override;
  int32_t GetCoordsCount() override;
  T2DCoordinate* GetCoordElement(int index) override;
  void AddPolyLine(TPolyElement* poly, bool begin) override;
  void SetSwapBorder(bool value) override;
  bool XYIsInsideNoHoles(double x, double y) override;

  // A new plain area with copies of the chain's vertices (the closing joint
  // included); the caller owns it.
  TAreaElement* CreateAreaElementNoHole();
  // Calls each(vertex) for the chain's vertices in the order that
  // CreateAreaElementNoHole copies them, without copying.
  template <class Each> void ForEachOutlineVertex(Each each) {
    bool first = true;
    for (int i = 0; i < Count(); ++i) {
      auto* line = As<TPolyLineElement>(At(i));
      if (!line) continue;
      const bool forwards = GetOrigin(i);
      const int n = line->GetCoordsCount();
      for (int k = first ? 0 : 1; k < n; ++k)
        if (T2DCoordinate* vertex = line->GetOrientedCoordElement(k, forwards)) each(vertex);
      first = false;
    }
  }
  // The same with FixedArea, FixedAreaIndex and plain copies of the holes.
  TAreaElement* CreateAreaElement();

  bool GetOrigin(int index) const { return FOrigins.Get(index); }
  void SetOrigin(int index, bool value) { FOrigins.Set(index, value); }
  bool HasLine(TPolyLineElement* poly, bool begin);
  void InsertLine(int index, TPolyLineElement* poly, bool begin);
  std::string GetLinesOriginesHex() const { return FOrigins.ToHex(); }
  void SetLinesOriginesHex(const std::string& value) { FOrigins.FromHex(value); }

protected:
  T2DCoordinate* chainEndVertex() override;

private:
  TLineOrigins FOrigins;
  TChainWalk FWalk;
};

// An area made of several part areas (its children); it has no vertices of
// its own. Its users work on the parts; a point lies in it when it lies in
// one of them.
class TMultiAreaElement : public TAreaElement {
  KUV_CLASS(TMultiAreaElement)
public:
  TMultiAreaElement() { FFlags |= flagComposite; }
  bool IsHitByXY(double x, double y, double tolerance) override;
  // The point lies inside a part (outside that part's holes); the holes of
  // the multi-part area itself are left to XYIsInside.
  bool XYIsInsideNoHoles(double x, double y) override;
  TGeometry* GetSimpleGeometryByXY(double x, double y, double tolerance) override;
  double GetArea() override;
  double GetFixedArea() override;
  uint8_t GetFixedAreaIndex() override;
  bool GetSameFAI() override;
  void SetSwapBorder(bool value) override;

  TElement* GetAreaElement(int index);
};

} // namespace kuv
