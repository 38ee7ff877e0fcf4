// Registration of the geometry classes and their published properties: names, order, kinds and
// stored flags.
#include "geometry/register_classes.h"

#include "geometry/features.h"
#include "geometry/notes.h"
#include "geometry/page_layout.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/class_registry.h"

#include <sstream>

namespace kuv {
namespace {

using GeometryRegistration = test::GeometryTest;

// One letter per kind: i integer, f float, e enumeration (b for Booleans),
// t set, u string, o object, r record; then the stored flag: + stored, -
// never, ? decided per element.
std::string describe(const TPropInfo& p) {
  // A kind without a case below keeps this '?', so a property of an unforeseen kind still gets an
  // entry and shows up as a mismatch with the expected string instead of vanishing from it.
  char kind = '?';
  switch (p.Kind) {
  case tkInteger:
    kind = 'i';
    break;
  case tkFloat:
    kind = 'f';
    break;
  case tkEnumeration:
    // Booleans arrive as tkEnumeration too. They are told apart by the address of their name
    // table, so an enumeration with a table of its own gives 'e' even if its names read the same.
    kind = p.EnumNames == &BooleanNames() ? 'b' : 'e';
    break;
  case tkSet:
    kind = 't';
    break;
  case tkUString:
    kind = 'u';
    break;
  case tkClass:
    kind = 'o';
    break;
  case tkRecord:
    kind = 'r';
    break;
  default:
    break;
  }
  // Anything that is neither Always nor Never ends up as '?', which is how TStoredMode::Predicate
  // is printed.
  char stored = p.Stored == TStoredMode::Always ? '+' : p.Stored == TStoredMode::Never ? '-' : '?';
  // A property that can be both read and written gets no suffix, so the common case stays short:
  // "Width:f-" is read-write and not stored, while "NewUUID:b-W" can only be set.
  std::string access = p.HasGetter() && p.HasSetter() ? "" : p.HasGetter() ? "R" : "W";
  // The sum runs from left to right starting with a string, so kind and stored are appended as
  // characters. Put in brackets on their own, the two chars would be added as integers.
  return p.Name + ":" + kind + stored + access;
}

// The properties a class adds to its parent's, in order.
std::string ownProperties(const TClass* cls) {
  std::ostringstream out;
  // A class's property list starts with its parent's, so the parent's count is the index of the
  // first new one; a class without a parent starts at 0. An inherited property that the class
  // redeclares keeps its old index and is therefore not listed. TGeometryElement does this with
  // MinX and others, which is why the next test looks at them separately.
  int inherited = cls->Parent() ? cls->Parent()->PropCount() : 0;
  for (int i = inherited; i < cls->PropCount(); ++i)
    out << (i > inherited ? " " : "") << describe(cls->Prop(i));
  return out.str();
}

// Each class is compared as one string, so a changed name, order, kind, stored flag or access all
// fail here. When a published property is added or moved, its entry in this table has to change
// with it.
TEST_F(GeometryRegistration, PublishedPropertiesInDeclarationOrder) {
  // An empty properties string means that the class publishes nothing beyond its parent, not that
  // it has no properties.
  struct Case {
    const char* className;
    const char* properties;
  } cases[] = {
      {"T2DCoordinate", ""},
      {"T3DCoordinate", "Z:f+"},
      {"TRectangle", "MinX:f+ MinY:f+ MaxX:f+ MaxY:f+ Width:f- Height:f- DoubleRect:r+W"},
      {"TRectEntity",
       "Index:i+ MinX:f+ MinY:f+ MaxX:f- MaxY:f- IsValid:b-R Width:f+ Height:f+ CenterX:f-R "
       "CenterY:f-R X:f- Y:f- RelRefX:f- RelRefY:f- DeltaRefX:f- DeltaRefY:f- AbsRefX:f+ "
       "AbsRefY:f+ HorizAllign:u- VertAllign:u- RefPosition:i- DeltaX:f-W DeltaY:f-W "
       "UpdateNoReset:b-W UpdateByElement:o-W"},
      {"TDrawRectangle", "PenColor:i+ PenStyle:e+ PenWidth:f+ BrushColor:i+ BrushStyle:e+"},
      {"TText", "Text:u+ Orientation:f+ Color:i+ FontName:u+ FontStyle:t+ Charset:i+"},
      {"TSelectedElement", "SelectName:u+R"},
      {"TPathRectInfoElement",
       "Path:u+ aTime:f+ CheckSum:f+ A:b+ L:b+ P:b+ T:b+ R:b+ aTimeString:u-R"},
      {"TGeometry",
       "UUID:u+ TimeStamp:f+ TimeStampString:u+R UID:u+ NewUUID:b-W IsDone:b- Angle:f+ "
       "GIndex:i+"},
      {"TPointElement", ""},
      {"TTextElement", "Text:u+"},
      {"TPolyElement",
       "CoordsCount:i-R Length:f-R LastLength:f-R Area:f-R RecalculateLabelProps:b-W"},
      {"TPolyLineElement", ""},
      {"TAreaElement",
       "Holes:o+ NextHole:o-W IsHole:b+ HoleOwnerArea:o+R RealWholeArea:f+R RealArea:f+R "
       "WholeArea:f+R SavedArea:f+R SameFAI:b+R FixedArea:f+ FixedAreaIndex:i+ SwapBorder:b-W"},
      {"TMultiPolyLineElement", "LinesOriginesHex:u+"},
      {"TPolyLineAreaElement", "LinesOriginesHex:u+"},
      {"TMultiAreaElement", ""},
      {"THolesEntity", "OwnerArea:o+R"},
      {"TPolyLineString", ""},
      {"TGeometryElement",
       "UUID:u+ TimeStamp:f+ TimeStampString:u+R UID:u+ NewUUID:b-W SpaceID:i+R Group:i- "
       "Geometry:o- NextGeometry:o-W NoGeometry:b+R MultiElement:b+R Angle:f- GIndex:i-"},
      {"TPropertyGeometryElement", "Properties:o-"},
      {"TGeometryElementRIP", "UUID:u- UID:u+ TimeStamp:f+ TimeStampString:u+R"},
      {"TGeometryElementCollection",
       "DeletedUUIDs:o+ NextDeletedUUID:u-W Color:i+ UseColor:b+ Symbol:i+ UseSymbol:b+ "
       "BlockName:u? TYPE:u?"},
      {"TAreaCollection", ""},
      {"TComplicatedGECollection",
       "DeletedUUIDs:o+ NextDeletedUUID:u-W Color:i+ UseColor:b+ Symbol:i+ UseSymbol:i+ Text:u+ "
       "Visible:b+ Enabled:b+ ObjectType:u+ Restriction:i- Modified:b- Group:i+"},
      {"Tgis_Note", "Text:u+ Images:o+ Audios:o+ NoImages:b-R NoAudios:b-R"},
      {"Tgis_PointElement", "Group:i+ Symbol:i+ Color:i+ Comment:i+ Status:i+"},
      {"TIDBod", "cX:f+ cY:f+ cZ:f+ zX:f+ zY:f+ zZ:f+ OdchX:f+ OdchY:f+ OdchZ:f+ Cislo:i+ Vaha:f+ "
                 "Comment:u+ Active:b+"},
      {"TTransformationTable",
       "TransformationName:u+ ActivePointsCount:i-R mX:f+ mY:f+ mZ:f+ mP:f+"},
      {"TTransformation",
       "X:f- Y:f- Z:f- Tr_X:f- Tr_Y:f- Tr_Z:f- TransformationName:u+ TransformationTableName:u+ "
       "TransformationTable:o+ Invert:b- Dimense:i+ EvalDiff:b-W"},
      {"TTransformation_Afinni2D", ""},
      {"TTransformation_Kolinearni2D", ""},
      {"TQTree", "Level:i+ IsLeaf:b+R QXMin:f- QYMin:f- QWidth:i+ QMinWidth:i+ "
                 "Elements_Count:i+R LeavesCount:i+R MaxLeafCount:i+"},
      {"TRectEntityQTree", "NextRectEntity:o-W"},
      {"TAddEntityToQTree", ""},
      {"TFindRectEntityInQTreeByXY", "X:f+ Y:f+ Tolerance:f+"},
      {"TQTreeHasElementOverRectangle", "REntity:o+"},
  };
  // TCoordinate is reached through StaticClass because it is not registered by name; the last test
  // checks that looking it up gives null.
  EXPECT_EQ(ownProperties(&TCoordinate::StaticClass()), "CS:i+ X:f+ Y:f+");
  for (const Case& c : cases) {
    const TClass* cls = GetRegisteredClass(c.className);
    // A missing class ends the test at once, since ownProperties would dereference the null. A
    // wrong property string only records a failure, so one run reports the differences of all the
    // remaining classes.
    ASSERT_NE(cls, nullptr) << c.className;
    EXPECT_EQ(ownProperties(cls), c.properties) << c.className;
  }
}

// The names are listed in the order in which TRectEntity declares them, so rising indexes show
// that redeclaring them in TGeometryElement did not move them to the end of the list.
TEST_F(GeometryRegistration, FeatureStoresItsExtentOnlyWithoutGeometry) {
  const TClass& cls = TGeometryElement::StaticClass();
  const char* names[] = {"MinX", "MinY", "Width", "Height", "AbsRefX", "AbsRefY"};
  // Starts below the first valid index, so that a property at index 0 would pass the order check
  // too.
  int previous = -1;
  for (const char* name : names) {
    int index = cls.PropIndex(name);
    ASSERT_GE(index, 0) << name;
    EXPECT_GT(index, previous) << name; // in their inherited places
    previous = index;
    EXPECT_EQ(cls.Prop(index).Stored, TStoredMode::Predicate) << name;
    // The entry must be the feature's own and not the parent's, or the parent's Always mode would
    // still apply. ownProperties cannot show this, because it skips every index below the parent's
    // count.
    EXPECT_EQ(cls.Prop(index).Declarer, &cls) << name;
  }
  // The far edges stay unstored, as in TRectEntity: the stored minimum and width already give
  // MaxX, for example 1 + 4 = 5.
  EXPECT_EQ(cls.Prop(cls.PropIndex("MaxX")).Stored, TStoredMode::Never);
}

TEST_F(GeometryRegistration, EveryClassIsRegisteredInUnitOrder) {
  // This order is not that of the property table above: TRectEntity comes fourth there but sixth
  // here. The list also holds classes without a row in that table, such as TPointString.
  const char* order[] = {
      "T2DCoordinate",
      "T3DCoordinate",
      "TRectangle",
      "TDrawRectangle",
      "TText",
      "TRectEntity",
      "TSelectedElement",
      "TPathRectInfoElement",
      "TGeometry",
      "TPointElement",
      "TTextElement",
      "TPolyElement",
      "TPolyLineElement",
      "TMultiPolyLineElement",
      "TAreaElement",
      "TMultiAreaElement",
      "TPolyLineAreaElement",
      "THolesEntity",
      "TPointString",
      "TTextString",
      "TPolyLineString",
      "TAreaString",
      "TGeometryElement",
      "TGeometryElementRIP",
      "TGeometryElementCollection",
      "TPointCollection",
      "TPolyLineCollection",
      "TAreaCollection",
      "TTextCollection",
      "TComplicatedGECollection",
      "Tgis_Note",
      "Tgis_PointElement",
      "TIDBod",
      "TTransformationTable",
      "TTransformation",
      "TTransformation_Afinni2D",
      "TTransformation_Kolinearni2D",
      "TQTree",
      "TRectEntityQTree",
      "TAddEntityToQTree",
      "TFindRectEntityInQTreeByXY",
      "TQTreeHasElementOverRectangle",
  };
  int previous = -1;
  for (const char* name : order) {
    TNelpaClass* entry = NelpaClasses()->GetNelpaClassByName(name);
    ASSERT_NE(entry, nullptr) << name;
    // Identifiers only have to rise from one name to the next; gaps between them are allowed.
    EXPECT_GT(entry->GetID(), previous) << name;
    previous = entry->GetID();
    TElement* element = CreateElementByClassName(name);
    ASSERT_NE(element, nullptr) << name;
    // Creating an element and asking it for its name catches an entry whose name and factory
    // belong to different classes. The new element has no parent, so the loop deletes it itself.
    EXPECT_EQ(element->ClassName(), name);
    delete element;
  }
  // These three can serve as parents but must not be found by name.
  EXPECT_EQ(GetRegisteredClass("TCoordinate"), nullptr);
  EXPECT_EQ(GetRegisteredClass("TGeometryString"), nullptr);
  EXPECT_EQ(GetRegisteredClass("TTransformation2D"), nullptr);
}

} // namespace
} // namespace kuv
