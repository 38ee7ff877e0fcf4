// kuvsheets LIST: reads the SMO sheet list LIST and then lines "X Y" (model coordinates) from
// standard input; prints for each point one UTF-8 line of 13 fields separated by "|": the five
// names by point (1:50 000, 1:25 000, 1:10 000, 1:5 000, 1:2 000), the five full names in that
// order, and the names of the 1:50 000, 1:10 000 and 1:5 000 sheets found at the point once the
// detail of a 1 m square around it is made ("-" for none). List errors go to stderr, exit 1.
#include "geometry/coordinate_systems.h"
#include "geometry/register_classes.h"
#include "mapsheets/register_classes.h"
#include "mapsheets/sheets/smo_index.h"
#include "model/register_classes.h"
#include "model/worlds.h"
#include "platform/ui_service.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

std::string nameOf(kuv::TElement* sheet) { return sheet ? sheet->GetName() : "-"; }

} // namespace

int main(int argc, char** argv) {
  using namespace kuv;
  if (argc != 2) {
    std::fprintf(stderr, "usage: kuvsheets LIST < points\n");
    return 2;
  }
  SetUserInterface(&DefaultHeadlessUI());
  RegisterModelClasses();
  RegisterGeometryClasses();
  RegisterMapsheetsClasses();
  auto* world = new TWCSWorld;
  SetWorld(world);
  int status = 0;
  {
    auto smo = std::make_unique<TSMO>();
    try {
      smo->Create_SMO_50_ByScript(argv[1]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
      status = 1;
    }
    std::string line;
    while (status == 0 && std::getline(std::cin, line)) {
      std::istringstream fields(line);
      double x = 0, y = 0;
      if (!(fields >> x >> y)) continue;
      std::string out;
      for (bool full : {false, true})
        for (double scale : {50000, 25000, 10000, 5000, 2000})
          out += smo->GetNameOfScale(scale, x, y, full) + "|";
      auto* square = new TRectEntity;
      square->SetByDoubleRect({x - 0.5, y - 0.5, x + 0.5, y + 0.5});
      smo->SetCreate5DetailByEntity(square);
      delete square;
      out += nameOf(smo->GetSMO_50(x, y)) + "|" + nameOf(smo->GetSMO_10(x, y)) + "|" +
             nameOf(smo->GetSMO_5(x, y));
      std::cout << out << '\n';
    }
  }
  SetWorld(nullptr);
  delete world;
  return status;
}
