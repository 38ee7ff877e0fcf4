// References that do not own: every field of the script library that names an element it does
// not own reads nil (or, for a child list made on demand, a new live child) once that element
// is freed.
#include "model/tests/field_ref_table.h"
#include "model/tests/test_support.h"
#include "model/typed_values.h"
#include "script/command_line.h"
#include "script/cond_creator.h"
#include "script/ini_tools.h"
#include "script/object_model_procedures.h"
#include "script/register_classes.h"
#include "script/select_file_dialog.h"
#include "script/thread_tools.h"

namespace kuv {
namespace {

using test::TFieldRefCase;

template <class T> T* as(TElement* e) { return static_cast<T*>(e); }

// An element that keeps a script thread object (which is none).
class TThreadHolder : public TOwnerEntity {
public:
  TTool_Thread thread;
};

const TFieldRefCase fieldCases[] = {
    {"TSelectFileDialog.FFiles", [] { return static_cast<TElement*>(new TSelectFileDialog); },
     [](TElement* h) -> TElement* { return as<TSelectFileDialog>(h)->GetFiles(); },
     [](TElement* h) -> TObject* { return as<TSelectFileDialog>(h)->GetFiles(); }, true},
    {"T_IniFile.FSLE", [] { return static_cast<TElement*>(new T_IniFile); },
     [](TElement* h) -> TElement* { return as<T_IniFile>(h)->SLE(); },
     [](TElement* h) -> TObject* { return as<T_IniFile>(h)->SLE(); }, true},
    {"TTool_Thread.FTool", [] { return static_cast<TElement*>(new TThreadHolder); },
     [](TElement* h) -> TElement* {
       auto* tool = new TTool;
       as<TThreadHolder>(h)->thread.SetTool(tool);
       return tool;
     },
     [](TElement* h) -> TObject* { return as<TThreadHolder>(h)->thread.GetTool(); }},
    {"TPEX_.FCmd", [] { return static_cast<TElement*>(new TPEX_); },
     [](TElement* h) -> TElement* {
       auto* interpreter = new TCommandLine;
       as<TPEX_>(h)->SetCmd(interpreter);
       return interpreter;
     },
     [](TElement* h) -> TObject* { return as<TPEX_>(h)->GetCmd(); }},
    {"TAddElement.FElementToAdd", [] { return static_cast<TElement*>(new TAddElement); },
     [](TElement* h) -> TElement* {
       auto* e = new TStringElement;
       h->SetPropertyStringByName("ElementToAdd", ObjectToText(e));
       return e;
     },
     [](TElement* h) -> TObject* {
       return TextToObject(h->GetPropertyStringByName("ElementToAdd"));
     }},
    {"TExpressionCreator.FVars", [] { return static_cast<TElement*>(new TCondCreator); },
     [](TElement* h) -> TElement* {
       auto* vars = new TOwnerEntity;
       as<TCondCreator>(h)->SetVars(vars);
       return vars;
     },
     [](TElement* h) -> TObject* { return as<TCondCreator>(h)->GetVars(); }},
    {"TExpressionCreator.FLocalVars", [] { return static_cast<TElement*>(new TCondCreator); },
     [](TElement* h) -> TElement* {
       auto* vars = new TOwnerEntity;
       as<TCondCreator>(h)->SetLocalVars(vars);
       return vars;
     },
     [](TElement* h) -> TObject* { return as<TCondCreator>(h)->GetLocalVars(); }},
};

class ElementRefFields : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    RegisterScriptClasses();
  }
};

// Set the field, free the element it names, read the field.
TEST_F(ElementRefFields, EveryScriptFieldThatDoesNotOwnReadsNilOnceItsElementIsFreed) {
  test::CheckFieldRefCases(fieldCases);
}

} // namespace
} // namespace kuv
