// Reading a synthetic ISLH file of 20,000 stand groups, each with its ring of 12 vertices and two
// stand layers, into the forest model and its layers (with the stand-group codes and the derived
// boundary lines), against libxml2's reader going through the same file in this process and
// taking out what the import takes of it: every stand group's path and the vertices of its ring
// (the fastest public way of a C++ program to read the file). Before the times, both sides must
// find as many stand groups of the same total area. The python3-lxml iterparse of the file into
// tuples stays beside them, measured inside its own interpreter (its start not counted) and
// reported as the manual time of its benchmark.
#include "app/all_classes.h"
#include "bench/bench_support.h"
#include "bench/bench_world.h"
#include "exchange/islh_loader.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "platform/application.h"

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kGroups = 20000;

const std::filesystem::path& folder() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kuv_islh_bench_" + std::to_string(::getpid()));
  return path;
}

std::string planFile() { return (folder() / "plan.xml").string(); }

// Ten stands of ten groups per compartment; each group a 12-gon on a grid.
void writePlan() {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATAISLH>\n"
                     "<LHC LHC_KOD=\"101\" LHC_NAZ=\"Lesní správa\" LHP_OD=\"01.01.2015\">\n";
  char buffer[128];
  for (int g = 0; g < kGroups; ++g) {
    if (g % 100 == 0) {
      if (g > 0) text += "</POR></DIL></ODD>\n";
      text += "<ODD ODD=\"" + std::to_string(g / 100 + 1) + "\"><DIL DIL=\"a\"><POR POR=\"1\">\n";
    } else if (g % 10 == 0) {
      text += "</POR><POR POR=\"" + std::to_string(g % 100 / 10 + 1) + "\">\n";
    }
    text += "<PSK PSK=\"" + std::to_string(g % 10 + 1) + "\">\n<PSK_OBRAZ><P><L>\n";
    const double cx = 600000 + (g % 200) * 100.0, cy = 1100000 + (g / 200) * 100.0;
    for (int v = 0; v <= 12; ++v) {
      const double a = (v % 12) * 3.14159265358979 / 6;
      std::snprintf(buffer, sizeof buffer, "<B S=\"%.2f$%.2f\"/>\n", cy + 40 * std::sin(a),
                    cx + 40 * std::cos(a));
      text += buffer;
    }
    text += "</L></P></PSK_OBRAZ>\n<ETZ VEK=\"" + std::to_string(20 + g % 100) +
            "\" ZAKM=\"8\"/><ETZ VEK=\"15\" ZAKM=\"3\"/>\n</PSK>\n";
  }
  text += "</POR></DIL></ODD>\n</LHC>\n</DATAISLH>\n";
  std::filesystem::create_directories(folder());
  std::ofstream(planFile(), std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

struct TIslhBenchSetUp : kuv::bench::TBenchWorld {
  TIslhBenchSetUp() : TBenchWorld(folder()) { writePlan(); }
};

TIslhBenchSetUp& setUp() {
  static TIslhBenchSetUp s;
  return s;
}

// What the import takes of the file: the stand groups, each with its path and the area of its
// ring.
struct TGroupsRead {
  int groups = 0;
  double area = 0; // the rings' areas added up
};

// The import's stand-group layer: how many, and their areas added up.
TGroupsRead ourGroups(kuv::TEntity* layers) {
  TGroupsRead read;
  auto* are = kuv::As<kuv::TEntity>(layers->FindElementName("ARE_DET"));
  if (!are) return read;
  read.groups = are->Count();
  for (int i = 0; i < are->Count(); ++i) {
    auto* feature = kuv::As<kuv::TGeometryElement>(are->At(i));
    if (auto* area = feature ? kuv::As<kuv::TAreaElement>(feature->GetGeometry()) : nullptr)
      read.area += std::fabs(area->GetArea());
  }
  return read;
}

// The peer: libxml2's reader through the file, each PSK's path (ODD, DIL, POR, PSK) kept and its
// ring's vertices ("y$x" in B's S) read into numbers, the ring's area worked out.
TGroupsRead peerGroups() {
  TGroupsRead read;
  xmlTextReaderPtr reader = xmlReaderForFile(planFile().c_str(), nullptr, 0);
  if (!reader) std::abort();
  std::string path[4];
  std::vector<double> ring;
  auto attribute = [reader](const char* name) {
    xmlChar* value = xmlTextReaderGetAttribute(reader, BAD_CAST name);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
  };
  auto ringArea = [&ring] {
    double twice = 0;
    for (size_t k = 0; k + 3 < ring.size(); k += 2)
      twice += ring[k] * ring[k + 3] - ring[k + 2] * ring[k + 1];
    return std::fabs(twice) / 2;
  };
  while (xmlTextReaderRead(reader) == 1) {
    const int type = xmlTextReaderNodeType(reader);
    const auto* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
    if (!name) continue;
    const std::string tag = name;
    if (type == XML_READER_TYPE_ELEMENT) {
      if (tag == "ODD")
        path[0] = attribute("ODD");
      else if (tag == "DIL")
        path[1] = attribute("DIL");
      else if (tag == "POR")
        path[2] = attribute("POR");
      else if (tag == "PSK") {
        path[3] = attribute("PSK");
        ring.clear();
      } else if (tag == "B") {
        const std::string s = attribute("S");
        const size_t dollar = s.find('$');
        if (dollar == std::string::npos) continue;
        ring.push_back(std::strtod(s.c_str() + dollar + 1, nullptr));
        ring.push_back(std::strtod(s.c_str(), nullptr));
      }
    } else if (type == XML_READER_TYPE_END_ELEMENT && tag == "PSK" && !path[3].empty()) {
      ++read.groups;
      read.area += ringArea();
    }
  }
  xmlFreeTextReader(reader);
  return read;
}

// The import and the peer find the same stand groups, of the same total area to the rounding of
// the vertices' numbers (checked once, before either is timed).
// The plan read by the import into the layers and the forest model.
void importPlan(kuv::TOwnerEntity* layers, kuv::TRectEntity* forest) {
  kuv::TLHC_XMLLoader tool;
  tool.SetFileName(planFile());
  tool.SetLayers(layers);
  tool.SetLHCModel(forest);
  tool.DoIt();
}

void checkSameGroups() {
  static bool checked = false;
  if (checked) return;
  using namespace kuv;
  setUp();
  auto* layers = new TOwnerEntity;
  auto* forest = As<TRectEntity>(CreateElementByClassName("Tgis_ForestModel"));
  importPlan(layers, forest);
  const TGroupsRead ours = ourGroups(layers), theirs = peerGroups();
  delete layers;
  delete forest;
  ClearMessageQueue();
  bench::RequireSame(ours.groups == kGroups && ours.groups == theirs.groups &&
                         std::fabs(ours.area - theirs.area) <= 1e-7 * theirs.area,
                     "the import finds " + std::to_string(ours.groups) + " stand groups of " +
                         std::to_string(ours.area) + " m2, libxml2's reader " +
                         std::to_string(theirs.groups) + " of " + std::to_string(theirs.area));
  checked = true;
}

void BM_IslhImport(benchmark::State& state) {
  checkSameGroups();
  using namespace kuv;
  setUp();
  int groups = 0;
  for (auto _ : state) {
    auto* layers = new TOwnerEntity;
    auto* forest = As<TRectEntity>(CreateElementByClassName("Tgis_ForestModel"));
    importPlan(layers, forest);
    if (auto* are = As<TEntity>(layers->FindElementName("ARE_DET"))) groups = are->Count();
    state.PauseTiming();
    delete layers;
    delete forest;
    ClearMessageQueue();
    state.ResumeTiming();
  }
  state.counters["groups"] = groups;
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(planFile())) / 1e6;
}
BENCHMARK(BM_IslhImport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Libxml2Reader(benchmark::State& state) {
  checkSameGroups();
  TGroupsRead read;
  for (auto _ : state) read = peerGroups();
  state.counters["groups"] = read.groups;
}
BENCHMARK(BM_Libxml2Reader)->Unit(benchmark::kMillisecond)->Iterations(3);

// One python3 run per iteration, timing only its iterparse.
void BM_LxmlIterparse(benchmark::State& state) {
  setUp();
  const std::string script = folder().string() + "/iterparse.py";
  std::ofstream(script) << "import sys, time\n"
                           "from lxml import etree\n"
                           "t = time.perf_counter()\n"
                           "rows = []\n"
                           "for event, el in etree.iterparse(sys.argv[1]):\n"
                           "    rows.append((el.tag, tuple(el.attrib.items())))\n"
                           "    el.clear()\n"
                           "print(time.perf_counter() - t, len(rows))\n";
  long rows = 0;
  for (auto _ : state) {
    // The system's interpreter, which the Debian package python3-lxml serves.
    const std::string command = "/usr/bin/python3 '" + script + "' '" + planFile() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    double seconds = -1;
    if (!pipe || std::fscanf(pipe, "%lf %ld", &seconds, &rows) != 2 || seconds < 0) {
      if (pipe) ::pclose(pipe);
      state.SkipWithError("python3 with lxml did not run");
      return;
    }
    ::pclose(pipe);
    state.SetIterationTime(seconds);
  }
  state.counters["tags"] = static_cast<double>(rows);
}
BENCHMARK(BM_LxmlIterparse)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace
