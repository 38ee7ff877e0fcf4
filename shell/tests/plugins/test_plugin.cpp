// A plug-in for the tests: registers its element class when it is loaded. The build makes one
// library of each kind: KUV_TEST_PLUGIN_GOOD (a plug-in of this program), _IDENTITY (another
// internal name), _ABI (another program's ABI tag) and _FAILING (cannot be loaded).
#include "model/class_registry.h"
#include "shell/plugins.h"

#if defined(KUV_TEST_PLUGIN_GOOD)
#define KUV_TEST_PLUGIN_CLASS TPluginGood
KUV_PLUGIN_RECORD(kuvTestPluginRecord, "1.0.0.0", "Plug-in of the tests");
#elif defined(KUV_TEST_PLUGIN_IDENTITY)
#define KUV_TEST_PLUGIN_CLASS TPluginIdentity
KUV_VERSION_RECORD(kuvTestPluginRecord, "FixedFileVersion=1.0.0.0\nTranslation=0405 04E2\n"
                                        "InternalName=NEL\nAbiTag=" KUV_PLUGIN_ABI_TAG "\n");
#elif defined(KUV_TEST_PLUGIN_ABI)
#define KUV_TEST_PLUGIN_CLASS TPluginAbi
KUV_VERSION_RECORD(kuvTestPluginRecord, "FixedFileVersion=1.0.0.0\nTranslation=0405 04E2\n"
                                        "InternalName=LEN\nAbiTag=kuv-elements-0 other\n");
#elif defined(KUV_TEST_PLUGIN_FAILING)
#define KUV_TEST_PLUGIN_CLASS TPluginFailing
KUV_PLUGIN_RECORD(kuvTestPluginRecord, "1.0.0.0", "Plug-in that needs what nobody has");
extern "C" void kuvTestPluginMissingFunction();
#endif

namespace kuv {

class KUV_TEST_PLUGIN_CLASS : public TOwnerEntity {
  KUV_CLASS(KUV_TEST_PLUGIN_CLASS)
};

// One more step, so that the class name is expanded before it becomes text.
#define KUV_TEST_IMPLEMENT_CLASS(Self, Parent, Unit) KUV_IMPLEMENT_CLASS(Self, Parent, Unit)
KUV_TEST_IMPLEMENT_CLASS(KUV_TEST_PLUGIN_CLASS, TOwnerEntity, "TestPlugin") {}

} // namespace kuv

__attribute__((constructor)) static void registerTestPlugin() {
#if defined(KUV_TEST_PLUGIN_FAILING)
  kuvTestPluginMissingFunction();
#endif
  kuv::RegisterElementClass(&kuv::KUV_TEST_PLUGIN_CLASS::StaticClass());
}
