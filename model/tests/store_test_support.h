// Shared pieces of the element-store tests: a class of every stored kind, a
// recording report, the fixture, a small tree of probes and a
// property-by-property comparison of two trees.
#pragma once

#include "model/class_registry.h"
#include "model/element_store.h"
#include "model/elements.h"
#include "model/tests/test_support.h"
#include "platform/application.h"
#include "platform/tests/test_folder.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kuv::test {

enum class TWood : uint8_t { Spruce, Pine, Beech };
inline const std::vector<std::string> woodNames = {"wSpruce", "wPine", "wBeech"};

// One stored property of every kind the store writes, with defaults that
// are not zero for some, plus a write-only command.
class TStoreProbe : public TOwnerEntity {
  KUV_CLASS(TStoreProbe)
public:
  int32_t FInt = 0;
  uint8_t FByte = 0;
  int64_t FBig = 0;
  bool FFlag = false;
  bool FTrueByDefault = true;
  TWood FWood = TWood::Spruce;
  uint32_t FSet = 0;
  uint8_t FLetter = 0;
  char16_t FWide = 0;
  double FRatio = 0;
  std::string FShort, FText;
  std::string FDefaulted = "výchozí";
  TElement* FRef = nullptr;
  TElement* FOther = nullptr;
  int32_t FCommand = 0;
  void SetCommand(int32_t v) { FCommand = v; }
  int32_t GetFailing() const {
    if (FInt == 666) throw EConvertError("broken getter");
    return 0;
  }
  void SetFailing(int32_t) {}
};

inline TStoreProbe* probe(const char* name = nullptr) {
  auto* p = new TStoreProbe;
  if (name) p->SetName(name);
  return p;
}

class TUnregisteredProbe;

// Registers the test classes once.
void RegisterStoreTestClasses();

// Collects texts and progress instead of posting messages.
class TRecordingReport : public TStoreReport {
public:
  void Text(const std::string& text) override { Texts.push_back(text); }
  void StartProgress(const std::string& text, int64_t maximum) override {
    Starts.push_back(text);
    Maximum = maximum;
  }
  void Progress(int64_t position) override { Positions.push_back(position); }
  void ProgressText(const std::string& text) override { ProgressTexts.push_back(text); }
  void EndProgress() override { ++Ends; }
  void PumpMessages() override { ++Pumps; }
  bool Has(const std::string& part) const {
    for (const std::string& t : Texts)
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> Texts, Starts, ProgressTexts;
  std::vector<int64_t> Positions;
  int64_t Maximum = 0;
  int Ends = 0, Pumps = 0;
};

// The fixture of the store tests: the test classes registered, a recording
// report, and no message left in the queue for the next test.
class StoreTest : public ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    RegisterStoreTestClasses();
  }
  void TearDown() override {
    ClearMessageQueue();
    ModelTest::TearDown();
  }

  TRecordingReport report;
};

// The same with a folder of the test's own, removed after it.
class StoreFolderTest : public StoreTest {
protected:
  void SetUp() override {
    StoreTest::SetUp();
    dir = MakeTestFolder("kuv_store_");
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    StoreTest::TearDown();
  }

  std::filesystem::path dir;
};

// A root over two probes a and b that both hold one child named "sdílený".
// The caller owns the root (and through it the rest).
struct TProbeTree {
  TStoreProbe* root;
  TStoreProbe* a;
  TStoreProbe* b;
  TOwnerElement* shared;
};

inline TProbeTree probeTree(const char* rootName, const char* aName, const char* bName) {
  TProbeTree tree{probe(rootName), probe(aName), probe(bName), new TOwnerElement};
  tree.shared->SetName("sdílený");
  tree.a->AddElement(tree.shared);
  tree.b->AddElement(tree.shared);
  tree.root->AddElement(tree.a);
  tree.root->AddElement(tree.b);
  return tree;
}

// Values of the ordinal kinds and a float that lie at the edges of their
// encodings.
inline void setEdgeValues(TStoreProbe* p) {
  p->FInt = -123456;
  p->FByte = 250;
  p->FFlag = true;
  p->FTrueByDefault = false;
  p->FWood = TWood::Beech;
  p->FSet = 0b10101;
  p->FLetter = 0xE8; // the code of "è"
  p->FWide = u'ř';
  p->FRatio = std::numeric_limits<double>::denorm_min();
}

// Compares a saved tree with a loaded one, property by property, for every
// property the store writes. A reference to an element of the saved tree
// must lead to that element's counterpart; a reference outside it to an
// element outside the loaded tree with equal content.
class TreeComparison {
public:
  // Empty when equal; otherwise what differs, one line each.
  std::vector<std::string> Compare(TElement* saved, TElement* loaded) {
    pair(saved, loaded, "root");
    if (!diffs.empty()) return diffs;
    for (auto& [a, b] : counterpart) compareProperties(a, b, 0);
    return diffs;
  }

private:
  void pair(TElement* a, TElement* b, const std::string& path) {
    if (!a || !b) {
      if (a != b) diffs.push_back(path + ": one side is nil");
      return;
    }
    auto found = counterpart.find(a);
    if (found != counterpart.end()) {
      if (found->second != b) diffs.push_back(path + ": a shared element became two");
      return;
    }
    if (loadedSide.count(b)) {
      diffs.push_back(path + ": two elements became one");
      return;
    }
    counterpart.emplace(a, b);
    loadedSide.insert(b);
    if (a->ClassName() != b->ClassName()) {
      diffs.push_back(path + ": class " + a->ClassName() + " vs " + b->ClassName());
      return;
    }
    auto* ea = As<TEntity>(a);
    auto* eb = As<TEntity>(b);
    int na = ea ? ea->Count() : 0, nb = eb ? eb->Count() : 0;
    if (na != nb) {
      diffs.push_back(path + ": " + std::to_string(na) + " vs " + std::to_string(nb) + " children");
      return;
    }
    for (int i = 0; i < na; ++i)
      pair(ea->At(i), eb->At(i), path + "/" + std::to_string(i) + ":" + a->GetName());
  }

  void compareProperties(TElement* a, TElement* b, int depth) {
    const TClass* cls = a->ClassType();
    std::string where = a->GetName() + ".";
    for (const TPropInfo& p : cls->Props()) {
      if (!p.HasGetter() || !p.HasSetter() || !p.IsStoredByClass()) continue;
      switch (p.Kind) {
      case tkInteger:
      case tkEnumeration:
      case tkSet:
      case tkChar:
      case tkWChar:
        if (p.GetOrd(a) != p.GetOrd(b))
          diffs.push_back(where + p.Name + ": " + std::to_string(p.GetOrd(a)) + " vs " +
                          std::to_string(p.GetOrd(b)));
        break;
      case tkFloat: {
        double x = p.GetFloat(a), y = p.GetFloat(b);
        if (std::memcmp(&x, &y, sizeof x) != 0 && !(std::isnan(x) && std::isnan(y)))
          diffs.push_back(where + p.Name + ": float differs");
        break;
      }
      case tkString:
      case tkUString:
        if (p.GetStr(a) != p.GetStr(b))
          diffs.push_back(where + p.Name + ": \"" + p.GetStr(a) + "\" vs \"" + p.GetStr(b) + "\"");
        break;
      case tkClass: {
        auto* ta = As<TElement>(p.GetObj(a));
        auto* tb = As<TElement>(p.GetObj(b));
        if (!ta || !tb) {
          if (ta || tb) diffs.push_back(where + p.Name + ": nil on one side");
          break;
        }
        auto found = counterpart.find(ta);
        if (found != counterpart.end()) {
          if (found->second != tb) diffs.push_back(where + p.Name + ": refers to another element");
        } else if (loadedSide.count(tb)) {
          diffs.push_back(where + p.Name + ": outside element loaded as a tree element");
        } else if (depth < 8) {
          TreeComparison inner;
          for (auto& line : inner.Compare(ta, tb)) diffs.push_back(where + p.Name + "> " + line);
        }
        break;
      }
      default:
        break;
      }
    }
  }

  std::unordered_map<TElement*, TElement*> counterpart;
  std::unordered_set<TElement*> loadedSide;
  std::vector<std::string> diffs;
};

// A chain of owner entities, each the only child of the one before; the
// innermost is named "dno". The caller frees it with FreeChain.
inline TOwnerEntity* DeepChain(int depth) {
  auto* top = new TOwnerEntity;
  TOwnerEntity* last = top;
  for (int i = 1; i < depth; ++i) {
    auto* next = new TOwnerEntity;
    last->AddElement(next);
    last = next;
  }
  last->SetName("dno");
  return top;
}

// The depth of a chain (following first children) and its innermost element.
inline int ChainDepth(TElement* top, TElement** innermost = nullptr) {
  int depth = 0;
  TElement* e = top;
  for (TElement* next = top; next;) {
    e = next;
    ++depth;
    auto* entity = As<TEntity>(e);
    next = entity && entity->Count() > 0 ? entity->At(0) : nullptr;
  }
  if (innermost) *innermost = e;
  return depth;
}

// Frees a chain innermost first, so that no free goes deep.
inline void FreeChain(TElement* top) {
  std::vector<TElement*> chain;
  for (TElement* e = top; e;) {
    chain.push_back(e);
    auto* entity = As<TEntity>(e);
    e = entity && entity->Count() > 0 ? entity->At(0) : nullptr;
  }
  for (size_t i = chain.size(); i-- > 0;) delete chain[i];
}

} // namespace kuv::test
