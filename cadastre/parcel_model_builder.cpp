// The parcel model builder from layers.
#include "cadastre/parcel_model_builder.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "exchange/dired_elements.h"
#include "geometry/features.h"
#include "model/class_registry.h"
#include "model/property_sets.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/number_text.h"

#include <cctype>

namespace kuv {

// Fills a cadastral model from imported line and area layers. CreateModel copies the lines first,
// then walks the area features once; a feature's group number decides whether it becomes an area,
// a parcel group or a parcel part. The create calls share the model's chain of current items, so
// their order matters: area, group, parcel, part. Attributes travel through the transfer lists,
// and SplitParcelNumberText takes apart numbers kept in one text. The error code is 1 from the
// start and turns 0 on the last line of CreateModel, so an early return leaves it at 1.
KUV_IMPLEMENT_CLASS(TCreateParcelModel, TCreateModelFromLayer, "gis_CreateParcelModel") {
  using T = TCreateParcelModel;
  b.Object<Tgis_ParcelModel, &T::GetParcelModel, &T::SetParcelModel>("ParcelModel");
  b.Object<Tgis_Majitele, &T::GetMajitele, &T::SetMajitele>("Majitele");
  b.Object<TGis_OLHs, &T::GetOLHs, &T::SetOLHs>("OLHs");
  b.FieldInteger<&T::FKatastrGroup>("KatastrGroup");
  b.FieldInteger<&T::FParcelaGroup>("ParcelaGroup");
  b.FieldInteger<&T::FSkupinaParcelGroup>("SkupinaParcelGroup");
  b.FieldInteger<&T::FKatastrID>("KatastrID");
  b.FieldString<&T::FKatastrPropertyName>("KatastrPropertyName");
  b.FieldString<&T::FKatastrPropertyName1>("KatastrPropertyName1");
  b.FieldString<&T::FSkupinaParcelPropertyName>("SkupinaParcelPropertyName");
  b.FieldBoolean<&T::FSKPByComment>("SKPByComment");
  b.FieldString<&T::FParcisPropertyName>("ParcisPropertyName");
  b.FieldString<&T::FParpodPropertyName>("ParpodPropertyName");
  b.FieldBoolean<&T::FParcisPodInOne>("ParcisPodInOne");
  b.FieldString<&T::FKATUZE_KOD_PUVPropertyName>("KATUZE_KOD_PUVPropertyName");
  b.FieldString<&T::FPARSKUKNPropertyName>("PARSKUKNPropertyName");
  b.Boolean<&T::GetPARSKUKNasText, &T::SetPARSKUKNasText>("PARSKUKNasText");
  b.FieldString<&T::FPKText>("PKText");
  b.FieldString<&T::FGPText>("GPText");
  b.FieldString<&T::FVlastnikPropertyName>("VlastnikPropertyName");
  b.FieldString<&T::FOLHPropertyName>("OLHPropertyName");
  b.FieldString<&T::FOLH_PR_TITPropertyName>("OLH_PR_TITPropertyName");
  b.FieldBoolean<&T::FDontSumVym>("DontSumVym");
  b.FieldBoolean<&T::FFindLinesInAreas>("FindLinesInAreas");
  b.FieldBoolean<&T::FChangeLinesToDired>("ChangeLinesToDired");
  b.FieldInteger<&T::FStavebniParcelaValue>("StavebniParcelaValue");
  b.FieldString<&T::FKatastrNazevPropertyName>("KatastrNazevPropertyName");
  b.FieldInteger<&T::FLineGroup>("LineGroup");
  b.FieldInteger<&T::FLineColor>("LineColor");
  b.FieldInteger<&T::FLineSymbol>("LineSymbol");
}

// The model is the base's Output read through a class check: an Output of another class reads as
// null, and CreateModel then stops with error 1.
Tgis_ParcelModel* TCreateParcelModel::GetParcelModel() const {
  return As<Tgis_ParcelModel>(GetOutput());
}
void TCreateParcelModel::SetParcelModel(Tgis_ParcelModel* value) { SetOutput(value); }

void TCreateParcelModel::SetPARSKUKNasText(bool value) {
  FPARSKUKNasText = value;
  if (!value) return;
  // A text set earlier survives, and one set later replaces the default. Switching the flag off
  // leaves both texts as they are.
  if (FPKText.empty()) FPKText = "PK";
  if (FGPText.empty()) FGPText = "GP";
}

void SplitParcelNumberText(const std::string& text, int32_t& parcis, int32_t& parpod) {
  std::string left, right;
  SplitAtChar(text, '/', left, right);
  size_t digits = 0;
  while (digits < right.size() && std::isdigit(static_cast<unsigned char>(right[digits]))) ++digits;
  parpod = 0;
  // Digits too long for 32 bits count as no subdivision. Letters after the digits are dropped:
  // "125/3a" gives 125 and 3.
  if (digits > 0 && !TryStrToInt32Text(right.substr(0, digits), parpod)) parpod = 0;
  // One leading character is replaced, not removed: "S125" becomes "-125", while "St125" becomes
  // "-t125", which is no integer and ends as 0.
  if (!left.empty() && !std::isdigit(static_cast<unsigned char>(left[0]))) left[0] = '-';
  parcis = 0;
  if (!TryStrToInt32Text(left, parcis)) parcis = 0;
}

namespace {

// The first child of the source layer of that kind when it is of the class.
TEntity* sourceLayer(TEntity* data, const char* kind, const TClass& cls) {
  // The named child is a wrapper, and the features sit in the collection that is its first child.
  // A missing name, an empty wrapper and a collection of another class all give null, so callers
  // need a single check.
  auto* layer = data ? As<TEntity>(data->FindElementName(kind)) : nullptr;
  if (!layer || layer->Count() == 0) return nullptr;
  TElement* first = layer->At(0);
  return first && first->InheritsFrom(&cls) ? As<TEntity>(first) : nullptr;
}

// The free attribute set of the element, made when it has none; nil for
// elements without free attributes.
TElement* freeAttributes(TElement* element) {
  auto* attributed = As<TPropertyGeometryElement>(element);
  if (!attributed) return nullptr;
  // The set is made on demand, just before a value is written, so an element that receives no free
  // attribute gets no empty set.
  if (attributed->GetNoProperties()) attributed->SetProperties(new TDynamicProperties);
  return attributed->GetProperties();
}

// The entries of a transfer list from source to target: N=V copies S.N into
// T.V, "DYNAMIC"=V into T's free attribute V, and (lines only) "@N"=V S.N
// into T's free attribute V.
void transfer(TStringListElement* list, TElement* source, TElement* target, bool atNames) {
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) {
    auto* item = As<TStringElement>(list->At(i));
    if (!item) continue;
    const std::string name = item->GetName();
    const std::string value = item->GetAsString();
    // Here the entry's value names the attribute on both sides: "DYNAMIC"=LV copies the source's
    // LV into the target's free attribute LV.
    if (name == "DYNAMIC") {
      if (TElement* set = freeAttributes(target))
        set->SetPropertyStringByName(value, source->GetPropertyStringByName(value));
    } else if (atNames && !name.empty() && name[0] == '@') {
      // The "@" is cut off before reading, so "@KOD"=Code reads KOD. For areas atNames is false,
      // and such an entry falls to the plain branch with its "@" still in the name.
      if (TElement* set = freeAttributes(target))
        set->SetPropertyStringByName(value, source->GetPropertyStringByName(name.substr(1)));
    } else {
      target->SetPropertyStringByName(value, source->GetPropertyStringByName(name));
    }
  }
}

void addOnce(TEntity* layer, TElement* element) {
  // Several features can resolve to the same area or group, so an element already in the layer is
  // not added again. A layer that keeps extents has them grown with the addition.
  if (!layer || element->IsMyOwner(layer)) return;
  if (auto* rect = As<TRectEntity>(layer))
    rect->AddAndUpdateRect(element);
  else
    layer->AddElement(element);
}

// A feature's property read as an integer (attribute sets answer texts);
// 0 when it is none.
int32_t intProperty(TElement* feature, const std::string& name) {
  // Missing, unreadable and real zero values all come back as 0, so callers cannot tell them
  // apart.
  int32_t value = 0;
  return TryStrToInt32Text(TrimSpaces(feature->GetPropertyStringByName(name)), value) ? value : 0;
}

// A feature's text that names something: non-empty and not "0".
bool namesSomething(const std::string& text) { return !text.empty() && text != "0"; }

} // namespace

bool TCreateParcelModel::copyLines() {
  TEntity* source = sourceLayer(GetData(), "LIN", TPolyLineCollection::StaticClass());
  if (!source) return false;
  TEntity* target = GetLinesLayer();
  // No target layer means there is nothing to copy, which counts as success; a missing line source
  // returns false and ends CreateModel.
  if (!target) return true;
  // With neither conversion nor transfer the whole source goes over in one call, and the extents
  // are recomputed once afterwards.
  if (!FChangeLinesToDired && GetNoLineTransferModel()) {
    target->SetAddAllFrom(source);
    if (auto* rect = As<TRectEntity>(target)) rect->ResetAndUpdate();
    return true;
  }
  TStringListElement* transferList = GetNoLineTransferModel() ? nullptr : GetLineTransferModel();
  const int count = source->Count();
  if (count > 50) SetMaxProgress(count - 1);
  for (int i = 0; i < count; ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
    }
    TElement* element = source->At(i);
    if (!element) continue;
    // Without conversion source and target are the same element, so the transfer list writes the
    // feature's attributes back onto the feature itself.
    TElement* line = element;
    if (FChangeLinesToDired) {
      auto* dired = new TDiredLineElement;
      if (auto* feature = As<TGeometryElement>(element))
        if (TGeometry* geometry = feature->GetGeometry()) dired->SetGeometry(geometry);
      line = dired;
    }
    transfer(transferList, element, line, true);
    addOnce(target, line);
    // A converted line that the layer did not take has no owner and would stay behind unheld. The
    // source's own element is excluded from this by the first test.
    if (line != element && line->NoOwners()) DestroyElement(line);
  }
  return true;
}

void TCreateParcelModel::CreateModel() {
  SetError(1);
  if (FStavebniParcelaValue == 0) FStavebniParcelaValue = 1;
  Tgis_ParcelModel* model = GetParcelModel();
  if (!model) return; // nothing to fill
  if (!FFindLinesInAreas && !copyLines()) return;
  SetProgress(0);
  ProcessMessages();
  TEntity* data = GetData();
  if (!data || data->Count() == 0) return;
  TEntity* source = sourceLayer(data, "ARE", TAreaCollection::StaticClass());
  if (!source) return;
  TStringListElement* transferList = GetNoTransferModel() ? nullptr : GetTransferModel();
  Tgis_Majitele* owners = FMajitele.Get();
  TGis_OLHs* managers = FOLHs.Get();
  TEntity* areasLayer = GetAreasLayer();

  const int count = source->Count();
  if (count > 50) SetMaxProgress(count - 1);
  bool firstFeature = true;
  for (int i = 0; i < count; ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
    }
    auto* feature = As<TGeometryElement>(source->At(i));
    if (!feature) continue;
    const int32_t group = feature->GetGroup();
    enum { Area, Parcel, Group } kind;
    // The tests run in order, so when two group numbers are equal the earlier kind wins. Features
    // of other groups are skipped.
    if (group == FKatastrGroup)
      kind = Area;
    else if (group == FParcelaGroup)
      kind = Parcel;
    else if (group == FSkupinaParcelGroup)
      kind = Group;
    else
      continue;

    // A positive KatastrID applies to every feature and the property names are then not read.
    int32_t code = FKatastrID;
    if (code <= 0) {
      code = intProperty(feature, FKatastrPropertyName);
      // The first usable feature picks the property for the whole run: if the first name gives a
      // code below 1, the two names change places. The swap is made in the fields, so it also
      // holds after the run.
      if (firstFeature) {
        firstFeature = false;
        if (code < 1) {
          std::swap(FKatastrPropertyName, FKatastrPropertyName1);
          code = intProperty(feature, FKatastrPropertyName);
        }
      }
      if (code < 0) code = 0;
    }

    Tgis_KatastralElement* target = nullptr;
    Tgis_Parcela* parcel = nullptr;
    Tgis_ParcelaCast* part = nullptr;
    if (kind == Area) {
      target = model->CreateKatastrCislo(code);
    } else {
      // Making the area current clears the levels below it, so the group has to be looked up after
      // this call and inside this area.
      model->CreateKatastrCislo(code);
      if (FSKPByComment)
        model->CreateSkupinaParcelComment(
            feature->GetPropertyStringByName(FSkupinaParcelPropertyName));
      else
        model->CreateSkupinaParcelCislo(intProperty(feature, FSkupinaParcelPropertyName));
      target = model->GetActualSkupinaParcel();
    }
    if (kind == Parcel) {
      int32_t parcis = 0, parpod = 0;
      if (FParcisPodInOne) {
        SplitParcelNumberText(feature->GetPropertyStringByName(FParcisPropertyName), parcis,
                              parpod);
      } else {
        parcis = intProperty(feature, FParcisPropertyName);
        parpod = intProperty(feature, FParpodPropertyName);
      }
      // -1 means that no property is configured; a configured property that cannot be read gives
      // 0.
      const int32_t former = FKATUZE_KOD_PUVPropertyName.empty()
                                 ? -1
                                 : intProperty(feature, FKATUZE_KOD_PUVPropertyName);
      bool pk = false, gp = false;
      if (!FPARSKUKNPropertyName.empty()) {
        if (FPARSKUKNasText) {
          std::string text = feature->GetPropertyStringByName(FPARSKUKNPropertyName);
          // The feature's text is upper-cased before comparing, so "pk" matches the default "PK".
          // A GP match also sets pk.
          for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          pk = text == FPKText;
          gp = text == FGPText;
          if (gp) pk = true;
        } else {
          const int32_t kindCode = intProperty(feature, FPARSKUKNPropertyName);
          // Codes 1, 4 and 6 force a negative number, and one already negative stays so. Number
          // 125 with code 4 gives -125 with pk set; code 6 gives -125 with pk and gp set; code 2
          // leaves 125 and both flags false.
          if (kindCode == 1 || kindCode == 4 || kindCode == 6)
            parcis = parcis < 0 ? parcis : -parcis;
          pk = kindCode > 2;
          gp = kindCode > 5;
        }
      }
      // Taken before the parcel call, so that the part is linked to the group this feature named,
      // whatever that call leaves current.
      Tgis_SkupinaParcel* currentGroup = model->GetActualSkupinaParcel();
      parcel = model->CreateParcelaCislo(parcis, parpod, former);
      if (!parcel) continue;
      parcel->FPK = pk;
      part = model->CreateParCast();
      part->SetSkupinaParcel(currentGroup);
      target = part;
      // These parts keep the number themselves too, with the sign it got above.
      if (pk) {
        part->FPKCIS = parcis;
        part->FPKPOD = parpod;
      }
      part->FGP = gp;
      part->FParZar = true;
      if (!FVlastnikPropertyName.empty() && owners) {
        const std::string number = feature->GetPropertyStringByName(FVlastnikPropertyName);
        if (namesSomething(number)) part->SetMajitel(owners->CreateMajitelCislo(number));
      }
      if (!FOLHPropertyName.empty() && managers) {
        const std::string id = feature->GetPropertyStringByName(FOLHPropertyName);
        if (namesSomething(id)) {
          TGis_OLH* olh = managers->CreateOLH_ID(id);
          part->SetOLH(olh);
          if (!FOLH_PR_TITPropertyName.empty()) {
            // An empty or "0" title leaves the manager's present title alone.
            const std::string title = feature->GetPropertyStringByName(FOLH_PR_TITPropertyName);
            if (namesSomething(title)) olh->FOLH_PR_TIT = title;
          }
        }
      }
    }
    if (!target) continue;
    // Added rather than set, because several features may resolve to the same area or group.
    if (TGeometry* geometry = feature->GetGeometry()) target->AddGeometry(geometry);
    if (!transferList) continue;
    transfer(transferList, feature, target, false);
    // Runs after the transfer, which may just have written the part's official area. A parcel at 0
    // with parts of 300 and 200 goes to 300, then 500; a part equal to the parcel's present total
    // adds nothing.
    if (!FDontSumVym && part && part->GetVymera() != parcel->GetVymera())
      parcel->SetVymera(parcel->GetVymera() + part->GetVymera());
    addOnce(areasLayer, target);
  }
  // The extents are grown once, after the last feature, when all geometry is in place.
  model->SetUpdateAll(true);
  SetError(0);
}

void RegisterParcelModelBuilderClasses() {
  // Repeated calls return here, so the class is registered once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCreateParcelModel::StaticClass());
}

} // namespace kuv
