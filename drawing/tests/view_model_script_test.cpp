// A view reading its model through the model-script classes, which live in a higher library and
// are reached by name: without them nothing is read; with them the view's limits go to the
// model builder and the built model becomes the view's.
#include "drawing/desktop.h"
#include "drawing/tests/drawing_test_support.h"
#include "geometry/features.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/tools.h"

namespace kuv {
namespace {

// Stand-ins of the model-script classes under their names.
class TModelScript : public TOwnerEntity {
  KUV_CLASS(TModelScript)
};
KUV_IMPLEMENT_CLASS(TModelScript, TOwnerEntity, "tests") {}

// What the builder was told at its last run.
struct TBuilderSeen {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool cut = false, compatible = false;
  TElement* input = nullptr;
};
TBuilderSeen last;

// Builds a model of one 100 x 40 rectangle from (300, 200) and keeps what it was told.
class TModelByScriptCreator : public TTool {
  KUV_CLASS(TModelByScriptCreator)
public:
  void DoIt() override {
    auto* model = new TRectEntity;
    model->SetName("built");
    auto* part = new TText;
    part->SetByDoubleRect({300, 200, 400, 240});
    model->AddAndUpdateRect(part);
    AddElement(model);
    SetOutput(model);
    last = {FMinX, FMinY, FMaxX, FMaxY, FCutLayer, FCompatibility30, GetInput()};
  }
  double FMinX = 0, FMinY = 0, FMaxX = 0, FMaxY = 0;
  bool FCutLayer = false, FCompatibility30 = false;
};
KUV_IMPLEMENT_CLASS(TModelByScriptCreator, TTool, "tests") {
  using T = TModelByScriptCreator;
  b.FieldFloat<&T::FMinX>("MinX");
  b.FieldFloat<&T::FMinY>("MinY");
  b.FieldFloat<&T::FMaxX>("MaxX");
  b.FieldFloat<&T::FMaxY>("MaxY");
  b.FieldBoolean<&T::FCutLayer>("CutLayer");
  b.FieldBoolean<&T::FCompatibility30>("Compatibility30");
}

class ViewModelScriptTest : public test::DrawingTest {};

TEST_F(ViewModelScriptTest, ModelReadThroughModelScriptClassesFoundByName) {
  TView view;
  view.SetByDoubleRect({0, 0, 0.1, 0.05});
  auto* kept = new TText;
  view.AddToModel(kept);
  TElement* model = view.GetModel();

  // The stand-ins below can take the names only in a process where the real
  // classes are not registered yet (an earlier test may register them all);
  // the exchange tests read a view's model through the real ones.
  if (GetRegisteredClass("TModelScript") || GetRegisteredClass("TModelByScriptCreator"))
    GTEST_SKIP() << "the model-script classes are registered in this process";

  // Without the model-script classes there is no script and nothing is read.
  ASSERT_EQ(GetRegisteredClass("TModelScript"), nullptr);
  ASSERT_EQ(GetRegisteredClass("TModelByScriptCreator"), nullptr);
  EXPECT_EQ(view.GetModelScript(), nullptr);
  EXPECT_EQ(GetPropObjectByName(&view, "ModelScript"), nullptr);
  view.AddToModelScript(nullptr);
  SetPropStringByName(&view, "ReadModel", "True");
  EXPECT_EQ(view.GetModel(), model);

  // The script's class alone: the view keeps a script, but without a
  // builder the model stays.
  RegisterElementClass(&TModelScript::StaticClass());
  TEntity* modelScript = view.GetModelScript();
  ASSERT_NE(modelScript, nullptr);
  EXPECT_EQ(modelScript->GetName(), "Model Script");
  EXPECT_EQ(view.GetModelScript(), modelScript) << "made once";
  view.ReadGraphics();
  EXPECT_EQ(view.GetModel(), model);

  // With the builder: at scale 0 nothing limits the data and the view
  // centres on the model it read.
  RegisterElementClass(&TModelByScriptCreator::StaticClass());
  view.ReadGraphics();
  TElement* read = view.GetModel();
  ASSERT_NE(read, model);
  EXPECT_EQ(read->GetName(), "VIEWMODEL");
  EXPECT_EQ(read->GetOwnersCount(), 1) << "the view owns it alone";
  EXPECT_EQ(view.IndexOf(model), -1) << "the previous model is let go";
  EXPECT_EQ(last.input, modelScript);
  EXPECT_TRUE(last.cut);
  EXPECT_TRUE(last.compatible);
  EXPECT_EQ(last.maxX, 0);
  EXPECT_DOUBLE_EQ(view.GetProjection()->GetCenter_X(), 350);
  EXPECT_DOUBLE_EQ(view.GetProjection()->GetCenter_Y(), 220);

  // At 1:1000 the builder loads only what the view shows.
  view.SetScale(1000);
  view.ReadGraphics();
  EXPECT_DOUBLE_EQ(last.minX, 300);
  EXPECT_DOUBLE_EQ(last.maxX, 400);
  EXPECT_DOUBLE_EQ(last.minY, 195);
  EXPECT_DOUBLE_EQ(last.maxY, 245);
  EXPECT_NE(view.GetModel(), read);
  for (TElement* released : {model, read}) {
    As<TEntity>(released)->FreeAll();
    delete released;
  }
}

} // namespace
} // namespace kuv
