// Map notes: attached file lists, single children, the point extent.
#include "geometry/notes.h"

#include "geometry/tests/geometry_test_support.h"
#include "model/property_access.h"
#include "model/typed_values.h"

namespace kuv {
namespace {

using Notes = test::GeometryTest;

// A new note has no lists at all, and a list that exists but is empty still counts as no images.
// Only an added string changes that answer.
TEST_F(Notes, FileListsAreMadeOnRequest) {
  Tgis_Note note;
  EXPECT_TRUE(note.GetNoImages());
  EXPECT_TRUE(note.GetNoAudios());
  EXPECT_TRUE(note.CheckImages());
  ASSERT_NE(note.GetImages(), nullptr);
  EXPECT_EQ(note.GetImages()->GetName(), "IMG");
  EXPECT_EQ(note.GetImages()->Count(), 0);
  EXPECT_TRUE(note.GetNoImages());
  note.GetImages()->AddString("foto1.jpg");
  EXPECT_FALSE(note.GetNoImages());
  TStringListElement* images = note.GetImages();
  // A second check must keep the existing list, or the file names already in it would be lost.
  note.CheckImages();
  EXPECT_EQ(note.GetImages(), images);
  note.CheckAudios();
  EXPECT_EQ(note.GetAudios()->GetName(), "AUD");
  // Both lists are children of the note, so they show in its count.
  EXPECT_EQ(note.Count(), 2);
}

// The count stays at 1 because the new list takes the place of the one made by CheckImages.
TEST_F(Notes, WritingAListReplacesTheOldOne) {
  Tgis_Note note;
  note.CheckImages();
  auto* list = new TStringListElement;
  list->AddString("mapa.png");
  note.SetImages(list);
  EXPECT_EQ(note.GetImages(), list);
  EXPECT_EQ(note.Count(), 1);
  EXPECT_FALSE(note.GetNoImages());
  note.FreeElement(list); // freed through the entity: the note holds no list any more
  EXPECT_EQ(note.GetImages(), nullptr);
  EXPECT_TRUE(note.GetNoImages());
}

TEST_F(Notes, NoteHoldsAnElementOnce) {
  Tgis_Note note;
  auto* child = new TStringElement;
  note.AddElement(child);
  note.AddElement(child);
  EXPECT_EQ(note.Count(), 1);
}

// Writing MinX alone also moves MaxX, since a point's extent has no width. Numbers given as text
// use a decimal comma.
TEST_F(Notes, NoteIsAPoint) {
  Tgis_Note note;
  SetPropStringByName(&note, "MinX", "12,5");
  EXPECT_EQ(note.GetMaxX(), 12.5);
  SetPropStringByName(&note, "Text", "Pozor, medvěd");
  EXPECT_EQ(note.GetText(), "Pozor, medvěd");
  Tgis_PointElement point;
  SetPropStringByName(&point, "Status", "3");
  EXPECT_EQ(point.FStatus, 3);
}

} // namespace
} // namespace kuv
