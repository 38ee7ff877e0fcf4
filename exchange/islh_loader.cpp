// The ISLH reader: the file, the dispatch of its start tags and the element handlers.
#include "exchange/islh_loader.h"

#include "exchange/dired_elements.h"
#include "exchange/islh_models.h"
#include "exchange/islh_tokenizer.h"
#include "exchange/xml_tokenizer.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_sets.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/code_pages.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

namespace kuv {

namespace {

// Reads an ISLH XML file as a flat stream of start tags and turns them into forest units, layers
// and geometry. DoIt loads the file, readBuffer decodes each tag, and dispatch picks a handler by
// element name. The handlers share state instead of building a tree: a unit element sets
// GeometryStatus and the current feature, P resets AreaStatus, L opens a line or ring, and B adds
// a vertex to it. The order of the tags therefore decides where geometry lands, and end tags play
// no part. UpdateLayers finishes the layers after the last tag.
const std::string kIslhEmpty;

// Progress is reported, and pending messages processed, every this many bytes.
constexpr size_t kIslhProgressStep = 102400;

} // namespace

// The first item with a matching name wins, so a repeated attribute is ignored. A missing one
// gives the shared empty string, which makes returning a reference possible. Otherwise the
// reference points into Items and must not be kept once the element is refilled for the next tag.
const std::string& TIslhElement::Get(std::string_view name) const {
  for (const auto& item : Items)
    if (IslhSameName(item.first, name)) return item.second;
  return kIslhEmpty;
}

// A value that does not parse gives 0, so callers cannot tell it from a real 0.
int32_t TIslhElement::GetInt(std::string_view name) const {
  int32_t value = 0;
  return TryStrToInt32Text(TrimSpaces(Get(name)), value) ? value : 0;
}

KUV_IMPLEMENT_CLASS(TLHC_XMLLoader, TNelpaLoader, "t_XML_ISLHC") {
  using T = TLHC_XMLLoader;
  b.Integer<&T::GetXMLSize, nullptr>("XMLSize").Stored(false);
  b.Object<TEntity, &T::GetLayers, &T::SetLayers>("Layers");
  b.Object<TRectEntity, &T::GetLHCModel, &T::SetLHCModel>("LHCModel");
  b.Object<TRectEntity, &T::GetParcelModel, &T::SetParcelModel>("ParcelModel");
  b.Object<TEntity, &T::GetARE_Druhy_L, &T::SetARE_Druhy_L>("ARE_Druhy_L");
  b.Object<TEntity, &T::GetLIN_Druhy_L, &T::SetLIN_Druhy_L>("LIN_Druhy_L");
  b.Object<TEntity, &T::GetPNT_Druhy_L, &T::SetPNT_Druhy_L>("PNT_Druhy_L");
  b.Object<TEntity, &T::GetTXT_Druhy_L, &T::SetTXT_Druhy_L>("TXT_Druhy_L");
  b.FieldBoolean<&T::FNewFormat>("NewFormat");
  b.FieldBoolean<&T::FFormat2013>("Format2013");
  b.FieldBoolean<&T::FIgnoreL_>("IgnoreL_");
  b.FieldBoolean<&T::FPAR>("PAR");
  b.FieldBoolean<&T::FG_DIL>("G_DIL");
  b.FieldBoolean<&T::FTest>("Test");
  b.Object<TEntity, &T::GetTestLayer, &T::SetTestLayer>("TestLayer");
  b.FieldString<&T::FTestElement>("TestElement");
  b.FieldBoolean<&T::Futf8>("utf8");
  b.FieldString<&T::FSkip>("Skip");
  b.Object<TEntity, &T::GetAreaEntity, &T::SetAreaEntity>("AreaEntity");
  b.String<&T::GetTempDirectory, &T::SetTempDirectory>("TempDirectory");
  b.FieldBoolean<&T::FPerPartes>("PerPartes");
  b.FieldBoolean<&T::FTrm>("Trm");
  b.FieldString<&T::FTestType>("TestType");
}

// The cached layers belong to the container held before, so they are dropped together with it.
void TLHC_XMLLoader::SetLayers(TEntity* value) {
  FLayers = value;
  FLayerCache.clear();
}

void TLHC_XMLLoader::SetLHCModel(TRectEntity* value) { FLHCModel = value; }

void TLHC_XMLLoader::SetParcelModel(TRectEntity* value) { FParcelModel = value; }

// The new value is in place before the old list is freed, so a ForgetChild call for the old one
// leaves this slot alone. The IndexOf tests free only a list that is a child of this loader, and
// keep a list that is already a child from being added twice.
void TLHC_XMLLoader::setKindList(int index, TEntity* value) {
  TEntity* old = FKindLists[index].Get();
  if (old == value) return;
  FKindLists[index] = value;
  if (old && IndexOf(old) >= 0) FreeElement(old);
  if (value && IndexOf(value) < 0) AddElement(value);
}

// The loop goes on after a match because the same list may be held in more than one slot.
void TLHC_XMLLoader::ForgetChild(TElement* child) {
  for (auto& list : FKindLists)
    if (list.Get() == child) list = nullptr;
  TNelpaLoader::ForgetChild(child);
}

std::string TLHC_XMLLoader::GetTempDirectory() const {
  return FTempDirectory.empty() ? "\\" : IncludePathDelimiter(FTempDirectory);
}

void TLHC_XMLLoader::SetTempDirectory(const std::string& value) {
  FTempDirectory = IncludePathDelimiter(value);
}

// The model is held as a plain TRectEntity, and the cast finds out whether it also offers the sink
// interface. Null means no model or one without that interface, and the handlers then create no
// units.
TForestModelSink* TLHC_XMLLoader::forest() const {
  return dynamic_cast<TForestModelSink*>(FLHCModel.Get());
}

TParcelModelSink* TLHC_XMLLoader::parcels() const {
  return dynamic_cast<TParcelModelSink*>(FParcelModel.Get());
}

// The text goes to the protocol at once, while the count feeds the single message that DoIt shows
// at the end.
void TLHC_XMLLoader::reportError(const std::string& text) {
  ++FErrorCount;
  PostToProtocol(text);
}

// The world's main tool posts the message; without a world or a main tool the loader posts it
// itself.
void TLHC_XMLLoader::PostToProtocol(const std::string& text) {
  TWorld* world = World();
  TTechnology* main = world ? world->GetMainTool() : nullptr;
  (main ? static_cast<TElement*>(main) : this)->PostTextMsg(tm_AddToProtocol, text, main);
}

void TLHC_XMLLoader::skipGeometry() {
  // Counted, and told once at the end of the run.
  ++FSkippedGeometry;
}

// --- the run ------------------------------------------------------------------------

void TLHC_XMLLoader::DoIt() {
  // An empty name or "0" ends the run silently, unlike a missing or unreadable file, which the
  // user is told about.
  if (FFileName.empty() || FFileName == "0") return;
  const std::string path = ResolvePath(FFileName);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    UI().ShowMessage("Soubor " + FFileName + " neexistuje");
    return;
  }
  // The tokenizer works on a view of this buffer, so it must stay alive and unchanged until
  // readBuffer returns.
  std::string data;
  if (!ReadWholeFile(path, data)) {
    UI().ShowMessage("Soubor " + FFileName + " nelze přečíst");
    return;
  }
  // Limited to the 32-bit range of the property and the progress bar. A larger file is still read
  // to its end; only the progress stops at the limit.
  FXMLSize = static_cast<int32_t>(
      std::min<size_t>(data.size(), static_cast<size_t>(std::numeric_limits<int32_t>::max())));
  FSkipNames.clear();
  // The "<=" allows a last pass for the part after the final comma. "TRM, etz," gives TRM and ETZ:
  // the third pass starts at 9, the size of the text, finds an empty name, drops it and moves
  // start to 10. Names are kept in upper case because dispatch compares them that way.
  for (size_t start = 0; start <= FSkip.size();) {
    size_t comma = FSkip.find(',', start);
    if (comma == std::string::npos) comma = FSkip.size();
    std::string name = TrimSpaces(std::string_view(FSkip).substr(start, comma - start));
    if (!name.empty()) FSkipNames.push_back(AsciiUpperCase(name));
    start = comma + 1;
  }
  FDilecBYPorost = false;
  FErrorCount = 0;
  FSkippedGeometry = 0;
  FLayerCache.clear();
  StartProgress("Načítání modelu ze souboru " + FFileName, 0, FXMLSize);
  try {
    readBuffer(data);
    SetOutput(nullptr);
    // This is also reached after a tokenizer error, so whatever was read before the error still
    // gets its extents and labels.
    UpdateLayers();
  } catch (...) {
    // The progress display must be closed on this path too before the exception travels on.
    EndProgress();
    throw;
  }
  EndProgress();
  if (FSkippedGeometry > 0) // told in the protocol, but no error of the file
    PostToProtocol("Soubor " + FFileName + ": " + std::to_string(FSkippedGeometry) +
                   " geometrických prvků nemělo kam patřit (chybí vrstvy, model nebo nadřazený "
                   "prvek) a byly vynechány");
  if (FErrorCount > 0)
    UI().ShowMessage("Při načítání souboru " + FFileName + " nastalo chyb: " +
                     std::to_string(FErrorCount) + " (podrobnosti v protokolu)");
}

void TLHC_XMLLoader::readBuffer(std::string_view data) {
  size_t bom = 0;
  // A UTF-8 byte order mark outweighs the declaration: bomUtf8 keeps Futf8 true whatever encoding
  // is named later. With neither a mark nor a declaration, Futf8 keeps the value it had before the
  // call.
  const bool bomUtf8 = DetectBom(data, &bom) == TTextEncoding::Utf8;
  if (bomUtf8) {
    data.remove_prefix(bom);
    Futf8 = true;
  }
  TIslhTokenizer tokenizer(data);
  TIslhTag tag;
  TIslhElement element;
  size_t nextReport = kIslhProgressStep;
  // Brings a name or value to UTF-8. Plain ASCII is copied as it is, which spares the conversion
  // for text that reads the same in either encoding. XML references are resolved last, on the
  // converted text, and only when an "&" occurs.
  auto decode = [this](std::string_view bytes, std::string& out) {
    if (IsAscii(bytes)) {
      out.assign(bytes);
    } else if (Futf8) {
      out.clear();
      size_t i = 0;
      while (i < bytes.size()) Utf8Append(out, Utf8Next(bytes, i));
    } else {
      out = CodePageToUtf8(bytes, TCodePage::cpWindows);
    }
    if (out.find('&') != std::string::npos) out = ResolveXMLReferences(out);
  };
  while (true) {
    const TIslhTokenizer::TToken token = tokenizer.Next(tag);
    if (tokenizer.Position() >= nextReport) {
      // Counted from the current position and not from the last mark, so one long tag causes a
      // single report. A report at 102450 puts the next one at 204850 or later.
      nextReport = tokenizer.Position() + kIslhProgressStep;
      SetProgress(static_cast<int32_t>(std::min<size_t>(tokenizer.Position(), FXMLSize)));
      SetProgressText(std::to_string(tokenizer.Position()) + " bytů z celkových " +
                      std::to_string(tokenizer.Size()));
      ProcessMessages();
    }
    if (token == TIslhTokenizer::TToken::End) break;
    // A tokenizer error ends the reading, whereas an error raised by a handler below costs only
    // its own element.
    if (token == TIslhTokenizer::TToken::Error) {
      reportError(tokenizer.ErrorText() + " (" + FFileName + ")");
      break;
    }
    if (token != TIslhTokenizer::TToken::StartTag) continue;
    if (tag.Declaration) {
      // Load_XML: the declaration names the encoding of the values.
      Futf8 = bomUtf8 || IslhDeclaresUtf8(tag);
      continue;
    }
    decode(tag.Name, element.Name);
    // The element is reused for each tag, so it is cut to this tag's size; otherwise attributes of
    // a longer tag before it would remain.
    element.Items.resize(tag.Attributes.size());
    for (size_t i = 0; i < tag.Attributes.size(); ++i) {
      decode(tag.Attributes[i].first, element.Items[i].first);
      decode(tag.Attributes[i].second, element.Items[i].second);
    }
    // An ENelpa is reported with the byte offset of its tag and reading goes on with the next one.
    // Other exceptions leave the loop and end the run through DoIt.
    try {
      dispatch(element);
    } catch (const ENelpa& error) {
      reportError("CHYBA v elementu \"" + element.Name + "\" (bajt " + std::to_string(tag.Offset) +
                  ", " + FFileName + "): " + error.what());
    }
  }
}

// Feeds one prepared element through the same dispatch as the file: the list's name is the tag,
// and its name and string pairs are the attributes. The texts are used without decoding. An ENelpa
// from a handler is not caught here and reaches the caller.
void TLHC_XMLLoader::ProcessElement(TStringListElement* aElement) {
  if (!aElement) return;
  TIslhElement element;
  element.Name = aElement->GetName();
  for (int i = 0; i < aElement->Count(); ++i)
    element.Items.emplace_back(aElement->GetNameAtIndex(i), aElement->GetString(i));
  if (IslhSameName(element.Name, "?XML")) {
    Futf8 = IslhSameName(element.Get("encoding"), "UTF-8");
    return;
  }
  dispatch(element);
}

// --- dispatch -----------------------------------------------------------------------

void TLHC_XMLLoader::dispatch(const TIslhElement& e) {
  const std::string& n = e.Name;
  // In test mode the skip list and the unit handlers are bypassed: besides the test element, only
  // P, L and B have an effect.
  if (FTest) {
    if (n == FTestElement)
      loadTest();
    else if (n == "P")
      AreaStatus = asNil;
    else if (n == "L")
      loadL();
    else if (n == "B")
      loadB(e);
    return;
  }
  // The geometry elements come by the hundred thousand: first.
  if (n.size() == 1) {
    if (n == "B") return loadB(e);
    if (n == "L") return loadL();
    if (n == "P") {
      // Starts a new part: the next L makes an outer ring, and each L after that makes a hole in
      // it until another P comes.
      AreaStatus = asNil;
      return;
    }
  }
  if (!FSkipNames.empty()) {
    // Skipped names match in any letter case, while the handlers below mostly compare exactly. B,
    // L and P were handled above, so listing them has no effect.
    const std::string upper = AsciiUpperCase(n);
    if (std::find(FSkipNames.begin(), FSkipNames.end(), upper) != FSkipNames.end()) {
      // Without this the L and B tags following a skipped element would add their vertices to the
      // feature read before it.
      GeometryStatus = gsNil;
      return;
    }
  }
  if (n == "CES") return loadCES(e);
  if (n == "P_KN_LHP") return loadPAR(e, 1);
  if (n == "P_KN_0") return loadPAR(e, 0);
  if (n == "P_KN_MIMOLHP") return loadPAR(e, -1);
  if (n.size() >= 5 && IslhSameName(std::string_view(n).substr(0, 5), "B_KN_")) return loadPAR_B();
  if (n == "L_KN_KAT") return loadL_KN_KAT();
  if (n == "LHC") return loadLHC(e);
  if (n == "ODD") return loadODD(e);
  if (n == "DIL") return loadDIL(e);
  if (n == "POR") return loadPOR(e);
  if (n == "PSK") return loadPSK(e, "PSK");
  if (n == "ETZ") return loadETZ(e);
  if (n == "BZL") return loadPSK(e, "BZL");
  if (n == "JP") return loadPSK(e, "JP");
  if (n == "OST") return loadPSK(e, "OST");
  if (n == "OP") return loadPSK(e, "OP"); // an "OST" under another name
  if (n == "KLO") return loadSymbol(e, 'L');
  if (n == "KBO") return loadSymbol(e, 'P');
  if (n == "KPO") return loadSymbol(e, 'A');
  if (n == "KTO") return loadSymbol(e, 'T');
  // Switches geometry off without creating anything. A name matching none of these tests changes
  // no state, so L and B tags after it still go to the current feature.
  if (n == "TRM") GeometryStatus = gsNil;
}

// --- layers -------------------------------------------------------------------------

TEntity* TLHC_XMLLoader::layer(const std::string& name, const char* className) {
  TEntity* layers = FLayers.Get();
  if (!layers) return nullptr;
  // An upper-case key lets spellings that differ only in case share one cache entry.
  const std::string key = AsciiUpperCase(name);
  auto it = FLayerCache.find(key);
  // A cached layer counts only while it is still a child of the container. One that has been
  // removed is looked up again or made anew.
  if (it != FLayerCache.end())
    if (TEntity* found = it->second.Get(); found && layers->IndexOf(found) >= 0) return found;
  auto* found = As<TEntity>(layers->FindOrCreateElementName(GetRegisteredClass(className), name));
  if (!found) {
    // A class that is not registered: make the layer of the base class.
    auto* created = new TGeometryElementCollection;
    created->SetName(name);
    layers->AddElement(created);
    found = created;
  }
  FLayerCache[key] = found;
  return found;
}

void TLHC_XMLLoader::addToLayer(TEntity* target, TElement* feature) {
  // The test keeps a feature from entering the layer twice, should the model hand back the same
  // group for a repeated name.
  if (target->IndexOf(feature) < 0) target->AddElement(feature);
}

// --- forest units -------------------------------------------------------------------

void TLHC_XMLLoader::loadLHC(const TIslhElement& e) {
  if (TForestModelSink* model = forest()) {
    TElement* lhc = model->CreateLHCCislo(e.GetInt("LHC_KOD"));
    model->CreateLSCislo(1);
    if (lhc) {
      // The validity year: the last "."-part of LHP_OD as an integer.
      const std::string& from = e.Get("LHP_OD");
      // "1.1.2013" gives 2013. Without a dot the whole text is parsed, so "2013" works as well,
      // and text that is not a number stores 0.
      const size_t dot = from.rfind('.');
      int32_t year = 0;
      if (!TryStrToInt32Text(TrimSpaces(dot == std::string::npos ? from : from.substr(dot + 1)),
                             year))
        year = 0;
      lhc->SetPropertyIntByName("ROK", year);
      lhc->SetPropertyStringByName("LHC_TAX", e.Get("LHP_TAX"));
      lhc->SetPropertyStringByName("Nazev", e.Get("LHC_NAZ"));
    }
  }
  // This unit takes no geometry of its own, so L and B tags are ignored until an element that does
  // sets the status again.
  GeometryStatus = gsNil;
  FLHC_KOD = e.Get("LHC_KOD");
}

void TLHC_XMLLoader::loadODD(const TIslhElement& e) {
  if (TForestModelSink* model = forest()) model->CreateOddeleniCislo(e.GetInt("ODD"));
  GeometryStatus = gsNil;
  // The user interface stays responsive between compartments.
  ProcessMessages();
}

void TLHC_XMLLoader::loadDIL(const TIslhElement& e) {
  const std::string& dil = e.Get("DIL");
  const char first = dil.empty() ? 0 : dil[0];
  // A DIL that does not start with an ASCII letter, an empty one included, creates no unit here.
  // It sets FDilecBYPorost instead, which makes loadPOR name the unit after its own value, and a
  // later DIL with a letter does not clear the flag.
  const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  TForestModelSink* model = forest();
  if (!letter)
    FDilecBYPorost = true;
  else if (model)
    model->CreateDilecName(dil);
  if (FG_DIL && model) Actual_Area = As<TGeometryElement>(model->CurrentDilec());
  GeometryStatus = gsNil;
}

void TLHC_XMLLoader::loadPOR(const TIslhElement& e) {
  std::string por = e.Get("POR");
  if (por.empty()) por = "a";
  if (TForestModelSink* model = forest()) {
    // With the flag set, a POR of "b" creates dilec "B" and then porost "b". A missing POR counts
    // as "a" and so gives "A" and "a".
    if (FDilecBYPorost) model->CreateDilecName(LocaleUpperCase(por));
    model->CreatePorostName(por);
  }
  GeometryStatus = gsNil;
}

// The attribute with the group's name is called like the tag itself, so one handler can serve PSK,
// BZL, JP, OST and OP.
void TLHC_XMLLoader::loadPSK(const TIslhElement& e, std::string_view attribute) {
  TForestModelSink* model = forest();
  TElement* group = model ? model->CreateSkupinaName(e.Get(attribute)) : nullptr;
  // LoadLast_PSK; a new group starts with a new outer ring even when its
  // "P" is missing, rather than with a hole in the group before.
  GeometryStatus = gsArea;
  AreaStatus = asNil;
  if (!model || !FLayers.Get()) {
    // Without the model or the layers the group's geometry has nowhere to
    // go: it is skipped rather than added to whatever area was read before.
    Actual_Area = nullptr;
    return;
  }
  // If the model returned nothing, or something that is not a TGeometryElement, the current area
  // becomes null and loadL counts the rings that follow as skipped.
  Actual_Area = As<TGeometryElement>(group);
  if (group)
    if (TEntity* are = layer("ARE_DET", "TAreaCollection")) addToLayer(are, group);
}

void TLHC_XMLLoader::loadETZ(const TIslhElement& e) {
  TGeometryElement* area = Actual_Area.Get();
  if (!area) return;
  // All ETZ elements of an area share one list, made on the first of them.
  auto* list = As<TStringListElement>(area->FindElementName("ETZ"));
  if (!list) {
    list = new TStringListElement;
    list->SetName("ETZ");
    area->AddElement(list);
  }
  // UpdatePSKByWorkLevel finds this list by its name and reads the item names as ages and the
  // strings as stocking, so the two must not be exchanged. They stay text here and are turned into
  // numbers there.
  list->AddNameString(e.Get("VEK"), e.Get("ZAKM"));
}

// --- geometry -----------------------------------------------------------------------

void TLHC_XMLLoader::loadL() {
  // Cleared first, so that when no new line is opened below, the vertices that follow cannot
  // extend the line before.
  Actual_GLine = nullptr;
  switch (GeometryStatus) {
  case gsNil:
    return;
  case gsArea: {
    TGeometryElement* area = Actual_Area.Get();
    if (!area) return skipGeometry();
    TPolyLineAreaElement* outer = Actual_GArea.Get();
    // Any ring after the first is a hole and needs its outer ring to be held.
    if (AreaStatus != asNil && !outer) return skipGeometry();
    auto* line = new TPolyLineElement;
    // A parcel's line carries ATR_PUV as its index, because makeBoundaryLines takes the low byte
    // of a line's index as FPresnost.
    if (TParcelModelSink* model = parcels(); model && model->IsParcelPart(area))
      line->SetGIndex(static_cast<int32_t>(area->GetPropertyIntByName("ATR_PUV")));
    auto* ring = new TPolyLineAreaElement;
    ring->AddPolyLine(line, true);
    // The tags P, L, L, L give an outer ring and two holes. Actual_GArea stays on the outer ring,
    // so both holes are added to it and not to each other.
    if (AreaStatus == asNil) {
      area->AddGeometry(ring);
      Actual_GArea = ring;
      AreaStatus = asMain;
    } else {
      AreaStatus = asHole;
      outer->AddHole(ring);
    }
    // This is the ring being filled, whether outer or hole. Its line is still empty when it joins
    // the ring, so loadB has to update the ring's bounds as vertices arrive.
    Actual_Hole = ring;
    Actual_GLine = line;
    return;
  }
  case gsLine: {
    TGeometryElement* feature = Actual_Line.Get();
    if (!feature) return skipGeometry();
    auto* line = new TPolyLineElement;
    feature->SetGeometry(line);
    Actual_GLine = line;
    return;
  }
  case gsPoint:
  case gsText:
    // Points and texts take their vertex directly.
    return;
  }
}

void TLHC_XMLLoader::loadB(const TIslhElement& e) {
  // Comes before the parsing, so bad coordinates inside ignored elements are not reported as
  // errors.
  if (GeometryStatus == gsNil) return;
  // "S" holds the two values as "a$b": a pair whose first value is negative
  // is (X, Y); a pair of positive values is negated and exchanged.
  const std::string& s = e.Get("S");
  const size_t dollar = s.find('$');
  if (dollar == std::string::npos) {
    reportError("CHYBA: bod bez souřadnic \"S\" (\"" + s + "\", " + FFileName + ")");
    return;
  }
  std::string first = TrimSpaces(std::string_view(s).substr(0, dollar));
  std::string second = TrimSpaces(std::string_view(s).substr(dollar + 1));
  std::string xText, yText;
  // Only the sign of the first value decides. "-600000$-1100000" is taken as it stands, while
  // "1100000$600000" becomes X -600000 and Y -1100000, the same point.
  if (!first.empty() && first[0] == '-') {
    xText = std::move(first);
    yText = std::move(second);
  } else {
    xText = "-" + second;
    yText = "-" + first;
  }
  double x, y;
  // Each value is tried with a decimal point and then with a comma, independently of the other.
  // Infinite and NaN results are refused as well, since they would spoil the extents computed from
  // the vertices.
  if (!(TryStrToFloatText(xText, '.', x) || TryStrToFloatText(xText, ',', x)) ||
      !(TryStrToFloatText(yText, '.', y) || TryStrToFloatText(yText, ',', y)) ||
      !std::isfinite(x) || !std::isfinite(y)) {
    reportError("CHYBA: neplatné souřadnice bodu \"" + s + "\" (" + FFileName + ")");
    return;
  }
  switch (GeometryStatus) {
  case gsArea:
  case gsLine: {
    TPolyLineElement* line = Actual_GLine.Get();
    // No line is open when the L was missing or was itself skipped, so each of its vertices adds
    // to the count of skipped geometry.
    if (!line) return skipGeometry();
    line->AddXY(x, y);
    if (GeometryStatus == gsArea)
      if (TPolyLineAreaElement* ring = Actual_Hole.Get()) ring->UpdateRect(line);
    return;
  }
  case gsPoint: {
    auto* feature = Actual_Point.Get();
    TGeometry* point = feature ? feature->GetGeometry() : nullptr;
    // The point object must already exist in the feature; the vertex only moves it.
    if (!point) return skipGeometry();
    point->SetX(x);
    point->SetY(y);
    return;
  }
  case gsText: {
    auto* feature = As<TDiredTextElement>(Actual_Text.Get());
    TGeometry* text = feature ? feature->GetGeometry() : nullptr;
    if (!text) return skipGeometry();
    // The position is stored both as the feature's start point and in its geometry, so the two
    // have to be set together.
    feature->SetStartPoint(new T2DCoordinate(x, y));
    text->SetX(x);
    text->SetY(y);
    return;
  }
  case gsNil:
    return;
  }
}

void RegisterIslhLoaderClasses() {
  // Lets the function be called repeatedly while the class is registered only once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TLHC_XMLLoader::StaticClass());
}

} // namespace kuv
