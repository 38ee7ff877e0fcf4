// Coordinates, rectangles, rectangle entities and texts written in the old stream format and
// read back.
#include "geometry/coordinates.h"
#include "geometry/page_layout.h"
#include "geometry/rect_entity.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/class_registry.h"
#include "model/old_stream.h"
#include "platform/application.h"
#include "platform/tests/test_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kuv {
namespace {

// Takes ints so that byte values above 127 can be listed plainly; each is narrowed to one char.
std::string bytesOf(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// A string value: tag 6, one length byte, then the text. The length counts bytes, not characters,
// and must fit in one byte, so this helper serves texts of up to 255 bytes.
std::string str(const std::string& text) {
  return bytesOf({6, static_cast<int>(text.size())}) + text;
}

// A float value: tag 5 and the 80-bit extended real, little-endian.
std::string extended(uint64_t significand, int exponent) {
  // The leading one of the significand is stored explicitly and the exponent has a bias of 0x3FFF.
  // For 7.25 the significand 0xE8... stands for 1.8125 and the exponent 0x4001 for a factor of 4.
  std::string s = bytesOf({5});
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(significand >> (8 * i)));
  s.push_back(static_cast<char>(exponent & 0xFF));
  s.push_back(static_cast<char>(exponent >> 8));
  return s;
}

// A raw little-endian double.
std::string raw(uint64_t bits) {
  // Unlike extended, this puts no tag in front of the eight bytes.
  std::string s;
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(bits >> (8 * i)));
  return s;
}

// Gives each test its own folder, so files saved by one test cannot be read by another.
class OldStreamRoundTrip : public test::GeometryTest {
protected:
  void SetUp() override {
    GeometryTest::SetUp();
    dir = test::MakeTestFolder("kuv_old_stream_geometry_");
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    ClearMessageQueue();
    GeometryTest::TearDown();
  }
  std::string path(const char* name) const { return (dir / name).string(); }
  // Stamps the tree, writes it with TSaver and answers the file's bytes.
  std::string save(TElement* root, const char* name) {
    root->ResetID();
    TSaver* saver = TSaver::CreateAll(path(name));
    saver->SetInput(root);
    saver->DoIt();
    delete saver;
    // Binary mode is needed for the comparison byte by byte: text mode would translate line ends
    // on some platforms.
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::path dir;
};

// Pins the exact layout of three records and then reads each one back. Coordinates store X and Y
// as raw doubles and a spatial Z as a tagged extended value, while a rectangle stores all four of
// its numbers tagged, in the order MinX, MinY, MaxX, MaxY.
TEST_F(OldStreamRoundTrip, RecordsAreWrittenByteForByte) {
  auto* plane = new T2DCoordinate(1.5, -2);
  plane->SetCS(1);
  auto* spatial = new T3DCoordinate;
  spatial->SetX(10);
  spatial->SetY(20);
  spatial->SetZ(7.25);
  spatial->SetCS(2);
  auto* rect = new TRectangle(TDoubleRect{1, 2, 3, 4});
  struct Case {
    TElement* element;
    std::string record;
  };
  // In both coordinate records the last byte before the raw doubles is the CS value, 1 for the
  // plane point and 2 for the spatial one. The raw patterns 0x3FF8... and 0xC000... are 1.5 and
  // -2.
  const Case cases[] = {
      {plane, str("T2DCoordinate") + bytesOf({2, 0, 2, 1}) + raw(0x3FF8000000000000) +
                  raw(0xC000000000000000)},
      {spatial, str("T3DCoordinate") + bytesOf({2, 0, 2, 2}) + raw(0x4024000000000000) +
                    raw(0x4034000000000000) + extended(0xE800000000000000, 0x4001)},
      {rect, str("TRectangle") + bytesOf({2, 0}) + extended(0x8000000000000000, 0x3FFF) +
                 extended(0x8000000000000000, 0x4000) + extended(0xC000000000000000, 0x4000) +
                 extended(0x8000000000000000, 0x4001)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element->ClassName());
    // A file is the signature, a byte 1, the record of the root and a closing zero byte.
    std::string file = "TPF0" + bytesOf({1}) + c.record + bytesOf({0});
    EXPECT_EQ(save(c.element, "záznam.nel"), file);
    TElement* back = LoadOldStream(file, "záznam.nel");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ClassType(), c.element->ClassType());
    // A rectangle is not a coordinate, so As gives null for it and the other branch compares the
    // extent.
    if (auto* point = As<TCoordinate>(back)) {
      auto* original = static_cast<TCoordinate*>(c.element);
      EXPECT_EQ(point->GetX(), original->GetX());
      EXPECT_EQ(point->GetY(), original->GetY());
      EXPECT_EQ(point->GetZ(), original->GetZ());
      EXPECT_EQ(point->GetCS(), original->GetCS());
    } else {
      TDoubleRect r = static_cast<TRectangle*>(back)->GetDoubleRect();
      EXPECT_EQ(r.MinX, 1);
      EXPECT_EQ(r.MinY, 2);
      EXPECT_EQ(r.MaxX, 3);
      EXPECT_EQ(r.MaxY, 4);
    }
    delete back;

    // Cut inside the record: the read stops with the error box.
    ui.Clear();
    // Dropping four bytes takes the closing zero and the last three bytes of the record, so the
    // end of the data falls inside the final number.
    EXPECT_EQ(LoadOldStream(file.substr(0, file.size() - 4), "záznam.nel"), nullptr);
    // Comparing the whole list of texts also proves that exactly one box was shown.
    EXPECT_EQ(ui.Texts(),
              std::vector<std::string>{"Chyba při čtení elementu: " + c.element->ClassName()});
    delete c.element;
  }
}

// One tree holds every geometry class under test and is read by two different readers. Its vertex
// hangs under both the root and the box, which checks that a shared element is restored as one
// object and not as two equal copies.
TEST_F(OldStreamRoundTrip, TreeOfGeometryComesBackThroughBothReaders) {
  auto* root = new TNameEntity;
  root->SetName("list");
  auto* vertex = new T2DCoordinate(-745123.25, -1043210.5);
  vertex->SetCS(1);
  auto* spatial = new T3DCoordinate;
  spatial->SetX(1);
  spatial->SetY(2);
  spatial->SetZ(512.75);
  auto* rect = new TRectangle(TDoubleRect{1, 2, 3, 4});
  auto* box = new TRectEntity;
  box->SetName("obdélník");
  box->SetByDoubleRect({10, 20, 30, 40});
  box->AddElement(vertex);
  auto* text = new TText;
  text->SetName("popis");
  text->FText = "Lesní úsek";
  text->FOrientation = 0.5;
  text->SetByDoubleRect({0, 0, 30, 5});
  root->AddElement(vertex); // shared with the box
  root->AddElement(spatial);
  root->AddElement(rect);
  root->AddElement(box);
  root->AddElement(text);
  save(root, "list.nel");
  // The original tree is gone before loading starts, so whatever is compared below comes from the
  // file.
  delete root;

  for (const char* readerClass : {"TLoader", "TLoad"}) {
    SCOPED_TRACE(readerClass);
    auto* reader = As<TTool>(CreateElementByClassName(readerClass));
    ASSERT_NE(reader, nullptr);
    // The two readers publish the path under different property names: FileName for TLoad and Name
    // for TLoader.
    reader->SetPropertyStringByName(std::string(readerClass) == "TLoad" ? "FileName" : "Name",
                                    path("list.nel"));
    reader->DoIt();
    // The loaded tree is taken from the reader first; it outlives the reader and is deleted at the
    // end of each round.
    TElement* loaded = reader->GetOutput();
    delete reader;
    auto* back = As<TNameEntity>(loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetName(), "list");
    ASSERT_EQ(back->Count(), 5);
    auto* v = As<T2DCoordinate>(back->At(0));
    auto* s = As<T3DCoordinate>(back->At(1));
    auto* r = As<TRectangle>(back->At(2));
    auto* b = As<TRectEntity>(back->At(3));
    auto* t = As<TText>(back->At(4));
    // The checks below go through all five pointers, so a wrong class at any position must stop
    // the test here.
    ASSERT_TRUE(v && s && r && b && t);
    EXPECT_EQ(v->GetX(), -745123.25);
    EXPECT_EQ(v->GetY(), -1043210.5);
    EXPECT_EQ(v->GetCS(), 1);
    // The two owners are the root and the box. Together with the pointer comparison below, this
    // shows that the second mention of the vertex was resolved to the object already read.
    EXPECT_EQ(v->GetOwnersCount(), 2);
    EXPECT_EQ(s->GetZ(), 512.75);
    EXPECT_EQ(r->GetMaxY(), 4);
    EXPECT_EQ(b->GetName(), "obdélník");
    ASSERT_EQ(b->Count(), 1);
    EXPECT_EQ(b->At(0), v);
    EXPECT_EQ(b->GetMinX(), 10);
    EXPECT_EQ(b->GetMaxY(), 40);
    EXPECT_EQ(t->GetName(), "popis");
    EXPECT_EQ(t->FText, "Lesní úsek");
    EXPECT_EQ(t->FOrientation, 0.5);
    EXPECT_EQ(t->GetMaxX(), 30);
    EXPECT_EQ(t->GetHeight(), 5);
    delete loaded;
  }
}

} // namespace
} // namespace kuv
