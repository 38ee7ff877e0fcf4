// The printable page size of the framework printer, found by a probe job that leaves nothing.
#include "library/printer_tools.h"

#include "drawing/tests/print_test_support.h"
#include "geometry/coordinates.h"
#include "library/tests/library_fixture.h"
#include "model/string_utils.h"

#include <algorithm>
#include <memory>

namespace kuv {
namespace {

class PrinterInfo : public test::LibraryTest {
protected:
  // As a member it is in place before the test body and lasts until the test object is destroyed,
  // so the tool meets the fake printer throughout.
  test::TFakePrinterScope printer;
};

TEST_F(PrinterInfo, OutputCoordinateGetsThePrintableSizeInMetres) {
  std::unique_ptr<TTool> info(tool("TPrinterInfo", nullptr, {}));
  ASSERT_NE(info, nullptr);
  // Positions 0 and 3 both name Output, so the position does not matter here.
  EXPECT_EQ(info->NumberToPropertyName(0), "Output");
  EXPECT_EQ(info->NumberToPropertyName(3), "Output");
  info->DoIt();
  // The tool made this coordinate and the test must free it.
  std::unique_ptr<T2DCoordinate> size(As<T2DCoordinate>(info->GetOutput()));
  ASSERT_NE(size, nullptr);
  // 40 x 60 pixels at 100 dpi.
  EXPECT_NEAR(size->GetX(), 0.4 * 0.0254, 1e-12);
  EXPECT_NEAR(size->GetY(), 0.6 * 0.0254, 1e-12);
  const auto& log = printer.backend.log;
  ASSERT_FALSE(log.empty());
  // The page size is asked within a job directed to a file. That job must end in an abort with no
  // page begun, or the query would print.
  EXPECT_EQ(log.front(), "start Plotter '' '" + ExpandProgramPath("0.prn") + "' copies 1");
  EXPECT_NE(std::find(log.begin(), log.end(), "abort"), log.end());
  EXPECT_EQ(std::find(log.begin(), log.end(), "page"), log.end());
  EXPECT_FALSE(FrameworkPrinter().GetPrinting());

  // A coordinate given as Output is filled in.
  auto* given = new T2DCoordinate;
  info->SetOutput(given);
  info->DoIt();
  EXPECT_EQ(info->GetOutput(), given);
  EXPECT_NEAR(given->GetX(), 0.4 * 0.0254, 1e-12);
  delete given;
}

TEST_F(PrinterInfo, OutputOfAnotherClassDoesNothing) {
  std::unique_ptr<TTool> info(tool("TPrinterInfo", nullptr, {}));
  auto other = std::make_unique<TOwnerEntity>();
  info->SetOutput(other.get());
  info->DoIt();
  EXPECT_EQ(info->GetOutput(), other.get());
  // An Output of the wrong class is noticed before a job starts, and it stays set.
  EXPECT_TRUE(printer.backend.log.empty());
}

} // namespace
} // namespace kuv
