// References that do not own: every field of the geometry library that names an element it does
// not own reads nil once that element is freed.
#include "geometry/quad_tree.h"
#include "geometry/transformations.h"
#include "model/tests/field_ref_table.h"
#include "model/tests/test_support.h"

namespace kuv {
namespace {

using test::TFieldRefCase;

template <class T> T* as(TElement* e) { return static_cast<T*>(e); }

// TTransformation keeps its table in a protected field; this view reads it.
class TTransformationView : public TTransformation {
public:
  TTransformationTable* Table() const { return FTransformationTable; }
};

const TFieldRefCase fieldCases[] = {
    {"TTransformation.FTransformationTable",
     [] { return static_cast<TElement*>(new TTransformationView); },
     [](TElement* h) -> TElement* {
       auto* table = new TTransformationTable;
       as<TTransformationView>(h)->SetTransformationTable(table);
       return table;
     },
     [](TElement* h) -> TObject* { return as<TTransformationView>(h)->Table(); }},
    {"TQTreeHasElementOverRectangle.FREntity",
     [] { return static_cast<TElement*>(new TQTreeHasElementOverRectangle); },
     [](TElement* h) -> TElement* {
       auto* entity = new TRectEntity;
       as<TQTreeHasElementOverRectangle>(h)->SetREntity(entity);
       return entity;
     },
     [](TElement* h) -> TObject* { return as<TQTreeHasElementOverRectangle>(h)->GetREntity(); }},
};

using ElementRefFields = test::ModelTest;

// Set the field, free the element it names, read the field.
TEST_F(ElementRefFields, EveryGeometryFieldThatDoesNotOwnReadsNilOnceItsElementIsFreed) {
  test::CheckFieldRefCases(fieldCases);
}

} // namespace
} // namespace kuv
