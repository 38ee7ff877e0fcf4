// References that do not own: every field of the shell that names an element it does not own
// reads nil (or, for a child made on demand, a new live child) once that element is freed.
#include "model/tests/field_ref_table.h"
#include "model/tests/test_support.h"
#include "script/register_classes.h"
#include "shell/main_tool.h"
#include "shell/options.h"

namespace kuv {
namespace {

using test::TFieldRefCase;

template <class T> T* as(TElement* e) { return static_cast<T*>(e); }

const TFieldRefCase fieldCases[] = {
    {"TMainTool.FOptions", [] { return static_cast<TElement*>(new TMainTool); },
     [](TElement* h) -> TElement* { return as<TMainTool>(h)->Options(); },
     [](TElement* h) -> TObject* { return as<TMainTool>(h)->Options(); }, true},
};

class ElementRefFields : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    RegisterScriptClasses();
  }
};

// Set the field, free the element it names, read the field.
TEST_F(ElementRefFields, EveryShellFieldThatDoesNotOwnReadsNilOnceItsElementIsFreed) {
  test::CheckFieldRefCases(fieldCases);
}

} // namespace
} // namespace kuv
