// Coordinate systems (S-JTSK, Gauss-Krüger), their library, and the world that carries them.
#include "geometry/coordinate_systems.h"

#include "geometry/coordinates.h"
#include "model/class_registry.h"
#include "platform/exceptions.h"

namespace kuv {

namespace {

// Marked as not returning, which lets the pointer-valued operations below end without a return
// statement.
[[noreturn]] void abstractError() { throw ENelpa("Abstract Error"); }

// A reference without ownership. The world's constructor and SetColorPalette consult it, so the
// service has to be installed before a world is created for that world to start with a palette.
TWorldPalette* installedPalette = nullptr;

} // namespace

// --- the systems ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TWCS, TElement, "CoordinateSystems") {}
KUV_IMPLEMENT_CLASS(TGeographic_WCS, TWCS, "CoordinateSystems") {}
KUV_IMPLEMENT_CLASS(TJTSK, TGeographic_WCS, "CoordinateSystems") {}
KUV_IMPLEMENT_CLASS(TGauss_Kruger, TGeographic_WCS, "CoordinateSystems") {}

// The exception leaves before any output is written, so the caller's variables keep their values.
void TWCS::GiveICS(double, double, double, double&, double&, double&) { abstractError(); }
void TWCS::GiveWCSFromICS(double, double, double, double&, double&, double&) { abstractError(); }
TCoordinate* TWCS::RecalculateToICS(TCoordinate*) { abstractError(); }
TCoordinate* TWCS::RecalculateFromICS(TCoordinate*) { abstractError(); }

void TGeographic_WCS::GiveWGS84(double, double, double, double&, double&, double&) {
  abstractError();
}
void TGeographic_WCS::GiveWCSFromWGS84(double, double, double, double&, double&, double&) {
  abstractError();
}

// The point (743000, 1043000, 250) becomes (-743000, -1043000, -250). Inputs come by value, so the
// same variables may serve as outputs.
void TJTSK::GiveICS(double Crd1, double Crd2, double Crd3, double& X, double& Y, double& Z) {
  X = -Crd1;
  Y = -Crd2;
  Z = -Crd3;
}

void TJTSK::GiveWCSFromICS(double X, double Y, double Z, double& Crd1, double& Crd2, double& Crd3) {
  Crd1 = -X;
  Crd2 = -Y;
  Crd3 = -Z;
}

// Changes the given object and hands the same pointer back, so applying it twice restores the
// original values. A null coordinate is answered with null.
TCoordinate* TJTSK::RecalculateToICS(TCoordinate* Coord) {
  if (!Coord) return nullptr;
  Coord->SetX(-Coord->GetX());
  Coord->SetY(-Coord->GetY());
  Coord->SetZ(-Coord->GetZ());
  return Coord;
}

// The same negation: S-JTSK and internal coordinates are each other's negatives.
TCoordinate* TJTSK::RecalculateFromICS(TCoordinate* Coord) { return RecalculateToICS(Coord); }

// A plain copy in the same axis order, with no sign change, unlike TJTSK.
void TGauss_Kruger::GiveICS(double Crd1, double Crd2, double Crd3, double& X, double& Y,
                            double& Z) {
  X = Crd1;
  Y = Crd2;
  Z = Crd3;
}

void TGauss_Kruger::GiveWCSFromICS(double X, double Y, double Z, double& Crd1, double& Crd2,
                                   double& Crd3) {
  Crd1 = X;
  Crd2 = Y;
  Crd3 = Z;
}

// --- the library -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TWCSLibrary, TOwnerEntity, "CoordinateSystems") {}

// The comparison uses the virtual GetID, so a TJTSK matches 1 although its stored number field is
// still 0. That is what keeps a second request from creating another system.
TWCS* TWCSLibrary::GetWCSID(uint8_t aID) {
  for (int i = 0; i < Count(); ++i)
    if (auto* wcs = As<TWCS>(Get(i)); wcs && wcs->GetID() == aID) return wcs;
  TWCS* created = nullptr;
  if (aID == 1)
    created = new TJTSK;
  else if (aID == 2)
    created = new TGauss_Kruger;
  // The new system becomes a child of the library, so callers receive a pointer they do not own.
  if (created) AddElement(created);
  return created;
}

// --- the world --------------------------------------------------------------------------------

void InstallWorldPalette(TWorldPalette* palette) { installedPalette = palette; }
TWorldPalette* InstalledWorldPalette() { return installedPalette; }

KUV_IMPLEMENT_CLASS(TWCSWorld, TWorld, "CoordinateSystems") {
  b.Object<TOwnerEntity, &TWCSWorld::GetColorPalette, &TWCSWorld::SetColorPalette>("ColorPalette");
}

TWCSWorld::TWCSWorld() {
  // The world's own children exist already (the base is built first): the
  // palette goes in front of them.
  if (!installedPalette) return;
  // The palette is one global object that is reset here, so creating a world also puts its colours
  // back to the defaults.
  if (TOwnerEntity* palette = installedPalette->ResetColorPalette()) {
    FColorPalette = palette;
    InsertElement(0, palette);
  }
}

void TWCSWorld::SetColorPalette(TOwnerEntity* value) {
  // Without an installed service there is no class to compare with, so any value is turned into
  // null.
  const TClass* paletteClass = installedPalette ? installedPalette->PaletteClass() : nullptr;
  if (value && !(paletteClass && value->InheritsFrom(paletteClass))) value = nullptr;
  FColorPalette = value;
  // The index check prevents a second child entry when the palette is already listed, as it is
  // after construction.
  if (value && IndexOf(value) < 0) AddElement(value);
}

TWCSLibrary* TWCSWorld::GetWCSLibrary() {
  // A read can therefore change the world's child list; later reads return the same library until
  // it is replaced or removed.
  if (!FWCSLibrary) {
    FWCSLibrary = new TWCSLibrary;
    AddElement(FWCSLibrary);
  }
  return FWCSLibrary;
}

void TWCSWorld::SetWCSLibrary(TWCSLibrary* value) {
  if (FWCSLibrary) {
    TWCSLibrary* previous = FWCSLibrary;
    // Cleared before the library is freed, so nothing running during FreeElement can reach the
    // dying object through this field.
    FWCSLibrary = nullptr;
    FreeElement(previous);
  }
  // Kept as a child, so that it goes with the world and a library freed
  // elsewhere leaves no stale reference here.
  FWCSLibrary = value;
  if (value) AddElement(value);
}

void TWCSWorld::RemoveElement(TElement* element) {
  TWorld::RemoveElement(element);
  // Looks again after the base call: while the element is still listed as a child, the two
  // references stay. Once it is gone they are dropped, and GetWCSLibrary would then create a new
  // library.
  if (!element || IndexOf(element) >= 0) return;
  if (element == FColorPalette) FColorPalette = nullptr;
  if (element == FWCSLibrary) FWCSLibrary = nullptr;
}

} // namespace kuv
