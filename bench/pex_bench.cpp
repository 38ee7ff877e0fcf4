// The PEX interpreter summing a property over 10,000 to 1,000,000 children, beside Lua doing the
// same.
//
// Both sides are timed warm: the interpreter keeps its compiled lines from
// one run to the next as Lua keeps its compiled chunk. Both run under the
// same memory settings (bench_support.h): huge pages for our pools and for
// the heap Lua allocates from, and the heap kept by the process rather than
// handed back to the system between runs. Each side's sum is
// checked before it is timed.
#include "bench/bench_support.h"
#include "model/register_classes.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "script/command_line.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <stdexcept>
#include <string>

namespace {

// A world whose object model holds the entity Items with integer values 0..99 repeated, as many
// as asked for (a multiple of 100); their sum is known.
struct PexWorld {
  explicit PexWorld(int children) {
    kuv::RegisterModelClasses();
    kuv::RegisterCommandLineClasses();
    kuv::SetMainThread();
    world = new kuv::TWorld;
    kuv::SetWorld(world);
    auto* items = new kuv::TNameEntity;
    items->SetName("Items");
    world->GetObjectModel()->AddElement(items);
    for (int i = 0; i < children; ++i)
      items->AddElement(kuv::TIntegerElement::CreateValue(i % 100));
  }
  ~PexWorld() {
    kuv::SetWorld(nullptr);
    delete world;
  }
  kuv::TWorld* world;
};

int64_t expectedSum(int64_t children) { return children / 100 * 4950; }

// Lua's items: the same values in tables of one field.
void setUpLua(lua_State* L, int64_t children) {
  const std::string setup = "items = {} for i = 1, " + std::to_string(children) +
                            " do items[i] = { value = (i - 1) % 100 } end";
  if (luaL_dostring(L, setup.c_str()) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
}

void BM_PexSumOverChildren(benchmark::State& state) {
  const int64_t children = state.range(0);
  PexWorld setup(static_cast<int>(children));
  kuv::TCommandLine interpreter;
  interpreter.SetLines({
      "S:INTEGER = '0'",
      "FOR E IN WORLD.ObjectModel.Items",
      "  S = {S + E.Value}",
      "END",
      "S",
  });
  interpreter.DoIt();
  kuv::bench::RequireSame(interpreter.GetResultLine() == std::to_string(expectedSum(children)),
                          "the interpreter's sum is " + interpreter.GetResultLine());
  for (auto _ : state) {
    interpreter.DoIt();
    benchmark::DoNotOptimize(interpreter.GetResultLines().data());
  }
  state.SetItemsProcessed(state.iterations() * children);
}
BENCHMARK(BM_PexSumOverChildren)
    ->Unit(benchmark::kMillisecond)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000);

// Lua's fastest way over an array of records: a numeric loop over a local
// reference to the array.
void BM_LuaSumOverTables(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  const int64_t children = state.range(0);
  setUpLua(L, children);
  const char* sum =
      "local s = 0 local items = items for i = 1, #items do s = s + items[i].value end return s";
  if (luaL_loadstring(L, sum) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
  const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
  lua_call(L, 0, 1);
  const bool right = lua_tointeger(L, -1) == expectedSum(children);
  lua_pop(L, 1);
  kuv::bench::RequireSame(right, "Lua's sum is wrong");
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
    lua_call(L, 0, 1);
    benchmark::DoNotOptimize(lua_tointeger(L, -1));
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * children);
  lua_close(L);
}
BENCHMARK(BM_LuaSumOverTables)
    ->Unit(benchmark::kMillisecond)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000);

// The same sum with ipairs, Lua's usual way, for comparison.
void BM_LuaSumOverTablesIpairs(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  const int64_t children = state.range(0);
  setUpLua(L, children);
  const char* sum = "local s = 0 for _, t in ipairs(items) do s = s + t.value end return s";
  if (luaL_loadstring(L, sum) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
  const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
  lua_call(L, 0, 1);
  kuv::bench::RequireSame(lua_tointeger(L, -1) == expectedSum(children), "Lua's sum is wrong");
  lua_pop(L, 1);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
    lua_call(L, 0, 1);
    benchmark::DoNotOptimize(lua_tointeger(L, -1));
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * children);
  lua_close(L);
}
BENCHMARK(BM_LuaSumOverTablesIpairs)
    ->Unit(benchmark::kMillisecond)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000);

} // namespace
