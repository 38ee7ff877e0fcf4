// Coordinate systems: numbers and axis names, internal coordinates, the library, abstract
// operations, and the world with its palette and library.
#include "geometry/coordinate_systems.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/class_registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kuv {
namespace {

using CoordinateSystemTest = test::GeometryTest;

// All three systems are reached through TWCS pointers, so the checks also show which getters a
// derived class answers by itself.
TEST_F(CoordinateSystemTest, SystemsAnswerTheirNumbersAndAxisNames) {
  TJTSK jtsk;
  TGauss_Kruger gk;
  TWCS plain;
  const struct {
    TWCS* wcs;
    int id;
    const char *first, *second, *third;
  } cases[] = {{&jtsk, 1, "Y", "X", "Vyska"}, {&gk, 2, "X", "Y", "Z"}, {&plain, 0, "", "", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.wcs->GetID(), c.id);
    EXPECT_EQ(c.wcs->GetCoord1Name(), c.first);
    EXPECT_EQ(c.wcs->GetCoord2Name(), c.second);
    EXPECT_EQ(c.wcs->GetCoord3Name(), c.third);
    // The setters store into fields that only the base getters read.
    c.wcs->SetID(7);
    c.wcs->SetCoord1Name("A");
    // An id of 0 in the table marks the plain system. It gives back the stored 7, while the other
    // two still answer 1 and 2 after the same SetID(7).
    EXPECT_EQ(c.wcs->GetID(), c.id == 0 ? 7 : c.id);
    EXPECT_EQ(c.wcs->GetCoord1Name(), c.id == 0 ? "A" : c.first);
  }
}

TEST_F(CoordinateSystemTest, JtskNegatesAndGaussKruegerCopies) {
  TJTSK jtsk;
  TGauss_Kruger gk;
  double x, y, z;
  jtsk.GiveICS(600000, 1100000, 300, x, y, z);
  // Exact comparison holds because these whole numbers and their negations are represented exactly
  // in a double.
  EXPECT_EQ(x, -600000);
  EXPECT_EQ(y, -1100000);
  EXPECT_EQ(z, -300);
  double c1, c2, c3;
  jtsk.GiveWCSFromICS(x, y, z, c1, c2, c3);
  EXPECT_EQ(c1, 600000);
  EXPECT_EQ(c2, 1100000);
  EXPECT_EQ(c3, 300);
  gk.GiveICS(600000, 1100000, 300, x, y, z);
  EXPECT_EQ(x, 600000);
  EXPECT_EQ(y, 1100000);
  EXPECT_EQ(z, 300);
  gk.GiveWCSFromICS(1, 2, 3, c1, c2, c3);
  EXPECT_EQ(c1, 1);
  EXPECT_EQ(c2, 2);
  EXPECT_EQ(c3, 3);

  // No WGS84 here: the outputs stay as they were passed in.
  double lat = 11, lon = 12, h = 13;
  // The outputs start at 11, 12 and 13, values neither call is given, so a write by either one
  // would show in the checks after both.
  jtsk.GiveWGS84(600000, 1100000, 300, lat, lon, h);
  gk.GiveWCSFromWGS84(49, 15, 0, lat, lon, h);
  EXPECT_EQ(lat, 11);
  EXPECT_EQ(lon, 12);
  EXPECT_EQ(h, 13);
}

// A point that records the order in which its getters and setters are called.
class TRecordingCoordinate : public TCoordinate {
public:
  // The comma operator logs the call first and then yields the field as the result.
  double GetX() const override { return log("getX"), FX; }
  double GetY() const override { return log("getY"), FY; }
  double GetZ() const override { return log("getZ"), FZ; }
  void SetX(double v) override { log("setX"), FX = v; }
  void SetY(double v) override { log("setY"), FY = v; }
  void SetZ(double v) override { log("setZ"), FZ = v; }
  double FX = 1, FY = 2, FZ = 3;
  // Mutable because the const getters append to it through log.
  mutable std::vector<std::string> calls;

private:
  void log(const char* call) const { calls.push_back(call); }
};

TEST_F(CoordinateSystemTest, RecalculationWorksInPlaceThroughTheCoordinate) {
  TJTSK jtsk;
  TRecordingCoordinate point;
  EXPECT_EQ(jtsk.RecalculateToICS(&point), &point);
  // Comparing the whole list fixes both the order and the number of calls: each axis is read and
  // written back before the next one is read, and none is touched twice.
  EXPECT_EQ(point.calls,
            (std::vector<std::string>{"getX", "setX", "getY", "setY", "getZ", "setZ"}));
  EXPECT_EQ(point.FX, -1);
  EXPECT_EQ(point.FY, -2);
  EXPECT_EQ(point.FZ, -3);
  EXPECT_EQ(jtsk.RecalculateFromICS(&point), &point);
  EXPECT_EQ(point.FX, 1);
  EXPECT_EQ(point.FZ, 3);

  // A plane point keeps no height.
  auto* plane = new T2DCoordinate(600000, 1100000);
  // T2DCoordinate ignores SetZ, so only X and Y are compared here.
  jtsk.RecalculateToICS(plane);
  EXPECT_EQ(plane->GetX(), -600000);
  EXPECT_EQ(plane->GetY(), -1100000);
  delete plane;

  TGauss_Kruger gk;
  // The log still holds the calls made by the two JTSK conversions; without clearing it the
  // emptiness check below would fail.
  point.calls.clear();
  EXPECT_EQ(gk.RecalculateToICS(&point), &point);
  EXPECT_EQ(gk.RecalculateFromICS(&point), &point);
  EXPECT_TRUE(point.calls.empty());
  EXPECT_EQ(point.FX, 1);
}

TEST_F(CoordinateSystemTest, PlainSystemsRaiseTheAbstractError) {
  TWCS wcs;
  TGeographic_WCS geographic;
  TRecordingCoordinate point;
  double a = 0, b = 0, c = 0;
  // The lambdas capture by reference and run only in the loop below, so the systems, the point and
  // the outputs must outlive the list.
  const std::vector<std::function<void()>> calls = {
      [&] { wcs.GiveICS(1, 2, 3, a, b, c); },
      [&] { wcs.GiveWCSFromICS(1, 2, 3, a, b, c); },
      [&] { wcs.RecalculateToICS(&point); },
      [&] { wcs.RecalculateFromICS(&point); },
      [&] { geographic.GiveWGS84(1, 2, 3, a, b, c); },
      [&] { geographic.GiveWCSFromWGS84(1, 2, 3, a, b, c); },
      [&] { geographic.GiveICS(1, 2, 3, a, b, c); },
  };
  for (const auto& call : calls) {
    try {
      call();
      // Reached only if the call returned normally. It records a failure without leaving the loop,
      // so the remaining calls are still tried.
      ADD_FAILURE() << "no error";
    } catch (const ENelpa& e) {
      EXPECT_STREQ(e.what(), "Abstract Error");
    }
  }
}

TEST_F(CoordinateSystemTest, LibraryCreatesOneSystemPerNumber) {
  TWCSLibrary library;
  TWCS* jtsk = library.GetWCSID(1);
  ASSERT_NE(jtsk, nullptr);
  EXPECT_EQ(jtsk->ClassType(), &TJTSK::StaticClass());
  // A repeated request must give the same object, and the count of 1 shows that no second entry
  // was added.
  EXPECT_EQ(library.GetWCSID(1), jtsk);
  EXPECT_EQ(library.Count(), 1);
  TWCS* gk = library.GetWCSID(2);
  EXPECT_EQ(gk->ClassType(), &TGauss_Kruger::StaticClass());
  EXPECT_EQ(library.Get(1), gk);
  // Tries the numbers on either side of the known 1 and 2, and the largest a uint8_t holds. The
  // count checked afterwards shows that a refused number leaves no entry behind.
  for (int id : {0, 3, 255}) EXPECT_EQ(library.GetWCSID(static_cast<uint8_t>(id)), nullptr);
  EXPECT_EQ(library.Count(), 2);
}

// A stand-in for the symbology library's palette: a string entity kept by a
// holder of its own, as the real one is.
class TFakePalette : public TWorldPalette {
public:
  // FPalette already exists here, since member initializers run before the constructor body. The
  // holder gives it an owner besides any world, which keeps it alive when a world is deleted.
  TFakePalette() { FHolder.AddElement(FPalette); }
  TOwnerEntity* ResetColorPalette() override {
    ++Resets;
    return FPalette;
  }
  const TClass* PaletteClass() const override { return &TStringEntity::StaticClass(); }
  const std::string& PaletteFileName() const override { return FFileName; }
  void SetPaletteFile(const std::string& fileName, bool) override { FFileName = fileName; }
  TStringEntity* Palette() const { return FPalette; }
  int Resets = 0;

private:
  TEntity FHolder;
  std::string FFileName;
  TStringEntity* FPalette = new TStringEntity;
};

// Gives each test a fresh fake palette as the installed service and puts the earlier one back
// afterwards.
class WCSWorldTest : public test::GeometryTest {
protected:
  void SetUp() override {
    GeometryTest::SetUp();
    previous = InstalledWorldPalette();
    InstallWorldPalette(&palette);
  }
  void TearDown() override {
    // Must happen before the fixture is destroyed, because the installed pointer refers to its
    // palette member.
    InstallWorldPalette(previous);
    GeometryTest::TearDown();
  }
  TFakePalette palette;
  TWorldPalette* previous = nullptr;
};

TEST_F(WCSWorldTest, PaletteIsTheFirstChildAndOutlivesTheWorld) {
  auto* world = new TWCSWorld;
  EXPECT_EQ(palette.Resets, 1);
  // Stops the test here if there are fewer than two children, as indexes 0 and 1 are read next.
  ASSERT_GT(world->Count(), 1);
  EXPECT_EQ(world->Get(0), palette.Palette());
  EXPECT_EQ(world->Get(1), NelpaClasses());
  EXPECT_EQ(world->GetColorPalette(), palette.Palette());
  EXPECT_EQ(world->GetPropertyStringByName("ColorPalette"), ObjectToText(palette.Palette()));
  delete world;
  EXPECT_EQ(palette.Palette()->GetOwnersCount(), 1); // only its holder now
}

TEST_F(WCSWorldTest, ColorPaletteTakesOnlyThePalettesClass) {
  TWCSWorld world;
  auto* other = new TOwnerEntity;
  world.SetColorPalette(other);
  EXPECT_EQ(world.GetColorPalette(), nullptr);
  EXPECT_LT(world.IndexOf(other), 0);
  // The world did not list the rejected object, so the test still has to free it.
  delete other;
  world.SetColorPalette(palette.Palette());
  EXPECT_EQ(world.GetColorPalette(), palette.Palette());
  EXPECT_EQ(world.GetClassCount(&TStringEntity::StaticClass()), 1); // listed once
}

TEST_F(WCSWorldTest, WorldWithoutPaletteServiceHasNoPalette) {
  // Has to come before the world is constructed, since the palette is fetched during construction.
  // With none to list, NelpaClasses moves from index 1 to index 0.
  InstallWorldPalette(nullptr);
  TWCSWorld world;
  EXPECT_EQ(world.GetColorPalette(), nullptr);
  EXPECT_EQ(world.Get(0), NelpaClasses());
}

TEST_F(WCSWorldTest, LibraryIsMadeOnFirstRequestAndReplacedByFreeing) {
  TWCSWorld world;
  // Taken before the first request, so that the later count of one more shows the library became a
  // child of the world.
  const int children = world.Count();
  TWCS* jtsk = world.GetIDWCS(1);
  ASSERT_NE(jtsk, nullptr);
  EXPECT_EQ(world.GetIDWCS(1), jtsk);
  EXPECT_EQ(world.GetIDWCS(3), nullptr);
  TWCSLibrary* library = world.GetWCSLibrary();
  EXPECT_EQ(library->Count(), 1);
  EXPECT_EQ(world.Count(), children + 1);

  auto* replacement = new TWCSLibrary;
  world.SetWCSLibrary(replacement);
  // The old pointer serves only as an address to look up from here on; it is not dereferenced
  // again.
  EXPECT_LT(world.IndexOf(library), 0);
  EXPECT_EQ(world.GetWCSLibrary(), replacement);
  EXPECT_GE(world.IndexOf(replacement), 0);

  world.SetWCSLibrary(nullptr);
  EXPECT_LT(world.IndexOf(replacement), 0);
  TWCSLibrary* fresh = world.GetWCSLibrary();
  EXPECT_NE(fresh, nullptr);
  // A count of 0 tells the new library from the first one, which already held a system.
  EXPECT_EQ(fresh->Count(), 0);
  // A library freed from elsewhere leaves the world without one.
  delete fresh;
  // Only non-null is checked, because a new library may be allocated at the address just freed and
  // comparing pointers would prove nothing.
  EXPECT_NE(world.GetWCSLibrary(), nullptr);
}

} // namespace
} // namespace kuv
