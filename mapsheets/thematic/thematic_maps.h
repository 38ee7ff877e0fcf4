// The project's thematic maps: the map set "MAPS", its maps, their layers that hold the data
// layers of the model by name, the connections to another project's map set, and map profiles.
#pragma once

#include "drawing/interpret.h"
#include "geometry/rect_entity.h"
#include "model/element_ref.h"

#include <cstdint>
#include <string>

namespace kuv {

class TThematicLayer;
class TThematicMap;

// The common base of the map set, the maps and the connections. Holds the
// element path of the entity whose children are the data layers; the map's
// reset resolves it into Layers (a reference that does not own).
class TThematicMapEntity : public TRectEntity {
  KUV_CLASS(TThematicMapEntity)
public:
  // The base reset recomputes the extent from the children.
  virtual void SetReset(bool value);
  // Empty in the base.
  virtual void Clear() {}
  void SetClearIt(bool value) {
    if (value) Clear();
  }

  // The entity that an element path names from the world. The path is a
  // stored text (another person's .NMP may hold it), so it is only ever
  // walked as a path: nothing in it is run as a statement, and a path that
  // reaches no live entity gives nil.
  static TEntity* FindEntity(const std::string& path);

  const std::string& GetLayersPath() const { return FLayersPath; }
  void SetLayersPath(const std::string& value) { FLayersPath = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  TEntity* GetLayers() const { return FLayers.Get(); }
  void SetLayers(TEntity* value) { FLayers = value; }

protected:
  std::string FLayersPath;
  std::string FComment;
  TElementRef<TEntity> FLayers;
};

// The map set: maps, the user maps added on reset, and at most one
// connection "_CONNECT" whose children are the connected map sets. The
// object model holds it as "MAPS"; the shell loads it from the project's
// .NMP file and saves it there after Clear (definitions only).
class TThematicMaps : public TThematicMapEntity {
  KUV_CLASS(TThematicMaps)
public:
  // Only true acts: every map is reset, the extent recomputed, and the maps
  // of the UserMapsPath entity are marked, reset and added once.
  void SetReset(bool value) override;
  // Clears the connections and maps, last first.
  void Clear() override;

  void SetNewMap(const std::string& name);
  TThematicMap* GetLastMap();
  // The first map named MapName (case-insensitive); nil when none.
  TThematicMap* GetActualMap();
  // Draws the layers of another map set within the maps of the same name
  // (made when missing), each through a connection of type 1 placed before
  // the own layer of that name and kind; the set itself goes into
  // "_CONNECT". Anything but a map set with children is ignored.
  void SetConnectMaps(TElement* value);
  // Undoes ConnectMaps: each foreign layer leaves the connection of the
  // target map that holds it (a layer without one is skipped), and the set
  // leaves "_CONNECT". Empty connections and created maps stay.
  void SetDisConnectMaps(TElement* value);

  const std::string& GetVersion() const { return FVersion; }
  void SetVersion(const std::string& value) { FVersion = value; }
  const std::string& GetUserMapsPath() const { return FUserMapsPath; }
  void SetUserMapsPath(const std::string& value) { FUserMapsPath = value; }
  const std::string& GetMapName() const { return FMapName; }
  void SetMapName(const std::string& value) { FMapName = value; }

private:
  std::string FVersion;
  std::string FUserMapsPath;
  std::string FMapName;
};

// One map: thematic layers and connections of type 1, in drawing order.
class TThematicMap : public TThematicMapEntity {
  KUV_CLASS(TThematicMap)
public:
  // Any value: resolves LayersPath (a text message 8 when it finds nothing),
  // then each thematic layer holds the data layer named LayerName alone.
  void SetReset(bool value) override;
  // Last first: connections of type 1 or more are emptied, others freed;
  // layers are emptied.
  void Clear() override;

  void SetNewLayer(const std::string& name);
  TThematicLayer* GetLastLayer();
  bool GetUserMap() const { return FUserMap; }
  void SetUserMap(bool value) { FUserMap = value; }

private:
  bool FUserMap = false;
};

// One layer of a map: holds the data layer of its LayerName as its only
// child (not its only owner) and draws it with its own renderer, to which
// the drawing settings are passed by property name.
class TThematicLayer : public TInterpretLayer {
  KUV_CLASS(TThematicLayer)
public:
  void SetInterpret(TInterpret* value) override;
  // True: the renderer becomes a TGeneralTextInterpret with the text settings.
  void SetAsText(bool value) override;
  virtual void Clear() { FreeAll(); }
  // LayerType "LIN", compared exactly.
  bool IsLinesLayer() const { return GetLayerType() == "LIN"; }

  // The base's LayerClassName, and ProcessClassName for a text layer.
  void SetThematicLayerClassName(const std::string& value);
  const std::string& GetLayerName() const { return FLayerName; }
  void SetLayerName(const std::string& value) { FLayerName = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  const std::string& GetItemsString() const { return FItemsString; }
  void SetItemsString(const std::string& value) { FItemsString = value; }
  bool GetSimpleLines() const { return FSimpleLines; }
  void SetSimpleLines(bool value);
  bool GetLinePoints() const { return FLinePoints; }
  void SetLinePoints(bool value);
  const std::string& GetPropertyName() const { return FPropertyName; }
  void SetPropertyName(const std::string& value);
  double GetTextSize() const { return FTextSize; }
  void SetTextSize(double value);
  bool GetFillBackGround() const { return FFillBackGround; }
  void SetFillBackGround(bool value);
  bool GetNoColor() const { return FNoColor; }
  void SetNoColor(bool value) { FNoColor = value; }
  const std::string& GetSetupScript() const { return FSetupScript; }
  void SetSetupScript(const std::string& value) { FSetupScript = value; }

private:
  // ProcessClassName, PropText, PropX, PropY, ValHeight, ValFont, AbsSize
  // and UseColor, only with AsText and a renderer.
  void passTextSettings();
  void passToRenderer(std::string_view name, const std::string& value);

  std::string FLayerName;
  std::string FComment;
  std::string FItemsString;
  bool FSimpleLines = false;
  bool FLinePoints = false;
  std::string FPropertyName;
  double FTextSize = 0;
  bool FFillBackGround = false;
  bool FNoColor = false;
  std::string FSetupScript;
};

// Holds elements of another map set without owning them alone: type 0 is
// the set's "_CONNECT" with the connected map sets, type 1 sits in a map and
// holds the foreign layers of the same map.
class TThematicConnection : public TThematicMapEntity {
  KUV_CLASS(TThematicConnection)
public:
  // Type 0 resets each connected map set; type 1 does nothing.
  void SetReset(bool value) override;
  void Clear() override { FreeAll(); }

  int32_t GetConnectionType() const { return FConnectionType; }
  void SetConnectionType(int32_t value) { FConnectionType = value; }

private:
  int32_t FConnectionType = 0;
};

// A stored profile of maps for the profile scripts.
class TMapProfile : public TOwnerEntity {
  KUV_CLASS(TMapProfile)
public:
  std::string FMapName;
  std::string FComment;
  std::string FTime;
};

void RegisterThematicMapClasses();

} // namespace kuv
