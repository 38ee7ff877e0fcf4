// Text annotations: the layer they find, the text they read from the feature owning their
// anchor, and the box of a leader segment.
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "mapsheets/register_classes.h"
#include "mapsheets/text_annotations.h"
#include "model/class_registry.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

class TextAnnotationsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterMapsheetsClasses();
    layer = new TGeometryAnnotationCollection;
    layer->SetElementClassName("TGeometryElement");
    layer->FPropertyName = "Name";
    layer->FAltPropertyName = "UID";
    feature = new TGeometryElement;
    feature->SetName("12a");
    feature->SetUID("u-7");
    anchor = new TPointElement;
    feature->SetGeometry(anchor);
    label = new TGeometryTextAnnotation;
    label->AddElement(anchor);
    layer->AddElement(label);
  }
  void TearDown() override {
    delete layer;
    delete feature;
  }
  TGeometryAnnotationCollection* layer = nullptr;
  TGeometryElement* feature = nullptr;
  TPointElement* anchor = nullptr;
  TGeometryTextAnnotation* label = nullptr;
};

TEST_F(TextAnnotationsTest, TextComesFromTheFeatureOwningTheAnchor) {
  EXPECT_EQ(label->GetGACollection(), layer);
  EXPECT_EQ(label->GetTextElement(), feature);
  EXPECT_EQ(label->GetPropertyStringByName("Text"), "12a");
  label->FAltText = true;
  EXPECT_EQ(label->GetText(), "u-7");
  layer->FAltPropertyName = "";
  EXPECT_EQ(label->GetText(), "???");
  label->FAltText = false;
  layer->FGProperty = true; // the anchor itself supplies the text
  EXPECT_EQ(label->GetTextElement(), anchor);
}

TEST_F(TextAnnotationsTest, NoLayerNoAnchorOrUnknownClassGiveAnEmptyText) {
  TGeometryTextAnnotation loose;
  EXPECT_EQ(loose.GetGACollection(), nullptr);
  EXPECT_EQ(loose.GetText(), "");
  EXPECT_FALSE(loose.FVisible) << "a new label is invisible";

  auto* bare = new TGeometryTextAnnotation;
  layer->AddElement(bare);
  EXPECT_EQ(bare->GetText(), "");

  layer->SetElementClassName("NoSuchClass");
  EXPECT_EQ(layer->FError, 1);
  EXPECT_EQ(layer->GetElementClass(), nullptr);
  EXPECT_EQ(label->GetText(), "");
  layer->SetElementClassName("tgeometryelement");
  EXPECT_EQ(layer->FError, 0);
  EXPECT_EQ(label->GetText(), "12a");
}

TEST_F(TextAnnotationsTest, NoGeometryLayerLabelsItsFirstChild) {
  layer->FNoGeometry = true;
  EXPECT_EQ(label->GetTextElement(), anchor);
  layer->FGProperty = false;
  layer->FPropertyName = "_ClassName";
  EXPECT_EQ(label->GetText(), "TPointElement");
}

TEST_F(TextAnnotationsTest, StyleBelowOneTakesTheLayersStyle) {
  layer->FStyle = 7;
  const struct { int32_t own, laidOut; } cases[] = {{3, 3}, {1, 1}, {0, 7}, {-2, 7}};
  for (const auto& c : cases) {
    label->FStyle = c.own;
    EXPECT_EQ(label->LayoutStyle(), c.laidOut) << c.own;
  }
  TGeometryTextAnnotation loose;
  EXPECT_EQ(loose.LayoutStyle(), 0);
}

TEST_F(TextAnnotationsTest, LeaderRectangleIsTheBoxOfItsSegment) {
  TAnnotationAbscissa leader;
  leader.SetPropertyStringByName("X1", "10");
  leader.SetPropertyStringByName("Y1", "50");
  leader.SetPropertyStringByName("X2", "-5");
  leader.SetPropertyStringByName("Y2", "20");
  leader.ResetAndUpdate();
  EXPECT_DOUBLE_EQ(leader.GetMinX(), -5);
  EXPECT_DOUBLE_EQ(leader.GetMinY(), 20);
  EXPECT_DOUBLE_EQ(leader.GetMaxX(), 10);
  EXPECT_DOUBLE_EQ(leader.GetMaxY(), 50);
}

TEST_F(TextAnnotationsTest, ClassesAreRegisteredForScripts) {
  for (const char* name : {"TGeometryTextAnnotation", "TGeometryAnnotationCollection",
                           "TAnnotationAbscissa", "TGeometryAnnotation"})
    EXPECT_NE(GetRegisteredClass(name), nullptr) << name;
}

} // namespace
} // namespace kuv
