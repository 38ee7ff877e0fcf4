// Project records, the version element and the layer statistics that the daily log compares.
#include "shell/layer_statistics.h"
#include "shell/project_records.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/string_utils.h"
#include "model/tests/test_support.h"
#include "shell/register_classes.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace kuv {
namespace {

// Checks the project record classes through their public getters. Each test starts with the
// geometry and shell classes registered, builds small layers or projects in memory, changes them,
// and compares the results. The layer tests follow one path: take a baseline with CreateFor, alter
// the layers, call UpdateFor, then read old and new figures side by side. Only the folder test
// touches the disk and the root folder setting, and it undoes both at its end.
class ProjectRecords : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    RegisterGeometryClasses();
    RegisterShellClasses();
  }
  // A rectangle feature of that area (width x height) added to the layer.
  static void addArea(TEntity* layer, double width, double height) {
    // Four corners in order around the rectangle, without repeating the first. The objects made
    // here are handed on and not deleted by the tests.
    auto* area = new TAreaElement;
    for (auto [x, y] :
         std::vector<std::pair<double, double>>{{0, 0}, {0, height}, {width, height}, {width, 0}})
      area->AddXY(x, y);
    auto* feature = new TGeometryElement;
    feature->SetGeometry(area);
    layer->AddElement(feature);
  }
  static TOwnerEntity* newLayer(TEntity* layers, const char* name) {
    auto* layer = new TOwnerEntity;
    layer->SetName(name);
    layers->AddElement(layer);
    return layer;
  }
};

TEST_F(ProjectRecords, ClassesAreReachedByName) {
  for (const char* name : {"TNelpaProject", "TNELPALHCProject", "TStatLayerInfo", "TStatLayerInfos",
                           "TVersionInfoElement"}) {
    SCOPED_TRACE(name);
    TElement* element = CreateElementByClassName(name);
    // Stops the test on an unknown name, since the next line dereferences the pointer.
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->ClassName(), name);
    delete element;
  }
}

TEST_F(ProjectRecords, LayerStatisticsCountAndMeasureAreaLayers) {
  struct Case {
    const char* layer;
    bool isArea;
    int32_t count;
    double area;
  };
  // The three rectangles sum to 5000 + 2500 + 2500 = 10000 square units, reported as 1.0. The name
  // decides whether a layer is measured: "ARE" counts at the end or inside "AREA", but lower-case
  // "are" does not, so that layer keeps its count and reports area 0.
  const Case cases[] = {
      {"PLOCHY_ARE", true, 3, 1.0},
      {"LINES_are", false, 3, 0.0},
      {"AREA", true, 3, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    TOwnerEntity layers;
    TOwnerEntity* layer = newLayer(&layers, c.layer);
    addArea(layer, 50, 100);
    addArea(layer, 50, 50);
    addArea(layer, 25, 100);
    TStatLayerInfo info;
    info.CreateFor(layer);
    EXPECT_EQ(info.GetIsArea(), c.isArea);
    EXPECT_EQ(info.GetCount(), c.count);
    EXPECT_DOUBLE_EQ(info.GetArea(), c.area);
    // Another 10000 square units adds exactly 1 to a measured area, giving 2.0. UpdateFor fills
    // the new figures and leaves the baseline count at 3.
    addArea(layer, 100, 100);
    info.UpdateFor(layer);
    EXPECT_EQ(info.GetNewCount(), c.count + 1);
    EXPECT_DOUBLE_EQ(info.GetNewArea(), c.isArea ? c.area + 1 : 0);
    EXPECT_EQ(info.GetCount(), c.count);
  }
}

TEST_F(ProjectRecords, UpdateAddsNewLayersAndKeepsVanishedOnes) {
  TOwnerEntity layers;
  newLayer(&layers, "ONE_ARE");
  TOwnerEntity* gone = newLayer(&layers, "GONE");
  addArea(gone, 1, 1);
  TStatLayerInfos stat;
  stat.CreateFor(&layers);
  ASSERT_EQ(stat.Count(), 2);
  // The pointer must not be used after this; the vanished layer is checked below through its
  // statistics entry.
  layers.FreeElement(gone);
  TOwnerEntity* fresh = newLayer(&layers, "NEW");
  addArea(fresh, 1, 1);
  addArea(fresh, 1, 1);
  auto* lowered = As<TOwnerEntity>(layers.At(0));
  // Only the case of the name changes, so the update must match it to the existing entry. A
  // case-sensitive match would add a fourth entry.
  lowered->SetName("one_ARE");
  stat.UpdateFor(&layers);
  ASSERT_EQ(stat.Count(), 3);
  auto* one = As<TStatLayerInfo>(stat.At(0));
  auto* old = As<TStatLayerInfo>(stat.At(1));
  auto* added = As<TStatLayerInfo>(stat.At(2));
  EXPECT_FALSE(one->GetIsNew());
  EXPECT_EQ(one->GetNewCount(), 0);
  // A vanished layer keeps its entry and baseline count of 1, with a new count of 0.
  EXPECT_EQ(old->GetName(), "GONE");
  EXPECT_EQ(old->GetCount(), 1);
  EXPECT_EQ(old->GetNewCount(), 0);
  EXPECT_EQ(added->GetName(), "NEW");
  EXPECT_TRUE(added->GetIsNew());
  // An entry first made by UpdateFor takes its baseline count from the current layer, here 2.
  EXPECT_EQ(added->GetCount(), 2);
}

TEST_F(ProjectRecords, VersionStringDoesNotWidenTheMinorNumber) {
  struct Case {
    int32_t major, minor;
    const char* text;
  };
  for (const Case& c : {Case{1, 12, "1.12"}, Case{2, 5, "2.5"}, Case{0, 0, "0.0"}}) {
    TVersionInfoElement version;
    version.SetMajorVersion(c.major);
    version.SetMinorVersion(c.minor);
    EXPECT_EQ(version.GetVersionString(), c.text);
  }
}

TEST_F(ProjectRecords, SettingModifiedClearsLastChangesExported) {
  TNELPALHCProject project;
  for (bool value : {true, false}) {
    // Set again on each pass, so that both SetModified(true) and SetModified(false) are shown to
    // clear it.
    project.SetLastChangesExported(true);
    project.SetModified(value);
    EXPECT_EQ(project.GetModified(), value);
    EXPECT_FALSE(project.GetLastChangesExported());
  }
  project.SetLastChangesExported(true);
  EXPECT_TRUE(project.GetLastChangesExported());
}

TEST_F(ProjectRecords, DataFileAndExternalDataFollowTheFolders) {
  // The process id keeps test processes running at the same time out of each other's folders.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("kuv_project_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "Data" / "DET.BLK");
  SetRootFolder(root.string());
  TNELPALHCProject project;
  project.SetName("LHC7");
  project.SetDataDirectory("Data");
  // A relative directory is joined to the root with a slash, while the file name follows a
  // backslash. The existence check below must still find the file on disk under this mixed name.
  EXPECT_EQ(project.GetDataFileName(), root.string() + "/Data\\LHC7.nel");
  EXPECT_FALSE(project.GetDataFileExists());
  std::ofstream(root / "Data" / "LHC7.nel") << "x";
  EXPECT_TRUE(project.GetDataFileExists());
  // An absolute directory is used without the root, and its trailing backslash is not doubled.
  project.SetDataDirectory((root / "Data").string() + "\\");
  EXPECT_EQ(project.GetDataFileName(), (root / "Data").string() + "\\LHC7.nel");
  EXPECT_TRUE(project.GetDataFileExists());
  project.SetDataDirectory("");
  EXPECT_EQ(project.GetDataFileName(), root.string() + "/LHC7.nel");
  // The directory holds DET.BLK, so external data is found; the root has it only one level deeper
  // and gives false.
  project.SetExternalDataDirectory((root / "Data").string());
  EXPECT_TRUE(project.GetExternalDataExists());
  project.SetExternalDataDirectory(root.string());
  EXPECT_FALSE(project.GetExternalDataExists());
  // The root folder outlives the project object, so it is reset for later tests.
  SetRootFolder("");
  std::filesystem::remove_all(root);
}

} // namespace
} // namespace kuv
