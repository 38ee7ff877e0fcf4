// The thematic map model: resolving maps against the data layers, clearing them for saving,
// connecting another map set, and the renderer settings of a layer.
#include "mapsheets/thematic/thematic_maps.h"

#include "editing/graphic_editor.h"
#include "model/class_registry.h"
#include "model/element_paths.h"
#include "model/messages.h"
#include "model/worlds.h"
#include "platform/exceptions.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"

namespace kuv {

namespace {

// Holds sets of maps whose layers are tied by path and name to data kept elsewhere in the world. A
// reset runs from the set through its maps to their layers, dropping old data children and looking
// them up again; clearing takes the same way down before saving. Connecting another set places its
// layers into the maps of the same name through connection entities, and disconnecting finds them
// again by ownership. A layer also keeps its drawing settings itself and hands them to whichever
// renderer it is given.
const char* const kConnectName = "_CONNECT";

// The first child of that name (upper-cased comparison) that is of class T.
template <class T> T* childNamed(TEntity* entity, const std::string& name) {
  for (int i = 0; i < entity->Count(); ++i) {
    // Children of another class are passed over even when the name fits, so a map and a connection
    // may share a name. Of equal names the first wins.
    auto* child = As<T>(entity->At(i));
    if (child && LocaleSameText(child->GetName(), name)) return child;
  }
  return nullptr;
}

// Calls f on each child from the last to the first; a child that f frees
// takes only itself out of the walk.
template <class F> void eachChildFromLast(TEntity* entity, F f) {
  for (int i = entity->Count() - 1; i >= 0; --i)
    if (i < entity->Count()) f(entity->At(i));
}

} // namespace

// --- TThematicMapEntity ---------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TThematicMapEntity, TRectEntity, "ThematicMaps") {
  using T = TThematicMapEntity;
  b.String<&T::GetLayersPath, &T::SetLayersPath>("LayersPath");
  b.String<&T::GetComment, &T::SetComment>("Comment");
  // Reset and ClearIt are triggers for scripts, with no value to read or store.
  b.Boolean<nullptr, &T::SetReset>("Reset").Stored(false);
  b.Boolean<nullptr, &T::SetClearIt>("ClearIt").Stored(false);
}

void TThematicMapEntity::SetReset(bool) { ResetAndUpdate(); }

// Tries the path as a plain one first. If it was plain and led nowhere, the search ends there; any
// other form goes to the path walker. An empty path, no world, a walker error or a target that is
// no entity all give null.
TEntity* TThematicMapEntity::FindEntity(const std::string& path) {
  TEntity* world = World();
  if (!world || path.empty()) return nullptr;
  bool pure = false;
  if (TEntity* found = ResolvePureElementPath(world, path, pure)) return found;
  if (pure) return nullptr;
  // Paths with searches among children (FINDELEMENTBYNAME(...)) are walked
  // by the path walker, which reads properties and never runs statements.
  try {
    return As<TEntity>(::kuv::ExecuteCommandLineToElement(world, path));
  } catch (const ENelpa&) {
    return nullptr;
  }
}

// --- TThematicMaps --------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TThematicMaps, TThematicMapEntity, "ThematicMaps") {
  using T = TThematicMaps;
  b.String<&T::GetVersion, &T::SetVersion>("Version");
  b.String<nullptr, &T::SetNewMap>("NewMap").Stored(false);
  b.String<&T::GetUserMapsPath, &T::SetUserMapsPath>("UserMapsPath");
  b.String<&T::GetMapName, &T::SetMapName>("MapName");
  b.Object<TThematicMap, &T::GetLastMap, nullptr>("LastMap").Stored(false);
  b.Object<TThematicMap, &T::GetActualMap, nullptr>("ActualMap").Stored(false);
  b.Object<TElement, nullptr, &T::SetConnectMaps>("ConnectMaps").Stored(false);
  b.Object<TElement, nullptr, &T::SetDisConnectMaps>("DisConnectMaps").Stored(false);
}

// The maps go first and the set's own update follows them. Maps found under UserMapsPath are then
// marked, reset and added to this set, still being children of their own entity. Assigning false
// does nothing.
void TThematicMaps::SetReset(bool value) {
  if (!value) return;
  for (int i = 0; i < Count(); ++i)
    if (auto* map = As<TThematicMap>(At(i))) map->SetReset(true);
  TThematicMapEntity::SetReset(value);
  TEntity* userMaps = FindEntity(FUserMapsPath);
  // Without the second test a path leading back to this set would mark all its own maps as user
  // maps.
  if (!userMaps || userMaps == this) return;
  for (int i = 0; i < userMaps->Count(); ++i) {
    auto* map = As<TThematicMap>(userMaps->At(i));
    if (!map) continue;
    map->SetUserMap(true);
    map->SetReset(true);
    // Repeated resets meet the same user maps again; the test keeps each from being added twice.
    if (IndexOf(map) < 0) AddAndUpdateRect(map);
  }
}

// The maps and connections stay in the set and clear their own content.
void TThematicMaps::Clear() {
  eachChildFromLast(this, [](TElement* child) {
    if (auto* connection = As<TThematicConnection>(child))
      connection->Clear();
    else if (auto* map = As<TThematicMap>(child))
      map->Clear();
  });
}

// The new map starts with the set's LayersPath and is added at the end, so a script can reach it
// through LastMap to go on setting it up.
void TThematicMaps::SetNewMap(const std::string& name) {
  auto* map = new TThematicMap;
  map->SetName(name);
  map->SetLayersPath(FLayersPath);
  AddElement(map);
}

// Null for an empty set, and also when the last child is not a map, as after SetConnectMaps has
// added its connection.
TThematicMap* TThematicMaps::GetLastMap() {
  return Count() ? As<TThematicMap>(At(Count() - 1)) : nullptr;
}

TThematicMap* TThematicMaps::GetActualMap() { return childNamed<TThematicMap>(this, FMapName); }

// For each layer of the other set's maps, the map of the same name here gets a connection holding
// that very layer, not a copy. A missing map is created. Connecting the same set again adds
// nothing twice: connections are found by name, and IsMyOwner shows whether a layer is already
// held.
void TThematicMaps::SetConnectMaps(TElement* value) {
  auto* other = As<TThematicMaps>(value);
  if (!other || other == this || other->Count() == 0) return;
  for (int m = 0; m < other->Count(); ++m) {
    auto* source = As<TThematicMap>(other->At(m));
    if (!source) continue;
    TThematicMap* target = childNamed<TThematicMap>(this, source->GetName());
    if (!target) {
      SetNewMap(source->GetName());
      target = GetLastMap();
    }
    // The place for the next connection without a counterpart here: behind the last one placed, so
    // the other map's order is followed.
    int insertAt = 0;
    for (int l = 0; l < source->Count(); ++l) {
      auto* foreign = As<TThematicLayer>(source->At(l));
      if (!foreign) continue;
      // A layer "Roads" is held by "Roads_CONNECT" and its text twin by "Roads_CONNECT_txt", so
      // the two can be connected side by side.
      std::string name = foreign->GetName() + kConnectName;
      if (foreign->GetAsText()) name += "_txt";
      auto* connection = childNamed<TThematicConnection>(target, name);
      if (!connection) {
        connection = new TThematicConnection;
        connection->SetName(name);
        // Type 1 marks a holder of single layers: TThematicMap::Clear empties it but keeps its
        // place, and a reset passes it by.
        connection->SetConnectionType(1);
        int own = -1;
        for (int i = 0; i < target->Count(); ++i) {
          auto* layer = As<TThematicLayer>(target->At(i));
          // Both name and AsText must agree, so a text layer is never matched with the drawn layer
          // of the same name.
          if (layer && AsciiSameText(layer->GetName(), foreign->GetName()) &&
              layer->GetAsText() == foreign->GetAsText()) {
            own = i;
            break;
          }
        }
        // The connection goes right before the own layer, and insertAt moves past both. Take A, B
        // here and A, X, B there: A goes in at 0 and sets insertAt to 2, X goes in at 2, and B
        // before the own B, giving the order A', A, X', B', B, where the marked ones are
        // connections.
        if (own >= 0) {
          target->InsertElement(own, connection);
          insertAt = own + 2;
        } else if (insertAt >= target->Count()) {
          target->AddElement(connection);
          ++insertAt;
        } else {
          target->InsertElement(insertAt, connection);
          ++insertAt;
        }
      }
      if (!foreign->IsMyOwner(connection)) connection->AddElement(foreign);
    }
  }
  // A single connection directly under the set holds the other sets as wholes; through it a reset
  // can reach them and SetDisConnectMaps finds them.
  auto* connect = childNamed<TThematicConnection>(this, kConnectName);
  if (!connect) {
    connect = new TThematicConnection;
    connect->SetName(kConnectName);
    AddElement(connect);
  }
  if (!other->IsMyOwner(connect)) connect->AddElement(other);
}

// Undoes SetConnectMaps by ownership, not by connection name. Emptied connections and maps created
// while connecting stay, so a later connect finds its old places again.
void TThematicMaps::SetDisConnectMaps(TElement* value) {
  auto* other = As<TThematicMaps>(value);
  if (!other || other == this || other->Count() == 0) return;
  for (int m = 0; m < other->Count(); ++m) {
    auto* source = As<TThematicMap>(other->At(m));
    if (!source) continue;
    TThematicMap* target = childNamed<TThematicMap>(this, source->GetName());
    if (!target) continue;
    for (int l = 0; l < source->Count(); ++l) {
      auto* foreign = As<TThematicLayer>(source->At(l));
      if (!foreign) continue;
      // The connection of the target map among the layer's owners; a layer
      // added to the other set after connecting has none and is skipped.
      TThematicConnection* holder = nullptr;
      for (int o = 0; o < foreign->GetOwnersCount() && !holder; ++o) {
        auto* connection = As<TThematicConnection>(foreign->GetOwnerEntity(o));
        // A foreign layer can have several owners, among them its own map and connections in other
        // maps; only the connection that belongs to the target map is wanted.
        if (connection && connection->IsMyOwner(target)) holder = connection;
      }
      if (holder) holder->FreeElement(foreign);
    }
  }
  for (int i = 0; i < Count(); ++i)
    if (auto* connect = As<TThematicConnection>(At(i))) {
      if (connect->IndexOf(other) >= 0) connect->RemoveElement(other);
      // Only the first connection child of the set is looked at.
      break;
    }
}

// --- TThematicMap ---------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TThematicMap, TThematicMapEntity, "ThematicMaps") {
  using T = TThematicMap;
  b.String<nullptr, &T::SetNewLayer>("NewLayer").Stored(false);
  b.Boolean<&T::GetUserMap, &T::SetUserMap>("UserMap");
  b.Object<TThematicLayer, &T::GetLastLayer, nullptr>("LastLayer").Stored(false);
}

// Binds each layer to the data entity named by its LayerName. When the path leads nowhere this is
// written to the protocol, and the layers still lose their old data, so nothing stale is drawn.
void TThematicMap::SetReset(bool value) {
  TEntity* layers = FindEntity(FLayersPath);
  FLayers = layers;
  if (!layers)
    PostTextMsg(tm_AddToProtocol,
                "ThematicMap " + GetName() + ": Layers entity " + FLayersPath + " not found",
                nullptr);
  for (int i = 0; i < Count(); ++i) {
    auto* layer = As<TThematicLayer>(At(i));
    if (!layer) continue;
    // Old data goes before the lookup, so a layer holds at most the one element found now. The
    // test against the layer itself below keeps it from becoming its own child.
    layer->FreeAll();
    if (layers)
      if (TElement* data = layers->FindElementName(layer->GetLayerName()); data && data != layer)
        layer->AddElement(data);
    layer->ResetAndUpdate();
  }
  TThematicMapEntity::SetReset(value);
}

// Connections of type 1 and above are emptied and keep their position in the drawing order; others
// are removed altogether, which is why the walk runs from the end.
void TThematicMap::Clear() {
  eachChildFromLast(this, [this](TElement* child) {
    if (auto* connection = As<TThematicConnection>(child)) {
      if (connection->GetConnectionType() >= 1)
        connection->FreeAll();
      else
        FreeElement(connection);
    } else if (auto* layer = As<TThematicLayer>(child)) {
      layer->Clear();
    }
  });
}

// The name serves twice: as the layer's own name and as the key by which SetReset looks for its
// data. Either can be changed afterwards without the other.
void TThematicMap::SetNewLayer(const std::string& name) {
  auto* layer = new TThematicLayer;
  layer->SetName(name);
  layer->SetLayerName(name);
  AddElement(layer);
}

TThematicLayer* TThematicMap::GetLastLayer() {
  return Count() ? As<TThematicLayer>(At(Count() - 1)) : nullptr;
}

// --- TThematicLayer -------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TThematicLayer, TInterpretLayer, "ThematicMaps") {
  using T = TThematicLayer;
  // The class that the layer draws is part of a map's definition: stored,
  // so that a map read from the .NMP file draws its layer again.
  b.String<&T::GetLayerClassName, &T::SetThematicLayerClassName>("LayerClassName");
  b.String<&T::GetLayerName, &T::SetLayerName>("LayerName");
  b.String<&T::GetComment, &T::SetComment>("Comment");
  b.String<&T::GetItemsString, &T::SetItemsString>("ItemsString");
  b.Boolean<&T::GetSimpleLines, &T::SetSimpleLines>("SimpleLines");
  b.Boolean<&T::GetLinePoints, &T::SetLinePoints>("LinePoints");
  b.String<&T::GetPropertyName, &T::SetPropertyName>("PropertyName");
  b.Float<&T::GetTextSize, &T::SetTextSize>("TextSize");
  b.Boolean<&T::GetFillBackGround, &T::SetFillBackGround>("FillBackGround");
  b.Boolean<&T::GetNoColor, &T::SetNoColor>("NoColor");
  b.String<&T::GetSetupScript, &T::SetSetupScript>("SetupScript");
}

// Renderers differ in what they offer, so a setting without a renderer or without such a property
// is dropped quietly. The layer's own field still holds it, and SetInterpret passes it on when
// another renderer comes.
void TThematicLayer::passToRenderer(std::string_view name, const std::string& value) {
  TInterpret* renderer = GetInterpret();
  if (!renderer || !renderer->HasPropertyByName(name)) return;
  try {
    renderer->SetPropertyStringByName(name, value);
  } catch (const ENelpa&) {
    // A value the renderer's property does not take leaves it as it was.
  }
}

// Class, property and size come from the layer; position properties, font and the two switches are
// fixed for text layers.
void TThematicLayer::passTextSettings() {
  if (!GetAsText() || !GetInterpret()) return;
  passToRenderer("ProcessClassName", GetLayerClassName());
  passToRenderer("PropText", FPropertyName);
  passToRenderer("PropX", "X");
  passToRenderer("PropY", "Y");
  passToRenderer("ValHeight", FloatToStrGeneral(FTextSize));
  passToRenderer("ValFont", "Arial");
  passToRenderer("AbsSize", "True");
  passToRenderer("UseColor", "True");
}

void TThematicLayer::SetInterpret(TInterpret* value) {
  // The base must take the renderer first, because passToRenderer fetches it through GetInterpret.
  TInterpretLayer::SetInterpret(value);
  if (GetAsText()) {
    passTextSettings();
    // Text layers end here: the line and background settings are not passed to their renderer.
    return;
  }
  if (IsLinesLayer()) {
    passToRenderer("LinePoints", FLinePoints ? "True" : "False");
    passToRenderer("SimpleLines", FSimpleLines ? "True" : "False");
  }
  passToRenderer("FillBackGround", FFillBackGround ? "True" : "False");
}

// The base call sets the flag that passTextSettings tests, and the text renderer is named before
// the settings are passed, so this order matters. Turning the flag off does not choose another
// renderer here.
void TThematicLayer::SetAsText(bool value) {
  TInterpretLayer::SetAsText(value);
  if (!value) return;
  SetInterpretName("TGeneralTextInterpret");
  passTextSettings();
}

// Stores the class first and then passes on what GetLayerClassName returns, so the renderer gets
// the stored name.
void TThematicLayer::SetThematicLayerClassName(const std::string& value) {
  SetLayerClassName(value);
  if (GetAsText()) passToRenderer("ProcessClassName", GetLayerClassName());
}

void TThematicLayer::SetSimpleLines(bool value) {
  FSimpleLines = value;
  // Not limited to line layers as in SetInterpret; passToRenderer drops it when the renderer has
  // no such property.
  passToRenderer("SimpleLines", value ? "True" : "False");
}

void TThematicLayer::SetLinePoints(bool value) {
  FLinePoints = value;
  passToRenderer("LinePoints", value ? "True" : "False");
}

void TThematicLayer::SetFillBackGround(bool value) {
  FFillBackGround = value;
  passToRenderer("FillBackGround", value ? "True" : "False");
}

// Kept for any layer but passed on only for text; if AsText is turned on later, passTextSettings
// delivers it.
void TThematicLayer::SetPropertyName(const std::string& value) {
  FPropertyName = value;
  if (GetAsText()) passToRenderer("PropText", value);
}

void TThematicLayer::SetTextSize(double value) {
  FTextSize = value;
  if (GetAsText()) passToRenderer("ValHeight", FloatToStrGeneral(value));
}

// --- TThematicConnection, TMapProfile ---------------------------------------------------

KUV_IMPLEMENT_CLASS(TThematicConnection, TThematicMapEntity, "ThematicMaps") {
  using T = TThematicConnection;
  b.Integer<&T::GetConnectionType, &T::SetConnectionType>("ConnectionType");
}

// Passes the reset on to whole map sets held here. Type 1 holds single layers, which are left as
// they are.
void TThematicConnection::SetReset(bool) {
  if (FConnectionType == 1 || Count() == 0) return;
  for (int i = 0; i < Count(); ++i)
    if (auto* maps = As<TThematicMaps>(At(i))) maps->SetReset(true);
}

// A plain record of three stored strings with no behaviour of its own.
KUV_IMPLEMENT_CLASS(TMapProfile, TOwnerEntity, "ThematicMaps") {
  using T = TMapProfile;
  b.FieldString<&T::FMapName>("MapName");
  b.FieldString<&T::FComment>("Comment");
  b.FieldString<&T::FTime>("Time");
}

void RegisterThematicMapClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TThematicMapEntity::StaticClass());
  RegisterElementClass(&TThematicMaps::StaticClass());
  RegisterElementClass(&TThematicMap::StaticClass());
  RegisterElementClass(&TThematicLayer::StaticClass());
  RegisterElementClass(&TThematicConnection::StaticClass());
  RegisterElementClass(&TMapProfile::StaticClass());
}

} // namespace kuv
