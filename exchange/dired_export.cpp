// The DireD block export tools.
#include "exchange/dired_export.h"

#include "exchange/attribute_export.h"
#include "exchange/dired_elements.h"
#include "exchange/dired_writers.h"
#include "exchange/registers.h"
#include "geometry/geometry_elements.h"
#include "geometry/topology_nodes.h"
#include "model/class_registry.h"
#include "model/property_sets.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/exceptions.h"

#include <cstdio>

namespace kuv {

// --- TExportElements -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExportElements, TTool, "ExpDired") {
  using T = TExportElements;
  // Bound without a setter, so scripts can reach the list but not replace it. The two properties
  // below have only a setter and pass their value on to the same list.
  b.Object<TPropertyList, &T::GetExpProps, nullptr>("ExpProps");
  b.String<nullptr, &T::SetNextPropName>("NextPropName");
  b.String<nullptr, &T::SetDelimiter>("Delimiter");
}

// The list is made a child of the tool as soon as it exists, so the tool owns it and the field is
// only a shortcut to that child.
TPropertyList* TExportElements::GetExpProps() {
  if (!FExpProps) {
    FExpProps = new TPropertyList;
    AddElement(FExpProps);
  }
  return FExpProps;
}

// Goes through GetExpProps, so a script may assign names before it has ever read the list.
void TExportElements::SetNextPropName(const std::string& name) { GetExpProps()->AddString(name); }

void TExportElements::SetDelimiter(const std::string& value) { GetExpProps()->SetDelimiter(value); }

// Clears the shortcut before the base handles the child. Otherwise GetExpProps would go on
// returning a list the tool no longer holds; with nil it makes a new one.
void TExportElements::ForgetChild(TElement* child) {
  if (child == FExpProps) FExpProps = nullptr;
  TTool::ForgetChild(child);
}

// --- TExportDiredElements ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExportDiredElements, TExportElements, "ExpDired") {
  using T = TExportDiredElements;
  b.String<&T::GetBlockName, &T::SetBlockName>("BlockName");
  b.String<&T::GetControlDir, &T::SetControlDir>("ControlDir");
  b.Boolean<&T::GetExportDBF, &T::SetExportDBF>("ExportDBF");
  b.Boolean<&T::GetCreateFromSource, &T::SetCreateFromSource>("CreateFromSource");
  b.Integer<&T::GetJedenDruh, &T::SetJedenDruh>("JedenDruh");
  b.Boolean<&T::GetRegisterObject, &T::SetRegisterObject>("RegisterObject");
  b.Object<TDynamicProperties, &T::GetDynamicProps, &T::SetDynamicProps>("DynamicProps");
  b.Boolean<&T::GetPlochyVHa, &T::SetPlochyVHa>("PlochyVHa");
  b.Integer<&T::GetRoundArea, &T::SetRoundArea>("RoundArea");
  b.Boolean<&T::GetBothSources, &T::SetBothSources>("BothSources");
}

TDynamicProperties* TExportDiredElements::GetDynamicProps() {
  if (!FDynamicProps) {
    FDynamicProps = new TDynamicProperties;
    AddElement(FDynamicProps);
  }
  return FDynamicProps;
}

void TExportDiredElements::SetDynamicProps(TDynamicProperties* value) {
  // Assigning the present set must stop here, since the next line would free the very object being
  // assigned.
  if (value == FDynamicProps) return;
  if (FDynamicProps) FreeElement(FDynamicProps);
  FDynamicProps = value;
  // A set that is already a child of this tool is not added a second time. Nil is accepted too:
  // GetDynamicProps then creates an empty set on the next read.
  if (value && !value->IsMyOwner(this)) AddElement(value);
}

void TExportDiredElements::ForgetChild(TElement* child) {
  if (child == FDynamicProps) FDynamicProps = nullptr;
  TExportElements::ForgetChild(child);
}

// The callback receives the local pointer by reference, so it can either fill the present set or
// point to another one. Without a callback no set is created here.
void TExportDiredElements::DoBeforeExport(TElement* aObject) {
  if (!OnExportObject) return;
  TDynamicProperties* values = GetDynamicProps();
  try {
    OnExportObject(As<TGeometryElement>(aObject), values);
  } catch (...) {
  }
  // Stands after the catch, so a replacement made before the callback threw is still taken over.
  // SetDynamicProps frees the previous set.
  if (values != FDynamicProps) SetDynamicProps(values);
}

void TExportDiredElements::ExportObject(TElement* aObject) {
  // ExportDBF governs registration as well: with it off, RegisterObject has no effect.
  if (!FExportDBF || !aObject) return;
  UseExportDBFClass(aObject);
  if (FRegisterObject)
    if (TDiredBlockRegister* reg = GetRegister()) reg->RegisterObject(aObject);
}

// Nil for an empty block name, without a root register, or when the register found under that name
// is not a TDiredBlockRegister. Callers must test the result.
TDiredBlockRegister* TExportDiredElements::GetRegister() {
  if (FBlockName.empty()) return nullptr;
  TRegister* root = FindRegister();
  if (!root) return nullptr;
  return As<TDiredBlockRegister>(
      root->GetAndCreateBlockRegister(FBlockName, "TDiredBlockRegister"));
}

// Looks up the child exporter by letter and kind, creates it on first use, and runs it for this
// single feature. Later features with the same letter and kind reuse it.
void TExportDiredElements::UseExportDBFClass(TElement* aObject) {
  auto* feature = As<TDireDElement>(aObject);
  if (!feature) return;
  // A JedenDruh of 1 or more replaces the feature's own kind, so features of different kinds then
  // share one exporter per letter.
  const int32_t kind = FJedenDruh >= 1 ? FJedenDruh : feature->FDruh;
  char number[16];
  std::snprintf(number, sizeof number, "%4.4d", kind);
  // A point of kind 12 gives "B0012". The precision pads to at least four digits, and a longer
  // number is kept whole: 12345 gives "B12345".
  const std::string name = std::string(1, feature->GetObjectType()) + number;
  auto* exporter = As<TExportDBFClass>(FindElementName(name));
  if (!exporter) {
    exporter = new TExportDBFClass;
    exporter->SetName(name);
    // Set only at creation. A later change of CreateFromSource does not reach exporters that
    // already exist, unlike the settings below, which are passed again for every feature.
    exporter->SetCreateFromSource(FCreateFromSource);
    AddElement(exporter);
  }
  exporter->SetDruh(static_cast<int16_t>(kind));
  // The name uses the letter of the feature's class, while the exporter is told the letter of its
  // geometry. The two can differ, for instance when a feature has no geometry.
  exporter->SetObjectType(feature->GetPhysicalObjectType());
  // Must be repeated for each feature, because DoBeforeExport may have freed the set the exporter
  // was given last time.
  exporter->SetDynamicProps(GetDynamicProps());
  exporter->SetControlDir(FControlDir);
  exporter->SetExpBlockName(FBlockName);
  exporter->SetPlochyVHa(FPlochyVHa);
  exporter->SetRoundArea(FRoundArea);
  exporter->SetBothSources(FBothSources);
  exporter->SetInput(feature);
  exporter->DoIt();
  // The exporter stays on as a child of this tool after the feature is done, so it must not keep
  // the feature as its input.
  exporter->SetInput(nullptr);
}

// --- TExpBlockName -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExpBlockName, TNameElement, "ExpDired") {
  using T = TExpBlockName;
  b.String<&T::GetBlockDir, &T::SetBlockDir>("BlockDir");
  b.String<&T::GetBlockName, &T::SetBlockName>("BlockName");
  b.String<&T::GetFullBlockName, nullptr>("FullBlockName");
}

std::string TExpBlockName::GetFullBlockName() const {
  // An empty BlockDir gives a path from the root: block "A1" becomes "\A1.BLK". With BlockDir
  // "C:\data" the result is "C:\data\A1.BLK".
  return (FBlockDir.empty() ? "\\" : IncludePathDelimiter(FBlockDir)) + FBlockName + ".BLK";
}

// --- TPrepareExportLinesToDired ------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPrepareExportLinesToDired, TTool, "ExpDired") {}

TKohoZaco TPrepareExportLinesToDired::linkTo(TElement* branchElement) {
  TKohoZaco link;
  // -1 marks "no line" and is what the early returns hand back. Zaruku may already be filled in
  // such a link, so test Koho first.
  link.Koho = -1;
  auto* branch = As<TNodeBranch>(branchElement);
  if (!branch) return link;
  link.Zaruku = branch->GetLineBegin();
  TPolyLineElement* poly = branch->GetLine();
  auto* input = As<TEntity>(GetInput());
  if (!poly || !input) return link;
  // A polyline that belongs to no line of Input has no number to link to.
  if (auto* line = As<TDiredLineElement>(
          poly->FindClassWithOwnerInOwners(&TDiredLineElement::StaticClass(), input)))
    link.Koho = line->GetID();
  return link;
}

// Relies on the IDs DoIt has assigned, since linkTo stores the neighbour's ID. Called by itself,
// it links to whatever numbers the lines carry at that moment.
void TPrepareExportLinesToDired::ComputeLinks(TDiredLineElement* line) {
  auto* poly = line ? As<TPolyLineElement>(line->GetGeometry()) : nullptr;
  if (!poly) return;
  // Works on a copy, so an end without a node or branch keeps the links it had before.
  TDrziSe links = line->DrziSe;
  TNode* node = nullptr;
  TNodeBranch* branch = nullptr;
  // A node orders its branches counter-clockwise; the line that "follows"
  // in a block's links is the next one clockwise, so that walking round an
  // area with it on the left takes Levou.Nohou at a line's end.
  GetNodeOfLineEnd(poly, true, node, branch);
  if (node && branch) {
    links.Pravou.Rukou = linkTo(node->GetNextBranchRight(branch));
    links.Levou.Rukou = linkTo(node->GetNextBranchLeft(branch));
  }
  GetNodeOfLineEnd(poly, false, node, branch);
  if (node && branch) {
    // The sides are crossed compared with the beginning. Seen from the end node the branch runs
    // against the line's direction, so what lies right of the branch lies left of the line.
    links.Levou.Nohou = linkTo(node->GetNextBranchRight(branch));
    links.Pravou.Nohou = linkTo(node->GetNextBranchLeft(branch));
  }
  line->DrziSe = links;
}

void TPrepareExportLinesToDired::DoIt() {
  TTool::DoIt();
  auto* input = As<TEntity>(GetInput());
  if (!input) return;
  // Restarting at zero gives the same numbers when the tool runs again on an unchanged input.
  FNumber = 0;
  for (int i = 0; i < input->GetCount(); ++i)
    if (auto* line = As<TDiredLineElement>(input->Get(i))) line->SetID(++FNumber);
  // A second pass is needed because a line may link to one that comes later among the children. In
  // a single pass that neighbour would not have its new number yet.
  for (int i = 0; i < input->GetCount(); ++i) {
    auto* line = As<TDiredLineElement>(input->Get(i));
    if (!line) continue;
    if (FNoTopology) {
      // All four links are overwritten, so links kept from the block a line was read from do not
      // survive in this mode.
      TKohoZaco none;
      none.Koho = -1;
      line->DrziSe.Levou.Rukou = line->DrziSe.Levou.Nohou = none;
      line->DrziSe.Pravou.Rukou = line->DrziSe.Pravou.Nohou = none;
    } else {
      ComputeLinks(line);
    }
  }
  SetOutput(input);
}

// --- TExportLinesToDired -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExportLinesToDired, TExportDiredElements, "ExpDired") {}

void TExportLinesToDired::DoIt() {
  TTool::DoIt();
  auto* input = As<TEntity>(GetInput());
  if (!input || FBlockName.empty()) return;
  // Numbers and links have to be in the lines before the writer sees them. The helper changes the
  // lines themselves, so it can be deleted before writing starts.
  auto* prepare = new TPrepareExportLinesToDired;
  prepare->SetNoTopology(FNoTopology);
  prepare->SetInput(input);
  prepare->DoIt();
  delete prepare;

  auto* writer = new TDiredLinWriter;
  bool completed = false;
  try {
    writer->CreateAll(FBlockName, nullptr, true);
    writer->SetNoTopology(FNoTopology);
    // Only a positive JedenDruh is passed on; otherwise the writer is left with its own setting.
    if (FJedenDruh > 0) writer->SetDruh(static_cast<int16_t>(FJedenDruh));
    StartProgress("Export linií do " + FBlockName, 0, input->GetCount());
    for (int i = 0; i < input->GetCount(); ++i) {
      SetProgress(i);
      ProcessMessages();
      if (auto* line = As<TDiredLineElement>(input->Get(i))) {
        writer->WriteLin2(line);
        ExportObject(line);
      }
    }
    SetProgressText("Konec exportu ...");
    ProcessMessages();
    completed = true;
  } catch (...) {
    // After a failure the writer is discarded instead of closed, and the progress display is ended
    // before the exception goes on to the caller.
    finishWriter(writer, false);
    EndProgress();
    throw;
  }
  finishWriter(writer, completed);
  EndProgress();
}

// --- TExportPointsToDired ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExportPointsToDired, TExportDiredElements, "ExpDired") {}

void TExportPointsToDired::DoIt() {
  TTool::DoIt();
  // The checks are made here and the writing is left to the virtual ExportPoints. A direct caller
  // of ExportPoints must have set BlockName, which is not tested there.
  if (!As<TEntity>(GetInput()) || FBlockName.empty()) return;
  ExportPoints();
}

void TExportPointsToDired::ExportPoints() {
  auto* input = As<TEntity>(GetInput());
  if (!input) return;
  auto* writer = new TDiredPointWriter;
  try {
    writer->CreateAll(FBlockName, nullptr, true);
    StartProgress("Export bodu do " + FBlockName, 0, input->GetCount());
    for (int i = 0; i < input->GetCount(); ++i) {
      SetProgress(i);
      ProcessMessages();
      if (auto* point = As<TDiredPointElement>(input->Get(i))) {
        // The ID is the position among all children, not a count of points. For the children
        // point, line, point the IDs are 1 and 3, whereas exported lines are numbered without
        // gaps.
        point->SetID(i + 1);
        // Comes before both writes, so changes made by the callback reach the point record, and
        // the supplied values belong to this point when ExportObject hands them to the exporter.
        DoBeforeExport(point);
        writer->WritePoint(point);
        ExportObject(point);
      }
    }
  } catch (...) {
    finishWriter(writer, false);
    EndProgress();
    throw;
  }
  finishWriter(writer, true);
  EndProgress();
}

void RegisterDiredExportClasses() {
  static bool done = false;
  if (done) return;
  // Set before registering, so each further call returns at once.
  done = true;
  RegisterElementClass(&TExportElements::StaticClass());
  RegisterElementClass(&TExportDiredElements::StaticClass());
  RegisterElementClass(&TExpBlockName::StaticClass());
  RegisterElementClass(&TPrepareExportLinesToDired::StaticClass());
  RegisterElementClass(&TExportLinesToDired::StaticClass());
  RegisterElementClass(&TExportPointsToDired::StaticClass());
}

} // namespace kuv
