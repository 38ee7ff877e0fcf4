// The program's one URL download: through the main tool's download event when a host installed
// one, otherwise over HTTP.
#include "devices/web/url_download.h"

#include "model/host_events.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "platform/paths.h"

namespace kuv {

namespace {

// The download event of the world's main tool, read through its published
// property; empty without a world, a main tool or an event.
TMethod downloadHook() {
  TWorld* world = World();
  TElement* mainTool = world ? world->GetMainTool() : nullptr;
  if (!mainTool) return {};
  const TClass* cls = mainTool->ClassType();
  const int index = cls->PropIndex("On_DownloadURL_Event");
  if (index < 0) return {};
  const TPropInfo& info = cls->Prop(index);
  if (info.Kind != tkMethod || !info.GetMeth) return {};
  return info.GetMeth(mainTool);
}

} // namespace

bool DownloadUrlToFile(const std::string& url, const std::string& fileName,
                       const THttpLimits& limits) {
  try {
    const TMethod hook = downloadHook();
    if (auto download = MethodFunction<TOnDownloadURLEvent>(hook))
      return download(hook.Data, url, fileName);
    return HttpGetToFile(url, ResolvePath(fileName), nullptr, limits);
  } catch (const std::exception&) {
    return false;
  }
}

} // namespace kuv
