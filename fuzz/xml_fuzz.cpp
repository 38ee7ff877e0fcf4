// Fuzz target of the XML tree reader: a file read into a document tree, written back and read
// again.
#include "exchange/xml_documents.h"
#include "exchange/xml_tools.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  fuzz::Prepare();
  const std::string file = fuzz::InputFile("input.xml", data, size);
  TElement* tree = nullptr;
  try {
    TXMLLoad loader;
    loader.SetFileName(file);
    loader.DoIt();
    tree = loader.GetOutput();
    if (tree) {
      TXMLSave saver;
      saver.SetInput(tree);
      saver.SetFileName(file + ".out");
      saver.DoIt();
      TXMLLoad again;
      again.SetFileName(file + ".out");
      again.DoIt();
      DestroyElement(again.GetOutput());
    }
  } catch (const ENelpa&) {
  }
  DestroyElement(tree);
  fuzz::Forget();
  return 0;
}
