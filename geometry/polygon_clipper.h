// Clipping of a closed polygon of integer device points against a rectangle, edge by edge.
#pragma once

#include "geometry/plane_geometry.h"

#include <cstdint>

namespace kuv {

// A device point.
struct TBodL {
  int32_t X = 0;
  int32_t Y = 0;
};

static_assert(sizeof(TBodL) == 8, "a point buffer holds 8 bytes a point");

// Clips a closed polygon against an axis-aligned rectangle, one edge at a
// time (Sutherland-Hodgman), so that polygons reaching far outside a drawing
// surface can be drawn. A plain object, created per polygon: Create takes
// over the caller's buffer, Orezavej runs once, the result is taken (a copy
// with DejKopiiPoleVelikostAPocet, or the buffer itself with
// DejPoleVelikostAPocet), and the destructor frees every buffer the clipper
// still holds.
//
// Point buffers are std::malloc blocks: the input buffer is freed with
// std::free, and a copy handed out is the caller's to free the same way.
// Sizes are in bytes (8 a point), counts in points.
//
// Each pass allocates one output buffer of twice its input, so it cannot
// overflow; an allocation that fails, or an output that would not fit,
// sets MaloMista, after which nothing more is done and no result is given.
// A pass that leaves no point ends with an empty result (nil, 0).
class TOrezavacPloch {
public:
  // The rectangle (Left, Top, Right, Bottom as MinX, MinY, MaxX, MaxY) and
  // the input buffer (taken over). The edge flags are set from the input
  // points. A nil buffer, a negative count or a count beyond the capacity
  // sets MaloMista (the buffer is still taken over).
  TOrezavacPloch(const TRect& IRect, TBodL* IPole2, int32_t IVelikostPole2, int32_t IPocet2);
  ~TOrezavacPloch();
  TOrezavacPloch(const TOrezavacPloch&) = delete;
  TOrezavacPloch& operator=(const TOrezavacPloch&) = delete;

  // Clips: the passes of the edges that some input point lies beyond, in
  // the order MinX, MinY, MaxX, MaxY, each closing its ring.
  void Orezavej();
  // A new copy of the result (capacity and count as the result's), owned by
  // the caller; nil and zeros when there is none or MaloMista is set (a
  // failed allocation sets it).
  void DejKopiiPoleVelikostAPocet(TBodL*& Pole, int32_t& Velikost, int32_t& Pocet);
  // The result buffer itself, still the clipper's; with MaloMista nil and 0.
  void DejPoleVelikostAPocet(TBodL*& Pole, int32_t& Velikost, int32_t& Pocet);

  // Appends to the write buffer; a full buffer sets MaloMista instead.
  void PridejBodInt(int32_t X, int32_t Y);
  // Closes the written ring: with more than 2 points and a first point
  // other than the last, the first is appended again.
  void SrovnejPocatekAKonec();
  // The written buffer becomes the read buffer (the old one freed) and a
  // fresh write buffer of twice as many points is allocated; with nothing
  // written, there is no read buffer any more.
  void PrehodPole();
  TBodL DejPrvniBod();
  TBodL DejDalsiBod();
  TBodL DejPosledniBod();
  void OrezMinX();
  void OrezMinY();
  void OrezMaxX();
  void OrezMaxY();
  void ZrusBuffry();

  int32_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  bool PodMinX = false, PodMinY = false, NadMaxX = false, NadMaxY = false;
  TBodL* Pole1 = nullptr;
  int32_t VelikostPole1 = 0, Pocet1 = 0;
  TBodL* BodPtr1 = nullptr;
  TBodL* Pole2 = nullptr;
  int32_t VelikostPole2 = 0, Pocet2 = 0;
  TBodL* BodPtr2 = nullptr;
  int32_t MaxPocetBodu = 0;
  bool MaloMista = false;

private:
  // One pass: outside(p) tells a point beyond the edge, crossing(prev, cur)
  // the point where the segment meets it.
  template <class Outside, class Crossing> void pass(Outside outside, Crossing crossing);
};

} // namespace kuv
