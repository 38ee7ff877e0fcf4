// The PEX interpreter summing a property over 100,000 children, beside Lua doing the same.
//
// Both sides are timed warm: the interpreter keeps its compiled lines from
// one run to the next as Lua keeps its compiled chunk. Both run under the
// same memory settings: no huge pages for either (our pools would ask for
// them, Lua's heap would not get them) and the heap kept by the process
// rather than handed back to the system between runs. Each side's sum is
// checked before it is timed.
#include "model/register_classes.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "script/command_line.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <malloc.h>
#include <sys/prctl.h>

#include <stdexcept>
#include <string>

namespace {

// Set before main, and so before either side allocates.
const bool memorySettings = [] {
  prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  return true;
}();

constexpr int kChildren = 100000;

// A world whose object model holds the entity Items with kChildren integer
// values 0..99 repeated; their sum is known.
struct PexWorld {
  PexWorld() {
    kuv::RegisterModelClasses();
    kuv::RegisterCommandLineClasses();
    kuv::SetMainThread();
    world = new kuv::TWorld;
    kuv::SetWorld(world);
    auto* items = new kuv::TNameEntity;
    items->SetName("Items");
    world->GetObjectModel()->AddElement(items);
    for (int i = 0; i < kChildren; ++i)
      items->AddElement(kuv::TIntegerElement::CreateValue(i % 100));
  }
  ~PexWorld() {
    kuv::SetWorld(nullptr);
    delete world;
  }
  kuv::TWorld* world;
};

constexpr int64_t kExpectedSum = int64_t{kChildren} / 100 * 4950;

void BM_PexSumOverChildren(benchmark::State& state) {
  PexWorld setup;
  kuv::TCommandLine interpreter;
  interpreter.SetLines({
      "S:INTEGER = '0'",
      "FOR E IN WORLD.ObjectModel.Items",
      "  S = {S + E.Value}",
      "END",
      "S",
  });
  interpreter.DoIt();
  if (interpreter.GetResultLine() != std::to_string(kExpectedSum)) {
    state.SkipWithError(("wrong sum " + interpreter.GetResultLine()).c_str());
    return;
  }
  for (auto _ : state) {
    interpreter.DoIt();
    benchmark::DoNotOptimize(interpreter.GetResultLines().data());
  }
  state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(BM_PexSumOverChildren)->Unit(benchmark::kMillisecond);

// Lua's fastest way over an array of records: a numeric loop over a local
// reference to the array.
void BM_LuaSumOverTables(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  const char* setup = "items = {} for i = 1, 100000 do items[i] = { value = (i - 1) % 100 } end";
  if (luaL_dostring(L, setup) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
  const char* sum =
      "local s = 0 local items = items for i = 1, #items do s = s + items[i].value end return s";
  if (luaL_loadstring(L, sum) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
  const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
  lua_call(L, 0, 1);
  const bool right = lua_tointeger(L, -1) == kExpectedSum;
  lua_pop(L, 1);
  if (!right) {
    state.SkipWithError("wrong sum");
    lua_close(L);
    return;
  }
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
    lua_call(L, 0, 1);
    benchmark::DoNotOptimize(lua_tointeger(L, -1));
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * kChildren);
  lua_close(L);
}
BENCHMARK(BM_LuaSumOverTables)->Unit(benchmark::kMillisecond);

// The same sum with ipairs, Lua's usual way, for comparison.
void BM_LuaSumOverTablesIpairs(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  const char* setup = "items = {} for i = 1, 100000 do items[i] = { value = (i - 1) % 100 } end";
  if (luaL_dostring(L, setup) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
  const char* sum = "local s = 0 for _, t in ipairs(items) do s = s + t.value end return s";
  if (luaL_loadstring(L, sum) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
  const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
    lua_call(L, 0, 1);
    if (lua_tointeger(L, -1) != kExpectedSum) state.SkipWithError("wrong sum");
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * kChildren);
  lua_close(L);
}
BENCHMARK(BM_LuaSumOverTablesIpairs)->Unit(benchmark::kMillisecond);

} // namespace
