// The typology inventory.
#include "forest/typology_inventory.h"

#include "forest/tool_steps.h"
#include "geometry/areas_from_lines.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_extractor.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/desktop_opener.h"
#include "platform/gui/gui_application.h"
#include "platform/ui_service.h"
#include "platform/workbook.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unordered_set>
#include <vector>

namespace kuv {

namespace {

// Up to this many lines near an area are told apart without a set.
constexpr size_t kFewLines = 32;

constexpr const char* kExcelFailure = "Nepodařilo se navázat spojení s EXCELem !(1)";

// A null node gives null, so textOf and areaOf can be asked about a row that does not exist.
TElement* valueOf(TEntity* node, const char* name) {
  return node ? node->FindElementName(name) : nullptr;
}

// A value that is missing or is not a string element reads as empty text.
std::string textOf(TEntity* node, const char* name) {
  auto* value = As<TStringElement>(valueOf(node, name));
  return value ? value->GetAsString() : std::string();
}

double areaOf(TEntity* node) {
  auto* value = As<TFloatElement>(valueOf(node, "ARE"));
  return value ? value->GetAsFloat() : 0;
}

// The value is looked up before one is made, so a repeated call overwrites the text and the node
// keeps a single value of that name.
void setText(TEntity* node, const char* name, const std::string& text) {
  auto* value = As<TStringElement>(valueOf(node, name));
  if (!value) {
    value = new TStringElement;
    value->SetName(name);
    node->AddElement(value);
  }
  value->SetAsString(text);
}

// The sum builds up in the node's "ARE" value, which is made at the first call: 120 followed by 80
// leaves 200.
void addArea(TEntity* node, double area) {
  auto* value = As<TFloatElement>(valueOf(node, "ARE"));
  if (!value) {
    value = new TFloatElement;
    value->SetName("ARE");
    node->AddElement(value);
  }
  value->SetAsFloat(value->GetAsFloat() + area);
}

// The name is the key of a row. Typology areas that give the same name share one node, and their
// overlaps add up in it.
TEntity* nodeNamed(TEntity* list, const std::string& name) {
  if (auto* node = As<TEntity>(list->FindElementName(name))) return node;
  auto* node = new TOwnerEntity;
  node->SetName(name);
  list->AddElement(node);
  return node;
}

// The nodes of the list by name.
std::vector<TEntity*> sortedNodes(TEntity* list) {
  std::vector<TEntity*> nodes;
  for (TElement* e : list->Elements())
    if (auto* node = As<TEntity>(e)) nodes.push_back(node);
  // Names compare as text, so "10" comes before "2". Nodes of equal name keep the order of the
  // list.
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](TEntity* a, TEntity* b) { return a->GetName() < b->GetName(); });
  return nodes;
}

// Moves the lines of the collection into short lists of it, in their order:
// the joining cuts many of them, and a piece joins the list of its line while
// the line leaves it, which in one long list would be looked for and closed
// up behind every time.
void holdInShortLists(TPolyLineString* copies) {
  // With 130 lines the parts hold 64, 64 and 2.
  constexpr int kHeld = 64;
  std::vector<TPolyLineString*> parts;
  for (int i = 0; i < copies->Count(); ++i) {
    if (i % kHeld == 0) parts.push_back(new TPolyLineString);
    parts.back()->AddElement(copies->At(i));
  }
  // Every line is already in its part before it leaves the collection. Going from the back keeps
  // the indices still to be visited unchanged.
  for (int i = copies->Count() - 1; i >= 0; --i) copies->RemoveElementIndex(i);
  for (TPolyLineString* part : parts) {
    copies->AddElement(part);
    part->ResetAndUpdate();
  }
  copies->ResetAndUpdate();
}

} // namespace

KUV_IMPLEMENT_CLASS(TSoupisTyp, TTool, "t_SoupisTYP") {
  using T = TSoupisTyp;
  b.Object<TEntity, &T::GetAreTYP, &T::SetAreTYP>("AreTYP");
  b.Object<TEntity, &T::GetLinTYP, &T::SetLinTYP>("LinTYP");
  b.Object<TEntity, &T::GetARE_, &T::SetARE_>("ARE_");
  b.Object<TEntity, &T::GetLIN_, &T::SetLIN_>("LIN_");
  b.String<&T::GetCaption, &T::SetCaption>("Caption");
}

// Only direct children that are entities are compared, and the first match wins. An older child of
// the same name would therefore hide a newer one.
TEntity* TSoupisTyp::child(const char* name) const {
  for (int i = 0; i < Count(); ++i)
    if (auto* e = As<TEntity>(At(i)); e && e->GetName() == name) return e;
  return nullptr;
}

// Searches again after each removal until no child of the name is left, so duplicates go too.
void TSoupisTyp::freeChild(const char* name) {
  while (TEntity* e = child(name)) FreeElement(e);
}

// Finds the list or makes it, so Process, addOverlap and FillWorkbook work on the same children
// whichever of them asks first.
TOwnerEntity* TSoupisTyp::list(const char* name) {
  if (auto* found = As<TOwnerEntity>(child(name))) return found;
  auto* made = new TOwnerEntity;
  made->SetName(name);
  AddElement(made);
  return made;
}

TOwnerEntity* TSoupisTyp::GetLT() const { return As<TOwnerEntity>(child("LT")); }
TOwnerEntity* TSoupisTyp::GetSLT() const { return As<TOwnerEntity>(child("SLT")); }

// The steps depend on each other: prepareQTree leaves the trees that Process looks up by name, and
// Process leaves the sums that ProcessExcel writes.
void TSoupisTyp::DoIt() {
  TTool::DoIt();
  SetError(0);
  if (!FAreTYP || !FLinTYP || !FARE || !FLIN) {
    UI().ShowMessage("Chybí vstupní parametry !");
    SetError(1);
    return;
  }
  // What the last run left has to go first. Sums in "LT" and "SLT" would otherwise be added to,
  // and child would return the old trees because they come before the new ones.
  for (const char* name : {"Merged lines", "LEVEL QT", "ARETYP QT", "LT", "SLT"}) freeChild(name);
  StartProgress("Soupis typologie", 0, 0);
  SetProgressText("příprava ...");
  prepareQTree();
  Process();
  // A failed write has already been reported by ProcessExcel, so nothing more is shown here.
  if (ProcessExcel()) UI().ShowMessage("Hotovo");
}

// Adds the merged lines and two trees as new children and removes no earlier ones, so the children
// of an earlier run must be freed before the call, as DoIt does.
void TSoupisTyp::prepareQTree() {
  if (!FLinTYP || !FLIN) return;
  SetProgressText("Kopírování linií");
  ProcessMessages();
  auto* typLines = new TPolyLineString;
  auto* areLines = new TPolyLineString;
  // Both working lists become children at once, so FreeElement can remove them on the normal path
  // and after an exception.
  AddElement(typLines);
  AddElement(areLines);
  auto* merged = new TPolyLineString;
  merged->SetName("Merged lines");
  AddElement(merged);
  try {
    RunToolOnce(new TLineExtractor, [&](TLineExtractor* extractor) {
      // The joining cuts lines, so it gets copies and the two input layers keep theirs whole.
      extractor->SetCopyLines(true);
      for (auto [from, into] : {std::pair{FLinTYP.Get(), typLines}, {FLIN.Get(), areLines}}) {
        extractor->SetInput(from);
        extractor->SetOutput(into);
        extractor->DoIt();
      }
      // The list belongs to this tool, so the extractor lets go of it before RunToolOnce destroys
      // the extractor.
      extractor->SetOutput(nullptr);
    });
    for (TPolyLineString* copies : {typLines, areLines}) holdInShortLists(copies);
    SetProgressText("... a spojení linií");
    ProcessMessages();
    RunToolOnce(new TClearLines, [&](TClearLines* clear) {
      clear->SetFixedLines(typLines);
      clear->SetInput(areLines);
      clear->SetSelfTest(true);
      clear->DoIt();
    });
    RunToolOnce(new TLineExtractor, [&](TLineExtractor* extractor) {
      // The pieces are already copies, so no second copy is made. Both lists go into one, where a
      // border common to the two layers could stand twice, hence the switch against duplicates.
      extractor->SetCopyLines(false);
      extractor->SetNoDuplicates(true);
      for (TPolyLineString* from : {typLines, areLines}) {
        extractor->SetInput(from);
        extractor->SetOutput(merged);
        extractor->DoIt();
      }
      extractor->SetOutput(nullptr);
    });
  } catch (...) {
    // Only the working lists are freed here. The merged lines stay a child under their name, and
    // the next DoIt removes them.
    FreeElement(typLines);
    FreeElement(areLines);
    throw;
  }
  FreeElement(typLines);
  FreeElement(areLines);
  // The merged lines are brought up to date before the tree is built, because the tree works with
  // the boxes of its elements.
  merged->ResetAndUpdate();
  // The tree is named and made a child of the tool, which is how Process finds it later.
  auto build = [this](const char* name, TEntity* from) {
    auto* tree = new TRectEntityQTree;
    tree->SetName(name);
    AddElement(tree);
    RunToolOnce(new TAddEntityToQTree, [&](TAddEntityToQTree* adder) {
      adder->SetInput(from);
      adder->SetOutput(tree);
      adder->DoIt();
    });
  };
  SetProgressText("QTree linií...");
  ProcessMessages();
  build("LEVEL QT", merged);
  SetProgressText("QTree ploch...");
  ProcessMessages();
  // This tree is built over the typology layer itself and not over copies, so a hit in Process is
  // the layer's own element, with the properties addOverlap reads.
  build("ARETYP QT", FAreTYP);
}

// Adds the whole area to one row of "LT" and one row of "SLT", so both lists sum up the same
// ground. A null typology means that no typology area was found at the point, and the area goes to
// the "?" rows.
void TSoupisTyp::addOverlap(TElement* typology, double area) {
  if (typology) {
    // The rows of a typology area are found once a run and kept.
    auto [rows, fresh] = FRowsOf.try_emplace(typology);
    if (fresh) {
      TOwnerEntity* lt = list("LT");
      TOwnerEntity* slt = list("SLT");
      const std::string ltText = typology->GetPropertyStringByName("LT");
      const std::string sltText = typology->GetPropertyStringByName("SLT");
      const std::string chs = typology->GetPropertyStringByName("CHS");
      const std::string pchs = typology->GetPropertyStringByName("PCHS");
      // The LT row is keyed by the LT text alone, the SLT row by three texts run together: "A",
      // "4" and "2" give the node "A42".
      rows->second = {nodeNamed(lt, ltText), nodeNamed(slt, sltText + chs + pchs)};
      for (auto [node, name] :
           {std::pair{rows->second.first, ltText}, {rows->second.second, sltText}}) {
        // "NAM" keeps the plain text for the table, since the node name of an SLT row also
        // contains CHS and PCHS. In a row shared by several typology areas, the CHS and PCHS of
        // the one met last stand.
        setText(node, "NAM", name);
        setText(node, "CHS", chs);
        setText(node, "PCHS", pchs);
      }
    }
    addArea(rows->second.first, area);
    addArea(rows->second.second, area);
    return;
  }
  for (TOwnerEntity* l : {list("LT"), list("SLT")}) {
    TEntity* node = nodeNamed(l, "?");
    setText(node, "NAM", "?");
    setText(node, "CHS", "0");
    setText(node, "PCHS", "");
    addArea(node, area);
  }
}

// Needs the trees from prepareQTree. Without the line tree each area is skipped; without the
// typology tree each face is counted under "?".
void TSoupisTyp::Process() {
  // A run that ended with an exception does not reach the clearing at the end, and its pointers
  // may lead to rows freed since.
  FRowsOf.clear();
  TEntity* areas = FARE;
  auto* lines = As<TRectEntityQTree>(child("LEVEL QT"));
  auto* typologyTree = As<TRectEntityQTree>(child("ARETYP QT"));
  // Both lists exist after this even when no overlap is found, so the tables can be written empty.
  list("LT");
  list("SLT");
  if (!areas) return;
  SetMaxProgress(areas->Count() - 1);
  SetProgressText("Hledání překryvů ...");
  // The lines near each area are looked up first, all together, and the
  // typology areas under the faces last: building faces changes elements, and
  // the quad trees would read their boxes again after every area otherwise.
  // The faces and their sums come in the same order as area by area.
  const int count = areas->Count();
  std::vector<TElement*> near;
  // The lines of area i are near[nearFrom[i]] up to, but not including, near[nearFrom[i + 1]].
  // Three areas with 3, 0 and 2 lines give 0, 3, 3, 5.
  std::vector<size_t> nearFrom(static_cast<size_t>(count) + 1, 0);
  for (int i = 0; i < count; ++i) {
    // Set before the area can be skipped, so a skipped area gets an empty range.
    nearFrom[static_cast<size_t>(i)] = near.size();
    auto* e = As<TGeometryElement>(areas->At(i));
    if (!e || e->GetNoGeometry() || !lines) continue;
    double x1, y1, x2, y2;
    e->GetExtent(x1, y1, x2, y2);
    // Each line once: looked for among the few found so far, or in a set once there are many.
    const auto from = static_cast<std::ptrdiff_t>(near.size());
    std::unordered_set<TElement*> seen;
    TQTreeWalker walker;
    for (TElement* line = walker.GetFirstElementForRectangle(lines, x1, y1, x2, y2, 1.0); line;
         line = walker.GetNextElement()) {
      const auto found = near.size() - static_cast<size_t>(from);
      if (found < kFewLines) {
        if (std::find(near.begin() + from, near.end(), line) != near.end()) continue;
      } else {
        // The set is filled once per area, with the first 32 lines, when the next candidate comes.
        // From then on the insertion itself tells whether a line is new.
        if (seen.empty()) seen.insert(near.begin() + from, near.end());
        if (!seen.insert(line).second) continue;
      }
      near.push_back(line);
    }
  }
  // The closing entry gives the last area its end.
  nearFrom[static_cast<size_t>(count)] = near.size();
  // The faces whose reference point lies in their area: where, and how large.
  struct TOverlap {
    double x, y, area;
  };
  std::vector<TOverlap> overlaps;
  auto* finder = new TFindRectEntityInQTreeByXY;
  AddElement(finder);
  // Takes the collected overlaps away before working on them, so a second call after a failure
  // cannot count them twice. All lookups precede the first addition, so a lookup that throws
  // leaves the lists untouched.
  auto sum = [&] {
    std::vector<TOverlap> todo;
    todo.swap(overlaps);
    std::vector<TElement*> typologies(todo.size(), nullptr);
    for (size_t k = 0; k < todo.size(); ++k) {
      // Clears the last hit, so a point without a typology area gives null and not its
      // predecessor's area.
      finder->SetOutput(nullptr);
      if (typologyTree) {
        finder->SetInput(typologyTree);
        finder->SetX(todo[k].x);
        finder->SetY(todo[k].y);
        finder->SetTolerance(0);
        finder->DoIt();
      }
      typologies[k] = finder->GetOutput();
    }
    for (size_t k = 0; k < todo.size(); ++k) addOverlap(typologies[k], todo[k].area);
  };
  // One face builder serves every area of the run.
  auto* faces = new TAreasFromClearLines;
  AddElement(faces);
  try {
    for (int i = 0; i < count; ++i) {
      SetProgress(i);
      ProcessMessages();
      if (i >= areas->Count()) break; // the layer lost areas meanwhile
      auto* e = As<TGeometryElement>(areas->At(i));
      if (!e || e->GetNoGeometry() || !lines) continue;
      auto* local = new TRectEntity;
      local->SetName("L");
      AddElement(local);
      for (size_t k = nearFrom[static_cast<size_t>(i)]; k < nearFrom[static_cast<size_t>(i) + 1];
           ++k)
        local->AddElement(near[k]);
      local->ResetAndUpdate();
      TEntity* built = nullptr;
      try {
        faces->SetInput(local);
        faces->DoIt();
        built = As<TEntity>(faces->GetOutput());
        // The faces are taken over from the builder, which goes on to the next area, and it lets
        // go of the local lines because they are freed below.
        faces->SetOutput(nullptr);
        faces->SetInput(nullptr);
        if (built) {
          AddElement(built);
          for (TElement* b : built->Elements()) {
            auto* a = As<TAreaElement>(b);
            // Nearby lines can also close faces outside the area. Only a face whose reference
            // point lies in the area counts, and it counts whole.
            if (!a || !e->IsHitByXY(a->GetAbsRefX(), a->GetAbsRefY(), 0)) continue;
            // Plain numbers are kept because the faces are freed before the sums are made. The
            // absolute value keeps a negative area from lowering a sum.
            overlaps.push_back({a->GetAbsRefX(), a->GetAbsRefY(), std::fabs(a->GetArea())});
          }
        }
      } catch (...) {
        if (built) FreeElement(built);
        FreeElement(local);
        throw;
      }
      if (built) FreeElement(built);
      FreeElement(local);
    }
    sum();
  } catch (...) {
    FreeElement(faces);
    // The areas done so far are summed as they would have been one by one.
    try {
      // A second failure here is dropped, so that the caller gets the first one.
      sum();
    } catch (...) {
    }
    FreeElement(finder);
    throw;
  }
  FreeElement(faces);
  FreeElement(finder);
  // The next run frees the rows these pointers lead to, so none are kept beyond this run.
  FRowsOf.clear();
}

// Converts the sums in place, so it is meant to run once after each Process; another call would
// divide the same values again.
void TSoupisTyp::FillWorkbook(TWorkbookData& book) {
  if (book.Sheets.empty()) book.Sheets.emplace_back();
  TWorksheetData& sheet = book.Sheets.front();
  sheet.Name = "Typologie";
  // The substitute is stored in the property, so GetCaption returns it from now on.
  if (FCaption.empty()) FCaption = "Bez názvu...";
  auto text = [&sheet](int32_t row, int32_t column, const std::string& value) -> TWorkbookCell& {
    TWorkbookCell& cell = sheet.At(row, column);
    cell.Kind = TWorkbookValueKind::Text;
    cell.Text = value;
    return cell;
  };
  auto number = [&sheet](int32_t row, int32_t column, double value,
                         const char* format) -> TWorkbookCell& {
    TWorkbookCell& cell = sheet.At(row, column);
    cell.Kind = TWorkbookValueKind::Number;
    cell.Number = value;
    cell.NumberFormat = format;
    return cell;
  };
  TWorkbookCell& title = text(0, 0, FCaption);
  title.FontSize = 12;
  title.Bold = true;
  // Shared by both tables. With three rows, the first table has its heading in row 1, data in rows
  // 2 to 4 and the sum in row 5, and the second starts in row 7.
  int32_t row = 1;
  auto table = [&](TEntity* list, const char* heading) {
    const std::vector<TEntity*> nodes = sortedNodes(list);
    double total = 0;
    // The total is needed before the first row is written, because each row shows its share of it.
    for (TEntity* node : nodes) total += areaOf(node);
    const char* headings[] = {heading, "CHS", "PCHS", "PLOCHA", "%"};
    for (int32_t c = 0; c < 5; ++c) text(row, c, headings[c]).Centered = true;
    ++row;
    for (TEntity* node : nodes) {
      text(row, 0, textOf(node, "NAM"));
      text(row, 1, textOf(node, "CHS"));
      text(row, 2, textOf(node, "PCHS"));
      number(row, 3, areaOf(node), "0.00");
      // An empty list total gives shares of 0.
      number(row, 4, total != 0 ? areaOf(node) / total : 0, "0.0%");
      ++row;
    }
    text(row, 0, "SUMA").Bold = true;
    number(row, 1, total, "0.00").Bold = true;
    text(row, 2, "ha").Bold = true;
    row += 2;
  };
  TOwnerEntity* lt = list("LT");
  TOwnerEntity* slt = list("SLT");
  // Rounding comes before either table, so a total adds up the rounded values: 12345.6 becomes
  // 1.23456 and is kept as 1.2346.
  for (TOwnerEntity* l : {slt, lt})
    for (TEntity* node : sortedNodes(l))
      if (auto* value = As<TFloatElement>(valueOf(node, "ARE")))
        value->SetAsFloat(std::round(value->GetAsFloat() / 10000 * 1e4) / 1e4); // ha, 0.0001
  table(slt, "SLT");
  table(lt, "LT");
}

bool TSoupisTyp::ProcessExcel() {
  SetProgressText("Inicializace Excelu ...");
  ProcessMessages();
  TWorkbookData book;
  FillWorkbook(book);
  std::string error;
  const std::string path = NewDocumentPath("Typologie");
  if (!WriteWorkbookFile(book, path, error)) {
    UI().ShowMessage(std::string(kExcelFailure) + "\n" + error);
    SetError(2);
    return false;
  }
  // Stored only after a successful write, so after a failure the path of the last written workbook
  // remains.
  FWorkbookPath = path;
  PostTextMsg(tm_AddToProtocol, path, nullptr);
  if (GuiDisplayAvailable()) OpenWithDesktop(path);
  return true;
}

// Repeated calls do nothing, so the class is registered once.
void RegisterTypologyInventoryClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSoupisTyp::StaticClass());
}

} // namespace kuv
