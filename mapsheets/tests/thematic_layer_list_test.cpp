// The layer list window: pictures by kind and data, switching layers, colour clicks, the review
// script, and the drawing order changed by dragging.
#include "mapsheets/thematic/thematic_layer_list.h"

#include "mapsheets/tests/sheet_test_support.h"
#include "mapsheets/tests/thematic_test_support.h"
#include "mapsheets/thematic/layer_pictures.h"
#include "mapsheets/thematic/thematic_maps.h"
#include "model/property_access.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_image_list.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_tree_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

// Checks the layer list window against a small map of four layers: pictures, ticks, name colours,
// clicks and dragging. SetUp builds a data tree, a map whose layers name the children of that
// tree, and an editor whose form the tests drive directly. Changes made in the window go to the
// map's layers, while the review script travels as a message to mainTool, which records it. Tests
// therefore call ProcessMessages before they look at its Scripts.
class LayerListWindow : public test::SheetTest {
protected:
  void SetUp() override {
    SheetTest::SetUp();
    SetMainThread();
    world->AttachToApplication(); // messages without a receiver reach its main tool
    mainTool = new TThematicMessageSpy;
    world->SetMainTool(mainTool);
    data = new TRectEntity;
    data->SetName("Data");
    world->AddElement(data);
    for (const char* name : {"LIN_cesty", "ARE_porosty", "Ortofoto"}) {
      auto* layer = new TRectEntity;
      layer->SetName(name);
      data->AddElement(layer);
    }
    // The other two data layers stay empty, which lets the tests tell a layer with elements from
    // one without.
    As<TEntity>(data->At(0))->AddElement(new TRectEntity); // roads have an element
    maps = new TThematicMaps;
    maps->SetLayersPath("Data");
    SetPropStringByName(maps, "NewMap", "Porosty");
    map = maps->GetLastMap();
    // The last name has no counterpart under "Data", so that layer's data is missing.
    for (const char* name : {"LIN_cesty", "ARE_porosty", "Ortofoto", "TXT_chybi"})
      SetPropStringByName(map, "NewLayer", name);
    As<TThematicLayer>(map->At(2))->SetSwitchedOff(true);
    maps->SetMapName("porosty");
    maps->SetReset(true);
    editor = new TThematicMaps_Editor;
    editor->SetOnReviewScript("KUV\\Review.PEX");
    editor->SetInput(maps);
    form = editor->GetListForm();
  }
  void TearDown() override {
    // The editor goes before the maps it has as its input.
    DestroyElement(editor);
    DestroyElement(maps);
    world->SetMainTool(nullptr); // the world frees the main tool it held
    // Messages still waiting must not reach the next test.
    ClearMessageQueue();
    SheetTest::TearDown();
  }
  TThematicLayer* layer(int i) { return As<TThematicLayer>(map->At(i)); }
  std::vector<std::string> layerNames() {
    std::vector<std::string> names;
    for (int i = 0; i < map->Count(); ++i) names.push_back(map->At(i)->GetName());
    return names;
  }

  TThematicMessageSpy* mainTool = nullptr;
  TRectEntity* data = nullptr;
  TThematicMaps* maps = nullptr;
  TThematicMap* map = nullptr;
  TThematicMaps_Editor* editor = nullptr;
  TTematicMap_Editor_Form* form = nullptr;
};

TEST_F(LayerListWindow, PicturesNamesAndTicksOfTheChosenMap) {
  ASSERT_EQ(form->MapList->GetSelectedIndex(), 0);
  TGuiListView* list = form->ListLayers;
  ASSERT_EQ(list->ItemCount(), 4);
  // Roads: a line layer with data; stands: an empty area layer (greyed
  // though switched on); the raster switched off; a text layer without data.
  const int32_t pictures[] = {1, 2 + 7, 0 + 7, 4 + 7};
  const bool ticked[] = {true, true, false, true};
  // Black is a layer with data that is switched on, grey an empty or switched-off one, red one
  // whose data is missing. The tick follows the switch alone, so the empty stands stay ticked.
  const int32_t names[] = {clBlack, RGB(170, 170, 170), RGB(170, 170, 170), clRed};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list->ItemImage(i), pictures[i]) << i;
    EXPECT_EQ(list->GetItemChecked(i), ticked[i]) << i;
    EXPECT_EQ(form->NameColor(i), names[i]) << i;
    EXPECT_EQ(list->GetItemTextColor(i), names[i]) << i;
  }
  EXPECT_TRUE(form->MapList->GetItemBold(0)) << "the chosen map in bold";
  list->SetSelectedIndex(1);
  EXPECT_TRUE(list->GetItemBold(1));
  EXPECT_FALSE(list->GetItemBold(0));
  layer(0)->SetAsText(true);
  // Shown as text, the line layer changes from picture 1 to 5.
  EXPECT_EQ(TTematicMap_Editor_Form::LayerPicture(layer(0)), 5);
  // Without this a review still in the queue would go unnoticed.
  ProcessMessages();
  EXPECT_TRUE(mainTool->Scripts.empty()) << "filling runs no review";
}

// The window's title before a map is chosen is its own name, then with the map's; a set that shows
// no map yet opens on its first map, and the map shown stays as it was.
TEST_F(LayerListWindow, WithoutAShownMapTheListOpensOnTheFirstMap) {
  // An editor that never got an input shows the bare title.
  auto* fresh = new TThematicMaps_Editor;
  ASSERT_NE(fresh->GetListForm()->Window(), nullptr);
  EXPECT_EQ(fresh->GetListForm()->Window()->GetCaption(), "Vrstvy map");
  DestroyElement(fresh);
  maps->SetMapName("");
  // Setting the input again fills the window anew, now with no map chosen.
  editor->SetInput(maps);
  EXPECT_EQ(form->MapList->GetSelectedIndex(), 0);
  EXPECT_EQ(form->ListLayers->ItemCount(), 4);
  EXPECT_EQ(form->Window()->GetCaption(), "Vrstvy map: Porosty");
  // Opening on the first map is a matter of the window: the name is not written back to the set.
  EXPECT_EQ(maps->GetMapName(), "");
}

// The pictures the lists show: a map beside each map, and for the layers
// seven kinds, each different, followed by the same seven greyed: drawn
// where the kind is drawn, in light greys only.
TEST_F(LayerListWindow, KindPicturesAndTheirGreyedCopies) {
  ASSERT_NE(form->ImageList1, nullptr);
  EXPECT_EQ(form->ImageList1->Count(), 1);
  EXPECT_EQ(form->ImageList1->GetWidth(), 25);
  TGuiImageList* kinds = form->ImageList2;
  ASSERT_NE(kinds, nullptr);
  ASSERT_EQ(kinds->Count(), 2 * kLayerPictureGrey);
  EXPECT_EQ(kinds->GetWidth(), 22);
  EXPECT_EQ(kinds->GetHeight(), 22);
  auto drawnAt = [&](int32_t index, int32_t x, int32_t y) {
    // A pixel counts as drawn when it differs from the picture's transparent colour; the mask
    // leaves the top byte out of the comparison.
    return (kinds->Image(index).Pixel(x, y) & 0xFFFFFF) !=
           (kinds->TransparentColor(index) & 0xFFFFFF);
  };
  for (int32_t kind = 0; kind < kLayerPictureGrey; ++kind) {
    SCOPED_TRACE(kind);
    const TBitmap& picture = kinds->Image(kind);
    const TBitmap& grey = kinds->Image(kind + kLayerPictureGrey);
    int drawn = 0, coloured = 0;
    for (int32_t y = 0; y < 22; ++y)
      for (int32_t x = 0; x < 22; ++x) {
        ASSERT_EQ(drawnAt(kind, x, y), drawnAt(kind + kLayerPictureGrey, x, y)) << x << "," << y;
        if (!drawnAt(kind, x, y)) continue;
        ++drawn;
        const TColor c = picture.Pixel(x, y), g = grey.Pixel(x, y);
        // Counts the pixels whose three channels are not all equal, that is, those that are not
        // grey.
        coloured += (c & 0xFF) != ((c >> 8) & 0xFF) || (c & 0xFF) != ((c >> 16) & 0xFF);
        EXPECT_EQ(g & 0xFF, (g >> 8) & 0xFF);
        EXPECT_EQ(g & 0xFF, (g >> 16) & 0xFF);
        EXPECT_GE(g & 0xFF, 128u);
      }
    EXPECT_GT(drawn, 20);
    // These two kinds may be drawn without colour, so they are left out of the check.
    if (kind != lpOther && kind != lpTexts) {
      EXPECT_GT(coloured, 0) << "a kind in colour";
    }
    // Comparing with the earlier kinds alone still covers each pair once.
    for (int32_t other = 0; other < kind; ++other) {
      bool differs = false;
      for (int32_t y = 0; y < 22 && !differs; ++y)
        for (int32_t x = 0; x < 22 && !differs; ++x)
          differs = kinds->Image(other).Pixel(x, y) != picture.Pixel(x, y);
      EXPECT_TRUE(differs) << other;
    }
  }
}

TEST_F(LayerListWindow, TickingSwitchesTheLayerAndRunsTheReview) {
  TGuiListView* list = form->ListLayers;
  list->ToggleItem(2);
  ProcessMessages();
  EXPECT_TRUE(layer(2)->GetSwitchedOff()) << "ignored until the window shows";
  // Takes back the tick set while the window was hidden, so that the next toggle, with the window
  // showing, ticks the layer and does not untick it.
  list->ToggleItem(2);
  editor->SetVisible(true);
  list->ToggleItem(2);
  ProcessMessages();
  EXPECT_FALSE(layer(2)->GetSwitchedOff());
  EXPECT_EQ(list->ItemImage(2), 0) << "ticking an other layer (7 when greyed) shows picture 0";
  // One entry: the two toggles made while hidden asked for no review.
  EXPECT_EQ(mainTool->Scripts, (std::vector<std::string>{"KUV\\Review.PEX"}));
  list->ToggleItem(0);
  ProcessMessages();
  EXPECT_TRUE(layer(0)->GetSwitchedOff());
  // The roads have data, so their picture is greyed by the switch alone: 1 + 7 = 8, and back to 1
  // when ticked again.
  EXPECT_EQ(list->ItemImage(0), 1 + 7);
  list->ToggleItem(0);
  EXPECT_EQ(list->ItemImage(0), 1);
  editor->SetOnReviewScript("");
  mainTool->Scripts.clear();
  editor->SetReview(true);
  ProcessMessages();
  EXPECT_TRUE(mainTool->Scripts.empty()) << "no script, no review";
}

TEST_F(LayerListWindow, ColourColumnClicks) {
  editor->SetVisible(true);
  // Five pixels past the first column, so inside the colour column.
  const int32_t colour = form->ListLayers->ColumnWidth(0) + 5;
  form->ColorColumnClick(0, 10, 0);
  EXPECT_FALSE(layer(0)->GetUseColor()) << "the name column changes nothing";
  form->ColorColumnClick(0, colour, 0);
  EXPECT_TRUE(layer(0)->GetUseColor());
  // The answer for the colour dialog has to be queued before the click that opens it. That click
  // passes 1 as its last argument, where the one before passed 0 and just turned the colour on.
  ui.ColorAnswers.push_back(clGreen);
  form->ColorColumnClick(0, colour, 1);
  EXPECT_EQ(layer(0)->GetColor(), clGreen);
  ProcessMessages();
  // Turning the colour on and choosing it ran one review each; the click on the name ran none.
  EXPECT_EQ(mainTool->Scripts.size(), 2u);
  mainTool->Scripts.clear();
  form->ColorColumnClick(2, colour, 0);
  ProcessMessages();
  EXPECT_TRUE(layer(2)->GetUseColor());
  EXPECT_TRUE(mainTool->Scripts.empty()) << "a switched-off layer needs no redraw";
}

TEST_F(LayerListWindow, DraggedLayerChangesTheDrawingOrder) {
  form->ListLayers->SetSelectedIndex(3);
  // The selected layer moves to the row it is dropped on, and the others move down.
  form->DropOn(0);
  EXPECT_EQ(layerNames(),
            (std::vector<std::string>{"TXT_chybi", "LIN_cesty", "ARE_porosty", "Ortofoto"}));
  EXPECT_EQ(form->ListLayers->ItemCaption(0), "TXT_chybi");
  form->ListLayers->SetSelectedIndex(1);
  // A drop on no row, -1, moves the layer to the end.
  form->DropOn(-1);
  EXPECT_EQ(layerNames(),
            (std::vector<std::string>{"TXT_chybi", "ARE_porosty", "Ortofoto", "LIN_cesty"}));
  // Still one owner: the layer was moved, not added a second time.
  EXPECT_EQ(map->At(3)->GetOwnersCount(), 1);
  // Dragged with the mouse: dropped on the row of the first layer.
  editor->SetVisible(true);
  ProcessMessages();
  TGuiListView* list = form->ListLayers;
  int32_t firstRow = -1;
  // Searches for a height that hits the first row, so the test does not depend on where the rows
  // begin.
  for (int32_t y = 0; y < 300 && firstRow < 0; ++y)
    if (list->ItemAt(5, y) == 0) firstRow = y;
  ASSERT_GE(firstRow, 0);
  list->SetSelectedIndex(3);
  // A text other than the list's own drag text is refused and moves nothing, though a layer is
  // selected.
  EXPECT_FALSE(DropGuiText(*list, "něco jiného", 5, firstRow));
  ASSERT_TRUE(DropGuiText(*list, list->DragText(3), 5, firstRow));
  EXPECT_EQ(layerNames(),
            (std::vector<std::string>{"LIN_cesty", "TXT_chybi", "ARE_porosty", "Ortofoto"}));
  editor->SetMapListVisible(false);
  EXPECT_FALSE(form->MapList->GetVisible());
}

} // namespace
} // namespace kuv
