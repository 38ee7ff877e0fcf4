// Owners, persons, ownership records, title deeds and forest managers: names, derived values,
// filling an owner from a person, and the find-create-copy rules of the lists.
#include "cadastre/owners.h"

#include "cadastre/register_classes.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Checks how owners, persons, ownership records and title deeds derive their names and codes, and
// how the owner and forest manager lists find, create and copy their entries. The fixture
// registers the model, geometry and cadastre classes before each test. Objects are linked with
// AddElement where a result depends on what they hang under, then read through getters or by
// property name. The lists keep a current entry that look-ups change as a side effect, so the
// order of calls matters in their tests. The two keyed look-up tests compare its answers with a
// plain walk and count how often it reads a number.
class OwnersTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterCadastreClasses();
  }
};

TEST_F(OwnersTest, OwnerKindAndCodeFromTheNumber) {
  // The first character gives the kind and the rest the code: "1234" splits into 1 and "234". "7"
  // leaves nothing for the code, which then reads "0". In "A12" the first character is no digit,
  // so the kind is 0 while the code is still "12".
  const struct {
    const char* cislo;
    int32_t druh;
    const char* kod;
  } cases[] = {{"1234", 1, "234"}, {"7", 7, "0"}, {"A12", 0, "12"}, {"", 0, "0"}};
  for (const auto& c : cases) {
    Tgis_Majitel owner;
    owner.SetPropertyStringByName("Cislo", c.cislo);
    owner.SetPropertyStringByName("MAJ_DRUH", "9"); // kept, not shown without FixMaj
    owner.SetPropertyStringByName("MAJ_KOD", "X");
    EXPECT_EQ(owner.GetPropertyLongIntByName("MAJ_DRUH"), c.druh) << c.cislo;
    EXPECT_EQ(owner.GetPropertyStringByName("MAJ_KOD"), c.kod) << c.cislo;
    // FixMaj switches both getters from the number to the stored values, so the 9 and the "X" must
    // have outlived the reads above.
    owner.SetPropertyStringByName("FixMaj", "True");
    EXPECT_EQ(owner.GetMAJ_DRUH(), 9) << c.cislo;
    EXPECT_EQ(owner.GetMAJ_KOD(), "X") << c.cislo;
  }
}

TEST_F(OwnersTest, OwnerNamesFromFullNameAndAddress) {
  Tgis_Majitel owner;
  owner.SetCislo("1234");
  owner.FJmeno = "Jan";
  owner.FPrijmeni = "Novák";
  owner.FAdresa = "Lesní 5";
  EXPECT_EQ(owner.GetName(), "1234");
  EXPECT_EQ(owner.GetFullName(), "Jan Novák");
  owner.FSwapJmeno = true;
  EXPECT_EQ(owner.GetFullName(), "Novák Jan");
  owner.FSwapJmeno = false;
  // With both flags the name is built from first name, surname and address, and the SetName that
  // follows has no visible effect.
  owner.FFullNameToName = true;
  owner.FAdresaToName = true;
  EXPECT_EQ(owner.GetName(), "Jan Novák Lesní 5");
  owner.SetName("other");
  EXPECT_EQ(owner.GetName(), "Jan Novák Lesní 5");
  owner.FPrijmeni.clear();
  owner.FAdresaToName = false;
  EXPECT_EQ(owner.GetName(), "Jan "); // the blank stays
}

TEST_F(OwnersTest, PersonAddressWithAndWithoutStreet) {
  const struct {
    // The slash appears just when both house numbers are given. Every filled part after the street
    // brings its own leading blank, so an address without a street starts with one, as in " 12/3
    // Brno" and " Brno".
    const char *street, *house, *orient, *part, *town, *district, *address;
  } cases[] = {
      {"Lesní", "12", "3", "", "Brno", "", "Lesní 12/3 Brno"},
      {"", "12", "3", "", "Brno", "", " 12/3 Brno"},
      {"Lesní", "", "3", "Líšeň", "Brno", "Brno-Líšeň", "Lesní 3 Líšeň Brno Brno-Líšeň"},
      {"Lesní", "12", "", "", "", "", "Lesní 12"},
      {"", "", "", "", "Brno", "", " Brno"},
  };
  for (const auto& c : cases) {
    Tgis_Person person;
    person.FNAZEV_ULICE = c.street;
    person.FCISLO_DOMOVNI = c.house;
    person.FCISLO_ORIENTACNI = c.orient;
    person.FCAST_OBCE = c.part;
    person.FOBEC = c.town;
    person.FMESTSKA_CAST = c.district;
    EXPECT_EQ(person.GetPropertyStringByName("Adresa_Full"), c.address) << c.address;
    Tgis_Majitel owner;
    owner.SetBy(&person);
    EXPECT_EQ(owner.FAdresa, c.address);
  }
}

TEST_F(OwnersTest, NamesOfPersonsSharesAndTitleDeeds) {
  Tgis_Person person;
  person.SetName("OS1");
  // The leading blank is deliberate: the full name has to come out trimmed.
  person.FJMENO = " Jan";
  person.FPRIJMENI = "Novák";
  EXPECT_EQ(person.GetName(), "OS1");
  EXPECT_EQ(person.FaID, "OS1");
  EXPECT_EQ(person.GetJmeno_Full(), "Jan Novák");
  // From here on the name comes from the person's names, and SetName no longer reaches FaID.
  person.FAutoName = true;
  person.SetName("ignored");
  EXPECT_EQ(person.FaID, "OS1");
  EXPECT_EQ(person.GetName(), "Jan Novák");

  Tgis_Vlastnictvi share;
  share.SetName("V1");
  share.FTYPRAV_KOD = 10;
  share.FPODIL_CITATEL = 1;
  share.FPODIL_JMENOVATEL = 2;
  EXPECT_EQ(share.GetName(), "V1");
  // The automatic name is right code, numerator and denominator: 10, 1 and 2 give "10-1/2".
  share.FAutoName = true;
  EXPECT_EQ(share.GetName(), "10-1/2");
  // A name set while FAutoName is on is dropped, so "V1" is back once the flag is off.
  share.SetName("V2");
  share.FAutoName = false;
  EXPECT_EQ(share.GetName(), "V1");

  tgis_Tel tel;
  tel.SetName("T1");
  tel.FKATUZE_KOD = 690;
  tel.FCISLO_TEL = 77;
  tel.FAutoName = true;
  EXPECT_EQ(tel.GetName(), "690-77");
}

TEST_F(OwnersTest, PartnersOfAJointPropertyAndOwnerFromAShare) {
  auto* joint = new Tgis_Person;
  joint->FaID = "BSM1";
  joint->FID_JE_1_PARTNER_BSM = "P1";
  joint->FID_JE_2_PARTNER_BSM = "P2";
  auto* p1 = new Tgis_Person;
  p1->FaID = "P1";
  auto* p2 = new Tgis_Person;
  p2->FaID = "p2"; // compared exactly: no match
  // The joint person hangs under both partners at once; an element may have several owners.
  p1->AddElement(joint);
  p2->AddElement(joint);
  EXPECT_EQ(joint->GetPartner1(), nullptr); // not "BSM"
  joint->FOPSUB_TYPE = "BSM";
  EXPECT_EQ(joint->GetPartner1(), p1);
  EXPECT_EQ(joint->GetPartner2(), nullptr);

  // An ownership record's person fills the owner; organisations name it.
  auto* share = new Tgis_Vlastnictvi;
  p1->AddElement(share);
  p1->FJMENO = "Eva";
  p1->FPRIJMENI = "Malá";
  p1->FOBEC = "Brno";
  Tgis_Majitel owner;
  owner.FComment = "kept";
  owner.FMAJ_DRUH = 4;
  // Needed to read the stored 4: without FixMaj the kind would come from the number, and "P1",
  // like "A12", does not start with a digit.
  owner.SetPropertyStringByName("FixMaj", "True");
  // The share carries no personal data itself. SetBy goes up to p1, the person holding it, and
  // takes the number from that person's FaID.
  owner.SetBy(share);
  EXPECT_EQ(owner.GetCislo(), "P1");
  EXPECT_EQ(owner.FJmeno, "Eva");
  EXPECT_EQ(owner.FPrijmeni, "Malá");
  EXPECT_EQ(owner.FAdresa, " Brno");
  EXPECT_EQ(owner.FComment, "kept");
  EXPECT_EQ(owner.GetMAJ_DRUH(), 4);
  // Once FNAZEV is filled it goes into FJmeno in place of the first name "Eva".
  p1->FNAZEV = "Lesy s.r.o.";
  owner.SetBy(p1);
  EXPECT_EQ(owner.FJmeno, "Lesy s.r.o.");
  owner.SetBy(nullptr);
  owner.SetBy(&owner); // no person: nothing changes
  EXPECT_EQ(owner.GetCislo(), "P1");

  // The title deed of an owner, and whether it has several owners.
  auto* tel = new tgis_Tel;
  share->AddElement(tel);
  auto* majitel = new Tgis_Majitel;
  // This completes the chain person, share, deed, owner. GetTel finds the deed above the owner,
  // and GetMultimajitel turns true when a second share, held by p2, gets the same deed.
  tel->AddElement(majitel);
  EXPECT_EQ(majitel->GetTel(), tel);
  EXPECT_FALSE(majitel->GetMultimajitel());
  auto* share2 = new Tgis_Vlastnictvi;
  p2->AddElement(share2);
  share2->AddElement(tel);
  EXPECT_TRUE(majitel->GetMultimajitel());
  // Everything else made with new hangs under p1 or p2, some of it under both, so it is left to
  // these two deletes.
  delete p1;
  delete p2;
}

TEST_F(OwnersTest, OwnerListFindsCreatesAndCopies) {
  Tgis_Majitele list;
  Tgis_Majitel* a = list.CreateMajitelCislo("1234");
  Tgis_Majitel* b = list.CreateMajitelCislo("abc");
  // Asking for a number already in the list returns that entry and makes it the current one.
  EXPECT_EQ(list.CreateMajitelCislo("1234"), a);
  EXPECT_EQ(list.GetActualMajitel(), a);
  EXPECT_EQ(list.GetMajitelCislo("ABC"), nullptr); // case matters
  // A failed look-up clears the current entry instead of leaving the previous one.
  EXPECT_EQ(list.GetActualMajitel(), nullptr);
  // Writing this property runs the look-up; its result is read from the current entry.
  list.SetPropertyStringByName("FindMajitelCislo", "abc");
  EXPECT_EQ(list.GetActualMajitel(), b);

  // A member is its own copy and leaves ActualMajitel alone.
  list.SetActualMajitel(nullptr);
  EXPECT_EQ(list.CreateMajitelByMajitel(a), a);
  EXPECT_EQ(list.GetActualMajitel(), nullptr);

  Tgis_Majitel outside;
  outside.SetCislo("1234");
  EXPECT_EQ(list.CreateMajitelByMajitel(&outside), a); // same number
  outside.SetCislo("5678");
  outside.FJmeno = "Jan";
  outside.FSwapJmeno = true;
  Tgis_Majitel* copy = list.CreateMajitelByMajitel(&outside);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, &outside);
  // The entries are a, b and the copy; the earlier match on "1234" added nothing.
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetActualMajitel(), copy);
  EXPECT_EQ(copy->FJmeno, "Jan");
  EXPECT_TRUE(copy->FSwapJmeno);
  EXPECT_EQ(copy->FMAJ_DRUH, 5); // derived values are copied as values
  EXPECT_EQ(copy->FMAJ_KOD, "678");

  list.SetPropertyStringByName("SortByCislo", "False");
  EXPECT_EQ(list.At(0), a);
  // Insertion order was "1234", "abc", "5678"; sorting puts the copy ahead of b.
  list.SetPropertyStringByName("SortByCislo", "True");
  EXPECT_EQ(list.At(0), a);
  EXPECT_EQ(list.At(1), copy);
  EXPECT_EQ(list.At(2), b);
}

// The look-up by number is keyed; it answers as the walk of the list in
// order does, whatever was done to the list or its owners' numbers since the
// last look-up: appends, inserts, entries exchanged or overwritten (as the
// sort does), owners taken out, put back, destroyed, renumbered, and numbers
// that several owners share.
TEST_F(OwnersTest, LookUpByNumberAnswersAsTheWalkOfTheList) {
  auto* list = new Tgis_Majitele;
  auto* keeper = new TOwnerEntity; // holds every owner made, so that none leaks
  // The fixed seed makes a run repeatable, so the step named in a failure can be reached again.
  std::mt19937 random(1302);
  // So few values make shared numbers frequent; the empty number takes part like the others.
  const std::vector<std::string> numbers = {"1", "2", "3", "15", "7", "", "A12"};
  auto pick = [&](size_t n) { return static_cast<int>(random() % n); };
  auto number = [&] { return numbers[static_cast<size_t>(pick(numbers.size()))]; };
  auto made = [&](const std::string& cislo) {
    auto* owner = new Tgis_Majitel;
    owner->SetCislo(cislo);
    keeper->AddElement(owner);
    return owner;
  };
  // The reference answer: the first owner in list order with that number, passing over entries of
  // another type.
  auto walked = [&](const std::string& cislo) -> Tgis_Majitel* {
    for (int i = 0; i < list->Count(); ++i)
      if (auto* owner = As<Tgis_Majitel>(list->At(i)); owner && owner->GetCislo() == cislo)
        return owner;
    return nullptr;
  };
  for (int step = 0; step < 400; ++step) {
    const int n = list->Count();
    switch (pick(9)) {
    case 0:
      list->CreateMajitelCislo(number());
      break;
    case 1:
      list->AddElement(made(number())); // may repeat a number
      break;
    case 2:
      // Position n is allowed too and puts the owner at the end.
      list->InsertElement(pick(static_cast<size_t>(n) + 1), made(number()));
      break;
    case 3:
      if (n > 0)
        if (auto* owner = As<Tgis_Majitel>(list->At(pick(static_cast<size_t>(n)))))
          owner->SetCislo(number());
      break;
    case 4:
      if (n > 1)
        list->ExchangeElementsIndex(pick(static_cast<size_t>(n)), pick(static_cast<size_t>(n)));
      break;
    case 5:
      if (n > 1) {
        const int a = pick(static_cast<size_t>(n)), b = pick(static_cast<size_t>(n));
        TElement* first = list->At(a);
        // After this Put one element may stand at two places and the other at none, a state that
        // sorting by overwriting passes through.
        list->Put(a, list->At(b));
        list->Put(b, first);
      }
      break;
    case 6:
      if (n > 0) { // out and back in: the count is as it was
        TElement* owner = list->At(pick(static_cast<size_t>(n)));
        list->RemoveElement(owner);
        // Either branch restores the count to n, so an index that judged its freshness by the
        // count alone would answer wrongly.
        if (random() % 2)
          list->AddElement(made(number()));
        else
          list->AddElement(owner);
      }
      break;
    case 7:
      // The destroyed owner may also be in keeper and must leave it as well, because keeper is
      // deleted at the end.
      if (n > 0) DestroyElement(list->At(pick(static_cast<size_t>(n))));
      break;
    // pick(9) yields 0 to 8, so this branch is 8.
    default: {
      auto* other = new TOwnerEntity; // no owner: never found
      keeper->AddElement(other);
      list->AddElement(other);
      break;
    }
    }
    for (const std::string& cislo : numbers) {
      ASSERT_EQ(list->GetMajitelCislo(cislo), walked(cislo)) << "step " << step << " " << cislo;
      ASSERT_EQ(list->GetActualMajitel(), walked(cislo));
    }
  }
  delete list;
  delete keeper;
}

// A look-up reads each owner's number once however many owners the list
// gains, as the owner synchronisation adds them one by one.
TEST_F(OwnersTest, KeyedLookUpReadsEachKeyOnce) {
  // Static, so that the key function can count without capturing anything.
  static int reads = 0;
  TChildKeyIndex index([](TElement* child) -> const std::string* {
    ++reads;
    auto* owner = As<Tgis_Majitel>(child);
    return owner ? &owner->GetCislo() : nullptr;
  });
  for (const int n : {2000, 8000}) {
    TOwnerEntity list;
    reads = 0;
    for (int i = 0; i < n; ++i) {
      const std::string key = std::to_string(i);
      // A miss before each addition must not make the index read the whole list again.
      ASSERT_EQ(index.Find(&list, key), nullptr);
      auto* child = new Tgis_Majitel;
      child->SetCislo(key);
      list.AddElement(child);
      index.Added(&list, child);
      ASSERT_EQ(index.Find(&list, key), child);
    }
    // For 2000 owners the bound is 4000 reads; reading the list again at each step would take
    // about two million.
    EXPECT_LE(reads, 2 * n) << n;
    // The index outlives this round's list, so it has to forget the children before they are
    // freed.
    index.Invalidate();
    list.FreeAll();
  }
}

TEST_F(OwnersTest, ForestManagerListFindsCreatesAndCopies) {
  TGis_OLHs list;
  TGis_OLH* olh = list.CreateOLH_ID("L7");
  EXPECT_EQ(olh->GetName(), "L7");
  olh->FJmeno = "Jan";
  olh->FPrijmeni = "Les";
  EXPECT_EQ(olh->GetPropertyStringByName("FullName"), "Jan Les");
  EXPECT_EQ(list.CreateOLH_ID("L7"), olh);
  // Unlike a failed GetOLH_ID below, an unknown ID written to this property leaves the current
  // manager in place.
  list.SetPropertyStringByName("FindOLH_ID", "nothing");
  EXPECT_EQ(list.GetActualOLH(), olh);
  EXPECT_EQ(list.GetOLH_ID("x"), nullptr);
  EXPECT_EQ(list.GetActualOLH(), nullptr);
  TGis_OLH outside;
  outside.FOLH_ID = "L8";
  outside.FOLH_PR_TIT = "Ing.";
  TGis_OLH* copy = list.CreateOLHByOLH(&outside);
  EXPECT_EQ(copy->FOLH_PR_TIT, "Ing.");
  // A manager already in the list is returned as it is, so the count stays at two.
  EXPECT_EQ(list.CreateOLHByOLH(copy), copy);
  EXPECT_EQ(list.CreateOLHByOLH(nullptr), nullptr);
  EXPECT_EQ(list.Count(), 2);
}

} // namespace
} // namespace kuv
