// The cadastre elements: codes and multi-part areas, names and register kinds, finding and
// creating inside an area, group membership of parts, owner precedence and forest links.
#include "cadastre/cadastre_elements.h"

#include "cadastre/owners.h"
#include "cadastre/register_classes.h"
#include "forest/taxators.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/register_classes.h"
#include "model/sorted_entities.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace kuv {
namespace {

// The tests build small cadastral trees by hand and check them through the elements' getters,
// fields and properties set by name. The fixture registers the classes and makes an area numbered
// 690; most tests then take parcels from the area and parts from the parcel, and link groups,
// owners and forest units to them afterwards. Several values belong to the parcel though they are
// written through a part, so the checks often write on one level and read on another. gtest makes
// a new fixture object for each test, so the area starts empty every time.
class CadastreElementsTest : public ::testing::Test {
protected:
  // Runs before each test, so within one process the three register functions are called again and
  // again and must stand repetition. They come first because tests look classes up by name.
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterCadastreClasses();
    area = new Tgis_Katastr;
    area->SetCislo(690);
    // The area is handed to the holder, which outlives the test body; the raw pointer below is
    // only a shortcut to it.
    holder.AddElement(area);
  }
  // A parcel of the area with `parts` parts.
  Tgis_Parcela* parcelWithParts(int32_t number, int32_t pod, int parts) {
    // A parcel found under the same number is returned instead of a new one, and the loop would
    // then add to the parts it already has. Callers need an unused number if index 0 is to mean
    // the first new part.
    Tgis_Parcela* parcel = area->CreateParcelaCislo(number, pod, 0);
    for (int i = 0; i < parts; ++i) parcel->CreateParCast();
    return parcel;
  }
  // Indexes count from 0, while the part numbers in names count from 1. The result is not checked
  // for null, so the index must name an existing part.
  static Tgis_ParcelaCast* part(Tgis_Parcela* parcel, int index) {
    return As<Tgis_ParcelaCast>(parcel->At(index));
  }
  TOwnerEntity holder;
  Tgis_Katastr* area = nullptr;
};

TEST_F(CadastreElementsTest, ElementsCarryCodesAndGatherAreaParts) {
  for (const char* name :
       {"Tgis_Katastr", "Tgis_SkupinaParcel", "Tgis_Parcela", "Tgis_ParcelaCast"}) {
    // Created through the registry and handled through the common base, so the same checks run on
    // four unrelated levels of the tree.
    auto* element = As<Tgis_KatastralElement>(CreateElementByClassName(name));
    ASSERT_NE(element, nullptr) << name;
    element->SetPropertyStringByName("Barva", "-1");
    element->SetPropertyStringByName("Znacka", "5");
    EXPECT_EQ(element->FBarva, -1) << name;
    EXPECT_EQ(element->FZnacka, 5) << name;
    auto* first = new TAreaElement;
    first->AddXY(0, 0);
    first->AddXY(1, 0);
    first->AddXY(1, 1);
    auto* second = new TAreaElement;
    second->AddXY(5, 0);
    second->AddXY(6, 0);
    second->AddXY(6, 1);
    // The second area must join the first, not replace it: after both calls the geometry reads as
    // one TMultiAreaElement with a count of 2.
    element->AddGeometry(first);
    element->AddGeometry(second);
    auto* multi = As<TMultiAreaElement>(element->GetGeometry());
    ASSERT_NE(multi, nullptr) << name;
    EXPECT_EQ(multi->Count(), 2) << name;
    // The element was made by name and put under no owner, so the test has to delete it.
    delete element;
  }
}

TEST_F(CadastreElementsTest, AbstractBasesAreNotRegisteredAndListsHaveFixedNames) {
  // The bases cannot be looked up by name, yet they still take part in the class hierarchy, as the
  // InheritsFrom checks show.
  EXPECT_EQ(GetRegisteredClass("Tgis_KatastralElement"), nullptr);
  EXPECT_EQ(GetRegisteredClass("Tgis_ParcelaElement"), nullptr);
  EXPECT_TRUE(Tgis_ParcelaCast::StaticClass().InheritsFrom(&Tgis_ParcelaElement::StaticClass()));
  EXPECT_FALSE(Tgis_Katastr::StaticClass().InheritsFrom(&Tgis_ParcelaElement::StaticClass()));
  const struct {
    const char* cls;
    const char* name;
  } lists[] = {{"Tgis_SkupinyParcel", "Skupiny parcel"},
               {"Tgis_KParcely", "PARCELY K"},
               {"Tgis_Parcely", "Parcely"},
               {"Tgis_ParCasti", "Parcely_Cast"}};
  for (const auto& l : lists) {
    std::unique_ptr<TElement> list(CreateElementByClassName(l.cls));
    ASSERT_NE(list, nullptr) << l.cls;
    // Writing a name to these lists has no effect; they go on answering with their fixed one.
    list->SetName("other");
    EXPECT_EQ(list->GetName(), l.name);
  }
}

TEST_F(CadastreElementsTest, ParcelAndPartNames) {
  // The absolute name drops the sign, and the DTTO form also puts ".." for the number when there
  // is a subnumber: -125 with 3 gives "-125/3", "125/3" and "../3". Without a subnumber nothing is
  // shortened, so -48 gives "48" in both.
  const struct {
    int32_t cislo, pod;
    const char *name, *abs, *absDtto;
  } cases[] = {{125, 0, "125", "125", "125"},
               {125, 3, "125/3", "125/3", "../3"},
               {-125, 3, "-125/3", "125/3", "../3"},
               {-48, 0, "-48", "48", "48"}};
  for (const auto& c : cases) {
    Tgis_Parcela* parcel = parcelWithParts(c.cislo, c.pod, 1);
    EXPECT_EQ(parcel->GetName(), c.name);
    EXPECT_EQ(part(parcel, 0)->GetName(), c.name);
    EXPECT_EQ(part(parcel, 0)->GetPropertyStringByName("ParNameAbs"), c.abs);
    EXPECT_EQ(part(parcel, 0)->GetPropertyStringByName("ParNameAbsDTTO"), c.absDtto);
  }
  // A second part brings the part number into the name: 125/7 with two parts gives "125/7.1" and
  // "125/7.2", while a lone part above carries the parcel's name unchanged.
  Tgis_Parcela* two = parcelWithParts(125, 7, 2);
  EXPECT_EQ(part(two, 0)->GetName(), "125/7.1");
  EXPECT_EQ(part(two, 1)->GetName(), "125/7.2");
  EXPECT_EQ(part(two, 1)->GetPARCAST(), 2);
  part(two, 1)->SetName("8/2.5"); // names the parcel; the part number is not used
  EXPECT_EQ(two->GetName(), "8/2");

  const struct {
    const char* text;
    int32_t cislo, pod;
  } writes[] = {{"12/x", 12, 0}, {"abc", 0, 0}, {"12 / 4", 12, 4}, {"-3", -3, 0}};
  // The same parcel is rewritten each time, so a text without a usable subnumber must also reset
  // the old one: "-3" follows "12 / 4" and has to turn 4 into 0. Text that is no number gives 0,
  // and blanks around the slash do not matter.
  for (const auto& w : writes) {
    two->SetName(w.text);
    EXPECT_EQ(two->GetCislo(), w.cislo) << w.text;
    EXPECT_EQ(two->GetPARPOD(), w.pod) << w.text;
  }

  // A part with no parcel above it has to answer every getter with a substitute: "?" for names, -1
  // for the area and group numbers, "0" for owner codes.
  Tgis_ParcelaCast loose;
  EXPECT_EQ(loose.GetName(), "?");
  EXPECT_EQ(loose.GetParNameAbsDTTO(), "?");
  EXPECT_EQ(loose.GetPUPFL_Text(), "NE");
  EXPECT_EQ(loose.GetKU_KOD(), -1);
  EXPECT_EQ(loose.GetSKUPAR_CIS(), -1);
  EXPECT_EQ(loose.GetVlastnik(), "0");
  EXPECT_EQ(loose.GetMAJ_KOD(), "0");
  loose.SetLV(5); // dropped
  EXPECT_EQ(loose.GetLV(), 0);
  // The PK name is kept by the part itself, so unlike LV it survives without a parcel.
  loose.SetPKName("17/3");
  EXPECT_EQ(loose.GetPKName(), "17/3");
  EXPECT_EQ(loose.GetPKNameDtto(), "../3");
  loose.SetPKName("17");
  EXPECT_EQ(loose.GetPKName(), "17");
}

TEST_F(CadastreElementsTest, RegisterKindOfAParcelBothWays) {
  // The parcel stores only its sign and FPK, so seven codes fold into four on reading. Codes 3 and
  // 7 both leave 125 with FPK set and read back as 5; code 6 leaves -125 with FPK set and reads
  // back as 4.
  const struct {
    int code;
    int32_t cislo;
    bool pk;
    int readBack;
  } cases[] = {{1, -125, false, 1}, {2, 125, false, 2}, {3, 125, true, 5}, {4, -125, true, 4},
               {5, 125, true, 5},   {6, -125, true, 4}, {7, 125, true, 5}};
  // One parcel serves all rows, so each write must also undo the last one: code 4 turns 125 into
  // -125, and code 5 turns it back.
  Tgis_Parcela* parcel = parcelWithParts(125, 0, 0);
  for (const auto& c : cases) {
    parcel->SetPropertyIntByName("PAR_SKU_KN", c.code);
    EXPECT_EQ(parcel->GetCislo(), c.cislo) << c.code;
    EXPECT_EQ(parcel->FPK, c.pk) << c.code;
    EXPECT_EQ(parcel->GetPropertyIntByName("PAR_SKU_KN"), c.readBack) << c.code;
  }
}

TEST_F(CadastreElementsTest, RegisterKindOfAPartBothWays) {
  // The rows fix the precedence: FNEP gives 3 even with FGP set and a negative number; then FGP
  // gives 6 or 7 by the sign; then a nonzero FPKCIS gives 4 or 5; otherwise the sign alone gives 1
  // or 2.
  const struct {
    int32_t parcis, pkcis;
    bool gp, nep;
    int code;
  } reads[] = {{-5, 0, false, false, 1}, {5, 0, false, false, 2}, {5, 0, false, true, 3},
               {-5, 9, false, false, 4}, {5, 9, false, false, 5}, {-5, 9, true, false, 6},
               {5, 0, true, false, 7},   {-5, 0, true, true, 3}};
  for (const auto& r : reads) {
    Tgis_Parcela* parcel = parcelWithParts(r.parcis, 0, 1);
    Tgis_ParcelaCast* p = part(parcel, 0);
    p->FPKCIS = r.pkcis;
    p->FGP = r.gp;
    p->FNEP = r.nep;
    EXPECT_EQ(p->GetPAR_SKU_KN(), r.code) << r.parcis << " " << r.pkcis;
    // Turns 5 into 501 and -5 into -499. Otherwise the next row with 5 would get this parcel back
    // and add a second part to it. Repeated 501s do no harm, since only 5 and -5 are asked for.
    parcel->SetCislo(parcel->GetCislo() * 100 + 1); // unique numbers for the next case
  }

  Tgis_Parcela* parcel = parcelWithParts(-125, 0, 1);
  Tgis_ParcelaCast* p = part(parcel, 0);
  p->FGP = true;
  // A write through the part reaches both levels: FNEP and FGP change on the part, the sign and
  // FPK on the parcel.
  p->SetPropertyIntByName("PAR_SKU_KN", 3);
  EXPECT_TRUE(p->FNEP);
  EXPECT_FALSE(p->FGP);
  EXPECT_EQ(parcel->GetCislo(), 125);
  EXPECT_TRUE(parcel->FPK);
  EXPECT_EQ(p->GetPAR_SKU_KN(), 3);
  // Code 2 clears the parcel's FPK but leaves FNEP, which outranks the rest on reading, so the
  // code still reads 3.
  p->SetPAR_SKU_KN(2); // NEP stays
  EXPECT_EQ(p->GetPAR_SKU_KN(), 3);
  EXPECT_FALSE(parcel->FPK);
  p->SetPAR_SKU_KN(6);
  EXPECT_TRUE(p->FGP);
  EXPECT_EQ(parcel->GetCislo(), -125);
}

TEST_F(CadastreElementsTest, FlagTextsAndValuesOfTheParcel) {
  Tgis_Parcela* parcel = parcelWithParts(-48, 2, 1);
  Tgis_ParcelaCast* p = part(parcel, 0);
  // These three writes go through the part but land in the parcel's fields. The area text may use
  // a decimal comma: "1,5" is stored as 1.5.
  p->SetPropertyStringByName("LV", "77");
  p->SetPropertyStringByName("Kultura", "10");
  p->SetPropertyStringByName("PAR_Vymera", "1,5");
  EXPECT_EQ(parcel->FLV, 77);
  EXPECT_EQ(parcel->FKultura, 10);
  EXPECT_DOUBLE_EQ(parcel->FVymera, 1.5);
  // Empty text counts as yes, and letter case does not matter for "ano"; "x" counts as no.
  // Whatever was written, the property reads back only as "ANO" or "NE".
  const struct {
    const char* text;
    bool flag;
  } cases[] = {{"ano", true}, {"", true}, {"NE", false}, {"A", true}, {"x", false}, {"Ano", true}};
  for (const char* prop : {"PUPFL_Text", "PUPFLc_Text", "ParZar_Text", "GP_Text", "NEP_TEXT"})
    for (const auto& c : cases) {
      p->SetPropertyStringByName(prop, c.text);
      EXPECT_EQ(p->GetPropertyStringByName(prop), c.flag ? "ANO" : "NE") << prop << c.text;
    }
  // The last row, "Ano", left the flag set, and it is found on the parcel although it was written
  // through the part.
  EXPECT_TRUE(parcel->FPUPFL);
  p->SetPropertyStringByName("PK", "True");
  EXPECT_TRUE(parcel->FPK);
  EXPECT_EQ(p->GetPK_Text(), "NE"); // a part reads PK from its own PKCIS
  p->FPKCIS = 3;
  EXPECT_EQ(p->GetPK_Text(), "ANO");
}

TEST_F(CadastreElementsTest, AreaFindsAndCreatesGroupsAndParcels) {
  Tgis_SkupinaParcel* g1 = area->CreateSkupinaParcelCislo(1);
  Tgis_SkupinaParcel* g5 = area->CreateSkupinaParcelCislo(5);
  EXPECT_EQ(area->CreateSkupinaParcelCislo(5), g5);
  // The order in which the two arguments are evaluated is not fixed: whichever call runs first
  // makes group 0 and the other finds it. The text "0" is thus taken as a number, not a comment.
  EXPECT_EQ(area->CreateSkupinaParcelComment("0"), area->CreateSkupinaParcelCislo(0));
  EXPECT_EQ(area->CreateSkupinaParcelComment(""), area->GetSkupinaParcelCislo(0));
  // The fourth group after 1, 5 and 0, hence number 4 below.
  Tgis_SkupinaParcel* commented = area->CreateSkupinaParcelComment("Les u cesty");
  EXPECT_EQ(commented->GetCislo(), 4); // the list's count after adding; no check of numbers used
  // Comments are compared without regard to case.
  EXPECT_EQ(area->GetSkupinaParcelComment("LES U CESTY"), commented);
  EXPECT_EQ(area->GetSkupinaParcelComment("jiný"), nullptr);

  // Here -1 stands for any former area in the search; a parcel created this way stores 0, as the
  // next check shows.
  Tgis_Parcela* p = area->CreateParcelaCislo(125, 3, -1, g1);
  EXPECT_EQ(p->GetKATUZE_KOD_PUV(), 0);
  EXPECT_EQ(p->GetSkupinaParcel(), g1);
  EXPECT_EQ(p->GetKatastr(), area);
  EXPECT_EQ(area->CreateParcelaCislo(125, 3, 0, g5), p); // found: unchanged
  EXPECT_EQ(p->GetSkupinaParcel(), g1);
  Tgis_Katastr other;
  Tgis_SkupinaParcel* foreign = other.CreateSkupinaParcelCislo(9);
  Tgis_Parcela* q = area->CreateParcelaCislo(126, 0, 0, foreign);
  EXPECT_EQ(q->GetSkupinaParcel(), nullptr); // the group of another area is not joined

  // The group's own finder compares the former area exactly.
  EXPECT_EQ(g1->GetParcelaCislo(125, 3, 0), p);
  EXPECT_EQ(g1->GetParcelaCislo(125, 3, -1), nullptr);
  // The group's own creator keeps the -1 as given, where the area's turned it into 0, and the new
  // parcel belongs to the group without being placed in the area.
  Tgis_Parcela* own = g1->CreateParcelaCislo(7, 0, -1);
  EXPECT_EQ(own->GetKATUZE_KOD_PUV(), -1);
  EXPECT_EQ(own->GetKatastr(), nullptr);

  area->FCislo_ = 700;
  // The write itself is the command: even "False" exchanges the two numbers, 690 and 700. Parcels
  // read them through the area, so their codes change too.
  area->SetPropertyStringByName("SwapCislo", "False");
  EXPECT_EQ(area->GetCislo(), 700);
  EXPECT_EQ(area->GetCislo_(), 690);
  EXPECT_EQ(p->GetKU_KOD(), 700);
  EXPECT_EQ(p->GetKU_KOD_(), 690);
  EXPECT_FALSE(area->GetNoParcela());
  // The other area has a group but no parcel.
  EXPECT_TRUE(other.GetNoParcela());
}

// The index behind finding a parcel by number answers as the walk in list
// order does, through duplicates, key changes, removals, insertions and
// reordering.
TEST_F(CadastreElementsTest, FindingByNumberMatchesTheWalkInListOrder) {
  // The reference answer: the first match in list order wins, and a negative former area matches
  // any.
  auto walk = [&](int32_t cis, int32_t pod, int32_t former) -> Tgis_Parcela* {
    Tgis_KParcely* list = area->GetParcely();
    for (int i = 0; list && i < list->Count(); ++i)
      if (auto* p = As<Tgis_Parcela>(list->At(i)); p && p->GetCislo() == cis &&
                                                   p->GetPARPOD() == pod &&
                                                   (former < 0 || p->GetKATUZE_KOD_PUV() == former))
        return p;
    return nullptr;
  };
  const int32_t keys[][3] = {{125, 3, 0}, {125, 3, 5}, {125, 3, 0}, {-125, 3, 0}, {125, 0, 0},
                             {1, 1, 7},   {1, 1, 7},   {1, 1, 0},   {2, 0, 0}};
  for (const auto& k : keys) {
    // Built by hand because CreateParcelaCislo would return the parcel it finds, and the duplicate
    // keys this test needs would not arise.
    auto* parcel = new Tgis_Parcela;
    parcel->SetCislo(k[0]);
    parcel->SetPARPOD(k[1]);
    parcel->SetKATUZE_KOD_PUV(k[2]);
    area->SetNextParcela(parcel);
  }
  // Compares pointers, so finding an equal but later duplicate fails. The 60 lookups include
  // absent keys such as number 3, and they put the index to use before each following change,
  // which a stale index would not survive.
  auto checkAll = [&](const char* step) {
    for (int32_t cis : {125, -125, 1, 2, 3})
      for (int32_t pod : {0, 1, 3})
        for (int32_t former : {-1, 0, 5, 7})
          EXPECT_EQ(area->GetParcelaCislo(cis, pod, former), walk(cis, pod, former))
              << step << ": " << cis << "/" << pod << "\\" << former;
  };
  checkAll("built");
  Tgis_KParcely* list = area->GetParcely();
  // The parcel at 0 was 125/3 with former area 0. The first match for that key is now the one at
  // 2, and for 1/1 this parcel comes ahead of those at 5 to 7.
  As<Tgis_Parcela>(list->At(0))->SetName("1/1"); // the first of its key now
  checkAll("renamed");
  As<Tgis_Parcela>(list->At(6))->SetKATUZE_KOD_PUV(5);
  // Code 2 makes the number positive, so -125/3 becomes one more duplicate of 125/3.
  As<Tgis_Parcela>(list->At(3))->SetPAR_SKU_KN(2);
  checkAll("former area and sign changed");
  TOwnerEntity removed; // keeps the parcel taken out of the list
  // Added to its second owner before it leaves the list, so it is not left without one in between.
  removed.AddElement(list->At(0));
  list->RemoveElement(list->At(0));
  checkAll("first removed");
  auto* inserted = new Tgis_Parcela;
  inserted->SetCislo(125);
  inserted->SetPARPOD(3);
  // Every later parcel moves up one place, and the new one must now win over the older 125/3 when
  // any former area will do.
  list->InsertElement(0, inserted);
  checkAll("inserted in front");
  // Position 2 now holds the original third parcel, 125/3 with former area 0, so the answer for
  // that key has to move on to another duplicate.
  list->FreeElement(list->At(2));
  area->CreateParcelaCislo(3, 0, 0);
  checkAll("freed and created");

  // A longer shuffled list with many duplicates, reordered and changed.
  std::mt19937 random(7);
  for (int i = 0; i < 400; ++i) {
    auto* parcel = new Tgis_Parcela;
    // The remainder is converted to signed before 2 is subtracted, giving -2 to 2. With three
    // subnumbers and two former areas there are 30 possible keys for 400 parcels, so duplicates
    // are certain. The fixed seed repeats the same sequence in every run.
    parcel->SetCislo(int32_t(random() % 5) - 2);
    parcel->SetPARPOD(int32_t(random() % 3));
    parcel->SetKATUZE_KOD_PUV(int32_t(random() % 2) * 5);
    area->SetNextParcela(parcel);
  }
  checkAll("many");
  for (int i = 0; i < 50; ++i) {
    int at = int(random() % uint32_t(list->Count()));
    As<Tgis_Parcela>(list->At(at))->SetCislo(int32_t(random() % 5) - 2);
    if (i % 10 == 0) { // reordered in place, as the model's Sort does
      TSortElementsBy2Integers sort;
      // Rounds 0, 20 and 40 sort by PARPOD, 10 and 30 by the former area. Sorting changes which
      // duplicate comes first without touching a key, so the index cannot rely on key changes
      // alone.
      sort.SetPropertyName(i % 20 == 0 ? "PARPOD" : "KATUZE_KOD_PUV");
      sort.SetPropertyName1("PARCIS");
      sort.SetInput(list);
      sort.DoIt();
      sort.SetInput(nullptr);
    }
    checkAll("shuffled");
  }
}

TEST_F(CadastreElementsTest, PartsMovingBetweenGroups) {
  Tgis_SkupinaParcel* g1 = area->CreateSkupinaParcelCislo(1);
  Tgis_SkupinaParcel* g2 = area->CreateSkupinaParcelCislo(2);
  Tgis_Parcela* single = parcelWithParts(10, 0, 1);
  // With only one part the whole parcel moves, and the part gets no group link of its own.
  part(single, 0)->SetSkupinaParcel(g1);
  EXPECT_EQ(single->GetSkupinaParcel(), g1);
  EXPECT_EQ(part(single, 0)->GetPCSkupinaParcel(), nullptr);
  part(single, 0)->SetSkupinaParcel(g2);
  EXPECT_EQ(single->GetSkupinaParcel(), g2);
  EXPECT_TRUE(g1->GetNoParcela());

  Tgis_Parcela* parcel = parcelWithParts(11, 0, 2);
  parcel->SetSkupinaParcel(g1);
  Tgis_ParcelaCast* a = part(parcel, 0);
  Tgis_ParcelaCast* b = part(parcel, 1);
  a->SetSkupinaParcel(g2); // the parcel leaves its group, each part sits in its own
  EXPECT_EQ(parcel->GetSkupinaParcel(), nullptr);
  EXPECT_EQ(a->GetPCSkupinaParcel(), g2);
  EXPECT_EQ(b->GetPCSkupinaParcel(), g1);
  EXPECT_EQ(a->GetSkupinaParcel(), g2);
  EXPECT_EQ(b->GetSkupinaParcel(), g1);
  // The group still reaches the part left behind, though the parcel itself is no longer in it.
  EXPECT_EQ(g1->GetFirstParCast(), b);
  EXPECT_EQ(a->GetSKUPAR_CIS(), 2);
  b->SetSkupinaParcel(g2); // both in g2: the parcel joins g2, own links cleared
  EXPECT_EQ(parcel->GetSkupinaParcel(), g2);
  EXPECT_EQ(a->GetPCSkupinaParcel(), nullptr);
  EXPECT_EQ(b->GetPCSkupinaParcel(), nullptr);
  EXPECT_TRUE(g1->GetNoParcast());
  EXPECT_TRUE(g2->GetNoParcast());
  EXPECT_EQ(b->GetSkupinaParcel(), g2);

  // A parcel without group: a part moving alone takes the other part's
  // group as none.
  Tgis_Parcela* free = parcelWithParts(12, 0, 2);
  part(free, 1)->SetSkupinaParcel(g1);
  EXPECT_EQ(part(free, 1)->GetPCSkupinaParcel(), g1);
  EXPECT_EQ(part(free, 0)->GetSkupinaParcel(), nullptr);
  EXPECT_EQ(free->GetSkupinaParcel(), nullptr);
}

TEST_F(CadastreElementsTest, OwnerPrecedenceAndSameOwner) {
  Tgis_Majitele owners;
  Tgis_Majitel* m1 = owners.CreateMajitelCislo("1234");
  Tgis_Majitel* m2 = owners.CreateMajitelCislo("7");
  Tgis_Majitel* ku = owners.CreateMajitelCislo("A12");
  Tgis_SkupinaParcel* group = area->CreateSkupinaParcelCislo(1);
  // An empty group has no owner and LV 0, yet counts as having the same owner throughout, since
  // nothing in it differs.
  EXPECT_EQ(group->GetMajitel(), nullptr);
  EXPECT_EQ(group->GetLV(), 0);
  EXPECT_TRUE(group->GetSameMajitel());
  EXPECT_FALSE(group->GetForestConnected());

  Tgis_Parcela* parcel = parcelWithParts(1, 0, 3);
  parcel->SetSkupinaParcel(group);
  parcel->FLV = 44;
  EXPECT_EQ(group->GetLV(), 44);
  part(parcel, 1)->SetMajitel(m1); // the first part without owner is not compared
  part(parcel, 2)->SetMajitel(m1);
  EXPECT_TRUE(parcel->GetSameMajitel());
  EXPECT_EQ(parcel->GetMajitel(), nullptr); // the first part's owner
  part(parcel, 2)->SetMajitel(m2);
  EXPECT_FALSE(parcel->GetSameMajitel());
  EXPECT_FALSE(group->GetSameMajitel());
  // Replaces the parts' former owners on both sides: m1 now lists the last part, and m2 is left
  // with none.
  group->SetMajitel(m1); // down to every part
  EXPECT_TRUE(parcel->GetSameMajitel());
  EXPECT_TRUE(group->GetSameMajitel());
  EXPECT_EQ(group->GetMajitel(), m1);
  EXPECT_EQ(m1->IndexOf(part(parcel, 2)) >= 0, true);
  EXPECT_EQ(m2->Count(), 0);
  EXPECT_EQ(part(parcel, 0)->GetPropertyStringByName("Vlastnik"), "1234");
  // The owner's number is read in two pieces: "1234" gives kind 1 and code "234", and "A12"
  // further down gives kind 0 and code "12".
  EXPECT_EQ(part(parcel, 0)->GetPropertyIntByName("MAJ_DRUH"), 1);
  EXPECT_EQ(part(parcel, 0)->GetPropertyStringByName("MAJ_KOD"), "234");

  // The area's owner hides the parts' own links without overwriting them, which is why m1 shows
  // again once it is removed.
  area->SetMajitel(ku); // the area's owner wins everywhere in it
  for (int i = 0; i < 3; ++i) EXPECT_EQ(part(parcel, i)->GetMajitel(), ku);
  EXPECT_EQ(parcel->GetMajitel(), ku);
  EXPECT_EQ(group->GetMajitel(), ku);
  EXPECT_EQ(group->GetPropertyIntByName("MAJ_DRUH"), 0);
  EXPECT_EQ(group->GetPropertyStringByName("MAJ_KOD"), "12");
  EXPECT_TRUE(part(parcel, 0)->GetIsKUMajitel());
  area->SetMajitel(nullptr);
  EXPECT_EQ(parcel->GetMajitel(), m1);

  TGis_OLHs managers;
  TGis_OLH* olh = managers.CreateOLH_ID("L1");
  olh->FJmeno = "Jan";
  olh->FPrijmeni = "Les";
  parcel->SetOLH(olh);
  EXPECT_EQ(group->GetOLH(), olh);
  EXPECT_EQ(group->GetPropertyStringByName("OLH_Name"), "Jan Les");
  EXPECT_TRUE(group->GetSameOLH());
  // The owners and managers are locals and are destroyed before the fixture's holder. Emptying the
  // area here takes the parts and their links away while both lists still exist.
  area->FreeAll();
}

TEST_F(CadastreElementsTest, ForestLinksOfAGroup) {
  Tgis_SkupinaParcel* group = area->CreateSkupinaParcelCislo(1);
  TOwnerEntity forest; // the stand side holds its units
  auto* stand = new TOwnerEntity;
  auto* standGroup = new TOwnerEntity;
  // Both units get an owner of their own, so dropping the group's links later does not leave them
  // without one.
  forest.AddElement(stand);
  forest.AddElement(standGroup);
  group->SetNextPorost(stand);
  // Linking the same stand twice counts once.
  group->SetNextPorost(stand);
  group->SetNextSkupina(standGroup);
  ASSERT_NE(group->GetPorosty(), nullptr);
  EXPECT_EQ(group->GetPorosty()->Count(), 1);
  EXPECT_TRUE(group->GetForestConnected());
  group->RemovePorost(stand);
  EXPECT_TRUE(group->GetNoPorosty());
  // The link to standGroup is enough to keep the group connected.
  EXPECT_TRUE(group->GetForestConnected());
  // Here the value matters: "False" leaves the links alone and "True" drops them, after which the
  // list itself is gone and not merely empty.
  group->SetPropertyStringByName("Disconnect", "False");
  EXPECT_FALSE(group->GetNoSkupiny());
  group->SetPropertyStringByName("Disconnect", "True");
  EXPECT_TRUE(group->GetNoSkupiny());
  EXPECT_EQ(group->GetSkupiny(), nullptr);
  EXPECT_FALSE(group->GetForestConnected());
  EXPECT_EQ(standGroup->GetOwnersCount(), 1); // the links go, the units stay
}

TEST_F(CadastreElementsTest, AreasOfParcelsAndParts) {
  Tgis_Parcela* parcel = parcelWithParts(1, 0, 2);
  double x = 0;
  // Two squares with a side of 10, at x 0 to 10 and 20 to 30, with register areas 0.5 and 1.5.
  for (int i = 0; i < 2; ++i, x += 20) {
    auto* ring = new TAreaElement;
    for (auto [dx, dy] : {std::pair{0.0, 0.0}, {0.0, 10.0}, {10.0, 10.0}, {10.0, 0.0}})
      ring->AddXY(x + dx, dy);
    part(parcel, i)->AddGeometry(ring);
    part(parcel, i)->SetVymera(0.5 + i);
  }
  // The absolute value keeps the check independent of the ring's direction. Two squares of 100
  // make 200, which is 0.02 ha.
  EXPECT_DOUBLE_EQ(std::abs(part(parcel, 0)->GetPlocha()), 100);
  EXPECT_DOUBLE_EQ(std::abs(parcel->GetPlocha()), 200);
  EXPECT_DOUBLE_EQ(std::abs(parcel->GetPlocha_ha()), 0.02);
  EXPECT_DOUBLE_EQ(part(parcel, 1)->GetMultiVymera(), 2);
  EXPECT_TRUE(part(parcel, 0)->GetMultiparcela());
  parcel->SetAddVymera(0.25);
  EXPECT_DOUBLE_EQ(parcel->GetVymera(), 0.25); // not derived from the parts
  // The point 25,5 lies in the second square; 15,5 falls in the gap between the two.
  EXPECT_EQ(parcel->GetParCastByXY(25, 5), part(parcel, 1));
  EXPECT_EQ(parcel->GetParCastByXY(15, 5), nullptr);
}

TEST_F(CadastreElementsTest, PartsOfAParcelByTheirRegisterNumbers) {
  Tgis_Parcela* parcel = parcelWithParts(1, 0, 0);
  Tgis_ParcelaCast* a = parcel->CreateParcastPKCislo(5, 1);
  Tgis_ParcelaCast* b = parcel->CreateParcastPKCisloDil(5, 1, 2);
  // Only b gets the flag, which lets the searches below tell it from a, with the same 5/1.
  b->FGP = true;
  EXPECT_EQ(parcel->CreateParcastDil(2), b); // found by its part number
  Tgis_ParcelaCast* d = parcel->CreateParcastDil(4);
  EXPECT_EQ(d->FPK_Dil, 4);
  EXPECT_EQ(parcel->CreateParcastPKCislo(5, 1), a);
  EXPECT_NE(b, a);
  // The last argument says whether FGP is compared, the one before it which value is wanted. With
  // true, true the search passes over a and gives b; with false, false the flag is ignored.
  EXPECT_EQ(parcel->GetParcastPKCislo(5, 1, true, true), b);
  // The search starts after the given part, so a leads to b, and b leads to nothing.
  EXPECT_EQ(parcel->GetNextParcastPKCislo(a, 5, 1, false, false), b);
  EXPECT_EQ(parcel->GetNextParcastPKCislo(b, 5, 1, false, false), nullptr);
  EXPECT_EQ(parcel->GetNextParcastDil(b, 2, false, false), nullptr);
  EXPECT_EQ(parcel->GetNextParcastDil(nullptr, 2, false, false), b);
  Tgis_ParcelaCast stranger; // not a child: the search starts from the first
  EXPECT_EQ(parcel->GetNextParcastDil(&stranger, 2, false, false), b);
  EXPECT_EQ(parcel->GetNextParcastPKCisloDil(nullptr, 5, 1, 2, false, true), nullptr);
  EXPECT_EQ(parcel->GetNextParcastPKCisloDil(a, 5, 1, 2, true, true), b);
  // The part with number 4 exists, but its FGP is not set.
  EXPECT_EQ(parcel->GetParcastDil(4, true, true), nullptr);
}

} // namespace
} // namespace kuv
