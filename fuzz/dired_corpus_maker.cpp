// Writes the seed files of the DireD block corpora from the sample block of the reader tests:
// dired_corpus_maker <corpus folder>.
#include "exchange/dired_format.h"
#include "exchange/tests/dired_sample_block.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void seed(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dired_corpus_maker CORPUS-FOLDER\n");
    return 2;
  }
  using kuv::testing::TDiredBlockBuilder;
  const std::filesystem::path corpus = argv[1];
  const TDiredBlockBuilder b = kuv::testing::sampleBlock();
  const std::string crd = TDiredBlockBuilder::Image(b.Coords);
  const std::string lin = TDiredBlockBuilder::Image(b.Lines);
  const std::string are = TDiredBlockBuilder::Image(b.Areas);
  const std::string pnt = TDiredBlockBuilder::Image(b.Points);
  const std::string tbx = TDiredBlockBuilder::Image(b.Texts);
  const std::string ttx = kuv::FormatDiredTextLines(b.TextLines);
  seed(corpus / "dired_crd", "sample.crd", crd);
  seed(corpus / "dired_crd", "cut.crd", crd.substr(0, crd.size() - 7));
  seed(corpus / "dired_lin", "sample.lin", lin);
  // Links that point back and forth and past the end.
  TDiredBlockBuilder bad = b;
  bad.Lines[1].DrziSe.Levou.Nohou = {1, false};
  bad.Lines[2].DrziSe.Levou.Nohou = {99, true};
  bad.Lines[3].PrvniSour = -4;
  seed(corpus / "dired_lin", "bad_links.lin", TDiredBlockBuilder::Image(bad.Lines));
  // Walks round area 1 and round the hole of area 2 that run into a loop of
  // the lines 4 and 6 and never come back.
  TDiredBlockBuilder loop = b;
  loop.Lines[1].DrziSe.Levou.Nohou = {4, true};
  loop.Lines[3].DrziSe.Pravou.Rukou = {4, true};
  loop.Lines[4].DrziSe.Levou.Nohou = {6, true};
  loop.Lines[6].DrziSe.Levou.Nohou = {4, true};
  seed(corpus / "dired_lin", "loop_links.lin", TDiredBlockBuilder::Image(loop.Lines));
  seed(corpus / "dired_are", "sample.are", are);
  bad.Areas[1].CisloOtce = 2;
  bad.Areas[2].PrvniLinie = 77;
  seed(corpus / "dired_are", "father_loop.are", TDiredBlockBuilder::Image(bad.Areas));
  seed(corpus / "dired_pnt", "sample.pnt", pnt);
  const std::string head{static_cast<char>(tbx.size() & 0xFF), static_cast<char>(tbx.size() >> 8)};
  seed(corpus / "dired_tbx", "sample.tbx", head + tbx + ttx);
  seed(corpus / "dired_tbx", "no_lines.tbx", head + tbx);
  seed(corpus / "dired_info", "sample.txt", b.Info);
  seed(corpus / "dired_info", "gauss.txt",
       "souradnysystem=gauss-kruger\nCODEPAGE=867\nOPSANYOBDELNIKBLOKU=1 2.3.4 -5 +6\n");
  return 0;
}
