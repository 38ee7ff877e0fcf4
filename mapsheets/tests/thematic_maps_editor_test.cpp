// The thematic maps dialog: the map list, one frame per layer by kind, the frames' controls on
// the layers, and the redraw it asks of the map window.
#include "mapsheets/thematic/thematic_maps_editor.h"

#include "mapsheets/tests/sheet_test_support.h"
#include "mapsheets/tests/thematic_test_support.h"
#include "mapsheets/thematic/thematic_maps.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "platform/application.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/gui/gui_tree_controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kuv {

// Drives the thematic maps dialog against a fixed model and checks both directions: layer settings
// that show up in the frames, and clicks on the frames that change the layers. SetUp builds the
// map set and makes a message spy the world's main tool. Each test hands the set to an editor and
// calls run, which executes the modal dialog with the test's checks inside its show hook. The form
// is looked at only from that hook, so expectations on controls sit in the lambda and the editor
// is deleted after run returns.
KUV_IMPLEMENT_CLASS(TThematicMessageSpy, TTechnology, "ThematicTests") {}

namespace {

class ThematicMapsDialog : public test::SheetTest {
protected:
  // The finished map "Porosty" holds six elements, because the connection goes in at index 0 ahead
  // of the five layers: 0 connection, 1 Plochy, 2 Linie, 3 Texty, 4 TILE_Ortofoto, 5 WMS. The
  // tests index the frames by these numbers, so moving or adding an element shifts them.
  void SetUp() override {
    SheetTest::SetUp();
    SetMainThread();
    world->AttachToApplication(); // messages without a receiver reach its main tool
    mainTool = new TThematicMessageSpy;
    world->SetMainTool(mainTool);
    maps = new TThematicMaps;
    maps->SetName("MAPS");
    SetPropStringByName(maps, "NewMap", "Porosty");
    // Taken before the second NewMap below; after that, GetLastMap would give "Prazdna" and the
    // layers would land in the wrong map.
    TThematicMap* map = maps->GetLastMap();
    for (const char* name : {"Plochy", "Linie", "Texty", "TILE_Ortofoto", "WMS"})
      SetPropStringByName(map, "NewLayer", name);
    layer("Linie")->SetLayerType("LIN");
    layer("Linie")->SetLinePoints(true);
    layer("Texty")->SetAsText(true);
    layer("Texty")->SetItemsString("Cislo,Druh");
    layer("Texty")->SetPropertyName("Druh");
    layer("Texty")->SetTextSize(2.5);
    layer("TILE_Ortofoto")->SetSetupScript("KUV\\Tiles.PEX");
    layer("TILE_Ortofoto")->SetColor(clRed);
    layer("WMS")->SetSetupScript("KUV\\Wms.PEX");
    auto* connection = new TThematicConnection;
    connection->SetName("Cizi_CONNECT");
    connection->SetConnectionType(1);
    map->InsertElement(0, connection);
    SetPropStringByName(maps, "NewMap", "Prazdna");
    // The map was created as "Porosty", and the first test expects index 0 to be selected for this
    // spelling, so map names match without regard to case.
    maps->SetMapName("POROSTY");
  }
  void TearDown() override {
    // The set was never added to the world, so nothing else frees it; the editors got it only as
    // input and leave it alive.
    DestroyElement(maps);
    world->SetMainTool(nullptr); // the world frees the main tool it held
    ClearMessageQueue();
    SheetTest::TearDown();
  }

  // A layer of the map "Porosty".
  TThematicLayer* layer(const char* name) {
    // Map 0 is "Porosty" because SetUp creates it first. The result is the live layer, so a test
    // can read back what a frame wrote.
    return As<TThematicLayer>(As<TEntity>(maps->At(0))->FindElementName(name));
  }

  // Runs the dialog; `inside` sees the form while it is shown.
  void run(TThematicMapsEditor* editor, std::function<void(TThematicMapsEditor_Form*)> inside) {
    // The hook must be in place before DoIt, since the form is inspected while that modal call is
    // still running.
    ui.OnShowModal = [&](TGuiForm*) { inside(editor->GetEditorForm()); };
    ui.ModalAnswers.push_back(mrCancel);
    editor->DoIt();
    // The hook captures this call's parameters by reference, so it must not outlive the call.
    ui.OnShowModal = nullptr;
  }

  // Makes one string per frame, such as "ThematicLayer_2 lines Linie", so a single comparison
  // covers order, kind and label. The subclasses are tried before the LayerConnection flag, and
  // whatever matches none of the three counts as "plain".
  static std::vector<std::string> frameKinds(TThematicMapsEditor_Form* form) {
    std::vector<std::string> kinds;
    for (TThematicLayerEditor_Frame* frame : form->Frames()) {
      std::string kind = dynamic_cast<TThematicLayerTextEditor_Frame*>(frame)    ? "text"
                         : dynamic_cast<TThematicLinesLayerEditor_Frame*>(frame) ? "lines"
                         : frame->LayerConnection                                ? "connection"
                                                                                 : "plain";
      kinds.push_back(frame->GetName() + " " + kind + " " + frame->l_LayerName->GetCaption());
    }
    return kinds;
  }

  // Whether each layer of the map "Porosty" is switched off, in the map's order.
  std::vector<bool> switchedOff() {
    std::vector<bool> off;
    auto* map = As<TEntity>(maps->At(0));
    // The connection is no TThematicLayer and adds no entry, so six elements give five values.
    for (int i = 0; i < map->Count(); ++i)
      if (auto* l = As<TThematicLayer>(map->At(i))) off.push_back(l->GetSwitchedOff());
    return off;
  }

  TThematicMaps* maps = nullptr;
  TThematicMessageSpy* mainTool = nullptr;
};

TEST_F(ThematicMapsDialog, FramesByLayerKindInTheMapsOrder) {
  auto* editor = new TThematicMapsEditor;
  editor->SetInput(maps);
  editor->SetAddCaption("(nastavení)");
  // The other expectations run inside the lambda and would be skipped silently if the form never
  // appeared; this flag turns that into a failure.
  bool shown = false;
  run(editor, [&](TThematicMapsEditor_Form* form) {
    shown = true;
    EXPECT_EQ(form->MapList->ItemCount(), 2);
    EXPECT_EQ(form->MapList->GetSelectedIndex(), 0);
    // Joins the chosen map's own name, a space and the added caption; the upper-case spelling from
    // SetUp does not show.
    EXPECT_EQ(editor->GetCaption(), "Porosty (nastavení)");
    EXPECT_EQ(frameKinds(form),
              (std::vector<std::string>{
                  "ThematicLayer_0 connection Cizi_CONNECT", "ThematicLayer_1 plain Plochy",
                  "ThematicLayer_2 lines Linie", "ThematicLayer_3 text Texty",
                  "ThematicLayer_4 plain TILE_Ortofoto", "ThematicLayer_5 plain WMS"}));
    const auto& frames = form->Frames();
    // A connection without layers: active, no colour use; switching it changes nothing.
    EXPECT_TRUE(GetChecked(*frames[0]->cb_Active));
    EXPECT_FALSE(GetChecked(*frames[0]->cb_UseColor));
    ClickControl(*frames[0]->cb_Active);
    EXPECT_EQ(switchedOff(), std::vector<bool>(5, false));
    EXPECT_EQ(As<TEntity>(maps->At(0))->Count(), 6);
    // The tile layer: a half-width "Setup" beside the colour; another
    // layer with a setup script: the button alone.
    EXPECT_TRUE(frames[4]->b_Setup->GetVisible());
    EXPECT_EQ(frames[4]->b_Setup->GetWidth(), frames[4]->ColorPanel->GetWidth() / 2);
    EXPECT_TRUE(frames[4]->ColorPanel->GetVisible());
    EXPECT_EQ(frames[4]->ColorPanel->GetColor(), clRed);
    EXPECT_TRUE(frames[5]->b_Setup->GetVisible());
    EXPECT_FALSE(frames[5]->ColorPanel->GetVisible());
    EXPECT_FALSE(frames[5]->cb_UseColor->GetVisible());
    EXPECT_FALSE(frames[1]->b_Setup->GetVisible());
    // The line and text frames show their layers' settings.
    auto* lines = dynamic_cast<TThematicLinesLayerEditor_Frame*>(frames[2]);
    EXPECT_TRUE(GetChecked(*lines->cb_LinePoints));
    auto* text = dynamic_cast<TThematicLayerTextEditor_Frame*>(frames[3]);
    // "Cislo,Druh" is split at the comma into two choices.
    EXPECT_EQ(text->Combo->Count(), 2);
    EXPECT_EQ(text->ed_PropName->GetCaption(), "Druh");
    EXPECT_EQ(text->ed_Size->GetCaption(), "2,5");
    // A frame can be dragged and takes what is dropped on it, which changes nothing.
    for (TThematicLayerEditor_Frame* frame : frames) {
      EXPECT_FALSE(GuiDragText(*frame).empty()) << frame->GetName();
      EXPECT_TRUE(DropGuiText(*frame, GuiDragText(*frames[1]), 5, 5));
      EXPECT_TRUE(DropGuiText(*frame, "cokoli", 5, 5));
    }
    // The text of frame 1 was dropped on each frame, itself included, so a reorder or rename would
    // show here.
    EXPECT_EQ(frameKinds(form)[1], "ThematicLayer_1 plain Plochy");
    EXPECT_EQ(frameKinds(form)[2], "ThematicLayer_2 lines Linie");
    // Choosing the empty map: no frames.
    form->MapList->ClickItem(1);
    EXPECT_TRUE(form->Frames().empty());
  });
  EXPECT_TRUE(shown);
  delete editor;
}

TEST_F(ThematicMapsDialog, FrameControlsChangeTheLayers) {
  auto* editor = new TThematicMapsEditor;
  editor->SetInput(maps);
  run(editor, [&](TThematicMapsEditor_Form* form) {
    const auto& frames = form->Frames();
    // The box is the inverse of the layer's flag: Plochy starts switched on, so one click unchecks
    // it and SwitchedOff becomes true.
    ClickControl(*frames[1]->cb_Active);
    EXPECT_TRUE(layer("Plochy")->GetSwitchedOff());
    // A new colour while colour use is off: kept, use stays off.
    ui.ColorAnswers.push_back(clBlue);
    ClickGuiControl(*frames[1]->ColorPanel);
    EXPECT_EQ(layer("Plochy")->GetColor(), clBlue);
    EXPECT_FALSE(layer("Plochy")->GetUseColor());
    ClickControl(*frames[1]->cb_UseColor);
    EXPECT_TRUE(layer("Plochy")->GetUseColor());
    auto* lines = dynamic_cast<TThematicLinesLayerEditor_Frame*>(frames[2]);
    ClickControl(*lines->cb_SimpleLines);
    EXPECT_TRUE(layer("Linie")->GetSimpleLines());
    auto* text = dynamic_cast<TThematicLayerTextEditor_Frame*>(frames[3]);
    text->Combo->ChooseItem(0);
    EXPECT_EQ(layer("Texty")->GetPropertyName(), "Cislo");
    // Changing the caption is enough to write the size to the layer; no button has to confirm it.
    text->ed_Size->SetCaption("4");
    EXPECT_EQ(layer("Texty")->GetTextSize(), 4);
    // "Setup" posts the layer's script to the main tool, with the layer as its sender.
    ClickControl(*frames[4]->b_Setup);
    EXPECT_EQ(mainTool->Scripts, std::vector<std::string>{"KUV\\Tiles.PEX"});
    // ASSERT protects the index below: the spy fills Seen and Senders together, so one entry in
    // Seen means Senders[0] exists.
    ASSERT_EQ(mainTool->Seen, std::vector<int32_t>{tm_Run});
    EXPECT_EQ(mainTool->Senders[0], layer("TILE_Ortofoto"));
  });
  delete editor;
}

TEST_F(ThematicMapsDialog, ConnectionFrameActsOnEveryLayerInTheConnection) {
  auto* connection = As<TThematicConnection>(As<TEntity>(maps->At(0))->At(0));
  ASSERT_NE(connection, nullptr);
  std::vector<TThematicLayer*> inside;
  for (const char* name : {"Cizi_plochy", "Cizi_linie"}) {
    auto* l = new TThematicLayer;
    l->SetName(name);
    connection->AddElement(l);
    inside.push_back(l);
  }
  // Only the first layer departs from the defaults, so the frame's state can be traced to it and
  // not to the second.
  inside[0]->SetSwitchedOff(true);
  inside[0]->SetColor(clGreen);
  inside[0]->SetUseColor(true);
  auto* editor = new TThematicMapsEditor;
  editor->SetInput(maps);
  run(editor, [&](TThematicMapsEditor_Form* form) {
    TThematicLayerEditor_Frame* frame = form->Frames()[0];
    // A failing ASSERT leaves just this lambda; run still finishes and the editor is still
    // deleted.
    ASSERT_TRUE(frame->LayerConnection);
    // The first layer of the connection gives the frame its state.
    EXPECT_FALSE(GetChecked(*frame->cb_Active));
    EXPECT_EQ(frame->ColorPanel->GetColor(), clGreen);
    EXPECT_TRUE(GetChecked(*frame->cb_UseColor));
    // The click checks the box and writes the same value to both layers. Toggling each one by
    // itself would have switched Cizi_linie off, since it was on.
    ClickControl(*frame->cb_Active);
    for (TThematicLayer* l : inside) EXPECT_FALSE(l->GetSwitchedOff()) << l->GetName();
    ui.ColorAnswers.push_back(clBlue);
    ClickGuiControl(*frame->ColorPanel);
    // Colour use is on in this frame, so the new colour brings it along to Cizi_linie, where it
    // was off.
    for (TThematicLayer* l : inside) {
      EXPECT_EQ(l->GetColor(), clBlue) << l->GetName();
      EXPECT_TRUE(l->GetUseColor()) << l->GetName();
    }
    ClickControl(*frame->cb_UseColor);
    for (TThematicLayer* l : inside) EXPECT_FALSE(l->GetUseColor()) << l->GetName();
    // The layers of the map itself are left alone.
    EXPECT_EQ(switchedOff(), std::vector<bool>(5, false));
    EXPECT_FALSE(layer("Plochy")->GetUseColor());
  });
  delete editor;
}

TEST_F(ThematicMapsDialog, NoMapChosenWhenMapNameNamesNone) {
  maps->SetMapName("Chybi");
  auto* editor = new TThematicMapsEditor;
  editor->SetInput(maps);
  run(editor, [&](TThematicMapsEditor_Form* form) {
    // An unknown name does not fall back to the first map: -1 means no selection, and so there are
    // no frames.
    EXPECT_EQ(form->MapList->GetSelectedIndex(), -1);
    EXPECT_TRUE(form->Frames().empty());
  });
  delete editor;
}

TEST_F(ThematicMapsDialog, RedrawGoesToThePostToolsOwnersOrToItself) {
  auto* editor = new TThematicMapsEditor;
  editor->SetInput(maps);
  auto* window = new TThematicMessageSpy;
  auto* manager = new TThematicMessageSpy;
  // This makes window the owner that a redraw posted for manager goes to, and manager is released
  // with it at the end.
  window->AddElement(manager);
  run(editor, [&](TThematicMapsEditor_Form* form) {
    ClickControl(*form->b_OK());
    // The redraw is queued, so the spies can be read only after the queue has run.
    ProcessMessages();
    EXPECT_TRUE(window->Seen.empty()) << "no PostTool, nothing";
    editor->SetPostTool(manager);
    ClickControl(*form->b_OK());
    ProcessMessages();
    EXPECT_EQ(window->Seen, (std::vector<int32_t>{tm_Review}));
    editor->SetDirectPost(true);
    ClickControl(*form->b_OK());
    ProcessMessages();
    // Exactly one message after two redraws with manager as PostTool: the earlier one went to
    // window alone.
    EXPECT_EQ(manager->Seen, (std::vector<int32_t>{tm_Review}));
  });
  delete editor;
  delete window;
}

} // namespace
} // namespace kuv
