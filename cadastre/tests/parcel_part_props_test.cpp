// The attribute set copied from a parcel part: values of the part, its parcel, group, area and
// owner; derived texts; copies between sets; other sources ignored.
#include "cadastre/parcel_part_props.h"

#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "cadastre/register_classes.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

// Checks a flat set of values taken from a parcel part. Assigning a part gathers values from the
// part and from the parcel, group, area and owner around it; assigning another set copies its
// values, and other sources leave the set unchanged. The values are those of the moment of
// assignment, so later changes in the model show only after a new one. The code for the kind of
// parcel is worked out from the stored fields when it is read.
class ParcelPartPropsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterCadastreClasses();
  }
};

TEST_F(ParcelPartPropsTest, TakesTheValuesAroundAPart) {
  Tgis_ParcelModel model;
  Tgis_Katastr* area = model.CreateKatastrCislo(690);
  area->FNazev = "Lhota";
  area->FCislo_ = 691;
  area->FORP = 12;
  Tgis_SkupinaParcel* group = model.CreateSkupinaParcelCislo(4);
  group->FComment = "Hora";
  // The parcel joins the current group and the part the current parcel, so the order of these
  // Create calls builds the whole chain.
  Tgis_Parcela* parcel = model.CreateParcelaCislo(-125, 3, 7);
  parcel->FLV = 44;
  parcel->FVymera = 2.5;
  parcel->FPUPFL = true;
  Tgis_ParcelaCast* part = model.CreateParCast();
  part->FaID = "P1";
  // The parcel's area is 2.5 and the part's 1.25, so PAR_Vymera and Vymera cannot be mistaken for
  // each other.
  part->FVymera = 1.25;
  part->FPKCIS = 80;
  part->FPKPOD = 2;
  part->FGP = true;
  part->FLVC = 9;
  part->FZmena = "z";
  Tgis_Majitele owners;
  // The first digit becomes MAJ_DRUH and the rest MAJ_KOD: 1234 gives 1 and 234. The one-digit
  // number 7 used further down gives 7 and 0.
  Tgis_Majitel* owner = owners.CreateMajitelCislo("1234");
  owner->FJmeno = "Jan";
  owner->FPrijmeni = "Novák";
  part->SetMajitel(owner);

  Tgis_ParcelaCast_Props props;
  props.SetAssignBy(part);
  const struct {
    const char *name, *value;
  } expected[] = {{"aID", "P1"},
                  {"KU_KOD", "690"},
                  {"KU_KOD_", "691"},
                  {"KU_Nazev", "Lhota"},
                  {"ORP", "12"},
                  {"SKUPAR_CIS", "4"},
                  {"SKUPAR_Comment", "Hora"},
                  {"KATUZE_KOD_PUV", "7"},
                  {"PARCIS", "-125"},
                  {"PARPOD", "3"},
                  {"LV", "44"},
                  {"LVC", "9"},
                  {"PAR_Vymera", "2,5"},
                  {"Vymera", "1,25"},
                  {"PUPFL_Text", "ANO"},
                  {"PK_Text", "ANO"},
                  {"PAR_SKU_KN", "6"},
                  {"ParName", "-125/3"},
                  {"ParNameAbs", "125/3"},
                  {"ParNameAbsDTTO", "../3"},
                  {"PKName", "80/2"},
                  {"PKNameDtto", "../2"},
                  {"GP_Text", "ANO"},
                  {"Zmena", "z"},
                  {"Vlastnik", "1234"},
                  {"MAJ_DRUH", "1"},
                  {"MAJ_KOD", "234"},
                  {"MAJ_Name", "Jan Novák"},
                  {"PARCAST", "1"}};
  for (const auto& e : expected)
    EXPECT_EQ(props.GetPropertyStringByName(e.name), e.value) << e.name;

  // The area's owner wins, as on the part itself.
  Tgis_Majitel* areaOwner = owners.CreateMajitelCislo("7");
  area->SetMajitel(areaOwner);
  // The owner is settled during Assign(), so the set must be filled again before the area's owner
  // shows in it.
  props.Assign(part);
  EXPECT_EQ(props.FVlastnik, "7");
  EXPECT_EQ(props.FMAJ_KOD, "0");

  // Later changes of the part do not reach the set; a copy takes every value.
  parcel->FLV = 1;
  EXPECT_EQ(props.FLV, 44);
  Tgis_ParcelaCast_Props copy;
  copy.Assign(&props);
  for (const auto& e : expected) {
    const std::string name = e.name;
    // Only the four owner values differ from the table, because of the second Assign(). LV is
    // still 44, since the parcel was changed after that.
    const std::string value = name == "Vlastnik"   ? "7"
                              : name == "MAJ_DRUH" ? "7"
                              : name == "MAJ_KOD"  ? "0"
                              : name == "MAJ_Name" ? " " // the area's owner has no names
                                                   : e.value;
    EXPECT_EQ(copy.GetPropertyStringByName(e.name), value) << e.name;
  }
  // The area and the part refer to the owners and are freed first. The owner list, declared after
  // the model, would otherwise be destroyed before it.
  model.FreeAll();
}

TEST_F(ParcelPartPropsTest, LonePartsAndOtherSources) {
  Tgis_ParcelaCast lone;
  Tgis_ParcelaCast_Props props;
  props.FLV = 3;
  // Values left from before are overwritten even where the part has nothing to give: parcel values
  // become 0, the area and group numbers -1.
  props.Assign(&lone);
  EXPECT_EQ(props.FPARCIS, 0);
  EXPECT_EQ(props.FPARPOD, 0);
  EXPECT_EQ(props.FLV, 0);
  EXPECT_EQ(props.FKU_KOD, -1);
  EXPECT_EQ(props.FSKUPAR_CIS, -1);
  EXPECT_EQ(props.GetParName(), "0");
  EXPECT_EQ(props.FMAJ_KOD, "0");
  props.FLV = 5;
  Tgis_Katastr notAPart;
  props.Assign(&notAPart);
  props.Assign(nullptr);
  EXPECT_EQ(props.FLV, 5);
  // Derived values ignore writes.
  props.SetPropertyStringByName("PARCAST", "4");
  props.SetPropertyStringByName("PK", "True");
  EXPECT_EQ(props.GetPARCAST(), 1);
  EXPECT_FALSE(props.GetPK());
  // Without GP, a zero pkcis gives 1 or 2 by the sign of parcis; otherwise nep gives 3, and
  // without it the sign gives 4 or 5. With GP the code is 6 for -5 and 7 for 5; parcel -125 with
  // FPKCIS 80 in the first test also gave 6.
  const struct {
    int32_t parcis, pkcis;
    bool gp, nep;
    int code;
  } kinds[] = {{-5, 0, false, false, 1}, {5, 0, false, false, 2}, {5, 1, false, true, 3},
               {-5, 1, false, false, 4}, {5, 1, false, false, 5}, {-5, 0, true, false, 6},
               {5, 1, true, false, 7}};
  for (const auto& k : kinds) {
    props.FPARCIS = k.parcis;
    props.FPKCIS = k.pkcis;
    props.FGP = k.gp;
    props.FNEP = k.nep;
    EXPECT_EQ(props.GetPAR_SKU_KN(), k.code) << k.code;
  }
}

} // namespace
} // namespace kuv
