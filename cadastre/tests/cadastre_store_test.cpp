// A parcel model saved and loaded in both store formats: the stored values come back, the
// lists and links are found again among the children, and the chain starts empty.
#include "cadastre/register_classes.h"
#include "cadastre/tests/cadastre_sample_model.h"
#include "forest/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/register_classes.h"
#include "model/element_store.h"
#include "model/element_store_values.h"
#include "model/register_classes.h"
#include "model/xml_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kuv {
namespace {

// Writes a sample model into a memory sink, loads it back and compares the loaded tree with fixed
// values. SetUp registers the classes before the test body runs; roundTrip then picks writer and
// reader by the test parameter, so one body covers both formats. The checks start at the loaded
// root and go through the parcel model, the people, the owners, the managers and a map layer.
// Links are compared as pointers within the loaded tree, so an equal but separate object would not
// pass.
class CadastreStoreTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterForestClasses();
    RegisterCadastreClasses();
  }
  // Saved and read back in the binary (false) or XML (true) format.
  static TElement* roundTrip(TElement* root, bool xml) {
    // Each branch has its own sink, and the tree that Load returns belongs to the caller.
    if (xml) {
      TXmlStoreWriter writer;
      TStringSink sink;
      EXPECT_TRUE(writer.Write(root, sink));
      TXmlStoreReader reader;
      return reader.Load(sink.Bytes, "cadastre.xml");
    }
    TElementStoreWriter writer;
    TStringSink sink;
    writer.Write(root, sink);
    TElementStoreReader reader;
    return reader.Load(sink.Bytes, "cadastre.nel");
  }
};

TEST_P(CadastreStoreTest, ModelOwnersAndLinksComeBack) {
  std::unique_ptr<TOwnerEntity> data(test::CadastreSampleData());
  // Both trees live to the end of the test, but the checks below look only at the loaded one.
  std::unique_ptr<TElement> loaded(roundTrip(data.get(), GetParam()));
  auto* data2 = As<TEntity>(loaded.get());
  ASSERT_NE(data2, nullptr);
  auto* model = data2->FindElement<Tgis_ParcelModel>();
  // ASSERT stops the test before a null pointer is used; the value checks use EXPECT so that one
  // run can show several differences.
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetVersion(), 2);
  EXPECT_TRUE(model->GetAutoCreate());
  EXPECT_EQ(model->GetActualKatastr(), nullptr);
  ASSERT_EQ(model->Count(), 2);

  Tgis_Katastr* area = model->GetKatastrCislo(690);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->FNazev, "Lhota");
  EXPECT_EQ(area->GetCislo_(), 691);
  EXPECT_EQ(area->GetPropertyStringByName("Kraj"), "CZ064");
  Tgis_Parcela* parcel = model->GetParcelaCislo(-125, 3, 7);
  ASSERT_NE(parcel, nullptr);
  EXPECT_EQ(parcel->FLV, 44);
  EXPECT_TRUE(parcel->FPUPFL);
  ASSERT_EQ(parcel->PartCount(), 2);
  auto* a = As<Tgis_ParcelaCast>(parcel->At(0));
  auto* b = As<Tgis_ParcelaCast>(parcel->At(1));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->GetName(), "-125/3.1");
  EXPECT_EQ(a->GetPAR_SKU_KN(), 6);
  EXPECT_EQ(a->GetSKUPAR_CIS(), 1);
  EXPECT_EQ(b->GetSKUPAR_Comment(), "Dolní");
  EXPECT_EQ(parcel->GetSkupinaParcel(), nullptr);
  EXPECT_EQ(b->GetOLH_PR_TIT(), "Ing.");
  EXPECT_EQ(a->GetVlastnik(), "OS1");
  EXPECT_EQ(a->GetMAJ_Adresa(), "Lesní 12 Brno");
  ASSERT_NE(a->GetMajitel(), nullptr);
  ASSERT_NE(a->GetMajitel()->GetTel(), nullptr);
  EXPECT_EQ(a->GetMajitel()->GetTel()->GetName(), "690-44");
  EXPECT_NE(As<TMultiAreaElement>(b->GetGeometry()), nullptr);
  Tgis_SkupinaParcel* g1 = area->GetSkupinaParcelCislo(1);
  ASSERT_NE(g1, nullptr);
  EXPECT_TRUE(g1->GetForestConnected());
  // The group must return the very object found under the parcel above, not another part with the
  // same values.
  EXPECT_EQ(g1->GetFirstParCast(), a);

  auto* people = data2->FindElement<Tgis_People>();
  ASSERT_NE(people, nullptr);
  auto* joint = As<Tgis_Person>(people->At(0));
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(joint->GetName(), "BSM1");
  ASSERT_NE(joint->GetPartner1(), nullptr);
  EXPECT_EQ(joint->GetPartner1()->GetJmeno_Full(), "Jan Novák");
  auto* owners = data2->FindElement<Tgis_Majitele>();
  ASSERT_NE(owners, nullptr);
  Tgis_Majitel* fixed = owners->GetMajitelCislo("A12");
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->GetMAJ_DRUH(), 9);
  auto* managers = data2->FindElement<TGis_OLHs>();
  ASSERT_NE(managers, nullptr);
  EXPECT_EQ(managers->GetActualOLH(), managers->GetOLH_ID("L1"));

  auto* layer = As<TEntity>(data2->FindElementName("ARE_PAR"));
  ASSERT_NE(layer, nullptr);
  auto* feature = As<TPropertyGeometryElement>(layer->At(0));
  ASSERT_NE(feature, nullptr);
  // The feature's property object repeats data of the first part: area 690, parcel -125/3 and
  // owner OS1.
  auto* props = As<Tgis_ParcelaCast_Props>(feature->GetProperties());
  ASSERT_NE(props, nullptr);
  EXPECT_EQ(props->FaID, "PC1");
  EXPECT_EQ(props->GetParName(), "-125/3");
  EXPECT_EQ(props->FKU_KOD, 690);
  EXPECT_EQ(props->FVlastnik, "OS1");
}

// false runs the binary writer and reader, true the XML ones.
INSTANTIATE_TEST_SUITE_P(BothFormats, CadastreStoreTest, ::testing::Values(false, true));

} // namespace
} // namespace kuv
