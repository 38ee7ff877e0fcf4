// The owner lists of a quad tree's entries: a tree made at once adds its leaves to each entry's
// owners in the order its leaves are filled, and trees let go of ahead of freeing them leave every
// owner list, and free the elements, as freeing them entry by entry does.
#include "geometry/quad_tree.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/element_ref.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace kuv {
namespace {

// The line into the layer, in a feature or as it is; answers what the layer holds.
TElement* intoLayer(TEntity* layer, TPolyLineElement* line, bool inFeature) {
  TElement* held = line;
  if (inFeature) {
    auto* feature = new TGeometryElement;
    feature->SetGeometry(line);
    held = feature;
  }
  layer->AddElement(held);
  return held;
}

// The leaves in the order a tree made at once fills them: from the root,
// each cell's quarters taken from the last.
std::vector<TQTree*> leavesAsFilled(TQTree* root) {
  std::vector<TQTree*> leaves, pending{root};
  while (!pending.empty()) {
    TQTree* node = pending.back();
    pending.pop_back();
    if (node->GetIsLeaf()) {
      leaves.push_back(node);
      continue;
    }
    for (int k = 0; k < node->Count(); ++k) pending.push_back(As<TQTree>(node->At(k)));
  }
  return leaves;
}

std::vector<TEntity*> ownersOf(TElement* element) {
  std::vector<TEntity*> owners;
  for (int i = 0; i < element->GetOwnersCount(); ++i) owners.push_back(element->GetOwnerEntity(i));
  return owners;
}

// Each element's owners when the tree was made at once over them: those it
// had before, then every leaf holding it once per entry, as the leaves are filled.
std::map<TElement*, std::vector<TEntity*>>
ownersAfterFill(TQTree* tree, const std::map<TElement*, std::vector<TEntity*>>& before) {
  std::map<TElement*, std::vector<TEntity*>> owners = before;
  for (TQTree* leaf : leavesAsFilled(tree))
    for (int i = 0; i < leaf->Count(); ++i) owners[leaf->At(i)].push_back(leaf);
  return owners;
}

class QuadTreeOwners : public test::GeometryTest {};

// The lines of a layer, each in a feature but every third; a feature or a
// line may also be held by another entity, before the tree and after it.
struct OwnersCase {
  const char* name;
  int lines;
  int32_t maxLeafCount;
  bool shuffled;               // given in another order than they were made
  std::vector<int> givenAgain; // places given a second time at the end
};

TEST_F(QuadTreeOwners, ATreeMadeAtOnceAddsItsLeavesInTheOrderTheyAreFilled) {
  const OwnersCase cases[] = {
      {"in the order made", 600, 6, false, {}},
      {"shuffled", 600, 6, true, {}},
      {"some given twice", 600, 6, false, {5, 300, 5}},
      {"shuffled, some given twice", 3000, 8, true, {0, 1, 2999}},
  };
  for (const OwnersCase& c : cases) {
    std::mt19937 random(11);
    auto* layer = new TEntity;
    auto* other = new TEntity;
    std::vector<TElement*> features, lines;
    for (int i = 0; i < c.lines; ++i) {
      TPolyLineElement* line = test::RandomWalkLine(random, 400, 6, 8);
      TElement* feature = intoLayer(layer, line, i % 3 != 0);
      if (i % 5 == 0) other->AddElement(i % 2 ? feature : static_cast<TElement*>(line));
      features.push_back(feature);
      lines.push_back(line);
    }
    std::vector<TElement*> given = features;
    if (c.shuffled) std::shuffle(given.begin(), given.end(), random);
    for (int again : c.givenAgain) given.push_back(features[static_cast<size_t>(again)]);
    std::map<TElement*, std::vector<TEntity*>> before;
    for (TElement* e : features) before[e] = ownersOf(e);
    for (TElement* e : lines) before[e] = ownersOf(e);

    auto* tree = new TRectEntityQTree;
    tree->SetMaxLeafCount(c.maxLeafCount);
    tree->ExtendAll(given.data(), given.size());
    ASSERT_GT(tree->GetLeavesCount(), 20) << c.name;
    const auto expected = ownersAfterFill(tree, before);
    for (TElement* e : features) EXPECT_EQ(ownersOf(e), expected.at(e)) << c.name;

    // The copy of its cells with each feature's line in its place.
    std::vector<TElement*> to;
    for (TElement* e : given) {
      auto* feature = As<TGeometryElement>(e);
      to.push_back(feature ? feature->GetGeometry() : e);
    }
    auto* copy = new TRectEntityQTree;
    copy->SetMaxLeafCount(c.maxLeafCount);
    ASSERT_TRUE(copy->CopyCellsMapped(tree, given.data(), to.data(), to.size())) << c.name;
    const auto expectedLines = ownersAfterFill(copy, expected);
    for (TElement* e : lines) EXPECT_EQ(ownersOf(e), expectedLines.at(e)) << c.name;
    DestroyElement(tree);
    DestroyElement(copy);
    for (TElement* e : features) EXPECT_EQ(ownersOf(e), before.at(e)) << c.name;
    for (TElement* e : lines) EXPECT_EQ(ownersOf(e), before.at(e)) << c.name;
    delete other;
    delete layer;
  }
}

// Trees over the features of a layer and over their lines, and a third one
// over some of the features; elements that other entities hold too (before
// and after the trees), features the layer let go of (some only the trees
// hold), rectangle entities only the first tree holds.
struct ReleaseWorld {
  TEntity* layer = new TEntity;
  TEntity* other = new TEntity;
  std::vector<TElement*> features, lines, loose;
  std::vector<TElementRef<TElement>> alive;
  TRectEntityQTree* byFeatures = new TRectEntityQTree;
  TRectEntityQTree* byLines = new TRectEntityQTree;
  TRectEntityQTree* kept = new TRectEntityQTree;
  TRectEntityQTree* fresh = new TRectEntityQTree; // filled when the others go

  explicit ReleaseWorld(int count) {
    std::mt19937 random(5);
    for (int i = 0; i < count; ++i) {
      TPolyLineElement* line = test::RandomWalkLine(random, 300, 6, 6);
      TElement* feature = intoLayer(layer, line, i % 4 != 0);
      if (i % 7 == 0) other->AddElement(feature); // before the trees
      features.push_back(feature);
      lines.push_back(line);
    }
    for (int i = 0; i < count / 10; ++i) {
      auto* e = new TRectEntity;
      const double x = i * 3.0;
      e->SetByDoubleRect({x, x, x + 4, x + 4});
      loose.push_back(e);
    }
    std::vector<TElement*> given = features;
    given.insert(given.end(), loose.begin(), loose.end());
    for (auto* tree : {byFeatures, byLines, kept, fresh}) tree->SetMaxLeafCount(6);
    byFeatures->ExtendAll(given.data(), given.size());
    for (int i = 0; i < count; i += 3) other->AddElement(lines[static_cast<size_t>(i)]);
    byLines->ExtendAll(lines.data(), lines.size());
    for (int i = 0; i < count; i += 5) other->AddElement(features[static_cast<size_t>(i)]);
    std::vector<TElement*> some(features.begin(), features.begin() + count / 2);
    kept->ExtendAll(some.data(), some.size());
    // Let go of by the layer: one held by another entity too, one by the trees alone.
    layer->RemoveElement(features[10]);
    layer->RemoveElement(features[1502]);
    for (auto* group : {&features, &lines, &loose})
      for (TElement* e : *group) alive.emplace_back(e);
  }
  ~ReleaseWorld() {
    DestroyElement(fresh);
    DestroyElement(kept);
    delete other;
    delete layer;
  }

  // Which elements live, and the owners of each (the layer, the other
  // entity, a feature, a cell of the kept tree by its place), and the kept
  // tree's leaves.
  std::string Describe() {
    std::map<const TElement*, std::string> names{{layer, "L"}, {other, "O"}};
    for (size_t i = 0; i < features.size(); ++i)
      names.emplace(features[i], "F" + std::to_string(i));
    const std::vector<TQTree*> leaves = leavesAsFilled(kept);
    for (size_t i = 0; i < leaves.size(); ++i) names.emplace(leaves[i], "K" + std::to_string(i));
    if (fresh->Count() > 0) {
      const std::vector<TQTree*> filled = leavesAsFilled(fresh);
      for (size_t i = 0; i < filled.size(); ++i) names.emplace(filled[i], "N" + std::to_string(i));
    }
    std::map<const TElement*, std::string> places;
    std::string out;
    size_t place = 0;
    for (auto* group : {&features, &lines, &loose})
      for (TElement* e : *group) places.emplace(e, std::to_string(place++));
    for (size_t i = 0; i < alive.size(); ++i) {
      TElement* e = alive[i].Get();
      out += std::to_string(i) + (e ? ":" : ":gone");
      if (e)
        for (TEntity* owner : ownersOf(e)) {
          auto name = names.find(owner);
          out += " " + (name == names.end() ? std::string("?") : name->second);
        }
      out += "\n";
    }
    for (size_t i = 0; i < leaves.size(); ++i) {
      out += "K" + std::to_string(i) + ":";
      for (int k = 0; k < leaves[i]->Count(); ++k) out += " " + places[leaves[i]->At(k)];
      out += "\n";
    }
    return out;
  }
};

// Let go of while a new tree is filled with the layer's elements (the
// fill settling on a second thread meanwhile, as an editor's activation
// goes), the trees leave the same owners and free the same elements as
// their release entry by entry.
TEST_F(QuadTreeOwners, TreesLetGoOfAheadLeaveTheOwnersAsTheirReleaseDoes) {
  ReleaseWorld released(3000), letGo(3000);
  ASSERT_EQ(released.Describe(), letGo.Describe());
  // The layer's elements, one of them twice; the lines come through their features.
  auto fillOf = [](ReleaseWorld& w) {
    std::vector<TElement*> given(w.layer->Elements().begin(), w.layer->Elements().end());
    given.push_back(given[3]);
    return given;
  };
  const std::vector<TElement*> releasedFill = fillOf(released);
  released.fresh->ExtendAll(releasedFill.data(), releasedFill.size(), [&released] {
    DestroyElement(released.byFeatures);
    DestroyElement(released.byLines);
  });
  // The rectangle entities only the trees hold are listed too.
  const std::vector<TElement*> letGoFill = fillOf(letGo);
  std::vector<TElement*> listed = letGoFill;
  listed.insert(listed.end(), letGo.loose.begin(), letGo.loose.end());
  int entriesBefore = 0, entriesLeft = 0;
  letGo.fresh->ExtendAll(letGoFill.data(), letGoFill.size(), [&] {
    TQTree* trees[] = {letGo.byFeatures, letGo.byLines};
    entriesBefore = letGo.byFeatures->GetElements_Count();
    TQTree::LetGoOfListed(trees, 2, listed.data(), listed.size());
    entriesLeft = letGo.byFeatures->GetElements_Count();
    DestroyElement(letGo.byFeatures);
    DestroyElement(letGo.byLines);
  });
  // Left to the release: the rectangle entities and the features the layer let go of.
  EXPECT_LT(entriesLeft, entriesBefore / 4);
  EXPECT_GT(entriesLeft, 0);
  const std::string text = released.Describe();
  EXPECT_EQ(text, letGo.Describe());
  EXPECT_NE(text.find("\n10: O K"), std::string::npos) << "held by the others";
  EXPECT_NE(text.find("\n1502:gone"), std::string::npos) << "freed with the trees";
  EXPECT_NE(text.find("\n6000:gone"), std::string::npos) << "a rectangle entity freed with them";
}

} // namespace
} // namespace kuv
