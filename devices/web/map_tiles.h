// Local map tiles: a folder of picture tiles rendered beforehand at several zoom levels, described
// by its "MapTiles.xml", and the renderer that draws the tiles of a suitable level in the view.
#pragma once

#include "drawing/interpret.h"
#include "geometry/rect_entity.h"
#include "model/element_ref.h"
#include "platform/graphic_objects.h"

#include <cstdint>
#include <string>

namespace kuv {

class T_Page;
class TGraphic;
class TPageProjection;

// One zoom level of a tile folder; its extent is the level's coverage.
// Tiles are named Matrix_ID + "_" + column + "-" + row + "." + Ext, counted
// from 0 at the level's lower-left corner (row 0 is the lowest in model Y).
class TGis_NelpaTilesMatrix : public TRectEntity {
  KUV_CLASS(TGis_NelpaTilesMatrix)
public:
  const std::string& GetMatrix_ID() const { return FMatrix_ID; }
  // Also the element's name.
  void SetMatrix_ID(const std::string& value);

  // Whether the level can be drawn: tiles wider and higher than their
  // overlap. Other levels would never advance from one tile to the next.
  bool Usable() const;

  double FScale = 0;
  double FTileWidth = 0, FTileHeight = 0;
  double FOverX = 0, FOverY = 0;
  int32_t FMatrixWidth = 0, FMatrixHeight = 0;

private:
  std::string FMatrix_ID;
};

// A folder of map tiles. Writing ReadDefinition reads MapDir + "MapTiles.xml"
// into matrix children, coarse to fine; the layer's extent covers them all.
class TGis_NelpaTilesLayer : public TRectEntity {
  KUV_CLASS(TGis_NelpaTilesLayer)
public:
  const std::string& GetMapDir() const { return FMapDir; }
  // Appends a path delimiter unless the value ends with one.
  void SetMapDir(const std::string& value);
  // Frees the children; Error 1 when the definition file is missing; a
  // malformed file raises (EMapTilesError) with the levels read so far kept.
  void ReadDefinition();
  void SetReadDefinition(bool) { ReadDefinition(); }
  // The child at the index when it is a matrix, else nil.
  TGis_NelpaTilesMatrix* GetTileMatrix(int32_t index);
  // The tile's file, or empty when the level's ID or Ext would name a file
  // outside MapDir (a path separator, a drive colon or "..").
  std::string TileFileName(const TGis_NelpaTilesMatrix* matrix, int64_t column, int64_t row) const;

  std::string FMapName, FExt;
  std::string FMapID, FSubject, FProject, Fuser;
  int32_t FPlocha = 0;
  int32_t FError = 0;
  bool FRegistered = false;

private:
  std::string FMapDir;
};

// A definition file that is no well-formed XML.
class EMapTilesError : public ENelpa {
public:
  using ENelpa::ENelpa;
};

// Reads the text of a "MapTiles.xml" into the layer (its children freed
// first): the definition reader without the file. Raises EMapTilesError for
// text that is no well-formed XML.
void ReadMapTilesDefinition(TGis_NelpaTilesLayer* layer, std::string_view text);

// Draws tile layers: the first level whose tiles are at most 500 pixels wide
// on the device (else the finest), only the tiles inside the view, PNG tiles
// tinted by Color when UseColor is on and drawn transparent, tiles cut by
// the view drawn only up to its edge. A pass looks at the tile folder at most
// once beyond the tiles found as named, visits no more tiles than the view
// has positions or the folder holds there, draws one tile for each pixel
// where tiles are smaller than pixels, and ends when it is broken.
class TGis_NelpaTilesLayerInterpret : public TRectInterpret {
  KUV_CLASS(TGis_NelpaTilesLayerInterpret)
public:
  TGis_NelpaTilesLayerInterpret();

  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  bool IsItsClass(TElement* element) override;
  void Process(TElement* element) override;
  // While a load is under way, a stored page or projection takes the place of the one the
  // constructor made, so that a renderer stored and loaded again still has one of each.
  void AddElement(TElement* element) override;

  TColor GetColor() const { return FColor; }
  void SetColor(TColor value) { FColor = value; }
  bool GetUseColor() const { return FUseColor; }
  void SetUseColor(bool value) { FUseColor = value; }

  // The tiles the last pass looked at (in the view or not), the listings of the tile folder it
  // made, and the level it chose (nil for none).
  int64_t TilesVisited() const { return FTilesVisited; }
  int32_t FolderListings() const { return FFolderListings; }
  const TGis_NelpaTilesMatrix* ChosenLevel() const { return FChosen; }

  // A view of more tile positions than this looks only at the tiles that the folder holds there.
  static constexpr double kPositionsLookedAtOneByOne = 4096;

private:
  class TTileFinder;
  void drawLayer(TGis_NelpaTilesLayer* layer);
  void drawTile(const std::string& file, bool png, TColor tint, const TGis_NelpaTilesMatrix& m,
                double x0, double y0, double x1, double y1);

  TColor FColor = 0;
  bool FUseColor = false;
  TElementRef<T_Page> FOwnPage;
  TElementRef<TPageProjection> FOwnProjection;
  int64_t FTilesVisited = 0;
  int32_t FFolderListings = 0;
  const TGis_NelpaTilesMatrix* FChosen = nullptr;
};

void RegisterMapTilesClasses();

} // namespace kuv
