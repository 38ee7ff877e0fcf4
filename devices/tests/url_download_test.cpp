#include "devices/web/url_download.h"

#include "model/host_events.h"
#include "model/technologies.h"
#include "model/tests/test_support.h"
#include "model/worlds.h"
#include "platform/exceptions.h"
#include "platform/tests/loopback_http_server.h"
#include "platform/tests/test_folder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kuv {
namespace {

// A main tool with nothing but the published download event.
class TDownloadingMainTool : public TTechnology {
  KUV_CLASS(TDownloadingMainTool)
public:
  TMethod GetOn_DownloadURL_Event() const { return FHook; }
  void SetOn_DownloadURL_Event(const TMethod& value) { FHook = value; }
  TMethod FHook;
};

KUV_IMPLEMENT_CLASS(TDownloadingMainTool, TTechnology, "tests") {
  using T = TDownloadingMainTool;
  b.Method<TOnDownloadURLEvent, &T::GetOn_DownloadURL_Event, &T::SetOn_DownloadURL_Event>(
      "On_DownloadURL_Event");
}

std::vector<std::pair<std::string, std::string>> hostCalls;
int hostMode = 0; // 0 answers true, 1 false, 2 raises

bool hostDownload(TObject*, const std::string& url, const std::string& path) {
  // Recorded before the throw, so mode 2 also leaves one entry to check.
  hostCalls.emplace_back(url, path);
  if (hostMode == 2) throw ENelpa("host failed");
  return hostMode == 0;
}
TMethodCode hostDownloadCode{"Test.Download", &hostDownload};

std::string fileText(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as stored; a file that can't be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class UrlDownload : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    world = new TWorld;
    SetWorld(world);
    dir = test::MakeTestFolder("kuv_download_");
  }
  void TearDown() override {
    // The world is withdrawn before it is deleted, so the current world never points at freed
    // memory.
    SetWorld(nullptr);
    delete world;
    std::filesystem::remove_all(dir);
    ModelTest::TearDown();
  }
  TWorld* world = nullptr;
  std::filesystem::path dir;
};

TEST_F(UrlDownload, WithoutHookFetchesOverHttp) {
  test::TLoopbackHttpServer server;
  server.Route("/a.png", {200, "OK", {}, "PNG"});
  const auto path = dir / "a.png";
  EXPECT_TRUE(DownloadUrlToFile(server.Url("/a.png"), path.string()));
  EXPECT_EQ("PNG", fileText(path));
  // No route is set for /b.png: the failed fetch must return false and leave no file behind.
  EXPECT_FALSE(DownloadUrlToFile(server.Url("/b.png"), (dir / "b.png").string()));
  EXPECT_FALSE(std::filesystem::exists(dir / "b.png"));
}

TEST_F(UrlDownload, HookAnswersInsteadOfHttp) {
  test::TLoopbackHttpServer server;
  auto* mainTool = new TDownloadingMainTool;
  world->SetMainTool(mainTool);
  RegisterMethodCode(hostDownloadCode);
  mainTool->SetOn_DownloadURL_Event(TMethod{&hostDownloadCode, nullptr});
  const struct {
    int mode;
    // In mode 2 the handler's ENelpa has to come back as false; if it escaped, the test would
    // fail.
    bool answer;
  } cases[] = {{0, true}, {1, false}, {2, false}};
  for (const auto& c : cases) {
    // Both globals outlast an iteration, so the count of 1 below holds only after clearing.
    hostCalls.clear();
    hostMode = c.mode;
    EXPECT_EQ(c.answer, DownloadUrlToFile(server.Url("/x"), "C:\\Mapy\\x.png")) << c.mode;
    ASSERT_EQ(1u, hostCalls.size());
    EXPECT_EQ(server.Url("/x"), hostCalls[0].first);
    EXPECT_EQ("C:\\Mapy\\x.png", hostCalls[0].second);
  }
  // Even after a false answer or an exception there is no second try over HTTP.
  EXPECT_TRUE(server.Requests().empty());
}

} // namespace
} // namespace kuv
